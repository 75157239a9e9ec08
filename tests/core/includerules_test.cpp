// The layers point one way, down: platform, core, data, ui, the window
// folders, app. The libraries link that way, but every target sees the whole
// source root and Qt's include root, so an upward include would still
// compile; this test reads the program's sources and names every include a
// folder may not use. Statements and transactions belong to data/: the
// window folders and ui/ do not include the statement builder or the guards,
// except the files still listed below, which only ever shrink.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace {

struct TFolderRule {
  QString folder;
  QStringList forbidden;  // include prefixes
};

// Folder → the include prefixes it may not use.
const QList<TFolderRule>& Rules() {
  static const QStringList windows = {"invoicing/", "accounts/", "customers/", "app/", "tools/"};
  static const QStringList widgets = {"QtWidgets/", "QtPrintSupport/"};
  static const QStringList statements = {"core/db/SqlBuilder.h", "core/db/DbGuards.h"};
  static const QStringList top = {"app/", "tools/"};
  static const QList<TFolderRule> rules = {
      {"platform", QStringList{"platform_ui/", "core/", "data/", "ui/"} + windows + widgets},
      {"platform_ui", QStringList{"core/", "data/", "ui/"} + windows},
      {"core", QStringList{"platform_ui/", "data/", "ui/"} + windows + widgets},
      {"data", QStringList{"platform_ui/", "ui/"} + windows + widgets},
      {"ui", windows + statements},
      {"invoicing", top + statements},
      {"accounts", top + statements},
      {"customers", top + statements},
      {"tools", QStringList{"platform_ui/", "data/", "ui/", "invoicing/", "accounts/", "customers/", "app/"}},
  };
  return rules;
}

// Window code that still runs its own statements: file → the header it may
// still include. An entry goes when its statements move into their data unit.
const QSet<QString>& StatementAllowance() {
  static const QSet<QString> allowed = {
      "ui/PenztarForm.cpp:core/db/SqlBuilder.h",
      "ui/MainForm.cpp:core/db/SqlBuilder.h",
      "ui/InvSettingsForm.cpp:core/db/SqlBuilder.h",
      "ui/StartUp.cpp:core/db/SqlBuilder.h",
      "invoicing/PreviewEdits.cpp:core/db/DbGuards.h",
      "invoicing/PreviewEdits.cpp:core/db/SqlBuilder.h",
      "invoicing/InvTetelForm.cpp:core/db/SqlBuilder.h",
      "invoicing/AutoInvFinalize.cpp:core/db/SqlBuilder.h",
      "invoicing/AutoInvStorno.cpp:core/db/DbGuards.h",
      "invoicing/AutoInvStorno.cpp:core/db/SqlBuilder.h",
      "accounts/AtvezetesekForm.cpp:core/db/SqlBuilder.h",
  };
  return allowed;
}

struct TFinding {
  QString file;  // relative to the source root
  int line = 0;
  QString include;
  QString Text() const { return QStringLiteral("%1:%2: %3").arg(file, QString::number(line), include); }
};

// The forbidden includes of one source text; file is its path below the
// source root, whose first folder picks the rule. A "../" include always counts.
QList<TFinding> ForbiddenIncludes(const QString& file, const QString& source) {
  static const QRegularExpression include(QStringLiteral(R"(^[ \t]*#[ \t]*include[ \t]*[<"]([^>"]+)[>"])"),
                                          QRegularExpression::MultilineOption);
  const QString folder = file.section(u'/', 0, 0);
  QStringList forbidden;
  for (const TFolderRule& rule : Rules())
    if (rule.folder == folder) forbidden = rule.forbidden;
  QList<TFinding> found;
  for (auto m = include.globalMatch(source); m.hasNext();) {
    const auto match = m.next();
    const QString target = match.captured(1);
    const bool bad = target.startsWith(QLatin1String("../")) ||
                     std::any_of(forbidden.begin(), forbidden.end(),
                                 [&](const QString& prefix) { return target.startsWith(prefix); });
    if (bad) found.push_back({file, int(source.left(match.capturedStart()).count(u'\n')) + 1, target});
  }
  return found;
}

QList<TFinding> ScanTree(int* files) {
  QList<TFinding> found;
  const QString root = QStringLiteral(LEDVIK_SOURCE_DIR "/");
  for (const TFolderRule& rule : Rules()) {
    QDirIterator it(root + rule.folder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) {
        found.push_back({path.mid(root.size()), 0, QStringLiteral("unreadable")});
        continue;
      }
      found << ForbiddenIncludes(path.mid(root.size()), QString::fromUtf8(file.readAll()));
      ++*files;
    }
  }
  return found;
}

bool Allowed(const TFinding& f) { return StatementAllowance().contains(f.file + u':' + f.include); }

}  // namespace

TEST(IncludeRules, EveryFolderIncludesOnlyWhatLiesBelowIt) {
  int files = 0;
  QStringList broken;
  QSet<QString> stillUsed;
  for (const TFinding& f : ScanTree(&files)) {
    if (Allowed(f))
      stillUsed.insert(f.file + u':' + f.include);
    else
      broken << f.Text();
  }
  EXPECT_GT(files, 300);
  EXPECT_TRUE(broken.isEmpty()) << "includes against the layers:\n" << broken.join(u'\n').toStdString();
  // The allowance only shrinks: an entry whose include is gone is struck off.
  QStringList stale;
  for (const QString& entry : StatementAllowance())
    if (!stillUsed.contains(entry)) stale << entry;
  EXPECT_TRUE(stale.isEmpty()) << "no longer included, strike from the list:\n" << stale.join(u'\n').toStdString();
}

TEST(IncludeRules, APlantedUpwardIncludeIsFound) {
  // A control: each rule must notice the include it is there for.
  struct Case {
    const char* file;
    const char* source;
    int found;
  } cases[] = {
      {"core/Planted.cpp", "#include \"core/Log.h\"\n#include \"data/Payments.h\"\n", 1},
      {"core/db/Planted.h", "#  include <ui/MainForm.h>\n", 1},
      {"data/Planted.cpp", "#include <QtWidgets/QWidget>\n#include \"accounts/AccountForm.h\"\n", 2},
      {"platform/Planted.cpp", "#include \"core/Log.h\"\n", 1},
      {"ui/Planted.cpp", "#include \"invoicing/AutoInvForm.h\"\n#include \"data/MySQLHandler.h\"\n", 1},
      {"invoicing/Planted.cpp", "#include \"core/db/DbGuards.h\"\n#include \"core/db/Sql.h\"\n", 1},
      {"accounts/Planted.cpp", "#include \"../data/Payments.h\"\n", 1},
      {"customers/Planted.cpp", "// #include \"core/db/SqlBuilder.h\" in a comment\n", 0},
  };
  for (const Case& c : cases) {
    const QList<TFinding> found = ForbiddenIncludes(QString::fromLatin1(c.file), QString::fromLatin1(c.source));
    EXPECT_EQ(found.size(), c.found) << c.file;
    for (const TFinding& f : found) EXPECT_FALSE(Allowed(f)) << f.Text().toStdString();
  }
  // The allowance names files, not folders: the same include elsewhere counts.
  EXPECT_EQ(ForbiddenIncludes("invoicing/PreviewEdits.cpp", "#include \"core/db/SqlBuilder.h\"\n").size(), 1);
  EXPECT_TRUE(Allowed({"invoicing/PreviewEdits.cpp", 1, "core/db/SqlBuilder.h"}));
}
