// The list window base, driven through a small demo window over rows made in
// memory: layout per user, sorting, type-ahead search, the edit flow and the
// guard on unsaved changes.
#include "ui/ListForm.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFormLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <map>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTreeView>

#include "MemoryUserValues.h"
#include "ui/models/RowTableProxy.h"
#include "core/Basics.h"
#include "core/Numbers.h"
#include "tests/support/MessageBoxRecorder.h"

using namespace ledvik;

namespace {

struct DemoRecord {
  QString id, name, amount, count;
};

// The values and the names must stay in the same order, because the window's columns use field
// positions. The kinds matter for sorting: the count is an exact number, the amount a floating one
// and the name plain text.
std::unique_ptr<TMySQLRow> MakeRow(const DemoRecord& r) {
  const TFieldNames names{{"ID", kExactNumber}, {"NEV", kOtherKind}, {"OSSZEG", kFloatNumber}, {"DARAB", kExactNumber}};
  return std::make_unique<TMySQLRow>(QStringList{r.id, r.name, r.amount, r.count}, names);
}

// Badness is decided before change: an empty text, or an amount that does not parse, is invalid
// even if it equals the original. With the original "9.5", the text "12a" is invalid, "10" changed
// and "9.5" unchanged.
int Validate(const QLineEdit* edit, const TControlDescriptor* d, bool amount) {
  const QString text = edit->text();
  if (Trim(text).isEmpty() || (amount && !IsValidAmountText(text))) return TControlDescriptor::dsInvalid;
  return text != d->FOriginalText ? TControlDescriptor::dsChanged : TControlDescriptor::dsUnchanged;
}

// Gives the list window base an in-memory source. The overrides read and change records in place
// of a database, and the counters let tests see how often the base calls them.
class TDemoListForm : public TAncientListForm {
  Q_OBJECT
 public:
  QList<DemoRecord> records;
  bool saveSucceeds = true;
  int saves = 0, loads = 0, pageUpdates = 0, messages = 0, chainedCalls = 0;
  QLabel* lNev;
  QLineEdit* edNev;
  QLabel* lOsszeg;
  QLineEdit* edOsszeg;

  // The name passed to the base becomes the prefix of the stored values, such as
  // DemoListForm_ListHeader. Columns are added in the field order of MakeRow.
  TDemoListForm() : TAncientListForm("DemoListForm") {
    AddColumn("Azonosító", 40);
    AddColumn("Név", 120);
    AddColumn("Összeg", 90);
    AddColumn("Darab", 60);
    auto* form = new QFormLayout(Panel2);
    lNev = new QLabel("Név:");
    edNev = new QLineEdit;
    edNev->setObjectName("edNev");
    lOsszeg = new QLabel("Fizetendő összeg:");
    edOsszeg = new QLineEdit;
    edOsszeg->setObjectName("edOsszeg");
    form->addRow(lNev, edNev);
    form->addRow(lOsszeg, edOsszeg);
    // The second callable is the chained handler: it runs on an edit while tracking is on, which
    // chainedCalls makes visible. The amount field below has none.
    AddControlDescriptor(lNev, edNev, TControlDescriptor::ckEdit,
                         [this](TControlDescriptor* d) { return Validate(edNev, d, false); },
                         [this](QObject*) { ++chainedCalls; });
    AddControlDescriptor(lOsszeg, edOsszeg, TControlDescriptor::ckEdit,
                         [this](TControlDescriptor* d) { return Validate(edOsszeg, d, true); });
  }

 public slots:
  // Counts each message but reloads only for the list kind with status 0, so a test can tell a
  // message received from a load performed.
  void ObserverCallBack(ledvik::TFormUpdateMessage* message) override {
    ++messages;
    if (message->Kind == TFormUpdateMessage::mkReLoadList && message->Status == 0) LoadList();
  }

