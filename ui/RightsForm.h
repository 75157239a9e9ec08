#pragma once
// The legal statement: a one-page report over the company's name, tax number
// and the statement's date, shown as a preview with "Nyomtatás" (prepared
// again and printed once on the default printer) and "Bezárás" (closes with OK).
#include <QDate>
#include <QDialog>
#include <functional>

#include "platform/report/ReportEngine.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace ledvik {

class TSystemSettings;

class TRightsForm : public QDialog {
  Q_OBJECT
 public:
  // Answers the print layer's error text (for the log; the operator gets the
  // program's print error box), empty when the pages went to the printer.
  using Printer = std::function<QString(const report::PreparedReport&)>;

  explicit TRightsForm(TSystemSettings* settings, QWidget* parent = nullptr);

  // The pages built from the template; false with the reason when that fails.
  bool Prepare(report::PreparedReport& out, QString* error = nullptr);
  // The template's variables: cegnev, adoszam, datum; anything else empty.
  QString frReport1GetValue(const QString& name) const;

  void btnPrintClick();
  void btnCloseClick();

  QDate FDate = QDate::currentDate();  // the statement's date
  Printer FPrinter;                    // the default printer unless a test sets one

  QScrollArea* frPreview;
  QLabel* lbPage;
  QPushButton* btnPrint;
  QPushButton* btnClose;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TSystemSettings* FSettings;
};

}  // namespace ledvik
