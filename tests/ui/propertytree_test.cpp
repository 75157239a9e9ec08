/*
 * Exercises a property grid whose rows edit plain variables through pointers. The fixture
 * describes six fields, builds the tree from them and shows it; the tests then write values either
 * directly through SetFieldValue or through the editor widget that opens when a row becomes
 * current. Results are read back in two places, the cell text in column 1 and the bound variable,
 * so a refused value must leave both unchanged.
 */
#include "ui/PropertyTree.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "tests/support/MessageBoxRecorder.h"

using namespace ledvik;

namespace {

// Fields keeps the addresses of the members below, so an accepted edit shows up directly in days,
// color, share or choice. Their starting values are what the tests expect before the first edit.
struct TreeFixture : ::testing::Test {
  TVirtualPropertyTree tree;
  int days = 10;
  int fixedId = 7;
  QString note = "régi";
  int color = 0;
  double share = 50;
  int choice = 0;

  TreeFixture() {
    // The data pointer is untyped, so kind must agree with the variable's real type: fkFloat with
    // a double, fkString with a QString, and the others here with an int.
    auto add = [&](QString name, QString category, void* data, quint8 kind, int min, int max, bool readOnly = false) {
      TField f;
      f.Name = name;
      f.Category = category;
      f.Data = data;
      f.Kind = kind;
      f.MinValue = min;
      f.MaxValue = max;
      f.ReadOnly = readOnly;
      tree.Fields.append(f);
    };
    add("Napok", "Kedvezmények", &days, TField::fkInteger, 0, 31);
    add("Azonosító", "kedvezmények", &fixedId, TField::fkInteger, 0, 100, true);
    add("Megjegyzés", "Kedvezmények", &note, TField::fkString, 0, 0);
    add("Szín", "Megjelenés", &color, TField::fkColor, 0, 0);
    add("Arány", "Megjelenés", &share, TField::fkFloat, 0, 100);
    add("Mód", "Megjelenés", &choice, TField::fkEnumeration, 0, 0);
    tree.Fields.last().Items = {"Forint", "Nap", "Százalék"};
    // The rows come from Fields, so the tree is rebuilt only after the last field, including its
    // Items, is complete.
    tree.RebuildTree();
    tree.resize(400, 300);
    tree.show();
  }
  // Gives the value cell, column 1, of a field by its position inside its category, not by its
  // position in Fields. Row(0, 1) is Megjegyzés, the third field added, because Azonosító falls
  // into a category of its own.
  QModelIndex Row(int category, int field) {
    return tree.model()->index(field, 1, tree.model()->index(category, 0));
  }
};

}  // namespace

TEST_F(TreeFixture, CategoriesByExactTextInOrderOfFirstUse) {
  QAbstractItemModel* m = tree.model();
  ASSERT_EQ(m->rowCount(), 3);
  EXPECT_EQ(m->index(0, 0).data().toString(), "Kedvezmények");
  EXPECT_EQ(m->index(1, 0).data().toString(), "kedvezmények");
  EXPECT_EQ(m->index(2, 0).data().toString(), "Megjelenés");
  EXPECT_EQ(m->rowCount(m->index(0, 0)), 2);
  EXPECT_EQ(Row(0, 1).data().toString(), "régi");
  // The answer depends on the row: -2 for a category, 0 for the colour field Szín and -1 for the
  // number field Arány, which has no list to drop down.
  EXPECT_EQ(tree.DropDownKind(m->index(0, 0)), -2);
  EXPECT_EQ(tree.DropDownKind(Row(2, 0)), 0);
  EXPECT_EQ(tree.DropDownKind(Row(2, 1)), -1);
  // The search is as strict about case as the grouping, which keeps the two spellings that differ
  // only in their first letter apart.
  EXPECT_EQ(tree.FindCategory("KEDVEZMÉNYEK"), -1);
}

TEST_F(TreeFixture, ValueChecksRefuseWithTheirMessagesAndKeepTheVariable) {
  test::MessageBoxRecorder boxes;
  const struct {
    int category, field;
    const char* text;
    const char* message;  // "" when the value is taken
  } cases[] = {
      {0, 0, "12a", "12a is not a valid number"},
      {0, 0, "32", "Value must be between 0 and 31"},
      {0, 0, "-1", "Value must be between 0 and 31"},
      {0, 0, "31", ""},
      {2, 1, "100.01", "Value must be between 0 and 100"},
      {2, 1, "abc", "abc is not a valid number"},
      {2, 1, "99.5", ""},
      {2, 1, "12,25", ""},
  };
  // The cases run in order on the same variables, so each accepted value becomes the "before" of
  // the next. Both limits are inclusive: 31 is taken and 32 refused. A decimal comma is read like
  // a point, so "12,25" leaves share at 12.25.
  for (const auto& c : cases) {
    boxes.Clear();
    const QString before = Row(c.category, c.field).data().toString();
    // The call returns true for refused values too, so a refusal can be recognised only by the
    // warning box and the unchanged cell.
    EXPECT_TRUE(tree.SetFieldValue(Row(c.category, c.field), QString::fromUtf8(c.text)));
    if (*c.message) {
      ASSERT_EQ(boxes.Boxes().size(), 1u) << c.text;
      EXPECT_EQ(boxes.Boxes()[0].kind, BoxKind::Warning);
      EXPECT_EQ(boxes.Boxes()[0].caption, "Error");
      EXPECT_EQ(boxes.Boxes()[0].text, QString::fromUtf8(c.message));
      EXPECT_EQ(Row(c.category, c.field).data().toString(), before) << c.text;
    } else {
      EXPECT_TRUE(boxes.Boxes().empty()) << c.text;
    }
  }
  EXPECT_EQ(days, 31);
  EXPECT_DOUBLE_EQ(share, 12.25);
}

