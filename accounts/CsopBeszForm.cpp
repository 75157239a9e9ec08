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
#include <QTreeWidget>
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
#include "ui/MainForm.h"
#include "ui/VclCompat.h"

namespace ledvik {

namespace {

TCsopBeszForm* g_batches = nullptr;

enum : int { kWindowText = 0, kGreen = 1, kRed = 2, kGrey = 3 };
enum : int { kWaiting = 0, kPaid = 1, kReSubmitted = 2 };
constexpr int kBatchRole = Qt::UserRole, kItemRole = Qt::UserRole + 1;

const QString kFilter = QStringLiteral(".DAT fájlok (*.dat);;.TXT fájlok (*.txt);;.CSB fájlok (*.csb);;Minden fájl (*.*)");

QString ItemReference(const TCsoportosBefizItem& item) {
  return QString::number(item.FIssueDate.year()) + u'/' + IntToStrPadLeft(item.FInvoiceNumber, 6, u'0');
}

QLabel* Legend(QWidget* parent, const QString& text, const QColor& colour, bool bold) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setBold(bold);
  l->setFont(f);
  if (colour.isValid()) SetTextColor(l, colour);
  return l;
}

}  // namespace

QString BatchRowText(const TCsoportosBefizGRP& batch) {
  return QString::asprintf("%s - %d (%d db, %d Ft)", qPrintable(batch.FDate.toString(QStringLiteral("yyyy.MM.dd"))),
                           batch.FNumber, batch.Count(), batch.TotalAmount());
}

QString BatchItemText(const TCsoportosBefizItem& item) {
  QString text = ItemReference(item);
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
  text += QStringLiteral(", ") + item.FAccount.leftJustified(26, u' ');
  text += QStringLiteral(" (") + (item.FCollectionName.isEmpty() ? item.FName : item.FCollectionName) +
          QStringLiteral(", ") + (item.FPartnerCode.isEmpty() ? QString::number(item.FClientId) : item.FPartnerCode) +
          u')';
  return text;
}

TRowStyle BatchItemStyle(const TCsoportosBefizItem& item) {
  if (item.FStornoed) return {kGrey, false};
  if (item.FOpenDebt > 0 && item.FStatus == kWaiting) return {kGreen, true};
  if (item.FOpenDebt > 0 && item.FStatus == kReSubmitted) return {kRed, true};
  return {kWindowText, false};
}

TRowStyle BatchRowStyle(const TCsoportosBefizGRP& batch) {
  int live = 0, waiting = 0, reSubmitted = 0;
  for (const auto& item : batch.FItems) {
    if (!item->FStornoed) ++live;
    const int status = item->FOpenDebt > 0 ? item->FStatus : kPaid;
    if (status == kWaiting) ++waiting;
    if (status == kReSubmitted) ++reSubmitted;
  }
  if (live == 0) return {kWindowText, true};
  return {reSubmitted > 0 ? kRed : (waiting > 0 ? kGreen : kWindowText), true};
}

TCsopBeszForm* CsopBeszForm() { return g_batches; }

