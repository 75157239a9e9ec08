#pragma once
// A PDF queue of the test scripts' CUPS scheduler (scripts/testcups.sh) as a
// print target: each object adds a queue of its own (a file device in the
// test's folder), so test programs running side by side never share a device
// file. Every job goes through the real scheduler and CUPS's own filters to
// that file; once the queue is empty again the file is kept as the job's PDF,
// so a test reads back exactly what the printer got. Two kinds of queue:
// one with four trays and duplex (the scripts' PPD), and Debian's stock PDF
// queue (printer-driver-cups-pdf's PPD: no trays, no duplex), whose filters
// hand the device PostScript, kept as PDF through ghostscript's ps2pdf as
// cups-pdf's own backend does. Its pages carry no text a reader can extract
// (the fonts lose their character map on the way, as with cups-pdf), so a
// test reads the text from the document the scheduler was sent. Without the
// scheduler (no cupsd) Available() is false and the test skips.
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
    QString pdf;   // the pages the device received, as PDF
    QString sent;  // the PDF handed to the scheduler: its text
    int jobId = 0;
    QList<int> pages;  // of the report, as the job chose them
  };

  static QString Server() { return qEnvironmentVariable("LEDVIK_TEST_CUPS_SERVER"); }
  static bool Available() { return !Server().isEmpty(); }

  enum class Kind { Trays, Stock };
  // The stock queue's model as lpadmin -m names it.
  static QString StockModel() { return QStringLiteral("lsb/usr/cups-pdf/CUPS-PDF_opt.ppd"); }

  // Points libcups (and so Qt's printer list and dialog) at the test
  // scheduler and makes its queue the current printer. Made() tells whether
  // the scheduler took the queue.
  explicit CupsQueue(const QString& folder, Kind kind = Kind::Trays)
      : folder_(folder),
        printer_(QStringLiteral("ledvik-%1-%2-%3")
                     .arg(kind == Kind::Stock ? QStringLiteral("stock") : QStringLiteral("pdf"))
                     .arg(QCoreApplication::applicationPid())
                     .arg(++Count())) {
    const QByteArray server = Server().toUtf8();
    cupsSetServer(server.constData());
    qputenv("CUPS_SERVER", server);
    const QStringList model = kind == Kind::Stock
                                  ? QStringList{QStringLiteral("-m"), StockModel()}
                                  : QStringList{QStringLiteral("-P"),
                                                QStringLiteral(LEDVIK_FIXTURES_DIR "/print/ledvik-pdf.ppd")};
    made_ = Admin(QStringList{QStringLiteral("-p"), printer_, QStringLiteral("-E"), QStringLiteral("-v"),
                              QStringLiteral("file://") + Output()} +
                  model);
    SetCurrentPrinter(printer_);
  }
  ~CupsQueue() override {
    SetCurrentPrinter(QString());
    Admin({QStringLiteral("-x"), printer_});
  }

  const QString& Printer() const { return printer_; }
  bool Made() const { return made_; }
  // The queue stops taking jobs (cupsreject), as a printer an administrator
  // set to refuse them.
  bool Reject() const {
    return Run(QStringLiteral("cupsreject"), {QStringLiteral("-h"), Server(), printer_});
  }

  print::PrintResult print(const report::PreparedReport& report, const print::PrintJob& job) override {
    QFile::remove(Output());
    print::PrintResult r = target_.print(report, job);
    if (r.status != print::status::Ready) return r;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000 && target_.state(job.printer).jobCount != 0) QThread::msleep(20);
    const QString kept = QDir(folder_).filePath(QStringLiteral("job%1.pdf").arg(jobs.size() + 1));
    const QString sent = QDir(folder_).filePath(QStringLiteral("job%1-sent.pdf").arg(jobs.size() + 1));
    QFile::remove(kept);
    if (IsPostScript(Output()))
      Run(QStringLiteral("ps2pdf"), {Output(), kept});
    else
      QFile::copy(Output(), kept);
    report::writePdfFile(report, sent, r.pages);
    jobs.append({report.templateName, job, kept, sent, r.jobId, r.pages});
    return r;
  }
  print::PrinterState state(const QString& printer) override { return target_.state(printer); }
  std::optional<bool> tookJob(const QString& printer, const QString& tag) override {
    return target_.tookJob(printer, tag);
  }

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
  static int& Count() {
    static int made = 0;
    return made;
  }
  static bool Run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }
  static bool Admin(const QStringList& arguments) {
    return Run(QStringLiteral("lpadmin"), QStringList{QStringLiteral("-h"), Server()} + arguments);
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
