/*
 * Shows a modal payment dialog for one invoice and hands the operator's entries back to the
 * caller. FModel holds the state and makes the decisions, while the widgets only display it. Code
 * that changes the model while entries may be on screen first calls TakeEntries to read the
 * widgets into it, then changes it, then writes the result back to the widgets. TBefizPrompt::Ask
 * drives a whole run: load the caller's model, execute, and copy the entries back only on
 * acceptance. Showing the dialog prepares the model for the day and the user, a short timer keeps
 * the date field's lock up to date, and OK closes the dialog only when the model's check accepts.
 */
#include "accounts/FrmBefiz.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "core/MessageBoxes.h"
#include "core/SystemSettings.h"
#include "ui/MainForm.h"
#include "ui/VclCompat.h"
#include "ui/DialogButtons.h"

namespace ledvik {

namespace {

constexpr int kCommentLength = 200;

// A layout colour, the system colours taken from the application's palette.
QColor ColourOf(quint32 colour) {
  const QPalette palette = QApplication::palette();
  switch (colour) {
    case kWindowFaceColour: return palette.color(QPalette::Button);
    case kWindowColour: return palette.color(QPalette::Base);
    case kWindowTextColour: return palette.color(QPalette::WindowText);
    default: return VclColor(colour);
  }
}

// Changes one role in a copy of the widget's palette, so its other colours stay as they were. A
// child widget such as a label does not fill its own background by default, so the Window role
// also needs auto-fill or the colour would not show.
void Paint(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(role, colour);
  widget->setPalette(palette);
  if (role == QPalette::Window) widget->setAutoFillBackground(true);
}

QLabel* Bold(const QString& text, QWidget* parent, const char* name) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

// Without settings the result is an empty string, so the dialog also works when it is given a null
// pointer.
QString SettingText(TSystemSettings* settings, const char* key) {
  return settings ? settings->GetSetting(QString::fromLatin1(key)).AsString() : QString();
}

}  // namespace

// Builds every widget and connects the signals before the first ShowModel, because ShowModel
// writes to nearly all of them and would use unset pointers if it ran earlier. The texts come from
// a default FModel until LoadModel replaces it.
TfrmBefiz::TfrmBefiz(TSystemSettings* settings, QWidget* parent) : QDialog(parent), FSettings(settings) {
  setObjectName(QStringLiteral("frmBefiz"));
  setWindowTitle(FModel.FCaption);
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  setFont(font);
  setMinimumHeight(310);

  lCaption = Bold(FModel.FTitle, this, "lCaption");
  lCaption->setAlignment(Qt::AlignCenter);
  QFont title = lCaption->font();
  title.setPixelSize(16);
  lCaption->setFont(title);
  lCaption->setAutoFillBackground(true);

  auto* invoice = new QGroupBox(QStringLiteral("Számla adatai:"), this);
  lClientName = Bold(QString(), invoice, "lClientName");
  lClientAddr1 = Bold(QString(), invoice, "lClientAddr1");
  lClientAddr2 = Bold(QString(), invoice, "lClientAddr2");
  lSzamlaszam = Bold(QString(), invoice, "lSzamlaszam");
  lSum = Bold(QString(), invoice, "lSum");
  lPayedIn = Bold(QString(), invoice, "lPayedIn");
  auto* invoiceGrid = new QGridLayout(invoice);
  invoiceGrid->setVerticalSpacing(2);
  invoiceGrid->addWidget(lClientName, 0, 0, 1, 4);
  invoiceGrid->addWidget(lClientAddr1, 1, 0, 1, 4);
  invoiceGrid->addWidget(lClientAddr2, 2, 0, 1, 4);
  invoiceGrid->addWidget(lSzamlaszam, 3, 0, 1, 4);
  invoiceGrid->addWidget(new QLabel(QStringLiteral("Számla értéke:"), invoice), 4, 0);
  invoiceGrid->addWidget(lSum, 4, 1);
  invoiceGrid->addWidget(new QLabel(QStringLiteral("Ebből fizetve:"), invoice), 4, 2);
  invoiceGrid->addWidget(lPayedIn, 4, 3);

  lBefizMaxCaption = new QLabel(QStringLiteral(" Befizethető:"), this);
  lBefizMaxCaption->setObjectName(QStringLiteral("lBefizMaxCaption"));
  lBefizMax = Bold(QStringLiteral("0 Ft"), this, "lBefizMax");
  lKifizMaxCaption = new QLabel(QStringLiteral(" Kifizethető:"), this);
  lKifizMaxCaption->setObjectName(QStringLiteral("lKifizMaxCaption"));
  lKifizMax = Bold(QStringLiteral("0 Ft"), this, "lKifizMax");
  for (QLabel* l : {lBefizMaxCaption, lBefizMax}) Paint(l, QPalette::Window, VclColor(kPayInColour));
  for (QLabel* l : {lKifizMaxCaption, lKifizMax}) Paint(l, QPalette::Window, VclColor(kPayOutColour));
  for (QLabel* l : {lBefizMax, lKifizMax}) {
    l->setIndent(6);
    l->setCursor(Qt::PointingHandCursor);
    // A label has no clicked signal, so eventFilter turns a mouse release on these two into a
    // click.
    l->installEventFilter(this);
  }
  auto* limits = new QHBoxLayout;
  limits->setSpacing(0);
  limits->addWidget(lBefizMaxCaption);
  limits->addWidget(lBefizMax, 1);
  limits->addWidget(lKifizMaxCaption);
  limits->addWidget(lKifizMax, 1);
  auto* hint = new QLabel(
      QStringLiteral("Ha negatív összeget ad meg a befizetéshez, akkor azt a rendszer kifizetésként kezeli. "), this);
  hint->setWordWrap(true);

  edPayIn = new QLineEdit(this);
  edPayIn->setObjectName(QStringLiteral("edPayIn"));
  dtpDate = new QDateEdit(this);
  dtpDate->setObjectName(QStringLiteral("dtpDate"));
  dtpDate->setCalendarPopup(true);
  dtpDate->setDisplayFormat(QStringLiteral("yyyy.MM.dd."));
  dtpDate->setEnabled(false);
  lPayMode = new QLabel(QStringLiteral("Fizetési mód:"), this);
  lPayMode->setObjectName(QStringLiteral("lPayMode"));
  cbPayMode = new QComboBox(this);
  cbPayMode->setObjectName(QStringLiteral("cbPayMode"));
  lParam = new QLabel(QStringLiteral("Bizonylatszám:"), this);
  lParam->setObjectName(QStringLiteral("lParam"));
  edParam = new QLineEdit(this);
  edParam->setObjectName(QStringLiteral("edParam"));
  edParam->setMaxLength(20);
  meComment = new QPlainTextEdit(this);
  meComment->setObjectName(QStringLiteral("meComment"));
  meComment->setFixedHeight(56);
  Label71 = Bold(QStringLiteral("FIGYELEM! A mező tartalma megjelenik a folyószámla kivonaton!"), this, "Label71");
  SetTextColor(Label71, VclColor(clRed));
  Label71->hide();

  auto* entries = new QGridLayout;
  auto* amount = new QHBoxLayout;
  amount->addWidget(edPayIn, 1);
  amount->addWidget(new QLabel(QStringLiteral("Ft"), this));
  entries->addWidget(new QLabel(QStringLiteral("Összeg:"), this), 0, 0);
  entries->addLayout(amount, 0, 1);
  entries->addWidget(new QLabel(QStringLiteral("Esedékesség:"), this), 1, 0);
  entries->addWidget(dtpDate, 1, 1);
  entries->addWidget(lPayMode, 2, 0);
  entries->addWidget(cbPayMode, 2, 1);
  entries->addWidget(lParam, 3, 0);
  entries->addWidget(edParam, 3, 1);
  entries->addWidget(new QLabel(QStringLiteral("Megjegyzés:"), this), 4, 0, Qt::AlignTop);
  entries->addWidget(meComment, 4, 1);
  entries->addWidget(Label71, 5, 0, 1, 2);
  entries->setColumnStretch(1, 1);

  btnOK = NamedButton(this, "btnOK", FModel.FOkCaption);
  btnCancel = NamedButton(this, "btnCancel", QStringLiteral("Mégsem"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lCaption);
  layout->addWidget(invoice);
  layout->addLayout(limits);
  layout->addWidget(hint);
  layout->addLayout(entries, 1);
  AddOkCancelRow(layout, btnOK, btnCancel);

  tEnabler = new QTimer(this);
  tEnabler->setObjectName(QStringLiteral("tEnabler"));
  tEnabler->setInterval(10);
  // Asks for the keyboard's state at this moment instead of the state at the last input event,
  // since the timer polls without any key event arriving. Being a stored function, it can be
  // replaced.
  FCtrlHeld = [] { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier); };

  connect(btnOK, &QPushButton::clicked, this, &TfrmBefiz::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(cbPayMode, &QComboBox::currentIndexChanged, this, &TfrmBefiz::cbPayModeChange);
  connect(tEnabler, &QTimer::timeout, this, &TfrmBefiz::tEnablerTimer);
  // A plain text edit has no length limit of its own, so the text is cut here. Setting the cut
  // text fires this handler once more, but 205 characters have then become 200, the test fails and
  // the recursion ends.
  connect(meComment, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = meComment->toPlainText();
    if (text.size() > kCommentLength) meComment->setPlainText(text.left(kCommentLength));
  });
  ShowModel();
  resize(470, 351);
  tEnabler->start();
}

void TfrmBefiz::LoadModel(const TPaymentDialogModel& model) {
  FModel = model;
  ShowModel();
}

// Copies only what the operator can enter, plus the pay mode list and the write-off flag; titles,
// limits and client texts in the target stay untouched. The list goes along because FPayModeIndex
// has a meaning only together with the list it was chosen from.
void TfrmBefiz::SaveModel(TPaymentDialogModel& model) const {
  model.FAmountText = edPayIn->text();
  model.FDate = dtpDate->date();
  model.FComment = meComment->toPlainText();
  model.FPayModeIndex = cbPayMode->currentIndex();
  model.FDocumentNumber = edParam->text();
  model.FPayModes = FModel.FPayModes;
  model.FWriteOffAllowed = FModel.FWriteOffAllowed;
}

// Must run before any ShowModel that follows a model change, otherwise the older values in FModel
// would overwrite what the operator has typed.
void TfrmBefiz::TakeEntries() { SaveModel(FModel); }

void TfrmBefiz::FillPayModes() {
  // Without the blocker the refill would reach cbPayModeChange and overwrite the index being
  // restored. With index 2 stored, clear would write -1, adding the items would write 0, and the
  // first mode would end up selected instead of the third.
  const QSignalBlocker block(cbPayMode);
  cbPayMode->clear();
  cbPayMode->addItems(FModel.FPayModes);
  cbPayMode->setCurrentIndex(FModel.FPayModeIndex);
}

void TfrmBefiz::ShowColours() {
  const QColor back = ColourOf(FModel.FBackColour);
  Paint(this, QPalette::Window, back);
  Paint(lCaption, QPalette::Window, back);
  SetTextColor(lCaption, ColourOf(FModel.FTitleColour));
}

// Writes the whole model to the screen, replacing what the entry fields hold.
void TfrmBefiz::ShowModel() {
  setWindowTitle(FModel.FCaption);
  lCaption->setText(FModel.FTitle);
  ShowColours();
  btnOK->setText(FModel.FOkCaption);
  lClientName->setText(FModel.FClientName);
  lClientAddr1->setText(FModel.FClientAddr1);
  lClientAddr2->setText(FModel.FClientAddr2);
  lSzamlaszam->setText(FModel.FInvoiceNumberText);
  lSum->setText(FModel.FSumText);
  lPayedIn->setText(FModel.FPaidText);
  lBefizMax->setText(FModel.FPayInLimitText);
  lKifizMax->setText(FModel.FPayOutLimitText);
  lBefizMax->setVisible(FModel.FPayInLimitShown);
  lBefizMaxCaption->setVisible(FModel.FPayInLimitShown);
  edPayIn->setText(FModel.FAmountText);
  // An invalid date in the model leaves the field's present date standing, and the next
  // TakeEntries reads that date into the model.
  if (FModel.FDate.isValid()) dtpDate->setDate(FModel.FDate);
  // The length limit applies here too: a longer comment is cut on screen, and the next TakeEntries
  // carries the cut text into the model.
  meComment->setPlainText(FModel.FComment);
  FillPayModes();
  edParam->setText(FModel.FDocumentNumber);
  edParam->setProperty("tag", FModel.FDocumentNumberTag);
  lPayMode->setVisible(FModel.FPayModeShown);
  cbPayMode->setVisible(FModel.FPayModeShown);
  // FillPayModes keeps the combo box silent, so the document number field has to be brought in
  // line with the selected mode by hand.
  cbPayModeChange();
}

void TfrmBefiz::SetTitle(const QString& text, quint32 fontColour, quint32 backColour) {
  TakeEntries();
  FModel.SetTitle(text, fontColour, backColour);
  ShowModel();
}

void TfrmBefiz::ShowPayMode(bool visible) {
  TakeEntries();
  FModel.ShowPayMode(visible);
  ShowModel();
}

void TfrmBefiz::SetMaxPayIn(int limit) {
  TakeEntries();
  FModel.SetMaxPayIn(limit);
  ShowModel();
}

void TfrmBefiz::SetMaxPayOut(int limit) {
  TakeEntries();
  FModel.SetMaxPayOut(limit);
  ShowModel();
}

void TfrmBefiz::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for instance when a minimised window is
  // restored. They are skipped so that the preparation does not run again over entries in
  // progress.
  if (!event->spontaneous()) FormShow();
}

