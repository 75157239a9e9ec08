/*
 * Checks per-user settings kept in a database table, with the INI file as fallback. A read looks
 * for the current user's row first, then the INI file, then the caller's default, and whichever of
 * the last two answers is stored as that user's row, so later reads no longer depend on the file.
 * Writes go to the table alone. The fixture's connection carries the user id that selects whose
 * rows are read and written, so tests switch users with SetUserId between calls.
 */
#include "core/UserSettings.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/Constants.h"
#include "core/IniFile.h"
#include "core/db/MySQLConnection.h"
#include "core/db/SqlBuilder.h"
#include "tests/support/HostileTexts.h"
#include "ui/UserValues.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"

using namespace ledvik;

namespace {

const QString kApp = QStringLiteral("Application");

class UserSettingsTest : public test::SharedDatabaseTest<test::CreateProgramSchema> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // tested here before db is used.
    if (IsSkipped() || HasFatalFailure()) return;
    // The database is shared between tests, so rows left by an earlier one would be taken for
    // stored settings.
    db->Exec("DELETE FROM inv_user_settings");
    SetDataFolder(dir_.path() + "/Nodrel");
    conn.SetUserId(5);
  }
  void TearDown() override { SetDataFolder(QString()); }

  // The rows of a key: "user=value" in id order.
  QStringList Rows(const QString& key) {
    QStringList rows;
    std::unique_ptr<TMySQLDataSet> set = conn.Select(
        Sql("SELECT CONCAT(user_id, '=', value) FROM inv_user_settings WHERE section = 'Application' AND param = %1 "
            "ORDER BY id",
            {SqlText(key)}));
    // A null result set gives an empty list, the same as a key without rows.
    for (int i = 0; set && i < set->RowCount(); ++i) rows << set->GetRow(i)->GetField(0)->AsString();
    return rows;
  }

  // Created anew with the fixture for each test, so INI values do not carry over from one test to
  // the next.
  QTemporaryDir dir_;
};

}  // namespace

TEST_F(UserSettingsTest, TableFirstThenIniFileOrDefaultWhichIsTakenOver) {
  db->Exec("INSERT INTO inv_user_settings (user_id, section, param, value) VALUES "
           "(5, 'Application', 'InDb', 'tábla'), (6, 'Application', 'OtherUser', 'másé')");
  ASSERT_TRUE(WriteIniString(kApp, "InDb", "ini"));
  ASSERT_TRUE(WriteIniString(kApp, "InIni", QString::fromUtf8("helyi, \"érték\"")));
  struct Case {
    const char* key;
    QString answer;
    QStringList rowsAfter;
  };
  const Case cases[] = {
      {"InDb", QString::fromUtf8("tábla"), {QString::fromUtf8("5=tábla")}},
      {"InIni", QString::fromUtf8("helyi, \"érték\""), {QString::fromUtf8("5=helyi, \"érték\"")}},
      {"Nowhere", "alap", {"5=alap"}},
      {"OtherUser", "alap", {QString::fromUtf8("6=másé"), "5=alap"}},  // another user's row is not ours
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // This has to come before the first read, because reading stores a row and the key would then
    // exist in every case.
    EXPECT_EQ(UserSettingExists(kApp, c.key, &conn), c.key == QString("InDb"));
    EXPECT_EQ(ReadUserSettingStr(kApp, c.key, "alap", &conn), c.answer);
    EXPECT_EQ(Rows(c.key), c.rowsAfter);
    EXPECT_TRUE(UserSettingExists(kApp, c.key, &conn));
    // Once taken over, the table answers even when the INI file changes.
    ASSERT_TRUE(WriteIniString(kApp, c.key, "később"));
    EXPECT_EQ(ReadUserSettingStr(kApp, c.key, "alap", &conn), c.answer);
  }
}

TEST_F(UserSettingsTest, TypedFormsReadTheTextAndStoreTheirDefaults) {
  ASSERT_TRUE(WriteIniString(kApp, "IniNumber", "12"));
  ASSERT_TRUE(WriteIniString(kApp, "IniWord", "sok"));
  EXPECT_EQ(ReadUserSettingInt(kApp, "IniNumber", 3, &conn), 12);
  // The key is present in the INI file, so the default 3 is not used and the unreadable text
  // counts as 0.
  EXPECT_EQ(ReadUserSettingInt(kApp, "IniWord", 3, &conn), 0);  // not a number
  EXPECT_EQ(ReadUserSettingInt(kApp, "NoInt", 7, &conn), 7);
  EXPECT_EQ(Rows("NoInt"), QStringList{"5=7"});
  EXPECT_TRUE(ReadUserSettingBool(kApp, "NoBool", true, &conn));
  EXPECT_EQ(Rows("NoBool"), QStringList{"5=1"});
  EXPECT_FALSE(ReadUserSettingBool(kApp, "NoBool2", false, &conn));
  EXPECT_EQ(Rows("NoBool2"), QStringList{"5=0"});
  // The first read above stored 12 as this user's row, so the answer comes from the table and not
  // from the default.
  EXPECT_TRUE(ReadUserSettingBool(kApp, "IniNumber", false, &conn));  // above 0
  WriteUserSettingInt(kApp, "IniNumber", -4, &conn);
  EXPECT_FALSE(ReadUserSettingBool(kApp, "IniNumber", true, &conn));
}

