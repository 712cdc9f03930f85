-- Demo data: one call centre (company code "DEMO", company key "dk01") and a
-- tiny second site ("OTHER", "ok02") that shows the tenants stay apart.
-- Fixed log-ins used by tests and the demo, all with password "demo1234":
--   agent01 (ext 4001), agent02 (ext 4002), super01 (ext 4009, level 6),
--   administrator (ext 4000).
-- Call-log times are relative to NOW(), so the log always covers the last
-- two days. Reloading replaces every row.

SET NAMES utf8mb4;

DELETE FROM cti_system_info;
DELETE FROM cti_group_list;
DELETE FROM cti_agent_list;
DELETE FROM cti_acd_group_list;
DELETE FROM tb_buz_contact_info;
DELETE FROM tb_buz_branch_info;
DELETE FROM tb_buz_customer_info;
DELETE FROM cti_tel_server;
DELETE FROM cti_calllog_option;
DELETE FROM cti_agent_line;
DELETE FROM tb_reject_list;
DELETE FROM cti_call_log;
DELETE FROM tbl_tesmo_join;
DELETE FROM ag_agent_hotnumber;

INSERT INTO cti_system_info (comp_code, system_id, process_id, ltapi_use, ltapi_prefix, cirti_key, comp_name) VALUES
  ('DEMO',  '01', 'P0001', 0, '9', 'dk01', '데모 콜센터'),
  ('OTHER', '01', 'P0002', 0, '',  'ok02', '다른 회사');

INSERT INTO cti_group_list (comp_id, group_id, group_name, d_yn) VALUES
  ('dk01', 'G01', '상담1팀', 'N'),
  ('dk01', 'G02', '상담2팀', 'N'),
  ('dk01', 'G03', '기술지원팀', 'N'),
  ('dk01', 'Administrators', '관리자', 'N'),
  ('dk01', 'G99', '폐지된팀', 'Y'),
  ('ok02', 'G01', '외부상담팀', 'N');

-- Passwords: salted SHA-256 (agent_pass = SHA2(agent_salt + password, 256)).
INSERT INTO cti_agent_list
  (comp_id, agent_id, agent_salt, agent_pass, agent_name, agent_type, group_id, ext_no, d_yn,
   auto_answer_yn, auto_answer_seconds, callerid_prefix_yn, callerid_prefix, number_marking_yn,
   auto_wait_yn, auto_wait_seconds, agent_level, rec_listen, rec_listen_an_msg, reject_yn) VALUES
  ('dk01', 'agent01', '', '', '김민준', 'agent', 'G01', '4001', 'N', 'N', 3, 'N', '', 'Y', 'Y', 10, 1, 'Y', 'N', 'Y'),
  ('dk01', 'agent02', '', '', '이서연', 'agent', 'G01', '4002', 'N', 'Y', 2, 'N', '', 'N', 'N', 10, 1, 'Y', 'Y', 'Y'),
  ('dk01', 'agent03', '', '', '최수아', 'agent', 'G01', '4003', 'N', 'N', 3, 'N', '', 'Y', 'N', 10, 1, 'N', 'Y', 'N'),
  ('dk01', 'agent04', '', '', '정예준', 'agent', 'G01', '4004', 'N', 'N', 3, 'N', '', 'N', 'N', 10, 1, 'N', 'Y', 'N'),
  ('dk01', 'agent05', '', '', '강하은', 'agent', 'G02', '4005', 'N', 'N', 3, 'N', '', 'N', 'Y', 15, 1, 'N', 'Y', 'N'),
  ('dk01', 'agent06', '', '', '조도윤', 'agent', 'G02', '4006', 'N', 'N', 3, 'N', '', 'N', 'N', 10, 1, 'N', 'Y', 'N'),
  ('dk01', 'agent07', '', '', '윤지우', 'agent', 'G02', '4007', 'N', 'N', 3, 'N', '', 'N', 'N', 10, 1, 'N', 'Y', 'N'),
  ('dk01', 'agent08', '', '', '장서준', 'agent', 'G02', '4008', 'N', 'N', 3, 'N', '', 'N', 'N', 10, 1, 'N', 'Y', 'N'),
  ('dk01', 'super01', '', '', '박지훈', 'supervisor', 'G03', '4009', 'N', 'N', 3, 'Y', '9', 'Y', 'Y', 8, 6, 'Y', 'N', 'Y'),
  ('dk01', 'agent10', '', '', '임하린', 'agent', 'G03', '4010', 'N', 'N', 3, 'N', '', 'N', 'N', 10, 1, 'N', 'Y', 'N'),
  ('dk01', 'agent11', '', '', '한지호', 'agent', 'G03', '4011', 'N', 'N', 3, 'N', '', 'N', 'N', 10, 1, 'N', 'Y', 'N'),
  ('dk01', 'agent12', '', '', '오채원', 'agent', 'G03', '4012', 'N', 'N', 3, 'N', '', 'N', 'N', 10, 1, 'N', 'Y', 'N'),
  ('dk01', 'administrator', '', '', '관리자', 'administrators', 'Administrators', '4000', 'N', 'N', 3, 'N', '', 'N', 'N', 10, 9, 'Y', 'N', 'Y'),
  ('dk01', 'agent90', '', '', '퇴사자', 'agent', 'G02', '4090', 'Y', 'N', 3, 'N', '', 'N', 'N', 10, 1, 'N', 'Y', 'N'),
  ('ok02', 'agent01', '', '', '외부상담원', 'agent', 'G01', '7001', 'N', 'N', 3, 'N', '', 'N', 'N', 10, 1, 'N', 'Y', 'N');

