#pragma once
// A two-column property grid: names grouped under category rows in column 0,
// values in column 1, edited in place by an editor that suits the kind (text,
// a read-only list, a colour field with a picker). The grid owns no values:
// each TField points at a variable of the caller, which the grid reads and
// writes. Integer and float entries outside their bounds, or not numbers, are
// refused with a warning box and the variable is left as it was.
#include <QList>
#include <QStringList>
#include <QTreeView>
#include <functional>

namespace ledvik {

struct TField {
  enum Kind : quint8 { fkInteger = 0, fkString = 1, fkEnumeration = 2, fkColor = 3, fkFloat = 4 };

  QString Name;
  QString Category;
  // int* for integer, enumeration (an index into Items) and colour (red in the
  // lowest byte); QString* for string; double* for float.
  void* Data = nullptr;
  quint8 Kind = fkInteger;
  bool ReadOnly = false;
  QStringList Items;
  int MinValue = 0;
  int MaxValue = 0;
  // String fields: characters the editor takes (LimitToColumn); 0, no limit.
  int MaxLength = 0;
  int Tag = 0;  // the caller's own
};

class TPropertyTreeModel;

class TVirtualPropertyTree : public QTreeView {
  Q_OBJECT
 public:
  explicit TVirtualPropertyTree(QWidget* parent = nullptr);

  // The caller fills Fields, then calls RebuildTree; every later change of
  // Fields is followed by RebuildTree.
  QList<TField> Fields;

  void RebuildTree();
  int FindCategory(const QString& name) const;
  // The field of a field row (either column); none for a category row.
  TField* FieldOfNode(const QModelIndex& row) const;
  // -2 for a category row, 0 for an enumeration or colour field, -1 otherwise.
  int DropDownKind(const QModelIndex& row) const;
  static QString FieldValueText(const TField& field);
  // "r, g, b" -> r + g * 256 + b * 65536.
  static int ColorFromText(const QString& text);
  // Stores the parsed text in the field's variable, or shows why it cannot;
  // always true.
  bool SetFieldValue(const QModelIndex& row, const QString& text);
  // Opens the editor that suits the row's field, or closes any open editor.
  void ShowEditor(const QModelIndex& row);

  // Called after the grid computed a cell's text, so the caller can change it.
  std::function<void(const QModelIndex& row, int column, QString& text)> OnGetText;

 signals:
  // After an edited value was handed to SetFieldValue.
  void NewText(const QModelIndex& row, const QString& text);

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  friend class TPropertyTreeModel;
  struct TCategory {
    QString Name;
    QList<int> Fields;  // indices into Fields, in order
  };
  QList<TCategory> FCategories;
  TPropertyTreeModel* FModel;
};

}  // namespace ledvik
