// Prints TC51 cheque invoices to PDF as the printing runs do and reports
// pages per second: the program's own template (CSEKKSZAMLA51, from the
// compiled-in store), a two-page invoice of the fixtures with its cheque QR
// code (made through the postal library's stand-in) and the number's
// barcode, every variable resolved by the issued invoice's resolver. Once
// as one PDF per invoice (as the preview export, the monthly files and the
// print jobs do), once as one document of all, each invoice prepared and
// added in turn, and the peak resident size after each.
//
// Besides the wall time, the process's CPU time: on a machine others share
// the wall time says more about them than about the printing.
//
//   build/bench/report_bench [invoices] [files|one]
//
// Without a mode both run, one after the other (the peak resident size
// /usr/bin/time -v reads is then the larger of the two). With
// LEDVIK_BENCH_PDF set, the one document is copied to that path, and the
// first invoice's own PDF beside it (".first.pdf"), to compare two builds. Built against a
// tree without the page-by-page PDF writer (today's), the one document is
// made as that tree could: every invoice's pages held, then written.
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <optional>

#include "bench/BenchSupport.h"
#include "core/Numbers.h"
#include "core/ReportTemplateStore.h"
#include "core/SystemSettings.h"
#include "data/ChequeCodes.h"
#include "data/InvoicePrintValues.h"
#include "platform/postal/RsaQrLibrary.h"
#include "platform/report/MasterDetail.h"
#if __has_include("platform/report/PdfDocument.h")
#include "platform/report/PdfDocument.h"
#define LEDVIK_PDF_DOCUMENT 1
#endif
#include "platform/report/ReportPainter.h"
#include "tests/support/InvoiceFixtures.h"
#include "ui/PrintProfileForm.h"
#include "ui/ReportPictures.h"

