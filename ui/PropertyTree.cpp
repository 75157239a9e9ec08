/*
 * Shows the caller's variables as a two-level tree and writes edited text back into them.
 * RebuildTree groups the entries of Fields into categories that hold positions in that list; the
 * model and the delegate keep no values and reach a field through FieldOfNode. An edit starts in
 * currentChanged, which has ShowEditor open the delegate's editor, and returns through
 * setModelData and SetFieldValue into the variable. The variables must live as long as the tree
 * shows them.
 */
#include "ui/PropertyTree.h"

#include <QAbstractItemModel>
#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QToolButton>

#include "core/Basics.h"
#include "core/Log.h"
#include "core/MessageBoxes.h"
#include "ui/VclCompat.h"

namespace ledvik {

namespace {

// Internal id of a category row. A field row carries its category's row plus one, so the fields of
// category 2 have id 3 and no field can have id 0.
constexpr quintptr kCategoryRow = 0;

// The grid's refusals are warnings captioned "Error", as its users know them.
void ShowValueError(const QString& text) {
  // With no presenter installed the refusal goes to the log, so it still leaves a trace.
  if (MessageBoxPresenter* boxes = CurrentMessageBoxPresenter())
    boxes->Present(BoxKind::Warning, QStringLiteral("Error"), text);
  else
    Log(QStringLiteral("<PropertyTree>: ") + text);
}

// Red is the lowest byte: 0x0080FF gives "255, 128, 0". ColorFromText reads this form back.
QString ColorText(int color) {
  return QStringLiteral("%1, %2, %3").arg(color & 0xFF).arg((color >> 8) & 0xFF).arg((color >> 16) & 0xFF);
}

// Operators type floats with either separator.
bool ReadFloat(const QString& text, double& value) {
  // The point is tried first, the comma only when that parse fails.
  return TryStrToFloat(text, value, u'.') || TryStrToFloat(text, value, u',');
}

// The colour field: a read-only text of the three components and a button
// that opens the colour dialog.
class TVTPropertyColor : public QWidget {
 public:
  explicit TVTPropertyColor(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(18, 0, 0, 0);
    layout->setSpacing(0);
    FEdit = new QLineEdit(this);
    FEdit->setObjectName(QStringLiteral("edColor"));
    FEdit->setFrame(false);
    FEdit->setReadOnly(true);
    FButton = new QToolButton(this);
    FButton->setObjectName(QStringLiteral("btnColor"));
    FButton->setText(QStringLiteral("..."));
    FButton->setFixedWidth(18);
    layout->addWidget(FEdit, 1);
    layout->addWidget(FButton);
    connect(FButton, &QToolButton::clicked, this, [this] {
      const QColor chosen = QColorDialog::getColor(VclColor(quint32(FColor)), this);
      // A cancelled dialog returns an invalid colour; the field then keeps its value and nothing
      // is committed.
      if (!chosen.isValid()) return;
      SetColor(int(ColorToVcl(chosen)));
      if (OnCommitted) OnCommitted();
    });
  }
  // Sets the number and its text together and does not commit, so setEditorData can fill the field
  // without triggering a write back.
  void SetColor(int color) {
    FColor = color;
    FEdit->setText(ColorText(color));
  }
  QString Text() const { return FEdit->text(); }

  // Set by the delegate after construction and called once a colour was picked; the delegate turns
  // it into commitData.
  std::function<void()> OnCommitted;

 private:
  int FColor = 0;
  QLineEdit* FEdit;
  QToolButton* FButton;
};

}  // namespace

// Presents FCategories as rows without keeping nodes of its own: each index is worked out from a
// row number and the internal id. An index is therefore a position, not a lasting handle on a
// field, and means something else once the categories are rebuilt.
class TPropertyTreeModel : public QAbstractItemModel {
 public:
  explicit TPropertyTreeModel(TVirtualPropertyTree* tree) : QAbstractItemModel(tree), FTree(tree) {}

  void Reset() {
    beginResetModel();
    endResetModel();
  }

  QModelIndex index(int row, int column, const QModelIndex& parent) const override {
    if (row < 0 || column < 0 || column > 1) return {};
    if (!parent.isValid()) {
      if (row >= FTree->FCategories.size()) return {};
      return createIndex(row, column, kCategoryRow);
    }
    // Fields have no children, so a field as parent gives an invalid index.
    if (parent.internalId() != kCategoryRow) return {};
    if (row >= FTree->FCategories[parent.row()].Fields.size()) return {};
    return createIndex(row, column, quintptr(parent.row()) + 1);
  }

