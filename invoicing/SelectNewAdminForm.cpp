/*
 * Lets the operator pick one user from a combo box. FSelectedUserId carries the choice both ways:
 * the caller sets it before showing to preselect a user and reads it after an accepted close. The
 * users are read when the dialog is shown, not in the constructor, so a dialog shown again gets a
 * new list.
 */
#include "invoicing/SelectNewAdminForm.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "core/MessageBoxes.h"
#include "core/db/RowAccess.h"
#include "data/MySQLHandler.h"
#include "data/NetworkData.h"
#include "invoicing/InvoicingDialogs.h"

namespace ledvik {

TSelectNewAdminForm::TSelectNewAdminForm(TMySQLHandler* users, QWidget* parent) : QDialog(parent), FUsers(users) {
  setObjectName(QStringLiteral("SelectNewAdminForm"));
  setWindowTitle(QStringLiteral("Másik adminisztrátor kiválasztása"));
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  lbUsers = new QLabel(QStringLiteral("Kiválasztott admin:"), this);
  cbUsers = new QComboBox(this);
  cbUsers->setObjectName(QStringLiteral("cbUsers"));
  cbUsers->setMinimumWidth(260);
  row->addWidget(lbUsers);
  row->addWidget(cbUsers, 1);
  layout->addLayout(row);
  OkCancelButtonRow(this, layout, btnOk, QStringLiteral("OK"), btnCancel, QStringLiteral("Mégsem"));
  connect(btnOk, &QPushButton::clicked, this, &TSelectNewAdminForm::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TSelectNewAdminForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example when a minimized window is
  // restored; refilling then would throw away the operator's pick.
  if (!event->spontaneous()) FormShow();
}

void TSelectNewAdminForm::FormShow() {
  cbUsers->clear();
  TRowList users;
  // Active users by user name; a failed read leaves the list empty, and OK then asks for a choice.
  if (FUsers && FUsers->NetworkData().LoadUsers(&users, false, false))
    for (const auto& u : users)
      cbUsers->addItem(TextAt(u.get(), user_col::kFullname) + QStringLiteral(" (") +
                           TextAt(u.get(), user_col::kUsername) + u')',
                       IntAt(u.get(), user_col::kId));
  // findData gives -1 for an id that is not listed, which clears the selection: with users 7 and 9
  // listed, 9 selects index 1, while 4 selects nothing and OK then warns.
  cbUsers->setCurrentIndex(cbUsers->findData(FSelectedUserId));
}

void TSelectNewAdminForm::btnOkClick() {
  if (cbUsers->currentIndex() < 0) {
    ShowWarningMessage(QStringLiteral("Válasszon ki egy adminisztrátort!"));
    return;
  }
  FSelectedUserId = cbUsers->currentData().toInt();
  accept();
}

}  // namespace ledvik
