/*
 * Lists service packages and edits one at a time on a second page. LoadList fills FRows and the
 * choice lists, which GetCellText, IsRowVisible and the list delegate read for display. NewItem
 * and EditItem fill the page through ClearEditPage and LoadEditPage, which also record the
 * baselines that ValidateControl compares with. UpdateDataPage switches each policy's fields on or
 * off, and the save methods collect the page with PageValues and pass it to the package store.
 * FIsNew and FPackageId must be set before the page is filled, because the package choices depend
 * on them.
 */
#include "customers/ServicePackageForm.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTreeView>

#include "core/Basics.h"
#include "core/MessageBoxes.h"
#include "core/Numbers.h"
#include "core/ProgramLogs.h"
#include "core/SystemSettings.h"
#include "core/db/RowAccess.h"
#include "customers/PartnerRules.h"
#include "data/MySQLHandler.h"
#include "data/billing/BillableLocations.h"
#include "data/invoices/LedgerCodes.h"

namespace ledvik {

namespace pc = pkg_col;

namespace {
// List columns past the package id: the row's field of the same number, but
// for the two guaranteed speeds at the end.
enum Column { kListRxCir = 29, kListTxCir = 30, kListColumns = 31 };

// The two action words as the package rows store them; on the page they are the combo positions 0
// and 1.
const QString kDisable = QStringLiteral("disable");
const QString kPkgChange = QStringLiteral("pkgchange");

// Surrounding spaces are accepted, so " 12 " gives 12. Empty or non-numeric text returns false and
// leaves 0 in value.
bool IntegerText(const QString& text, int& value) {
  bool ok = false;
  value = text.trimmed().toInt(&ok);
  return ok;
}

// An unknown or empty action word gives an empty cell instead of the raw word.
QString ActionText(const QString& word) {
  if (word == kDisable) return QStringLiteral("Kikapcsolás");
  if (word == kPkgChange) return QStringLiteral("Csomag váltás");
  return {};
}

// Returns the widget with its own type, so that creating, naming and storing it fit in one
// expression.
template <typename T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}


// With nothing chosen the result is 0, the same value that the "Nincs megadva" entry carries.
int ChosenValue(const QComboBox* combo) { return combo->currentIndex() < 0 ? 0 : combo->currentData().toInt(); }

// Deleted packages grey; the two fees right-aligned.
class TPackageListDelegate : public QStyledItemDelegate {
 public:
  // The list view is the parent because setItemDelegate does not take ownership; the view then
  // destroys the delegate with itself. The form must have created vsList before this runs.
  TPackageListDelegate(TSzolgaltatasCsomagForm* form) : QStyledItemDelegate(form->vsList), FForm(form) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // Field numbers can be compared with the view's column here because these list columns have
    // the same numbers as their row fields.
    if (index.column() == pc::kPrice || index.column() == pc::kInstallPrice)
      option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    TMySQLRow* row = FForm->RowOfNode(index);
    if (row && TextAt(row, pc::kStatus) == QStringLiteral("deleted")) {
      // HighlightedText is changed too, so a deleted package stays grey while its row is selected.
      for (QPalette::ColorRole role : {QPalette::Text, QPalette::HighlightedText})
        option->palette.setColor(role, QColor(128, 128, 128));
    }
  }

 private:
  TSzolgaltatasCsomagForm* FForm;
};
}  // namespace

// An empty id is valid. Otherwise 1 to 20 capitals, digits or hyphens are needed: "ABC-1" passes,
// "abc" does not.
bool IsValidPackageFilterId(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^[A-Z0-9-]{1,20}$"));
  return text.isEmpty() || pattern.match(text).hasMatch();
}

// The limit applies to the parsed size, not to the typed text: a size of 19999 is refused and
// 20000 is accepted. Text that ParseSizeText cannot read is refused as well.
bool IsValidBurstSize(const QString& text) {
  qint64 size = 0;
  return ParseSizeText(text, size) && size >= 20000;
}

