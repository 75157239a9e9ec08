#pragma once
// "Csoportos stornózás", a repair window of the maintenance menu: invoices
// picked by a typed read-only query, cancelled one after the other with one
// comment, and the list of them exported. What the storno could not do is
// named at the end. Its data is TInvoiceRepairs; the storno itself the data
// handler's.
#include <QDialog>
#include <QString>

#include <functional>

#include "data/InvoiceRepairs.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace ledvik {

class TMySQLHandler;

class TStornoInvsForm : public QDialog {
  Q_OBJECT
 public:
  explicit TStornoInvsForm(TMySQLHandler& handler, QWidget* parent = nullptr);

  void btnQueryClick();
  void btnStornoClick();
  void btnExportClick();

  // The save dialog's answer (empty: cancelled); tests stand in for it.
  std::function<QString()> FChooseFile;

  QPlainTextEdit* meSQL;
  QPushButton* btnQuery;
  QListWidget* lbInvs;
  QLabel* lCount;
  QLineEdit* edComment;
  QPushButton* btnStorno;
  QPushButton* btnExport;
  QProgressBar* pbProgress;
  QPushButton* btnClose;

 private:
  TMySQLHandler& FHandler;
  TInvoiceRepairs FRepairs;
};

}  // namespace ledvik
