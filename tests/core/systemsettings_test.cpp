#include "core/SystemSettings.h"

#include <gtest/gtest.h>

#include "core/Rights.h"
#include "core/db/MySQLConnection.h"
#include "core/db/SqlBuilder.h"
#include "tests/support/HostileTexts.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"
#include "tests/support/TestDatabase.h"

using namespace ledvik;
using ledvik::test::TestDatabase;
using ledvik::test::TestServer;

TEST(SettingElement, ReadsBooleansAndIntegersTheOldWay) {
  struct Case { const char* value; bool boolean; int integer; };
  for (const Case& c : {Case{"1", true, 1}, Case{"01", true, 1}, Case{"true", false, 0}, Case{"2", false, 2},
                        Case{"", false, 0}, Case{"-1", false, -1}, Case{"1.0", false, 0}}) {
    TSettingElement e("k", c.value);
    EXPECT_EQ(e.AsBoolean(), c.boolean) << c.value;
    EXPECT_EQ(e.AsInteger(), c.integer) << c.value;
  }
}

// "An amount setting or 0": the text as an operator types an amount.
TEST(SettingElement, AmountOrZero) {
  struct Case { const char* value; double amount; };
  for (const Case& c : {Case{"1 500,5", 1500.5}, Case{"1500.5", 1500.5}, Case{"-250", -250}, Case{"0,125", 0.12},
                        Case{"", 0}, Case{"12 Ft", 0}, Case{"1.234,5", 0}, Case{"abc", 0}}) {
    EXPECT_DOUBLE_EQ(TSettingElement("k", QString::fromUtf8(c.value)).AsAmount(), c.amount) << c.value;
  }
}

TEST(SystemSettingsKeys, FixedListAndInList) {
  const QStringList keys = TSystemSettings::SettingKeys();
  EXPECT_EQ(keys.size(), 178);  // 175 keys, three of them listed twice
  EXPECT_EQ(keys.first(), "SzolgCim1");
  EXPECT_EQ(keys.last(), "server_mysql_charcode");
  EXPECT_EQ(keys.indexOf("notice_outdate_workmode", keys.indexOf("KesedelmiKamatDatum")),
            keys.indexOf("KesedelmiKamatDatum") + 1);
  EXPECT_TRUE(TSystemSettings::KeyListSQL().startsWith("\"SzolgCim1\",\"SzolgCim2\","));
}

TEST(SystemSettingsProfiles, ChequeProfilesThroughTheirCommaText) {
  TSystemSettings s;
  s.Load();  // no connection: only the keys and the defaults
  EXPECT_TRUE(s.GetChequePrintProfiles().empty());
  TCsekkPrintProfile a;
  TCsekkPrintProfile b;
  b.Name = "Epson, 2. \"tálca\"";  // comma, blank and quotes survive
  b.CsekkShiftX = -3;
  b.CsekkShiftMBY = 7;
  std::vector<TCsekkPrintProfile> list{a, b};
  s.SetChequePrintProfiles(&list);
  const auto back = s.GetChequePrintProfiles();
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].Name, "<új pozíció profil>");
  EXPECT_EQ(back[1].Name, "Epson, 2. \"tálca\"");
  EXPECT_EQ(back[1].CsekkShiftX, -3);
  EXPECT_EQ(back[1].CsekkShiftMBY, 7);
  EXPECT_EQ(TCsekkPrintProfile::CreateFromText("x,1,2,3,4,5").CsekkShiftMBY, 0);  // seventh value missing
  s.SetChequePrintProfiles(nullptr);
  EXPECT_TRUE(s.GetSetting("SzolgCsekkPrintProfiles").IsEmpty());
}

TEST(Rights, LettersAndLevels) {
  struct Case { const char* rights; int invoicing; int issue; };
  for (const Case& c : {Case{"", 0, 0}, Case{"x", 1, 0}, Case{"X", 2, 0}, Case{"Xx", 1, 0}, Case{"eYk", 0, 2},
                        Case{"yY", 0, 1}}) {
    EXPECT_EQ(RightLevel(c.rights, u'x'), c.invoicing) << c.rights;
    EXPECT_EQ(RightLevel(c.rights, u'y'), c.issue) << c.rights;
  }
}