  QModelIndex parent(const QModelIndex& child) const override {
    if (!child.isValid() || child.internalId() == kCategoryRow) return {};
    // Undoes the plus one of index(). The parent is given in column 0, the column that has the
    // children.
    return createIndex(int(child.internalId() - 1), 0, kCategoryRow);
  }

  int rowCount(const QModelIndex& parent) const override {
    if (!parent.isValid()) return int(FTree->FCategories.size());
    // By Qt's convention only column 0 has children, so a category's value cell reports none.
    if (parent.internalId() != kCategoryRow || parent.column() != 0) return 0;
    return int(FTree->FCategories[parent.row()].Fields.size());
  }

  int columnCount(const QModelIndex&) const override { return 2; }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    // Null for a category row; the branches below tell the two row types apart by it.
    const TField* field = FTree->FieldOfNode(index);
    switch (role) {
      case Qt::DisplayRole:
      case Qt::EditRole: {
        QString text;
        if (!field)
          text = index.column() == 0 ? FTree->FCategories[index.row()].Name : QString();
        else
          text = index.column() == 0 ? field->Name : TVirtualPropertyTree::FieldValueText(*field);
        // The hook changes only the displayed text; EditRole keeps the text of the variable
        // itself.
        if (role == Qt::DisplayRole && FTree->OnGetText) FTree->OnGetText(index, index.column(), text);
        return text;
      }
      case Qt::FontRole:
        if (!field) {
          QFont font = FTree->font();
          font.setBold(true);
          return font;
        }
        return {};
      case Qt::DecorationRole:
        if (field && index.column() == 1 && field->Kind == TField::fkColor && field->Data) {
          QPixmap swatch(12, 12);
          swatch.fill(VclColor(quint32(*static_cast<int*>(field->Data))));
          QPainter painter(&swatch);
          painter.setPen(Qt::black);
          // drawRect outlines one pixel more than the size it is given, so 11 by 11 borders the
          // whole 12 by 12 swatch.
          painter.drawRect(0, 0, 11, 11);
          return swatch;
        }
        return {};
      default:
        return {};
    }
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const TField* field = FTree->FieldOfNode(index);
    // edit() refuses a cell without this flag, so category rows, name cells and read-only fields
    // never get an editor.
    if (field && !field->ReadOnly && index.column() == 1) flags |= Qt::ItemIsEditable;
    return flags;
  }

 private:
  TVirtualPropertyTree* FTree;
};

namespace {

// Creates the editor for a field's kind, fills it and hands its content back. Values travel as
// text both ways, which keeps parsing and range checks in one place, SetFieldValue.
class TPropertyDelegate : public QStyledItemDelegate {
 public:
  explicit TPropertyDelegate(TVirtualPropertyTree* tree) : QStyledItemDelegate(tree), FTree(tree) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const TField* field = FTree->FieldOfNode(index);
    if (!field || field->ReadOnly) return nullptr;
    switch (field->Kind) {
      case TField::fkEnumeration: {
        auto* combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("cbProperty"));
        combo->setEditable(false);
        combo->addItems(field->Items);
        // activated fires for the user's choice and not for setCurrentIndex, so filling the list
        // in setEditorData commits nothing. The cast is needed because createEditor is const while
        // the commitData signal is not.
        connect(combo, &QComboBox::activated, this, [this, combo] {
          emit const_cast<TPropertyDelegate*>(this)->commitData(combo);
        });
        return combo;
      }
      case TField::fkColor: {
        auto* color = new TVTPropertyColor(parent);
        color->setObjectName(QStringLiteral("ceProperty"));
        // The dialog's choice commits at once; the field stays open.
        color->OnCommitted = [this, color] { emit const_cast<TPropertyDelegate*>(this)->commitData(color); };
        return color;
      }
      default: {
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("edProperty"));
        edit->setFrame(false);
        // 0 must not reach setMaxLength: the line edit would then take no characters at all.
        if (field->Kind == TField::fkString && field->MaxLength > 0) edit->setMaxLength(field->MaxLength);
        return edit;
      }
    }
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    const TField* field = FTree->FieldOfNode(index);
    if (!field) return;
    const QString text = TVirtualPropertyTree::FieldValueText(*field);
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      combo->setCurrentIndex(field->Items.indexOf(text));
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
      edit->setText(text);
    } else if (auto* color = dynamic_cast<TVTPropertyColor*>(editor)) {
      // TVTPropertyColor has no Q_OBJECT macro, so it is recognised by dynamic_cast and not by
      // qobject_cast.
      color->SetColor(*static_cast<int*>(field->Data));
    }
  }

  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    const TField* field = FTree->FieldOfNode(index);
    if (!field) return;
    QString text;
    if (auto* combo = qobject_cast<QComboBox*>(editor))
      text = combo->currentText();
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
      text = edit->text();
    else if (auto* color = dynamic_cast<TVTPropertyColor*>(editor))
      text = color->Text();
    // Leaving a row commits its editor even when nothing was typed; unchanged text stops here,
    // with no write and no NewText.
    if (text == TVirtualPropertyTree::FieldValueText(*field)) return;
    // The variable is written before the signal, so a NewText handler already reads the new value.
    // The signal carries the entered text even when SetFieldValue refused it.
    FTree->SetFieldValue(index, text);
    emit FTree->NewText(index, text);
    // A refused entry shows the stored value again.
    setEditorData(editor, index);
    FTree->update(index);
  }

  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
    editor->setGeometry(option.rect);
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    // Inside the text, Up and Down move the cursor like Left and Right.
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(object)) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
        QKeyEvent moved(QEvent::KeyPress, key->key() == Qt::Key_Up ? Qt::Key_Left : Qt::Key_Right,
                        key->modifiers());
        static_cast<QLineEdit*>(object)->event(&moved);
        // Consumes the original key, so neither the base class nor the line edit handles it a
        // second time.
        return true;
      }
    }
    return QStyledItemDelegate::eventFilter(object, event);
  }

 private:
  TVirtualPropertyTree* FTree;
};

}  // namespace

