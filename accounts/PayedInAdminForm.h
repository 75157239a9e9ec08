#pragma once
// "Pénztári befizetések kimutatása": the cash-desk payments of a period per
// administrator, with their CSV export; a payment opens its invoice's
// account. One instance at a time (PayedInAdminForm()). It writes nothing to
// the database; a read that fails shows an error box and leaves no list that
// looks complete.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "ui/NormalForm.h"
#include "ui/models/RowTableModel.h"
#include "ui/models/RowTableProxy.h"

class QDateEdit;
class QModelIndex;
class QPushButton;
class QTreeView;

namespace ledvik {

class TMySQLHandler;

// One cash-desk payment under its administrator.
struct TBefizetettSzla {
  QString text;  // "2024/000123" and " (bizonylat: ...)" when the data handler gives a document
  QDateTime time;
  int amount = 0;  // negative for a pay-out
  int clientId = 0;
  int serial = 0;
  QDate issueDate;
};

// One administrator's cash-desk payments.
struct TPayedInAdmin {
  int userId = 0;  // 0: recorded without a user
  QString name;    // full name + " (" + user name + ")"
  int total = 0;
  std::vector<TBefizetettSzla> payments;
  QString DisplayName() const;
};

// The lines of the cash-desk export, in the admins' order (CR LF is added on saving).
QStringList PayedInExportLines(const std::vector<TPayedInAdmin>& admins);

class TPayedInAdminForm : public TAncientNormalForm {
  Q_OBJECT
 public:
  explicit TPayedInAdminForm(TMySQLHandler& handler, QWidget* parent = nullptr);
  ~TPayedInAdminForm() override;

  void LoadList();
  void btnRefreshClick() { LoadList(); }
  void btnExportClick();
  void vstListHeaderClick(int column);
  // A payment's node of the list opens its invoice's account.
  void vstListDblClick(const QModelIndex& node);

  std::vector<TPayedInAdmin> FAdmins;  // in the order read
  // The administrators in the list's order (the export's order).
  std::vector<TPayedInAdmin> ShownAdmins() const;
  int FSortColumn = 0;
  bool FAscending = true;

  // The save dialog: the chosen path, empty when cancelled (tests stand in).
  std::function<QString()> FChooseFile;
  // Opens the account at an invoice (serial, kind, issue date).
  std::function<void(int, int, const QDate&)> FLocateInvoice;

  QDateEdit* dtpFrom;
  QDateEdit* dtpTo;
  QPushButton* btnRefresh;
  QPushButton* btnExport;
  QTreeView* vstList;

 protected:
  void FormShow() override;

 private:
  void Sort();
  TMySQLHandler& FHandler;
  TRowTableModel FModel;
  TRowTableProxy FProxy{&FModel};
};

// The open instance, null when none is.
TPayedInAdminForm* PayedInAdminForm();

}  // namespace ledvik