 protected:
  // Rows are rebuilt from records on each load, so row pointers held from before are dead.
  // RowsChanged comes last, when the list is complete.
  void LoadList() override {
    ++loads;
    FRows.clear();
    for (const DemoRecord& r : records) FRows.push_back(MakeRow(r));
    RowsChanged();
  }
  // Tracking is off while the texts are set, since otherwise loading an item would look like
  // editing it. The originals are stored afterwards, and they are what Validate compares with;
  // clearing FDataChanged then starts the item as unedited.
  void Fill(const QString& name, const QString& amount) {
    EnableDescriptors(false);
    edNev->setText(name);
    edOsszeg->setText(amount);
    EnableDescriptors(true);
    SetOriginalText(edNev, name);
    SetOriginalText(edOsszeg, amount);
    FDataChanged = false;
  }
  void NewItem() override {
    FIsNew = true;
    // A new item starts with an invalid empty name but a valid amount, so a test has to fill in
    // just the name.
    Fill("", "0");
  }
  void EditItem(TMySQLRow* row) override {
    FIsNew = false;
    Fill(row->GetField(1)->AsString(), row->GetField(2)->AsString());
  }
  // Looks for the row by its id text and stops at the first match, because removing an element
  // makes the running index stale. Returns false when no record has that id.
  bool DeleteItem(TMySQLRow* row) override {
    const QString id = row->GetField(0)->AsString();
    for (int i = 0; i < records.size(); ++i)
      if (records[i].id == id) {
        records.removeAt(i);
        return true;
      }
    return false;
  }
  // Leaves records alone when told to fail. On success FSelectedId is set to the id of the new
  // record, which lets the base focus it after the reload.
  bool SaveNewItem() override {
    ++saves;
    if (!saveSucceeds) return false;
    records.append({"9999", edNev->text(), edOsszeg->text(), "1"});
    FSelectedId = 9999;
    return true;
  }
  // Finds the record by FSelectedId and writes back only the name; an edited amount is not kept.
  bool SaveItem() override {
    ++saves;
    if (!saveSucceeds) return false;
    for (DemoRecord& r : records)
      if (r.id.toInt() == FSelectedId) r.name = edNev->text();
    return true;
  }
  void UpdateDataPage() override { ++pageUpdates; }

 public:
  int Compare(TMySQLRow* a, TMySQLRow* b, int column) { return CompareRows(a, b, column); }
};

// Rows that own sub-rows, as a partner owns its contracts.
class TDemoTreeForm : public TDemoListForm {
 public:
  // Contract 5002 stands before 5001 on purpose, so that the order shown proves that sub-rows are
  // sorted too.
  QHash<QString, QList<DemoRecord>> contracts{
      {"1001", {{"5002", "Szerződés B", "200", "1"}, {"5001", "Szerződés A", "100", "2"}}},
      {"1004", {{"5003", "Szerződés C", "50", "1"}}}};

 protected:
  void LoadList() override {
    // The map is keyed by row pointers, so it is emptied before the base load destroys those rows.
    FSubRows.clear();
    TDemoListForm::LoadList();
    for (const auto& row : FRows)
      for (const DemoRecord& r : contracts.value(row->GetField(0)->AsString())) FSubRows[row.get()].push_back(MakeRow(r));
    // The base load has already announced the rows, but at that time they had no sub-rows. A
    // second announcement makes the list read the two levels together.
    RowsChanged();
  }
  // Asks count first, because operator[] alone would add an empty entry for a partner without
  // contracts. SubRow has no such guard, so its index must lie below this count.
  int SubRowCount(TMySQLRow* row) override { return FSubRows.count(row) ? int(FSubRows[row].size()) : 0; }
  TMySQLRow* SubRow(TMySQLRow* row, int index) override { return FSubRows[row].at(size_t(index)).get(); }

 private:
  std::map<TMySQLRow*, TRowList> FSubRows;
};

// A window that supplies its whole column table: a getter column and sort
// kinds of its own instead of the fields' kinds.
class TDemoTableForm : public TDemoListForm {
 public:
  TDemoTableForm() {
    // The third column has no field, hence -1, and takes its text from the getter; it still sorts
    // as an amount. The last column holds counts but is declared as text, so its order differs
    // from the default by field kind.
    SetColumnTable({{"Azonosító", 0, {}, TSortKind::ByField, 40},
                    {"Név", 1, {}, TSortKind::Text, 130},
                    {"Fizetendő", -1, [](const TMySQLRow& row) { return row.GetField(2)->AsString() + " Ft"; },
                     TSortKind::Amount, 110},
                    {"Darab szövegként", 3, {}, TSortKind::Text, 70}});
  }
};

const QList<DemoRecord> kRecords = {
    {"1001", "Alma Kft.", "9.5", "10"},
    {"1002", "Körte Bt.", "30000000", "9"},
    {"1003", "Szilva és társa", "-3", "100"},
    {"1004", "alfa zrt.", "25000000.004", "25"},
    {"1005", "Barack", "25000000", "2"},
};

struct ListFixture : ::testing::Test {
  // Declared first, so it is destroyed last: windows still write their header here as they close.
  test::MemoryUserValues store;
  QMdiArea area;
  QPointer<TDemoListForm> form;

