#include "core/InstallConfig.h"
#include "tests/support/QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ledvik;

namespace {

class InstallConfigTest : public ::testing::Test {
 protected:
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
  for (mode_t mode : {0640, 0604, 0620, 0644, 0666}) {
    InstallConfig config;
    EXPECT_FALSE(config.Load(Write(kSample, mode))) << std::oct << mode;
    EXPECT_TRUE(config.ErrorText().contains("chmod 600")) << config.ErrorText().toStdString();
    EXPECT_EQ(config.DatabasePassword(), "") << "nothing of a refused file is kept";
  }
}

TEST_F(InstallConfigTest, MissingFileGivesEmptyDefaultsAndBadLineIsRefused) {
  InstallConfig config;
  EXPECT_TRUE(config.Load(dir_.path() + "/none.conf"));
  EXPECT_FALSE(config.FileFound());
  EXPECT_EQ(config.DatabaseUser(), "");

  EXPECT_FALSE(config.Load(Write("[database]\nuser ledvik\n", 0600)));
  EXPECT_TRUE(config.ErrorText().contains("2. sor")) << config.ErrorText().toStdString();
}

TEST_F(InstallConfigTest, PathFromSetterThenEnvironment) {
  qputenv("LEDVIK_CONFIG", "/from/env.conf");
  EXPECT_EQ(InstallConfig::Path(), "/from/env.conf");
  InstallConfig::SetPath(Write(kSample, 0600));
  EXPECT_EQ(InstallConfig::Path(), dir_.path() + "/ledvik.conf");
  QString error;
  EXPECT_TRUE(InstallConfig::LoadCurrent(&error)) << error.toStdString();
  EXPECT_EQ(InstallConfig::Current().DatabaseUser(), "ledvik");
  InstallConfig::SetPath(QString());
  qunsetenv("LEDVIK_CONFIG");
  InstallConfig::SetCurrent(InstallConfig());
}
