/*
 * Keeps the generation, preview and print pages of automatic invoicing in one tab widget with its
 * tab bar hidden, so pages change through code. A change passes through PageChanged, which lets
 * the old page leave before the new one loads. One timer polls control states, a second closes the
 * form shortly after a finalisation. Closing runs through closeEvent, where FormCloseQuery may
 * refuse; otherwise FormClose stores the layout once. FinalizeCachedInvoiceNow borrows the preview
 * page's selection and the print page's output to issue a single invoice.
 */
#include "invoicing/AutoInvForm.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <exception>

#include "core/Basics.h"
#include "core/Log.h"
#include "core/MessageBoxes.h"
#include "core/PrintStatus.h"
#include "core/Rights.h"
#include "data/CachedInvoice.h"
#include "data/MySQLHandler.h"
#include "data/billing/BillingRun.h"
#include "data/invoices/Finalisation.h"
#include "data/invoices/Finalize.h"
#include "data/invoices/IssuedInvoices.h"
#include "invoicing/AutoInvPreview.h"
#include "invoicing/AutoInvPrint.h"
#include "invoicing/WidgetNames.h"
#include "ui/FormPlacement.h"
#include "ui/ListHeader.h"
#include "ui/UserValues.h"

namespace ledvik {

namespace {
const QString kName = QStringLiteral("AutoInvForm");
// Gives "AutoInvForm_ListHeader". It must stay below kName, because constants in one source file
// are initialised in the order they are defined.
const QString kListHeaderKey = kName + QStringLiteral("_ListHeader");
const QString kFailed = QStringLiteral("Hiba történt a művelet közben!");
}  // namespace

TAutoInvForm::TAutoInvForm(TMySQLHandler& handler, QWidget* parent) : QWidget(parent), FHandler(handler) {
  setObjectName(kName);
  setWindowTitle(QStringLiteral("Automatikus számlázás"));
  setAttribute(Qt::WA_DeleteOnClose, false);  // closing frees it by deleteLater, once the close is allowed
  setMinimumSize(950, 500);
  resize(1100, 680);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  PageControl1 = Named(new QTabWidget(this), "PageControl1");
  PageControl1->tabBar()->hide();
  layout->addWidget(PageControl1);
  tsGenerate = new TAutoInvGenerationPage(*this, FHandler);
  PageControl1->addTab(tsGenerate, QStringLiteral("Generálás"));
  // Created before the preview page, which takes it as a constructor argument.
  TabSheet4 = new TAutoInvStornoPane(*this, FHandler);
  tsView = new TAutoInvPreviewPage(*this, FHandler, TabSheet4);
  PageControl1->addTab(tsView, QStringLiteral("Előnézet"));
  tsPrint = new TAutoInvPrintPage(*this, FHandler);
  PageControl1->addTab(tsPrint, QStringLiteral("Nyomtatás"));
  // The preview list's images of cached invoices follow the print page's entries.
  tsView->BuildImageEntries();
  // Connected after the tabs are added: the first addTab already makes page 0 current, and
  // PageChanged should not run for a half-built form.
  connect(PageControl1, &QTabWidget::currentChanged, this, &TAutoInvForm::PageChanged);

  ControlHandlerTimer = Named(new QTimer(this), "ControlHandlerTimer");
  ControlHandlerTimer->setInterval(50);
  connect(ControlHandlerTimer, &QTimer::timeout, this, &TAutoInvForm::ControlHandlerTimerTimer);
  ControlHandlerTimer->start();
  tAutoClose = Named(new QTimer(this), "tAutoClose");
  tAutoClose->setInterval(100);
  connect(tAutoClose, &QTimer::timeout, this, &TAutoInvForm::tAutoCloseTimer);

  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // Escape acts only while the focus is in this form or one of its children, so other parts of the
  // same window keep theirs.
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, this, [this] { FormShortCut(); });
}

TAutoInvForm::~TAutoInvForm() = default;

void TAutoInvForm::Log(const QString& text) const { ledvik::Log(QStringLiteral("<AutoInv>: ") + text); }

// ---------------------------------------------------------------- pages

int TAutoInvForm::GetSelectedUser() const { return tsView->GetSelectedUser(); }
void TAutoInvForm::LoadPreviewList() { tsView->LoadPreviewList(); }
// These three only switch the tab; loading follows from the signal in PageChanged. Selecting the
// page that is already current emits no signal and so reloads nothing.
void TAutoInvForm::ShowGenerationPage() { PageControl1->setCurrentWidget(tsGenerate); }
void TAutoInvForm::ShowPreviewPage() { PageControl1->setCurrentWidget(tsView); }
void TAutoInvForm::ShowPrintPage() { PageControl1->setCurrentWidget(tsPrint); }