  ListFixture() { area.resize(900, 700); }
  // The window is made read-only before it is deleted, so leftover edits raise no question. A test
  // that closed it has already emptied the QPointer, and then there is nothing to do.
  ~ListFixture() override {
    if (form) {
      form->FEditable = false;
      delete PlacementFrame();
    }
  }
  // In a work area the window's parent is its frame. The frame owns the window, so deleting it
  // takes the window along.
  QWidget* PlacementFrame() { return form ? form->parentWidget() : nullptr; }
  template <class Form = TDemoListForm>
  void Open(bool editable = true) {
    form = new Form;
    form->records = kRecords;
    form->FEditable = editable;
    area.addSubWindow(form)->show();
    area.show();
    form->tLoadStartTimer();
  }
  // The widest text of a column as the list draws it.
  int Widest(int column) {
    int widest = 0;
    for (const QString& t : Column(column)) widest = std::max(widest, form->vsList->fontMetrics().horizontalAdvance(t));
    return widest;
  }
  // Reads the view's model, so the texts come in the order and with the filter that the user sees.
  // Sub-rows are not included.
  QStringList Column(int column) {
    QStringList texts;
    QAbstractItemModel* m = form->vsList->model();
    for (int i = 0; i < m->rowCount(); ++i) texts << m->index(i, column).data().toString();
    return texts;
  }
  void Key(Qt::Key key, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(form->vsList, &press);
  }
  // Sends the characters as key presses, then fires the search timer's handler at once in place of
  // the typing pause.
  void Type(const QString& text) {
    for (QChar c : text) Key(Qt::Key(c.toUpper().unicode()), QString(c));
    form->tSearchTimer();
  }
  // Compares the id column, which works although that column is hidden. If the id is not among the
  // rows shown, the focus stays where it was.
  void FocusRow(const QString& id) {
    QAbstractItemModel* m = form->vsList->model();
    for (int i = 0; i < m->rowCount(); ++i)
      if (m->index(i, 0).data().toString() == id) form->vsList->setCurrentIndex(m->index(i, 0));
  }
  bool OnEditPage() { return form->PageControl1->currentWidget() == form->tsData; }
};

}  // namespace

TEST_F(ListFixture, HeaderIsStoredAndRestoredPerUser) {
  // A stored header holds the sort column, the direction, pairs of column and position, a visible
  // flag per column and a width per column. In the first case column 1 stands at position 2, is
  // 150 wide, and the last visible flag hides column 3.
  const struct {
    const char* stored;
    const char* afterClose;  // "" when only checked for applying
  } cases[] = {
      {"3,descending,0=0,1=2,2=1,3=3,0,1,1,0,40,150,95,70", "3,descending,0=0,1=2,2=1,3=3,0,1,1,0,40,150,95,70"},
      {"2,ascending,0=0,1=1,0,1,40,130", ""},  // fewer stored columns: the first two only
      {"", ""},
  };
  for (const auto& c : cases) {
    // Must precede Open, which is where the header is applied.
    store.values["DemoListForm_ListHeader"] = c.stored;
    Open();
    QHeaderView* header = form->vsList->header();
    if (QString(c.stored).startsWith("3,")) {
      EXPECT_EQ(header->sortIndicatorSection(), 3);
      EXPECT_EQ(header->visualIndex(1), 2);
      EXPECT_TRUE(header->isSectionHidden(3));
      EXPECT_EQ(header->sectionSize(1), 150);
    } else if (QString(c.stored).startsWith("2,")) {
      EXPECT_EQ(header->sortIndicatorSection(), 2);
      EXPECT_EQ(header->sectionSize(1), 130);
      // Not stored: the window's own width, widened to its contents at the load.
      EXPECT_GE(header->sectionSize(2), 90);
      EXPECT_GE(header->sectionSize(2), Widest(2));
      EXPECT_FALSE(header->isSectionHidden(3));
    } else {
      EXPECT_EQ(header->sortIndicatorSection(), 0);
      // No stored width: the names whole, not the caption's width.
      EXPECT_GE(header->sectionSize(1), Widest(1));
      EXPECT_GT(header->sectionSize(1), header->fontMetrics().horizontalAdvance("Név") + 15);
    }
    EXPECT_TRUE(header->isSectionHidden(0));
    form->close();
    // Closing merely schedules the deletion, and no event loop runs in a test. Delivering the
    // deferred delete by hand ends the window, so its header is stored and the next case starts
    // afresh.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    if (*c.afterClose) {
      // The same text comes back, so reading and writing agree on the format.
      EXPECT_EQ(store.values["DemoListForm_ListHeader"], c.afterClose);
    }
  }
}

TEST_F(ListFixture, BrokenHeaderStillRestoresThePlacement) {
  // The position of column 0 is not a number, so the header cannot be read. The placement has a
  // key of its own and must be applied regardless.
  store.values["DemoListForm_ListHeader"] = "1,ascending,0=x,1=1,2=2,3=3,1,1,1,1,40,40,40,40";
  store.values["DemoListForm_FormDescriptor"] = "30,40,500,300";
  Open();
  EXPECT_EQ(PlacementFrame()->geometry(), QRect(30, 40, 500, 300));
}

