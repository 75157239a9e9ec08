/*
 * Default program values, the instance switch and the data and temp folders are checked here. All
 * of them live in state shared by the whole process, so the tests reset the values before reading
 * them and remove their folder overrides afterwards.
 */
#include "core/Constants.h"
#include "tests/support/QtPrinters.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace ledvik;

TEST(Constants, VersionAndDefaults) {
  ResetProgramValues();
  EXPECT_EQ(VersionText(), "8.46");
  // Without a switch the process id serves as instance number, which keeps programs running at the
  // same time apart.
  EXPECT_EQ(Program().instanceNumber, ::getpid());
  EXPECT_EQ(Program().databasePort, 3306);
  EXPECT_EQ(Program().agentPort, 5011);
  EXPECT_EQ(Program().tunnelDatabasePort, 10000);
  EXPECT_EQ(Program().tunnelAgentPort, 10001);
  EXPECT_EQ(Program().databaseName, "radius");
  EXPECT_FALSE(Program().localMode);
  EXPECT_EQ(RightLetters().size(), 15);
  EXPECT_EQ(RightLetters()[7], "x");   // invoicing
  EXPECT_EQ(RightLetters()[14], "c");  // incoming invoices
  EXPECT_EQ(MonthNames().size(), 12);
  EXPECT_EQ(DayNames().size(), 7);
  EXPECT_EQ(RestrictionStatusTexts().size(), 5);
}

TEST(Constants, InstanceSwitch) {
  const struct { QStringList arguments; bool given; qint64 instance; } cases[] = {
      {{"ledvik", "/instance=12"}, true, 12},
      {{"ledvik", "/instance=abc"}, true, 0},
      {{"ledvik", "/instance=1234567"}, true, 12345},  // five characters count
      {{"ledvik", "/instance=3", "/instance=4"}, true, 3},
      {{"ledvik", "/INSTANCE=12"}, false, -1},           // exact letter case only
      {{"ledvik"}, false, -1},
  };
  for (const auto& c : cases) {
    // A row without a valid switch expects the default, so the number set by the row before has to
    // be cleared first.
    ResetProgramValues();
    EXPECT_EQ(ApplyInstanceSwitch(c.arguments), c.given) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(Program().instanceNumber, c.given ? c.instance : ::getpid());
  }
  // Leaves the defaults behind for later tests in the same process.
  ResetProgramValues();
}

TEST(Constants, FoldersCanBePointedElsewhere) {
  QTemporaryDir dir;
  SetDataFolder(dir.path() + "/data/Nodrel");
  EXPECT_EQ(DataFolder(), dir.path() + "/data/Nodrel");
  // Unlike DataFolder, this call also creates the folder, including the missing parent level.
  EXPECT_EQ(EnsureDataFolder(), dir.path() + "/data/Nodrel");
  EXPECT_TRUE(QDir(dir.path() + "/data/Nodrel").exists());
  // An empty path removes the override and the default location applies again.
  SetDataFolder(QString());
  EXPECT_TRUE(DataFolder().endsWith("/Nodrel"));
  EXPECT_NE(DataFolder(), dir.path() + "/data/Nodrel");

  qputenv("LEDVIK_TEMP_FOLDER", dir.path().toUtf8());
  EXPECT_EQ(TempFolder(), dir.path());
  SetTempFolder(dir.path() + "/set");
  EXPECT_EQ(TempFolder(), dir.path() + "/set");  // the setter wins
  // Both the setter's value and the environment variable must go, or later tests would still be
  // pointed at this temporary folder.
  SetTempFolder(QString());
  qunsetenv("LEDVIK_TEMP_FOLDER");
}