// The signal carries only the new index, so FShownPage remembers the old one. Going from preview
// (1) to print (2) calls tsViewHide, stores 2, then calls tsPrintShow.
void TAutoInvForm::PageChanged(int index) {
  if (FShownPage == PageControl1->indexOf(tsView) && index != FShownPage) tsView->tsViewHide();
  if (FShownPage == PageControl1->indexOf(tsPrint) && index != FShownPage) tsPrint->tsPrintHide();
  FShownPage = index;
  if (!FShown) return;  // the first showing shows its page
  QWidget* page = PageControl1->widget(index);
  if (page == tsGenerate) tsGenerate->tsGenerateShow();
  if (page == tsView) tsView->LoadPreviewList();
  if (page == tsPrint) tsPrint->tsPrintShow();
}

// ---------------------------------------------------------------- frame

void TAutoInvForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous show events come from the window system, such as a restore after minimising, and
  // must not load the page again.
  if (FShown || event->spontaneous()) return;
  FShown = true;
  FormShow();
  // Page 0 became current before PageChanged was connected, so its index has to be recorded here.
  FShownPage = PageControl1->currentIndex();
  if (PageControl1->currentWidget() == tsGenerate) tsGenerate->tsGenerateShow();
  if (PageControl1->currentWidget() == tsView) tsView->LoadPreviewList();
  if (PageControl1->currentWidget() == tsPrint) tsPrint->tsPrintShow();
}

void TAutoInvForm::FormShow() {
  QHeaderView* header = tsView->vstView->header();
  // Header and bounds are restored in separate try blocks, so unreadable text for one still lets
  // the other apply.
  try {
    ApplyPreviewHeaderText(header, ReadUserValue(kListHeaderKey));
  } catch (const std::exception& e) {
    Log(QStringLiteral("EXCEPTION: ") + QString::fromUtf8(e.what()));
  }
  // Set after the stored header is applied, so the mark column is 60 wide whatever was saved.
  header->resizeSection(kColMark, 60);
  try {
    ApplyBoundsText(this, ReadUserValue(FormDescriptorKey(this)));
  } catch (const std::exception& e) {
    Log(QStringLiteral("EXCEPTION: ") + QString::fromUtf8(e.what()));
  }
  tsView->LayPanels();
}

bool TAutoInvForm::FormCloseQuery() {
  if (FPrinting) {
    ShowWarningMessage(QStringLiteral("Nyomtatás van folyamatban!"));
    return false;
  }
  // A preparation that "Leállít" set back to idle still runs under this window.
  return FGenState == 0 && !tsGenerate->Preparing();
}

void TAutoInvForm::FormClose() {
  // Timers stop first, so no tick works on the pages while the form shuts down. A failed clearing
  // is only logged and does not hold up the close.
  tsGenerate->GenerateTimer->stop();
  ControlHandlerTimer->stop();
  Log(QStringLiteral("Form closing"));
  if (!FHandler.Finalisation().ClearPreparedList()) Log(QStringLiteral("The finalisation selection was not cleared: ") +
                                         FHandler.LastError());
  WriteUserValue(kListHeaderKey, TListHeader(tsView->vstView->header()).Text());
  WriteUserValue(FormDescriptorKey(this), BoundsText(this));
  tsGenerate->StoreChoices();
}

void TAutoInvForm::closeEvent(QCloseEvent* event) {
  if (FClosed) {
    event->accept();
    return;
  }
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  // Set before FormClose, so a repeated close is accepted above without storing or clearing twice.
  FClosed = true;
  FormClose();
  event->accept();
  DeleteHostFrame(this);
  // Deletion waits for the event loop, since close() may be running inside a slot of this form's
  // own shortcut or timer.
  deleteLater();
}

void TAutoInvForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The constructor calls resize before tsView exists; Qt holds back a hidden widget's resize
  // event until it is shown, so the page is there by then.
  tsView->LayPanels();
}

// Escape follows the current page's close button: while that is disabled, nothing happens and the
// result is false. The preview page handles the key itself.
bool TAutoInvForm::FormShortCut() {
  QWidget* page = PageControl1->currentWidget();
  if (page == tsGenerate && tsGenerate->btnClose->isEnabled()) {
    close();
    return true;
  }
  if (page == tsView && tsView->btnClose2->isEnabled()) {
    tsView->EscapePressed();
    return true;
  }
  if (page == tsPrint && tsPrint->btnClose3->isEnabled()) {
    close();
    return true;
  }
  return false;
}

