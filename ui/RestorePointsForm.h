#pragma once
// The restore points of the invoicing data: the list of saved points, newest
// first, a new point with the operator's comment, and the way back to a
// chosen point. The data and the agent's work are the data handler's; the
// window rebuilds its list at every showing and after every order, so it never
// shows a point the table no longer holds.
#include <QDateTime>

#include "ui/NormalForm.h"

class QListWidget;
class QPushButton;
class QTimer;

namespace ledvik {

class TMySQLHandler;
class TCommentForm;

// One list line: "2024/000017, 2024.05.02 10:11:12, [felh.: anna           ] [comment]".
// The creation time only when it is set, the comment only when not empty and
// without its trailing line breaks; the user name is padded to 15, never cut.
QString RestorePointLine(const QString& date, int number, const QDateTime& created, const QString& user,
                         const QString& comment);

struct TRestorePoint {
  int FNumber = 0;
  QDateTime FDate;
  int FId = 0;
};

class TRestorePointsForm : public TAncientNormalForm {
  Q_OBJECT
 public:
  explicit TRestorePointsForm(TMySQLHandler& handler, QWidget* parent = nullptr);

  void FillList();
  void btnAddRestorePointClick();
  void btnRestoreClick();
  void tControlEnablerTimer();
  const TRestorePoint* PointOfLine(int row) const;

  QListWidget* lbRestorePoints;
  QPushButton* btnAddRestorePoint;
  QPushButton* btnRestore;
  QPushButton* btnClose;
  QTimer* tControlEnabler;
  TCommentForm* FCommentForm;

 protected:
  void FormShow() override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TMySQLHandler& FHandler;
  std::vector<TRestorePoint> FPoints;
};

}  // namespace ledvik