TEST(Rights, ServiceAddressesFromSettingsOrTheServer) {
  TSystemSettings s;
  s.Load();
  SetSharedSettings(&s);
  s.FServerAddress = "db.example";
  s.SetSessionValue("userrights", "kX", true);
  EXPECT_EQ(InvoicingRightLevel(), 2);
  EXPECT_FALSE(HasIncomingMenuRight());
  EXPECT_EQ(PortalBaseUrl(), "http://db.example:85");
  EXPECT_EQ(VoipInvoiceUrl(0), "http://db.example/tools/voip_szamlazas_ephone");
  EXPECT_EQ(TvInvoiceUrl(12), "http://db.example/index.php?client_id=12");
  EXPECT_EQ(TaxExportUrl(), "http://db.example/tools/nav_export");
  s.GetSetting("force_https").SetValue("1");
  s.GetSetting("cip_hostname").SetValue("portal.example");
  s.GetSetting("force_https_cip").SetValue("2");
  s.GetSetting("SzolgVoipInvoiceURL").SetValue("http://voip.example/x");
  EXPECT_EQ(PortalBaseUrl(), "https://portal.example");
  EXPECT_EQ(VoipInvoiceUrl(5), "http://voip.example/x/index.php?client_id=5");
  EXPECT_EQ(TaxExportUrl(), "https://db.example/tools/nav_export");
  QString opened;
  SetUrlOpener([&](const QString& url) { opened = url; });
  EXPECT_FALSE(OpenClientView(3));
  s.GetSetting("client_view_url").SetValue("http://view.example/?id=");
  EXPECT_TRUE(OpenClientView(3));
  EXPECT_EQ(opened, "http://view.example/?id=3");
  SetUrlOpener(nullptr);
  SetSharedSettings(nullptr);
}

namespace {

class SettingsTest : public test::SharedDatabaseTest<test::CreateBaseSchema> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec("DELETE FROM settings WHERE param_name IN (" + TSystemSettings::KeyListSQL() + "); TRUNCATE logs");
  }
  // Through the program's connection: the table holds Latin-2 bytes.
  QString Stored(const QString& key) {
    auto data = conn.Select(
        Sql("SELECT GROUP_CONCAT(param_value SEPARATOR '|') FROM settings WHERE param_name = %1", {SqlText(key)}));
    return data && data->RowCount() ? data->GetRow(0)->GetField(0)->AsString() : QStringLiteral("(failed)");
  }
};

}  // namespace

TEST_F(SettingsTest, LoadsTheKeysInOneQueryAndFindsThemInAnyCase) {
  db->Exec("INSERT INTO settings (param_name, param_value) VALUES ('FeherCsekk', '01'), ('invtermprice6', '0,0'),"
           " ('SzolgCount', '4'), ('not_a_key', 'x')");
  TSystemSettings s(&conn);
  s.SetCompanyValue("CompanyName", "Példa Kft.", true);
  const qint64 before = conn.StatementCount();
  s.Load();
  EXPECT_LE(conn.StatementCount() - before, 4);  // charset, keys, vpass, invoicing rights
  for (const char* key : {"FeherCsekk", "fehercsekk", "FEHERCSEKK", "feherCsekk"}) EXPECT_TRUE(s.GetSetting(key).AsBoolean()) << key;
  EXPECT_EQ(s.GetSetting("invtermprice6").AsString(), "0");
  EXPECT_EQ(s.GetSetting("SzolgCount").AsInteger(), 4);
  EXPECT_EQ(s.GetSetting("storno_days").AsInteger(), 15);  // a default
  EXPECT_EQ(s.GetSetting("SzolgSzerzText").AsString(), "A számlát a Példa Kft. állította ki.");
  // A key not in the store answers empty to every caller, whatever another
  // caller wrote to its answer.
  const TSettingElement& missing = s.GetSetting("not_a_key");
  s.GetSetting("another_missing_key").SetValue("1");
  s.GetSetting("another_missing_key").SetBoolean(true);
  EXPECT_TRUE(missing.IsEmpty());
  EXPECT_FALSE(missing.AsBoolean());
  EXPECT_TRUE(s.GetSetting("another_missing_key").IsEmpty());
}

TEST_F(SettingsTest, CharsetStatementsOnlyForExactlyUtf8) {
  for (const char* code : {"UTF8", "utf8"}) {
    db->Exec(QString("DELETE FROM settings WHERE param_name = 'server_mysql_charcode';"
                     "INSERT INTO settings (param_name, param_value) VALUES ('server_mysql_charcode', '%1')").arg(code));
    TMySQLConnection c;
    ASSERT_TRUE(test::ConnectTestDatabase(c, *db));
    TSystemSettings s(&c);
    s.Load();
    auto data = c.Select("SELECT @@character_set_client");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetRow(0)->GetField(0)->AsString(), QString(code) == "utf8" ? "latin2" : "latin1") << code;
  }
}

