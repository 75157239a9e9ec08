#pragma once
// The automatic-invoicing window: a multiple-document child, one at a time,
// of three pages with hidden tabs, each a class of its own: generation
// (TAutoInvGenerationPage), preview (TAutoInvPreviewPage, with the storno
// pane TAutoInvStornoPane as its lists' second tab) and print
// (TAutoInvPrintPage). The window holds what they share: the run code, the
// clock, how dialogs run, the page changes, the layout it restores and
// stores, Escape and closing. While a run or its preparation works the
// window refuses to close, and it frees itself (deleteLater) when it closes.
#include <QWidget>

#include <functional>

#include "invoicing/AutoInvGenerationPage.h"
#include "invoicing/AutoInvPreviewPage.h"
#include "invoicing/AutoInvPrintPage.h"
#include "invoicing/AutoInvStornoPane.h"
#include "invoicing/InvoicingDialogs.h"
#include "ui/MainForm.h"

class QTabWidget;
class QTimer;

namespace ledvik {

class TMySQLHandler;

class TAutoInvForm : public QWidget, public TAutoInvoicingWindow {
  Q_OBJECT
 public:
  explicit TAutoInvForm(TMySQLHandler& handler, QWidget* parent = nullptr);
  ~TAutoInvForm() override;

  // The administrator whose cached invoices the preview lists: 0 for all
  // ("- Mindegyik -") and when none is chosen.
  int GetSelectedUser() const override;
  void ShowGenerationPage() override;
  void ShowPreviewPage();
  void ShowPrintPage();
  void Log(const QString& text) const;

  // Frame.
  void FormShow();
  bool FormCloseQuery();
  void FormClose();
  bool FormShortCut();  // Escape; true when it was used
  void btnCloseClick();
  void ControlHandlerTimerTimer();
  void tAutoCloseTimer();

  // The preview list loaded again (the storno pane and the single-invoice
  // windows ask for it).
  void LoadPreviewList();
  // The one-invoice path of the single-invoice windows: the cached invoice
  // focused in the preview list, its image shown, finalised and printed when
  // the operator agrees (AutoInvFinalize.cpp).
  void FinalizeCachedInvoiceNow(int cacheId, bool finalizeNow, bool closeAfterwards);
  // How the dialogs of the edits, of the finalisation checks and of the
  // storno pane run (tests answer them).
  TDialogRunner FDialogRunner;

  // The window's run code: 0 idle, 1 a generation works, 2 every invoice is
  // stored and the next tick ends the run, 4 a finalisation works.
  int FGenState = 0;
  bool FPrinting = false;
  std::function<double()> FClock;  // the runs' clock; null: the system's (tests)

  QTabWidget* PageControl1;
  TAutoInvGenerationPage* tsGenerate;
  TAutoInvPreviewPage* tsView;
  TAutoInvPrintPage* tsPrint;
  TAutoInvStornoPane* TabSheet4;
  QTimer* ControlHandlerTimer;
  QTimer* tAutoClose;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PageChanged(int index);

  TMySQLHandler& FHandler;
  bool FShown = false;
  bool FClosed = false;
  int FShownPage = -1;
};

}  // namespace ledvik
