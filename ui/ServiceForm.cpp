/*
 * Drives a maintenance window that moves files to and from a server agent, sends it a command and
 * asks it for a re-index. Each click handler checks its input and hands a lambda to Run, which
 * makes one agent client for that call, disables the buttons while it works and passes back a bool
 * that the handler turns into a message box. FAgent is set only during Run: Busy reads it and
 * closeEvent aborts through it. A close in mid-operation is finished by CloseTimer once Run has
 * let go of the client. Outside service mode FormShow starts tUpload, which opens the upload by
 * itself.
 */
#include "ui/ServiceForm.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "core/Constants.h"
#include "core/MessageBoxes.h"
#include "core/net/TAgentClient.h"
#include "data/DataContext.h"
#include "data/MySQLHandler.h"
#include "data/admin/AdminData.h"
#include "ui/FileDialogs.h"
#include "ui/VclCompat.h"

namespace ledvik {

// The division is done in doubles, so small shares are not cut to 0: 1 of 8 bytes is 12.5 and
// gives 13. A negative total counts as unknown and gives 0 too. The result is not clamped, so done
// must not exceed total if the answer is to fit a 0 to 100 bar.
int ProgressPercent(qint64 total, qint64 done) {
  if (total <= 0) return 0;
  return static_cast<int>(std::lround(static_cast<double>(done) * 100.0 / static_cast<double>(total)));
}

namespace {
const QString kUpgrade = QStringLiteral("upgrade");

QProgressBar* NewBar(const QString& name, QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(name);
  bar->setRange(0, 100);
  bar->setValue(0);
  return bar;
}

// Progress callbacks can come many times within one percent; the bar is touched only when the
// whole number changes.
void SetBar(QProgressBar* bar, int value) {
  if (bar->value() != value) bar->setValue(value);
}
}  // namespace

// FCommandsAllowed is stored already combined with serviceMode, so later checks need to test only
// that one field.
TServiceForm::TServiceForm(TMySQLHandler& handler, bool serviceMode, bool commandsAllowed, QWidget* parent)
    : TAncientNormalForm(QStringLiteral("ServiceForm"), parent),
      FHandler(handler),
      FServiceMode(serviceMode),
      FCommandsAllowed(commandsAllowed && serviceMode) {
  setWindowTitle(QStringLiteral("Szervíz"));
  resize(480, 300);
  // The cast is unchecked: the base form must have installed a QVBoxLayout before this body runs.
  auto* body = static_cast<QVBoxLayout*>(layout());
  body->setContentsMargins(6, 6, 6, 6);

  gbDownload = new QGroupBox(QStringLiteral(" Fájl letöltés "), this);
  gbDownload->setObjectName(QStringLiteral("gbDownload"));
  auto* down = new QFormLayout(gbDownload);
  cbDownload = new QComboBox(gbDownload);
  cbDownload->setObjectName(QStringLiteral("cbDownload"));
  btnDownload = new QPushButton(QStringLiteral("Letöltés!"), gbDownload);
  btnDownload->setObjectName(QStringLiteral("btnDownload"));
  auto* downRow = new QHBoxLayout;
  downRow->addWidget(cbDownload, 1);
  downRow->addWidget(btnDownload);
  down->addRow(QStringLiteral("Erőforrás neve:"), downRow);
  pbDownload = NewBar(QStringLiteral("pbDownload"), gbDownload);
  down->addRow(QStringLiteral("Folyamat:"), pbDownload);
  body->addWidget(gbDownload);

  gbUpload = new QGroupBox(QStringLiteral(" Fájl feltöltés "), this);
  gbUpload->setObjectName(QStringLiteral("gbUpload"));
  auto* up = new QFormLayout(gbUpload);
  cbUpload = new QComboBox(gbUpload);
  cbUpload->setObjectName(QStringLiteral("cbUpload"));
  btnUpload = new QPushButton(QStringLiteral("Feltöltés!"), gbUpload);
  btnUpload->setObjectName(QStringLiteral("btnUpload"));
  auto* upRow = new QHBoxLayout;
  upRow->addWidget(cbUpload, 1);
  upRow->addWidget(btnUpload);
  lbUpload = new QLabel(QStringLiteral("Erőforrás neve:"), gbUpload);
  up->addRow(lbUpload, upRow);
  pbUpload = NewBar(QStringLiteral("pbUpload"), gbUpload);
  up->addRow(QStringLiteral("Folyamat:"), pbUpload);
  body->addWidget(gbUpload);

  gbOther = new QGroupBox(QStringLiteral(" Egyebek "), this);
  gbOther->setObjectName(QStringLiteral("gbOther"));
  auto* other = new QFormLayout(gbOther);
  edEXEC = new QLineEdit(gbOther);
  edEXEC->setObjectName(QStringLiteral("edEXEC"));
  btnExec = new QPushButton(QStringLiteral("Futtat!"), gbOther);
  btnExec->setObjectName(QStringLiteral("btnExec"));
  auto* execRow = new QHBoxLayout;
  execRow->addWidget(edEXEC, 1);
  execRow->addWidget(btnExec);
  other->addRow(QStringLiteral("Parancs futtatás:"), execRow);
  btnReindex = new QPushButton(QStringLiteral("Adatbázis újraindexelés"), gbOther);
  btnReindex->setObjectName(QStringLiteral("btnReindex"));
  other->addRow(btnReindex);
  body->addWidget(gbOther);
  body->addStretch(1);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  btnClose = new QPushButton(QStringLiteral("Bezár"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  bottom->addWidget(btnClose);
  bottom->setContentsMargins(0, 0, 10, 0);
  body->addLayout(bottom);

  // Neither timer starts here: closeEvent starts CloseTimer and FormShow starts tUpload. Both
  // repeat every 100 ms until stopped, so each handler has to stop its own timer.
  CloseTimer = new QTimer(this);
  CloseTimer->setObjectName(QStringLiteral("CloseTimer"));
  CloseTimer->setInterval(100);
  tUpload = new QTimer(this);
  tUpload->setObjectName(QStringLiteral("tUpload"));
  tUpload->setInterval(100);
  connect(CloseTimer, &QTimer::timeout, this, &TServiceForm::CloseTimerTimer);
  connect(tUpload, &QTimer::timeout, this, &TServiceForm::tUploadTimer);
  connect(btnDownload, &QPushButton::clicked, this, &TServiceForm::btnDownloadClick);
  connect(btnUpload, &QPushButton::clicked, this, &TServiceForm::btnUploadClick);
  connect(btnExec, &QPushButton::clicked, this, &TServiceForm::btnExecClick);
  connect(btnReindex, &QPushButton::clicked, this, &TServiceForm::btnReindexClick);
  connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

  // FormCreate: the stored file names; outside service mode only the update.
  QStringList names;
  // A failed load drops whatever names came in, leaving both boxes empty. Their index is then -1,
  // which the click handlers answer with a warning instead of calling the agent.
  if (!FHandler.AdminData().LoadCoreFileNames(names)) names.clear();
  cbDownload->addItems(names);
  for (const QString& n : names)
    if (FServiceMode || n == kUpgrade) cbUpload->addItem(n);
  cbDownload->setCurrentIndex(cbDownload->count() ? 0 : -1);
  cbUpload->setCurrentIndex(cbUpload->count() ? 0 : -1);
}

// The upload box is hidden outside service mode but still holds the name that btnUploadClick
// reads, so it must stay filled.
void TServiceForm::FormShow() {
  TAncientNormalForm::FormShow();
  const bool full = FServiceMode;
  gbDownload->setVisible(full);
  gbOther->setVisible(full);
  cbUpload->setVisible(full);
  lbUpload->setVisible(full);
  btnUpload->setVisible(full);
  gbUpload->setTitle(full ? QStringLiteral("Fájl feltöltés") : QStringLiteral("Frissítés feltöltése"));
  for (QWidget* w : {static_cast<QWidget*>(cbDownload), static_cast<QWidget*>(btnDownload),
                     static_cast<QWidget*>(edEXEC), static_cast<QWidget*>(btnExec)}) {
    // The download pair needs service mode alone, the command pair needs the rights as well. In
    // service mode without the rights cbDownload is open while edEXEC is disabled and takes the
    // button colour.
    const bool open = full && (FCommandsAllowed || (w != edEXEC && w != btnExec));
    w->setEnabled(open);
    if (w == cbDownload || w == edEXEC) SetBackground(w, open ? QColor() : w->palette().color(QPalette::Button));
  }
  // Leaving the upload to a timer lets this method return and the window appear before the modal
  // file dialog opens.
  if (!full) tUpload->start();
}

// A set FChooseFile replaces the dialogs altogether, and FLastFolder is then left alone. Otherwise
// the folder of the chosen file becomes the next dialog's start, shared by the three kinds; a
// cancelled dialog keeps the earlier one.
QString TServiceForm::ChooseFile(int kind) {
  if (FChooseFile) return FChooseFile(kind);
  QString path;
  if (kind == 0)
    path = ChooseSaveFileName(this, QStringLiteral("Fájl mentése"), FLastFolder,
                                        QStringLiteral("Minden fájl (*.*)"));
  else if (kind == 1)
    path = ChooseOpenFileName(this, QStringLiteral("Fájl kiválasztása"), FLastFolder, QString());
  else
    path = ChooseOpenFileName(this, QStringLiteral("RPK fájl kiválasztása"), FLastFolder,
                                        QStringLiteral("RPK fájlok (*.rpk)"));
  if (!path.isEmpty()) FLastFolder = QFileInfo(path).absolutePath();
  return path;
}

// btnClose is left out on purpose of the list: it must stay usable during an operation, as closing
// is the way to abort one.
void TServiceForm::SetButtons(bool enabled) {
  for (QPushButton* b : {btnDownload, btnUpload, btnExec, btnReindex}) b->setEnabled(enabled);
}

// The client lives on this stack frame, so FAgent is valid only until operation returns and is
// cleared before the caller opens its message box. From then on Busy is false and a waiting
// CloseTimer may close the window.
bool TServiceForm::Run(const std::function<bool(TAgentClient&)>& operation) {
  SetButtons(false);
  const ProgramValues& program = FHandler.DataContext().Program();
  TAgentClient agent(QStringLiteral("localhost"), program.tunnelAgentPort, program.localMode);
  FAgent = &agent;
  if (FOnAgent) FOnAgent(agent);
  const bool ok = operation(agent);
  FAgent = nullptr;
  SetButtons(true);
  // SetButtons(true) opens all four buttons, so the two that depend on the mode and the rights are
  // narrowed again here.
  btnDownload->setEnabled(FServiceMode);
  btnExec->setEnabled(FCommandsAllowed);
  return ok;
}

void TServiceForm::btnDownloadClick() {
  if (cbDownload->currentIndex() < 0) {
    ShowWarningMessage(QStringLiteral("Válasszon ki egy helyet, ahonnan le szeretne tölteni!"));
    cbDownload->setFocus();
    return;
  }
  const QString path = ChooseFile(0);
  if (path.isEmpty()) return;
  const QString name = cbDownload->currentText();
  const bool ok = Run([&](TAgentClient& agent) {
    return agent.GetFile(name, path, [this](qint64 total, qint64 done) { SetBar(pbDownload, ProgressPercent(total, done)); });
  });
  if (ok) {
    // Set outright, because the callback may never have reached 100: with a total of 0
    // ProgressPercent stays at 0 even on success.
    SetBar(pbDownload, 100);
    ShowInfoMessage(QStringLiteral("A letöltés sikeresen befejeződött!"));
  } else {
    SetBar(pbDownload, 0);
    ShowErrorMessage(QStringLiteral("Sikertelen a fájl mentése!"));
  }
}

void TServiceForm::btnUploadClick() {
  if (cbUpload->currentIndex() < 0) {
    ShowWarningMessage(QStringLiteral("Válasszon ki egy helyet, ahova fel szeretne tölteni!"));
    // Outside service mode the box is hidden and could not take the focus.
    if (cbUpload->isVisible()) cbUpload->setFocus();
    return;
  }
  const QString name = cbUpload->currentText();
  if (!FServiceMode && name != kUpgrade) return;  // outside service mode only the update goes up
  const QString path = ChooseFile(FServiceMode ? 1 : 2);
  if (path.isEmpty()) return;
  const bool ok = Run([&](TAgentClient& agent) {
    return agent.PutFile(name, path, [this](qint64 total, qint64 done) { SetBar(pbUpload, ProgressPercent(total, done)); });
  });
  if (ok) {
    SetBar(pbUpload, 100);
    ShowInfoMessage(QStringLiteral("A feltöltés sikeresen befejeződött!"));
  } else {
    SetBar(pbUpload, 0);
    ShowErrorMessage(QStringLiteral("Sikertelen a fájl feltöltése!"));
  }
}

void TServiceForm::btnExecClick() {
  if (!FCommandsAllowed) return;  // server commands only in service mode, with the rights
  const QString command = edEXEC->text();
  if (command.isEmpty()) {
    ShowWarningMessage(QStringLiteral("Nem adott meg futtatandó parancsot!"));
    edEXEC->setFocus();
    return;
  }
  if (Run([&](TAgentClient& agent) { return agent.Exec(command); }))
    ShowInfoMessage(QStringLiteral("A parancs futtatás végrehajtva!"));
  else
    ShowErrorMessage(QStringLiteral("Sikertelen a parancs futtatása!"));
}

void TServiceForm::btnReindexClick() {
  if (!FServiceMode) return;
  // The buttons are disabled during Run, but this method is public. A second Run started inside
  // the first would overwrite FAgent and then clear it while the first operation still works.
  if (Busy()) {
    ShowWarningMessage(QStringLiteral("Már van folyamatban egy művelet!"));
    return;
  }
  if (Run([](TAgentClient& agent) { return agent.Reindex(); }))
    ShowInfoMessage(QStringLiteral("A művelet végrehajtva!"));
  else
    ShowErrorMessage(QStringLiteral("Sikertelen a művelet!"));
}

void TServiceForm::tUploadTimer() {
  // Stopped first, since btnUploadClick opens modal windows whose event loops would let the
  // repeating timer fire again and start a second upload.
  tUpload->stop();
  const int at = cbUpload->findText(kUpgrade);
  if (at >= 0) cbUpload->setCurrentIndex(at);
  btnUploadClick();
}

void TServiceForm::CloseTimerTimer() {
  if (Busy()) return;  // the aborted operation has not unwound yet
  CloseTimer->stop();
  FClosing = true;
  close();
}

void TServiceForm::closeEvent(QCloseEvent* event) {
  if (Busy() && !FClosing) {
    // Refused before the question is asked, because the window has to outlive the operation
    // running inside it. CloseTimer later calls close() again, and that event passes.
    event->ignore();
    if (!AskYesNo(QStringLiteral("Egy művelet még folyamatban van. Megszakítja?"))) return;
    // The operation may have ended while the question was open, leaving FAgent null. Nothing is
    // aborted then, and CloseTimer closes the window at its next tick.
    if (FAgent) FAgent->Abort();
    CloseTimer->start();
    return;
  }
  TAncientNormalForm::closeEvent(event);
}

void TServiceForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Escape goes through close(), so it meets the same question as the close button.
    close();
    return;
  }
  TAncientNormalForm::keyPressEvent(event);
}

}  // namespace ledvik
