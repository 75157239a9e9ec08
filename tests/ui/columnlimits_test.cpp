// Editors of a text column stop at the column's width: a plain line editor and
// the property tree's text editor, against a VARCHAR(5) column.
#include "ui/ColumnLimits.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "core/db/MySQLConnection.h"
#include "data/ColumnWidths.h"
#include "ui/PropertyTree.h"
#include "tests/support/TestConnection.h"

namespace ledvik {
namespace {

void CreateLimitTable(const test::TestDatabase& db) {
  db.Exec("CREATE TABLE limits (code VARCHAR(5), amount INT) DEFAULT CHARSET=latin2");
}

// Typed one key at a time as a keyboard would send it (QTest's own typing
// knows only ASCII).
void Type(QWidget* editor, const QString& text) {
  for (QChar ch : text) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(editor, &key);
  }
}

class ColumnLimitsTest : public test::SharedDatabaseTest<CreateLimitTable> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    ForgetColumnWidths();
  }
  void TearDown() override { ForgetColumnWidths(); }
};

TEST_F(ColumnLimitsTest, TheLineEditorRefusesTheSixthCharacter) {
  struct Case {
    const char* column;
    QString typed;
    QString kept;
  };
  const Case cases[] = {
      {"code", "abcdef", "abcde"},
      {"code", "őűőűőű", "őűőűő"},      // characters, not bytes
      {"amount", "abcdef", "abcdef"},   // no text column: no limit
      {"missing", "abcdef", "abcdef"},  // unknown: no limit, the save still checks
  };
  for (const Case& c : cases) {
    QLineEdit edit;
    LimitToColumn(&edit, conn, "limits", c.column);
    Type(&edit, c.typed);
    EXPECT_EQ(edit.text(), c.kept) << c.column;
  }
}

TEST_F(ColumnLimitsTest, ThePropertyTreesTextEditorRefusesTheSixthCharacter) {
  QString code = "ab";
  QString free = "ab";
  TVirtualPropertyTree tree;
  for (QString* data : {&code, &free}) {
    TField f;
    f.Name = data == &code ? "Kód" : "Szabad";
    f.Category = "Adatok";
    f.Data = data;
    f.Kind = TField::fkString;
    tree.Fields.append(f);
  }
  LimitToColumn(tree.Fields[0], conn, "limits", "code");
  tree.RebuildTree();
  tree.resize(400, 300);
  tree.show();
  for (int row : {0, 1}) {
    const QModelIndex value = tree.model()->index(row, 1, tree.model()->index(0, 0));
    tree.setCurrentIndex(value.siblingAtColumn(0));
    auto* editor = qobject_cast<QLineEdit*>(tree.indexWidget(value));
    ASSERT_NE(editor, nullptr) << row;
    editor->end(false);  // the editor opens with its text selected
    Type(editor, "cdef");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    QApplication::processEvents();
  }
  EXPECT_EQ(code, "abcde");
  EXPECT_EQ(free, "abcdef");
}

}  // namespace
}  // namespace ledvik
