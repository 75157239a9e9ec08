// The layers point one way, down: platform, core, data, ui, the window
// folders (customers, invoicing, accounts, incoming, lowest first), app. The
// libraries link that way, but every target sees the whole source root and
// Qt's include root, so an upward include would still compile; this test reads
// the program's sources and names every include a folder may not use.
// Statements and transactions belong to data/: the window folders and ui/
// include neither the statement builder nor the guards, and hold no statement
// text of their own.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace {

struct TFolderRule {
  QString folder;
  QStringList forbidden;  // include prefixes
};

// Folder → the include prefixes it may not use.
const QList<TFolderRule>& Rules() {
  static const QStringList windows = {"invoicing/", "accounts/", "customers/", "incoming/", "app/", "tools/"};
  static const QStringList widgets = {"QtWidgets/", "QtPrintSupport/"};
  static const QStringList statements = {"core/db/SqlBuilder.h", "core/db/DbGuards.h"};
  static const QStringList top = {"app/", "tools/"};
  // The window folders as they stack, lowest first: each may include the ones
  // before it, never one after it.
  static const QStringList stack = {"customers", "invoicing", "accounts", "incoming"};
  const auto above = [](const QString& folder) {
    QStringList higher;
    for (qsizetype i = stack.indexOf(folder) + 1; i < stack.size(); ++i) higher << stack[i] + u'/';
    return higher;
  };
  static const QList<TFolderRule> rules = {
      {"platform", QStringList{"platform_ui/", "core/", "data/", "ui/"} + windows + widgets},
      {"platform_ui", QStringList{"core/", "data/", "ui/"} + windows},
      {"core", QStringList{"platform_ui/", "data/", "ui/"} + windows + widgets},
      {"data", QStringList{"platform_ui/", "ui/"} + windows + widgets},
      {"ui", windows + statements},
      {"customers", top + statements + above("customers")},
      {"invoicing", top + statements + above("invoicing")},
      {"accounts", top + statements + above("accounts")},
      {"incoming", top + statements + above("incoming")},
      {"app", QStringList{"tools/"} + statements},
      {"tools", QStringList{"platform_ui/", "data/", "ui/", "invoicing/", "accounts/", "customers/", "incoming/", "app/"}},
  };
  return rules;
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

// Window folders and ui/, which ask data/ for what they show and store.
bool IsWindowCode(const QString& file) {
  static const QStringList folders = {"ui", "invoicing", "accounts", "customers", "incoming", "app"};
  return folders.contains(file.section(u'/', 0, 0));
}

// Statement text in window code: a string literal that opens with a
// statement's verb in any case, or a statement, fragment or guard of the
// builder made there. Comments do not count. A verb written as the first word
// of a sentence ("Select a folder") is text, unless the literal goes on with a
// statement's keyword written as one ("Insert Into", "Delete From", "Update x Set").
QList<TFinding> StatementTexts(const QString& file, const QString& source) {
  static const QRegularExpression comment(QStringLiteral(R"(//[^\n]*)"));
  static const QRegularExpression verb(
      QStringLiteral(R"re("\s*(?:(SELECT|INSERT|UPDATE|DELETE|REPLACE|SHOW|CALL)|(LOCK)\s+TABLES|(START)\s+TRANSACTION)\s)re"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression builder(QStringLiteral(R"(\b(TSql|Sql|SqlText|SqlIdent|TTransaction|TTableLock)\b)"));
  static const QRegularExpression sentenceWord(QStringLiteral(R"(^\p{Lu}\p{Ll}+$)"));
  static const QRegularExpression literalRest(QStringLiteral(R"((?:[^"\\]|\\.)*)"));
  static const QRegularExpression keyword(
      QStringLiteral(R"(\b(Into|From|Set|Where|Values|Tables|Transaction|INTO|FROM|SET|WHERE|VALUES|TABLES|TRANSACTION)\b)"));
  const auto isStatement = [](const QRegularExpressionMatch& m, const QString& code) {
    const int word = m.hasCaptured(1) ? 1 : m.hasCaptured(2) ? 2 : 3;
    if (!sentenceWord.match(m.captured(word)).hasMatch()) return true;
    const QString rest = literalRest
                             .match(code, m.capturedEnd(word), QRegularExpression::NormalMatch,
                                    QRegularExpression::AnchorAtOffsetMatchOption)
                             .captured(0);
    return keyword.match(rest).hasMatch();
  };
  QList<TFinding> found;
  const QStringList lines = source.split(u'\n');
  for (int i = 0; i < lines.size(); ++i) {
    const QString code = QString(lines[i]).remove(comment);
    QString text;
    if (const auto m = builder.match(code); m.hasMatch()) text = m.captured(0);
    for (auto it = verb.globalMatch(code); text.isEmpty() && it.hasNext();)
      if (const auto m = it.next(); isStatement(m, code)) text = m.captured(0).trimmed();
    if (!text.isEmpty()) found.push_back({file, i + 1, text});
  }
  return found;
}

QList<TFinding> ScanTree(int* files, bool statements = false) {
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
      const QString relative = path.mid(root.size()), source = QString::fromUtf8(file.readAll());
      if (!statements)
        found << ForbiddenIncludes(relative, source);
      else if (IsWindowCode(relative))
        found << StatementTexts(relative, source);
      ++*files;
    }
  }
  return found;
}

}  // namespace