TSzolgaltatasCsomagForm::TSzolgaltatasCsomagForm(TMySQLHandler& handler, bool editable, QWidget* parent)
    : TAncientListForm(QStringLiteral("SzolgaltatasCsomagForm"), parent), FHandler(handler) {
  setWindowTitle(QStringLiteral("Szolgáltatási csomagok"));
  FEditable = editable;
  // The position of a caption is its column number, which GetCellText and the delegate rely on.
  // The 31 captions match kListColumns, and the last two are kListRxCir and kListTxCir, so a
  // caption inserted in the middle would shift every cell after it.
  const QStringList captions{
      "Azonosító", "Csomag neve", "Feltöltési sebesség", "Letöltési sebesség", "Csomgat havidíja", "Bursting",
      "Limiting", "Max limit", "Treshold", "Burst time", "Forgalom korlát", "Csomagváltás (T)", "Csomag neve (T)",
      "Státusz", "SZJ/VTSZ", "Postafiókok", "Time limiting", "Időkorlát (TL)", "Csomagváltás (TL)",
      "Csomag neve (TL)", "Zone limiting", "Zóna limit (ZL)", "Csomagváltás (ZL)", "Csomag neve (ZL)", "Filter ID",
      "Bekötési díj", "Hűségidő", "Kedvezmény", "Kedvezmény mértéke", "Garantált feltöltés", "Garantált letöltés"};
  for (const QString& caption : captions) AddColumn(caption, caption == QStringLiteral("Csomag neve") ? 180 : 90);
  vsList->setItemDelegate(new TPackageListDelegate(this));

  // The filter panel under the deleted-rows box.
  pnFilter = Named(new QWidget(tsList), "pnFilter");
  auto* filter = new QHBoxLayout(pnFilter);
  filter->setContentsMargins(4, 2, 4, 2);
  chkEgyedi = Named(new QCheckBox(QStringLiteral("Mutassa az egyedi díjcsomagokat is"), pnFilter), "chkEgyedi");
  cbHusegido = Named(new QComboBox(pnFilter), "cbHusegido");
  filter->addWidget(chkEgyedi);
  filter->addSpacing(16);
  filter->addWidget(new QLabel(QStringLiteral("Szűrés hűségidő alapján:"), pnFilter));
  filter->addWidget(cbHusegido);
  filter->addStretch(1);
  // Position 1 makes the panel the second item of the list page, which works only if that page has
  // a box layout.
  if (auto* box = qobject_cast<QBoxLayout*>(tsList->layout())) box->insertWidget(1, pnFilter);
  // The clicked signal comes from the user's clicks only, not from setChecked. The box shares the
  // deleted-rows box's handler because both are arguments of the same LoadList query.
  connect(chkEgyedi, &QCheckBox::clicked, this, [this] { chkShowDeletedClick(); });
  // The activated signal is sent only for a choice made by the user, so filling the combo in
  // showEvent does not run the filter.
  connect(cbHusegido, &QComboBox::activated, this, [this] { cbHusegidoCloseUp(); });

  // The edit page: the package's own fields on the left, its policies on the right.
  auto* page = new QHBoxLayout(Panel2);
  auto* form = new QFormLayout;
  page->addLayout(form, 1);
  // These two handlers capture only the form, so they stay valid after the constructor returns.
  // The layout helpers below capture locals by reference and must not be kept beyond it.
  const auto validator = [this](TControlDescriptor* d) { return ValidateControl(d); };
  const auto changed = [this](QObject*) { FDataChanged = true; };
  // Registers a control with the edit flow: ValidateControl judges its state, and a change sets
  // FDataChanged. A control that is laid out but not tracked takes part in neither.
  const auto track = [&](QLabel* label, QWidget* control, int kind) {
    AddControlDescriptor(label, control, kind, validator, changed);
  };
  // Takes the member pointer by reference, so that the new field is stored in the form and can
  // also be used in the same expression.
  const auto edit = [&](QLineEdit*& field, const char* name, int maxLength) {
    field = Named(new QLineEdit(Panel2), name);
    if (maxLength > 0) field->setMaxLength(maxLength);
    return field;
  };
  const auto combo = [&](QComboBox*& field, const char* name) {
    field = Named(new QComboBox(Panel2), name);
    return field;
  };
  const auto unit = [&](QWidget* field, const QString& text) {
    auto* row = new QHBoxLayout;
    row->addWidget(field);
    row->addWidget(new QLabel(text, Panel2));
    return row;
  };
  // When shown is given, that layout goes into the form row, but the descriptor still belongs to
  // field. This lets a unit label stand beside an input without being tracked.
  const auto row = [&](const QString& caption, QWidget* field, int kind, QLayout* shown = nullptr) {
    auto* label = new QLabel(caption, Panel2);
    if (shown) form->addRow(label, shown); else form->addRow(label, field);
    track(label, field, kind);
    return label;
  };
  using D = TControlDescriptor;
  row(QStringLiteral("Csomag neve:"), edit(edName, "edName", 1024), D::ckEdit);
  row(QStringLiteral("Feltöltési sebesség:"), edit(edRXLimit, "edRXLimit", 32), D::ckEdit);
  row(QStringLiteral("Garantált:"), edit(edRXLimitCIR, "edRXLimitCIR", 32), D::ckEdit);
  row(QStringLiteral("Letöltési sebesség:"), edit(edTXLimit, "edTXLimit", 32), D::ckEdit);
  row(QStringLiteral("Garantált:"), edit(edTXLimitCIR, "edTXLimitCIR", 32), D::ckEdit);
  // Created in a statement of its own: C++ does not fix the order in which arguments are
  // evaluated, so unit(edPrice) inside the same call could read the pointer before it is set. The
  // other fields with a unit follow the same pattern.
  edit(edPrice, "edPrice", 9);
  row(QStringLiteral("Csomag havidíja (nettó):"), edPrice, D::ckEdit, unit(edPrice, QStringLiteral("Ft")));
  // The order matters: LoadEditPage selects 1 for a deleted package and 0 for others, and
  // PageValues passes the position on as the status.
  combo(cbStatus, "cbStatus")->addItems({QStringLiteral("Aktív"), QStringLiteral("Törölt")});
  row(QStringLiteral("Státusz:"), cbStatus, D::ckCombo);
  row(QStringLiteral("SzJ/VTSZ:"), edit(edSZJ, "edSZJ", 10), D::ckEdit);
  row(QStringLiteral("Email cimek:"), edit(edMail, "edMail", 9), D::ckEdit);
  row(QStringLiteral("Filter ID:"), edit(edFilterID, "edFilterID", 10), D::ckEdit);
  {
    combo(cbKedvezmeny, "cbKedvezmeny");
    // Three characters are enough for 100, the highest rate that ValidateControl accepts.
    edit(edKedvezmeny, "edKedvezmeny", 3);
    auto* discount = new QHBoxLayout;
    discount->addWidget(cbKedvezmeny);
    discount->addWidget(edKedvezmeny);
    discount->addWidget(new QLabel(QStringLiteral("%"), Panel2));
    // The combo and the percentage stand in one row and share its label, but each has its own
    // descriptor, so they are validated separately.
    auto* label = row(QStringLiteral("Kedvezmény:"), cbKedvezmeny, D::ckCombo, discount);
    track(label, edKedvezmeny, D::ckEdit);
  }
  row(QStringLiteral("Hűségidő:"), combo(cbDuration, "cbDuration"), D::ckCombo);
  edit(edBekotesiDij, "edBekotesiDij", 9);
  row(QStringLiteral("Bekötési díj (nettó):"), edBekotesiDij, D::ckEdit, unit(edBekotesiDij, QStringLiteral("Ft")));
  edit(edSuspendPrice, "edSuspendPrice", 9);
  row(QStringLiteral("Szüneteltetés díja:"), edSuspendPrice, D::ckEdit, unit(edSuspendPrice, QStringLiteral("Ft")));
  edit(edInvTerm3, "edInvTerm3", 3);
  row(QStringLiteral("3 havi számlázás:"), edInvTerm3, D::ckEdit, unit(edInvTerm3, QStringLiteral("%")));
  edit(edInvTerm6, "edInvTerm6", 3);
  row(QStringLiteral("6 havi számlázás:"), edInvTerm6, D::ckEdit, unit(edInvTerm6, QStringLiteral("%")));
  edit(edInvTerm12, "edInvTerm12", 3);
  row(QStringLiteral("12 havi számlázás:"), edInvTerm12, D::ckEdit, unit(edInvTerm12, QStringLiteral("%")));
  row(QStringLiteral("Főkönyvi kód:"), combo(cbFokonyviKod, "cbFokonyviKod"), D::ckCombo);

  auto* policies = new QVBoxLayout;
  page->addLayout(policies, 1);
  policies->addWidget(new QLabel(QStringLiteral("Korlátozások:"), Panel2));
  pcLimits = Named(new QTabWidget(Panel2), "pcLimits");
  policies->addWidget(pcLimits);
  policies->addStretch(1);
  const auto tab = [&](const QString& caption) {
    auto* sheet = new QWidget(pcLimits);
    pcLimits->addTab(sheet, caption);
    return new QGridLayout(sheet);
  };
  // Adds the label to the policy's group as well as to the grid, so that UpdateDataPage can grey
  // out the captions together with the fields.
  const auto label = [&](QGridLayout* grid, const QString& text, QList<QLabel*>& group, int r, int c) {
    auto* l = new QLabel(text, grid->parentWidget());
    grid->addWidget(l, r, c);
    group << l;
    return l;
  };
  // The positions carry meaning: 0 is disable and 1 is package change. LoadEditPage sets them,
  // UpdateDataPage and ValidateControl test for 1, and PageValues saves them, so a new action has
  // to go at the end.
  const auto actions = [](QComboBox* field) {
    field->addItems({QStringLiteral("Kikapcsolás"), QStringLiteral("Csomag váltás")});
  };
  // The box carries its own caption, so its descriptor has no label. It stays out of the policy's
  // label group and out of the fields that UpdateDataPage disables, since a disabled box could not
  // switch the policy on again.
  const auto check = [&](QCheckBox*& box, const char* name, const QString& text, QGridLayout* grid) {
    box = Named(new QCheckBox(text, grid->parentWidget()), name);
    grid->addWidget(box, 0, 0, 1, 3);
    track(nullptr, box, D::ckCheckBox);
  };
  // A policy's quantity row: caption, field, unit.
  const auto quantity = [&](QGridLayout* g, QList<QLabel*>& labels, const QString& caption, QLineEdit*& field,
                            const char* name, const QString& unitText) {
    // Nine digits at most, so the largest entry, 999999999, still fits a 32-bit int.
    g->addWidget(edit(field, name, 9), 1, 1);
    track(label(g, caption, labels, 1, 0), field, D::ckEdit);
    label(g, unitText, labels, 1, 2);
  };
  // A policy's two last rows: what to do when the limit is reached, and the package to switch to.
  const auto then = [&](QGridLayout* g, QList<QLabel*>& labels, int r, QComboBox*& action, const char* actionName,
                        QComboBox*& package, const char* packageName) {
    // Uses two grid rows, r for the action and r + 1 for the target package; the caller passes the
    // first free row.
    g->addWidget(combo(action, actionName), r, 1);
    actions(action);
    track(label(g, QStringLiteral("Utána tegye a következőt =>"), labels, r, 0), action, D::ckCombo);
    g->addWidget(combo(package, packageName), r + 1, 1);
    track(label(g, QStringLiteral("Csomag:"), labels, r + 1, 0), package, D::ckCombo);
  };
  const auto policyTab = [&](const QString& caption, QCheckBox*& box, const char* name) {
    QGridLayout* g = tab(caption);
    check(box, name, caption, g);
    return g;
  };
  {
    QGridLayout* g = policyTab(QStringLiteral("Limiting"), chkLimiting, "chkLimiting");
    quantity(g, FLimitLabels, QStringLiteral("Forgalom korlát:"), edLimitTR, "edLimitTR", QStringLiteral("Mbyte"));
    then(g, FLimitLabels, 2, cbLimitDo, "cbLimitDo", cbLimitPackage, "cbLimitPackage");
  }
  {
    QGridLayout* g = policyTab(QStringLiteral("Bursting"), chkBursting, "chkBursting");
    label(g, QStringLiteral("FELTÖLTÉS"), FBurstLabels, 1, 1);
    label(g, QStringLiteral("LETÖLTÉS"), FBurstLabels, 1, 2);
    QLabel* max = label(g, QStringLiteral("Max. limit:"), FBurstLabels, 2, 0);
    QLabel* tres = label(g, QStringLiteral("Treshold:"), FBurstLabels, 3, 0);
    QLabel* time = label(g, QStringLiteral("Burst time:"), FBurstLabels, 4, 0);
    // The upload and download fields of a row share one label, so the same label is given to two
    // descriptors.
    const auto size = [&](QLineEdit*& field, const char* name, QLabel* l, int r, int c) {
      g->addWidget(edit(field, name, 32), r, c);
      field->setToolTip(QStringLiteral("Min. 20k"));
      track(l, field, D::ckEdit);
    };
    size(edBurstMax1, "edBurstMax1", max, 2, 1);
    size(edBurstMax2, "edBurstMax2", max, 2, 2);
    size(edBurstTres1, "edBurstTres1", tres, 3, 1);
    size(edBurstTres2, "edBurstTres2", tres, 3, 2);
    const auto spin = [&](QSpinBox*& field, const char* name, int c) {
      field = Named(new QSpinBox(g->parentWidget()), name);
      // The spin box enforces this range itself, which is why ValidateControl has no invalid case
      // for the burst times.
      field->setRange(0, 1000);
      field->setToolTip(QStringLiteral("0 - 1000"));
      g->addWidget(field, 4, c);
      track(time, field, D::ckSpinEdit);
    };
    spin(edBurstTime1, "edBurstTime1", 1);
    spin(edBurstTime2, "edBurstTime2", 2);
  }
  {
    QGridLayout* g = policyTab(QStringLiteral("Time limiting"), chkTimeLimiting, "chkTimeLimiting");
    quantity(g, FTimeLabels, QStringLiteral("Időmennyiség:"), edTLimiting, "edTLimiting", QStringLiteral("perc"));
    then(g, FTimeLabels, 2, cbTLimitingDo, "cbTLimitingDo", cbTLimitPackage, "cbTLimitPackage");
  }
  {
    QGridLayout* g = policyTab(QStringLiteral("Zone limiting"), chkZoneLimiting, "chkZoneLimiting");
    QLabel* zone = label(g, QStringLiteral("Idő zóna:"), FZoneLabels, 1, 0);
    auto* times = new QHBoxLayout;
    edfrom = Named(new QTimeEdit(g->parentWidget()), "edfrom");
    edTo = Named(new QTimeEdit(g->parentWidget()), "edTo");
    // Both times and the seven day boxes are tracked under the one zone label, because
    // ValidateControl judges them together as a single rule.
    for (QTimeEdit* t : {edfrom, edTo}) {
      t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
      times->addWidget(t);
      track(zone, t, D::ckDateTime);
    }
    g->addLayout(times, 1, 1, 1, 2);
    auto* days = new QHBoxLayout;
    // Holds the addresses of the member pointers, so that the loop can create each box and store
    // it in the form. The order is the index into TZoneRule's days, and LoadEditPage and PageZone
    // list the boxes in the same order.
    const std::pair<QCheckBox**, const char*> boxes[] = {{&chkH, "chkH"}, {&chkK, "chkK"}, {&chkS, "chkS"},
                                                         {&chkC, "chkC"}, {&chkP, "chkP"}, {&chkSzo, "chkSzo"},
                                                         {&chkV, "chkV"}};
    const char* dayCaptions[] = {"H", "K", "S", "C", "P", "S", "V"};
    for (int d = 0; d < 7; ++d) {
      auto* l = new QLabel(QLatin1String(dayCaptions[d]), g->parentWidget());
      // These captions sit in a box layout, not in the grid, so they are added to the label group
      // here instead of through the label helper.
      FZoneLabels << l;
      *boxes[d].first = Named(new QCheckBox(g->parentWidget()), boxes[d].second);
      days->addWidget(l);
      days->addWidget(*boxes[d].first);
      track(zone, *boxes[d].first, D::ckCheckBox);
    }
    g->addLayout(days, 2, 1, 1, 2);
    // Starts at row 3, since the times take row 1 and the days row 2.
    then(g, FZoneLabels, 3, cbZLimitingDo, "cbZLimitingDo", cbZLimitPackage, "cbZLimitPackage");
  }
  resize(1000, 640);
}

