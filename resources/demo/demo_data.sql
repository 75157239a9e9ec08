-- Demo data of local mode: a small provider around Szentendre with private
-- and company customers, internet, TV and telephone packages, contracts with
-- their state history, extra services, one-off items, cash desks and the
-- provider's settings. Loaded by ledvik_setup after the base schema and every
-- schema step, on an empty database; the operators (with their passwords) are
-- added by ledvik_setup itself. Dates follow the day of loading, so the
-- contracts are always current. Names, numbers and addresses are made up.

-- The provider's settings, as its administrator would have set them.
INSERT INTO settings (param_name, param_value) VALUES
  ('company_name', 'Dunapart Net Demó Kft.'),
  ('SzolgCim1', '2000 Szentendre'),
  ('SzolgCim2', 'Dunakorzó 12.'),
  ('SzolgTel', '+36 26 555 0100'),
  ('SzolgAdoszam', '24681353-2-13'),
  ('SzolgBank', 'OTP Bank Nyrt.'),
  ('SzolgBankszamla', '11773016-01234565-00000000'),
  ('SzolgTelephelyID', 'SZE-01'),
  ('SzolgFizHat', '8'),
  ('SzolgAFA', '27'),
  ('SzolgFizMod', '0'),
  ('SzolgCount', '2'),
  ('SzolgCsekk', '0'),
  ('SzolgNormal', '0'),
  ('SzolgSzerzText', 'A számlát a Dunapart Net Demó Kft. állította ki.\r\nÜgyfélszolgálat: hétköznap 8-17 óráig, +36 26 555 0100, ugyfelszolgalat@dunapart-demo.hu'),
  ('SzolgKivonatText', 'Kérjük, egyenlegét a fenti bankszámlaszámra utalja, a közleményben a számlaszámmal.'),
  ('SzolgSuspendKind', '3'),
  ('SzolgSuspendValue', '20'),
  ('PackageOnSuspend', '0'),
  ('SzolgStaticIPKind', '1'),
  ('SzolgStaticIPValue', '1500'),
  ('SzolgIgnoreChanges', '0'),
  ('SzolgKesedelmiKamat', '6.5'),
  ('SzolgKesedelmiNap', '5'),
  ('SzolgKamatSzorzo', '10'),
  ('SzolgKamatKeplet', 'S*(X/100)*(Y/10)*(N-T)/365'),
  ('KesedelmiKamatDatum', '2024-01-01'),
  ('SzolgAutoPayIn', '0'),
  ('SzolgPostAddrOnInvoice', '1'),
  ('InstallPlaceOnInvoice', '1'),
  ('SzolgCHQToday', '0'),
  ('SzolgNoPB', '0'),
  ('SzolgCsekkNoRound', '0'),
  ('SzolgTeljKalkulacio2016', '1'),
  ('HideBarcodes', '0'),
  ('HideBefizDatum', '0'),
  ('egyenleg_fizhat', '1'),
  ('jelszo_a_szamlan', '0'),
  ('hide_auth_on_inv', '1'),
  ('FeherCsekk', '1'),
  ('SendMailMode', '3'),
  ('EmailOnlyComEmail', '1'),
  ('SzolgEInvoiceEmailSend', '0'),
  ('eszamla', '1'),
  ('storno_days', '15'),
  ('pbtulfiz', '1'),
  ('rollback_payments_exported', '0'),
  ('tulfiz_mas_vallalat', '0'),
  ('storno_invoice_exported', '0'),
  ('fizmodprice0', '0.0'),
  ('fizmodprice1', '300.0'),
  ('fizmodprice2', '0.0'),
  ('fizmodprice3', '-200.0'),
  ('szlamodprice0', '0.0'),
  ('szlamodprice1', '-100.0'),
  ('szlamodprice2', '-100.0'),
  ('invtermprice3', '0'),
  ('invtermprice6', '0'),
  ('invtermprice12', '0'),
  ('regram_enabled', '0'),
  ('tc51_enabled', '0'),
  ('maintenance_active', '0'),
  ('maintenance_time', ''),
  ('maintenance_duration', '0'),
  ('isp_name_id', '0'),
  ('login_reject_counter', '5'),
  ('login_reject_inactive', '0'),
  ('login_password_validation_days', '0'),
  ('eula_active', '0'),
  ('disable_ledvik_notice', '0'),
  ('clients_table', ''),
  ('cip_hostname', ''),
  ('navexporturl', ''),
  ('client_view_url', ''),
  ('last_success_nav_test', DATE_FORMAT(NOW() - INTERVAL 3 DAY, '%Y-%m-%d %H:%i:%s')),
  -- Contract terms offered: indefinite (1), one and two years.
  ('ctr_durs_array', '1,12,24'),
  -- The source account of the transfers that pay suppliers (below).
  ('default_bejovo_adatok', 'Dunapart Net Demó Kft. - OTP'),
  -- Ledger codes of the monthly accounting export: receivables 311, revenue
  -- 911, VAT payable 467, bank 384, cash 381, rounding 969 and 869.
  ('regram_enabled', '1'),
  ('regram_fok', '311'),
  ('regram_naplo', 'VK'),
  ('regram_eafafok', '467'),
  ('regram_eafaanal', '27'),
  ('regram_efok', '911'),
  ('regram_eanal', '1'),
  ('regram_naplo_befiz', 'BK'),
  ('regram_fok_befiz', '384'),
  ('regram_fok_befiz_kp', '381'),
  ('regram_kfok', '969'),
  ('regram_kfokt', '869'),
  ('regram_export_kp', '1')