TEST_F(UserSettingsTest, WritesRoundTripPerUserOneRowEach) {
  // Quotes, a backslash and a piece of SQL must come back as plain text, which fails if the value
  // is not escaped in the statement.
  const QString tricky = QString::fromUtf8("it's \\ \"é\" '); DROP TABLE x; --");
  WriteUserSettingStr(kApp, "Folder", tricky, &conn);
  WriteUserSettingStr(kApp, "Folder", "második", &conn);  // the row is updated, not doubled
  conn.SetUserId(6);
  WriteUserSettingBool(kApp, "Folder", true, &conn);
  EXPECT_EQ(ReadUserSettingStr(kApp, "Folder", "", &conn), "1");
  conn.SetUserId(5);
  EXPECT_EQ(ReadUserSettingStr(kApp, "Folder", "", &conn), QString::fromUtf8("második"));
  EXPECT_EQ(Rows("Folder"), (QStringList{QString::fromUtf8("5=második"), "6=1"}));
  WriteUserSettingStr(kApp, "Folder", tricky, &conn);
  QString value;
  ASSERT_TRUE(ReadUserSettingDB(kApp, "Folder", value, &conn));
  EXPECT_EQ(value, tricky);
  EXPECT_FALSE(ReadIniString(kApp, "Folder", "").contains("második")) << "writes go to the table only";
}

// Each hostile value is written over the one before (the first one inserts
// the row) and read back unchanged; one Latin-2 cannot hold is refused with a
// message and the row keeps its value.
TEST_F(UserSettingsTest, HostileValuesRoundTripOrAreRefused) {
  // The last value accepted, which the row should still hold after a refusal; empty until one has
  // been stored.
  QString stored;
  for (const test::HostileText& h : test::HostileTexts()) {
    SCOPED_TRACE(h.name);
    WriteUserSettingStr(kApp, "Hostile", h.text, &conn);
    // Kept before the read below, which uses the same connection and could replace the message.
    const QString error = conn.LastError();
    QString back;
    // A row is there if an earlier value was accepted or this one is; only refusals before the
    // first accepted value leave none.
    ASSERT_EQ(ReadUserSettingDB(kApp, "Hostile", back, &conn), !stored.isEmpty() || h.storable);
    if (h.storable) {
      EXPECT_EQ(back, h.text);
      stored = h.text;
    } else {
      EXPECT_EQ(back, stored);
      EXPECT_TRUE(error.contains("\"value\" mező")) << error.toStdString();
    }
  }
  EXPECT_EQ(Rows("Hostile").size(), 1);
}

TEST_F(UserSettingsTest, WithoutConnectionReadsTheIniFileAndWritesNothing) {
  ASSERT_TRUE(WriteIniString(kApp, "Offline", "ini"));
  // Never connected, while Rows still queries through the fixture's own connection and so sees the
  // real table.
  TMySQLConnection offline;
  offline.SetUserId(5);
  EXPECT_EQ(ReadUserSettingStr(kApp, "Offline", "alap", &offline), "ini");
  EXPECT_EQ(ReadUserSettingInt(kApp, "Nothing", 9, &offline), 9);
  WriteUserSettingStr(kApp, "Offline", "új", &offline);
  EXPECT_FALSE(UserSettingExists(kApp, "Offline", &offline));
  EXPECT_EQ(Rows("Offline"), QStringList());
  EXPECT_EQ(Rows("Nothing"), QStringList());
  EXPECT_EQ(ReadIniString(kApp, "Offline", ""), "ini");
}

TEST_F(UserSettingsTest, WindowValuesGoThroughTheInstalledStore) {
  ASSERT_TRUE(WriteIniString(kApp, "MainForm_FormDescriptor", "1,2,300,400"));
  // The store is global and uses this fixture's connection, so the previous one is kept and put
  // back at the end.
  TUserValues* before = InstallUserSettingValues(&conn);
  EXPECT_EQ(ReadUserValue("MainForm_FormDescriptor"), "1,2,300,400");
  EXPECT_EQ(Rows("MainForm_FormDescriptor"), QStringList{"5=1,2,300,400"});
  WriteUserValue("PartnersForm_ListHeader", "a,b");
  EXPECT_EQ(ReadUserValue("PartnersForm_ListHeader"), "a,b");
  EXPECT_EQ(Rows("PartnersForm_ListHeader"), QStringList{"5=a,b"});
  InstallUserValues(before);
}
