#pragma once
// The contracts page's discount tab ("Kedvezmények"): the contract's
// discount lines, edited in the tab and written with the contract (or alone)
// after the month-by-month cap passed; deleting a line acts on the database
// at once. The changed mark is the contract page's (FDiscountsChanged).
#include <QWidget>

#include <vector>

#include "core/db/MySQLConnection.h"
#include "data/Tetelek.h"

class QAction;
class QComboBox;
class QDateEdit;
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

class TContractDiscounts : public QWidget {
  Q_OBJECT
 public:
  TContractDiscounts(TPartnersForm& form, TContractPage& page, TMySQLHandler& handler);

  void LoadDiscounts(int locationId);
  void lbDiscountsClick();
  void miNewDiscountClick();
  void miDeleteDiscountClick();
  void tDiscountControlsTimer();
  // The month-by-month cap, the line at fault selected and shown; false stops the save.
  bool CheckDiscountLines();
  bool SaveDiscounts(int locationId);
  void SaveDiscountsOnly();

  QListWidget* lbDiscounts;
  QAction* miNewDiscount;
  QAction* miDeleteDiscount;
  QLineEdit* edDiscountValue; QLabel* lDiscountValue;
  QComboBox* cbDiscountKind; QLabel* lDiscountKind;
  QComboBox* cbDiscountLength; QLabel* lDiscountLength;
  QDateEdit* dtpDiscountStart; QLabel* lDiscountStart;
  QDateEdit* dtpDiscountEnd; QLabel* lDiscountEnd;
  QPlainTextEdit* meDiscountComment; QLabel* lDiscountComment;
  QLabel* lDiscountWarning;
  QLabel* lDiscountUser; QLabel* lbDiscountUser; QLabel* lbDiscountUserDate;
  QLabel* lKedvezmenyertek;
  QLabel* lFixIP; QLabel* lFixIPErtek;
  QPushButton* btnSaveCtr3;
  QPushButton* btnCancelCtr3;
  QTimer* tDiscountControls;
  std::vector<TDiscountItem> FDiscounts;  // in the order of lbDiscounts
  double FixedIpFee = 0;

 private:
  void DiscountEdited(QObject* sender);

  TPartnersForm& FForm;
  TContractPage& FPage;
  TMySQLHandler& FHandler;
  TRowList FDiscountUsers;
  bool FDiscountLoading = false;
};

}  // namespace ledvik