TEST(IncludeRules, EveryFolderIncludesOnlyWhatLiesBelowIt) {
  int files = 0;
  QStringList broken;
  for (const TFinding& f : ScanTree(&files)) broken << f.Text();
  EXPECT_GT(files, 300);
  EXPECT_TRUE(broken.isEmpty()) << "includes against the layers:\n" << broken.join(u'\n').toStdString();
}

TEST(IncludeRules, WindowCodeHoldsNoStatementText) {
  int files = 0;
  QStringList found;
  for (const TFinding& f : ScanTree(&files, true)) found << f.Text();
  EXPECT_GT(files, 300);
  EXPECT_TRUE(found.isEmpty()) << "statements outside data/:\n" << found.join(u'\n').toStdString();
  // A control: what the scan is there to notice, and what it leaves alone.
  struct Case {
    const char* file;
    const char* source;
    int found;
  } cases[] = {
      {"ui/Planted.cpp", "  c.Select(\"SELECT id FROM users\");\n", 1},
      {"invoicing/Planted.cpp", "  (void)c.Execute(Sql(\"DELETE FROM inv_cache WHERE id = %1\", {id}));\n", 1},
      {"accounts/Planted.cpp", "  TTransaction transaction(c);\n  const TSql part(\" WHERE x = 1\");\n", 2},
      {"customers/Planted.cpp", "  h.Execute(\n      \"  UPDATE clients SET name = 'x'\");\n", 1},
      {"ui/Planted.cpp", "// Sql(\"SELECT in a comment\")\n  label->setText(\"Select a row\");\n", 0},
      {"ui/Planted.cpp", "  ShowInfo(\"Updated the list\"); // UPDATE\n  TSqlite* none = nullptr;\n", 0},
      // Statements in any case; a sentence that opens with a verb stays text.
      {"ui/Planted.cpp", "  c.Select(\"select id from users\");\n", 1},
      {"invoicing/Planted.cpp", "  const QString q = \"Insert Into inv_cache (id) VALUES (1)\";\n", 1},
      {"accounts/Planted.cpp", "  Run(\"delete from payments\");\n  Run(\"Update clients Set name = 'x'\");\n", 2},
      {"customers/Planted.cpp", "  Run(\"Lock Tables inv_cache WRITE\");\n  Run(\"Select * From clients\");\n", 2},
      {"incoming/Planted.cpp", "  Ask(\"Select a folder\");\n  Ask(\"Delete the rows from the list?\");\n  Ask(\"Lock tables\");\n", 0},
      {"app/Planted.cpp", "  const QString sql = Text(\"Show all\"), from = Values(Set());\n", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StatementTexts(QString::fromLatin1(c.file), QString::fromLatin1(c.source)).size(), c.found) << c.source;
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
      {"app/Planted.cpp", "#include \"incoming/IncomingWindows.h\"\n#include \"core/db/DbGuards.h\"\n", 1},
      // The window folders stack customers, invoicing, accounts, incoming: none includes one above it.
      {"customers/Planted.cpp", "#include \"invoicing/InvForm.h\"\n#include \"incoming/IncomingWindows.h\"\n", 2},
      {"customers/Planted.h", "#include \"customers/PartnersForm.h\"\n#include \"ui/MainForm.h\"\n", 0},
      {"invoicing/Planted.cpp", "#include \"accounts/FrmBefiz.h\"\n#include \"customers/PartnersForm.h\"\n", 1},
      {"accounts/Planted.h", "#include \"incoming/BejovoListaForm.h\"\n#include \"invoicing/InvoicingWindows.h\"\n", 1},
      {"incoming/Planted.cpp",
       "#include \"accounts/FrmBefiz.h\"\n#include \"invoicing/InvoicingWindows.h\"\n#include \"customers/PartnersForm.h\"\n", 0},
  };
  for (const Case& c : cases) {
    const QList<TFinding> found = ForbiddenIncludes(QString::fromLatin1(c.file), QString::fromLatin1(c.source));
    EXPECT_EQ(found.size(), c.found) << c.file;
  }
  EXPECT_EQ(ForbiddenIncludes("invoicing/PreviewEdits.cpp", "#include \"core/db/SqlBuilder.h\"\n").size(), 1);
}
