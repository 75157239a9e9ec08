#pragma once
// A PDF queue of the test scripts' CUPS scheduler (scripts/testcups.sh) as a
// print target: each object adds a queue of its own (the scripts' PPD, a file
// device in the test's folder), so test programs running side by side never
// share a device file. Every job goes through the real scheduler and CUPS's
// own filters to that file; once the queue is empty again the file is kept as
// the job's PDF, so a test reads back exactly what the printer got. Without
// the scheduler (no cupsd) Available() is false and the test skips.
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
#include "tests/support/PdfText.h"

namespace ledvik::test {

class CupsQueue : public print::PrintTarget {
 public:
  struct Job {
    QString templateName;
    print::PrintJob job;
    QString pdf;  // the pages the device received
    int jobId = 0;
  };

  static QString Server() { return qEnvironmentVariable("LEDVIK_TEST_CUPS_SERVER"); }
  static bool Available() { return !Server().isEmpty(); }

  // Points libcups (and so Qt's printer list and dialog) at the test
  // scheduler and makes its queue the current printer.
  explicit CupsQueue(const QString& folder)
      : folder_(folder),
        printer_(QStringLiteral("ledvik-pdf-%1-%2").arg(QCoreApplication::applicationPid()).arg(++Made())) {
    const QByteArray server = Server().toUtf8();
    cupsSetServer(server.constData());
    qputenv("CUPS_SERVER", server);
    Admin({QStringLiteral("-p"), printer_, QStringLiteral("-E"), QStringLiteral("-v"),
           QStringLiteral("file://") + Output(), QStringLiteral("-P"),
           QStringLiteral(LEDVIK_FIXTURES_DIR "/print/ledvik-pdf.ppd")});
    SetCurrentPrinter(printer_);
  }
  ~CupsQueue() override {
    SetCurrentPrinter(QString());
    Admin({QStringLiteral("-x"), printer_});
  }

  const QString& Printer() const { return printer_; }

  print::PrintResult print(const report::PreparedReport& report, const print::PrintJob& job) override {
    QFile::remove(Output());
    print::PrintResult r = target_.print(report, job);
    if (r.status != print::status::Ready) return r;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000 && target_.state(job.printer).jobCount != 0) QThread::msleep(20);
    const QString kept = QDir(folder_).filePath(QStringLiteral("job%1.pdf").arg(jobs.size() + 1));
    QFile::remove(kept);
    QFile::copy(Output(), kept);
    jobs.append({report.templateName, job, kept, r.jobId});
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
  static void Admin(const QStringList& arguments) {
    QProcess lpadmin;
    lpadmin.start(QStringLiteral("lpadmin"), QStringList{QStringLiteral("-h"), Server()} + arguments);
    lpadmin.waitForFinished(30000);
  }

  QString folder_;
  QString printer_;
  print::CupsPrintTarget target_;
};

}  // namespace ledvik::test

#define LEDVIK_REQUIRE_TEST_CUPS() \
  if (!::ledvik::test::CupsQueue::Available()) GTEST_SKIP() << "no test CUPS queue (cupsd did not start)"
