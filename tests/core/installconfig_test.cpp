/*
 * Checks how an installation's configuration file is found, accepted and read. The tests write a
 * text with a chosen file mode through the fixture, load it into a local InstallConfig and compare
 * the values or the error text. The path test is different: it works on the process-wide path and
 * current configuration, and resets both at its end. Another test loads the sample out of the
 * README, so the documentation and the reader have to change together.
 */
#include "core/InstallConfig.h"
#include "core/db/MySQLConnection.h"
#include "tests/support/QtPrinters.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ledvik;

namespace {

class InstallConfigTest : public ::testing::Test {
 protected:
  // Writes always to the same name, so a second call in a test replaces the first file. The mode
  // is set by chmod afterwards because the umask would limit a mode given at creation: 0666 would
  // become 0644 under 022. The open is checked with EXPECT, as ASSERT cannot be used in a function
  // that returns a value.
  QString Write(const QByteArray& content, mode_t mode) {
    const QString path = dir_.path() + "/ledvik.conf";
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
  }
  QTemporaryDir dir_;
};

// Mixes the forms the reader must take: a quoted value holding a comma and a semicolon, an entry
// without blanks around "=", both comment marks, and a section and a key in mixed case.
const QByteArray kSample =
    "# this installation\n"
    "[database]\n"
    "user = ledvik\n"
    "password = \"a, b ; c\"\n"
    "key_phrase=titok\n"
    "[SSH]\n"
    "Login = tunnel\n"
    "key_file = /home/op/.ssh/nodrel\n"
    "; the maker\n"
    "[maker]\n"
    "support_user = support\n";

}  // namespace

TEST_F(InstallConfigTest, ReadsOwnerOnlyFile) {
  InstallConfig config;
  ASSERT_TRUE(config.Load(Write(kSample, 0600))) << config.ErrorText().toStdString();
  EXPECT_TRUE(config.FileFound());
  EXPECT_EQ(config.DatabaseUser(), "ledvik");
  EXPECT_EQ(config.DatabasePassword(), "a, b ; c");
  EXPECT_EQ(config.KeyPhrase(), "titok");
  EXPECT_EQ(config.SshLogin(), "tunnel");  // names ignore letter case
  EXPECT_EQ(config.SshKeyFile(), "/home/op/.ssh/nodrel");
  EXPECT_EQ(config.MakerSupportUser(), "support");
  EXPECT_EQ(config.UpdateHost(), "");  // hosts default to empty
  EXPECT_EQ(config.HelpServer(), "");
}

TEST_F(InstallConfigTest, RefusesFileOthersCanReach) {
  // Group read, others read and group write are each tried alone, then in combinations; one such
  // bit is enough for a refusal.
  for (mode_t mode : {0640, 0604, 0620, 0644, 0666}) {
    InstallConfig config;
    EXPECT_FALSE(config.Load(Write(kSample, mode))) << std::oct << mode;
    EXPECT_TRUE(config.ErrorText().contains("chmod 600")) << config.ErrorText().toStdString();
    EXPECT_EQ(config.DatabasePassword(), "") << "nothing of a refused file is kept";
  }
}

TEST_F(InstallConfigTest, MissingFileGivesEmptyDefaultsAndBadLineIsRefused) {
  InstallConfig config;
  // A missing file is no error: Load succeeds and FileFound tells the difference.
  EXPECT_TRUE(config.Load(dir_.path() + "/none.conf"));
  EXPECT_FALSE(config.FileFound());
  EXPECT_EQ(config.DatabaseUser(), "");

  EXPECT_FALSE(config.Load(Write("[database]\nuser ledvik\n", 0600)));
  EXPECT_TRUE(config.ErrorText().contains("2. sor")) << config.ErrorText().toStdString();
}

TEST_F(InstallConfigTest, PathFromSetterThenEnvironment) {
  qputenv("LEDVIK_CONFIG", "/from/env.conf");
  EXPECT_EQ(InstallConfig::Path(), "/from/env.conf");
  // The environment variable is still set here, so the next check shows that the setter wins over
  // it.
  InstallConfig::SetPath(Write(kSample, 0600));
  EXPECT_EQ(InstallConfig::Path(), dir_.path() + "/ledvik.conf");
  QString error;
  // Loads the file Path() names and makes it the configuration Current() returns.
  EXPECT_TRUE(InstallConfig::LoadCurrent(&error)) << error.toStdString();
  EXPECT_EQ(InstallConfig::Current().DatabaseUser(), "ledvik");
  // The path, the variable and the current configuration outlive this test, so they are put back
  // for the tests that follow.
  InstallConfig::SetPath(QString());
  qunsetenv("LEDVIK_CONFIG");
  InstallConfig::SetCurrent(InstallConfig());
}

TEST_F(InstallConfigTest, TheReadmeSampleReadsAsItSays) {
  QFile readme(QStringLiteral(LEDVIK_SOURCE_DIR "/README.md"));
  ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(readme.readAll());
  // Takes the first fenced block after the "## Configuration" heading. The lazy groups stop at the
  // nearest fence, and the dot must match line ends for the block to span lines. The opening fence
  // must have nothing after it, so adding a language name there would break the match.
  const QRegularExpressionMatch sample =
      QRegularExpression("## Configuration\\n.*?```\\n(.*?)```", QRegularExpression::DotMatchesEverythingOption).match(text);
  ASSERT_TRUE(sample.hasMatch());
  InstallConfig config;
  ASSERT_TRUE(config.Load(Write(sample.captured(1).toUtf8(), 0600))) << config.ErrorText().toStdString();
  // "host =   # empty: no update check" is an empty host: no update check.
  EXPECT_EQ(config.UpdateHost(), "");
  EXPECT_EQ(config.HelpServer(), "");
  // The dots in the sample are ordinary text to the reader, not an empty value.
  EXPECT_EQ(config.DatabaseUser(), "...");
  EXPECT_EQ(config.KeyPhrase(), "...");
  EXPECT_EQ(config.DatabaseCompression(), "auto");
  EXPECT_EQ(CompressionFromText(config.DatabaseCompression()), TCompression::Auto);
  EXPECT_EQ(config.SshLogin(), "...");
  EXPECT_EQ(config.MakerSupportUser(), "...");
  EXPECT_EQ(config.Value("local", "server"), "127.0.0.1:33306");
  EXPECT_EQ(config.Value("local", "database"), "radius");
}

TEST_F(InstallConfigTest, InlineCommentsAndQuotedValues) {
  InstallConfig config;
  ASSERT_TRUE(config.Load(Write("[update]\n"
                                "host = upd.example.hu   # the maker's\n"
                                "public_key_file =\n"
                                "[database]  ; ours\n"
                                "password = \"pa#ss ;word\"  # quoted: kept whole\n"
                                "key_phrase = ab#cd\n",
                                0600)))
      << config.ErrorText().toStdString();
  EXPECT_EQ(config.UpdateHost(), "upd.example.hu");
  EXPECT_EQ(config.UpdatePublicKeyFile(), "");
  EXPECT_EQ(config.DatabasePassword(), "pa#ss ;word");
  // No blank stands before the #, so the value stays whole, while the host above is cut at its
  // comment.
  EXPECT_EQ(config.KeyPhrase(), "ab#cd");
}