TEST_F(SettingsTest, SaveWritesChangesOnceAndLeavesOthersChangesAlone) {
  db->Exec("INSERT INTO settings (param_name, param_value) VALUES ('semafor_finalyzeIsActive', '0'),"
           " ('tc51_counter', '10'), ('SzolgCount', '2')");
  TSystemSettings s(&conn);
  s.Load();
  // Another operator takes the semaphore and draws a cheque number meanwhile.
  db->Exec("UPDATE settings SET param_value = '1' WHERE param_name = 'semafor_finalyzeIsActive';"
           "UPDATE settings SET param_value = '11' WHERE param_name = 'tc51_counter'");
  s.GetSetting("SzolgCount").SetValue("3");
  s.GetSetting("tc51_counter").SetValue("12");  // changed here too: the other copy's value stays
  s.Save();
  EXPECT_EQ(Stored("SzolgCount"), "3");
  EXPECT_EQ(Stored("semafor_finalyzeIsActive"), "1");
  EXPECT_EQ(Stored("tc51_counter"), "11");
  EXPECT_EQ(Stored("storno_days"), "15");  // a default that was missing reaches the table

  TSystemSettings fresh(&conn);
  fresh.Load();
  const qint64 before = conn.StatementCount();
  fresh.Save();  // nothing changed since the load
  EXPECT_EQ(conn.StatementCount(), before);
}

TEST_F(SettingsTest, NoSecondRowForAKeyWithoutAUniqueKey) {
  db->Exec("ALTER TABLE settings DROP INDEX settings_param_name");
  TSystemSettings first(&conn);
  first.Load();
  TMySQLConnection other;
  ASSERT_TRUE(test::ConnectTestDatabase(other, *db));
  TSystemSettings second(&other);
  second.Load();
  first.GetSetting("SzolgCim1").SetValue("Fő utca 1.");
  second.GetSetting("SzolgCim1").SetValue("Kossuth tér 2.");
  first.Save("SzolgCim1");
  second.Save("SzolgCim1");
  EXPECT_EQ(Stored("SzolgCim1"), "Fő utca 1.");
  db->Exec("ALTER TABLE settings ADD UNIQUE KEY settings_param_name (param_name)");
}

TEST_F(SettingsTest, FilterSavesOnlyMatchingKeys) {
  TSystemSettings s(&conn);
  s.Load();
  s.GetSetting("SzolgCsekkShiftXNyomda").SetValue("5");
  s.GetSetting("SzolgCsekkShiftX").SetValue("6");
  s.GetSetting("tc51_nyomda").SetValue("1");
  s.Save("Nyomda");
  EXPECT_EQ(Stored("SzolgCsekkShiftXNyomda"), "5");
  EXPECT_EQ(Stored("SzolgCsekkShiftX"), "");
  EXPECT_EQ(Stored("tc51_nyomda"), "");  // the filter's letter case counts
}

// Each hostile value is saved over the one before and read back by a fresh
// load; one Latin-2 cannot hold is refused with a message, the row unchanged.
TEST_F(SettingsTest, HostileValuesSaveAndReadBackUnchangedOrAreRefused) {
  QString stored;
  for (const test::HostileText& h : test::HostileTexts()) {
    SCOPED_TRACE(h.name);
    TSystemSettings s(&conn);
    s.Load();
    s.GetSetting("SzolgCim1").SetValue(h.text);
    s.Save("SzolgCim1");
    const QString error = conn.LastError();
    TSystemSettings back(&conn);
    back.Load();
    if (h.storable) {
      EXPECT_EQ(back.GetSetting("SzolgCim1").AsString(), h.text) << error.toStdString();
      stored = h.text;
    } else {
      EXPECT_EQ(back.GetSetting("SzolgCim1").AsString(), stored);
      EXPECT_TRUE(error.contains("\"param_value\" mező")) << error.toStdString();
    }
  }
  EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM settings WHERE param_name = 'SzolgCim1'"), "1");
}

