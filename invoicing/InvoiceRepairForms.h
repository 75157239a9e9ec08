#pragma once
// The invoice repair windows of the maintenance menu: the storno repair
// (damaged storno invoices linked to the cancelled invoice they belong to,
// both shown as print previews), the group storno (invoices picked by a
// typed read-only query, cancelled one after the other with one comment)
// and the VAT-rate change of the default setting and the item catalogue.
// Their data is TInvoiceRepairs; the storno itself the data handler's.
#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

#include "data/InvoiceRepairs.h"
#include "ui/NormalForm.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace ledvik {

class TMySQLHandler;

namespace report {
class ReportPreviewWindow;
}

class TStornoKorrekcioForm : public QDialog {
  Q_OBJECT
 public:
  explicit TStornoKorrekcioForm(TMySQLHandler& handler, QWidget* parent = nullptr);
  ~TStornoKorrekcioForm() override;

  // Both lists loaded anew, the previews hidden.
  void Refresh();
  void lbStornoClick();
  void lbStornozottClick();
  void btnAssignClick();

  QPushButton* btnAssign;
  QGroupBox* gbStorno;
  QListWidget* lbStorno;
  QGroupBox* gbStornozott;
  QListWidget* lbStornozott;
  report::ReportPreviewWindow* viewStorno = nullptr;
  report::ReportPreviewWindow* viewStornozott = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The invoice's copy as a preview in the group's place (null when it
  // cannot be prepared).
  void ShowPreview(QGroupBox* group, report::ReportPreviewWindow*& view, TInvoice& invoice, int buttons);
  void HidePreviews();

  TMySQLHandler& FHandler;
  TInvoiceRepairs FRepairs;
  TInvoiceList FStornoList;
  TInvoiceList FStornozottList;
  int FProfileIndex = 0;
  bool FShiftMode = true;
};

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

class TAFAValtasForm : public TAncientNormalForm {
  Q_OBJECT
 public:
  explicit TAFAValtasForm(TMySQLHandler& handler, QWidget* parent = nullptr);

  void btnAFAValtasClick();

  QLineEdit* edAFAOld;
  QLineEdit* edAFANew;
  QPushButton* btnAFAValtas;
  QPushButton* btnCancel;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TMySQLHandler& FHandler;
  TInvoiceRepairs FRepairs;
};

// Whole number 0 to 99, else false.
bool ParseVatRate(const QString& text, int& rate);

}  // namespace ledvik
