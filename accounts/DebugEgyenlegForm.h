#pragma once
// "Folyószámla egyenleg eltérések", the balance cross-check: the clients
// whose recomputed balance differs from their statement balance; a
// difference opens the account at the client's last invoice. One instance
// at a time (DebugEgyenlegForm()). It writes nothing to the database; a read
// that fails shows an error box and leaves no list that looks complete.
#include <QDate>
#include <QString>

#include <functional>

#include "ui/NormalForm.h"
#include "ui/models/RowTableModel.h"
#include "ui/models/RowTableProxy.h"

class QLabel;
class QModelIndex;
class QPushButton;
class QToolButton;
class QTreeView;

namespace ledvik {

class TMySQLHandler;

class TDebugEgyenlegForm : public TAncientNormalForm {
  Q_OBJECT
 public:
  explicit TDebugEgyenlegForm(TMySQLHandler& handler, QWidget* parent = nullptr);
  ~TDebugEgyenlegForm() override;

  void btnRefreshClick();
  // A difference's node opens the account at the client's last invoice.
  void lvDiffsDblClick(const QModelIndex& node);
  void sbRepaintClick();
  void SetInfo(const QString& text);

  std::function<void(int, int, const QDate&)> FLocateInvoice;

  QLabel* lInfo;
  QPushButton* btnRefresh;
  QToolButton* sbRepaint;
  QTreeView* lvDiffs;

 private:
  TMySQLHandler& FHandler;
  TRowTableModel FModel;
  TRowTableProxy FProxy{&FModel};
};

// The open instance, null when none is.
TDebugEgyenlegForm* DebugEgyenlegForm();

}  // namespace ledvik
