// The one INI reader: a line table of the form both INI files share, values
// the program writes reading back unchanged, and the data folder it lives in
// being the user's alone.
#include "core/Constants.h"
#include "core/IniFile.h"
#include "tests/support/QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ledvik;

// Each row goes through ParseIniLine alone, so no section or earlier line affects the result. A #
// or ; starts a comment only at the line's start or after a blank, and a tab counts as a blank. An
// outer pair of quotes is taken off when the quoted text is the whole value, but a comma text
// keeps its quotes.
TEST(IniLine, Table) {
  struct Case {
    const char* line;
    IniLine::Kind kind;
    const char* name;
    const char* value;
  };
  const Case cases[] = {
      {"", IniLine::kBlank, "", ""},
      {"   ", IniLine::kBlank, "", ""},
      {"# a comment", IniLine::kBlank, "", ""},
      {"  ; a comment", IniLine::kBlank, "", ""},
      {"[update]", IniLine::kSection, "update", ""},
      {" [ SSH ]  # the tunnel", IniLine::kSection, "SSH", ""},
      {"[update", IniLine::kMalformed, "", ""},
      {"[update] host", IniLine::kMalformed, "", ""},
      {"key=value", IniLine::kEntry, "key", "value"},
      {"  Key  =  value with blanks  ", IniLine::kEntry, "Key", "value with blanks"},
      {"host =                     # empty: no update check", IniLine::kEntry, "host", ""},
      {"host = upd.example # the maker's", IniLine::kEntry, "host", "upd.example"},
      {"host = upd.example\t; tab, then ';'", IniLine::kEntry, "host", "upd.example"},
      {"password = a#b;c", IniLine::kEntry, "password", "a#b;c"},  // no blank before: part of the value
      {"password=#first", IniLine::kEntry, "password", "#first"},
      {"password = \"a # b ; c\"", IniLine::kEntry, "password", "a # b ; c"},
      {"password = \"a # b\"   # and a comment", IniLine::kEntry, "password", "a # b"},
      {"password = \"  outer blanks \"", IniLine::kEntry, "password", "  outer blanks "},
      {"password = \"\"", IniLine::kEntry, "password", ""},
      {"comment = \"he said \"hi\"\"", IniLine::kEntry, "comment", "he said \"hi\""},
      {"list = \"a b\",c,\"\",5012", IniLine::kEntry, "list", "\"a b\",c,\"\",5012"},  // a comma text
      {"list = \"a b\",c # x", IniLine::kEntry, "list", "\"a b\",c"},
      {"half = \"open", IniLine::kEntry, "half", "\"open"},
      {"key =", IniLine::kEntry, "key", ""},
      {"a = b = c", IniLine::kEntry, "a", "b = c"},
      {"user ledvik", IniLine::kMalformed, "", ""},
      {" = value", IniLine::kMalformed, "", ""},
      {"key = value\r", IniLine::kEntry, "key", "value"},
  };
  for (const Case& c : cases) {
    const IniLine line = ParseIniLine(QString::fromUtf8(c.line));
    EXPECT_EQ(line.kind, c.kind) << c.line;
    // The name is compared for sections and entries only; the empty names in the other rows are
    // fillers. The value is compared for each kind, so blank, section and malformed lines must
    // come back with an empty one.
    if (c.kind == IniLine::kSection || c.kind == IniLine::kEntry) {
      EXPECT_EQ(line.name, QString::fromUtf8(c.name)) << c.line;
    }
    EXPECT_EQ(line.value, QString::fromUtf8(c.value)) << c.line;
  }
}

// Puts the text IniValueText makes behind "k=" and parses it again. The values are ones a bare
// write could damage: outer blanks are trimmed, a mark after a blank starts a comment, and a value
// of just two quotes would read back as empty.
TEST(IniLine, WrittenValuesReadBackUnchanged) {
  const char* values[] = {"plain",       "",          "a # b",          "a ;b",      "#first",    "  lead",
                          "trail  ",     "\"",        "\"\"",           "\"quoted\"", "a\" # b",   "x\" ; y\"",
                          "\"a b\",c,\"\",5012",     "Iroda, \"fő\" gép", "50%2 kedvezmény", "ű"};
  for (const char* v : values) {
    const QString value = QString::fromUtf8(v);
    const IniLine line = ParseIniLine(QStringLiteral("k=") + IniValueText(value));
    EXPECT_EQ(line.kind, IniLine::kEntry) << v;
    EXPECT_EQ(line.value, value) << v;
  }
  // Only what needs them gets quotes, so files stay as they were written.
  EXPECT_EQ(IniValueText("plain"), "plain");
  // Starts with a quote yet stays bare, because the reader keeps the quotes of a comma text as
  // they are.
  EXPECT_EQ(IniValueText("\"a b\",c,\"\",5012"), "\"a b\",c,\"\",5012");
  // Written bare, this would read back as "a".
  EXPECT_EQ(IniValueText("a # b"), "\"a # b\"");
}

class IniFileTest : public ::testing::Test {
 protected:
  // The data folder is a setting of the whole process. The Nodrel subfolder does not exist yet at
  // this point, so a test can see how it gets created.
  void SetUp() override { SetDataFolder(dir_.path() + "/Nodrel"); }
  // Runs before dir_ is destroyed, so the process is not left pointing at a deleted folder.
  void TearDown() override { SetDataFolder(QString()); }
  QTemporaryDir dir_;
};

TEST_F(IniFileTest, ValuesWithCommentMarksSurviveTheFile) {
  const QString comment = QString::fromUtf8("Szerver #2 ; a régi");
  ASSERT_TRUE(WriteIniString("Application", "LastComment", comment));
  ASSERT_TRUE(WriteIniString("Application", "LastUserName", " kovacs "));
  EXPECT_EQ(ReadIniString("Application", "LastComment", ""), comment);
  EXPECT_EQ(ReadIniString("Application", "LastUserName", ""), " kovacs ");

  // A line edited by hand with a comment reads without it, and a write keeps
  // the other lines as they stand.
  QFile file(GetIniFileName());
  // Append keeps what WriteIniString has already put in the file and adds the hand-edited section
  // after it.
  ASSERT_TRUE(file.open(QIODevice::Append));
  file.write("[Other]\r\nSSL=1   # by hand\r\n");
  // Closing flushes the line so that ReadIniString sees it, and lets the same QFile be opened
  // again below.
  file.close();
  EXPECT_EQ(ReadIniString("Other", "SSL", ""), "1");
  ASSERT_TRUE(WriteIniString("Application", "LastPort", "5012"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Looks at the raw bytes, since ReadIniString would give "1" even if the write had dropped the
  // comment or changed the line end.
  EXPECT_TRUE(file.readAll().contains("SSL=1   # by hand\r\n"));
}

TEST_F(IniFileTest, TheDataFolderIsTheUsersAlone) {
  // With no umask, the mode found below is the one the code asked for. Under a umask of 077 even a
  // folder made with 0777 would end up as 0700 and pass by accident.
  const mode_t old = ::umask(0);
  // Asking for the file name is what creates the folder here, so the call has to stay between the
  // two umask calls.
  const QString path = GetIniFileName();
  ::umask(old);
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(dir_.path() + "/Nodrel").constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(path, dir_.path() + "/Nodrel/Nodrel.ini");
}
