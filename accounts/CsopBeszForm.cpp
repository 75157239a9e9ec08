/*
 * Shows the direct-debit collection batches as a two-level tree and exports the selected ones to
 * files. LoadBatches fills FBatches and builds one row for each batch with a sub-row for each
 * item; the rows hold only indexes, and texts, sorting and colours are looked up in FBatches
 * through callbacks. The rows and FBatches must therefore be changed together. Exporting works on
 * selected batch rows, and double-clicking an item passes its invoice to a locating callback.
 */
#include "accounts/CsopBeszForm.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

#include "accounts/AccountReports.h"
#include "accounts/AccountsWindows.h"
#include "core/Constants.h"
#include "core/InstallConfig.h"
#include "core/MessageBoxes.h"
#include "core/Numbers.h"
#include "core/ProgramLogs.h"
#include "core/SystemSettings.h"
#include "data/MySQLHandler.h"
#include "data/payments/CollectionBatches.h"
#include "ui/FileDialogs.h"
#include "ui/MainForm.h"
#include "ui/VclCompat.h"

namespace ledvik {

namespace {

// The window built last, or null when there is none. The constructor sets it and the destructor
// clears it.
TCsopBeszForm* g_batches = nullptr;

// Colours used in TRowStyle; RowLook turns them into brushes, and kWindowText means the view's
// default.
enum : int { kWindowText = 0, kGreen = 1, kRed = 2, kGrey = 3 };
// Values compared with an item's FStatus. kReSubmitted also serves as the export mode for
// re-submitted items.
enum : int { kWaiting = 0, kPaid = 1, kReSubmitted = 2 };

// The order matters: the export picks an entry by its position, 0 for .DAT and 2 for .CSB.
const QString kFilter = QStringLiteral(".DAT fájlok (*.dat);;.TXT fájlok (*.txt);;.CSB fájlok (*.csb);;Minden fájl (*.*)");

QString ItemReference(const TCsoportosBefizItem& item) {
  return YearSerialText(item.FIssueDate.year(), item.FInvoiceNumber);
}

// An invalid colour leaves the label's text colour as it is, which the plain captions rely on.
QLabel* Legend(QWidget* parent, const QString& text, const QColor& colour, bool bold) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setBold(bold);
  l->setFont(f);
  if (colour.isValid()) SetTextColor(l, colour);
  return l;
}

}  // namespace

// The result looks like "2024.03.05 - 7 (12 db, 48000 Ft)": date, batch number, item count and
// total.
QString BatchRowText(const TCsoportosBefizGRP& batch) {
  return QString::asprintf("%s - %d (%d db, %d Ft)", qPrintable(batch.FDate.toString(QStringLiteral("yyyy.MM.dd"))),
                           batch.FNumber, batch.Count(), batch.TotalAmount());
}

// Builds one line from the reference, state, amount, account and client. An item without open debt
// reads as paid whatever its status says, so a waiting item of 5000 Ft whose debt has dropped to 0
// shows "(teljesítve, 5000 Ft)".
QString BatchItemText(const TCsoportosBefizItem& item) {
  QString text = ItemReference(item);
  // Carries the closing bracket, as each state text below opens one before it.
  const QString amount = QString::number(item.FAmount) + QStringLiteral(" Ft)");
  if (item.FOpenDebt > 0) {
    switch (item.FStatus) {
      case kWaiting: text += QStringLiteral(" (várakozás, ") + amount; break;
      case kPaid: text += QStringLiteral(" (teljesítve, ") + amount; break;
      case kReSubmitted: text += QStringLiteral(" (újrafeladott, ") + amount; break;
      default: break;
    }
  } else {
    text += QStringLiteral(" (teljesítve, ") + amount;
  }
  if (item.FStornoed) text += QStringLiteral(" - STORNÓZOTT");
  // Padding to 26 characters lines up what follows in the list's fixed-width font. A longer
  // account is not cut.
  text += QStringLiteral(", ") + item.FAccount.leftJustified(26, u' ');
  // The collection's own name and the partner code are preferred; the item's name and the client
  // id stand in when these are empty.
  text += QStringLiteral(" (") + (item.FCollectionName.isEmpty() ? item.FName : item.FCollectionName) +
          QStringLiteral(", ") + (item.FPartnerCode.isEmpty() ? QString::number(item.FClientId) : item.FPartnerCode) +
          u')';
  return text;
}

