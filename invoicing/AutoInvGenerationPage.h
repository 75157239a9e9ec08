#pragma once
// The automatic-invoicing window's first page ("Generálás"): a month's
// generation (TAutoInvRun) with the preparation on the user-interface thread,
// the events pumped every tenth contract, then one store per tick of a
// single-shot timer that the tick re-arms, so a box shown inside a tick can
// never re-enter it. The window's run code (TAutoInvForm::FGenState) says
// what works; the page keeps whether its preparation still does.
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace ledvik {

class TAutoInvForm;
class TAutoInvRun;
class TMySQLHandler;

class TAutoInvGenerationPage : public QWidget {
  Q_OBJECT
 public:
  TAutoInvGenerationPage(TAutoInvForm& form, TMySQLHandler& handler);
  ~TAutoInvGenerationPage() override;

  void tsGenerateShow();
  void btnStartClick();
  void btnStopClick();
  void btnNext1Click();
  void GenerateTimerTimer();
  // The buttons as the run code and the preparation allow them.
  void EnableControls();
  // The chosen client group, kept for the next opening.
  void StoreChoices() const;
  bool Preparing() const { return FPreparing; }
  TAutoInvRun* Run() const { return FRun.get(); }

  bool FStopRequested = false;
  bool FPreparing = false;  // the preparation works: closing waits for it
  int FBatchInvoices = 200;  // invoices a save tick stores

  QComboBox* cbYear;
  QComboBox* cbMonth;
  QComboBox* cbClientGroups;
  QCheckBox* chkManualFizHat;
  QDateEdit* dtpManualFizHat;
  QCheckBox* chkHideEgyenleg;
  QCheckBox* chkDropBekotes;
  QPushButton* btnStart;
  QPushButton* btnStop;
  QProgressBar* pbGenerate;
  QPlainTextEdit* meGenerate;
  QPushButton* btnNext1;
  QPushButton* btnClose;
  QTimer* GenerateTimer;

 private:
  void Memo(const QString& line);
  void EndRun();

  TAutoInvForm& FForm;
  TMySQLHandler& FHandler;
  std::unique_ptr<TAutoInvRun> FRun;
};

}  // namespace ledvik