UPDATE cti_agent_list SET agent_salt = HEX(RANDOM_BYTES(16));
UPDATE cti_agent_list SET agent_pass = SHA2(CONCAT(agent_salt, 'demo1234'), 256) WHERE comp_id = 'dk01';
UPDATE cti_agent_list SET agent_pass = SHA2(CONCAT(agent_salt, 'other5678'), 256) WHERE comp_id = 'ok02';

-- Six inbound services; cid_server picks the partner call server(s) of each.
INSERT INTO tb_buz_contact_info
  (comp_id, cti_q_exten, dnis_no, service_no, buz_name, cid_server, db_routing_yn, guidance, color, apple_link) VALUES
  ('dk01', '5001', '0215881001', '1588-1001', '대리운전 본사', 'tavi', 'N', '대리운전 접수: 출발지와 도착지를 확인하세요.', 16776960, '1'),
  ('dk01', '5002', '0215881002', '1588-1002', '퀵서비스', 'orla', 'N', '퀵서비스 접수: 물품 크기와 무게를 여쭤보세요.', 65535, '0'),
  ('dk01', '5003', '0215881003', '1588-1003', '꽃배달', 'vesk', 'N', '꽃배달 접수: 배송 희망 시간을 확인하세요.', 16711935, '0'),
  ('dk01', '5004', '0215881004', '1588-1004', '택배 고객센터', 'ext7', 'N', '택배 문의: 운송장 번호를 여쭤보세요.', 12632256, '0'),
  ('dk01', '5005', '0215881005', '1588-1005', '콜택시', 'ext8,tavi', 'N', '콜택시 접수: 탑승 위치를 확인하세요.', 8454143, '01'),
  ('dk01', '5006', '0215881006', '1588-1006', '통합 상담센터', 'vane,ext10', 'Y', '지역 지점으로 연결할 수 있습니다.', 16744576, '0'),
  ('ok02', '7501', '0317001000', '1600-7000', '외부 서비스', 'orla', 'N', '', 0, '0');

-- Branches of the DB-routing service 5006 (one out of use).
INSERT INTO tb_buz_branch_info (comp_id, cti_q_exten, branch_code, branch_valid, branch_target_no, branch_name) VALUES
  ('dk01', '5006', 101, '1', '0234561001', '서울 강남지점'),
  ('dk01', '5006', 102, '1', '0234561002', '서울 종로지점'),
  ('dk01', '5006', 201, '1', '0512342001', '부산 해운대지점'),
  ('dk01', '5006', 301, '1', '0423453001', '대전 둔산지점'),
  ('dk01', '5006', 401, '1', '0624564001', '광주 상무지점'),
  ('dk01', '5006', 901, '0', '0319999001', '수원 폐점지점');

