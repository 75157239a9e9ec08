#pragma once
// A PDF queue of the test scripts' CUPS scheduler (scripts/testcups.sh) as a
// print target: each object adds a queue of its own on a file device in the
// test's folder, so test programs running side by side never share a device
// file. The queue is made from the scripts' PPD, which has four trays, or from
// Debian's own cups-pdf PPD as a user's "PDF" queue has it, with no trays at
// all (its device then receives PostScript, kept as PDF through ghostscript).
// Every job goes through the real scheduler and CUPS's own filters to that
// file; once the queue is empty again the file is kept as the job's device
// PDF, so a test counts and looks at exactly the pages the printer got. Text
// is read from the job's PDF: the device's own where it is PDF; a PostScript
// queue's pages keep their glyphs only as pictures (ghostscript turns the
// embedded TrueType fonts into Type 3), so there it is the pages as they were
// sent, beside the device's. Without the scheduler (no cupsd) Available() is
// false and the test skips.
#include <cups/cups.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include "core/PrintStatus.h"
#include "platform/print/CupsClient.h"
#include "platform/print/CupsPrintTarget.h"
#include "platform/report/ReportPainter.h"
#include "tests/support/PdfText.h"

namespace ledvik::test {

class CupsQueue : public print::PrintTarget {
 public:
  struct Job {
    QString templateName;
    print::PrintJob job;
    QString pdf;  // the pages, readable as text (see above)
    int jobId = 0;
    QList<int> pages;  // of the report, as the job chose them
    QString device;    // the pages the device received, as PDF
  };

  // Trays: the scripts' PPD (Auto and Tray1 to Tray4); Stock: Debian's
  // cups-pdf PPD by its model name, no InputSlot at all.
  enum class Ppd { Trays, Stock };

  static QString Server() { return qEnvironmentVariable("LEDVIK_TEST_CUPS_SERVER"); }
  static bool Available() { return !Server().isEmpty(); }
  static constexpr const char* kStockModel = "lsb/usr/cups-pdf/CUPS-PDF_opt.ppd";

  // Points libcups (and so Qt's printer list and dialog) at the test
  // scheduler and makes its queue the current printer. made() tells whether
  // the scheduler took the queue (the stock PPD needs printer-driver-cups-pdf).
  explicit CupsQueue(const QString& folder, Ppd ppd = Ppd::Trays)
      : folder_(folder),
        printer_((ppd == Ppd::Stock ? QStringLiteral("ledvik-PDF-") : QStringLiteral("ledvik-pdf-")) +
                 QString::number(QCoreApplication::applicationPid()) + u'-' + QString::number(++Made())) {
    const QByteArray server = Server().toUtf8();
    cupsSetServer(server.constData());
    qputenv("CUPS_SERVER", server);
    QStringList add{QStringLiteral("-p"), printer_, QStringLiteral("-E"), QStringLiteral("-v"),
                    QStringLiteral("file://") + Output()};
    if (ppd == Ppd::Stock) add << QStringLiteral("-m") << QString::fromLatin1(kStockModel);
    else add << QStringLiteral("-P") << QStringLiteral(LEDVIK_FIXTURES_DIR "/print/ledvik-pdf.ppd");
    made_ = Admin(add);
    SetCurrentPrinter(printer_);
  }
  ~CupsQueue() override {
    SetCurrentPrinter(QString());
    Admin({QStringLiteral("-x"), printer_});
  }

  const QString& Printer() const { return printer_; }
  bool made() const { return made_; }

  print::PrintResult print(const report::PreparedReport& report, const print::PrintJob& job) override {
    QFile::remove(Output());
    print::PrintResult r = target_.print(report, job);
    if (r.status != print::status::Ready) return r;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000 && target_.state(job.printer).jobCount != 0) QThread::msleep(20);
    const QString kept = QDir(folder_).filePath(QStringLiteral("job%1.pdf").arg(jobs.size() + 1));
    const QString device = QDir(folder_).filePath(QStringLiteral("job%1-device.pdf").arg(jobs.size() + 1));
    QFile::remove(kept);
    QFile::remove(device);
    if (IsPostScript(Output())) {
      QProcess ps2pdf;
      ps2pdf.start(QStringLiteral("ps2pdf"), {Output(), device});
      ps2pdf.waitForFinished(60000);
      report::writePdfFile(report, kept, r.pages);
    } else {
      QFile::copy(Output(), kept);
      QFile::copy(Output(), device);
    }
    jobs.append({report.templateName, job, kept, r.jobId, r.pages, device});
    return r;
  }
  print::PrinterState state(const QString& printer) override { return target_.state(printer); }

  QString Output() const { return QDir(folder_).filePath(QStringLiteral("device.pdf")); }
  // Pages of a kept PDF by pdfinfo's count (0 when unreadable).
  static int PageCount(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(30000);
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
      if (line.startsWith(QLatin1String("Pages:"))) return line.mid(6).trimmed().toInt();
    return 0;
  }

  // A job attribute as the scheduler kept it: a keyword's text or an
  // integer's digits; empty when the job or the attribute is missing.
  static QString JobAttribute(int jobId, const char* name) {
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000,
                                nullptr);
    if (!http) return {};
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/jobs/%d", jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ipp_t* response = cupsDoRequest(http, request, "/");
    QString value;
    if (ipp_attribute_t* a = response ? ippFindAttribute(response, name, IPP_TAG_ZERO) : nullptr) {
      const ipp_tag_t tag = ippGetValueTag(a);
      value = tag == IPP_TAG_INTEGER || tag == IPP_TAG_ENUM ? QString::number(ippGetInteger(a, 0))
                                                            : QString::fromUtf8(ippGetString(a, 0, nullptr));
    }
    ippDelete(response);
    httpClose(http);
    return value;
  }

  QList<Job> jobs;

 private:
  static int& Made() {
    static int made = 0;
    return made;
  }
  // A scheduler that has just started may refuse a queue for a moment.
  static bool Admin(const QStringList& arguments) {
    for (int attempt = 0; attempt < 20; ++attempt) {
      QProcess lpadmin;
      lpadmin.start(QStringLiteral("lpadmin"), QStringList{QStringLiteral("-h"), Server()} + arguments);
      if (lpadmin.waitForFinished(30000) && lpadmin.exitStatus() == QProcess::NormalExit && lpadmin.exitCode() == 0)
        return true;
      QThread::msleep(250);
    }
    return false;
  }
  static bool IsPostScript(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(2) == "%!";
  }

  QString folder_;
  QString printer_;
  bool made_ = false;
  print::CupsPrintTarget target_;
};

}  // namespace ledvik::test

#define LEDVIK_REQUIRE_TEST_CUPS() \
  if (!::ledvik::test::CupsQueue::Available()) GTEST_SKIP() << "no test CUPS queue (cupsd did not start)"