// Reads decode HTML entities: the guarded write compares the stored form, so
// a value stored as "a &amp; b" (read "a & b") can be changed.
TEST_F(SettingsTest, SettingStoredWithAnEntityCanBeChanged) {
  db->Exec("INSERT INTO settings (param_name, param_value) VALUES ('SzolgCim1', 'a &amp; b'), ('SzolgCim2', 'x &lt; y')");
  TSystemSettings s(&conn);
  s.Load();
  EXPECT_EQ(s.GetSetting("SzolgCim1").AsString(), "a & b");
  s.GetSetting("SzolgCim1").SetValue("c & d");
  s.Save("SzolgCim1");
  EXPECT_EQ(db->Scalar("SELECT param_value FROM settings WHERE param_name = 'SzolgCim1'"), "c & d");
  s.GetSetting("SzolgCim1").SetValue("e");  // and again, from the value this copy wrote
  s.Save("SzolgCim1");
  EXPECT_EQ(db->Scalar("SELECT param_value FROM settings WHERE param_name = 'SzolgCim1'"), "e");
  // A value this copy saves with an entity in it ("&amp;" reads "&") can
  // be changed again in the same copy, and is not written twice unchanged.
  s.GetSetting("SzolgCim1").SetValue("f &amp; g");
  s.Save("SzolgCim1");
  EXPECT_EQ(db->Scalar("SELECT param_value FROM settings WHERE param_name = 'SzolgCim1'"), "f &amp; g");
  const qint64 sent = conn.StatementCount();
  s.Save("SzolgCim1");
  EXPECT_EQ(conn.StatementCount(), sent);
  s.GetSetting("SzolgCim1").SetValue("h");
  s.Save("SzolgCim1");
  EXPECT_EQ(db->Scalar("SELECT param_value FROM settings WHERE param_name = 'SzolgCim1'"), "h");
  // Another copy's change since the load still wins.
  db->Exec("UPDATE settings SET param_value = 'u &amp; v' WHERE param_name = 'SzolgCim2'");
  s.GetSetting("SzolgCim2").SetValue("z");
  s.Save("SzolgCim2");
  EXPECT_EQ(db->Scalar("SELECT param_value FROM settings WHERE param_name = 'SzolgCim2'"), "u &amp; v");
}

TEST(SystemSettingsKeys, SecretKeys) {
  for (const char* key : {"tc51_rsakey", "TC51_RSAKEY", "vpass", "smtp_password", "MailPassword", "ftp_passwd"})
    EXPECT_TRUE(TSystemSettings::IsSecretKey(key)) << key;
  for (const char* key : {"tc51_counter", "SzolgCim1", "jelszo_a_szamlan", "rsakey_note"})
    EXPECT_FALSE(TSystemSettings::IsSecretKey(key)) << key;
}

namespace {

// Nodrel's logs table at the program's version, with the operator-log columns.
class SettingsLogTest : public test::SharedDatabaseTest<test::CreateProgramSchema> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    conn.SetAuditEnabled(true);
    db->Exec("DELETE FROM settings WHERE param_name IN ('SzolgCim1', 'SzolgCount', 'tc51_rsakey', 'SzolgTel');"
             "INSERT INTO settings (param_name, param_value) VALUES ('SzolgCount', '2'), ('tc51_rsakey', 'REGI-KULCS-123'),"
             " ('SzolgTel', '06 1 234 5678'); TRUNCATE logs; TRUNCATE ledvik_logs");
  }
  QString LogLine(const QString& key) {
    auto data = conn.Select(Sql("SELECT CONCAT_WS('|', program, user_id, msg) FROM logs WHERE msg LIKE %1",
                                {SqlLike("[" + key + "]")}));
    if (!data) return QStringLiteral("(failed)");
    QStringList lines;
    for (const auto& row : data->Rows()) lines << row->GetField(0)->AsString();
    return lines.join('\n');
  }
};

}  // namespace

TEST_F(SettingsLogTest, SaveLogsEachWrittenKeyWithSecretsMasked) {
  TSystemSettings s(&conn);
  s.SetSessionValue("UserID", "4", true);
  s.Load();
  s.GetSetting("SzolgCim1").SetValue("Fő utca 1.");
  s.GetSetting("SzolgCount").SetValue("3");
  s.GetSetting("tc51_rsakey").SetValue("UJ-KULCS-456");
  s.Save();
  EXPECT_EQ(LogLine("SzolgCim1"), "chng_inv_settings|4|Számlázási beállítás felrögzítve [SzolgCim1], érték: \"Fő utca 1.\" (LedVIK)");
  EXPECT_EQ(LogLine("SzolgCount"),
            "chng_inv_settings|4|Számlázási beállítás módosítva [SzolgCount], eredeti: \"2\", új: \"3\" (LedVIK)");
  EXPECT_EQ(LogLine("tc51_rsakey"),
            "chng_inv_settings|4|Számlázási beállítás módosítva [tc51_rsakey], eredeti: \"***\", új: \"***\" (LedVIK)");
  EXPECT_EQ(LogLine("SzolgTel"), "");  // unchanged: neither written nor logged
  EXPECT_EQ(db->Scalar("SELECT param_value FROM settings WHERE param_name = 'tc51_rsakey'"), "UJ-KULCS-456");
  // Neither key reaches the audit rows, nor the operator log.
  for (const char* secret : {"REGI-KULCS", "UJ-KULCS"}) {
    EXPECT_EQ(db->Scalar(QString("SELECT COUNT(*) FROM ledvik_logs WHERE data LIKE '%%1%'").arg(secret)), "0") << secret;
    EXPECT_EQ(db->Scalar(QString("SELECT COUNT(*) FROM logs WHERE msg LIKE '%%1%'").arg(secret)), "0") << secret;
  }
}