SzolgaltatasCsomagok& TSzolgaltatasCsomagForm::Packages() const { return FHandler.ServicePackages(); }

// A positive isp_name_id locks the packages in this window: showEvent disables the new and delete
// menu items, UpdateDataPage the policy fields, and ValidateControl reports each control as not
// applicable. The setting is asked for at each call, not kept in the form.
bool TSzolgaltatasCsomagForm::NodrelOwnsPackages() const {
  return FHandler.Settings().GetSetting(QStringLiteral("isp_name_id")).AsInteger() > 0;
}

void TSzolgaltatasCsomagForm::showEvent(QShowEvent* event) {
  TAncientListForm::showEvent(event);
  pnFilter->setVisible(true);
  // Filled only while it is empty, so the chosen filter survives hiding and showing the window
  // again.
  if (cbHusegido->count() == 0) {
    QStringList values;
    // This entry has to stay first, because IsRowVisible takes position 0 as no filter.
    cbHusegido->addItem(QStringLiteral("Nincs szűrés"), -1);
    if (FHandler.BillableLocations().LoadContractDurations(values))
      for (int months : ContractDurations(values)) cbHusegido->addItem(ContractDurationText(months), months);
    cbHusegido->setCurrentIndex(0);
  }
  const bool own = !NodrelOwnsPackages();
  miNewItem->setEnabled(own);
  miDeleteItem->setEnabled(own);
}

