#pragma once
// Makes new summary-only print groups for the printing house: the maker's
// support user types a query yielding print-group ids, the window lists those
// groups with their clients and invoice numbers, and each gets a new group of
// the same invoices, the chosen pay mode and user, printing only the combined
// summary page. The typed query runs read-only (data/TypedIdQuery.h);
// the old groups stay as they are. Modal; only the support user may open it.
#include <QDialog>
#include <functional>

#include "data/NyomdaData.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace ledvik {

class TMySQLHandler;

class TSzamlaOsszesitoPotlasForm : public QDialog {
  Q_OBJECT
 public:
  explicit TSzamlaOsszesitoPotlasForm(TMySQLHandler& handler, QWidget* parent = nullptr);

  void FormShow();
  void btnQueryClick();
  void btnStornoClick();
  void btnExportClick();

  QPlainTextEdit* meSQL;
  QPushButton* btnQuery;
  QListWidget* lbInvs;
  QLabel* lCount;
  QComboBox* cbPayMode;
  QComboBox* cbUser;
  QPushButton* btnStorno;
  QPushButton* btnExport;
  QProgressBar* pbProgress;
  QPushButton* btnClose;
  // The save dialog's answer (tests set it); empty: cancelled.
  std::function<QString()> FSaveChooser;

 private:
  TMySQLHandler& FHandler;
  TNyomdaData& FData;
};

// Opens the window for the maker's support user only (checked again here).
void ShowSzamlaOsszesitoPotlas(TMySQLHandler& handler, bool supportUser, QWidget* parent);

}  // namespace ledvik