TEST_F(ListFixture, ColumnMenuOffersEveryColumnButTheId) {
  Open();
  QStringList offered;
  for (QAction* a : form->pmList->actions())
    if (a->isCheckable()) offered << a->text();
  EXPECT_EQ(offered, QStringList({"Név", "Összeg", "Darab"}));
  // Index 5 counts the whole menu, entries without a check mark included. New entries ahead of the
  // columns would shift it.
  QAction* amount = form->pmList->actions().at(5);
  amount->trigger();
  EXPECT_TRUE(form->vsList->header()->isSectionHidden(2));
  EXPECT_FALSE(amount->isChecked());
}

TEST_F(ListFixture, NumbersSortNumericallyAndAmountsByTheSignOfTheDifference) {
  Open();
  form->vsList->sortByColumn(3, Qt::AscendingOrder);
  // Whole numbers by value, not by their letters.
  EXPECT_EQ(Column(3), QStringList({"2", "9", "10", "25", "100"}));
  form->records = {{"1", "a", "0", "9"}, {"2", "b", "0", "10"}, {"3", "c", "0", "100"}, {"4", "d", "0", "-5"}};
  // The handler of the deleted-items switch is used here simply as a way to reload the list from
  // records.
  form->chkShowDeletedClick();
  EXPECT_EQ(Column(3), QStringList({"-5", "9", "10", "100"}));

  form->records = kRecords;
  form->chkShowDeletedClick();
  form->vsList->sortByColumn(2, Qt::AscendingOrder);
  // Above 21 million forints too; a difference under a hundredth is equal.
  const QStringList amounts = Column(2);
  EXPECT_EQ(amounts.mid(0, 2), QStringList({"-3", "9.5"}));
  // These two differ by 0.004, which the comparison treats as equal. Their order is therefore left
  // open and a set is compared instead of a list.
  EXPECT_EQ(QSet<QString>(amounts.begin() + 2, amounts.begin() + 4), QSet<QString>({"25000000.004", "25000000"}));
  EXPECT_EQ(amounts.last(), "30000000");
  // FRows keeps the load order whatever the view's sorting, so 3 and 4 are the two amounts around
  // 25 million from kRecords.
  TMySQLRow* a = form->FRows[3].get();
  TMySQLRow* b = form->FRows[4].get();
  EXPECT_EQ(form->Compare(a, b, 2), 0);
  EXPECT_EQ(form->Compare(form->FRows[1].get(), form->FRows[0].get(), 2), 1);
  form->vsList->sortByColumn(2, Qt::DescendingOrder);
  EXPECT_EQ(Column(2).first(), "30000000");
  EXPECT_EQ(Column(2).last(), "-3");
}

TEST_F(ListFixture, HeaderClickSortsAscendingThenFlips) {
  Open();
  QHeaderView* header = form->vsList->header();
  auto click = [&](int column) {
    const QPoint at(header->sectionViewportPosition(column) + 5, header->height() / 2);
    // Press and release go to the header's viewport at a point inside the section, so the click
    // passes through the header's own handling and not through sortByColumn.
    QMouseEvent press(QEvent::MouseButtonPress, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &press);
    QApplication::sendEvent(header->viewport(), &release);
  };
  form->vsList->sortByColumn(3, Qt::DescendingOrder);
  click(1);  // a new sort column starts ascending
  EXPECT_EQ(header->sortIndicatorSection(), 1);
  // Letter case is ignored: by character codes the lower-case "alfa zrt." would come after all the
  // capitalised names.
  EXPECT_EQ(Column(1).first(), "alfa zrt.");
  EXPECT_EQ(Column(1).last(), "Szilva és társa");
  click(1);
  EXPECT_EQ(Column(1).first(), "Szilva és társa");
  click(3);
  EXPECT_EQ(Column(3), QStringList({"2", "9", "10", "25", "100"}));
}

