-- The tables a Nodrel installation brings with it, as far as Ledvik reads or
-- writes them, in the layout they have before any of Ledvik's schema steps ran.
-- Only for making a test or demo database from nothing: the program itself
-- never runs this; its schema steps add every further column and table.
-- Text columns take the database's character set (latin1 on Nodrel's servers).
SET SESSION sql_mode = 'NO_ENGINE_SUBSTITUTION';

-- Cached (not yet final) invoices.
CREATE TABLE IF NOT EXISTS inv_cache (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  client_id INT NOT NULL DEFAULT 0,
  location_id INT NOT NULL DEFAULT 0,
  inv_keltez DATE NOT NULL DEFAULT '0000-00-00',
  inv_fizhat DATE NOT NULL DEFAULT '0000-00-00',
  inv_szolg DATE NOT NULL DEFAULT '0000-00-00',
  inv_paymode INT NOT NULL DEFAULT -1,
  inv_postname VARCHAR(255) NOT NULL DEFAULT '',
  inv_addr1 VARCHAR(255) NOT NULL DEFAULT '',
  inv_addr2 VARCHAR(255) NOT NULL DEFAULT '',
  inv_szolg_start DATE NOT NULL DEFAULT '0000-00-00',
  inv_szolg_finish DATE NOT NULL DEFAULT '0000-00-00',
  inv_flagged INT NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS inv_cache_items (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  inv_cache_id INT NOT NULL DEFAULT 0,
  package_id INT NOT NULL DEFAULT 0,
  item_days INT NOT NULL DEFAULT 0,
  item_type INT NOT NULL DEFAULT 0,
  item_handicap VARCHAR(32) NOT NULL DEFAULT '0',
  item_handicap_kind INT NOT NULL DEFAULT 0,
  item_extra_price FLOAT(9,2),
  item_start DATE NOT NULL DEFAULT '0000-00-00',
  item_end DATE NOT NULL DEFAULT '0000-00-00',
  INDEX (inv_cache_id)
);

CREATE TABLE IF NOT EXISTS inv_prepared_temp (
  inv_cache_id INT NOT NULL DEFAULT 0,
  INDEX (inv_cache_id)
);

-- Issued invoices, pay-in receipts and pay-out vouchers.
CREATE TABLE IF NOT EXISTS inv_main_header (
  inv_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  inv_nr INT NOT NULL DEFAULT 0,
  keltdatum DATE NOT NULL DEFAULT '0000-00-00',
  szolgdatum DATE NOT NULL DEFAULT '0000-00-00',
  fizhatdatum DATE NOT NULL DEFAULT '0000-00-00',
  szolg_start DATE NOT NULL DEFAULT '0000-00-00',
  szolg_finish DATE NOT NULL DEFAULT '0000-00-00',
  client_name VARCHAR(255) NOT NULL DEFAULT '',
  client_addr1 VARCHAR(255) NOT NULL DEFAULT '',
  client_addr2 VARCHAR(255) NOT NULL DEFAULT '',
  client_postname VARCHAR(255) NOT NULL DEFAULT '',
  client_postaddr1 VARCHAR(255) NOT NULL DEFAULT '',
  client_postaddr2 VARCHAR(255) NOT NULL DEFAULT '',
  serv_name VARCHAR(255) NOT NULL DEFAULT '',
  serv_addr1 VARCHAR(255) NOT NULL DEFAULT '',
  serv_addr2 VARCHAR(255) NOT NULL DEFAULT '',
  serv_phone VARCHAR(100) NOT NULL DEFAULT '',
  serv_bank VARCHAR(255) NOT NULL DEFAULT '',
  serv_bankszamla VARCHAR(255) NOT NULL DEFAULT '',
  serv_taxnr VARCHAR(20) NOT NULL DEFAULT '',
  paymode INT NOT NULL DEFAULT 0,
  sum INT NOT NULL DEFAULT 0,
  sumtext VARCHAR(255) NOT NULL DEFAULT '',
  balance INT NOT NULL DEFAULT 0,
  befiz_azon INT NOT NULL DEFAULT 0,
  location_id INT NOT NULL DEFAULT 0,
  storno INT NOT NULL DEFAULT 0
);

-- The quantity and unit price of an issued line are texts ("2 db",
-- "5 000,00 Ft/hó"); a schema step mends databases made with a number column.
CREATE TABLE IF NOT EXISTS inv_header_items (
  inv_item_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  inv_id INT NOT NULL DEFAULT 0,
  szj VARCHAR(20) NOT NULL DEFAULT '',
  nev VARCHAR(255) NOT NULL DEFAULT '',
  mennyiseg TEXT NOT NULL DEFAULT '1',
  egysegar TEXT,
  kedvezmeny VARCHAR(20) NOT NULL DEFAULT '0',
  netto FLOAT(9,2),
  afakulcs INT NOT NULL DEFAULT 0,
  afaosszeg FLOAT(9,2),
  brutto FLOAT(9,2),
  ctrnr CHAR(20) NOT NULL DEFAULT '',
  loginname CHAR(40) NOT NULL DEFAULT '',
  item_start DATE NOT NULL DEFAULT '0000-00-00',
  item_end DATE NOT NULL DEFAULT '0000-00-00'
);

CREATE TABLE IF NOT EXISTS inv_main_extra (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  inv_main_id INT NOT NULL DEFAULT 0,
  payed_in INT NOT NULL DEFAULT 0,
  print_count INT NOT NULL DEFAULT 0,
  print_max INT NOT NULL DEFAULT 1,
  print_copy_count INT NOT NULL DEFAULT 0,
  fedlap INT NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS inv_main_header_flags (
  inv_id INT NOT NULL DEFAULT 0,
  flag INT NOT NULL DEFAULT 0,
  INDEX (inv_id)
);

-- Billing data: inv_clients has one row per contract, inv_locations one per client.
CREATE TABLE IF NOT EXISTS inv_clients (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  location_id INT NOT NULL DEFAULT 0,
  defrayer_id INT NOT NULL DEFAULT 0,
  last_cache_date DATE,
  last_inv_date DATE
);

CREATE TABLE IF NOT EXISTS inv_locations (
  inv_locations_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  original_client_id INT NOT NULL DEFAULT 0,
  post_addr INT NOT NULL DEFAULT 0,
  name VARCHAR(255) NOT NULL DEFAULT '',
  addr1 VARCHAR(255) NOT NULL DEFAULT '',
  addr2 VARCHAR(255) NOT NULL DEFAULT '',
  mergeinv INT NOT NULL DEFAULT 0,
  paymode INT NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS inv_location_discounts (
  discount_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  location_id INT NOT NULL DEFAULT 0,
  discount_value FLOAT(9,2),
  discount_type VARCHAR(16) NOT NULL DEFAULT 'ft',
  discount_comment VARCHAR(255) NOT NULL DEFAULT '',
  discount_date DATE NOT NULL DEFAULT '0000-00-00',
  discount_date_start DATE NOT NULL DEFAULT '0000-00-00',
  user_id INT NOT NULL DEFAULT 0,
  discount_flag CHAR(1) NOT NULL DEFAULT 't',
  INDEX (location_id)
);

-- Shared settings, one row per key (the defaults of the schema steps rely on
-- the key being unique).
CREATE TABLE IF NOT EXISTS settings (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  param_name VARCHAR(100) NOT NULL DEFAULT '',
  param_value TEXT,
  UNIQUE KEY settings_param_name (param_name)
);

CREATE TABLE IF NOT EXISTS bugs (
  bug_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  bug_username VARCHAR(255) NOT NULL DEFAULT '',
  bug_date DATETIME NOT NULL DEFAULT '0000-00-00 00:00:00',
  bug_status VARCHAR(20) NOT NULL DEFAULT 'noticed',
  bug_msg TEXT
);

CREATE TABLE IF NOT EXISTS core_files (
  file_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  file_sname VARCHAR(255) NOT NULL DEFAULT '',
  file_path VARCHAR(255) NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS core_commit (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  commit_name VARCHAR(50) NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS email_outbox (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  email_to TEXT,
  email_from TEXT,
  subject TEXT,
  text LONGTEXT,
  status VARCHAR(20) NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS email_outbox_attachment (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  outbox_id INT NOT NULL DEFAULT 0,
  filename VARCHAR(255) NOT NULL DEFAULT '',
  type VARCHAR(100) NOT NULL DEFAULT '',
  data LONGTEXT,
  INDEX (outbox_id)
);

-- Nodrel: customers and contracts.
CREATE TABLE IF NOT EXISTS clients (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  name VARCHAR(255) NOT NULL DEFAULT '',
  mname VARCHAR(255) NOT NULL DEFAULT '',
  maiden_name VARCHAR(255) NOT NULL DEFAULT '',
  client_type VARCHAR(20) NOT NULL DEFAULT 'person',
  tax_nr VARCHAR(32) NOT NULL DEFAULT '',
  ic_no VARCHAR(32) NOT NULL DEFAULT '',
  birthplace VARCHAR(100) NOT NULL DEFAULT '',
  birthdate DATE NOT NULL DEFAULT '0000-00-00',
  address VARCHAR(255) NOT NULL DEFAULT '',
  city_id INT NOT NULL DEFAULT 0,
  phone VARCHAR(100) NOT NULL DEFAULT '',
  com_phone VARCHAR(100) NOT NULL DEFAULT '',
  com_email VARCHAR(255) NOT NULL DEFAULT '',
  com_contact VARCHAR(255) NOT NULL DEFAULT '',
  comment TEXT,
  client_status VARCHAR(20) NOT NULL DEFAULT 'new',
  client_flag INT NOT NULL DEFAULT 0,
  bank_account_number VARCHAR(64) NOT NULL DEFAULT '',
  client_brougth INT NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS locations (
  location_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  client_id INT NOT NULL DEFAULT 0,
  ctr_nr VARCHAR(32) NOT NULL DEFAULT '',
  address VARCHAR(255) NOT NULL DEFAULT '',
  location_nick VARCHAR(255) NOT NULL DEFAULT '',
  location_date DATE NOT NULL DEFAULT '0000-00-00',
  ctr_duration INT NOT NULL DEFAULT 0,
  connection_type VARCHAR(32) NOT NULL DEFAULT '',
  access_type VARCHAR(32) NOT NULL DEFAULT '',
  status VARCHAR(20) NOT NULL DEFAULT 'installed',
  last_date DATETIME NOT NULL DEFAULT '0000-00-00 00:00:00',
  last_mod_user VARCHAR(64) NOT NULL DEFAULT '',
  ip_address VARCHAR(15) NOT NULL DEFAULT '',
  mgmt_ip_address VARCHAR(15) NOT NULL DEFAULT '',
  mgmt_ip_address_dhcp INT NOT NULL DEFAULT 0,
  ip_pool_id INT NOT NULL DEFAULT 0,
  dmac_address VARCHAR(17) NOT NULL DEFAULT '',
  ldevice_id INT NOT NULL DEFAULT 0,
  nas_id INT NOT NULL DEFAULT 0,
  nas_port_name VARCHAR(64) NOT NULL DEFAULT '',
  pppnas_id INT NOT NULL DEFAULT 0,
  pppnas_port_name VARCHAR(64) NOT NULL DEFAULT '',
  wireless_forward INT NOT NULL DEFAULT 0,
  package_id INT NOT NULL DEFAULT 0,
  ant_id INT NOT NULL DEFAULT 0,
  limited INT NOT NULL DEFAULT 0,
  username VARCHAR(64) NOT NULL DEFAULT '',
  password VARCHAR(64) NOT NULL DEFAULT '',
  comment TEXT,
  cstatus VARCHAR(20) NOT NULL DEFAULT '',
  billing_omit INT NOT NULL DEFAULT 0,
  service_id INT NOT NULL DEFAULT 0,
  comment_on_invoice INT NOT NULL DEFAULT 0
);

-- Archived states of contracts: a copy of the contract's row under an id of
-- its own, location_no holding the contract's location_id.
CREATE TABLE IF NOT EXISTS locations2 LIKE locations;
ALTER TABLE locations2
  CHANGE location_id location_no INT NOT NULL DEFAULT 0,
  DROP PRIMARY KEY,
  ADD id INT NOT NULL AUTO_INCREMENT PRIMARY KEY FIRST;

CREATE TABLE IF NOT EXISTS city_db (
  city_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  city_zip VARCHAR(10) NOT NULL DEFAULT '',
  city_name VARCHAR(100) NOT NULL DEFAULT '',
  user_id INT NOT NULL DEFAULT 0
);

-- Nodrel: service packages.
CREATE TABLE IF NOT EXISTS package_type (
  package_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  package_name VARCHAR(1024) NOT NULL DEFAULT '',
  package_code VARCHAR(32) NOT NULL DEFAULT '',
  status VARCHAR(20) NOT NULL DEFAULT 'active',
  price FLOAT(9,2) NOT NULL DEFAULT 0,
  install_price FLOAT(9,2) NOT NULL DEFAULT 0,
  afa INT NOT NULL DEFAULT 27,
  duration INT NOT NULL DEFAULT -1,
  discount INT NOT NULL DEFAULT 0,
  discount_rate INT NOT NULL DEFAULT 0,
  rx_limit VARCHAR(32) NOT NULL DEFAULT '0',
  tx_limit VARCHAR(32) NOT NULL DEFAULT '0',
  bursting INT NOT NULL DEFAULT 0,
  burst_max VARCHAR(32) NOT NULL DEFAULT '0',
  burst_tres VARCHAR(32) NOT NULL DEFAULT '0',
  burst_time VARCHAR(32) NOT NULL DEFAULT '0',
  limiting INT NOT NULL DEFAULT 0,
  limit_tr VARCHAR(32) NOT NULL DEFAULT '0',
  limit_do VARCHAR(32) NOT NULL DEFAULT '',
  limit_package INT NOT NULL DEFAULT 0,
  tlimiting INT NOT NULL DEFAULT 0,
  tlimit VARCHAR(32) NOT NULL DEFAULT '0',
  tlimit_do VARCHAR(32) NOT NULL DEFAULT '',
  tlimit_package INT NOT NULL DEFAULT 0,
  zlimiting INT NOT NULL DEFAULT 0,
  zlimit VARCHAR(255) NOT NULL DEFAULT '0',
  zlimit_do VARCHAR(32) NOT NULL DEFAULT '',
  zlimit_package INT NOT NULL DEFAULT 0,
  pkg_filterid VARCHAR(10) NOT NULL DEFAULT '',
  pkg_mailboxes INT NOT NULL DEFAULT 0,
  plocation_id INT NOT NULL DEFAULT 0
);

-- Nodrel: network lookups.
CREATE TABLE IF NOT EXISTS devices (
  device_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  dmac_address VARCHAR(17) NOT NULL DEFAULT '',
  radio_id INT NOT NULL DEFAULT 0,
  status VARCHAR(20) NOT NULL DEFAULT 'usable2',
  admin_id INT NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS dev_radio (
  radio_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  name VARCHAR(100) NOT NULL DEFAULT '',
  cloning INT NOT NULL DEFAULT 0,
  wisp INT NOT NULL DEFAULT 0,
  kombi INT NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS dev_ant (
  ant_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  name VARCHAR(100) NOT NULL DEFAULT '',
  band VARCHAR(20) NOT NULL DEFAULT '',
  usable INT NOT NULL DEFAULT 1,
  power VARCHAR(20) NOT NULL DEFAULT '',
  status VARCHAR(20) NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS ippool (
  ipp_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  ipp_name VARCHAR(100) NOT NULL DEFAULT '',
  ipp_begin VARCHAR(15) NOT NULL DEFAULT '',
  ipp_end VARCHAR(15) NOT NULL DEFAULT '',
  ipp_type VARCHAR(10) NOT NULL DEFAULT '',
  ipp_next VARCHAR(15) NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS nas (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  nasname VARCHAR(128) NOT NULL DEFAULT '',
  description VARCHAR(255) NOT NULL DEFAULT '',
  status VARCHAR(20) NOT NULL DEFAULT '',
  comment TEXT,
  date DATETIME NOT NULL DEFAULT '0000-00-00 00:00:00',
  type VARCHAR(32) NOT NULL DEFAULT '',
  parent_nas INT NOT NULL DEFAULT 0,
  d_network VARCHAR(64) NOT NULL DEFAULT '',
  secret VARCHAR(64) NOT NULL DEFAULT '',
  community VARCHAR(64) NOT NULL DEFAULT '',
  ruser VARCHAR(64) NOT NULL DEFAULT '',
  passw VARCHAR(64) NOT NULL DEFAULT ''
);

-- Nodrel: mailboxes.
CREATE TABLE IF NOT EXISTS email (
  email_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  location_id INT NOT NULL DEFAULT 0,
  email_address VARCHAR(255) NOT NULL DEFAULT '',
  email_pass VARCHAR(128) NOT NULL DEFAULT '',
  comment TEXT,
  dir VARCHAR(255) NOT NULL DEFAULT '',
  active INT NOT NULL DEFAULT 1,
  INDEX (location_id)
);

CREATE TABLE IF NOT EXISTS aliases (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  alias VARCHAR(255) NOT NULL DEFAULT '',
  rcpt TEXT
);

CREATE TABLE IF NOT EXISTS domain (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  domain_name VARCHAR(255) NOT NULL DEFAULT ''
);

-- Nodrel: users and rights.
CREATE TABLE IF NOT EXISTS users (
  user_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  username VARCHAR(64) NOT NULL DEFAULT '',
  password VARBINARY(255) NOT NULL DEFAULT '',
  encrypt_password VARCHAR(255) NOT NULL DEFAULT '',
  fullname VARCHAR(255) NOT NULL DEFAULT '',
  email VARCHAR(255) NOT NULL DEFAULT '',
  group_id INT NOT NULL DEFAULT 0,
  rights VARCHAR(255) NOT NULL DEFAULT '',
  comment TEXT,
  status VARCHAR(20) NOT NULL DEFAULT 'active',
  ros INT NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS groups (
  group_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  group_name VARCHAR(100) NOT NULL DEFAULT '',
  group_rights VARCHAR(255) NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS user_pref (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  user_id INT NOT NULL DEFAULT 0,
  param_name VARCHAR(100) NOT NULL DEFAULT '',
  param_value TEXT,
  INDEX (user_id)
);

-- Nodrel's system log.
CREATE TABLE IF NOT EXISTS logs (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  host VARCHAR(128) NOT NULL DEFAULT '',
  facility VARCHAR(20) NOT NULL DEFAULT '',
  priority VARCHAR(20) NOT NULL DEFAULT '',
  level VARCHAR(20) NOT NULL DEFAULT '',
  tag VARCHAR(10) NOT NULL DEFAULT '',
  datetime DATETIME NOT NULL DEFAULT '0000-00-00 00:00:00',
  program VARCHAR(20),
  msg TEXT,
  seq VARCHAR(20) NOT NULL DEFAULT '',
  location_id INT NOT NULL DEFAULT 0
);

-- Nodrel: telephone and television.
CREATE TABLE IF NOT EXISTS voip_locations (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  location_id INT NOT NULL DEFAULT 0,
  client_id INT NOT NULL DEFAULT 0,
  ctr_nr VARCHAR(32) NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS voip_default_prices (
  voip_price_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  name VARCHAR(255) NOT NULL DEFAULT '',
  netto FLOAT(12,2) NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS voip_location_prices (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  voip_location_id INT NOT NULL DEFAULT 0,
  voip_price_id INT NOT NULL DEFAULT 0,
  netto FLOAT(12,2) NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS voip_location_service_prices (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  voip_location_id INT NOT NULL DEFAULT 0,
  service_price FLOAT(9,2)
);

CREATE TABLE IF NOT EXISTS tv_locations (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  client_id INT NOT NULL DEFAULT 0
);

-- What a fresh Nodrel installation holds: the server agent offers both
-- restore-point orders, and the shared counters start at 0.
INSERT INTO core_commit (commit_name) VALUES ('invbackup'), ('invrestore');
INSERT INTO settings (param_name, param_value) VALUES
  ('company_name', 'Nodrel'),
  ('server_mysql_charcode', 'latin1'),
  ('invoice_id_gen', '0'),
  ('invoice_kp_id_gen', '0'),
  ('invoice_kp_ki_id_gen', '0'),
  ('semafor_finalyzeIsActive', '0');