TVirtualPropertyTree::TVirtualPropertyTree(QWidget* parent) : QTreeView(parent) {
  FModel = new TPropertyTreeModel(this);
  setModel(FModel);
  setItemDelegate(new TPropertyDelegate(this));
  header()->hide();
  header()->setStretchLastSection(true);
  header()->setMinimumSectionSize(10);
  header()->resizeSection(0, 80);
  header()->resizeSection(1, 229);
  setIndentation(0);
  setRootIsDecorated(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Qt's own triggers are off, so a double click or F2 opens nothing; editors open through
  // ShowEditor.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setAllColumnsShowFocus(true);
  setUniformRowHeights(true);
  setStyleSheet(QStringLiteral("QTreeView { gridline-color: #C0C0C0; }"));
}

// Categories appear in the order of their first field: fields of categories A, B, A give A the
// positions 0 and 2 and B the position 1.
void TVirtualPropertyTree::RebuildTree() {
  // The open editor goes first and its text is dropped, not committed: Fields may already have
  // changed, and its row could now name another field.
  if (QWidget* editor = indexWidget(currentIndex().siblingAtColumn(1))) closeEditor(editor, QAbstractItemDelegate::NoHint);
  clearSelection();
  FCategories.clear();
  for (int i = 0; i < Fields.size(); ++i) {
    const int at = FindCategory(Fields[i].Category);
    if (at < 0)
      FCategories.append({Fields[i].Category, {i}});
    else
      FCategories[at].Fields.append(i);
  }
  FModel->Reset();
  // A model reset collapses the view, so the categories are opened again.
  expandAll();
  resizeColumnToContents(0);
}

// The comparison is exact and case-sensitive, so "Page" and "page" become two categories.
int TVirtualPropertyTree::FindCategory(const QString& name) const {
  for (int i = 0; i < FCategories.size(); ++i)
    if (FCategories[i].Name == name) return i;
  return -1;
}

// The id minus one picks the category, the row picks an entry of its list, and that entry is the
// position in Fields. The bounds checks catch an index that no longer fits after a rebuild; one
// that still fits yields whichever field now has that place. The pointer leads into Fields and
// holds until that list changes.
TField* TVirtualPropertyTree::FieldOfNode(const QModelIndex& row) const {
  if (!row.isValid() || row.model() != FModel || row.internalId() == kCategoryRow) return nullptr;
  const int category = int(row.internalId() - 1);
  if (category >= FCategories.size() || row.row() >= FCategories[category].Fields.size()) return nullptr;
  return const_cast<TField*>(&Fields[FCategories[category].Fields[row.row()]]);
}

int TVirtualPropertyTree::DropDownKind(const QModelIndex& row) const {
  const TField* field = FieldOfNode(row);
  if (!field) return -2;
  return field->Kind == TField::fkEnumeration || field->Kind == TField::fkColor ? 0 : -1;
}

// Gives the text for both display and editing. setModelData compares an entry with it to detect a
// change, so the editors must produce the same form.
QString TVirtualPropertyTree::FieldValueText(const TField& field) {
  if (!field.Data) return {};
  switch (field.Kind) {
    case TField::fkInteger: return QString::number(*static_cast<int*>(field.Data));
    case TField::fkString: return *static_cast<QString*>(field.Data);
    // value() answers an empty text for a position outside Items, where operator[] would be out of
    // range.
    case TField::fkEnumeration: return field.Items.value(*static_cast<int*>(field.Data));
    case TField::fkColor: return ColorText(*static_cast<int*>(field.Data));
    case TField::fkFloat: return FloatToGeneralText(*static_cast<double*>(field.Data), u',');
    default: return {};
  }
}

// A missing or unreadable part counts as 0: "255, 128" gives 255 + 128 * 256 = 33023. Parts are
// not limited here, so each is expected to be 0 to 255.
int TVirtualPropertyTree::ColorFromText(const QString& text) {
  const QStringList parts = text.split(u',');
  auto part = [&](int i) { return StrToIntDef(Trim(parts.value(i)), 0); };
  return part(0) + part(1) * 256 + part(2) * 65536;
}

// Parses the text by the field's kind and writes only what passes. The result does not tell a
// refusal from a success; the delegate reloads the editor from the variable to show the outcome.
bool TVirtualPropertyTree::SetFieldValue(const QModelIndex& row, const QString& text) {
  TField* field = FieldOfNode(row);
  if (!field || !field->Data) return true;
  // Both bounds are inclusive and default to 0, so a numeric field whose bounds were not set
  // accepts nothing but 0.
  const QString range = QStringLiteral("Value must be between %1 and %2").arg(field->MinValue).arg(field->MaxValue);
  const QString notNumber = QStringLiteral("%1 is not a valid number").arg(text);
  switch (field->Kind) {
    case TField::fkInteger: {
      int value = 0;
      if (!TryStrToInt(text, value))
        ShowValueError(notNumber);
      else if (value < field->MinValue || value > field->MaxValue)
        ShowValueError(range);
      else
        *static_cast<int*>(field->Data) = value;
      break;
    }
    case TField::fkString:
      *static_cast<QString*>(field->Data) = text;
      break;
    case TField::fkEnumeration: {
      // Stores the position, not the text; of two equal items the first is taken. A text that is
      // not in Items leaves the variable as it was, without a box.
      const int at = field->Items.indexOf(text);
      if (at >= 0) *static_cast<int*>(field->Data) = at;
      break;
    }
    case TField::fkColor:
      *static_cast<int*>(field->Data) = ColorFromText(text);
      break;
    case TField::fkFloat: {
      double value = 0;
      // The bounds are whole numbers but apply to the fraction too: with a maximum of 10, 10.5 is
      // refused. The negated comparison also refuses NaN, which compares false with everything.
      if (!ReadFloat(text, value))
        ShowValueError(notNumber);
      else if (!(value >= field->MinValue) || value > field->MaxValue)
        ShowValueError(range);
      else
        *static_cast<double*>(field->Data) = value;
      break;
    }
    default:
      break;
  }
  update(row);
  return true;
}

// Takes an index in either column and works on the value cell beside it.
void TVirtualPropertyTree::ShowEditor(const QModelIndex& row) {
  const QModelIndex value = row.siblingAtColumn(1);
  const TField* field = FieldOfNode(value);
  if (!field || field->ReadOnly) {
    // Closing does not commit, so text still in this editor is dropped.
    if (QWidget* editor = indexWidget(value)) closeEditor(editor, QAbstractItemDelegate::NoHint);
    return;
  }
  edit(value);
}

void TVirtualPropertyTree::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  // The editor sits in the value cell while the focus is on the row's name
  // cell, so the view would leave it open; leaving the row commits it.
  if (previous.isValid() && previous.siblingAtColumn(1) != current.siblingAtColumn(1)) {
    if (QWidget* editor = indexWidget(previous.siblingAtColumn(1))) {
      // The commit has to come before the close, which alone would discard the entry.
      commitData(editor);
      closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
  }
  QTreeView::currentChanged(current, previous);
  // The new editor opens last, after the old one is committed and the view has handled the change
  // of row.
  if (current.isValid()) ShowEditor(current);
}

}  // namespace ledvik