ON DUPLICATE KEY UPDATE param_value = VALUES(param_value);

-- The provider's own account that pays its suppliers' invoices.
INSERT INTO bejovo_torzsadatok (name, szamlaszam, iban, swift, addr, deleted) VALUES
  ('Dunapart Net Demó Kft. - OTP', '11773016-01234565-00000000', 'HU87 1177 3016 0123 4565 0000 0000', 'OTPVHUHB',
   '2000 Szentendre, Dunakorzó 12.', 0);

-- Cash desks and the operators' groups with their right letters (upper case:
-- full level, lower case: read level). A desk's name is what stands before
-- "pénztár" in the status line, so it does not say "pénztár" itself.
INSERT INTO inv_penztarak (name, fkkod, code) VALUES
  ('Központi', '3811', 'KP1'),
  ('Ügyfélszolgálati', '3812', 'KP2');

INSERT INTO groups (group_name, group_rights) VALUES
  ('Adminisztrátorok', 'EKTNHRSXABFUQYC'),
  ('Pénztárosok', 'Ekxyc'),
  ('Könyvelők', 'ekxyc');

INSERT INTO isp_bank_accounts (bank_name, bank_account) VALUES
  ('OTP Bank Nyrt.', '11773016-01234565-00000000'),
  ('K&H Bank Zrt.', '10400009-71234562-00000000');

INSERT INTO inv_fokonyvi_kodok (fokonyvi_kod, description) VALUES
  ('9111', 'Internet-hozzáférés árbevétele'),
  ('9112', 'Televízió-szolgáltatás árbevétele'),
  ('9113', 'Telefonszolgáltatás árbevétele'),
  ('9119', 'Egyéb szolgáltatások árbevétele');

INSERT INTO city_db (city_id, city_zip, city_name, user_id) VALUES
  (1, '2000', 'Szentendre', 0),
  (2, '2011', 'Budakalász', 0),
  (3, '2600', 'Vác', 0),
  (4, '2120', 'Dunakeszi', 0),
  (5, '2131', 'Göd', 0),
  (6, '2023', 'Dunabogdány', 0),
  (7, '1039', 'Budapest', 0),
  (8, '2025', 'Visegrád', 0);

-- Service packages: afa 5 is the internet rate that follows the year of
-- service; prices are net forints a month; duration is the loyalty period in
-- months, 1 for none; a new contract of a one-year term gets the package
-- offered with loyalty.
INSERT INTO package_type (package_id, package_name, package_code, status, price, install_price, suspend_price, afa,
                          duration, fokonyvi_kod_id, rx_limit, tx_limit) VALUES
  (1, 'Otthon Net 100', 'NET100', 'active', 4990, 9990, 990, 5, 1, 1, '100M', '20M'),
  (2, 'Otthon Net 500', 'NET500', 'active', 6990, 9990, 990, 5, 1, 1, '500M', '50M'),
  (3, 'Giga Net 1000', 'NET1000', 'active', 9990, 0, 990, 5, 1, 1, '1000M', '100M'),
  (4, 'Üzleti Net 300', 'BIZ300', 'active', 14990, 19990, 2990, 5, 1, 1, '300M', '300M'),
  (5, 'Alap TV csomag', 'TVALAP', 'active', 3490, 4990, 0, 27, 1, 2, '0', '0'),
  (6, 'Családi TV csomag', 'TVCSAL', 'active', 5490, 4990, 0, 27, 1, 2, '0', '0'),
  (7, 'Vezetékes telefon', 'TEL', 'active', 1990, 0, 0, 27, 1, 3, '0', '0'),
  (8, 'Otthon Net 50 (kivezetett)', 'NET50', 'deleted', 3990, 9990, 990, 5, 1, 1, '50M', '10M'),
  (9, 'Giga Net 1000 (1 év hűség)', 'NET1000H', 'active', 8990, 0, 990, 5, 12, 1, '1000M', '100M');

