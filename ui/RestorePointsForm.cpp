/*
 * Lists the restore points and passes the orders to make one or to return to one on to the
 * handler's AdminData. FillList fills the list widget and FPoints in the same pass, so a line's
 * row is also the index of its record, and PointOfLine relies on that. A timer polls the selection
 * to switch the restore button, and btnRestoreClick checks the selection again before it asks the
 * operator.
 */
#include "ui/RestorePointsForm.h"
#include "ui/CommentForm.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/Dates.h"
#include "core/MessageBoxes.h"
#include "core/Numbers.h"
#include "core/db/RowAccess.h"
#include "data/MySQLHandler.h"
#include "data/admin/AdminData.h"

namespace ledvik {

namespace {
// The year is the first four characters of the date: "2024-05-02" and 17 give "2024/000017".
// btnRestoreClick passes the bare year, which left(4) leaves whole.
QString PointName(const QString& date, int number) {
  return date.left(4) + QLatin1Char('/') + IntToStrPadLeft(number, 6, QLatin1Char('0'));
}

// Works on its own copy and takes off both break characters in whatever order they stand, so
// "ok\r\n\r\n" becomes "ok". Breaks inside the text stay, and a text of nothing but breaks ends up
// empty, which makes RestorePointLine leave out the comment's brackets.
QString WithoutTrailingBreaks(QString text) {
  while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) text.chop(1);
  return text;
}
}  // namespace

QString RestorePointLine(const QString& date, int number, const QDateTime& created, const QString& user,
                         const QString& comment) {
  QString line = PointName(date, number);
  // A valid date in 1900 or earlier also counts as not set.
  if (created.isValid() && created.date().year() > 1900)
    line += QStringLiteral(", ") + created.toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"));
  line += QStringLiteral(", [felh.: ") + user.leftJustified(15, QLatin1Char(' ')) + QLatin1Char(']');
  const QString text = WithoutTrailingBreaks(comment);
  if (!text.isEmpty()) line += QStringLiteral(" [") + text + QLatin1Char(']');
  return line;
}