TEST_F(ListFixture, TwoLevelListsShowSortAndFocusSubRows) {
  Open<TDemoTreeForm>();
  QAbstractItemModel* m = form->vsList->model();
  ASSERT_EQ(m->rowCount(), 5);
  const QModelIndex partner = m->index(0, 0);
  ASSERT_EQ(partner.data().toString(), "1001");
  ASSERT_EQ(m->rowCount(partner), 2);
  // The list starts sorted by id, so 5001 comes before 5002, the reverse of their order in
  // contracts.
  EXPECT_EQ(m->index(0, 1, partner).data().toString(), "Szerződés A");  // sub-rows sort too
  EXPECT_EQ(m->rowCount(m->index(1, 0)), 0);
  form->ControlHandlerTimerTimer();
  EXPECT_EQ(form->sbMain->currentMessage(), "   Rekordok száma: 5");  // the partners, not their contracts

  form->vsList->sortByColumn(2, Qt::DescendingOrder);
  const QModelIndex sorted = m->index(m->rowCount() - 1, 0);  // amounts descending: 1001 (9.5) above -3
  ASSERT_EQ(sorted.siblingAtColumn(2).data().toString(), "-3");
  const QModelIndex alma = m->index(m->rowCount() - 2, 0);
  ASSERT_EQ(alma.data().toString(), "1001");
  // Descending puts 200 before 100 under the partner, while the partner itself stands second from
  // the end, with 9.5 above -3.
  EXPECT_EQ(m->index(0, 1, alma).data().toString(), "Szerződés B");

  form->vsList->setCurrentIndex(m->index(0, 0, alma));
  // Focusing a contract selects the contract's id, not its partner's, and the level tells the two
  // apart. Editing then fills the page from the sub-row.
  EXPECT_EQ(form->FSelectedId, 5002);
  EXPECT_EQ(form->FFocusedLevel, 1);
  form->miEditItemClick();
  EXPECT_EQ(form->edNev->text(), "Szerződés B");
  form->btnCancelClick();
  // Cancelling must return to the contract and not to its partner.
  EXPECT_EQ(form->FocusedRow()->GetField(0)->AsString(), "5002");
  form->vsList->setCurrentIndex(alma);
  EXPECT_EQ(form->FFocusedLevel, 0);
}

TEST_F(ListFixture, TypeAheadNeedsThreeCharactersAndSkipsTheIdColumn) {
  Open();
  Type("al");
  // Two characters open the search panel, in capitals, but do not filter yet. The third does:
  // "alf" fits "alfa zrt." and not "Alma Kft.".
  EXPECT_FALSE(form->pSearch->isHidden());
  EXPECT_EQ(form->edSearch->text(), "AL");
  EXPECT_EQ(form->vsList->model()->rowCount(), 5);
  Type("f");
  EXPECT_EQ(Column(1), QStringList{"alfa zrt."});
  // Back at two characters the filter is lifted, so the five rows return.
  Key(Qt::Key_Backspace);
  form->tSearchTimer();
  EXPECT_EQ(form->vsList->model()->rowCount(), 5);

  // Every id holds "100"; only the count column of one row does.
  Key(Qt::Key_Escape);
  EXPECT_TRUE(form->pSearch->isHidden());
  Type("100");
  EXPECT_EQ(Column(0), QStringList{"1003"});
  // The message is filled in by the control timer, so it stays empty until that handler runs.
  EXPECT_EQ(form->sbMain->currentMessage(), "");
  form->ControlHandlerTimerTimer();
  EXPECT_EQ(form->sbMain->currentMessage(), "   Rekordok száma: 1");

  // Esc on the list page clears the search first, then closes the window.
  form->FormShortCut();
  EXPECT_TRUE(form->pSearch->isHidden());
  form->tSearchTimer();
  EXPECT_EQ(form->vsList->model()->rowCount(), 5);
}

// After a type-ahead search and Esc the rows that come back stand in the
// list's order again, not below the one that was found.
TEST_F(ListFixture, RowsBackFromASearchStandInTheListsOrder) {
  Open();
  form->vsList->header()->setSortIndicator(1, Qt::DescendingOrder);
  form->Sort();
  const QStringList sorted = Column(1);
  Type("alf");
  // Type has already fired the handler once; a further tick with the same text must not change
  // what was found.
  form->tSearchTimer();
  EXPECT_EQ(Column(1), QStringList{"alfa zrt."});
  Key(Qt::Key_Escape);
  form->tSearchTimer();
  EXPECT_EQ(Column(1), sorted);
}

TEST_F(ListFixture, HeldCtrlVPastesOnceUntilReleased) {
  Open();
  QApplication::clipboard()->setText("körte");
  QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
  // The last argument marks the press as an automatic repeat, which is what holding the keys down
  // produces.
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QString(), true);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier);
  QApplication::sendEvent(form->vsList, &paste);
  QApplication::sendEvent(form->vsList, &repeat);
  // One paste in spite of two presses. The text is put in capitals and still finds "Körte Bt.".
  EXPECT_EQ(form->edSearch->text(), "KÖRTE");
  form->tSearchTimer();
  EXPECT_EQ(Column(0), QStringList{"1002"});
  QApplication::sendEvent(form->vsList, &release);
  QApplication::sendEvent(form->vsList, &paste);
  // After the release a new press pastes again and adds to the text already there.
  EXPECT_EQ(form->edSearch->text(), "KÖRTEKÖRTE");
}

