/*
 * Builds the tab where a contract's e-mail accounts are listed and edited, and moves them between
 * the database, the list and the fields. LoadMailboxList reads the accounts of the current
 * location into FMailboxes and lbEmail, which must keep the same order because the current row
 * indexes both. lbEmailClick copies one account into the fields; btnSaveEmailClick checks the
 * fields and writes them back. Until then edits live in the fields alone, and FMailboxChanged
 * tells that there are some. Cancelling, leaving the tab with changes, and a completed save or
 * delete end in a fresh read.
 */
#include "customers/ContractMailboxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include "core/MessageBoxes.h"
#include "core/ProgramLogs.h"
#include "core/TextUtils.h"
#include "core/db/RowAccess.h"
#include "customers/ContractPage.h"
#include "customers/FormWidgets.h"
#include "customers/PartnersForm.h"
#include "data/MySQLHandler.h"
#include "data/NetworkData.h"
#include "data/clients/ClientData.h"

namespace ledvik {

namespace {

using customers::Named;

// Anchored at both ends, so the whole text must be one address, in either letter case. The last
// part takes two to four letters: info passes, museum does not.
bool IsForwardingAddress(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^[A-Z0-9._%+-]+@[A-Z0-9.-]+\\.[A-Z]{2,4}$"),
                                          QRegularExpression::CaseInsensitiveOption);
  return pattern.match(text).hasMatch();
}

// Returns void, so a check in btnSaveEmailClick can warn and leave in one return statement. The
// focus moves only to a field that can take it at that moment.
void Warn(const QString& text, QWidget* focus) {
  ShowWarningMessage(text);
  if (focus && focus->isEnabled() && focus->isVisible()) focus->setFocus();
}

}  // namespace

