-- Stored procedures of the call centre's database "mv36". The client only ever
-- CALLs these, with parameters bound by name; names, parameter order and result
-- column names are fixed by the client and must not change.
--
-- Reading procedures return exactly one result set. Writing procedures return
-- none; their last statement is the write, so the client sees its row count.
-- A text parameter that is empty (or NULL) does not narrow a search.
-- varComp_id is the company key, except for the three log-in procedures, which
-- take the company code the agent typed and map it through cti_system_info.
-- Idempotent: every procedure is replaced.
--
-- Every procedure runs with its owner's rights: mv36_owner (a locked account
-- that may read and write the tables of mv36, made by scripts/db-up). The
-- client's account mv36_adm may only EXECUTE, so it can neither read a table
-- (agents' password hashes) nor write one except through a procedure.

SET NAMES utf8mb4;

DELIMITER $$

-- Agent log-in: the agent's options when ID, password and deletion mark match.
-- The password is compared as SHA2(salt + password); the ID case-sensitively.
CREATE OR REPLACE DEFINER = 'mv36_owner'@'localhost' PROCEDURE Belmora_Login_Agent(
  IN varGroup_id   VARCHAR(100),
  IN varAgent_id   VARCHAR(100),
  IN varAgent_Pass VARCHAR(200),
  IN varD_Yn       VARCHAR(10),
  IN varAdmin_id   VARCHAR(100),
  IN varComp_id    VARCHAR(100))
  SQL SECURITY DEFINER
BEGIN
  SELECT a.auto_answer_yn, a.auto_answer_seconds, a.callerid_prefix_yn, a.callerid_prefix,
         a.group_id, a.number_marking_yn, a.auto_wait_yn, a.auto_wait_seconds, a.agent_level,
         a.rec_listen, a.rec_listen_an_msg, a.reject_yn
    FROM cti_agent_list a
    JOIN cti_system_info s ON s.cirti_key = a.comp_id AND s.system_id = '01'
   WHERE s.comp_code = varComp_id
     AND a.agent_id = varAgent_id COLLATE utf8mb4_bin
     AND a.agent_pass = SHA2(CONCAT(a.agent_salt, varAgent_Pass), 256)
     AND a.d_yn = varD_Yn
     AND (IFNULL(varGroup_id, '') = '' OR a.group_id = varGroup_id)
   LIMIT 1;
END$$

-- The inbound services the agent may take calls for.
CREATE OR REPLACE DEFINER = 'mv36_owner'@'localhost' PROCEDURE Belmora_Login_Agent_Inbound_List_Result(
  IN varAdmin_id VARCHAR(100),
  IN varComp_id  VARCHAR(100))
  SQL SECURITY DEFINER
BEGIN
  SELECT g.acd_group_dn, c.dnis_no, c.service_no, c.buz_name, c.cid_server, c.db_routing_yn,
         c.guidance, c.color, c.apple_link
    FROM cti_acd_group_list g
    JOIN tb_buz_contact_info c ON c.comp_id = g.comp_id AND c.cti_q_exten = g.acd_group_dn
    JOIN cti_system_info s ON s.cirti_key = g.comp_id AND s.system_id = '01'
   WHERE s.comp_code = varComp_id
     AND g.agent_id = varAdmin_id
   ORDER BY c.service_no DESC
   LIMIT 900;
END$$

CREATE OR REPLACE DEFINER = 'mv36_owner'@'localhost' PROCEDURE Belmora_SystemInfo_result(
  IN varSystem_id VARCHAR(20),
  IN varAdmin_id  VARCHAR(100),
  IN varComp_id   VARCHAR(100))
  SQL SECURITY DEFINER
BEGIN
  SELECT process_id, ltapi_use, ltapi_prefix, cirti_key
    FROM cti_system_info
   WHERE comp_code = varComp_id AND system_id = varSystem_id;
END$$

-- Agent directory: live agents of live groups.
CREATE OR REPLACE DEFINER = 'mv36_owner'@'localhost' PROCEDURE Belmora_List_Agent_result(
  IN varGroup_id VARCHAR(100),
  IN varAgent_id VARCHAR(100),
  IN varAdmin_id VARCHAR(100),
  IN varComp_id  VARCHAR(100))
  SQL SECURITY DEFINER
BEGIN
  SELECT a.agent_id, a.agent_name, a.agent_type, a.group_id, g.group_name
    FROM cti_agent_list a
    JOIN cti_group_list g ON g.comp_id = a.comp_id AND g.group_id = a.group_id
   WHERE a.comp_id = varComp_id AND a.d_yn = 'N' AND g.d_yn = 'N'
     AND (IFNULL(varGroup_id, '') = '' OR a.group_id = varGroup_id)
     AND (IFNULL(varAgent_id, '') = '' OR a.agent_id = varAgent_id)
   ORDER BY g.group_name, g.group_id, a.agent_name;
END$$

CREATE OR REPLACE DEFINER = 'mv36_owner'@'localhost' PROCEDURE Belmora_Tel_Server_result(
  IN varFlag    INT,
  IN varComp_id VARCHAR(100))
  SQL SECURITY DEFINER
BEGIN
  SELECT t_code, t_name, t_flag
    FROM cti_tel_server
   WHERE comp_id = varComp_id AND t_flag = varFlag
   ORDER BY t_code;
END$$

-- Always one row: a company without options gets the usual 10 and 60 seconds.
CREATE OR REPLACE DEFINER = 'mv36_owner'@'localhost' PROCEDURE Belmora_Quorvane_CallLog_Option_result(
  IN varComp_id VARCHAR(100))
  SQL SECURITY DEFINER
BEGIN
  SELECT IFNULL((SELECT o.default_time FROM cti_calllog_option o WHERE o.comp_id = varComp_id), 10)
           AS default_time,
         IFNULL((SELECT o.search_time FROM cti_calllog_option o WHERE o.comp_id = varComp_id), 60)
           AS search_time;
END$$

CREATE OR REPLACE DEFINER = 'mv36_owner'@'localhost' PROCEDURE Belmora_List_AgentGroup_result(
  IN varGroup_id      VARCHAR(100),
  IN varGroup_Id_Name VARCHAR(100),
  IN varComp_id       VARCHAR(100))
  SQL SECURITY DEFINER
BEGIN
  SELECT group_id, group_name
    FROM cti_group_list
   WHERE comp_id = varComp_id AND d_yn = 'N'
     AND (IFNULL(varGroup_id, '') = '' OR group_id = varGroup_id)
     AND INSTR(group_name, IFNULL(varGroup_Id_Name, '')) > 0
   ORDER BY group_name;
END$$

CREATE OR REPLACE DEFINER = 'mv36_owner'@'localhost' PROCEDURE Belmora_List_Agent_Only_result(
  IN varGroup_id VARCHAR(100),
  IN varAgent_id VARCHAR(100),
  IN varAdmin_id VARCHAR(100),
  IN varComp_id  VARCHAR(100))
  SQL SECURITY DEFINER
BEGIN
  SELECT agent_id, agent_name, ext_no
    FROM cti_agent_list
   WHERE comp_id = varComp_id AND d_yn = 'N'
     AND (IFNULL(varGroup_id, '') = '' OR group_id = varGroup_id)
     AND (IFNULL(varAgent_id, '') = '' OR agent_id = varAgent_id)
   ORDER BY agent_name;
END$$

CREATE OR REPLACE DEFINER = 'mv36_owner'@'localhost' PROCEDURE Belmora_List_Inbound_result(
  IN varExten     VARCHAR(100),
  IN varServiceNo VARCHAR(100),
  IN varDnis_id   VARCHAR(100),
  IN varBizname   VARCHAR(200),
  IN varAdmin_id  VARCHAR(100),
  IN varComp_id   VARCHAR(100))
  SQL SECURITY DEFINER
BEGIN
  SELECT service_no, buz_name
    FROM tb_buz_contact_info
   WHERE comp_id = varComp_id
     AND (IFNULL(varExten, '') = '' OR cti_q_exten = varExten)
     AND INSTR(service_no, IFNULL(varServiceNo, '')) > 0
     AND INSTR(dnis_no, IFNULL(varDnis_id, '')) > 0
     AND INSTR(buz_name, IFNULL(varBizname, '')) > 0
   ORDER BY cti_q_exten;
END$$

-- Services with this service number; numbers compare by their digits, so
-- "1588-1001" and "15881001" are the same service.
CREATE OR REPLACE DEFINER = 'mv36_owner'@'localhost' PROCEDURE Belmora_List_Inbound_Count(
  IN varServiceNo VARCHAR(100),
  IN varAdmin_id  VARCHAR(100),
  IN varComp_id   VARCHAR(100))
  SQL SECURITY DEFINER
BEGIN
  DECLARE v_no VARCHAR(100) DEFAULT REGEXP_REPLACE(IFNULL(varServiceNo, ''), '[^0-9]', '');
  SELECT COUNT(*) AS cnt
    FROM tb_buz_contact_info
   WHERE comp_id = varComp_id AND v_no <> ''
     AND REGEXP_REPLACE(service_no, '[^0-9]', '') = v_no;
END$$

-- Customer of a queue: inserted, or updated when (queue, customer) exists.
-- A given name, description or hash replaces the stored one; empty keeps it.
CREATE OR REPLACE DEFINER = 'mv36_owner'@'localhost' PROCEDURE Belmora_Setting_Customer_IUD(
  IN varIDX             INT,
  IN varCti_q_exten     VARCHAR(100),
  IN varCustomer_id     VARCHAR(100),
  IN varCustomer_name   VARCHAR(200),
  IN varCustomer_desc   VARCHAR(1000),
  IN varCustomer_type   VARCHAR(100),
  IN varCall_cnt        INT,
  IN varU_user          VARCHAR(100),
  IN varU_time          VARCHAR(40),
  IN varD_yn            VARCHAR(10),
  IN varCti_branch_code INT,
  IN varCustomer_hash   VARCHAR(200),
  IN varAdmin_id        VARCHAR(100),
  IN varComp_id         VARCHAR(100),
  IN varFlag            INT)
  SQL SECURITY DEFINER
BEGIN
  IF IFNULL(varComp_id, '') <> '' AND IFNULL(varCti_q_exten, '') <> ''
     AND IFNULL(varCustomer_id, '') <> '' THEN
    INSERT INTO tb_buz_customer_info
      (comp_id, cti_q_exten, customer_id, customer_name, customer_desc, customer_type, call_cnt,
       u_user, u_time, d_yn, cti_branch_code, customer_hash)
    VALUES
      (varComp_id, varCti_q_exten, varCustomer_id, IFNULL(varCustomer_name, ''),
       IFNULL(varCustomer_desc, ''), IFNULL(varCustomer_type, ''), IFNULL(varCall_cnt, 0),
       IFNULL(varU_user, ''), NOW(), IF(varD_yn = 'Y', 'Y', 'N'), IFNULL(varCti_branch_code, 0),
       IFNULL(varCustomer_hash, ''))
    ON DUPLICATE KEY UPDATE
      customer_name   = IF(VALUES(customer_name) = '', customer_name, VALUES(customer_name)),
      customer_desc   = IF(VALUES(customer_desc) = '', customer_desc, VALUES(customer_desc)),
      customer_type   = VALUES(customer_type),
      u_user          = VALUES(u_user),
      u_time          = NOW(),
      d_yn            = VALUES(d_yn),
      cti_branch_code = VALUES(cti_branch_code),
      customer_hash   = IF(VALUES(customer_hash) = '', customer_hash, VALUES(customer_hash));
  END IF;
END$$

-- Newest partner-app link record of a call.
CREATE OR REPLACE DEFINER = 'mv36_owner'@'localhost' PROCEDURE Belmora_List_TesmoJoin_Agent_result(
  IN varCallNo  BIGINT,
  IN varComp_id VARCHAR(100))
  SQL SECURITY DEFINER
BEGIN
  SELECT d_idx, m_ani, m_dnis, m_lat, m_lon, m_addr, m_date, m_stats, m_bal, company
    FROM tbl_tesmo_join
   WHERE comp_id = varComp_id AND call_no = varCallNo
   ORDER BY m_regdate DESC, d_idx DESC
   LIMIT 1;
END$$

CREATE OR REPLACE DEFINER = 'mv36_owner'@'localhost' PROCEDURE Belmora_Log_Calldata_RingPopup_Update(
  IN varCall_No  BIGINT,
  IN varCon_memo TEXT,
  IN varAdmin_id VARCHAR(100),
  IN varComp_id  VARCHAR(100))
  SQL SECURITY DEFINER
BEGIN
  UPDATE cti_call_log
     SET con_memo = IFNULL(varCon_memo, '')
   WHERE comp_id = varComp_id AND call_no = varCall_No;
END$$

-- Line use of extension varInExten in the site that owns extension varInAcount
-- (the caller's own); 0 when either is unknown. Always one row.
CREATE OR REPLACE DEFINER = 'mv36_owner'@'localhost' PROCEDURE Belmora_Cloud_CTI_AgentLINE_result(
  IN varInAcount VARCHAR(100),
  IN varInExten  VARCHAR(100))
  SQL SECURITY DEFINER
BEGIN
  SELECT IFNULL(MAX(l.lineuse), 0) AS lineuse
    FROM cti_agent_line l
   WHERE l.exten = varInExten
     AND l.comp_id IN (SELECT o.comp_id FROM cti_agent_line o WHERE o.exten = varInAcount);
END$$

-- Puts a caller number on the reject list. Numbers are kept as digits; an
-- empty number is refused (no row). Listing a number again counts as success.
CREATE OR REPLACE DEFINER = 'mv36_owner'@'localhost' PROCEDURE Belmora_Setting_Agent_BlackList_Insert(
  IN varAni_Num  VARCHAR(100),
  IN varDNIS_Num VARCHAR(100),
  IN varAgent_id VARCHAR(100),
  IN varComp_id  VARCHAR(100))
  SQL SECURITY DEFINER
BEGIN
  DECLARE v_ani  VARCHAR(100) DEFAULT REGEXP_REPLACE(IFNULL(varAni_Num, ''), '[^0-9]', '');
  DECLARE v_dnis VARCHAR(100) DEFAULT REGEXP_REPLACE(IFNULL(varDNIS_Num, ''), '[^0-9]', '');
  IF v_ani <> '' AND IFNULL(varComp_id, '') <> '' THEN
    INSERT INTO tb_reject_list (comp_id, ani_num, dnis_num, agent_id)
    VALUES (varComp_id, v_ani, v_dnis, IFNULL(varAgent_id, ''))
    ON DUPLICATE KEY UPDATE reg_cnt = reg_cnt + 1, agent_id = VALUES(agent_id), d_yn = 'N',
                            up_date = NOW();
  END IF;
END$$

-- Call log of the agent's customer log view: calls in the period, narrowed by
-- every non-empty filter. Caller and dialled number are one phone search: a
-- row matches when either number contains its text. Newest first.
-- A whole number (with its area or mobile prefix, or a nationwide 1xxx-xxxx
-- number) is compared for equality, so each number column is read through its
-- own index; a partial number still matches anywhere in the number, which
-- reads the company's calls of the period until the limit is reached.
-- An empty filter costs nothing: the server drops "'' = ''" conditions.
CREATE OR REPLACE DEFINER = 'mv36_owner'@'localhost' PROCEDURE Belmora_Log_Calldata_result_Quorvane(
  IN varServiceStart VARCHAR(40),
  IN varServiceEnd   VARCHAR(40),
  IN varGroup_id     VARCHAR(100),
  IN varAgent_id     VARCHAR(100),
  IN varCaller_id    VARCHAR(100),
  IN varDnis_id      VARCHAR(100),
  IN varServiceName  VARCHAR(200),
  IN varCon_memo     TEXT,
  IN varCall_type    VARCHAR(10),
  IN varAdmin_id     VARCHAR(100),
  IN varLimit        INT,
  IN varComp_id      VARCHAR(100))
  SQL SECURITY DEFINER
BEGIN
  DECLARE v_start  DATETIME DEFAULT IFNULL(CAST(NULLIF(varServiceStart, '') AS DATETIME), '1000-01-01');
  DECLARE v_end    DATETIME DEFAULT IFNULL(CAST(NULLIF(varServiceEnd, '') AS DATETIME), '9999-12-31');
  DECLARE v_group  VARCHAR(100) DEFAULT IFNULL(varGroup_id, '');
  DECLARE v_agent  VARCHAR(100) DEFAULT IFNULL(varAgent_id, '');
  DECLARE v_caller VARCHAR(100) DEFAULT IFNULL(varCaller_id, '');
  DECLARE v_dnis   VARCHAR(100) DEFAULT IFNULL(varDnis_id, '');
  DECLARE v_name   VARCHAR(200) DEFAULT IFNULL(varServiceName, '');
  DECLARE v_memo   TEXT DEFAULT IFNULL(varCon_memo, '');
  DECLARE v_type   VARCHAR(10) DEFAULT IFNULL(varCall_type, '');
  DECLARE v_limit  BIGINT DEFAULT IF(IFNULL(varLimit, 0) <= 0, 1000000000, varLimit);
  DECLARE v_caller_whole BOOLEAN DEFAULT v_caller REGEXP '^(0[0-9]{8,}|1[0-9]{7})$';
  DECLARE v_dnis_whole   BOOLEAN DEFAULT v_dnis REGEXP '^(0[0-9]{8,}|1[0-9]{7})$';
  DECLARE v_name_whole   BOOLEAN DEFAULT v_name REGEXP '^(0[0-9]{8,}|1[0-9]{7})$';

  IF (v_caller <> '' OR v_dnis <> '') AND (v_caller = '' OR v_caller_whole)
     AND (v_dnis = '' OR v_dnis_whole) THEN
    -- Whole numbers: the newest matches of each number column, merged.
    SELECT l.call_no, l.call_type, l.service_in_time, l.caller_id, l.dnis_id, l.buz_name,
           l.service_no, l.agent_resp_time, l.queue_in_time, l.con_end_time, l.agent_name,
           l.call_result
      FROM ((SELECT call_no FROM cti_call_log
              WHERE comp_id = varComp_id AND v_caller <> '' AND caller_id = v_caller
                AND service_in_time BETWEEN v_start AND v_end
                AND (v_group = '' OR group_id = v_group)
                AND (v_agent = '' OR agent_id = v_agent)
                AND (v_name = '' OR (v_name_whole AND service_no = v_name)
                     OR (NOT v_name_whole AND (INSTR(buz_name, v_name) > 0 OR INSTR(service_no, v_name) > 0)))
                AND (v_memo = '' OR INSTR(con_memo, v_memo) > 0)
                AND (v_type = '' OR CAST(call_type AS CHAR) COLLATE utf8mb4_unicode_ci = v_type)
              ORDER BY service_in_time DESC, call_no DESC LIMIT v_limit)
            UNION
            (SELECT call_no FROM cti_call_log
              WHERE comp_id = varComp_id AND v_dnis <> '' AND dnis_id = v_dnis
                AND service_in_time BETWEEN v_start AND v_end
                AND (v_group = '' OR group_id = v_group)
                AND (v_agent = '' OR agent_id = v_agent)
                AND (v_name = '' OR (v_name_whole AND service_no = v_name)
                     OR (NOT v_name_whole AND (INSTR(buz_name, v_name) > 0 OR INSTR(service_no, v_name) > 0)))
                AND (v_memo = '' OR INSTR(con_memo, v_memo) > 0)
                AND (v_type = '' OR CAST(call_type AS CHAR) COLLATE utf8mb4_unicode_ci = v_type)
              ORDER BY service_in_time DESC, call_no DESC LIMIT v_limit)
            UNION
            (SELECT call_no FROM cti_call_log
              WHERE comp_id = varComp_id AND v_dnis <> '' AND service_no = v_dnis
                AND service_in_time BETWEEN v_start AND v_end
                AND (v_group = '' OR group_id = v_group)
                AND (v_agent = '' OR agent_id = v_agent)
                AND (v_name = '' OR (v_name_whole AND service_no = v_name)
                     OR (NOT v_name_whole AND (INSTR(buz_name, v_name) > 0 OR INSTR(service_no, v_name) > 0)))
                AND (v_memo = '' OR INSTR(con_memo, v_memo) > 0)
                AND (v_type = '' OR CAST(call_type AS CHAR) COLLATE utf8mb4_unicode_ci = v_type)
              ORDER BY service_in_time DESC, call_no DESC LIMIT v_limit)) AS hit
      JOIN cti_call_log l ON l.call_no = hit.call_no
     ORDER BY l.service_in_time DESC, l.call_no DESC
     LIMIT v_limit;
  ELSE
    SELECT call_no, call_type, service_in_time, caller_id, dnis_id, buz_name, service_no,
           agent_resp_time, queue_in_time, con_end_time, agent_name, call_result
      FROM cti_call_log
     WHERE comp_id = varComp_id
       AND service_in_time BETWEEN v_start AND v_end
       AND ((v_caller = '' AND v_dnis = '')
            OR (v_caller <> '' AND INSTR(caller_id, v_caller) > 0)
            OR (v_dnis <> '' AND (INSTR(dnis_id, v_dnis) > 0 OR INSTR(service_no, v_dnis) > 0)))
       AND (v_group = '' OR group_id = v_group)
       AND (v_agent = '' OR agent_id = v_agent)
       AND (v_name = '' OR (v_name_whole AND service_no = v_name)
            OR (NOT v_name_whole AND (INSTR(buz_name, v_name) > 0 OR INSTR(service_no, v_name) > 0)))
       AND (v_memo = '' OR INSTR(con_memo, v_memo) > 0)
       AND (v_type = '' OR CAST(call_type AS CHAR) COLLATE utf8mb4_unicode_ci = v_type)
     ORDER BY service_in_time DESC, call_no DESC
     LIMIT v_limit;
  END IF;
END$$

-- The service of a dialled number (compared by digits).
CREATE OR REPLACE DEFINER = 'mv36_owner'@'localhost' PROCEDURE Belmora_List_Inbound_Only_result(
  IN varDnis_id  VARCHAR(100),
  IN varAdmin_id VARCHAR(100),
  IN varComp_id  VARCHAR(100))
  SQL SECURITY DEFINER
BEGIN
  DECLARE v_dnis VARCHAR(100) DEFAULT REGEXP_REPLACE(IFNULL(varDnis_id, ''), '[^0-9]', '');
  SELECT buz_name, service_no, cti_q_exten, db_routing_yn, guidance, cid_server,
         apple_link AS Apple_Link
    FROM tb_buz_contact_info
   WHERE comp_id = varComp_id AND v_dnis <> ''
     AND REGEXP_REPLACE(dnis_no, '[^0-9]', '') = v_dnis
   ORDER BY cti_q_exten;
END$$

-- A caller's calls for the incoming-call popup: rows in the period whose
-- caller or dialled number equals the number, newest first. No number, no rows.
-- Each number column is read through its own index.
CREATE OR REPLACE DEFINER = 'mv36_owner'@'localhost' PROCEDURE Belmora_Log_Calldata_RingPopup_result(
  IN varServiceStart VARCHAR(40),
  IN varServiceEnd   VARCHAR(40),
  IN varGroup_id     VARCHAR(100),
  IN varAgent_id     VARCHAR(100),
  IN varCaller_id    VARCHAR(100),
  IN varDnis_id      VARCHAR(100),
  IN varCon_memo     TEXT,
  IN varCall_type    VARCHAR(10),
  IN varAdmin_id     VARCHAR(100),
  IN varLimit        INT,
  IN varComp_id      VARCHAR(100))
  SQL SECURITY DEFINER
BEGIN
  DECLARE v_start  DATETIME DEFAULT IFNULL(CAST(NULLIF(varServiceStart, '') AS DATETIME), '1000-01-01');
  DECLARE v_end    DATETIME DEFAULT IFNULL(CAST(NULLIF(varServiceEnd, '') AS DATETIME), '9999-12-31');
  DECLARE v_group  VARCHAR(100) DEFAULT IFNULL(varGroup_id, '');
  DECLARE v_agent  VARCHAR(100) DEFAULT IFNULL(varAgent_id, '');
  DECLARE v_caller VARCHAR(100) DEFAULT IFNULL(varCaller_id, '');
  DECLARE v_dnis   VARCHAR(100) DEFAULT IFNULL(varDnis_id, '');
  DECLARE v_memo   TEXT DEFAULT IFNULL(varCon_memo, '');
  DECLARE v_type   VARCHAR(10) DEFAULT IFNULL(varCall_type, '');
  DECLARE v_limit  BIGINT DEFAULT IF(IFNULL(varLimit, 0) <= 0, 1000000000, varLimit);
  SELECT l.call_no, l.service_in_time, l.agent_name, l.call_type, l.caller_id, l.service_no,
         l.dnis_id, IFNULL(l.con_memo, '') AS con_memo
    FROM ((SELECT call_no FROM cti_call_log
            WHERE comp_id = varComp_id AND v_caller <> '' AND caller_id = v_caller
              AND service_in_time BETWEEN v_start AND v_end
              AND (v_group = '' OR group_id = v_group)
              AND (v_agent = '' OR agent_id = v_agent)
              AND (v_memo = '' OR INSTR(con_memo, v_memo) > 0)
              AND (v_type = '' OR CAST(call_type AS CHAR) COLLATE utf8mb4_unicode_ci = v_type)
            ORDER BY service_in_time DESC, call_no DESC LIMIT v_limit)
          UNION
          (SELECT call_no FROM cti_call_log
            WHERE comp_id = varComp_id AND v_dnis <> '' AND dnis_id = v_dnis
              AND service_in_time BETWEEN v_start AND v_end
              AND (v_group = '' OR group_id = v_group)
              AND (v_agent = '' OR agent_id = v_agent)
              AND (v_memo = '' OR INSTR(con_memo, v_memo) > 0)
              AND (v_type = '' OR CAST(call_type AS CHAR) COLLATE utf8mb4_unicode_ci = v_type)
            ORDER BY service_in_time DESC, call_no DESC LIMIT v_limit)) AS hit
    JOIN cti_call_log l ON l.call_no = hit.call_no
   ORDER BY l.service_in_time DESC, l.call_no DESC
   LIMIT v_limit;
END$$

-- Services whose name and number contain the given texts, by name.
CREATE OR REPLACE DEFINER = 'mv36_owner'@'localhost' PROCEDURE Belmora_List_Administrators_Authority_result(
  IN varServiceNo VARCHAR(100),
  IN varBizname   VARCHAR(200),
  IN varAdmin_id  VARCHAR(100),
  IN varComp_id   VARCHAR(100))
  SQL SECURITY DEFINER
BEGIN
  SELECT buz_name, service_no
    FROM tb_buz_contact_info
   WHERE comp_id = varComp_id
     AND INSTR(buz_name, IFNULL(varBizname, '')) > 0
     AND INSTR(service_no, IFNULL(varServiceNo, '')) > 0
   ORDER BY buz_name, service_no;
END$$

CREATE OR REPLACE DEFINER = 'mv36_owner'@'localhost' PROCEDURE Belmora_List_Agent_Hotnumber_result(
  IN varAgent_id VARCHAR(100),
  IN varComp_id  VARCHAR(100))
  SQL SECURITY DEFINER
BEGIN
  SELECT hotkey, phoneno, name, callback
    FROM ag_agent_hotnumber
   WHERE comp_id = varComp_id AND agent_id = varAgent_id
   ORDER BY hotkey;
END$$

-- Saves one hot number (keys 1 to 9; other keys change nothing).
CREATE OR REPLACE DEFINER = 'mv36_owner'@'localhost' PROCEDURE Belmora_List_Agent_Hotnumber_SIU(
  IN varAgent_id  VARCHAR(100),
  IN varHotkey    INT,
  IN varPhoneNo   VARCHAR(100),
  IN varName      VARCHAR(200),
  IN varCallback  VARCHAR(100),
  IN varEtc       VARCHAR(200),
  IN varAdmin_id  VARCHAR(100),
  IN varComp_id   VARCHAR(100))
  SQL SECURITY DEFINER
BEGIN
  IF IFNULL(varComp_id, '') <> '' AND IFNULL(varAgent_id, '') <> ''
     AND varHotkey BETWEEN 1 AND 9 THEN
    INSERT INTO ag_agent_hotnumber (comp_id, agent_id, hotkey, phoneno, name, callback, etc,
                                    regdate, up_date)
    VALUES (varComp_id, varAgent_id, varHotkey, TRIM(IFNULL(varPhoneNo, '')),
            TRIM(IFNULL(varName, '')), IFNULL(varCallback, ''), IFNULL(varEtc, ''), NOW(), NOW())
    ON DUPLICATE KEY UPDATE phoneno = VALUES(phoneno), name = VALUES(name),
                            callback = VALUES(callback), etc = VALUES(etc), up_date = NOW();
  END IF;
END$$

-- Branches of a DB-routing queue, by target number.
CREATE OR REPLACE DEFINER = 'mv36_owner'@'localhost' PROCEDURE Belmora_Setting_Customer_Branch_Result(
  IN varExten        VARCHAR(100),
  IN varBranch_valid VARCHAR(10),
  IN varAdmin_id     VARCHAR(100),
  IN varComp_id      VARCHAR(100))
  SQL SECURITY DEFINER
BEGIN
  SELECT branch_name, branch_target_no, branch_code
    FROM tb_buz_branch_info
   WHERE comp_id = varComp_id AND cti_q_exten = varExten
     AND (IFNULL(varBranch_valid, '') = '' OR branch_valid = varBranch_valid)
   ORDER BY branch_target_no;
END$$

-- Call history views: calls in the period narrowed by every non-empty filter
-- (caller number; called number as dialled or service number; memo text),
-- newest first, at most varLimit rows (0: all). A whole number is compared for
-- equality through its column's index, a partial one matches anywhere in the
-- number (reading the company's calls of the period until the limit is
-- reached), and so does a memo text.
CREATE OR REPLACE DEFINER = 'mv36_owner'@'localhost' PROCEDURE Belmora_Log_Calldata_result(
  IN varServiceStart VARCHAR(40),
  IN varServiceEnd   VARCHAR(40),
  IN varGroup_id     VARCHAR(100),
  IN varAgent_id     VARCHAR(100),
  IN varCaller_id    VARCHAR(100),
  IN varDnis_id      VARCHAR(100),
  IN varCon_memo     TEXT,
  IN varCall_type    VARCHAR(10),
  IN varAdmin_id     VARCHAR(100),
  IN varLimit        INT,
  IN varComp_id      VARCHAR(100))
  SQL SECURITY DEFINER
BEGIN
  DECLARE v_start  DATETIME DEFAULT IFNULL(CAST(NULLIF(varServiceStart, '') AS DATETIME), '1000-01-01');
  DECLARE v_end    DATETIME DEFAULT IFNULL(CAST(NULLIF(varServiceEnd, '') AS DATETIME), '9999-12-31');
  DECLARE v_group  VARCHAR(100) DEFAULT IFNULL(varGroup_id, '');
  DECLARE v_agent  VARCHAR(100) DEFAULT IFNULL(varAgent_id, '');
  DECLARE v_caller VARCHAR(100) DEFAULT IFNULL(varCaller_id, '');
  DECLARE v_dnis   VARCHAR(100) DEFAULT IFNULL(varDnis_id, '');
  DECLARE v_memo   TEXT DEFAULT IFNULL(varCon_memo, '');
  DECLARE v_type   VARCHAR(10) DEFAULT IFNULL(varCall_type, '');
  DECLARE v_limit  BIGINT DEFAULT IF(IFNULL(varLimit, 0) <= 0, 1000000000, varLimit);
  DECLARE v_caller_whole BOOLEAN DEFAULT v_caller REGEXP '^(0[0-9]{8,}|1[0-9]{7})$';
  DECLARE v_dnis_whole   BOOLEAN DEFAULT v_dnis REGEXP '^(0[0-9]{8,}|1[0-9]{7})$';

  IF v_dnis_whole AND NOT v_caller_whole THEN
    -- A whole called number is a dialled or a service number: both indexes, merged.
    SELECT l.call_no, l.service_in_time, l.call_type, l.caller_id, l.dnis_id, l.service_no,
           l.buz_name, IFNULL(l.con_memo, '') AS con_memo, l.agent_id, l.agent_name, l.group_name
      FROM ((SELECT call_no FROM cti_call_log
              WHERE comp_id = varComp_id AND dnis_id = v_dnis
                AND service_in_time BETWEEN v_start AND v_end
                AND (v_caller = '' OR INSTR(caller_id, v_caller) > 0)
                AND (v_group = '' OR group_id = v_group)
                AND (v_agent = '' OR agent_id = v_agent)
                AND (v_memo = '' OR INSTR(con_memo, v_memo) > 0)
                AND (v_type = '' OR CAST(call_type AS CHAR) COLLATE utf8mb4_unicode_ci = v_type)
              ORDER BY service_in_time DESC, call_no DESC LIMIT v_limit)
            UNION
            (SELECT call_no FROM cti_call_log
              WHERE comp_id = varComp_id AND service_no = v_dnis
                AND service_in_time BETWEEN v_start AND v_end
                AND (v_caller = '' OR INSTR(caller_id, v_caller) > 0)
                AND (v_group = '' OR group_id = v_group)
                AND (v_agent = '' OR agent_id = v_agent)
                AND (v_memo = '' OR INSTR(con_memo, v_memo) > 0)
                AND (v_type = '' OR CAST(call_type AS CHAR) COLLATE utf8mb4_unicode_ci = v_type)
              ORDER BY service_in_time DESC, call_no DESC LIMIT v_limit)) AS hit
      JOIN cti_call_log l ON l.call_no = hit.call_no
     ORDER BY l.service_in_time DESC, l.call_no DESC
     LIMIT v_limit;
  ELSE
    SELECT call_no, service_in_time, call_type, caller_id, dnis_id, service_no, buz_name,
           IFNULL(con_memo, '') AS con_memo, agent_id, agent_name, group_name
      FROM cti_call_log
     WHERE comp_id = varComp_id
       AND service_in_time BETWEEN v_start AND v_end
       AND (v_caller = '' OR (v_caller_whole AND caller_id = v_caller)
            OR (NOT v_caller_whole AND INSTR(caller_id, v_caller) > 0))
       AND (v_dnis = '' OR (v_dnis_whole AND (dnis_id = v_dnis OR service_no = v_dnis))
            OR (NOT v_dnis_whole AND (INSTR(dnis_id, v_dnis) > 0 OR INSTR(service_no, v_dnis) > 0)))
       AND (v_group = '' OR group_id = v_group)
       AND (v_agent = '' OR agent_id = v_agent)
       AND (v_memo = '' OR INSTR(con_memo, v_memo) > 0)
       AND (v_type = '' OR CAST(call_type AS CHAR) COLLATE utf8mb4_unicode_ci = v_type)
     ORDER BY service_in_time DESC, call_no DESC
     LIMIT v_limit;
  END IF;
END$$

-- Missed calls (not connected) still open or done, with their handling status.
CREATE OR REPLACE DEFINER = 'mv36_owner'@'localhost' PROCEDURE Belmora_Log_misscall_result(
  IN varServiceStart VARCHAR(40),
  IN varServiceEnd   VARCHAR(40),
  IN varGroup_id     VARCHAR(100),
  IN varAgent_id     VARCHAR(100),
  IN varCaller_id    VARCHAR(100),
  IN varDnis_id      VARCHAR(100),
  IN varAdmin_id     VARCHAR(100),
  IN varLimit        INT,
  IN varComp_id      VARCHAR(100))
  SQL SECURITY DEFINER
BEGIN
  DECLARE v_start  DATETIME DEFAULT IFNULL(CAST(NULLIF(varServiceStart, '') AS DATETIME), '1000-01-01');
  DECLARE v_end    DATETIME DEFAULT IFNULL(CAST(NULLIF(varServiceEnd, '') AS DATETIME), '9999-12-31');
  DECLARE v_group  VARCHAR(100) DEFAULT IFNULL(varGroup_id, '');
  DECLARE v_agent  VARCHAR(100) DEFAULT IFNULL(varAgent_id, '');
  DECLARE v_caller VARCHAR(100) DEFAULT IFNULL(varCaller_id, '');
  DECLARE v_dnis   VARCHAR(100) DEFAULT IFNULL(varDnis_id, '');
  DECLARE v_limit  BIGINT DEFAULT IF(IFNULL(varLimit, 0) <= 0, 1000000000, varLimit);
  DECLARE v_caller_whole BOOLEAN DEFAULT v_caller REGEXP '^(0[0-9]{8,}|1[0-9]{7})$';
  DECLARE v_dnis_whole   BOOLEAN DEFAULT v_dnis REGEXP '^(0[0-9]{8,}|1[0-9]{7})$';
  SELECT call_no, service_in_time, caller_id, dnis_id, service_no, buz_name,
         CASE call_detail_code
           WHEN 'MC1' THEN '처리대기'
           WHEN 'MC2' THEN '처리완료'
           WHEN 'MC3' THEN '처리중'
           WHEN 'MC4' THEN '처리보류'
           ELSE '접수대기'
         END AS status,
         IFNULL(con_memo, '') AS con_memo, agent_name, group_name
    FROM cti_call_log
   WHERE comp_id = varComp_id
     AND miss_listed = 1
     AND service_in_time BETWEEN v_start AND v_end
     AND (v_group = '' OR group_id = v_group)
     AND (v_agent = '' OR agent_id = v_agent)
     AND (v_caller = '' OR (v_caller_whole AND caller_id = v_caller)
          OR (NOT v_caller_whole AND INSTR(caller_id, v_caller) > 0))
     AND (v_dnis = '' OR (v_dnis_whole AND (dnis_id = v_dnis OR service_no = v_dnis))
          OR (NOT v_dnis_whole AND (INSTR(dnis_id, v_dnis) > 0 OR INSTR(service_no, v_dnis) > 0)))
   ORDER BY service_in_time DESC, call_no DESC
   LIMIT v_limit;
END$$

DELIMITER ;