TEST_F(ListFixture, DescriptorStatesColourLabelsAndDriveOkAndCancel) {
  Open();
  FocusRow("1001");
  Key(Qt::Key_Return);
  ASSERT_TRUE(OnEditPage());
  EXPECT_EQ(form->edNev->text(), "Alma Kft.");
  form->ControlHandlerTimerTimer();
  // Nothing has changed yet, so there is nothing to accept or to cancel.
  EXPECT_FALSE(form->btnOK->isEnabled());
  EXPECT_FALSE(form->btnCancel->isEnabled());
  EXPECT_EQ(form->chainedCalls, 0);  // filling with tracking off calls nothing

  form->edNev->setText("Alma Kft. és fia");
  EXPECT_EQ(form->lNev->palette().color(QPalette::WindowText), QColor(Qt::blue));
  EXPECT_TRUE(form->FDataChanged);
  EXPECT_EQ(form->chainedCalls, 1);
  form->ControlHandlerTimerTimer();
  EXPECT_TRUE(form->btnOK->isEnabled());
  EXPECT_TRUE(form->btnCancel->isEnabled());

  form->edOsszeg->setText("12a");
  EXPECT_EQ(form->lOsszeg->palette().color(QPalette::WindowText), QColor(Qt::red));
  form->edNev->setText("Alma Kft.");
  form->edOsszeg->setText("9.5");
  // With both original texts back the change flag falls again: it follows the current state of the
  // fields and does not remember that something was typed.
  EXPECT_FALSE(form->FDataChanged);

  form->FEditable = false;
  form->edNev->setText("más");
  form->ControlHandlerTimerTimer();
  // The name now differs from its original, yet a read-only window must not offer to save it.
  EXPECT_FALSE(form->btnOK->isEnabled());
  EXPECT_GT(form->pageUpdates, 0);

  EXPECT_THROW(
      {
        try {
          // The search box was never given a descriptor. The inner catch checks the message, then
          // throws again so that EXPECT_THROW still sees the exception.
          form->SetOriginalText(form->edSearch, "");
        } catch (const std::logic_error& e) {
          EXPECT_STREQ(e.what(), "Ervenytelen vezerlo leiro!");
          throw;
        }
      },
      std::logic_error);
}

TEST_F(ListFixture, NotApplicableStateGreysTheLabelAndDisablesTheControl) {
  Open();
  auto* extra = new QLineEdit(form->Panel2);
  auto* label = new QLabel("Extra:", form->Panel2);
  // This validator returns 3, the state for a field that does not apply, whatever the text.
  TControlDescriptor* d = form->AddControlDescriptor(label, extra, TControlDescriptor::ckEdit,
                                                      [](TControlDescriptor*) { return 3; });
  EXPECT_EQ(d->UpdateLabelColor(), 3);
  EXPECT_FALSE(extra->isEnabled());
  // Its validator would answer 3 again; the 0 shows that it is not asked once the control is
  // disabled.
  EXPECT_EQ(d->UpdateLabelColor(), 0);  // a disabled control is not judged
}