using namespace ledvik;
using namespace ledvik::report;

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const int invoices = argc > 1 ? std::atoi(argv[1]) : 500;
  const QString mode = argc > 2 ? QString::fromLatin1(argv[2]) : QString();
  const bool files = mode.isEmpty() || mode == u"files", one = mode.isEmpty() || mode == u"one";
  TReportTemplateStore store;
  if (!store.LoadAll().isEmpty() || !store.Template("CSEKKSZAMLA51")) {
    std::fprintf(stderr, "report_bench: the templates are not compiled in\n");
    return 1;
  }
  const ReportTemplate& layout = *store.Template("CSEKKSZAMLA51");
  auto settings = test::FixtureSettings(true);
  SetSharedSettings(settings.get());
  TPrintContext ctx;
  ctx.settings = settings.get();
  auto invoice = test::FixtureInvoice(test::InvoiceKind::MultiPage);
  QString error;

  auto prepareInvoice = [&](int i) -> std::optional<PreparedReport> {
    TInvoice& inv = *invoice;
    inv.FSerial = i + 1;
    inv.FNumberText = YearSerialText(inv.FIssueDate.year(), inv.FSerial);
    inv.FTC51Counter = 1000 + i;
    const QString line = ChequeCsvLine(InvoiceChequeFields(inv, {"11773016-01234565-00000000", "12", inv.FTC51Counter}));
    inv.FQrCode = QString::fromLatin1(postal::CurrentRsaQrLibrary().rsaQREncryptCsvInvoice(line.toLatin1().constData()));
    Report report(layout);
    report.setValueResolver([&](const QString& name, int row) {
      TPrintContext c = ctx;
      c.totalPages = report.totalPages();
      return inv.GetPrintValue(name, row, c);
    });
    report.setBeginDocument([&](ReportRun& run) {
      PutBarcodeByName(run.layout(), QString::number(inv.FIssueDate.year()) + IntToStrPadLeft(inv.FSerial, 6, u'0'),
                       "Picture1", false);
      ApplyCsekkPrintProfile(run.layout(), inv.FPayMode, true, -1);
      PutChequeQrCode(run.layout(), inv.FQrCode);
      ShiftChequeLayout(run.layout(), StoredChequeShifts(*settings));
    });
    report.setManualBuild([&](ReportRun& run) {
      BuildMasterDetailPages(run, inv.ItemCount(), [&](int row) {
        return inv.GetItem(row)->FContractNumber != inv.GetItem(row - 1)->FContractNumber;
      });
    });
    if (!report.prepare(&error)) return std::nullopt;
    return report.prepared();
  };
  auto fail = [&] {
    std::fprintf(stderr, "report_bench: %s\n", qPrintable(error));
    return 1;
  };
  // Lines off the end until the invoice takes two pages.
  for (auto r = prepareInvoice(0); r && r->pageCount() > 2; r = prepareInvoice(0)) invoice->FItems.pop_back();
  if (const auto r = prepareInvoice(0); !r || r->pageCount() != 2) return fail();
  std::printf("CSEKKSZAMLA51, %d lines on 2 pages, QR and barcode\n", invoice->ItemCount());

  QTemporaryDir dir;
  const QString keep = qEnvironmentVariable("LEDVIK_BENCH_PDF");
  const auto cpuSeconds = [] { return double(std::clock()) / CLOCKS_PER_SEC; };
  QElapsedTimer t;
  if (files) {
    int pages = 0;
    qint64 bytes = 0;
    t.start();
    const double cpu = cpuSeconds();
    for (int i = 0; i < invoices; ++i) {
      const auto r = prepareInvoice(i);
      const QString file = dir.filePath(QStringLiteral("szamla_%1.pdf").arg(i));
      if (!r || !writePdfFile(*r, file, {}, &error)) return fail();
      pages += r->pageCount();
      bytes += QFileInfo(file).size();
      if (i == 0 && !keep.isEmpty()) {
        QFile::remove(keep + QStringLiteral(".first.pdf"));
        QFile::copy(file, keep + QStringLiteral(".first.pdf"));
      }
      QFile::remove(file);  // 5,000 files are not kept
    }
    const double s = t.nsecsElapsed() / 1e9;
    const double c = cpuSeconds() - cpu;
    std::printf("one PDF per invoice: %d invoices, %d pages in %.2f s: %.1f pages/s; CPU %.2f s: %.1f pages/s "
                "(%.1f KiB per PDF); peak %.0f MB\n",
                invoices, pages, s, pages / s, c, pages / c, bytes / 1024.0 / invoices, bench::PeakResidentMb());
    std::fflush(stdout);
  }
  if (one) {
    bench::ResetPeakResident();
    t.restart();
    const double cpu = cpuSeconds();
    const QString file = dir.filePath(QStringLiteral("osszes.pdf"));
    int pages = 0;
#ifdef LEDVIK_PDF_DOCUMENT
    // Each invoice's pages written as it is prepared, then let go.
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return fail();
    PdfDocument pdf(&out, layout.name);
    for (int i = 0; i < invoices; ++i) {
      const auto r = prepareInvoice(i);
      if (!r || !pdf.addPages(*r, {}, &error)) return fail();
      pages += r->pageCount();
    }
    if (!pdf.finish(&error)) return fail();
    out.close();
    const char* how = "added in turn";
#else
    PreparedReport all;
    for (int i = 0; i < invoices; ++i) {
      const auto r = prepareInvoice(i);
      if (!r) return fail();
      all.page = r->page;
      all.pages += r->pages;
    }
    pages = all.pageCount();
    if (!writePdfFile(all, file, {}, &error)) return fail();
    const char* how = "all held, then written";
#endif
    const double s = t.nsecsElapsed() / 1e9;
    const double c = cpuSeconds() - cpu;
    if (!keep.isEmpty()) {
      QFile::remove(keep);
      QFile::copy(file, keep);
    }
    std::printf("one PDF of all invoices (%s): %d pages in %.2f s: %.1f pages/s; CPU %.2f s: %.1f pages/s "
                "(%.1f KiB); peak %.0f MB\n",
                how, pages, s, pages / s, c, pages / c, QFileInfo(file).size() / 1024.0, bench::PeakResidentMb());
  }
  SetSharedSettings(nullptr);
  return 0;
}