// The cancelled state is tested first, so such an item is grey even with open debt. The two
// highlighted states need a debt above zero, and everything else is plain.
TRowStyle BatchItemStyle(const TCsoportosBefizItem& item) {
  if (item.FStornoed) return {kGrey, false};
  if (item.FOpenDebt > 0 && item.FStatus == kWaiting) return {kGreen, true};
  if (item.FOpenDebt > 0 && item.FStatus == kReSubmitted) return {kRed, true};
  return {kWindowText, false};
}

// Sums up a batch in one colour, in bold in every case. An item without open debt counts as paid
// regardless of its stored status, the same rule that BatchItemText follows.
TRowStyle BatchRowStyle(const TCsoportosBefizGRP& batch) {
  int live = 0, waiting = 0, reSubmitted = 0;
  for (const auto& item : batch.FItems) {
    if (!item->FStornoed) ++live;
    const int status = item->FOpenDebt > 0 ? item->FStatus : kPaid;
    if (status == kWaiting) ++waiting;
    if (status == kReSubmitted) ++reSubmitted;
  }
  // A batch that is empty or holds only cancelled items keeps the default colour, whatever the
  // other counts are.
  if (live == 0) return {kWindowText, true};
  // Red wins over green: two waiting items and one re-submitted one make the batch red. The
  // default colour remains when nothing is waiting or re-submitted.
  return {reSubmitted > 0 ? kRed : (waiting > 0 ? kGreen : kWindowText), true};
}

// Null while no such window exists, so callers have to check it.
TCsopBeszForm* CsopBeszForm() { return g_batches; }