-- Customers: private persons and companies. Each keeps the partner page's
-- rules as it stands: a customer paying by transfer or direct debit has a bank
-- account, a company a contact telephone and e-mail address.
INSERT INTO clients (id, name, client_type, tax_nr, ic_no, birthplace, birthdate, address, city_id, phone, com_phone,
                     com_email, com_contact, comment, client_status, bank_account_number) VALUES
  (1, 'Nagy Péter', 'person', '', '123456AB', 'Szentendre', '1978-04-12', 'Bükköspart 14.', 1, '+36301112233', '+36301112233', 'nagy.peter@example.hu', '', '', 'active', '11773016-12345676-00000000'),
  (2, 'Kiss Anna', 'person', '', '234567BC', 'Budapest', '1985-09-30', 'Kossuth Lajos utca 7.', 2, '+36202223344', '+36202223344', 'kiss.anna@example.hu', '', '', 'active', '11773016-23456787-00000000'),
  (3, 'Tóth Gábor', 'person', '', '345678CD', 'Vác', '1969-01-05', 'Széchenyi utca 21.', 3, '+36703334455', '', '', '', 'Csekken fizet, e-mail címe nincs.', 'active', ''),
  (4, 'Szabó Katalin', 'person', '', '456789DE', 'Göd', '1991-11-17', 'Pesti út 88.', 5, '+36304445566', '+36304445566', 'szabo.kata@example.hu', '', '', 'active', '10918001-45678909-00000000'),
  (5, 'Horváth László', 'person', '', '567890EF', 'Dunakeszi', '1957-06-23', 'Fő út 102.', 4, '+36275556677', '', '', '', 'Nyugdíjas, készpénzzel fizet a pénztárban.', 'active', ''),
  (6, 'Varga Zsófia', 'person', '', '678901FG', 'Szentendre', '1999-02-08', 'Radnóti Miklós utca 3.', 1, '+36206667788', '+36206667788', 'varga.zsofi@example.hu', '', '', 'active', '11600006-67890121-00000000'),
  (7, 'Duna Pékség Kft.', 'company', '13579241-2-13', '', '', '0000-00-00', 'Ipar utca 4.', 1, '+36267778899', '+36267778800', 'szamla@dunapekseg.example.hu', 'Molnár Ildikó', '', 'active', '12001008-34567898-00000000'),
  (8, 'Kovács és Társa Bt.', 'company', '25836910-1-13', '', '', '0000-00-00', 'Dózsa György út 15.', 3, '+36278889900', '+36305550810', 'iroda@kovacsbt.example.hu', 'Kovács István', '', 'active', '10100008-54321090-00000000'),
  (9, 'Zöldliget Panzió Kft.', 'company', '11223346-2-13', '', '', '0000-00-00', 'Rév utca 2.', 8, '+36269990011', '+36205550905', 'recepcio@zoldliget.example.hu', 'Fehér Judit', 'Szezonális üzem, télen szünetel.', 'active', '11736006-24680132-00000000');

-- Billing data per customer (postal name and address, pay mode: 0 transfer,
-- 1 cheque, 2 cash, 3 direct debit; payment term in days).
INSERT INTO inv_locations (original_client_id, post_addr, name, addr1, addr2, zipcode, mergeinv, paymode, payterm,
                           isp_bank_account_id) VALUES
  (1, 0, 'Nagy Péter', 'Szentendre', 'Bükköspart 14.', '2000', 1, 0, 8, 1),
  (2, 0, 'Kiss Anna', 'Budakalász', 'Kossuth Lajos utca 7.', '2011', 0, 3, 8, 1),
  (3, 0, 'Tóth Gábor', 'Vác', 'Széchenyi utca 21.', '2600', 0, 1, 15, 1),
  (4, 0, 'Szabó Katalin', 'Göd', 'Pesti út 88.', '2131', 0, 0, 8, 1),
  (5, 0, 'Horváth László', 'Dunakeszi', 'Fő út 102.', '2120', 0, 2, 8, 1),
  (6, 0, 'Varga Zsófia', 'Szentendre', 'Radnóti Miklós utca 3.', '2000', 0, 0, 8, 1),
  (7, 1, 'Duna Pékség Kft. - Könyvelés', 'Szentendre', 'Ipar utca 4.', '2000', 1, 0, 15, 2),
  (8, 0, 'Kovács és Társa Bt.', 'Vác', 'Dózsa György út 15.', '2600', 0, 0, 8, 1),
  (9, 0, 'Zöldliget Panzió Kft.', 'Visegrád', 'Rév utca 2.', '2025', 0, 0, 8, 2);