// Prepares the model with today's date, the permission text and the user id, the last two empty
// when there are no settings. ShowModel has to come before the height is measured, because it
// decides which fields are visible and how long the texts are.
void TfrmBefiz::FormShow() {
  TakeEntries();
  const TSettingElement* user = FSettings ? FSettings->GetSessionValue(QStringLiteral("UserID")) : nullptr;
  FModel.PrepareShow(QDate::currentDate(), SettingText(FSettings, "leirt_permissions"),
                     user ? user->AsString() : QString());
  ShowModel();
  // Taller than the layout's size where this platform's fonts need it.
  const int needed =
      layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width()) : minimumSizeHint().height();
  // The window only grows, and its width is kept: a height of 351 with 380 needed becomes 380,
  // while with 330 needed it stays 351. The wrapped hint label is why the needed height can depend
  // on the width.
  resize(width(), std::max(height(), needed));
  if (edPayIn->isEnabled()) {
    edPayIn->setFocus();
    edPayIn->selectAll();
  } else {
    meComment->setFocus();
  }
  // Sets the date field at once instead of leaving it in its former state until the first tick.
  tEnablerTimer();
}

// Serves both as the combo box's slot and as the last step of ShowModel. It takes the index from
// the combo box first, because the caption and visibility asked of the model next follow from its
// state.
void TfrmBefiz::cbPayModeChange() {
  FModel.FPayModeIndex = cbPayMode->currentIndex();
  lParam->setText(FModel.DocumentNumberCaption());
  const bool shown = FModel.DocumentNumberShown();
  lParam->setVisible(shown);
  edParam->setVisible(shown);
}

