-- Tables of the call centre's database "mv36".
--
-- Every tenant table carries comp_id, the company key (cti_system_info.cirti_key);
-- only cti_system_info maps the company code that agents type at log-in to it.
-- Text is stored as utf8mb4; clients that talk "euckr" are converted by the server.
-- d_yn is the deletion mark: 'N' is a live row. Yes/no columns hold 'Y' or 'N'.
-- Idempotent: tables are created only when missing.

SET NAMES utf8mb4;

CREATE TABLE IF NOT EXISTS cti_system_info (
  comp_code    VARCHAR(20)  NOT NULL,            -- company code given at log-in
  system_id    VARCHAR(10)  NOT NULL,
  process_id   VARCHAR(40)  NOT NULL DEFAULT '',
  ltapi_use    INT          NOT NULL DEFAULT 0,
  ltapi_prefix VARCHAR(20)  NOT NULL DEFAULT '',
  cirti_key    VARCHAR(20)  NOT NULL,            -- company key of every other table
  comp_name    VARCHAR(100) NOT NULL DEFAULT '',
  PRIMARY KEY (comp_code, system_id),
  KEY ix_system_key (cirti_key)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS cti_group_list (
  comp_id    VARCHAR(20)  NOT NULL,
  group_id   VARCHAR(40)  NOT NULL,
  group_name VARCHAR(100) NOT NULL DEFAULT '',
  d_yn       CHAR(1)      NOT NULL DEFAULT 'N',
  PRIMARY KEY (comp_id, group_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- agent_pass holds SHA2(agent_salt + password, 256) in hex, never the password.
CREATE TABLE IF NOT EXISTS cti_agent_list (
  comp_id             VARCHAR(20)  NOT NULL,
  agent_id            VARCHAR(40)  NOT NULL,
  agent_salt          CHAR(32)     NOT NULL,
  agent_pass          CHAR(64)     NOT NULL,
  agent_name          VARCHAR(100) NOT NULL DEFAULT '',
  agent_type          VARCHAR(20)  NOT NULL DEFAULT 'agent',
  group_id            VARCHAR(40)  NOT NULL DEFAULT '',
  ext_no              VARCHAR(20)  NOT NULL DEFAULT '',
  d_yn                CHAR(1)      NOT NULL DEFAULT 'N',
  auto_answer_yn      CHAR(1)      NOT NULL DEFAULT 'N',
  auto_answer_seconds INT          NOT NULL DEFAULT 3,
  callerid_prefix_yn  CHAR(1)      NOT NULL DEFAULT 'N',
  callerid_prefix     VARCHAR(20)  NOT NULL DEFAULT '',
  number_marking_yn   CHAR(1)      NOT NULL DEFAULT 'N',
  auto_wait_yn        CHAR(1)      NOT NULL DEFAULT 'N',
  auto_wait_seconds   INT          NOT NULL DEFAULT 10,
  agent_level         INT          NOT NULL DEFAULT 1,
  rec_listen          CHAR(1)      NOT NULL DEFAULT 'N',
  rec_listen_an_msg   CHAR(1)      NOT NULL DEFAULT 'Y',
  reject_yn           CHAR(1)      NOT NULL DEFAULT 'N',
  PRIMARY KEY (comp_id, agent_id),
  KEY ix_agent_group (comp_id, group_id),
  KEY ix_agent_ext (ext_no)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Inbound services (ACD queues) an agent may take calls for.
CREATE TABLE IF NOT EXISTS cti_acd_group_list (
  comp_id      VARCHAR(20) NOT NULL,
  agent_id     VARCHAR(40) NOT NULL,
  acd_group_dn VARCHAR(20) NOT NULL,
  PRIMARY KEY (comp_id, agent_id, acd_group_dn)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS tb_buz_contact_info (
  comp_id       VARCHAR(20)  NOT NULL,
  cti_q_exten   VARCHAR(20)  NOT NULL,           -- ACD group number (queue extension)
  dnis_no       VARCHAR(30)  NOT NULL DEFAULT '',
  service_no    VARCHAR(30)  NOT NULL DEFAULT '',
  buz_name      VARCHAR(100) NOT NULL DEFAULT '',
  cid_server    VARCHAR(100) NOT NULL DEFAULT '',
  db_routing_yn CHAR(1)      NOT NULL DEFAULT 'N',
  guidance      VARCHAR(500) NOT NULL DEFAULT '',
  color         INT          NOT NULL DEFAULT 0,
  apple_link    VARCHAR(20)  NOT NULL DEFAULT '',
  PRIMARY KEY (comp_id, cti_q_exten),
  KEY ix_contact_service (comp_id, service_no)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Branch routing targets of DB-routing services.
CREATE TABLE IF NOT EXISTS tb_buz_branch_info (
  comp_id          VARCHAR(20)  NOT NULL,
  cti_q_exten      VARCHAR(20)  NOT NULL,
  branch_code      INT          NOT NULL,
  branch_valid     VARCHAR(2)   NOT NULL DEFAULT '1',
  branch_target_no VARCHAR(30)  NOT NULL DEFAULT '',
  branch_name      VARCHAR(100) NOT NULL DEFAULT '',
  PRIMARY KEY (comp_id, cti_q_exten, branch_code)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS tb_buz_customer_info (
  idx             BIGINT       NOT NULL AUTO_INCREMENT,
  comp_id         VARCHAR(20)  NOT NULL,
  cti_q_exten     VARCHAR(20)  NOT NULL,
  customer_id     VARCHAR(40)  NOT NULL,
  customer_name   VARCHAR(100) NOT NULL DEFAULT '',
  customer_desc   VARCHAR(500) NOT NULL DEFAULT '',
  customer_type   VARCHAR(20)  NOT NULL DEFAULT '',
  call_cnt        INT          NOT NULL DEFAULT 0,
  u_user          VARCHAR(40)  NOT NULL DEFAULT '',
  u_time          DATETIME     NULL,
  d_yn            CHAR(1)      NOT NULL DEFAULT 'N',
  cti_branch_code INT          NOT NULL DEFAULT 0,
  customer_hash   VARCHAR(128) NOT NULL DEFAULT '',
  PRIMARY KEY (idx),
  UNIQUE KEY ux_customer (comp_id, cti_q_exten, customer_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Partner companies (telephony/call servers) of a site.
CREATE TABLE IF NOT EXISTS cti_tel_server (
  comp_id VARCHAR(20)  NOT NULL,
  t_code  VARCHAR(20)  NOT NULL,
  t_name  VARCHAR(100) NOT NULL DEFAULT '',
  t_flag  INT          NOT NULL DEFAULT 1,
  PRIMARY KEY (comp_id, t_code)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Refresh intervals (seconds) of the agent's call-log view.
CREATE TABLE IF NOT EXISTS cti_calllog_option (
  comp_id      VARCHAR(20) NOT NULL,
  default_time INT         NOT NULL DEFAULT 10,
  search_time  INT         NOT NULL DEFAULT 60,
  PRIMARY KEY (comp_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Telephone lines (extensions) of a site and whether each is in use.
CREATE TABLE IF NOT EXISTS cti_agent_line (
  comp_id VARCHAR(20) NOT NULL,
  exten   VARCHAR(20) NOT NULL,
  lineuse INT         NOT NULL DEFAULT 1,
  PRIMARY KEY (comp_id, exten),
  KEY ix_line_exten (exten)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Caller numbers whose calls are rejected ("수신거부").
CREATE TABLE IF NOT EXISTS tb_reject_list (
  idx      BIGINT      NOT NULL AUTO_INCREMENT,
  comp_id  VARCHAR(20) NOT NULL,
  ani_num  VARCHAR(30) NOT NULL,
  dnis_num VARCHAR(30) NOT NULL DEFAULT '',
  agent_id VARCHAR(40) NOT NULL DEFAULT '',
  reg_cnt  INT         NOT NULL DEFAULT 1,
  d_yn     CHAR(1)     NOT NULL DEFAULT 'N',
  regdate  DATETIME    NOT NULL DEFAULT CURRENT_TIMESTAMP,
  up_date  DATETIME    NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (idx),
  UNIQUE KEY ux_reject (comp_id, ani_num, dnis_num)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- call_type 1 inbound, 2 outbound. call_result 1 connected, 2 abandoned in the
-- queue, 3 not answered, 9 ringing. call_detail_code: handling of a missed call
-- ('' or MC0 waiting, MC1 to handle, MC2 done, MC3 in hand, MC4 on hold).
-- miss_listed marks the missed calls that the missed-call list shows.
-- A site holds millions of calls: every search the procedures make starts from
-- an index that leads with the company, the searched column and the time, so
-- it reads the calls it returns, newest first, and stops at its limit. Only a
-- partial number or a memo text is looked for in each call of the period.
CREATE TABLE IF NOT EXISTS cti_call_log (
  call_no          BIGINT       NOT NULL,
  comp_id          VARCHAR(20)  NOT NULL,
  service_in_time  DATETIME     NOT NULL,
  queue_in_time    DATETIME     NULL,
  agent_resp_time  DATETIME     NULL,
  con_end_time     DATETIME     NULL,
  call_type        TINYINT      NOT NULL DEFAULT 1,
  call_result      VARCHAR(2)   NOT NULL DEFAULT '1',
  call_detail_code VARCHAR(10)  NOT NULL DEFAULT '',
  caller_id        VARCHAR(30)  NOT NULL DEFAULT '',
  dnis_id          VARCHAR(30)  NOT NULL DEFAULT '',
  service_no       VARCHAR(30)  NOT NULL DEFAULT '',
  buz_name         VARCHAR(100) NOT NULL DEFAULT '',
  agent_id         VARCHAR(40)  NOT NULL DEFAULT '',
  agent_name       VARCHAR(100) NOT NULL DEFAULT '',
  group_id         VARCHAR(40)  NOT NULL DEFAULT '',
  group_name       VARCHAR(100) NOT NULL DEFAULT '',
  con_memo         TEXT         NULL,
  status           VARCHAR(20)  NOT NULL DEFAULT '',
  miss_listed      TINYINT AS (call_result IN ('2', '3') AND call_detail_code IN ('', 'MC0', 'MC2'))
                   PERSISTENT,
  PRIMARY KEY (call_no),
  KEY ix_call_time (comp_id, service_in_time),
  KEY ix_call_agent_time (comp_id, agent_id, service_in_time),
  KEY ix_call_group_time (comp_id, group_id, service_in_time),
  KEY ix_call_caller_time (comp_id, caller_id, service_in_time),
  KEY ix_call_dnis_time (comp_id, dnis_id, service_in_time),
  KEY ix_call_service_time (comp_id, service_no, service_in_time),
  KEY ix_call_missed_time (comp_id, miss_listed, service_in_time)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- A call log made before these indexes gets them (nothing happens once it has them).
ALTER TABLE cti_call_log
  ADD COLUMN IF NOT EXISTS miss_listed TINYINT
    AS (call_result IN ('2', '3') AND call_detail_code IN ('', 'MC0', 'MC2')) PERSISTENT,
  DROP INDEX IF EXISTS ix_call_caller,
  DROP INDEX IF EXISTS ix_call_dnis,
  ADD INDEX IF NOT EXISTS ix_call_agent_time (comp_id, agent_id, service_in_time),
  ADD INDEX IF NOT EXISTS ix_call_group_time (comp_id, group_id, service_in_time),
  ADD INDEX IF NOT EXISTS ix_call_caller_time (comp_id, caller_id, service_in_time),
  ADD INDEX IF NOT EXISTS ix_call_dnis_time (comp_id, dnis_id, service_in_time),
  ADD INDEX IF NOT EXISTS ix_call_service_time (comp_id, service_no, service_in_time),
  ADD INDEX IF NOT EXISTS ix_call_missed_time (comp_id, miss_listed, service_in_time);

-- Link records of the partner mobile app: position, Base64 address (CP949 bytes).
CREATE TABLE IF NOT EXISTS tbl_tesmo_join (
  d_idx     BIGINT       NOT NULL AUTO_INCREMENT,
  comp_id   VARCHAR(20)  NOT NULL,
  call_no   BIGINT       NOT NULL,
  m_regdate DATETIME     NOT NULL DEFAULT CURRENT_TIMESTAMP,
  m_ani     VARCHAR(30)  NOT NULL DEFAULT '',
  m_dnis    VARCHAR(30)  NOT NULL DEFAULT '',
  m_lat     VARCHAR(20)  NOT NULL DEFAULT '',
  m_lon     VARCHAR(20)  NOT NULL DEFAULT '',
  m_addr    VARCHAR(400) NOT NULL DEFAULT '',
  m_date    VARCHAR(40)  NOT NULL DEFAULT '',
  m_stats   VARCHAR(2)   NOT NULL DEFAULT '',
  m_bal     VARCHAR(20)  NOT NULL DEFAULT '',
  company   INT          NOT NULL DEFAULT 0,
  flag      VARCHAR(2)   NOT NULL DEFAULT '',
  PRIMARY KEY (d_idx),
  KEY ix_tesmo_call (comp_id, call_no, m_regdate)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS ag_agent_hotnumber (
  comp_id  VARCHAR(20)  NOT NULL,
  agent_id VARCHAR(40)  NOT NULL,
  hotkey   INT          NOT NULL,
  phoneno  VARCHAR(30)  NOT NULL DEFAULT '',
  name     VARCHAR(100) NOT NULL DEFAULT '',
  callback VARCHAR(30)  NOT NULL DEFAULT '',
  etc      VARCHAR(200) NOT NULL DEFAULT '',
  regdate  DATETIME     NOT NULL DEFAULT CURRENT_TIMESTAMP,
  up_date  DATETIME     NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (comp_id, agent_id, hotkey)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