// Refills the combos that do not depend on the packages. LoadList calls it first each time, so new
// durations or ledger codes appear with the next load of the list.
void TSzolgaltatasCsomagForm::FillChoiceLists() {
  // Clearing a combo and adding its first item both move the current index; without the blockers
  // each refill would send change signals as if someone had edited the page.
  const QSignalBlocker b1(cbKedvezmeny), b2(cbDuration), b3(cbFokonyviKod);
  cbKedvezmeny->clear();
  // The item data, not the position, is the stored discount value: 0 for none,
  // kFirstFractionalMonth for the broken first period, and 1 to 12 for whole months.
  cbKedvezmeny->addItem(QStringLiteral("Nincs kedvezmény"), 0);
  cbKedvezmeny->addItem(QStringLiteral("Első hónap (tört időszak)"), kFirstFractionalMonth);
  for (int m = 1; m <= 12; ++m) cbKedvezmeny->addItem(QStringLiteral("%1 hónap").arg(m), m);
  cbDuration->clear();
  QStringList values;
  if (FHandler.BillableLocations().LoadContractDurations(values))
    for (int months : ContractDurations(values)) cbDuration->addItem(ContractDurationText(months), months);
  cbFokonyviKod->clear();
  cbFokonyviKod->addItem(QStringLiteral("Nincs megadva"), 0);
  QList<TLedgerCode> codes;
  (void)FHandler.LedgerCodes().ListLedgerCodes(codes);  // unread: only "Nincs megadva"
  // Only the id is stored with a package; the code and the description are there for reading.
  for (const TLedgerCode& code : codes) cbFokonyviKod->addItem(code.code + u' ' + code.description, code.id);
}

void TSzolgaltatasCsomagForm::LoadList() {
  // Runs before RowsChanged because GetCellText takes the duration and discount texts from these
  // combos.
  FillChoiceLists();
  FRows.clear();
  if (!Packages().LoadList(&FRows, chkShowDeleted->isChecked(), 0, chkEgyedi->isChecked())) {
    // Drops whatever rows a failed load may have left behind, so the list shows as empty instead
    // of partly filled. RowsChanged below runs in either case.
    FRows.clear();
    ShowPrefixedError(QStringLiteral("Sikertelen a Szolgáltatás csomagok betöltése az adatbázisból!"));
  }
  RowsChanged();
}

// Searches the loaded rows only, without a query. A target package that is not among them, or an
// id of 0 that no row has, shows as "-".
QString TSzolgaltatasCsomagForm::PackageName(int id) const {
  for (const auto& row : FRows)
    if (IntAt(row.get(), pc::kId) == id) return TextAt(row.get(), pc::kName);
  return QStringLiteral("-");
}

// Turns a row's field into the text of its cell. Columns 0 to 28 are read from the field of the
// same number; the last two are redirected to the guaranteed speeds.
QString TSzolgaltatasCsomagForm::GetCellText(TMySQLRow* row, int column) {
  if (column < 0 || column >= kListColumns) return {};
  const auto flag = [row](int c) { return IntAt(row, c) == 1; };
  // Details of a policy that is switched off are left blank, even if the row still holds values
  // for them. With bursting at 0, for example, columns 7, 8 and 9 are empty whatever they contain.
  if ((column >= 7 && column <= 9 && !flag(pc::kBursting)) || (column >= 10 && column <= 12 && !flag(pc::kLimiting)) ||
      (column >= 17 && column <= 19 && !flag(pc::kTLimiting)) || (column >= 21 && column <= 23 && !flag(pc::kZLimiting)))
    return {};
  const QString text = TextAt(row, column);
  switch (column) {
    case pc::kPrice:
    case pc::kInstallPrice:
      // A row without this field gives an empty cell, not a lone "Ft".
      return FieldAt(row, column) ? FieldAt(row, column)->AsMoneyText() + QStringLiteral(" Ft") : QString();
    case pc::kBursting:
    case pc::kLimiting:
    case pc::kTLimiting:
    case pc::kZLimiting:
      return BoolToIgenNem(IntAt(row, column) != 0);
    case pc::kLimitTr: return text + QStringLiteral(" Mbyte");
    case pc::kTLimit: return text + QStringLiteral(" perc");
    case pc::kDiscountRate: return text + QStringLiteral(" %");
    case pc::kLimitDo:
    case pc::kTLimitDo:
    case pc::kZLimitDo: return ActionText(text);
    case pc::kLimitPackage:
    case pc::kTLimitPackage:
    case pc::kZLimitPackage: return PackageName(IntAt(row, column));
    // Only the word "deleted" counts as deleted; other values are shown as normal.
    case pc::kStatus: return text == QStringLiteral("deleted") ? QStringLiteral("törölt") : QStringLiteral("normál");
    case pc::kDuration: {
      // A period the duration setting does not list still shows as a period.
      const int i = cbDuration->findData(IntAt(row, column));
      return i >= 0 ? cbDuration->itemText(i) : ContractDurationText(IntAt(row, column));
    }
    case pc::kDiscount: {
      const int i = cbKedvezmeny->findData(IntAt(row, column));
      // A discount value that the combo does not offer is shown as it is stored.
      return i >= 0 ? cbKedvezmeny->itemText(i) : text;
    }
    case kListRxCir: return TextAt(row, pc::kRxLimitCir);
    case kListTxCir: return TextAt(row, pc::kTxLimitCir);
    default: return text;
  }
}