// Runs the guard through combinations of last action, field state, editable flag and answer. A
// result of true means that the edit page may be left.
TEST_F(ListFixture, CheckPendingChangesMatrix) {
  enum Fields { kNone, kChanged, kInvalid };
  const QString changedText = "A következő mező(k) tartalma megváltozott: \r\n\r\nNév\r\n\r\nKívánja menteni a módosításokat?";
  const QString invalidSave = "A következő mező(k) tartalma nem megfelelő: \r\n\r\n\"Fizetendő összeg\"\r\n\r\n"
                              "Adjon meg megfelelő tartalmat vagy nyomja meg a Mégsem vagy Elvet gombot!";
  const QString invalidLeave = "A következő mező(k) tartalma nem megfelelő: \r\n\r\n\"Fizetendő összeg\"\r\n\r\n"
                               "A módosítások NEM lesznek mentve! Ezt szeretné?";
  // Action 0 asks: changed fields offer yes, no and cancel, and yes passes only if the save
  // succeeds, while invalid fields ask whether to drop the edits. Action 1 passes without asking.
  // Action 2 stops on invalid fields with a warning and lets changed ones through. Action 7 and a
  // read-only window pass unasked.
  const struct {
    int lastAction;
    Fields fields;
    bool editable;
    BoxAnswer answer;
    bool saveSucceeds;
    bool expected;
    BoxKind kind;
    QString text;  // empty when nothing is asked
    int saves;
  } cases[] = {
      {0, kNone, true, BoxAnswer::Yes, true, true, BoxKind::Question, "", 0},
      {0, kChanged, true, BoxAnswer::Cancel, true, false, BoxKind::Question, changedText, 0},
      {0, kChanged, true, BoxAnswer::No, true, true, BoxKind::Question, changedText, 0},
      {0, kChanged, true, BoxAnswer::Yes, true, true, BoxKind::Question, changedText, 1},
      {0, kChanged, true, BoxAnswer::Yes, false, false, BoxKind::Question, changedText, 1},
      {0, kInvalid, true, BoxAnswer::No, true, false, BoxKind::Question, invalidLeave, 0},
      {0, kInvalid, true, BoxAnswer::Yes, true, true, BoxKind::Question, invalidLeave, 0},
      {1, kChanged, true, BoxAnswer::Cancel, true, true, BoxKind::Question, "", 0},
      {1, kInvalid, true, BoxAnswer::Cancel, true, true, BoxKind::Question, "", 0},
      {2, kChanged, true, BoxAnswer::Cancel, true, true, BoxKind::Question, "", 0},
      {2, kInvalid, true, BoxAnswer::Cancel, true, false, BoxKind::Warning, invalidSave, 0},
      {0, kInvalid, false, BoxAnswer::No, true, true, BoxKind::Question, "", 0},
      {7, kInvalid, true, BoxAnswer::No, true, true, BoxKind::Question, "", 0},
  };
  Open();
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n++);
    // Restores a clean start: editable first, then out of the page left open by the previous case,
    // then fresh records, since a case with a successful save has renamed one.
    form->FEditable = true;
    form->btnCancelClick();
    form->records = kRecords;
    form->chkShowDeletedClick();
    FocusRow("1002");
    form->miEditItemClick();
    if (c.fields == kChanged) form->edNev->setText("Körte és Alma Bt.");
    if (c.fields == kInvalid) form->edOsszeg->setText("sok");
    form->FEditable = c.editable;
    // Set after the clicks above, so that nothing they do to the last action can disturb the case.
    form->FLastAction = c.lastAction;
    form->saveSucceeds = c.saveSucceeds;
    form->saves = 0;
    test::MessageBoxRecorder boxes;
    // Both kinds of answer are prepared, because changed fields are asked about with three choices
    // and invalid ones with yes or no.
    boxes.ScriptChoices({c.answer});
    boxes.Script({c.answer == BoxAnswer::Yes});
    EXPECT_EQ(form->CheckPendingChanges(), c.expected);
    EXPECT_EQ(form->saves, c.saves);
    if (c.text.isEmpty()) {
      EXPECT_TRUE(boxes.Boxes().empty());
    } else {
      // An ASSERT, because the next lines read the first box and need it to exist.
      ASSERT_EQ(boxes.Boxes().size(), 1u);
      EXPECT_EQ(boxes.Boxes()[0].kind, c.kind);
      EXPECT_EQ(boxes.Boxes()[0].text, c.text);
    }
  }
}

TEST_F(ListFixture, EscOnTheEditPageAsksAndCancelKeepsThePage) {
  Open();
  FocusRow("1003");
  form->miEditItemClick();
  form->edNev->setText("Szilva");
  {
    test::MessageBoxRecorder boxes;
    boxes.ScriptChoices({BoxAnswer::Cancel});
    // Cancel has to leave both the page and the typed text as they were.
    form->FormShortCut();
    EXPECT_EQ(boxes.Texts().size(), 1);
    EXPECT_TRUE(OnEditPage());
    EXPECT_EQ(form->edNev->text(), "Szilva");
  }
  {
    // Closing from the edit page asks the same, even after an earlier OK check.
    test::MessageBoxRecorder boxes;
    boxes.ScriptChoices({BoxAnswer::Cancel});
    // With action 2 still in force a changed field would pass without a question, as the matrix
    // above shows. Closing must therefore set the action itself.
    form->FLastAction = 2;
    form->close();
    EXPECT_EQ(boxes.Texts().size(), 1);
    EXPECT_FALSE(form.isNull());
  }
  {
    test::MessageBoxRecorder boxes;
    boxes.ScriptChoices({BoxAnswer::Yes});
    form->FormShortCut();
    EXPECT_FALSE(OnEditPage());
    // Yes saves, returns to the list and puts the focus back on the edited row.
    EXPECT_EQ(form->records[2].name, "Szilva");
    EXPECT_EQ(form->FocusedRow()->GetField(0)->AsString(), "1003");
  }
}

TEST_F(ListFixture, NewSaveFocusesTheNewRowAndDeleteReloads) {
  Open();
  form->miNewItemClick();
  ASSERT_TRUE(OnEditPage());
  form->edNev->setText("Új ügyfél");
  form->btnOKClick();
  EXPECT_FALSE(OnEditPage());
  EXPECT_EQ(form->records.size(), 6);
  // SaveNewItem put 9999 into FSelectedId, and the reload finds the row by it.
  EXPECT_EQ(form->FocusedRow()->GetField(1)->AsString(), "Új ügyfél");

  const int loads = form->loads;
  form->miDeleteItemClick();
  EXPECT_EQ(form->records.size(), 5);
  // Exactly one more load, and afterwards the focus rests on a row that still exists.
  EXPECT_EQ(form->loads, loads + 1);
  EXPECT_TRUE(form->vsList->currentIndex().isValid());
}