void TAutoInvForm::btnCloseClick() { close(); }

void TAutoInvForm::tAutoCloseTimer() {
  // Stopped before closing, otherwise a refused close would be tried again every 100 ms.
  tAutoClose->stop();
  close();
}

void TAutoInvForm::ControlHandlerTimerTimer() {
  QWidget* page = PageControl1->currentWidget();
  if (page == tsGenerate) {
    tsGenerate->EnableControls();
  } else if (page == tsPrint) {
    tsPrint->EnableControls();
  }
}

// ---------------------------------------------------------------- one invoice

void TAutoInvForm::FinalizeCachedInvoiceNow(int cacheId, bool finalizeNow, bool closeAfterwards) {
  TConnectionLossHold hold;  // an unknown outcome is read before the program ends
  bool answeredYes = false;
  TCachedInvoice* found = tsView->FocusCachedInvoice(cacheId);
  if (found && finalizeNow) {
    tsView->pmShowCtrClick();  // the focused invoice's image
    TBillingRun run;
    run.FClock = FClock;
    // Declared after run, so it is destroyed first and does not outlive the object it points to.
    TBillingRunScope clock(FHandler, &run);
    const double issue = IssueDay(*found);
    const double today = FClock ? FClock() : DateTimeToDayNumber(QDateTime::currentDateTime());
    // The casts drop the time of day: 45000.0 and 45000.6 both count as day 45000. The question
    // comes last, so it appears only when the other conditions hold.
    if (IssueRightLevel() > 0 && FHandler.Finalisation().IsFinalizeIdle() && int(issue) == int(today))
      answeredYes = AskYesNo(QStringLiteral("Szeretné a számlát azonnal véglegesíteni és kiállítani?"));
  }
  if (answeredYes) {
    if (FHandler.Finalisation().CheckTaxNumber(found->IntAt(cached_col::kClientId)) != 1) {
      ShowWarningMessage(QStringLiteral("A számla véglegesítéséhez ki kell tölteni a partner adószámát!"));
    } else {
      QList<int> ids;
      bool remote = false;
      bool einvoice = false;
      if (FHandler.Finalize().FinalizeInvoice(cacheId, ids, remote, einvoice, true) && !ids.isEmpty()) {
        auto inv = std::make_unique<TInvoice>();
        const bool loaded = FHandler.IssuedInvoices().LoadInvoice(*inv, ids.front()) &&
                            FHandler.IssuedInvoices().LoadInvoiceItems(*inv);
        // Has to come before the print, which takes ownership of inv. The result is ignored, so a
        // failure here does not prevent printing.
        if (loaded && inv->FPayMode == 3 && !CollectionOrdersOff(FHandler.Settings()))
          (void)tsPrint->WriteCollectionOrder({inv->FInvoiceId});
        // The dialog opens only for invoices with FEInvoice 0; cancelling it skips the print,
        // while the invoice stays finalised.
        if (loaded && inv->FEInvoice == 0 && ExecutePrintDialog()) {
          // Returning here also skips the auto close and the list reload below.
          if (!tsPrint->PrintInvoiceNow(std::move(inv))) return;  // the print error ends the call
        }
      } else if (FHandler.Finalize().LastIssueOutcome() == TIssueOutcome::Unknown) {
        ShowErrorMessage(QStringLiteral("Megszakadt a kapcsolat a véglegesítés közben: a számla kimenetele "
                                        "ismeretlen. Ellenőrizze a kiállított számlák között!"));
      } else if (FHandler.Finalize().LastIssueOutcome() == TIssueOutcome::Skipped) {
        ShowWarningMessage(QStringLiteral("A számla nem lett véglegesítve: ") + FHandler.Finalize().LastSkipReason());
      } else if (!ids.isEmpty() || !FHandler.LastError().isEmpty()) {
        // Reached when the outcome is neither unknown nor skipped, and either ids came back or an
        // error text is set.
        ShowErrorMessage(kFailed);
      }
    }
  }
  // The timer lets this call return before the form closes. A "no", or a question that was not
  // asked, keeps the form open and reloads the list even with closeAfterwards set.
  if (closeAfterwards && answeredYes)
    tAutoClose->start();
  else
    tsView->LoadPreviewList();
}

}  // namespace ledvik