-- Which services each agent takes.
INSERT INTO cti_acd_group_list (comp_id, agent_id, acd_group_dn)
  SELECT 'dk01', a.agent_id, c.cti_q_exten
    FROM cti_agent_list a JOIN tb_buz_contact_info c ON c.comp_id = a.comp_id
   WHERE a.comp_id = 'dk01' AND a.agent_id IN ('agent01', 'super01', 'administrator');
INSERT INTO cti_acd_group_list (comp_id, agent_id, acd_group_dn) VALUES
  ('dk01', 'agent02', '5001'), ('dk01', 'agent02', '5002'), ('dk01', 'agent02', '5005'), ('dk01', 'agent02', '5006'),
  ('dk01', 'agent03', '5001'), ('dk01', 'agent03', '5002'),
  ('dk01', 'agent04', '5001'), ('dk01', 'agent04', '5003'),
  ('dk01', 'agent05', '5003'), ('dk01', 'agent05', '5004'),
  ('dk01', 'agent06', '5003'), ('dk01', 'agent06', '5004'),
  ('dk01', 'agent07', '5004'), ('dk01', 'agent07', '5005'),
  ('dk01', 'agent08', '5005'), ('dk01', 'agent08', '5006'),
  ('dk01', 'agent10', '5006'), ('dk01', 'agent11', '5006'), ('dk01', 'agent11', '5001'),
  ('dk01', 'agent12', '5002'),
  ('ok02', 'agent01', '7501');

-- Partner companies (call servers).
INSERT INTO cti_tel_server (comp_id, t_code, t_name, t_flag) VALUES
  ('dk01', 'T01', '타비 대리운전', 1),
  ('dk01', 'T02', '오를라 퀵', 1),
  ('dk01', 'T03', '베스크 꽃배달', 1),
  ('dk01', 'T04', '루나리 물류', 1),
  ('dk01', 'T05', '픽스 CRM', 0),
  ('ok02', 'T01', '외부 협력사', 1);

INSERT INTO cti_calllog_option (comp_id, default_time, search_time) VALUES
  ('dk01', 10, 60);

-- Telephone lines: every agent extension plus two shared phones.
INSERT INTO cti_agent_line (comp_id, exten, lineuse)
  SELECT comp_id, ext_no, 1 FROM cti_agent_list WHERE d_yn = 'N';
INSERT INTO cti_agent_line (comp_id, exten, lineuse) VALUES
  ('dk01', '4100', 1),
  ('dk01', '4101', 0);

INSERT INTO tb_reject_list (comp_id, ani_num, dnis_num, agent_id) VALUES
  ('dk01', '0215990000', '0215881001', 'agent01');

INSERT INTO tb_buz_customer_info
  (comp_id, cti_q_exten, customer_id, customer_name, customer_desc, customer_type, call_cnt, u_user, u_time, d_yn, cti_branch_code) VALUES
  ('dk01', '5006', '01055550007', '01055550007', '', '300', 3, 'agent02', NOW() - INTERVAL 1 DAY, 'N', 101);

-- Hot numbers of agent01 and agent02.
INSERT INTO ag_agent_hotnumber (comp_id, agent_id, hotkey, phoneno, name, callback, etc) VALUES
  ('dk01', 'agent01', 1, '01055550001', '홍길동', '1588-1001', ''),
  ('dk01', 'agent01', 2, '0212345678', '서울상회', '1588-1002', ''),
  ('dk01', 'agent01', 3, '01055550003', '김영희', '', ''),
  ('dk01', 'agent01', 5, '0319876543', '경기물류', '1588-1004', ''),
  ('dk01', 'agent02', 1, '01055550010', '박철수', '1588-1005', '');

-- Call log: 300 calls over the last ~45 hours, newest first by number.
--   i = 1 ringing, i = 2 in progress, every 5th outbound, inbound i % 7 = 3
--   abandoned in the queue, i % 7 = 5 not answered, the rest connected.
INSERT INTO cti_call_log
  (call_no, comp_id, service_in_time, queue_in_time, agent_resp_time, con_end_time, call_type,
   call_result, call_detail_code, caller_id, dnis_id, service_no, buz_name, agent_id, agent_name,
   group_id, group_name, con_memo, status)