INSERT INTO client_info (client_id, client_brought) VALUES (3, 2490);

-- Contracts. Their state history follows below in locations2. A contract's
-- term (ctr_duration, months from its date) is its package's loyalty period,
-- as the partners window lists packages by term: without loyalty (1,
-- "Határozatlan"), so none of them is past its term on the day the demo is made.
INSERT INTO locations (location_id, client_id, ctr_nr, address, location_nick, location_date, ctr_duration,
                       connection_type, access_type, status, last_date, last_mod_user, ip_address, package_id,
                       username, comment, billing_omit) VALUES
  (1, 1, 'SZ-2023/0101', '2000 Szentendre, Bükköspart 14.', 'Otthon', CURDATE() - INTERVAL 30 MONTH, 1, 'ftth', 'pppoe', 'installed', CURDATE() - INTERVAL 6 MONTH, 'demo', '10.20.1.11', 2, 'nagyp', '', 0),
  (2, 1, 'SZ-2024/0102', '2000 Szentendre, Bükköspart 14.', 'Otthon TV', CURDATE() - INTERVAL 18 MONTH, 1, 'coax', 'dhcp', 'installed', CURDATE() - INTERVAL 18 MONTH, 'demo', '', 6, '', '', 0),
  (3, 2, 'SZ-2024/0215', '2011 Budakalász, Kossuth Lajos utca 7.', '', CURDATE() - INTERVAL 20 MONTH, 1, 'ftth', 'pppoe', 'installed', CURDATE() - INTERVAL 20 MONTH, 'demo', '10.20.2.15', 3, 'kissa', '', 0),
  (4, 3, 'SZ-2022/0340', '2600 Vác, Széchenyi utca 21.', '', CURDATE() - INTERVAL 44 MONTH, 1, 'radio', 'dhcp', 'notice', CURDATE() - INTERVAL 20 DAY, 'demo', '10.20.3.40', 1, 'tothg', 'Tartozás miatt felszólítva.', 0),
  (5, 4, 'SZ-2025/0412', '2131 Göd, Pesti út 88.', '', CURDATE() - INTERVAL 9 MONTH, 1, 'ftth', 'pppoe', 'suspend', CURDATE() - INTERVAL 2 MONTH, 'demo', '10.20.4.12', 2, 'szabok', 'Külföldi munkavállalás idejére szünetel.', 0),
  (6, 5, 'SZ-2021/0518', '2120 Dunakeszi, Fő út 102.', '', CURDATE() - INTERVAL 52 MONTH, 1, 'coax', 'dhcp', 'installed', CURDATE() - INTERVAL 52 MONTH, 'demo', '', 5, '', '', 0),
  (7, 5, 'SZ-2021/0519', '2120 Dunakeszi, Fő út 102.', 'Telefon', CURDATE() - INTERVAL 52 MONTH, 1, 'coax', 'voip', 'installed', CURDATE() - INTERVAL 52 MONTH, 'demo', '', 7, '', '', 0),
  (8, 6, 'SZ-2024/0631', '2000 Szentendre, Radnóti Miklós utca 3.', '', CURDATE() - INTERVAL 22 MONTH, 1, 'ftth', 'pppoe', 'resigned', CURDATE() - INTERVAL 3 MONTH, 'demo', '', 1, 'vargazs', 'Elköltözött, a szerződést felmondta.', 0),
  (9, 7, 'SZ-2023/0707', '2000 Szentendre, Ipar utca 4.', 'Üzem', CURDATE() - INTERVAL 34 MONTH, 1, 'ftth', 'static', 'installed', CURDATE() - INTERVAL 34 MONTH, 'demo', '195.56.10.7', 4, 'dunapek', '', 0),
  (10, 7, 'SZ-2025/0708', '2000 Szentendre, Dunakorzó 3.', 'Bolt', CURDATE() - INTERVAL 5 MONTH, 1, 'ftth', 'pppoe', 'installed', CURDATE() - INTERVAL 5 MONTH, 'demo', '10.20.7.8', 2, 'dunapek2', '', 0),
  (11, 8, 'SZ-2022/0810', '2600 Vác, Dózsa György út 15.', 'Iroda', CURDATE() - INTERVAL 40 MONTH, 1, 'radio', 'static', 'installed', CURDATE() - INTERVAL 12 MONTH, 'demo', '195.56.10.81', 4, 'kovacsbt', '', 0),
  (12, 9, 'SZ-2023/0905', '2025 Visegrád, Rév utca 2.', 'Panzió', CURDATE() - INTERVAL 36 MONTH, 1, 'radio', 'pppoe', 'installed', CURDATE() - INTERVAL 8 MONTH, 'demo', '10.20.9.5', 3, 'zoldliget', '', 0),
  (13, 9, 'SZ-2023/0906', '2025 Visegrád, Rév utca 2.', 'Panzió TV', CURDATE() - INTERVAL 36 MONTH, 1, 'coax', 'dhcp', 'installed', CURDATE() - INTERVAL 36 MONTH, 'demo', '', 6, '', '', 0);

