#pragma once
// The on-screen preview of a prepared report: page navigation, zoom, print
// and save as PDF, each button optional per report. The window owns a copy of
// the pages. Printing and the PDF file choice go through replaceable
// handlers (the defaults show the print and file dialogs); outcomes are shown
// in the window's status line, never in a box of its own: a failed print of
// the default path goes to the failure reporter the program installs, which
// tells the operator in the program's own boxes.
#include "platform/report/ReportEngine.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPrinter;
class QScrollArea;
class QToolButton;

namespace ledvik::report {

class ReportPreviewWindow : public QDialog {
  Q_OBJECT
 public:
  enum Button { Zoom = 1, Save = 2, Print = 4, Exit = 8, AllButtons = 15 };
  // Answers a status text for the status line (empty: nothing to say).
  using PrintHandler = std::function<QString(const PreparedReport&)>;
  // Answers the PDF file to write, or empty to cancel.
  using SaveChooser = std::function<QString()>;
  // A print that failed: its printer status word and the print layer's detail.
  using FailureReporter = std::function<void(int status, const QString& detail)>;
  // For every preview window; null: the status line alone.
  static void setFailureReporter(FailureReporter reporter);
  // How every preview asks for its PDF file unless a window sets its own;
  // null: Qt's save dialog in the documents folder.
  using DefaultSaveChooser = std::function<QString(QWidget* parent)>;
  static void setDefaultSaveChooser(DefaultSaveChooser chooser);

  explicit ReportPreviewWindow(PreparedReport report, const QString& title = {}, int buttons = AllButtons,
                               QWidget* parent = nullptr);

  void setPrintHandler(PrintHandler h) { print_ = std::move(h); }
  void setSaveChooser(SaveChooser c) { chooseFile_ = std::move(c); }

  int currentPage() const { return page_; }
  double zoom() const { return zoom_; }
  void showPage(int index);
  void setZoom(double zoom);
  const PreparedReport& report() const { return report_; }
  // The default print after its dialog: the pages of the range text (empty:
  // all) on the chosen printer; answers the status line's text.
  QString printOn(QPrinter& printer, const QString& range);

 private:
  void refresh();
  void savePdf();
  void printReport();
  QString defaultPrint();
  QString defaultChooseFile();

  PreparedReport report_;
  int page_ = 0;
  double zoom_ = 1.0;
  PrintHandler print_;
  SaveChooser chooseFile_;
  QLabel* pageView_;
  QLabel* pageLabel_;
  QLabel* zoomLabel_;
  QLabel* status_;
  QScrollArea* scroll_;
  QToolButton* first_;
  QToolButton* prev_;
  QToolButton* next_;
  QToolButton* last_;
};

}  // namespace ledvik::report