WITH RECURSIVE seq (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM seq WHERE i < 300),
ag AS (
  SELECT a.agent_id, a.agent_name, a.group_id, g.group_name,
         ROW_NUMBER() OVER (ORDER BY a.ext_no) - 1 AS k
    FROM cti_agent_list a JOIN cti_group_list g ON g.comp_id = a.comp_id AND g.group_id = a.group_id
   WHERE a.comp_id = 'dk01' AND a.d_yn = 'N' AND a.agent_type <> 'administrators'),
sv AS (
  SELECT dnis_no, REPLACE(service_no, '-', '') AS service_no, buz_name,
         ROW_NUMBER() OVER (ORDER BY cti_q_exten) - 1 AS k
    FROM tb_buz_contact_info WHERE comp_id = 'dk01'),
memo AS (
  SELECT 0 AS k, '배송 지연 문의, 내일 오전 재연락 약속' AS t UNION ALL
  SELECT 1, '요금 문의 - 안내 완료' UNION ALL
  SELECT 2, '주소 변경 요청, 처리함' UNION ALL
  SELECT 3, '불친절 민원 접수, 팀장 보고' UNION ALL
  SELECT 4, '예약 취소 요청' UNION ALL
  SELECT 5, '단골 고객, 감사 인사 전함'),
base AS (
  SELECT s.i,
         NOW() - INTERVAL (CASE s.i WHEN 1 THEN 8 WHEN 2 THEN 95 ELSE s.i * 540 + (s.i * 37) % 300 END) SECOND AS t_in,
         CASE WHEN s.i > 2 AND s.i % 5 = 0 THEN 2 ELSE 1 END AS ctype,
         CASE WHEN s.i = 1 THEN '9'
              WHEN s.i > 2 AND s.i % 5 <> 0 AND s.i % 7 = 3 THEN '2'
              WHEN s.i > 2 AND s.i % 5 <> 0 AND s.i % 7 = 5 THEN '3'
              ELSE '1' END AS cres,
         CASE WHEN s.i % 11 = 0 THEN '0212345678'
              ELSE CONCAT('0105555', LPAD((s.i * 7) % 40, 4, '0')) END AS customer,
         5 + (s.i * 13) % 25 AS wait_s,
         30 + (s.i * 97) % 570 AS talk_s,
         s.i % 12 AS agk,
         s.i % 6 AS svk
    FROM seq s)
SELECT 200000 + (301 - b.i),
       'dk01',
       b.t_in,
       IF(b.ctype = 1, b.t_in + INTERVAL 2 SECOND, NULL),
       CASE WHEN b.cres IN ('2', '3', '9') THEN NULL
            WHEN b.i = 2 THEN b.t_in + INTERVAL 35 SECOND
            WHEN b.ctype = 2 THEN b.t_in + INTERVAL b.wait_s SECOND
            ELSE b.t_in + INTERVAL (2 + b.wait_s) SECOND END,
       CASE WHEN b.cres = '9' OR b.i = 2 THEN NULL
            WHEN b.cres IN ('2', '3') THEN b.t_in + INTERVAL (2 + b.wait_s) SECOND
            ELSE b.t_in + INTERVAL (2 + b.wait_s + b.talk_s) SECOND END,
       b.ctype,
       b.cres,
       CASE WHEN b.cres IN ('2', '3') THEN ELT(1 + (b.i DIV 7) % 6, '', 'MC0', 'MC1', 'MC2', 'MC3', 'MC4')
            ELSE '' END,
       IF(b.ctype = 1, b.customer, v.service_no),
       IF(b.ctype = 1, v.dnis_no, b.customer),
       v.service_no,
       v.buz_name,
       IF(b.cres = '2', '', a.agent_id),
       IF(b.cres = '2', '', a.agent_name),
       a.group_id,
       a.group_name,
       CASE WHEN b.cres = '1' AND b.i % 4 = 0 THEN (SELECT t FROM memo WHERE memo.k = (b.i DIV 4) % 6)
            WHEN b.cres IN ('2', '3') AND (b.i DIV 7) % 6 = 3 THEN '콜백 완료, 고객 통화함'
            WHEN b.cres IN ('2', '3') AND (b.i DIV 7) % 6 = 4 THEN '콜백 시도 중'
            ELSE '' END,
       CASE WHEN b.cres IN ('2', '3') THEN
              ELT(1 + (b.i DIV 7) % 6, '접수대기', '접수대기', '처리대기', '처리완료', '처리중', '처리보류')
            ELSE '' END
  FROM base b
  JOIN ag a ON a.k = b.agk
  JOIN sv v ON v.k = b.svk;