TCsopBeszForm::TCsopBeszForm(TMySQLHandler& handler, QWidget* parent)
    : TAncientNormalForm(QStringLiteral("CsopBeszForm"), parent), FHandler(handler) {
  g_batches = this;
  setWindowTitle(QStringLiteral("Csoportos beszedési megbízások"));
  resize(820, 520);
  // The locating and file-choosing steps are held as callbacks, so they can be replaced without
  // touching the handlers that use them.
  FLocateInvoice = LocateThroughMain;
  // Returns the chosen path, or an empty string when the dialog is cancelled or the folder does
  // not exist. The caller treats both as skipping the batch.
  FChooseFile = [this](const QString& proposed, int filterIndex) {
    QFileDialog dialog(this, QStringLiteral("Csoportos beszedési megbízás export"), FileDialogStart(proposed), kFilter);
    MakeHungarian(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets .dat.
    dialog.setDefaultSuffix(QStringLiteral("dat"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite);  // asked below
    // The filter index counts the entries of kFilter as split at the double semicolons.
    dialog.selectNameFilter(kFilter.split(QStringLiteral(";;")).value(filterIndex));
    dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    const QString path = dialog.selectedFiles().front();
    // The chosen folder must exist.
    return QFileInfo(path).absoluteDir().exists() ? path : QString();
  };

  // The cast relies on the base window having set up a vertical box layout.
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  chkShowKiegyenlitett = new QCheckBox(QStringLiteral("Mutassa a kiegyenlített csoportokat is"), this);
  chkShowKiegyenlitett->setObjectName(QStringLiteral("chkShowKiegyenlitett"));
  layout->addWidget(chkShowKiegyenlitett);
  // A top row is a batch (its index), a sub-row one of its items.
  FModel.SetColumns({{QStringLiteral("Megnevezés"), -1,
                      [this](const TMySQLRow& r) {
                        // The model's rows are TObjectRow objects, as LoadBatches creates no
                        // others, so the static casts here and in the hooks hold. A negative
                        // sub-index marks a batch row.
                        const auto& row = static_cast<const TObjectRow&>(r);
                        const TCsoportosBefizGRP& batch = *FBatches[size_t(row.Index())];
                        return row.SubIndex() < 0 ? BatchRowText(batch)
                                                  : BatchItemText(*batch.GetItem(row.SubIndex()));
                      },
                      TSortKind::Text, 780}});
  TRowTableModel::THooks hooks;
  // Batches are ordered by date and then by number, items by the text of their invoice reference.
  // Testing only the first row's sub-index is enough as long as rows of one level are compared
  // with each other.
  hooks.compare = [this](TMySQLRow* a, TMySQLRow* b, int) {
    const auto& x = static_cast<const TObjectRow&>(*a);
    const auto& y = static_cast<const TObjectRow&>(*b);
    const TCsoportosBefizGRP& p = *FBatches[size_t(x.Index())];
    const TCsoportosBefizGRP& q = *FBatches[size_t(y.Index())];
    if (x.SubIndex() >= 0) {
      const QString i = ItemReference(*p.GetItem(x.SubIndex())), j = ItemReference(*q.GetItem(y.SubIndex()));
      return i < j ? -1 : (j < i ? 1 : 0);
    }
    if (p.FDate != q.FDate) return p.FDate < q.FDate ? -1 : 1;
    return p.FNumber < q.FNumber ? -1 : (q.FNumber < p.FNumber ? 1 : 0);
  };
  hooks.cellData = [this](TMySQLRow* row, int, int role) { return RowLook(static_cast<const TObjectRow&>(*row), role); };
  FModel.SetHooks(hooks);
  vstList = new QTreeView(this);
  vstList->setObjectName(QStringLiteral("vstList"));
  vstList->setModel(&FProxy);
  vstList->setUniformRowHeights(true);
  vstList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  vstList->setColumnWidth(0, FModel.Columns()[0].width);
  vstList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The view's own sorting is not switched on, so clicks must be allowed here for sectionClicked
  // to reach vstListHeaderClick.
  vstList->header()->setSectionsClickable(true);
  vstList->header()->setSortIndicatorShown(true);
  QFont fixed = vstList->font();
  fixed.setFamily(QStringLiteral("Courier New"));
  fixed.setStyleHint(QFont::TypeWriter);
  vstList->setFont(fixed);
  // The rows line up in the fixed font; the header reads as every list's,
  // in the window's own font and height.
  QFont plain = font();
  plain.setFamily(plain.family());  // set, not inherited from the list
  // A font sized in pixels reports -1 as its point size, which must not be set back.
  if (plain.pointSizeF() > 0) plain.setPointSizeF(plain.pointSizeF());
  vstList->header()->setFont(plain);
  layout->addWidget(vstList, 1);

  auto* legend = new QHBoxLayout;
  legend->setContentsMargins(6, 0, 6, 0);
  const QColor none;
  legend->addWidget(Legend(this, QStringLiteral("Egyes megbízások:"), none, false));
  legend->addWidget(Legend(this, QStringLiteral("KIEGYENLÍTVE"), none, true));
  legend->addWidget(Legend(this, QStringLiteral("VÁRAKOZÁS"), QColor(0, 128, 0), true));
  legend->addWidget(Legend(this, QStringLiteral("ÚJRAFELADOTT"), VclColor(clRed), true));
  legend->addSpacing(20);
  legend->addWidget(Legend(this, QStringLiteral("Csoportok:"), none, false));
  legend->addWidget(Legend(this, QStringLiteral("ÖSSZES KIEGYENLÍTVE"), none, true));
  legend->addWidget(Legend(this, QStringLiteral("VAN ÚJRAFELADOTT"), VclColor(clRed), true));
  legend->addWidget(Legend(this, QStringLiteral("ÖSSZES VÁRAKOZIK"), QColor(0, 128, 0), true));
  legend->addStretch(1);
  layout->addLayout(legend);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(6, 0, 6, 6);
  buttons->addStretch(1);
  btnExportBuggedOnly = new QPushButton(QStringLiteral("Exportálás: Újrafeladottak"), this);
  btnExportBuggedOnly->setObjectName(QStringLiteral("btnExportBuggedOnly"));
  btnExportAll = new QPushButton(QStringLiteral("Exportálás: Összes nem kiegyenlített"), this);
  btnExportAll->setObjectName(QStringLiteral("btnExportAll"));
  buttons->addWidget(btnExportBuggedOnly);
  buttons->addWidget(btnExportAll);
  layout->addLayout(buttons);

  CloseOnEscape(this);
  // Uses clicked, which reports the user's action and is not sent when the box is set from code.
  connect(chkShowKiegyenlitett, &QCheckBox::clicked, this, &TCsopBeszForm::chkShowKiegyenlitettClick);
  connect(btnExportBuggedOnly, &QPushButton::clicked, this, [this] { btnExportAllClick(true); });
  connect(btnExportAll, &QPushButton::clicked, this, [this] { btnExportAllClick(false); });
  connect(vstList->header(), &QHeaderView::sectionClicked, this, &TCsopBeszForm::vstListHeaderClick);
  connect(vstList, &QTreeView::doubleClicked, this, &TCsopBeszForm::vstListDblClick);
}

TCsopBeszForm::~TCsopBeszForm() {
  // Cleared only if it still points here, since a window created later may have taken the place.
  if (g_batches == this) g_batches = nullptr;
  // The view reads the models, which are members and go before the children.
  delete vstList;
}

// Loads the list on the first showing only; later showings keep the batches and the sort direction
// as they are.
void TCsopBeszForm::FormShow() {
  // Read before the base call, so that the test below sees the state from before this showing.
  const bool first = !FBoundsRestored;
  TAncientNormalForm::FormShow();
  if (!first) return;
  // Descending order puts the newest batch on top.
  FDescending = true;
  LoadBatches();
  TSystemSettings& settings = FHandler.Settings();
  // The setting switches exporting off for ordinary users, while maker support users keep both
  // buttons in any case.
  const bool enabled = !settings.GetSetting(QStringLiteral("nodrelcsopbesz")).AsBoolean() ||
                       IsMakerSupportUser(settings.UserName());
  btnExportBuggedOnly->setEnabled(enabled);
  btnExportAll->setEnabled(enabled);
}

// Reads the batches again and rebuilds the tree. The model is emptied before FBatches because its
// rows point into that vector by index, and painting an old row after the vector is cleared would
// read past its end. A failed read leaves the tree empty.
void TCsopBeszForm::LoadBatches() {
  FModel.Rows().clear();
  FModel.Reset();
  FBatches.clear();
  if (!FHandler.CollectionBatches().LoadAllCollectionBatches(FBatches)) {
    ShowErrorMessage(QStringLiteral("A csoportos beszedési megbízások nem olvashatók be!"));
    return;
  }
  // Fully paid batches are removed before the rows are built, because erasing later would shift
  // the indexes stored in them.
  if (!chkShowKiegyenlitett->isChecked())
    FBatches.erase(std::remove_if(FBatches.begin(), FBatches.end(), [](const auto& b) { return b->IsFullyPaid(); }),
                   FBatches.end());
  for (size_t b = 0; b < FBatches.size(); ++b) {
    auto row = std::make_unique<TObjectRow>(int(b));
    // Each item row holds its batch index and its own place: batch 3, item 0 is the first item of
    // the fourth batch.
    for (int i = 0; i < FBatches[b]->Count(); ++i) row->SubRows.push_back(std::make_unique<TObjectRow>(int(b), i));
    FModel.Rows().push_back(std::move(row));
  }
  FModel.Reset();
  Sort();
}

// Supplies the font and the text colour of a row. An empty result for other roles or for the
// default colour leaves the choice to the view.
QVariant TCsopBeszForm::RowLook(const TObjectRow& row, int role) const {
  const TCsoportosBefizGRP& batch = *FBatches[size_t(row.Index())];
  const TRowStyle style = row.SubIndex() < 0 ? BatchRowStyle(batch) : BatchItemStyle(*batch.GetItem(row.SubIndex()));
  if (role == Qt::FontRole) {
    // Starts from the list's font so that bold rows stay in the fixed-width face.
    QFont f = vstList->font();
    f.setBold(style.bold);
    return f;
  }
  if (role != Qt::ForegroundRole) return {};
  switch (style.colour) {
    case kGreen: return QBrush(QColor(0, 128, 0));
    case kRed: return QBrush(VclColor(clRed));
    case kGrey: return QBrush(QColor(128, 128, 128));
    default: return {};
  }
}

void TCsopBeszForm::Sort() {
  // The proxy and the header arrow get the same order, so the arrow cannot disagree with the rows.
  const Qt::SortOrder order = FDescending ? Qt::DescendingOrder : Qt::AscendingOrder;
  FProxy.sort(0, order);
  vstList->header()->setSortIndicator(0, order);
}

// The column number is ignored, as the list has just one column; each click turns the direction
// round.
void TCsopBeszForm::vstListHeaderClick(int) {
  FDescending = !FDescending;
  Sort();
}

// Gives the batch of a top row, and null for an item row or an index without a row. The pointer
// belongs to FBatches and is valid until the next LoadBatches.
TCsoportosBefizGRP* TCsopBeszForm::BatchOf(const QModelIndex& node) const {
  const auto* row = static_cast<const TObjectRow*>(FProxy.RowOf(node));
  return row && row->SubIndex() < 0 ? FBatches[size_t(row->Index())].get() : nullptr;
}

// The opposite of BatchOf: null for a batch row, so handlers can tell the two levels apart by the
// result.
TCsoportosBefizItem* TCsopBeszForm::ItemOf(const QModelIndex& node) const {
  const auto* row = static_cast<const TObjectRow*>(FProxy.RowOf(node));
  return row && row->SubIndex() >= 0 ? FBatches[size_t(row->Index())]->GetItem(row->SubIndex()) : nullptr;
}

void TCsopBeszForm::vstListDblClick(const QModelIndex& node) {
  const TCsoportosBefizItem* item = ItemOf(node);
  // A double click on a batch row gives no item and locates nothing.
  if (item && FLocateInvoice) FLocateInvoice(item->FInvoiceNumber, 0, item->FIssueDate);
}

// Exports the selected batches one after another, each to its own file. Skipping one, because it
// has nothing to export, its dialog was cancelled or overwriting was refused, does not stop the
// others.
void TCsopBeszForm::btnExportAllClick(bool reSubmittedOnly) {
  // The selected batch rows in the list's order; selected item rows do not count.
  std::vector<TCsoportosBefizGRP*> selected;
  // Only top-level rows are visited, through the proxy, so BatchOf finds a batch for each of them.
  for (int i = 0; i < FProxy.rowCount(); ++i)
    if (vstList->selectionModel()->isRowSelected(i, {})) selected.push_back(BatchOf(FProxy.index(i, 0)));
  if (selected.empty()) {
    ShowErrorMessage(QStringLiteral("Jelöljön ki egy vagy több feladási csoportot, amelyeket exportálni szeretne!"));
    return;
  }
  const int mode = reSubmittedOnly ? kReSubmitted : 0;
  // Exporting all unpaid items can submit the same order twice, so it needs a confirmation; the
  // re-submitted export does not ask.
  if (!reSubmittedOnly &&
      !AskYesNoLines({QStringLiteral("Biztos benne, hogy a már feladott, de még nem teljesített megbízásokat újra ki "
                                     "szeretné exportálni?"),
                      QStringLiteral("Előfordulhat, hogy ugyanazt a megbízást többször adja így fel.")}))
    return;
  const bool sberbank = FHandler.Settings().GetSetting(QStringLiteral("balfaszsberbank")).AsBoolean();
  for (TCsoportosBefizGRP* batch : selected) {
    // A first call without a path finds out whether the batch has anything to export in this mode,
    // before the user is asked for a file name.
    if (!batch->ExportCollectionFile(QString(), mode, true)) {
      ShowWarningMessage(QStringLiteral("A(z) ") + QString::number(batch->FId) +
                         QStringLiteral(" számú csoportból nincs mit exportálni!"));
      continue;
    }
    // The documents folder is looked up only while no folder is set, then kept for the following
    // batches.
    if (FInitialDir.isEmpty()) FInitialDir = DocumentsFolder(QCoreApplication::applicationDirPath());
    // Filter 2 preselects .CSB and filter 0 .DAT, matching the order in kFilter.
    const QString path = FChooseFile(QDir(FInitialDir).filePath(batch->GetExportFileName()), sberbank ? 2 : 0);
    if (path.isEmpty()) continue;
    // Asked here because the dialog's own overwrite question is switched off.
    if (QFile::exists(path) &&
        !AskYesNo(QStringLiteral("Az állomány már létezik. Felül szeretné írni az új exporttal?")))
      continue;
    // The log line, with mode and batch id, is written only when the export reports success.
    if (batch->ExportCollectionFile(path, mode, false))
      AddAppLog(QStringLiteral("csoportos beszedesi export (") + QString::number(mode) + QStringLiteral(", ") +
                    QString::number(batch->FId) + u')',
                2);
  }
  ShowInfoMessage(QStringLiteral("Az exportálás véget ért."));
}

}  // namespace ledvik
