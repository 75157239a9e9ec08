#pragma once
// "Könyvelési exportok": one month of issued invoices or of payments into a
// file for the bookkeeping (semicolon file, SEQ file of the accounting
// program, XML). The dialog picks the month, the format and the file, asks
// what to do with records exported before, and leaves the rendering, the
// saving and the marks to the export file unit, which marks the records only
// together with a file that was saved. Records another copy is exporting are
// not exported here (the operator is told who does); those of a copy that
// stopped before its file stood are let go only when the operator says so.
// It stays open after an export.
#include <QDate>
#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

#include "data/accounts/AccountingExportFile.h"

class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace ledvik {

class TMySQLHandler;

class TfrmExport : public QDialog {
  Q_OBJECT
 public:
  // The save dialog's answer (empty: cancelled) for its title, filter and
  // the suggested path in the folder it starts in.
  using TFileChooser = std::function<QString(const QString& title, const QString& filter, const QString& path)>;

  explicit TfrmExport(TMySQLHandler& handler, QWidget* parent = nullptr);
  ~TfrmExport() override;

  void FormShow();
  void btnExportClick();
  void btnCancelClick();

  TExportKind Kind() const;
  TExportFormat Format() const;
  // The first year of the year list.
  static constexpr int kFirstYear = 2011;

  // Injectable: today, the save dialog.
  std::function<QDate()> FToday;
  TFileChooser FChooseFile;
  QString FInitialDir;  // the save dialog's folder; empty until the first use

  QDate FMonthStart;
  QString FFileName;
  std::unique_ptr<TAccountingExportFile> FRecords;

  QGroupBox* gbData;
  QRadioButton* rbSzamla;
  QRadioButton* rbBefizetes;
  QGroupBox* gbPeriod;
  QComboBox* cbYear;
  QComboBox* cbMonth;
  QGroupBox* gbFormat;
  QRadioButton* rbCSV;
  QRadioButton* rbRegram;
  QRadioButton* rbXML;
  QPushButton* btnExport;
  QPushButton* btnCancel;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool AskFileName();
  // Title, filter and file name of the save dialog.
  void PrepareSaveDialog(QString& title, QString& filter, QString& path);
  bool LoadData();
  void ClearData();
  // false when the export is not to go on (the operator was told or said no).
  bool ResolveClaims();
  bool ConfirmReexport();
  TAccountingExportFile::TSaved RunExport();

  TMySQLHandler& FHandler;
  bool FLoadOk = false;
};

}  // namespace ledvik