TEST_F(TreeFixture, ColourAndEnumerationTexts) {
  tree.SetFieldValue(Row(2, 0), " 255, 128,0");
  // Red is in the lowest byte: 255 + 128 * 256 + 0 * 65536 = 33023. The cell text is rebuilt from
  // the number, which evens out the spacing that was typed.
  EXPECT_EQ(color, 33023);
  EXPECT_EQ(Row(2, 0).data().toString(), "255, 128, 0");
  tree.SetFieldValue(Row(2, 2), "Százalék");
  EXPECT_EQ(choice, 2);
  tree.SetFieldValue(Row(2, 2), "százalék");
  EXPECT_EQ(choice, 2);
}

TEST_F(TreeFixture, EditorOpensOnFocusRevertsARefusedEntryAndSkipsReadOnlyRows) {
  test::MessageBoxRecorder boxes;
  // The current index is set in column 0, while the editor is looked up in column 1, where the
  // value is. This row is Azonosító, the read-only field.
  tree.setCurrentIndex(Row(1, 0).siblingAtColumn(0));
  EXPECT_EQ(tree.indexWidget(Row(1, 0)), nullptr);

  tree.setCurrentIndex(Row(0, 0).siblingAtColumn(0));
  auto* editor = qobject_cast<QLineEdit*>(tree.indexWidget(Row(0, 0)));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), "10");
  int newTexts = 0;
  QObject::connect(&tree, &TVirtualPropertyTree::NewText, [&] { ++newTexts; });
  editor->setText("12a");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(editor, &enter);
  QApplication::processEvents();
  EXPECT_EQ(boxes.Texts(), QStringList{"12a is not a valid number"});
  EXPECT_EQ(days, 10);
  // The signal comes once for the entry even though the value was refused, so a listener cannot
  // take it as proof of a change.
  EXPECT_EQ(newTexts, 1);

  tree.setCurrentIndex(Row(0, 0).siblingAtColumn(0));
  // The row may still be current after Return, and setting the same current index again reports no
  // change, so the editor is asked for explicitly. Its pointer is then fetched anew, since the
  // earlier widget may be gone.
  tree.ShowEditor(Row(0, 0));
  editor = qobject_cast<QLineEdit*>(tree.indexWidget(Row(0, 0)));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), "10");
  editor->setText("20");
  QApplication::sendEvent(editor, &enter);
  QApplication::processEvents();
  EXPECT_EQ(days, 20);

  tree.setCurrentIndex(tree.model()->index(0, 0));
  EXPECT_EQ(tree.indexWidget(tree.model()->index(0, 1)), nullptr);
}

TEST_F(TreeFixture, MovingTheFocusClosesTheOpenEditor) {
  const struct {
    int category, field;  // field -1: the category row
    const char* editor;   // object name of the editor that opens, "" for none
  } moves[] = {
      {0, 0, "edProperty"}, {0, -1, ""}, {2, 2, "cbProperty"}, {0, 1, "edProperty"}, {2, 0, "ceProperty"},
      {1, 0, ""}, {2, 1, "edProperty"}, {2, -1, ""},
  };
  for (const auto& move : moves) {
    const QModelIndex category = tree.model()->index(move.category, 0);
    tree.setCurrentIndex(move.field < 0 ? category : tree.model()->index(move.field, 0, category));
    QApplication::processEvents();
    QStringList open;
    // Only visible direct children of the viewport count, so an editor that is hidden but not yet
    // deleted is not taken for an open one.
    for (QWidget* w : tree.viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (w->isVisible() && w->objectName().endsWith("Property")) open << w->objectName();
    EXPECT_EQ(open, *move.editor ? QStringList{move.editor} : QStringList{}) << move.category << "/" << move.field;
  }
  // Leaving a row commits what its editor holds.
  tree.setCurrentIndex(Row(0, 0).siblingAtColumn(0));
  auto* editor = qobject_cast<QLineEdit*>(tree.indexWidget(Row(0, 0)));
  ASSERT_NE(editor, nullptr);
  editor->setText("15");
  tree.setCurrentIndex(tree.model()->index(2, 0));
  EXPECT_EQ(days, 15);
}