// Filters the loaded rows by the chosen duration without a new query. Position 0, and -1 while the
// combo is still empty, let all rows through.
bool TSzolgaltatasCsomagForm::IsRowVisible(const QModelIndex& node) {
  if (cbHusegido->currentIndex() <= 0) return true;
  TMySQLRow* row = RowOfNode(node);
  return row && IntAt(row, pc::kDuration) == cbHusegido->currentData().toInt();
}

// Fills the target packages of the three policies from the loaded rows, each with its own rule
// about which packages qualify. Nothing is selected afterwards; LoadEditPage or UpdateDataPage
// picks an entry.
void TSzolgaltatasCsomagForm::FillPackageCombos() {
  const QSignalBlocker b1(cbLimitPackage), b2(cbTLimitPackage), b3(cbZLimitPackage);
  for (QComboBox* c : {cbLimitPackage, cbTLimitPackage, cbZLimitPackage}) c->clear();
  for (const auto& row : FRows) {
    const int id = IntAt(row.get(), pc::kId);
    const QString name = TextAt(row.get(), pc::kName);
    // A package cannot be its own target when its traffic limit is reached. While a new one is
    // being entered, nothing needs to be left out.
    if (FIsNew || id != FPackageId) cbLimitPackage->addItem(name, id);
    // For time and zone limiting, only packages without that same policy are offered, so the
    // switch does not lead to a package limited in the same way. A package with kTLimiting 1 is
    // missing from the time list but can still be in the zone list.
    if (IntAt(row.get(), pc::kTLimiting) == 0) cbTLimitPackage->addItem(name, id);
    if (IntAt(row.get(), pc::kZLimiting) == 0) cbZLimitPackage->addItem(name, id);
  }
  for (QComboBox* c : {cbLimitPackage, cbTLimitPackage, cbZLimitPackage}) c->setCurrentIndex(-1);
}

// Puts the page into the state of an empty package and records that state as the baseline.
// LoadEditPage also starts from here, so that nothing of the package edited before remains.
void TSzolgaltatasCsomagForm::ClearEditPage() {
  // The descriptors are off while the fields are being filled and are switched on again before the
  // baselines are recorded.
  EnableDescriptors(false);
  for (QLineEdit* e : {edName, edRXLimit, edTXLimit, edRXLimitCIR, edTXLimitCIR, edSZJ, edPrice, edMail, edFilterID,
                       edTLimiting, edBurstMax1, edBurstMax2, edBurstTres1, edBurstTres2, edLimitTR})
    e->clear();
  edBurstTime1->setValue(0);
  edBurstTime2->setValue(0);
  for (QCheckBox* c : {chkLimiting, chkBursting, chkTimeLimiting, chkZoneLimiting, chkH, chkK, chkS, chkC, chkP,
                       chkSzo, chkV})
    c->setChecked(false);
  // Selects the first entry where there is one; an empty combo gets -1.
  for (QComboBox* c : {cbLimitDo, cbTLimitingDo, cbZLimitingDo, cbStatus, cbKedvezmeny, cbDuration})
    c->setCurrentIndex(c->count() > 0 ? 0 : -1);
  edfrom->setTime(QTime(0, 0, 0));
  edTo->setTime(QTime(0, 0, 0));
  edKedvezmeny->setText(QStringLiteral("0"));
  edBekotesiDij->setText(QStringLiteral("0"));
  // Reads FIsNew and FPackageId, so callers must have set both by now.
  FillPackageCombos();
  cbFokonyviKod->setCurrentIndex(0);
  for (QLineEdit* e : {edInvTerm3, edInvTerm6, edInvTerm12}) e->setText(QStringLiteral("0"));
  edSuspendPrice->setText(QStringLiteral("0,0"));
  // A new package comes with no mailbox rather than with a field to fill in.
  edMail->setText(QStringLiteral("0"));
  EnableDescriptors(true);
  // The cleared page is the baseline of a new package.
  for (QLineEdit* e : {edName, edRXLimit, edTXLimit, edRXLimitCIR, edTXLimitCIR, edSZJ, edFilterID, edTLimiting,
                       edBurstMax1, edBurstMax2, edBurstTres1, edBurstTres2, edLimitTR, edKedvezmeny, edInvTerm3,
                       edInvTerm6, edInvTerm12})
    SetOriginalText(e, e->text());
  // The spin boxes are compared by their text in ValidateControl, so their baseline is text too.
  SetOriginalText(edBurstTime1, QStringLiteral("0"));
  SetOriginalText(edBurstTime2, QStringLiteral("0"));
  // The kind of baseline has to match the comparison in ValidateControl: an integer for the
  // mailboxes, a float for the fees and text for the other line edits.
  SetOriginalInteger(edMail, 0);
  for (QLineEdit* e : {edPrice, edBekotesiDij, edSuspendPrice}) SetOriginalFloat(e, 0);
  for (QCheckBox* c : {chkLimiting, chkBursting, chkTimeLimiting, chkZoneLimiting}) SetOriginalChecked(c, false);
  // For these combos the baseline is the position in the list, not the item's data.
  for (QComboBox* c : {cbLimitDo, cbTLimitingDo, cbZLimitingDo, cbStatus, cbKedvezmeny, cbDuration, cbLimitPackage,
                       cbTLimitPackage, cbZLimitPackage})
    SetOriginalInteger(c, c->currentIndex());
  // For the ledger code the baseline is the chosen id, and 0 stands for "Nincs megadva".
  SetOriginalInteger(cbFokonyviKod, 0);
  // The two times and the seven days have one common baseline, kept in the form and not in their
  // descriptors.
  FZoneBaseline = PageZone();
  UpdateDataPage();
  // Must come last, because UpdateDataPage can still select a package in an empty choice, which
  // would count as an edit.
  FDataChanged = false;
}