TCsopBeszForm::TCsopBeszForm(TMySQLHandler& handler, QWidget* parent)
    : TAncientNormalForm(QStringLiteral("CsopBeszForm"), parent), FHandler(handler) {
  g_batches = this;
  setWindowTitle(QStringLiteral("Csoportos beszedési megbízások"));
  resize(820, 520);
  FLocateInvoice = [](int serial, int kind, const QDate& issueDate) {
    if (TMainForm* main = MainForm()) LocateInvoiceInAccounts(*main, serial, kind, issueDate);
  };
  FChooseFile = [this](const QString& proposed, int filterIndex) {
    QFileDialog dialog(this, QStringLiteral("Csoportos beszedési megbízás export"), proposed, kFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("dat"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite);  // asked below
    dialog.selectNameFilter(kFilter.split(QStringLiteral(";;")).value(filterIndex));
    dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    const QString path = dialog.selectedFiles().front();
    // The chosen folder must exist.
    return QFileInfo(path).absoluteDir().exists() ? path : QString();
  };

  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  chkShowKiegyenlitett = new QCheckBox(QStringLiteral("Mutassa a kiegyenlített csoportokat is"), this);
  chkShowKiegyenlitett->setObjectName(QStringLiteral("chkShowKiegyenlitett"));
  layout->addWidget(chkShowKiegyenlitett);
  vstList = new QTreeWidget(this);
  vstList->setObjectName(QStringLiteral("vstList"));
  vstList->setHeaderLabels({QStringLiteral("Megnevezés")});
  vstList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  vstList->header()->setSectionsClickable(true);
  vstList->header()->setSortIndicatorShown(true);
  QFont fixed = vstList->font();
  fixed.setFamily(QStringLiteral("Courier New"));
  vstList->setFont(fixed);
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
  connect(chkShowKiegyenlitett, &QCheckBox::clicked, this, &TCsopBeszForm::chkShowKiegyenlitettClick);
  connect(btnExportBuggedOnly, &QPushButton::clicked, this, [this] { btnExportAllClick(true); });
  connect(btnExportAll, &QPushButton::clicked, this, [this] { btnExportAllClick(false); });
  connect(vstList->header(), &QHeaderView::sectionClicked, this, &TCsopBeszForm::vstListHeaderClick);
  connect(vstList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { vstListDblClick(item); });
}

TCsopBeszForm::~TCsopBeszForm() {
  if (g_batches == this) g_batches = nullptr;
}

void TCsopBeszForm::FormShow() {
  const bool first = !FBoundsRestored;
  TAncientNormalForm::FormShow();
  if (!first) return;
  FDescending = true;
  LoadBatches();
  TSystemSettings& settings = FHandler.Settings();
  const QString support = InstallConfig::Current().MakerSupportUser();
  const bool supportUser = !support.isEmpty() && settings.UserName() == support;
  const bool enabled = !settings.GetSetting(QStringLiteral("nodrelcsopbesz")).AsBoolean() || supportUser;
  btnExportBuggedOnly->setEnabled(enabled);
  btnExportAll->setEnabled(enabled);
}

void TCsopBeszForm::LoadBatches() {
  vstList->clear();
  FBatches.clear();
  if (!FHandler.LoadAllCollectionBatches(FBatches)) {
    ShowErrorMessage(QStringLiteral("A csoportos beszedési megbízások nem olvashatók be!"));
    return;
  }
  if (!chkShowKiegyenlitett->isChecked())
    FBatches.erase(std::remove_if(FBatches.begin(), FBatches.end(), [](const auto& b) { return b->IsFullyPaid(); }),
                   FBatches.end());
  Sort();
}

void TCsopBeszForm::Paint(QTreeWidgetItem* row, TRowStyle style) {
  QFont f = vstList->font();
  f.setBold(style.bold);
  row->setFont(0, f);
  switch (style.colour) {
    case kGreen: row->setForeground(0, QColor(0, 128, 0)); break;
    case kRed: row->setForeground(0, VclColor(clRed)); break;
    case kGrey: row->setForeground(0, QColor(128, 128, 128)); break;
    default: row->setForeground(0, palette().color(QPalette::WindowText)); break;
  }
}

void TCsopBeszForm::Sort() {
  const auto before = [this](bool less) { return FDescending ? !less : less; };
  std::vector<int> order(FBatches.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const TCsoportosBefizGRP& x = *FBatches[size_t(a)];
    const TCsoportosBefizGRP& y = *FBatches[size_t(b)];
    if (x.FDate == y.FDate && x.FNumber == y.FNumber) return false;
    return before(x.FDate != y.FDate ? x.FDate < y.FDate : x.FNumber < y.FNumber);
  });
  vstList->clear();
  vstList->header()->setSortIndicator(0, FDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
  for (const int b : order) {
    const TCsoportosBefizGRP& batch = *FBatches[size_t(b)];
    auto* top = new QTreeWidgetItem(vstList, {BatchRowText(batch)});
    top->setData(0, kBatchRole, b);
    Paint(top, BatchRowStyle(batch));
    std::vector<int> items(size_t(batch.Count()));
    std::iota(items.begin(), items.end(), 0);
    std::stable_sort(items.begin(), items.end(), [&](int i, int j) {
      const QString a = ItemReference(*batch.GetItem(i)), c = ItemReference(*batch.GetItem(j));
      return a != c && before(a < c);
    });
    for (const int i : items) {
      auto* child = new QTreeWidgetItem(top, {BatchItemText(*batch.GetItem(i))});
      child->setData(0, kBatchRole, b);
      child->setData(0, kItemRole, i);
      Paint(child, BatchItemStyle(*batch.GetItem(i)));
    }
  }
}

void TCsopBeszForm::vstListHeaderClick(int) {
  FDescending = !FDescending;
  Sort();
}

TCsoportosBefizGRP* TCsopBeszForm::BatchOf(const QTreeWidgetItem* row) const {
  if (!row || row->parent()) return nullptr;
  const int b = row->data(0, kBatchRole).toInt();
  return b >= 0 && b < int(FBatches.size()) ? FBatches[size_t(b)].get() : nullptr;
}

TCsoportosBefizItem* TCsopBeszForm::ItemOf(const QTreeWidgetItem* row) const {
  if (!row || !row->parent()) return nullptr;
  const int b = row->data(0, kBatchRole).toInt();
  if (b < 0 || b >= int(FBatches.size())) return nullptr;
  return FBatches[size_t(b)]->GetItem(row->data(0, kItemRole).toInt());
}

void TCsopBeszForm::vstListDblClick(QTreeWidgetItem* row) {
  const TCsoportosBefizItem* item = ItemOf(row);
  if (item && FLocateInvoice) FLocateInvoice(item->FInvoiceNumber, 0, item->FIssueDate);
}

void TCsopBeszForm::btnExportAllClick(bool reSubmittedOnly) {
  // The selected batch rows in tree order; selected item rows do not count.
  std::vector<TCsoportosBefizGRP*> selected;
  for (int i = 0; i < vstList->topLevelItemCount(); ++i)
    if (QTreeWidgetItem* row = vstList->topLevelItem(i); row->isSelected()) selected.push_back(BatchOf(row));
  if (selected.empty()) {
    ShowErrorMessage(QStringLiteral("Jelöljön ki egy vagy több feladási csoportot, amelyeket exportálni szeretne!"));
    return;
  }
  const int mode = reSubmittedOnly ? kReSubmitted : 0;
  if (!reSubmittedOnly &&
      !AskYesNoLines({QStringLiteral("Biztos benne, hogy a már feladott, de még nem teljesített megbízásokat újra ki "
                                     "szeretné exportálni?"),
                      QStringLiteral("Előfordulhat, hogy ugyanazt a megbízást többször adja így fel.")}))
    return;
  const bool sberbank = FHandler.Settings().GetSetting(QStringLiteral("balfaszsberbank")).AsBoolean();
  for (TCsoportosBefizGRP* batch : selected) {
    if (!batch->ExportCollectionFile(QString(), mode, true)) {
      ShowWarningMessage(QStringLiteral("A(z) ") + QString::number(batch->FId) +
                         QStringLiteral(" számú csoportból nincs mit exportálni!"));
      continue;
    }
    if (FInitialDir.isEmpty()) FInitialDir = DocumentsFolder(QCoreApplication::applicationDirPath());
    const QString path = FChooseFile(QDir(FInitialDir).filePath(batch->GetExportFileName()), sberbank ? 2 : 0);
    if (path.isEmpty()) continue;
    if (QFile::exists(path) &&
        !AskYesNo(QStringLiteral("Az állomány már létezik. Felül szeretné írni az új exporttal?")))
      continue;
    if (batch->ExportCollectionFile(path, mode, false))
      AddAppLog(QStringLiteral("csoportos beszedesi export (") + QString::number(mode) + QStringLiteral(", ") +
                    QString::number(batch->FId) + u')',
                2);
  }
  ShowInfoMessage(QStringLiteral("Az exportálás véget ért."));
}

}  // namespace ledvik
