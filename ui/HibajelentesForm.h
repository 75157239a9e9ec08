#pragma once
// The operator's error report to the maker's support: the small dialog that
// takes the comment, and the mail it becomes (the comment, the program and
// session facts, this run's log, the local settings file and a screenshot of
// the main window), queued in the outbox like every mail of the program.
#include <QDialog>
#include <QString>

#include "data/ErrorReport.h"

class QPlainTextEdit;
class QPushButton;

namespace ledvik {

class TSystemSettings;

class THibajelentesForm : public QDialog {
  Q_OBJECT
 public:
  explicit THibajelentesForm(QWidget* parent = nullptr);
  QPlainTextEdit* meText;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 protected:
  void showEvent(QShowEvent* event) override;
};

struct TErrorReportFacts {
  QString comment;
  QString version;
  QString recipients;  // the maker's support address
  QString sender;      // the operator's address
  QStringList files;   // log, settings file, screenshot: attached when they hold something
};

// The report's body, subject and attachments; the texts of the session come
// from the settings store.
TErrorReport ComposeErrorReport(const TErrorReportFacts& facts, TSystemSettings& settings);

}  // namespace ledvik