// The signals are connected after the controls are built and the tab is added, so nothing done
// while building counts as an edit. addTab makes the page's tab widget the parent of this object.
TContractMailboxes::TContractMailboxes(TPartnersForm& form, TContractPage& page, TMySQLHandler& handler)
    : FForm(form), FPage(page), FHandler(handler) {
  setObjectName(QStringLiteral("TabSheet3"));
  auto* layout = new QHBoxLayout(this);
  lbEmail = Named(new QListWidget(this), "lbEmail");
  miAddEmail =
      customers::ListAction(lbEmail, QStringLiteral("Új e-mail cím felvétele..."), "miAddEmail", Qt::Key_Insert);
  miDelEmail = customers::ListAction(lbEmail, QStringLiteral("E-mail cím törlése"), "miDelEmail", Qt::Key_Delete);
  layout->addWidget(lbEmail, 1);

  auto* right = new QVBoxLayout;
  layout->addLayout(right, 1);
  right->addWidget(new QLabel(QStringLiteral("E-mail cím adatai:"), this));
  auto* grid = new QGridLayout;
  right->addLayout(grid);
  auto* address = new QHBoxLayout;
  edEmail = Named(new QLineEdit(this), "edEmail");
  cbDomain = Named(new QComboBox(this), "cbDomain");
  address->addWidget(edEmail, 1);
  address->addWidget(new QLabel(QStringLiteral("@"), this));
  address->addWidget(cbDomain, 1);
  grid->addLayout(address, 0, 0, 1, 2);
  chkEmailActive = Named(new QCheckBox(QStringLiteral("Aktív"), this), "chkEmailActive");
  grid->addWidget(chkEmailActive, 1, 0, 1, 2);
  chkRedirection = Named(new QCheckBox(QStringLiteral("Átirányítva ide:"), this), "chkRedirection");
  edRedirection = Named(new QLineEdit(this), "edRedirection");
  grid->addWidget(chkRedirection, 2, 0);
  grid->addWidget(edRedirection, 2, 1);
  lEmailPassword = new QLabel(QStringLiteral("Jelszó:"), this);
  edEmailPassword = Named(new QLineEdit(this), "edEmailPassword");
  edEmailPassword->setEchoMode(QLineEdit::Password);
  chkShowEmailPassword = Named(new QCheckBox(QStringLiteral("Mutat"), this), "chkShowEmailPassword");
  btnEmailPassGen = Named(new QPushButton(QStringLiteral("Jelszó generálása"), this), "btnEmailPassGen");
  auto* password = new QHBoxLayout;
  password->addWidget(edEmailPassword, 1);
  password->addWidget(chkShowEmailPassword);
  password->addWidget(btnEmailPassGen);
  grid->addWidget(lEmailPassword, 3, 0);
  grid->addLayout(password, 3, 1);
  lEmail = new QLabel(QStringLiteral("Megjegyzés:"), this);
  meEmail = Named(new QPlainTextEdit(this), "meEmail");
  meEmail->setMaximumHeight(70);
  grid->addWidget(lEmail, 4, 0);
  grid->addWidget(meEmail, 4, 1);
  right->addStretch();
  customers::SaveCancelRow(right, this, btnSaveEmail, "btnSaveEmail", btnCancelEmail, "btnCancelEmail");
  FPage.pgCtr->addTab(this, QStringLiteral("E-mail címek"));

  // The setters in lbEmailClick emit the same signals as typing does; FMailboxLoading keeps those
  // from being taken for edits.
  const auto changed = [this] {
    if (!FMailboxLoading) FMailboxChanged = true;
  };
  connect(edEmail, &QLineEdit::textChanged, this, changed);
  connect(cbDomain, &QComboBox::currentIndexChanged, this, changed);
  connect(chkEmailActive, &QCheckBox::toggled, this, changed);
  connect(chkRedirection, &QCheckBox::toggled, this, changed);
  connect(edRedirection, &QLineEdit::textChanged, this, changed);
  connect(edEmailPassword, &QLineEdit::textChanged, this, changed);
  connect(meEmail, &QPlainTextEdit::textChanged, this, changed);
  // Alters only how the password is drawn, so this box is not connected to changed.
  connect(chkShowEmailPassword, &QCheckBox::toggled, this, [this](bool shown) {
    edEmailPassword->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
  });
  // setText emits textChanged, so a generated password counts as an edit and is stored only by
  // saving.
  connect(btnEmailPassGen, &QPushButton::clicked, this, [this] { edEmailPassword->setText(RandomPassword(8)); });
  connect(lbEmail, &QListWidget::currentRowChanged, this, [this] { lbEmailClick(); });
  connect(miAddEmail, &QAction::triggered, this, &TContractMailboxes::miAddEmailClick);
  connect(miDelEmail, &QAction::triggered, this, &TContractMailboxes::miDelEmailClick);
  connect(btnSaveEmail, &QPushButton::clicked, this, &TContractMailboxes::btnSaveEmailClick);
  connect(btnCancelEmail, &QPushButton::clicked, this, &TContractMailboxes::btnCancelEmailClick);
  // Shown: the domains and the accounts read afresh; left: unsaved changes dropped.
  connect(FPage.pgCtr, &QTabWidget::currentChanged, this, [this] {
    if (FPage.pgCtr->currentWidget() == this) {
      QStringList domains;
      {
        // Filling the empty box makes its first item current, which would otherwise set
        // FMailboxChanged. lbEmailClick sets the proper choice at the end of LoadMailboxList.
        const QSignalBlocker block(cbDomain);
        cbDomain->clear();
        if (FHandler.NetworkData().LoadMailDomains(domains)) cbDomain->addItems(domains);
      }
      // Must follow the domains, because lbEmailClick looks up the domain of an address in
      // cbDomain.
      LoadMailboxList();
    } else if (FMailboxChanged) {
      btnCancelEmailClick();
    }
  });
  // The enabled states are polled ten times a second instead of being updated by each handler.
  tEmailControls = Named(new QTimer(this), "tEmailControls");
  tEmailControls->setInterval(100);
  connect(tEmailControls, &QTimer::timeout, this, &TContractMailboxes::tEmailControlsTimer);
  tEmailControls->start();
}

// Rebuilds the list from the database, so a new account that was not saved yet disappears. Without
// a contract, or when the read fails, the list stays empty.
void TContractMailboxes::LoadMailboxList() {
  {
    // Blocked so that lbEmailClick cannot run while the list and FMailboxes are out of step; it is
    // called once at the end.
    const QSignalBlocker block(lbEmail);
    lbEmail->clear();
  }
  FMailboxes.clear();
  TRowList rows;
  if (FPage.FCurrentLocationId > 0 && FHandler.NetworkData().LoadMailboxes(&rows, FPage.FCurrentLocationId))
    for (const auto& row : rows) {
      const TMySQLRow* r = row.get();
      TEmailObj mailbox;
      mailbox.FId = IntAt(r, mailbox_col::kId);
      mailbox.FAddress = TextAt(r, mailbox_col::kAddress);
      mailbox.FPassword = TextAt(r, mailbox_col::kPassword);
      mailbox.FComment = TextAt(r, mailbox_col::kComment);
      // Only 1 counts as active; any other number shows the account as inactive.
      mailbox.FActive = IntAt(r, mailbox_col::kActive) == 1;
      mailbox.FForward = TextAt(r, mailbox_col::kForward);
      FMailboxes.push_back(mailbox);
      const QSignalBlocker block(lbEmail);
      lbEmail->addItem(mailbox.FAddress);
    }
  // The refilled list has no current row, so this empties the fields and resets FMailboxChanged.
  lbEmailClick();
}

