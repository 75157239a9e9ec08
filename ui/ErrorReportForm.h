#pragma once
// The bug list of the provider's operators: bugs are recorded, their status
// followed and their text edited, never deleted. Rows are the bugs table's
// (id, reporter, time, status, message); the message shows at most three
// lines, and the search finds a word written with or without its accents.
#include "ui/ListForm.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;

namespace ledvik {

class TMySQLHandler;

// The list text of a stored status ("NOTICED" "Feljegyezve" ...; anything
// else empty) and its item in the status combo (anything else 0).
QString BugStatusText(const QString& stored);
int BugStatusIndex(const QString& stored);
// The first three lines, each followed by a line break; with more lines the
// last break becomes "...".
QString BugMessageCell(const QString& message);
// Upper case with Á Í Ű Ő Ü Ö Ú Ó É folded to their plain letters.
QString FoldedUpper(const QString& text);

class TErrorReportForm : public TAncientListForm {
  Q_OBJECT
 public:
  explicit TErrorReportForm(TMySQLHandler& handler, QWidget* parent = nullptr);

  void cbStatusChange() { FDataChanged = true; }

  QLabel* lbUserName;
  QLabel* lbDate;
  QComboBox* cbStatus;
  QPlainTextEdit* meMsg;
  int FEditedId = 0;

  // Public for tests: the list contract.
  void LoadList() override;
  QString GetCellText(TMySQLRow* row, int column) override;
  int CompareRows(TMySQLRow* row1, TMySQLRow* row2, int column) override;
  bool MatchesSearch(TMySQLRow* row, const QString& upperSearch) override;
  void NewItem() override;
  void EditItem(TMySQLRow* row) override;
  bool DeleteItem(TMySQLRow*) override { return false; }
  bool SaveNewItem() override;
  bool SaveItem() override;
  void UpdateDataPage() override {}

 private:
  TMySQLHandler& FHandler;
};

}  // namespace ledvik