// Fills the page from a list row and records each loaded value as the baseline, so that an
// untouched page reports no changes. EditItem clears FIsNew before calling it.
void TSzolgaltatasCsomagForm::LoadEditPage(TMySQLRow* row) {
  // Set before ClearEditPage, which rebuilds the target lists and has to leave this package out of
  // the traffic limit's list.
  FPackageId = IntAt(row, pc::kId);
  ClearEditPage();
  // ClearEditPage ends with the descriptors switched on, so they are switched off again for the
  // loading.
  EnableDescriptors(false);
  const auto text = [&](QLineEdit* e, int column) {
    e->setText(TextAt(row, column));
    // Read back from the field, not from the row: if the field shortens the text to its maximum
    // length, the baseline is shortened with it and no change is reported.
    SetOriginalText(e, e->text());
  };
  const auto checked = [&](QCheckBox* c, int column) {
    c->setChecked(IntAt(row, column) == 1);
    SetOriginalChecked(c, c->isChecked());
  };
  const auto index = [&](QComboBox* c, int i) {
    c->setCurrentIndex(i);
    SetOriginalInteger(c, c->currentIndex());
  };
  const auto money = [&](QLineEdit* e, int column) {
    e->setText(FieldAt(row, column) ? FieldAt(row, column)->AsFloatText() : QString());
    // The baseline is the row's number, not the displayed text, so a different way of writing the
    // same amount does not count as a change.
    SetOriginalFloat(e, MoneyAt(row, column));
  };
  // One database field holds the upload and download values together; SplitBurstPair separates
  // them here, and BurstPairText joins them again in PageValues.
  const auto pair = [&](QLineEdit* up, QLineEdit* down, int column) {
    QString a, b;
    SplitBurstPair(TextAt(row, column), a, b);
    up->setText(a);
    down->setText(b);
    SetOriginalText(up, a);
    SetOriginalText(down, b);
  };
  text(edName, pc::kName);
  text(edRXLimit, pc::kRxLimit);
  text(edTXLimit, pc::kTxLimit);
  money(edPrice, pc::kPrice);
  checked(chkBursting, pc::kBursting);
  checked(chkLimiting, pc::kLimiting);
  pair(edBurstMax1, edBurstMax2, pc::kBurstMax);
  pair(edBurstTres1, edBurstTres2, pc::kBurstTres);
  {
    QString a, b;
    SplitBurstPair(TextAt(row, pc::kBurstTime), a, b);
    edBurstTime1->setValue(a.toInt());
    edBurstTime2->setValue(b.toInt());
    // Taken after setValue, which limits the number to the range 0 to 1000. A stored 5000 shows as
    // 1000 with a baseline of 1000, so it is not reported as an edit.
    SetOriginalText(edBurstTime1, edBurstTime1->text());
    SetOriginalText(edBurstTime2, edBurstTime2->text());
  }
  text(edLimitTR, pc::kLimitTr);
  const auto action = [&](QComboBox* c, int column) { index(c, TextAt(row, column) == kDisable ? 0 : 1); };
  action(cbLimitDo, pc::kLimitDo);
  index(cbLimitPackage, cbLimitPackage->findData(IntAt(row, pc::kLimitPackage)));
  index(cbStatus, TextAt(row, pc::kStatus) == QStringLiteral("deleted") ? 1 : 0);
  text(edSZJ, pc::kCode);
  checked(chkTimeLimiting, pc::kTLimiting);
  text(edTLimiting, pc::kTLimit);
  action(cbTLimitingDo, pc::kTLimitDo);
  index(cbTLimitPackage, cbTLimitPackage->findData(IntAt(row, pc::kTLimitPackage)));
  checked(chkZoneLimiting, pc::kZLimiting);
  action(cbZLimitingDo, pc::kZLimitDo);
  index(cbZLimitPackage, cbZLimitPackage->findData(IntAt(row, pc::kZLimitPackage)));
  const TZoneRule zone = ParseZoneText(TextAt(row, pc::kZLimit));
  QCheckBox* const days[] = {chkH, chkK, chkS, chkC, chkP, chkSzo, chkV};
  // The boxes above are listed in the order of the rule's days, as in the constructor and in
  // PageZone.
  for (int d = 0; d < 7; ++d) days[d]->setChecked(zone.days[size_t(d)]);
  edfrom->setTime(zone.from);
  edTo->setTime(zone.to);
  // Read back from the controls, so the baseline is exactly what the page can represent.
  FZoneBaseline = PageZone();
  edMail->setText(QString::number(IntAt(row, pc::kMailboxes)));
  SetOriginalInteger(edMail, IntAt(row, pc::kMailboxes));
  text(edFilterID, pc::kFilterId);
  money(edBekotesiDij, pc::kInstallPrice);
  index(cbDuration, cbDuration->findData(IntAt(row, pc::kDuration)));
  index(cbKedvezmeny, cbKedvezmeny->findData(IntAt(row, pc::kDiscount)));
  text(edKedvezmeny, pc::kDiscountRate);
  text(edRXLimitCIR, pc::kRxLimitCir);
  text(edTXLimitCIR, pc::kTxLimitCir);
  {
    const int i = cbFokonyviKod->findData(IntAt(row, pc::kLedgerCodeId));
    // An id that is missing from the list gives -1 and falls back to position 0, "Nincs megadva".
    // The baseline below is the id of the entry actually chosen.
    cbFokonyviKod->setCurrentIndex(i > 0 ? i : 0);
    SetOriginalInteger(cbFokonyviKod, ChosenValue(cbFokonyviKod));
  }
  money(edSuspendPrice, pc::kSuspendPrice);
  text(edInvTerm3, pc::kTerm3);
  text(edInvTerm6, pc::kTerm6);
  text(edInvTerm12, pc::kTerm12);
  EnableDescriptors(true);
  UpdateDataPage();
  RefreshControlStates();
  // Cleared at the end, after the steps that can still change controls.
  FDataChanged = false;
}

// Reads the zone controls into one rule. LoadEditPage and ClearEditPage use it for the baseline,
// ValidateControl for comparison and PageValues for saving, so all of them see the same form of
// the rule.
TZoneRule TSzolgaltatasCsomagForm::PageZone() const {
  TZoneRule zone;
  zone.from = edfrom->time();
  zone.to = edTo->time();
  const QCheckBox* const days[] = {chkH, chkK, chkS, chkC, chkP, chkSzo, chkV};
  for (int d = 0; d < 7; ++d) zone.days[size_t(d)] = days[d]->isChecked();
  return zone;
}

// Both fields are set before ClearEditPage, so that the target lists offer all loaded packages for
// the traffic limit.
void TSzolgaltatasCsomagForm::NewItem() {
  FIsNew = true;
  FPackageId = 0;
  ClearEditPage();
  edName->setFocus();
}