// Shows the current account, or empty fields when no row is current. Whatever was typed before is
// replaced, and the fields count as unchanged afterwards.
void TContractMailboxes::lbEmailClick() {
  FMailboxLoading = true;
  const int index = lbEmail->currentRow();
  if (index < 0 || index >= int(FMailboxes.size())) {
    edEmail->clear();
    edEmailPassword->clear();
    edRedirection->clear();
    cbDomain->setCurrentIndex(-1);
    chkEmailActive->setChecked(false);
    chkRedirection->setChecked(false);
    meEmail->clear();
  } else {
    const TEmailObj& mailbox = FMailboxes[size_t(index)];
    // With the @ at position 4, left(4) is the name and mid(5) the domain. A text without one,
    // such as the placeholder of a new account, goes whole into edEmail and leaves the domain
    // unchosen.
    const int at = mailbox.FAddress.indexOf(u'@');
    edEmail->setText(at < 0 ? mailbox.FAddress : mailbox.FAddress.left(at));
    // A domain missing from cbDomain gives -1, and btnSaveEmailClick then asks for one.
    cbDomain->setCurrentIndex(at < 0 ? -1 : cbDomain->findText(mailbox.FAddress.mid(at + 1)));
    edEmailPassword->setText(mailbox.FPassword);
    chkEmailActive->setChecked(mailbox.FActive);
    // There is no separate flag for redirection: a non-empty FForward is what marks it.
    chkRedirection->setChecked(!mailbox.FForward.isEmpty());
    edRedirection->setText(mailbox.FForward);
    meEmail->setPlainText(mailbox.FComment);
  }
  FMailboxLoading = false;
  FMailboxChanged = false;
}

// Runs on every tick, so setEnabled is called only where the state differs. miAddEmailClick also
// calls it directly when it cannot wait for the next tick.
void TContractMailboxes::tEmailControlsTimer() {
  const bool on = lbEmail->count() > 0 && lbEmail->currentRow() >= 0;
  for (QWidget* w : std::initializer_list<QWidget*>{chkEmailActive, chkRedirection, edEmail, cbDomain, lEmailPassword,
                                                    edEmailPassword, chkShowEmailPassword, btnEmailPassGen, lEmail,
                                                    meEmail})
    if (w->isEnabled() != on) w->setEnabled(on);
  // The target needs both a current account and a ticked redirection, so it is kept out of the
  // loop above.
  const bool forward = on && chkRedirection->isChecked();
  if (edRedirection->isEnabled() != forward) edRedirection->setEnabled(forward);
  // An edit alone is not enough: the form must be editable too, for cancelling as well as for
  // saving.
  const bool save = FMailboxChanged && FForm.FEditable;
  for (QPushButton* b : {btnSaveEmail, btnCancelEmail})
    if (b->isEnabled() != save) b->setEnabled(save);
}

// Appends an account that exists only in memory until it is saved. It goes to the end of both
// FMailboxes and lbEmail, which keeps their indexes equal.
void TContractMailboxes::miAddEmailClick() {
  if (FPage.FCurrentLocationId < 0) {
    ShowErrorMessage(QStringLiteral("Válasszon ki szerződést!"));
    return;
  }
  TEmailObj mailbox;
  // A negative id marks an account not stored yet: btnSaveEmailClick adds it instead of updating,
  // and miDelEmailClick skips the database.
  mailbox.FId = -1;
  mailbox.FAddress = QStringLiteral("új cím");
  mailbox.FActive = true;
  FMailboxes.push_back(mailbox);
  {
    const QSignalBlocker block(lbEmail);
    lbEmail->addItem(mailbox.FAddress);
    lbEmail->setCurrentRow(lbEmail->count() - 1);
  }
  lbEmailClick();
  // With the first account in an empty list the fields are still disabled, and a disabled field
  // would not get the focus below.
  tEmailControlsTimer();
  if (edEmail->isEnabled()) edEmail->setFocus();
  // Set last, because lbEmailClick clears it. The new account can thus be saved or cancelled at
  // once.
  FMailboxChanged = true;
}

