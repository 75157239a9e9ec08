#pragma once
// The contracts page's mailbox tab ("E-mail címek"): the contract's e-mail
// accounts on the mail system's tables. An account is written when it is
// saved, and its change notice goes out only after a save that succeeded.
#include <QWidget>

#include <vector>

#include "data/NetworkData.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace ledvik {

class TContractPage;
class TMySQLHandler;
class TPartnersForm;

class TContractMailboxes : public QWidget {
  Q_OBJECT
 public:
  TContractMailboxes(TPartnersForm& form, TContractPage& page, TMySQLHandler& handler);

  void LoadMailboxList();
  void lbEmailClick();
  void miAddEmailClick();
  void miDelEmailClick();
  void btnSaveEmailClick();
  void btnCancelEmailClick();
  void tEmailControlsTimer();

  QListWidget* lbEmail;
  QAction* miAddEmail;
  QAction* miDelEmail;
  QLineEdit* edEmail;
  QComboBox* cbDomain;
  QCheckBox* chkEmailActive;
  QCheckBox* chkRedirection;
  QLineEdit* edRedirection;
  QLineEdit* edEmailPassword; QLabel* lEmailPassword;
  QCheckBox* chkShowEmailPassword;
  QPushButton* btnEmailPassGen;
  QPlainTextEdit* meEmail; QLabel* lEmail;
  QPushButton* btnSaveEmail;
  QPushButton* btnCancelEmail;
  QTimer* tEmailControls;
  std::vector<TEmailObj> FMailboxes;  // in the order of lbEmail
  bool FMailboxChanged = false;

 private:
  TPartnersForm& FForm;
  TContractPage& FPage;
  TMySQLHandler& FHandler;
  bool FMailboxLoading = false;
};

}  // namespace ledvik
