/*
 * Shows a prepared report one page at a time in a dialog and lets the user zoom, save it as PDF or
 * print it. Page and zoom changes go through showPage and setZoom, which update the state and call
 * refresh to render the page again. Saving and printing first try a hook set on the window, then a
 * default; their outcome goes to the status line. Default printing asks the print dialog and hands
 * its choice to printOn, which paints through QPrinter or sends the job to CUPS. The failure
 * reporter and default file chooser are shared by all windows.
 */
#include "platform_ui/report/ReportPreview.h"

#include "platform/print/CupsPrintTarget.h"
#include "platform/print/PageRange.h"
#include "platform_ui/print/QPrinterOutput.h"
#include "platform/report/ReportPainter.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace ledvik::report {

namespace {

constexpr double kZoomSteps[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};

// A static inside the function is built on first use, so the setter works whatever the order of
// static initialisation. It stays empty until set, which is why callers test it before the call.
ReportPreviewWindow::FailureReporter& Reporter() {
  static ReportPreviewWindow::FailureReporter reporter;
  return reporter;
}

ReportPreviewWindow::DefaultSaveChooser& DefaultChooser() {
  static ReportPreviewWindow::DefaultSaveChooser chooser;
  return chooser;
}

// The status line's text for a failed print; the reporter gets the rest.
QString PrintFailed(int status, const QString& detail) {
  if (Reporter()) Reporter()(status, detail);
  return QStringLiteral("A nyomtatás sikertelen.");
}

// Buttons appear in the order of these calls. The object name is how code outside can find the
// button.
QToolButton* button(QWidget* parent, const char* name, const QString& text, QHBoxLayout* bar) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QLatin1String(name));
  b->setText(text);
  bar->addWidget(b);
  return b;
}

}  // namespace

ReportPreviewWindow::ReportPreviewWindow(PreparedReport report, const QString& title, int buttons, QWidget* parent)
    : QDialog(parent), report_(std::move(report)) {
  setObjectName(QStringLiteral("ReportPreviewWindow"));
  setWindowTitle(title.isEmpty() ? QStringLiteral("Előnézet") : title);
  resize(900, 1000);
  auto* top = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  top->addLayout(bar);
  first_ = button(this, "btnFirst", QStringLiteral("|<"), bar);
  prev_ = button(this, "btnPrev", QStringLiteral("<"), bar);
  pageLabel_ = new QLabel(this);
  pageLabel_->setObjectName(QStringLiteral("lblPage"));
  bar->addWidget(pageLabel_);
  next_ = button(this, "btnNext", QStringLiteral(">"), bar);
  last_ = button(this, "btnLast", QStringLiteral(">|"), bar);
  connect(first_, &QToolButton::clicked, this, [this] { showPage(0); });
  connect(prev_, &QToolButton::clicked, this, [this] { showPage(page_ - 1); });
  connect(next_, &QToolButton::clicked, this, [this] { showPage(page_ + 1); });
  connect(last_, &QToolButton::clicked, this, [this] { showPage(report_.pageCount() - 1); });

  zoomLabel_ = new QLabel(this);
  zoomLabel_->setObjectName(QStringLiteral("lblZoom"));
  auto* zoomOut = button(this, "btnZoomOut", QStringLiteral("−"), bar);
  bar->addWidget(zoomLabel_);
  auto* zoomIn = button(this, "btnZoomIn", QStringLiteral("+"), bar);
  // Goes to the first step above the current zoom, which need not be a step itself: 1.1 goes to
  // 1.25. The small tolerance keeps a rounding error from selecting the current step again; at 4.0
  // nothing happens.
  connect(zoomIn, &QToolButton::clicked, this, [this] {
    for (double z : kZoomSteps)
      if (z > zoom_ + 1e-9) return setZoom(z);
  });
  // Searches from the largest step down, so 1.1 goes to 1.0.
  connect(zoomOut, &QToolButton::clicked, this, [this] {
    for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
      if (*it < zoom_ - 1e-9) return setZoom(*it);
  });
  // buttons is a set of flags. Buttons that were not asked for are still created, only hidden.
  zoomIn->setVisible(buttons & Zoom);
  zoomOut->setVisible(buttons & Zoom);
  zoomLabel_->setVisible(buttons & Zoom);

  bar->addStretch();
  auto* save = button(this, "btnSave", QStringLiteral("Mentés PDF-be..."), bar);
  auto* print = button(this, "btnPrint", QStringLiteral("Nyomtatás..."), bar);
  auto* close = button(this, "btnClose", QStringLiteral("Bezár"), bar);
  save->setVisible(buttons & Save);
  print->setVisible(buttons & Print);
  close->setVisible(buttons & Exit);
  connect(save, &QToolButton::clicked, this, &ReportPreviewWindow::savePdf);
  connect(print, &QToolButton::clicked, this, &ReportPreviewWindow::printReport);
  connect(close, &QToolButton::clicked, this, &QDialog::accept);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("scrollPage"));
  scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  scroll_->setBackgroundRole(QPalette::Dark);
  // Needs no parent here, because setWidget hands the label to the scroll area.
  pageView_ = new QLabel;
  pageView_->setObjectName(QStringLiteral("pageView"));
  scroll_->setWidget(pageView_);
  top->addWidget(scroll_, 1);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("lblStatus"));
  top->addWidget(status_);
  // Must stay last: refresh uses the labels, the page buttons and the page view made above.
  refresh();
}

