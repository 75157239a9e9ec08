/*
 * Checks that saved login profiles survive the trip from FormatUserProfiles through the INI file
 * to ParseUserProfiles, and that older stored forms can still be read. It also looks at the files
 * themselves: the password must not appear as typed, and the INI file and the key file beside it
 * must be open to their owner only. The fixture moves the process-wide data folder into a
 * temporary directory, so both files are created there.
 */
#include "core/Constants.h"
#include "core/IniFile.h"
#include "core/LoginProfiles.h"
#include "tests/support/HostileTexts.h"
#include "tests/support/QtPrinters.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ledvik;

namespace {

class LoginProfilesTest : public ::testing::Test {
 protected:
  void SetUp() override { SetDataFolder(dir_.path() + "/Nodrel"); }
  void TearDown() override { SetDataFolder(QString()); }
  // Returns the raw file, or nothing if it cannot be opened.
  QByteArray IniBytes() const {
    QFile file(GetIniFileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  QTemporaryDir dir_;
};

// The struct starts zeroed, so a missing file gives mode 0 and fails a comparison with 0600.
mode_t ModeOf(const QString& path) {
  struct stat info {};
  ::stat(QFile::encodeName(path).constData(), &info);
  return info.st_mode & 0777;
}

}  // namespace

TEST_F(LoginProfilesTest, ProfilesRoundTripThroughTheIniFile) {
  const std::vector<TUserObject> profiles{
      {"kovacs", "Titok, \"jelszó\"", "db.example.hu", "Iroda, \"fő\" gép", 5012},
      {"nagy", "", "10.0.0.1", "", 3306},
  };
  ASSERT_TRUE(WriteIniString("Application", "UserProfiles", FormatUserProfiles(profiles)));
  ASSERT_TRUE(WriteIniString("Application", "LastUserName", "kovacs"));
  // Names the same entry in other letter case, so it must replace "kovacs" and not add a second
  // entry.
  ASSERT_TRUE(WriteIniString("application", "lastusername", "nagy"));  // names ignore case

  EXPECT_EQ(ParseUserProfiles(ReadIniString("Application", "UserProfiles", "")), profiles);
  EXPECT_EQ(ReadIniString("Application", "LastUserName", ""), "nagy");
  // Never written in this test, so the default comes back.
  EXPECT_EQ(ReadIniString("Application", "LastPort", "5012"), "5012");
  EXPECT_FALSE(IniBytes().contains("Titok")) << "the password is never stored in the clear";
  // Also proves that the file was really read; on empty bytes the check above would pass by
  // itself.
  EXPECT_TRUE(IniBytes().contains("v2:"));
  EXPECT_EQ(ModeOf(GetIniFileName()), 0600u);
  EXPECT_EQ(ModeOf(dir_.path() + "/Nodrel/.profilekey"), 0600u);
}

// What the operator types into a profile comes back from the INI file as it
// was typed; the file is UTF-8, so even a text the database cannot hold does.
TEST_F(LoginProfilesTest, HostileTextsRoundTripThroughTheProfiles) {
  std::vector<TUserObject> profiles;
  for (const test::HostileText& h : test::HostileTexts()) profiles.push_back({h.text, h.text, "srv", h.text, 3306});
  ASSERT_TRUE(WriteIniString("Application", "UserProfiles", FormatUserProfiles(profiles)));
  const std::vector<TUserObject> back = ParseUserProfiles(ReadIniString("Application", "UserProfiles", ""));
  // Must stop the test on a mismatch, because the loop below pairs profiles and text names by
  // position.
  ASSERT_EQ(back.size(), profiles.size());
  for (size_t i = 0; i < back.size(); ++i) EXPECT_EQ(back[i], profiles[i]) << test::HostileTexts()[i].name;
}

TEST_F(LoginProfilesTest, OlderFormsAreRead) {
  const QString scrambled = ScrambleSavedPassword(QString::fromUtf8("régi"));
  // Four characters give eight digits, so each takes one byte. In UTF-8 the é would take two, and
  // there would be ten digits.
  EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}$").match(scrambled).hasMatch()) << scrambled.toStdString();
  EXPECT_EQ(UnprotectProfilePassword(scrambled), QString::fromUtf8("régi"));
  // Five entries a profile, a port that is not a number reads 3306, a broken
  // group at the end is ignored.
  const QString text = "kiss," + scrambled + ",srv,\"\"\"megjegyzés\"\"\",x,tail,only";
  // The text has seven entries: the first five make the profile, with "x" read as port 3306, and
  // "tail,only" is the broken group. The tripled quotes around the comment disappear entirely.
  const std::vector<TUserObject> profiles = ParseUserProfiles(text);
  ASSERT_EQ(profiles.size(), 1u);
  EXPECT_EQ(profiles[0], (TUserObject{"kiss", QString::fromUtf8("régi"), "srv",
                                      QString::fromUtf8("megjegyzés"), 3306}));
  EXPECT_EQ(UnprotectProfilePassword("v2:AAAA"), "");  // unreadable: empty, no crash
}