TRestorePointsForm::TRestorePointsForm(TMySQLHandler& handler, QWidget* parent)
    : TAncientNormalForm(QStringLiteral("RestorePointsForm"), parent), FHandler(handler) {
  setWindowTitle(QStringLiteral("Visszaállítási pontok"));
  resize(760, 360);
  auto* body = new QHBoxLayout;
  lbRestorePoints = new QListWidget(this);
  lbRestorePoints->setObjectName(QStringLiteral("lbRestorePoints"));
  // The user names are padded with spaces, so the lines only align in a fixed-pitch font. The
  // style hint asks for a typewriter face where Courier New is not installed.
  QFont fixed(QStringLiteral("Courier New"));
  fixed.setStyleHint(QFont::TypeWriter);
  lbRestorePoints->setFont(fixed);
  body->addWidget(lbRestorePoints, 1);
  auto* buttons = new QVBoxLayout;
  btnAddRestorePoint = new QPushButton(QStringLiteral("Jelenlegi állapothoz visszaállítási pont készítése"), this);
  btnAddRestorePoint->setObjectName(QStringLiteral("btnAddRestorePoint"));
  btnRestore = new QPushButton(QStringLiteral("Rendszer visszaállítása a kijelölt, korábbi állapotba"), this);
  btnRestore->setObjectName(QStringLiteral("btnRestore"));
  btnClose = new QPushButton(QStringLiteral("Bezárás"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  buttons->addWidget(btnAddRestorePoint);
  buttons->addWidget(btnRestore);
  buttons->addStretch(1);
  buttons->addWidget(btnClose);
  body->addLayout(buttons);
  // The cast is not checked at run time: the base form must already have installed a QVBoxLayout.
  static_cast<QVBoxLayout*>(layout())->addLayout(body);
  tControlEnabler = new QTimer(this);
  tControlEnabler->setObjectName(QStringLiteral("tControlEnabler"));
  tControlEnabler->setInterval(100);
  // Ticks arrive through the event loop, so none can reach the slot before it is connected below.
  tControlEnabler->start();
  FCommentForm = new TCommentForm(TCommentUse::RestorePoint, this);
  connect(tControlEnabler, &QTimer::timeout, this, &TRestorePointsForm::tControlEnablerTimer);
  connect(btnAddRestorePoint, &QPushButton::clicked, this, &TRestorePointsForm::btnAddRestorePointClick);
  connect(btnRestore, &QPushButton::clicked, this, &TRestorePointsForm::btnRestoreClick);
  connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

void TRestorePointsForm::FormShow() {
  TAncientNormalForm::FormShow();
  // The button column is as wide as its longest caption and a margin on
  // either side: at the style's bare hint the longer, often disabled, restore
  // caption ran into the button's edges and read as cut.
  int widest = 0;
  for (QPushButton* b : {btnAddRestorePoint, btnRestore, btnClose}) widest = qMax(widest, b->sizeHint().width());
  // The margin is two average characters for one side and is added twice: at 7 pixels a character
  // it is 14, and the buttons become 28 pixels wider than the widest hint.
  const int margin = 2 * btnRestore->fontMetrics().averageCharWidth();
  for (QPushButton* b : {btnAddRestorePoint, btnRestore, btnClose}) b->setMinimumWidth(widest + 2 * margin);
  FillList();
}

void TRestorePointsForm::FillList() {
  // Repainting is off while the list is emptied and refilled, so the operator does not see it
  // flicker; it has to be switched on again on the way out, also after a failed load.
  lbRestorePoints->setUpdatesEnabled(false);
  lbRestorePoints->clear();
  // Emptied together with the widget: when the load fails both stay empty, and no old record can
  // answer for a line.
  FPoints.clear();
  TRowList rows;
  if (FHandler.AdminData().LoadRestorePoints(&rows)) {
    for (const auto& r : rows) {
      namespace rc = restore_point_col;
      const QString date = TextAt(r.get(), rc::kDate);
      const QDateTime created = DecodeMySQLDateTime(TextAt(r.get(), rc::kCreated));
      lbRestorePoints->addItem(RestorePointLine(date, IntAt(r.get(), rc::kNumber), created, TextAt(r.get(), rc::kUser),
                                                TextAt(r.get(), rc::kComment)));
      // Must stay in step with addItem above. Skipping a row in only one of the two would make a
      // later line restore the wrong point.
      FPoints.push_back({IntAt(r.get(), rc::kNumber), DecodeMySQLDateTime(date), IntAt(r.get(), rc::kId)});
    }
  }
  lbRestorePoints->setUpdatesEnabled(true);
}

// Answers nullptr for a row outside the list, such as the -1 of a list without a current line. The
// pointer leads into FPoints and is good only until the next FillList.
const TRestorePoint* TRestorePointsForm::PointOfLine(int row) const {
  return row >= 0 && row < int(FPoints.size()) ? &FPoints[row] : nullptr;
}

// The comment is handed on with CR LF line ends: the split and join turn "a\nb" into "a\r\nb".
// Cancelling the comment window leaves the list as it is.
void TRestorePointsForm::btnAddRestorePointClick() {
  if (FCommentForm->exec() != QDialog::Accepted) return;
  // The answer is not shown: the refilled list holds the point once the agent saved it.
  if (!FHandler.AdminData().AddRestorePoint(
          FCommentForm->meComment->toPlainText().split(QLatin1Char('\n')).join(QStringLiteral("\r\n"))))
    Log(QStringLiteral("restore point not made"));
  FillList();
}

void TRestorePointsForm::btnRestoreClick() {
  // A list widget can keep a current item that is no longer selected, so the row alone does not
  // prove a choice; the item must be selected too.
  const TRestorePoint* point = PointOfLine(lbRestorePoints->currentRow());
  if (!point || !lbRestorePoints->currentItem() || !lbRestorePoints->currentItem()->isSelected()) {
    ShowWarningMessage(
        QStringLiteral("Visszaállításhoz válasszon ki egy visszaállítási pontot a bal oldali listából!"));
    return;
  }
  const QString name = PointName(QString::number(point->FDate.date().year()), point->FNumber);
  if (!AskYesNo(QStringLiteral("Biztos benne, hogy vissza szeretné állítani a számlázót a korábbi állapotba? (") +
                name + QLatin1Char(')')))
    return;
  if (!FHandler.AdminData().RestoreToPoint(point->FId)) Log(QStringLiteral("restore not finished"));
  // Comes after the last use of point, since refilling clears the vector it points into. The list
  // is read again whether or not the restore succeeded.
  FillList();
}

// Polling covers every way the selection can change, including a refill that leaves nothing
// selected. The button is touched only when its state differs.
void TRestorePointsForm::tControlEnablerTimer() {
  const bool enable = lbRestorePoints->count() > 0 && lbRestorePoints->currentItem() &&
                      lbRestorePoints->currentItem()->isSelected();
  if (btnRestore->isEnabled() != enable) btnRestore->setEnabled(enable);
}

// Escape is used up here and does not reach the base form's key handling.
void TRestorePointsForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  TAncientNormalForm::keyPressEvent(event);
}

}  // namespace ledvik