void TSzolgaltatasCsomagForm::EditItem(TMySQLRow* row) {
  FIsNew = false;
  LoadEditPage(row);
  UpdateDataPage();
  edName->setFocus();
  // Links list columns to their fields, so that editing starts in the field of the cell that was
  // current in the list. For columns not listed here, the focus stays on the name.
  const std::pair<int, QWidget*> fields[] = {
      {2, edRXLimit},     {3, edTXLimit},    {4, edPrice},     {5, chkBursting},
      {6, chkLimiting},   {7, edBurstMax1},  {8, edBurstTres1}, {9, edBurstTime1},
      {10, edLimitTR},    {11, cbLimitDo},   {12, cbLimitPackage}};
  const int column = vsList->currentIndex().column();
  // A field of a switched-off policy is disabled and is passed over: column 7 leads to edBurstMax1
  // only while bursting is on.
  for (const auto& [c, field] : fields)
    if (c == column && field->isEnabled()) field->setFocus();
}

// Brings the enabled state of the policy fields into line with the policy boxes and the chosen
// actions. ValidateControl relies on this, since it skips the content checks of several fields
// while they are disabled.
void TSzolgaltatasCsomagForm::UpdateDataPage() {
  const auto enable = [](bool on, const QList<QLabel*>& labels, std::initializer_list<QWidget*> fields) {
    for (QLabel* l : labels) l->setEnabled(on);
    for (QWidget* f : fields) f->setEnabled(on);
  };
  const bool editable = !NodrelOwnsPackages();
  enable(editable && chkBursting->isChecked(), FBurstLabels,
         {edBurstMax1, edBurstMax2, edBurstTres1, edBurstTres2, edBurstTime1, edBurstTime2});
  enable(editable && chkLimiting->isChecked(), FLimitLabels, {edLimitTR, cbLimitDo, cbLimitPackage});
  enable(editable && chkTimeLimiting->isChecked(), FTimeLabels, {edTLimiting, cbTLimitingDo, cbTLimitPackage});
  enable(editable && chkZoneLimiting->isChecked(), FZoneLabels,
         {chkH, chkK, chkS, chkC, chkP, chkSzo, chkV, edfrom, edTo, cbZLimitingDo, cbZLimitPackage});
  const std::pair<QComboBox*, QComboBox*> targets[] = {
      {cbLimitDo, cbLimitPackage}, {cbTLimitingDo, cbTLimitPackage}, {cbZLimitingDo, cbZLimitPackage}};
  for (const auto& [action, package] : targets) {
    // Runs after the calls above, which enable the package choice together with its policy. The
    // choice is disabled again unless the action is package change, at position 1.
    if (action->currentIndex() != 1) package->setEnabled(false);
    if (package->count() > 0 && package->currentIndex() < 0) package->setCurrentIndex(0);
  }
}

// Finds the rule by comparing the control's pointer and reports it as invalid, changed or
// unchanged. The order of the tests matters: controls with a rule of their own come before the
// general combo and check box tests, which would otherwise catch them. The last line takes what is
// left to be edSZJ, so a newly tracked line edit needs its own branch.
int TSzolgaltatasCsomagForm::ValidateControl(TControlDescriptor* d) {
  using D = TControlDescriptor;
  if (NodrelOwnsPackages()) return D::dsNotApplicable;
  QWidget* c = d->FControl;
  const auto differs = [d](const QString& now) { return now != d->FOriginalText ? D::dsChanged : D::dsUnchanged; };
  if (c == edName) return edName->text().isEmpty() ? D::dsInvalid : differs(edName->text());
  if (c == edPrice || c == edBekotesiDij || c == edSuspendPrice) {
    const QString text = static_cast<QLineEdit*>(c)->text();
    if (!IsValidAmountText(text)) return D::dsInvalid;
    // Differences below half a hundredth do not count. With a baseline of 1000, an amount of
    // 1000.004 is unchanged and 1000.01 is changed.
    return qAbs(AmountTextToFloat(text) - d->FOriginalFloat) >= 0.005 ? D::dsChanged : D::dsUnchanged;
  }
  // All four speeds must be readable as a size, whatever the policy boxes say.
  if (c == edRXLimit || c == edTXLimit || c == edRXLimitCIR || c == edTXLimitCIR) {
    const QString text = static_cast<QLineEdit*>(c)->text();
    qint64 size = 0;
    return ParseSizeText(text, size) ? differs(text) : D::dsInvalid;
  }
  if (c == edKedvezmeny) {
    int v = 0;
    return IntegerText(edKedvezmeny->text(), v) && v >= 0 && v <= 100 ? differs(edKedvezmeny->text()) : D::dsInvalid;
  }
  if (c == cbLimitPackage || c == cbTLimitPackage || c == cbZLimitPackage) {
    const std::pair<QCheckBox*, QComboBox*> rule = c == cbLimitPackage    ? std::pair{chkLimiting, cbLimitDo}
                                                  : c == cbTLimitPackage ? std::pair{chkTimeLimiting, cbTLimitingDo}
                                                                         : std::pair{chkZoneLimiting, cbZLimitingDo};
    auto* combo = static_cast<QComboBox*>(c);
    // A missing target is an error only if the policy is on and its action is package change. In
    // other cases the choice has no effect and may stay empty.
    if (rule.first->isChecked() && rule.second->currentIndex() == 1 && combo->currentIndex() < 0) return D::dsInvalid;
    return combo->currentIndex() != d->FOriginalInteger ? D::dsChanged : D::dsUnchanged;
  }
  // Stands before the general combo test because its baseline is the ledger code's id, not a
  // position.
  if (c == cbFokonyviKod) return ChosenValue(cbFokonyviKod) != d->FOriginalInteger ? D::dsChanged : D::dsUnchanged;
  if (auto* combo = qobject_cast<QComboBox*>(c))
    return combo->currentIndex() != d->FOriginalInteger ? D::dsChanged : D::dsUnchanged;
  if (c == edLimitTR) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    // Checked only while the field is enabled, so leftover text in a switched-off policy does not
    // make the page invalid.
    if (edLimitTR->isEnabled() && !digits.match(edLimitTR->text()).hasMatch()) return D::dsInvalid;
    return differs(edLimitTR->text());
  }
  if (c == edBurstMax1 || c == edBurstMax2 || c == edBurstTres1 || c == edBurstTres2) {
    const QString text = static_cast<QLineEdit*>(c)->text();
    if (c->isEnabled() && !IsValidBurstSize(text)) return D::dsInvalid;
    return differs(text);
  }
  if (c == edBurstTime1 || c == edBurstTime2) return differs(static_cast<QSpinBox*>(c)->text());
  if (c == edTLimiting) {
    int v = 0;
    if (edTLimiting->isEnabled() && !(IntegerText(edTLimiting->text(), v) && v >= 0)) return D::dsInvalid;
    return differs(edTLimiting->text());
  }
  if (c == edMail) {
    int v = 0;
    if (!(IntegerText(edMail->text(), v) && v >= 0)) return D::dsInvalid;
    // Compared as text, so "05" counts as a change from 5.
    return edMail->text() != QString::number(d->FOriginalInteger) ? D::dsChanged : D::dsUnchanged;
  }
  if (c == edFilterID) return IsValidPackageFilterId(edFilterID->text()) ? differs(edFilterID->text()) : D::dsInvalid;
  const QWidget* const days[] = {chkH, chkK, chkS, chkC, chkP, chkSzo, chkV};
  // Has to come before the check box test at the end, since the day boxes have no checked baseline
  // of their own.
  if (c == edfrom || c == edTo || std::find(std::begin(days), std::end(days), c) != std::end(days)) {
    // The interval must lie within one day: 22:00 to 06:00 is invalid, while equal times are
    // accepted.
    if (edfrom->time() > edTo->time()) return D::dsInvalid;
    // The whole rule is compared, so changing a single day reports both times and all seven boxes
    // as changed.
    return ZoneText(PageZone()) != ZoneText(FZoneBaseline) ? D::dsChanged : D::dsUnchanged;
  }
  if (c == edInvTerm3 || c == edInvTerm6 || c == edInvTerm12) {
    int v = 0;
    if (!IntegerText(static_cast<QLineEdit*>(c)->text(), v)) return D::dsInvalid;
    // Compared as numbers, unlike the mailboxes: "05" is unchanged from 5, and an empty baseline
    // counts as 0.
    return v != d->FOriginalText.toInt() ? D::dsChanged : D::dsUnchanged;
  }
  if (auto* box = qobject_cast<QCheckBox*>(c))
    return box->isChecked() != d->FOriginalChecked ? D::dsChanged : D::dsUnchanged;
  return differs(edSZJ->text());
}

