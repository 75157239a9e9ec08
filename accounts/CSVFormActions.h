#pragma once
// The group-settlement window's actions on a loaded list: the corrections
// (popup menus and drops of an invoice or a client on a row), the failed-order
// re-submission, the postal list export, the direct-debit result print and
// the debugging test files. A correction that could not be stored says so
// and leaves the row as it was; a file not written says why.
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

#include "data/payments/BankImport.h"
#include "ui/DragObjects.h"

namespace ledvik {

class TCSVForm;
class TMySQLHandler;

// What the direct-debit result print shows besides a row's own values.
struct TDetstaPrintContext {
  QString fileName;
  QDateTime now;
  int groupId = 0;
  int collectedCount = 0;   // rows with answer "00"
  int collectedAmount = 0;
  int totalPages = 0;
};
// A variable of the result print for a row (null: no row's band); "N/A" for a name it does not know.
QString DetstaPrintValue(const QString& name, const TCSVRecord* row, const TDetstaPrintContext& context);
// A field of the postal list export: a spreadsheet's text cell, quoted when
// it holds a blank, a control character, a semicolon or a double quote.
QString PostalListField(const QString& text);

class TCSVFormActions : public QObject {
  Q_OBJECT
 public:
  TCSVFormActions(TCSVForm& form, TMySQLHandler& handler);
  ~TCSVFormActions() override;

  // Corrections.
  void miSelectInvoiceClick();
  void miInvalidInvoiceClick();
  void miSetBankAccountClick();
  void miIgnoreClick();
  // A drop on the shown row; false when it changed nothing.
  bool DropInvoice(int viewRow, const TSzamlaDragObject& invoice);
  bool DropClient(int viewRow, const TClientDragObject& client);
  int CountRowsWithAccount(const QString& account) const;
  // Takes the drags and drops of the list's viewport.
  void WatchDrops(QWidget* viewport);

  // Outputs and the debugging tools.
  void miElektraUjrafeladasClick();
  void pmOC31ExportClick();
  void btnExportDETSTAClick();
  void btnTestCHQClick();
  void btnTestCIBClick();
  void btnTestElektraClick();
  void btnTestSTMClick();

  // The file a save dialog would give (tests replace it); empty: cancelled.
  std::function<QString(const QString& title, const QString& proposed, const QString& filter)> FChooseSaveFile;

 protected:
  // Drags and drops on the list's viewport.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool WriteTestFile(const QString& path, const QByteArray& bytes, QString& error);
  bool MayOverwrite(const QString& path);
  QString SaveFile(const QString& title, const QString& proposed, const QString& filter);

  TCSVForm& FForm;
  TMySQLHandler& FHandler;
  // The viewport as installed: the form deletes the list, whose viewport
  // still has events to send while the list is half destroyed.
  const QObject* FViewport = nullptr;
};

}  // namespace ledvik
