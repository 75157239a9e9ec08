#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

using ledvik::test::TestDatabase;

TEST(TestDatabase, CreatesAndDropsItsOwnDatabase) {
  QString name;
  {
    TestDatabase db("support");
    name = db.name();
    db.Exec("CREATE TABLE t (a INT); INSERT INTO t VALUES (41), (1)");
    EXPECT_EQ(db.Scalar("SELECT SUM(a) FROM t"), "42");
  }
  TestDatabase other("support");
  EXPECT_EQ(other.Scalar(QString("SELECT COUNT(*) FROM information_schema.schemata WHERE schema_name='%1'").arg(name)), "0");
}

// Run alone by the test below, in a copy of this program without the server.
TEST(TestServerRequirement, Probe) {
  LEDVIK_REQUIRE_TEST_SERVER();
  EXPECT_TRUE(ledvik::test::TestServer().available);
}

TEST(TestServerRequirement, MissingServerFailsWhenRequiredAndShowsAsSkippedOtherwise) {
  struct Case {
    bool required;
    int exitCode;
    const char* mark;
  };
  const Case cases[] = {{true, 1, "[  FAILED  ] TestServerRequirement.Probe"},
                        {false, LEDVIK_TEST_SKIP_CODE, "[  SKIPPED ] TestServerRequirement.Probe"}};
  for (const Case& c : cases) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : env.keys())
      if (name.startsWith("LEDVIK_TEST_DB_")) env.remove(name);
    if (c.required) env.insert("LEDVIK_TEST_DB_REQUIRED", "1");
    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=TestServerRequirement.Probe"});
    ASSERT_TRUE(run.waitForFinished(60000));
    const QByteArray output = run.readAll();
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), c.exitCode) << output.toStdString();
    EXPECT_TRUE(output.contains(c.mark)) << output.toStdString();
  }
}