-- The ringing call and the call in progress belong to agent01.
UPDATE cti_call_log l JOIN cti_agent_list a ON a.comp_id = l.comp_id AND a.agent_id = 'agent01'
                      JOIN cti_group_list g ON g.comp_id = a.comp_id AND g.group_id = a.group_id
   SET l.agent_id = a.agent_id, l.agent_name = a.agent_name, l.group_id = a.group_id,
       l.group_name = g.group_name
 WHERE l.call_no IN (200300, 200299);

-- Partner-app link records (service 5001 and 5005 have the app link); the
-- address is Base64 of its CP949 bytes.
INSERT INTO tbl_tesmo_join (comp_id, call_no, m_regdate, m_ani, m_dnis, m_lat, m_lon, m_addr, m_date, m_stats, m_bal, company, flag)
  SELECT l.comp_id, l.call_no, l.service_in_time + INTERVAL 1 SECOND, l.caller_id, l.dnis_id,
         ELT(1 + l.call_no % 4, '37.4979', '37.5665', '35.1796', '37.2636'),
         ELT(1 + l.call_no % 4, '127.0276', '126.9780', '129.0756', '127.0286'),
         TO_BASE64(CONVERT(ELT(1 + l.call_no % 4,
                                '서울특별시 강남구 테헤란로 152',
                                '서울특별시 중구 세종대로 110',
                                '부산광역시 연제구 중앙대로 1001',
                                '경기도 수원시 팔달구 효원로 1') USING euckr)),
         DATE_FORMAT(l.service_in_time, '%Y-%m-%d %H:%i:%s'),
         IF(l.call_no % 3 = 0, '2', '1'),
         CAST((l.call_no % 50) * 1000 AS CHAR),
         1 + l.call_no % 3,
         '1'
    FROM cti_call_log l
   WHERE l.comp_id = 'dk01' AND l.call_type = 1 AND l.service_no IN ('15881001', '15881005');
-- A call whose link record was sent twice: the newer one counts.
INSERT INTO tbl_tesmo_join (comp_id, call_no, m_regdate, m_ani, m_dnis, m_lat, m_lon, m_addr, m_date, m_stats, m_bal, company, flag)
  SELECT comp_id, call_no, m_regdate + INTERVAL 30 SECOND, m_ani, m_dnis, '37.5112', '127.0981',
         TO_BASE64(CONVERT('서울특별시 송파구 올림픽로 300' USING euckr)), m_date, '1', '12000', 2, '1'
    FROM tbl_tesmo_join WHERE comp_id = 'dk01' ORDER BY call_no DESC LIMIT 1;

-- The second site's few calls.
INSERT INTO cti_call_log
  (call_no, comp_id, service_in_time, queue_in_time, agent_resp_time, con_end_time, call_type,
   call_result, caller_id, dnis_id, service_no, buz_name, agent_id, agent_name, group_id, group_name, con_memo) VALUES
  (900001, 'ok02', NOW() - INTERVAL 3 HOUR, NOW() - INTERVAL 3 HOUR, NOW() - INTERVAL 179 MINUTE, NOW() - INTERVAL 170 MINUTE,
   1, '1', '01055550001', '0317001000', '16007000', '외부 서비스', 'agent01', '외부상담원', 'G01', '외부상담팀', '다른 회사 메모'),
  (900002, 'ok02', NOW() - INTERVAL 2 HOUR, NOW() - INTERVAL 2 HOUR, NULL, NOW() - INTERVAL 119 MINUTE,
   1, '3', '01055550002', '0317001000', '16007000', '외부 서비스', 'agent01', '외부상담원', 'G01', '외부상담팀', '');
