#pragma once
// "Értesítések", the debtor desk: restricted contracts whose overdue debt is
// settled (to switch them back on), installed contracts with overdue debt (to
// restrict them, or to give them patience until a date) and the program's
// news. What restricting does is set by the notice_outdate_* settings; the
// actions need the full invoicing right, manual restriction switched on and
// no sibling system keeping the contracts (isp_name_id 0). Every action says
// which contracts it could not change; the news is shown without scripts and
// without loading anything from elsewhere. One instance (NotificationsForm()).
#include <QString>
#include <QStringList>

#include <QSet>

#include <functional>

#include "core/db/MySQLConnection.h"
#include "ui/NormalForm.h"
#include "ui/models/RowTableModel.h"
#include "ui/models/RowTableProxy.h"

class QDateEdit;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QTextBrowser;
class QTreeView;

namespace ledvik {

class TMySQLHandler;

// A comma text as at most three lines of comma text, each ended by CR LF:
// n items go n div 3 + 1 to a line (5 give 2, 2, 1; 7 give 3, 3, 1).
QString SplitIntoThreeLines(const QString& commaText);
// The text of notice_outdate_todo's restriction as the window names it.
QString RestrictionOperationText(int workMode, int todo, int suspendBilling);

class TNotificationsForm : public TAncientNormalForm {
  Q_OBJECT
 public:
  explicit TNotificationsForm(TMySQLHandler& handler, QWidget* parent = nullptr);
  ~TNotificationsForm() override;

  void tsNoticedShow();
  void tsLimitingShow();
  void tsNewsShow();
  void btnReActivateClick();
  void btnLimitingClick();
  void btnWaitingClick();
  void LoadSettledList();
  void LoadLimitingList();
  void SetAllChecked(QTreeView* list, bool checked);
  void ShowHtml(const QString& html);
  // The client whose account a double click opens: the payer when the
  // contract has one.
  int SettledRowClient(int index) const;
  void OpenClientOf(QTreeView* list);

  // Opens a client's current account (tests stand in).
  std::function<void(int clientId)> FOpenClient;

  QTabWidget* PageControl1;
  QWidget* tsNoticed;
  QWidget* tsLimiting;
  QWidget* tsNews;
  QTreeView* vstNoticed;
  QTreeView* vstLimiting;
  QPushButton* btnReActivate;
  QLabel* Label2;
  QLabel* lOperation;
  QPushButton* btnLimiting;
  QDateEdit* dtpWaiting;
  QPushButton* btnWaiting;
  QTextBrowser* WebBrowser1;

 protected:
  void FormShow() override;
  void FormClose() override;

 private:
  // A list with its model, its proxy and the rows ticked in it.
  struct TTickList {
    TRowTableModel model;
    TRowTableProxy proxy{&model};
    QSet<const TMySQLRow*> ticked;
  };
  QTreeView* MakeList(QWidget* page, const char* name, TTickList& list, TColumnTable columns);
  TTickList& ListOf(QTreeView* view);
  // Empties a list before it is read again.
  void Clear(QTreeView* view);
  // Shows a list's rows just read, in the list's order.
  void Show(QTreeView* view);
  // The ticked rows' indices into their row list, in the order read.
  QList<int> TickedRows(QTreeView* list);
  int IntSetting(const char* key) const;
  // Runs change on the contract of each of the limiting list's rows; answers
  // the contract numbers it failed for.
  QStringList ChangeEach(const QList<int>& rows, const std::function<bool(int locationId)>& change);
  void HeaderClicked(QTreeView* list, int column);

  TMySQLHandler& FHandler;
  TTickList FSettled;
  TTickList FLimiting;
};

// The open notifications window, null when none is.
TNotificationsForm* NotificationsForm();

}  // namespace ledvik