void TContractMailboxes::btnSaveEmailClick() {
  if (FPage.FCurrentLocationId < 0) {
    ShowErrorMessage(QStringLiteral("Válasszon ki szerződést!"));
    return;
  }
  const int index = lbEmail->currentRow();
  if (index < 0 || index >= int(FMailboxes.size())) return;
  if (edEmail->text().isEmpty()) return Warn(QStringLiteral("Adjon meg e-mail címet!"), edEmail);
  if (cbDomain->currentIndex() < 0) return Warn(QStringLiteral("Adjon meg domain-t az e-mail címhez!"), cbDomain);
  if (chkRedirection->isChecked() && !IsForwardingAddress(edRedirection->text()))
    return Warn(QStringLiteral("Adjon meg címet, hova szeretne átirányítani!"), edRedirection);
  // A copy, so a refused or failed save leaves FMailboxes as it was, and the fields keep what was
  // typed for another try.
  TEmailObj mailbox = FMailboxes[size_t(index)];
  const QString address = edEmail->text() + u'@' + cbDomain->currentText();
  // Three outcomes: no value when the check itself failed, true for a clash, false for a free
  // address. The account's own id goes along, -1 for a new one.
  const std::optional<bool> taken = FHandler.NetworkData().IsMailAddressTaken(address, mailbox.FId);
  if (!taken) {
    // Unknown is not free: a clash would give two accounts one address.
    ShowErrorMessage(QStringLiteral("Nem sikerült ellenőrizni, hogy az e-mail cím szabad-e!") +
                     QStringLiteral("\r\n") + FHandler.LastError());
    return;
  }
  if (*taken) return Warn(QStringLiteral("Ez az email cím már létezik!"), edEmail);
  mailbox.FAddress = address;
  mailbox.FActive = chkEmailActive->isChecked();
  // Unticking the box stores an empty target, even if edRedirection still holds text.
  mailbox.FForward = chkRedirection->isChecked() ? edRedirection->text() : QString();
  mailbox.FPassword = edEmailPassword->text();
  mailbox.FComment = meEmail->toPlainText();
  const bool saved = mailbox.FId < 0 ? FHandler.NetworkData().AddMailbox(FPage.FCurrentLocationId, mailbox)
                                     : FHandler.NetworkData().UpdateMailbox(FPage.FCurrentLocationId, mailbox);
  if (!saved) {
    ShowErrorMessage(QStringLiteral("Sikertelen volt az e-mail cím mentése!") + QStringLiteral("\r\n") +
                     FHandler.LastError());
    return;
  }
  FHandler.ClientData().NotifyChange(QStringLiteral("email ") + QString::number(mailbox.FId));
  AddAppLog(QStringLiteral("location email saved"), 2);
  LoadMailboxList();
  if (lbEmail->isEnabled()) lbEmail->setFocus();
}

// Undoes edits by reading the stored accounts again. It also runs when the tab is left with
// unsaved changes.
void TContractMailboxes::btnCancelEmailClick() {
  {
    const QSignalBlocker block(lbEmail);
    lbEmail->setCurrentRow(-1);
  }
  LoadMailboxList();
}

void TContractMailboxes::miDelEmailClick() {
  const int index = lbEmail->currentRow();
  if (lbEmail->count() == 0 || index < 0 || index >= int(FMailboxes.size())) return;
  // Refers into FMailboxes, so it must not be used after LoadMailboxList, which clears the vector.
  const TEmailObj& mailbox = FMailboxes[size_t(index)];
  if (!AskYesNo(QStringLiteral("Biztosan törli ezt az e-mail címet: ") + mailbox.FAddress + u'?')) return;
  // The id is tested first, so an account never stored is removed just by the reload. After a
  // failed delete the reload brings the stored account back.
  if (mailbox.FId > 0 && !FHandler.NetworkData().DeleteMailbox(FPage.FCurrentLocationId, mailbox.FId))
    ShowErrorMessage(QStringLiteral("Sikertelen volt az e-mail cím törlése!"));
  LoadMailboxList();
}

}  // namespace ledvik