TEST_F(ListFixture, ObserverReachesEveryListWindowUntilItIsGone) {
  Open();
  // The test holds a use of its own, so the shared instance is still there to be counted when the
  // window has gone.
  TFormObserver* observer = TFormObserver::Obtain();
  const int before = observer->Count();
  form->records.removeFirst();
  form->BroadcastUpdate(TFormUpdateMessage::mkReLoadList, 0);
  // The sender is registered like any other window, so it receives its own message, and the reload
  // shows the four records left.
  EXPECT_EQ(form->messages, 1);
  EXPECT_EQ(form->vsList->model()->rowCount(), 4);
  delete PlacementFrame();
  // Deleting the frame destroys the window, which has to take its entry out of the observer
  // itself.
  EXPECT_EQ(observer->Count(), before - 1);
  TFormObserver::Release();
}

TEST_F(ListFixture, DeletedItemsSwitchNeedsTheRightLetterQ) {
  const struct {
    const char* rights;
    bool shown;
  } cases[] = {{"abq", true}, {"ABQ", true}, {"abc", false}, {"", false}};
  for (const auto& c : cases) {
    // The source is set before the window is constructed, because the switch is judged right after
    // construction. The lambda refers to locals of this loop, so it is cleared at the end.
    TAncientListForm::UserRightsSource() = [&] { return QString(c.rights); };
    TDemoListForm window;
    // The window is not shown, so isVisible would be false in every case; isHidden tells whether
    // the panel itself was hidden.
    EXPECT_EQ(!window.pnShowDeleted->isHidden(), c.shown) << c.rights;
  }
  TAncientListForm::UserRightsSource() = nullptr;
}

TEST_F(ListFixture, AWindowsColumnTableGivesCaptionsWidthsTextsOrderAndSearch) {
  {
    // Before rows are loaded the widths are exactly those of the table, as nothing has widened
    // them to fit contents.
    TDemoTableForm unshown;
    EXPECT_EQ(unshown.ColumnCount(), 4);
    EXPECT_EQ(unshown.vsList->header()->sectionSize(2), 110);
    EXPECT_EQ(unshown.vsList->header()->sectionSize(3), 70);
    EXPECT_TRUE(unshown.vsList->header()->isSectionHidden(0));
  }
  Open<TDemoTableForm>();
  QStringList offered;
  for (QAction* a : form->pmList->actions())
    if (a->isCheckable()) offered << a->text();
  EXPECT_EQ(offered, QStringList({"Név", "Fizetendő", "Darab szövegként"}));
  form->vsList->sortByColumn(2, Qt::AscendingOrder);
  // The order comes from the amount within the text, so the " Ft" that the getter adds does not
  // turn it into a letter order.
  EXPECT_EQ(Column(2).first(), "-3 Ft");
  EXPECT_EQ(Column(2).last(), "30000000 Ft");
  form->vsList->sortByColumn(3, Qt::AscendingOrder);
  // As text, "100" comes before "2" and "25" before "9".
  EXPECT_EQ(Column(3), QStringList({"10", "100", "2", "25", "9"}));
  Type("9.5");  // only the getter's text holds it
  EXPECT_EQ(Column(0), QStringList{"1001"});
}

TEST_F(ListFixture, RecordCountIsCountedOncePerChangeNotOnEveryTick) {
  Open();
  auto* proxy = qobject_cast<TRowTableProxy*>(form->vsList->model());
  ASSERT_NE(proxy, nullptr);
  form->ControlHandlerTimerTimer();
  EXPECT_EQ(form->sbMain->currentMessage(), "   Rekordok száma: 5");
  // The baseline for the counts below. Fifty idle ticks and a new sort order leave the number of
  // rows unchanged, so the proxy must not count again.
  const int counted = proxy->Counts();
  for (int i = 0; i < 50; ++i) form->ControlHandlerTimerTimer();
  form->vsList->sortByColumn(1, Qt::DescendingOrder);
  form->ControlHandlerTimerTimer();
  EXPECT_EQ(proxy->Counts(), counted);

  Type("alf");
  form->ControlHandlerTimerTimer();
  form->ControlHandlerTimerTimer();
  EXPECT_EQ(form->sbMain->currentMessage(), "   Rekordok száma: 1");
  // Two ticks follow the search but just the first one counts; the second reuses the result.
  EXPECT_EQ(proxy->Counts(), counted + 1);

  // The filter is lifted before the reload, so the 4 is the number of remaining records and not of
  // matches.
  form->ClearSearch();
  form->records.removeFirst();
  form->chkShowDeletedClick();
  form->ControlHandlerTimerTimer();
  EXPECT_EQ(form->sbMain->currentMessage(), "   Rekordok száma: 4");
}

#include "listform_test.moc"