-- The state history: every earlier state of a contract, archived as a copy of
-- its row (location_no = the contract) with the moment that state began.
-- First the state each contract began with.
INSERT INTO locations2 (location_no, client_id, ctr_nr, address, location_nick, location_date, ctr_duration,
                        connection_type, access_type, status, last_date, last_mod_user, ip_address, package_id,
                        username, comment, billing_omit)
  SELECT location_id, client_id, ctr_nr, address, location_nick, location_date, ctr_duration, connection_type,
         access_type, 'installed', location_date, last_mod_user, ip_address, package_id, username, '', billing_omit
  FROM locations;
-- Nagy Péter started on the 50 Mbit/s package and moved up six months ago.
UPDATE locations2 SET package_id = 8 WHERE location_no = 1;
-- Tóth Gábor started on the 50 Mbit/s package as well.
UPDATE locations2 SET package_id = 8 WHERE location_no = 4;
-- Kovács és Társa moved from the 500 to the business package a year ago.
UPDATE locations2 SET package_id = 2, ip_address = '10.20.8.10' WHERE location_no = 11;
-- The guest house suspends its internet every winter: suspended for the
-- winter before last, back in spring, then moved to Giga eight months ago.
UPDATE locations2 SET package_id = 2 WHERE location_no = 12;
INSERT INTO locations2 (location_no, client_id, ctr_nr, address, location_nick, location_date, ctr_duration,
                        connection_type, access_type, status, last_date, last_mod_user, ip_address, package_id,
                        username, comment, billing_omit)
  SELECT location_id, client_id, ctr_nr, address, location_nick, location_date, ctr_duration, connection_type,
         access_type, s.status, s.since, last_mod_user, ip_address, 2, username, s.comment, billing_omit
  FROM locations
  JOIN (SELECT 'suspend' AS status, CURDATE() - INTERVAL 14 MONTH AS since, 'Téli szünet' AS comment
        UNION ALL SELECT 'installed', CURDATE() - INTERVAL 10 MONTH, '') s
  WHERE location_id = 12;

-- Billing data per contract (pay mode as above; defrayer: another client pays).
INSERT INTO inv_clients (location_id, defrayer_id, postinv, paymode, eupartner) VALUES
  (1, 0, 0, 0, 0), (2, 0, 0, 0, 0), (3, 0, 0, 3, 0), (4, 0, 0, 1, 0), (5, 0, 0, 0, 0), (6, 0, 0, 2, 0),
  (7, 0, 0, 2, 0), (8, 0, 0, 0, 0), (9, 0, 0, 0, 0), (10, 0, 0, 0, 0), (11, 0, 0, 0, 0), (12, 0, 0, 0, 0),
  (13, 9, 0, 0, 0);