// Collects the page into the values to be saved, without validating them. Amounts and numbers that
// cannot be read become 0, and a combo with no choice gives 0. Fields of switched-off policies are
// read as well.
TPackageValues TSzolgaltatasCsomagForm::PageValues() const {
  const auto amount = [](const QLineEdit* e) { return IsValidAmountText(e->text()) ? AmountTextToFloat(e->text()) : 0.0; };
  const auto number = [](const QLineEdit* e) { return StrToIntDef(e->text(), 0); };
  // Also used below for the duration and the discount, which keep their value in the item data in
  // the same way.
  const auto package = [](const QComboBox* c) { return c->currentIndex() < 0 ? 0 : c->currentData().toInt(); };
  TPackageValues v;
  v.name = edName->text();
  v.rxLimit = edRXLimit->text();
  v.txLimit = edTXLimit->text();
  v.price = amount(edPrice);
  v.bursting = chkBursting->isChecked();
  v.limiting = chkLimiting->isChecked();
  v.burstMax = BurstPairText(edBurstMax1->text(), edBurstMax2->text());
  v.burstTres = BurstPairText(edBurstTres1->text(), edBurstTres2->text());
  v.burstTime = BurstPairText(edBurstTime1->text(), edBurstTime2->text());
  v.limitTr = number(edLimitTR);
  // The position is passed on, not the action word: 0 is disable and 1 is package change.
  v.limitDo = cbLimitDo->currentIndex();
  v.limitPackage = package(cbLimitPackage);
  v.status = cbStatus->currentIndex();
  v.code = edSZJ->text();
  v.tlimiting = chkTimeLimiting->isChecked();
  v.tlimit = number(edTLimiting);
  v.tlimitDo = cbTLimitingDo->currentIndex();
  v.tlimitPackage = package(cbTLimitPackage);
  v.zlimiting = chkZoneLimiting->isChecked();
  v.zlimit = ZoneText(PageZone());
  v.zlimitDo = cbZLimitingDo->currentIndex();
  v.zlimitPackage = package(cbZLimitPackage);
  v.mailboxes = number(edMail);
  v.filterId = edFilterID->text();
  v.installPrice = amount(edBekotesiDij);
  v.duration = package(cbDuration);
  v.discount = package(cbKedvezmeny);
  v.discountRate = number(edKedvezmeny);
  v.rxLimitCir = edRXLimitCIR->text();
  v.txLimitCir = edTXLimitCIR->text();
  v.ledgerCodeId = ChosenValue(cbFokonyviKod);
  v.suspendPrice = amount(edSuspendPrice);
  v.term3 = number(edInvTerm3);
  v.term6 = number(edInvTerm6);
  v.term12 = number(edInvTerm12);
  return v;
}

// The common last step of both save methods; it writes the page to the package with this id and
// shows the error itself, so callers only pass the result on.
bool TSzolgaltatasCsomagForm::SavePackage(int id) {
  if (Packages().Save(PageValues(), id)) return true;
  ShowPrefixedError(QStringLiteral("Sikertelen volt a szolgáltatás csomag mentése!"));
  return false;
}

// Insert first creates a row and returns its id, then the page is written to it in the same way as
// for an existing package.
bool TSzolgaltatasCsomagForm::SaveNewItem() {
  const int id = Packages().Insert();
  if (id <= 0) {
    ShowPrefixedError(QStringLiteral("Sikertelen volt a szolgáltatás csomag mentése!"));
    return false;
  }
  // Remembers the new package's id in the form as the selected one.
  FSelectedId = id;
  const bool saved = SavePackage(id);
  AddAppLog(QStringLiteral("package type added"), 2);
  return saved;
}

bool TSzolgaltatasCsomagForm::SaveItem() {
  // FPackageId was set by LoadEditPage when the package was opened.
  const bool saved = SavePackage(FPackageId);
  AddAppLog(QStringLiteral("package type changed"), 2);
  return saved;
}

// Refuses to delete a package that a location uses or that another package names as its switch
// target. Both checks run before the question, so the user is asked only about a package that can
// be deleted.
bool TSzolgaltatasCsomagForm::DeleteItem(TMySQLRow* row) {
  const int id = IntAt(row, pc::kId);
  SzolgaltatasCsomagok& packages = Packages();
  if (!packages.IsUnusedByLocations(id)) {
    ShowPrefixedError(
        QStringLiteral("Az Szolgáltatás Csomag nem törölhető, mert hivatkozás található rá az adatbázisban!"));
    return false;
  }
  if (!packages.IsUnusedAsLimitTarget(id)) {
    ShowPrefixedError(QStringLiteral("A szolgáltatás csomag nem törölhető, mert az egy másik csomaghoz van rendelve!"));
    return false;
  }
  if (!AskYesNo(QStringLiteral("Biztosan törölni akarja az Szolgáltatás Csomagot az adatbázisból?"))) return false;
  if (!packages.Delete(id)) return false;
  // Reached only after a successful delete, so refused, declined and failed attempts leave no
  // entry.
  AddAppLog(QStringLiteral("package type deleted"), 2);
  return true;
}

}  // namespace ledvik
