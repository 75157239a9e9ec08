/*
 * Shows the bug rows in a list and edits one of them in the fields beside it. LoadList fills FRows
 * through the handler's admin data, and GetCellText turns a row's stored values into the shown
 * text. Sorting and searching both go through GetCellText, so they work on what the operator sees,
 * not on what is stored. NewItem and EditItem fill the fields and reset the change flag;
 * SaveNewItem and SaveItem write the fields back.
 */
#include "ui/ErrorReportForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTreeView>

#include "core/Basics.h"
#include "core/Dates.h"
#include "core/MessageBoxes.h"
#include "core/db/RowAccess.h"
#include "data/MySQLHandler.h"
#include "data/admin/AdminData.h"

namespace ledvik {

namespace {
// The same numbers index the list's columns and the fields of a row, so the AddColumn calls in the
// constructor have to keep this order.
enum Column { kId = 0, kUser = 1, kDate = 2, kStatus = 3, kMessage = 4 };
// The position matters: BugStatusIndex returns it for a stored status, and saving passes the
// combo's index on to UpdateBug.
const QStringList kStatusItems = {QStringLiteral("Felvéve"), QStringLiteral("Folyamatban"), QStringLiteral("Kész"),
                                  QStringLiteral("Meghiúsult")};
}  // namespace

QString BugStatusText(const QString& stored) {
  const QString s = stored.toUpper();
  if (s == u"NOTICED") return QStringLiteral("Feljegyezve");
  if (s == u"WORKING") return QStringLiteral("Folyamatban");
  if (s == u"FINISHED") return QStringLiteral("Kész");
  if (s == u"FAILED") return QStringLiteral("Meghiúsult");
  return QString();
}

int BugStatusIndex(const QString& stored) {
  const QString s = stored.toUpper();
  if (s == u"WORKING") return 1;
  if (s == u"FINISHED") return 2;
  if (s == u"FAILED") return 3;
  return 0;
}

// With "a\r\nb\r\n" the split gives "a", "b" and an empty last item, which is dropped, so the cell
// is "a\nb\n". Four lines "1" to "4" give "1\n2\n3...". An empty message gives an empty cell.
QString BugMessageCell(const QString& message) {
  QStringList lines = QString(message).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();  // a closing break ends the last line
  QString cell;
  for (int i = 0; i < qMin(3, int(lines.size())); ++i) cell += lines[i] + QLatin1Char('\n');
  if (lines.size() > 3) {
    cell.chop(1);
    cell += QStringLiteral("...");
  }
  return cell;
}

// The two strings run in parallel: a letter found at a position in the first is replaced by the
// one at the same position in the second. Ő is at 3 and becomes O, so "hűtő" turns into "HUTO".
// Other characters stay as they are.
QString FoldedUpper(const QString& text) {
  static const QString accented = QStringLiteral("ÁÍŰŐÜÖÚÓÉ");
  static const QString plain = QStringLiteral("AIUOUOUOE");
  QString upper = text.toUpper();
  for (QChar& c : upper)
    if (const qsizetype at = accented.indexOf(c); at >= 0) c = plain[at];
  return upper;
}

TErrorReportForm::TErrorReportForm(TMySQLHandler& handler, QWidget* parent)
    : TAncientListForm(QStringLiteral("ErrorReportForm"), parent), FHandler(handler) {
  setWindowTitle(QStringLiteral("Hibabejelentő"));
  AddColumn(QStringLiteral("Azonosító"), 70);
  AddColumn(QStringLiteral("Rögzítette"), 100);
  AddColumn(QStringLiteral("Időpont"), 120);
  AddColumn(QStringLiteral("Állapot"), 90);
  AddColumn(QStringLiteral("Hibajelenség"), 400);
  // Messages take one to three lines, so rows need heights of their own.
  vsList->setUniformRowHeights(false);
  vsList->setWordWrap(true);
  auto* form = new QFormLayout(Panel2);
  lbUserName = new QLabel(Panel2);
  lbUserName->setObjectName(QStringLiteral("lbUserName"));
  form->addRow(QStringLiteral("Jelentést felvette:"), lbUserName);
  lbDate = new QLabel(Panel2);
  lbDate->setObjectName(QStringLiteral("lbDate"));
  form->addRow(QString(), lbDate);
  cbStatus = new QComboBox(Panel2);
  cbStatus->setObjectName(QStringLiteral("cbStatus"));
  cbStatus->addItems(kStatusItems);
  form->addRow(QStringLiteral("Jelentés állapota:"), cbStatus);
  meMsg = new QPlainTextEdit(Panel2);
  meMsg->setObjectName(QStringLiteral("meMsg"));
  form->addRow(QStringLiteral("Jelentés szövege:"), meMsg);
  // Both signals also fire when the program itself fills the fields, which is why NewItem and
  // EditItem clear FDataChanged only after their last setter.
  connect(cbStatus, &QComboBox::currentIndexChanged, this, &TErrorReportForm::cbStatusChange);
  connect(meMsg, &QPlainTextEdit::textChanged, this, &TErrorReportForm::cbStatusChange);
}

void TErrorReportForm::LoadList() {
  FRows.clear();
  if (!FHandler.AdminData().LoadBugs(&FRows, chkShowDeleted->isChecked())) {
    // Rows read before the failure are dropped, so the list shows nothing rather than a part.
    FRows.clear();
    ShowPrefixedError(QStringLiteral("Sikertelen a hibalista betöltése az adatbázisból!"));
  }
  RowsChanged();
}

QString TErrorReportForm::GetCellText(TMySQLRow* row, int column) {
  switch (column) {
    case kId: return TextAt(row, kId);
    case kUser: return TextAt(row, kUser);
    case kDate: {
      const QDateTime d = DecodeMySQLDateTime(TextAt(row, kDate));
      // A stored time that cannot be decoded is shown as it stands.
      return d.isValid() ? QLocale().toString(d, QLocale::ShortFormat) : TextAt(row, kDate);
    }
    case kStatus: return BugStatusText(TextAt(row, kStatus));
    case kMessage: return BugMessageCell(TextAt(row, kMessage));
    default: return QString();
  }
}

int TErrorReportForm::CompareRows(TMySQLRow* row1, TMySQLRow* row2, int column) {
  const QString a = GetCellText(row1, column), b = GetCellText(row2, column);
  int x = 0, y = 0;
  // Two cells that are both whole numbers compare by value, so 9 comes before 10; as text "10"
  // would come first. This serves the id column above all.
  if (TryStrToInt(a, x) && TryStrToInt(b, y)) return x < y ? -1 : (x > y ? 1 : 0);
  return QString::localeAwareCompare(a, b);
}

bool TErrorReportForm::MatchesSearch(TMySQLRow* row, const QString& upperSearch) {
  // The search is folded too, so that a typed accent finds the plain form as well.
  const QString search = FoldedUpper(upperSearch);
  // The search starts at the reporter, so a typed number does not match ids. A row matches as soon
  // as one cell contains the text.
  for (int c = kUser; c <= kMessage; ++c)
    if (FoldedUpper(GetCellText(row, c)).contains(search)) return true;
  return false;
}

void TErrorReportForm::NewItem() {
  // A new report has no id until SaveNewItem gets one from NewBug.
  FEditedId = 0;
  lbUserName->setText(QStringLiteral("-"));
  lbDate->setText(QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
  cbStatus->setCurrentIndex(0);
  meMsg->clear();
  FIsNew = true;
  FDataChanged = false;
  meMsg->setFocus();
}

void TErrorReportForm::EditItem(TMySQLRow* row) {
  FEditedId = IntAt(row, kId);
  lbUserName->setText(TextAt(row, kUser));
  lbDate->setText(GetCellText(row, kDate));
  cbStatus->setCurrentIndex(BugStatusIndex(TextAt(row, kStatus)));
  meMsg->setPlainText(TextAt(row, kMessage));
  FDataChanged = false;
  FIsNew = false;
  // Editing begins in the field that belongs to the current cell: the status combo for the status
  // column, the message for the others.
  if (vsList->currentIndex().column() == kStatus)
    cbStatus->setFocus();
  else
    meMsg->setFocus();
}

bool TErrorReportForm::SaveNewItem() {
  // Saving takes two steps: NewBug supplies the id, then UpdateBug writes status and text under
  // it. An id of zero or less means failure, and nothing is written.
  const int id = FHandler.AdminData().NewBug();
  if (id <= 0) return false;
  const bool ok = FHandler.AdminData().UpdateBug(cbStatus->currentIndex(), meMsg->toPlainText(), id);
  if (ok) FSelectedId = id;
  return ok;
}

bool TErrorReportForm::SaveItem() {
  return FHandler.AdminData().UpdateBug(cbStatus->currentIndex(), meMsg->toPlainText(), FEditedId);
}

}  // namespace ledvik
