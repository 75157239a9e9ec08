// The program's statements are built by the one statement builder. Qt's
// QString::arg substitutes into text an earlier arg inserted, so a statement
// text followed by .arg is a statement a value can rewrite; this test reads
// the program's sources and names every such place.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace {

const QStringList kProgramFolders = {"platform", "platform_ui", "core", "data", "ui",
                                     "invoicing", "accounts", "customers", "app", "tools"};

// The statement around position at: back to the previous ; { or }.
QString StatementBefore(const QString& source, qsizetype at) {
  qsizetype start = -1;
  for (QChar stop : {u';', u'{', u'}'}) start = std::max(start, source.lastIndexOf(stop, at));
  return source.mid(start + 1, at - start - 1);
}

QStringList ArgChainedStatements(const QString& path) {
  static const QRegularExpression literal(QStringLiteral(R"("(?:[^"\\\n]|\\.)*")"));
  static const QRegularExpression keyword(QStringLiteral(
      R"(\b(SELECT|INSERT INTO|UPDATE|DELETE FROM|REPLACE INTO|WHERE|VALUES|LOCK TABLE|ALTER TABLE|CREATE TABLE)\b)"));
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {path + QStringLiteral(": unreadable")};
  const QString source = QString::fromUtf8(file.readAll());
  QStringList found;
  for (qsizetype at = source.indexOf(QLatin1String(".arg(")); at >= 0;
       at = source.indexOf(QLatin1String(".arg("), at + 1)) {
    const QString statement = StatementBefore(source, at);
    for (auto m = literal.globalMatch(statement); m.hasNext();) {
      if (keyword.match(m.next().captured()).hasMatch()) {
        found << QStringLiteral("%1:%2").arg(path).arg(source.left(at).count(u'\n') + 1);
        break;
      }
    }
  }
  return found;
}

}  // namespace

TEST(StatementText, NoStatementIsAssembledByArg) {
  QStringList found;
  int files = 0;
  for (const QString& folder : kProgramFolders) {
    const QString root = QStringLiteral(LEDVIK_SOURCE_DIR "/") + folder;
    QDirIterator it(root, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      found << ArgChainedStatements(it.next());
      ++files;
    }
  }
  EXPECT_GT(files, 100);
  EXPECT_TRUE(found.isEmpty()) << "statements built by .arg:\n" << found.join(u'\n').toStdString();
}

TEST(StatementText, TheScanFindsAChainedStatement) {
  // A control: the scan must notice the pattern it is there for.
  QFile probe(QDir::temp().filePath(QStringLiteral("ledvik_statementtext_probe.cpp")));
  ASSERT_TRUE(probe.open(QIODevice::WriteOnly | QIODevice::Truncate));
  probe.write("void f() {\n  c.Execute(QStringLiteral(\"UPDATE t SET name = %1 \"\n"
              "    \"WHERE id = %2\").arg(name).arg(id));\n"
              "  Log(QStringLiteral(\"%1 sor\").arg(n));\n}\n");
  probe.close();
  const QStringList found = ArgChainedStatements(probe.fileName());
  probe.remove();
  EXPECT_EQ(found.size(), 2);  // both .arg of the statement, not the log line
}