void ReportPreviewWindow::setFailureReporter(FailureReporter reporter) { Reporter() = std::move(reporter); }

void ReportPreviewWindow::setDefaultSaveChooser(DefaultSaveChooser chooser) { DefaultChooser() = std::move(chooser); }

void ReportPreviewWindow::showPage(int index) {
  // The page buttons pass their target unchecked, so this is the bounds check: the last-page
  // button of an empty report asks for -1 and is ignored.
  if (index < 0 || index >= report_.pageCount() || index == page_) return;
  page_ = index;
  refresh();
}

void ReportPreviewWindow::setZoom(double zoom) {
  // Values between the steps are kept; only the range of 0.25 to 4 is enforced.
  zoom_ = std::clamp(zoom, kZoomSteps[0], std::end(kZoomSteps)[-1]);
  refresh();
}

void ReportPreviewWindow::refresh() {
  const int n = report_.pageCount();
  pageLabel_->setText(n ? QStringLiteral("%1 / %2").arg(page_ + 1).arg(n) : QStringLiteral("0 / 0"));
  zoomLabel_->setText(QStringLiteral("%1%").arg(qRound(zoom_ * 100)));
  first_->setEnabled(page_ > 0);
  prev_->setEnabled(page_ > 0);
  next_->setEnabled(page_ + 1 < n);
  last_->setEnabled(page_ + 1 < n);
  // An empty report has no page to render; the labels and buttons are already set for it.
  if (!n) return;
  const double ratio = devicePixelRatioF();
  // Rendered in device pixels so that the page stays sharp on dense screens: zoom 1.5 at ratio 2
  // asks for 288 dots per inch.
  QImage img = renderPage(report_, page_, kUnitsPerInch * zoom_ * ratio);
  img.setDevicePixelRatio(ratio);
  pageView_->setPixmap(QPixmap::fromImage(img));
  // The label takes its size in logical pixels, hence the division. The scroll area does not
  // resize its widget by default, so without this the label would keep its old size after a zoom.
  pageView_->resize(img.size() / ratio);
}

QString ReportPreviewWindow::defaultChooseFile() {
  if (DefaultChooser()) return DefaultChooser()(this);
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return QFileDialog::getSaveFileName(this, QStringLiteral("Exportálás PDF-be"), dir,
                                      QStringLiteral("PDF fájlok (*.pdf)"));
}

void ReportPreviewWindow::savePdf() {
  const QString file = chooseFile_ ? chooseFile_() : defaultChooseFile();
  // An empty name means no file was chosen, and the status line stays as it was.
  if (file.isEmpty()) return;
  QString error;
  status_->setText(writePdfFile(report_, file, {}, &error) ? QStringLiteral("PDF mentve: %1").arg(file)
                                                           : QStringLiteral("Az export során hiba lépett fel: %1").arg(error));
}

void ReportPreviewWindow::printReport() {
  // A print hook may return empty text to leave the status line alone.
  const QString text = print_ ? print_(report_) : defaultPrint();
  if (!text.isEmpty()) status_->setText(text);
}

QString ReportPreviewWindow::defaultPrint() {
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, this);
  dialog.setMinMax(1, report_.pageCount());
  if (dialog.exec() != QDialog::Accepted) return QStringLiteral("A nyomtatás elmaradt.");
  // Pages are 1-based in this text, so the current page is page_ + 1. It stays empty when neither
  // a range nor the current page was chosen, which stands for the whole report.
  QString range;
  if (printer.printRange() == QPrinter::PageRange)
    range = QStringLiteral("%1-%2").arg(printer.fromPage()).arg(printer.toPage());
  else if (printer.printRange() == QPrinter::CurrentPage)
    range = QString::number(page_ + 1);
  return printOn(printer, range);
}

QString ReportPreviewWindow::printOn(QPrinter& printer, const QString& range) {
  // PDF output and a printer without a name have no queue to send a job to, so these are painted
  // directly.
  if (printer.outputFormat() == QPrinter::PdfFormat || printer.printerName().isEmpty()) {
    QString error;
    // No value becomes the empty list, which printToQPrinter takes as all pages.
    const QList<int> pages = print::parsePageRange(range, report_.pageCount()).value_or(QList<int>{});
    // The only way it fails: the printer could not be opened.
    return print::printToQPrinter(report_, printer, pages, &error) ? QStringLiteral("Nyomtatás kész.")
                                                                   : PrintFailed(print::status::NotAvailable, error);
  }
  print::CupsPrintTarget target;
  // Range, duplex and copies travel with the job here instead of being applied while painting. Any
  // duplex mode except DuplexNone counts as two-sided.
  const print::PrintResult r =
      target.print(report_, {printer.printerName(), windowTitle(), range, printer.duplex() != QPrinter::DuplexNone, -1,
                                   printer.copyCount()});
  return r.status == print::status::Ready ? QStringLiteral("Nyomtatásra elküldve (%1. feladat).").arg(r.jobId)
                                          : PrintFailed(r.status, r.message);
}

}  // namespace ledvik::report