void TfrmBefiz::tEnablerTimer() {
  // The date is editable unless the model locks it and Ctrl is not held. With the lock on, holding
  // Ctrl opens the field and releasing it closes the field again at the next tick, about 10 ms
  // later; with the lock off the keyboard is not asked.
  const bool enabled = !(FModel.FLockDate && !FCtrlHeld());
  // This runs about a hundred times a second, so the state and the colour are set only when they
  // differ, which spares needless repaints.
  if (dtpDate->isEnabled() != enabled) dtpDate->setEnabled(enabled);
  const QColor colour = ColourOf(enabled ? kWindowColour : kWindowFaceColour);
  if (dtpDate->palette().color(QPalette::Base) != colour) SetBackground(dtpDate, colour);
}

// Lets the model turn its pay-in limit into the amount. Only the amount field is written back, so
// the other fields keep their cursor and selection.
void TfrmBefiz::lBefizMaxClick() {
  TakeEntries();
  FModel.TakePayInLimit();
  edPayIn->setText(FModel.FAmountText);
}

void TfrmBefiz::lKifizMaxClick() {
  TakeEntries();
  FModel.TakePayOutLimit();
  edPayIn->setText(FModel.FAmountText);
}

bool TfrmBefiz::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    if (watched == lBefizMax) lBefizMaxClick();
    if (watched == lKifizMax) lKifizMaxClick();
  }
  // The event is passed on after a click has been handled, so the labels still receive their own
  // mouse release.
  return QDialog::eventFilter(watched, event);
}