-- Invoice modes (0 paper, 1 remote invoice, 2 e-invoice) and direct debit data.
INSERT INTO locations_opts (location_id, einvoice, einvoice_date, csop_besz_kod, csop_besz_nev) VALUES
  (1, 2, NOW() - INTERVAL 30 MONTH, '', ''),
  (2, 2, NOW() - INTERVAL 18 MONTH, '', ''),
  (3, 2, NOW() - INTERVAL 20 MONTH, 'DPN0000215', 'Kiss Anna'),
  (4, 0, NULL, '', ''),
  (5, 1, NOW() - INTERVAL 9 MONTH, '', ''),
  (6, 0, NULL, '', ''),
  (7, 0, NULL, '', ''),
  (8, 2, NOW() - INTERVAL 22 MONTH, '', ''),
  (9, 2, NOW() - INTERVAL 34 MONTH, '', ''),
  (10, 2, NOW() - INTERVAL 5 MONTH, '', ''),
  (11, 0, NULL, '', ''),
  (12, 2, NOW() - INTERVAL 36 MONTH, '', ''),
  (13, 2, NOW() - INTERVAL 36 MONTH, '', '');

-- The item catalogue: monthly extra services and one-off items.
INSERT INTO inv_cache_extra_items (name, price, afakulcs, kod, mertekegyseg, flag, comment, tipus, fokonyvi_kod_id) VALUES
  ('Fix IP-cím', 1500, 27, 'FIXIP', 'hó', 0, 'Havi díj címenként', 1, 1),
  ('Wi-Fi router bérleti díja', 990, 27, 'ROUTERB', 'hó', 0, '', 1, 4),
  ('Prémium filmcsomag', 1990, 27, 'TVPREM', 'hó', 0, 'A Családi TV csomag kiegészítője', 1, 2),
  ('Set-top box bérleti díja', 790, 27, 'STBB', 'hó', 0, '', 1, 2),
  ('Kiszállási díj', 6000, 27, 'KISZALL', 'alkalom', 0, '', 1, 4),
  ('Wi-Fi router (eladás)', 14990, 27, 'ROUTER', 'db', 0, '', 1, 4),
  ('Áthelyezési díj', 9990, 27, 'ATHELY', 'alkalom', 0, 'Szolgáltatás áthelyezése új címre', 1, 4),
  ('Régi tétel (nem használt)', 500, 27, 'REGI', 'db', 1, '', 1, 4);

-- Goods the provider buys from its suppliers and keeps in stock (tipus 0):
-- what a supplier invoice lists, at their purchase price.
INSERT INTO inv_cache_extra_items (name, price, afakulcs, kod, mertekegyseg, flag, comment, tipus, darab, nettobesz,
                                   fokonyvi_kod_id) VALUES
  ('Optikai hálózati végpont (ONT)', 24990, 27, 'ONT', 'db', 0, '', 0, 12, 15500, 4),
  ('UTP patch kábel 2 m', 990, 27, 'UTP2', 'db', 0, '', 0, 40, 350, 4);

-- Monthly extra services of contracts (inv_id is the contract).
INSERT INTO inv_services (inv_id, tetel_id, cnt)
  SELECT c.location_id, i.id, c.cnt
  FROM (SELECT 1 AS location_id, 'ROUTERB' AS kod, 1 AS cnt
        UNION ALL SELECT 2, 'TVPREM', 1
        UNION ALL SELECT 2, 'STBB', 2
        UNION ALL SELECT 9, 'FIXIP', 2
        UNION ALL SELECT 11, 'FIXIP', 1
        UNION ALL SELECT 13, 'STBB', 6) c
  JOIN inv_cache_extra_items i ON i.kod = c.kod AND i.flag = 0;

-- One-off items waiting for the next invoice.
INSERT INTO inv_services_once (location_id, inv_cache_id, inv_id, tetel_id, cnt, idopont)
  SELECT c.location_id, 0, 0, i.id, c.cnt, c.idopont
  FROM (SELECT 10 AS location_id, 'KISZALL' AS kod, 1 AS cnt, CURDATE() - INTERVAL 12 DAY AS idopont
        UNION ALL SELECT 10, 'ROUTER', 1, CURDATE() - INTERVAL 12 DAY
        UNION ALL SELECT 3, 'KISZALL', 1, CURDATE() - INTERVAL 5 DAY
        UNION ALL SELECT 1, 'ATHELY', 1, CURDATE() - INTERVAL 2 DAY) c
  JOIN inv_cache_extra_items i ON i.kod = c.kod AND i.flag = 0;

-- Billing start dates of the contracts that began mid-month.
INSERT INTO inv_location_start_dates (location_id, start_date)
  SELECT location_id, location_date FROM locations WHERE DAY(location_date) <> 1;