void TfrmBefiz::ShowFieldError(const QString& text, QWidget* control) {
  ShowErrorMessage(text);
  // Focus moves only to a field that can take it; the document number field, for one, is hidden
  // for some pay modes.
  if (control && control->isVisible() && control->isEnabled()) control->setFocus();
}

// Checks the entries as they stand on screen, so they are taken into the model first. A refusal
// leaves the dialog open with the entries intact.
void TfrmBefiz::btnOKClick() {
  TakeEntries();
  // Without settings the transaction id counts as not required.
  const bool transactionIdRequired =
      FSettings && FSettings->GetSetting(QStringLiteral("transaction_id_required")).AsBoolean();
  const TBefizCheck check = FModel.Check(transactionIdRequired);
  if (check.accepted) {
    accept();
    return;
  }
  // A refusal with no message keeps the dialog open silently, as there is nothing more to tell.
  if (check.message.isEmpty()) return;  // the operator answered a question
  // An error in the document number leads to its own field; every other error leads to the amount.
  ShowFieldError(check.message, check.field == TBefizField::DocumentNumber ? static_cast<QWidget*>(edParam)
                                                                           : static_cast<QWidget*>(edPayIn));
}

// Each call uses a new dialog, so nothing carries over from an earlier one. On cancel the result
// is false and the caller's model is unchanged. After acceptance the dialog is only hidden, so
// SaveModel can still read its widgets.
bool TBefizPrompt::Ask(TPaymentDialogModel& model) {
  TfrmBefiz dialog(SharedSettings(), MainForm());
  dialog.LoadModel(model);
  if (dialog.exec() != QDialog::Accepted) return false;
  dialog.SaveModel(model);
  return true;
}

}  // namespace ledvik
