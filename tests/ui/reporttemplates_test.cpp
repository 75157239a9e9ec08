// Every report template the program carries, built from the compiled-in
// store and written to PDF: the invoice templates against an issued invoice
// of each kind (and a preview), the other templates against the values their
// windows give. No variable a template asks for may come back as a resolver's
// "unknown" answer where the fixture sets it, and the PDF's text holds the
// payer's accented name, the number and the total in words; the cheque's QR
// code and the number's barcode read back with a scanner.
//
// LEDVIK_REPORT_PDF_DIR=folder keeps the PDFs (docs/screenshots are made
// from them with pdftoppm).
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

#include "core/Numbers.h"
#include "core/ReportTemplateStore.h"
#include "core/SystemSettings.h"
#include "data/InvoicePrintValues.h"
#include "data/invoices/VoipItemisation.h"
#include "platform/report/MasterDetail.h"
#include "platform/report/ReportPainter.h"
#include "ui/PrintProfileForm.h"
#include "ui/ReportPictures.h"
#include "tests/support/InvoiceFixtures.h"
#include "tests/support/QtPrinters.h"

using namespace ledvik;
using test::InvoiceKind;

namespace {

// The checks below go by these names: "51" brings the QR code and its shifts, the prefix CSEKK the
// cheque part, and MASOLATSZAMLA or the endings _M and _M51 mark a copy. A new template has to
// follow the same pattern or the conditions need extending.
const QStringList kInvoiceTemplates = {"NORMALSZAMLA", "MASOLATSZAMLA", "CSEKKSZAMLA",   "CSEKKSZAMLA_M",
                                       "CSEKKSZAMLAF", "CSEKKSZAMLAF_M", "CSEKKSZAMLA51", "CSEKKSZAMLA_M51"};

// Answers that mean a variable was not known, or not given by the fixture.
const QString kMissing = QStringLiteral("<nincs a mintában>");
// An empty answer is not counted as unknown, so a variable may print nothing. A dash that is meant
// has to be allowed by name in UnknownAnswers.
bool Unknown(const QString& value) {
  return value == u"<error>" || value == u"-" || value == u"n/a" || value == u"N/A" || value == kMissing;
}

// Blocks until the tool ends, for 30 seconds at most. A crash gives -1 in rc. The output is read
// as UTF-8, which the comparisons with accented names depend on.
QString RunTool(const QString& program, const QStringList& args, int* rc = nullptr) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(30000);
  if (rc) *rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The text taken from a PDF has padding and line breaks that follow the layout, so texts are
// compared without white space: "12 410 Ft" becomes "12410Ft". Both sides must be squeezed, or the
// expected text written without spaces.
QString Squeezed(QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); }

// One built report with every variable it asked for and what came back.
struct Built {
  report::PreparedReport prepared;
  // A multimap, because the same variable is asked for once per row and may get a different answer
  // each time; a plain map would keep the last answer and could hide an unknown one.
  QMultiMap<QString, QString> asked;
  QString pdfText;
  QString pdfPath;

  QStringList UnknownAnswers(const QStringList& allowed = {}) const {
    QStringList bad;
    for (auto it = asked.begin(); it != asked.end(); ++it)
      if (Unknown(it.value()) && !allowed.contains(it.key())) bad << it.key() + u'=' + it.value();
    // A variable that fails on every row would otherwise be listed once for each of them.
    bad.removeDuplicates();
    return bad;
  }
};

class ReportTemplatesTest : public ::testing::Test {
 protected:
  // The store is loaded once and shared by all the tests. What LoadAll reports as missing is kept
  // for the first test to check, so a gap shows up there by name.
  static void SetUpTestSuite() {
    store = new TReportTemplateStore;
    missing = store->LoadAll();
  }
  static void TearDownTestSuite() {
    delete store;
    store = nullptr;
  }
  void SetUp() override {
    // The default locale belongs to the whole process, so TearDown puts the C locale back for the
    // tests that follow.
    QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));
    settings = test::FixtureSettings(true);
    SetSharedSettings(settings.get());
    // The context holds a bare pointer to the settings, which are made anew for each test, so it
    // has to be set again every time.
    ctx.settings = settings.get();
    ctx.invoice.settings.SzolgAFA = 27;
    const QString keep = qEnvironmentVariable("LEDVIK_REPORT_PDF_DIR");
    // Without the variable the PDFs go into the fixture's temporary folder and disappear with it
    // after each test.
    folder = keep.isEmpty() ? temp.path() : keep;
    QDir().mkpath(folder);
  }
  void TearDown() override {
    SetSharedSettings(nullptr);
    QLocale::setDefault(QLocale::c());
  }

  // Builds the template with the hooks and the build given, resolving each
  // variable through resolve(name, row, totalPages), writes the PDF and
  // reads its text.
  Built Build(const QString& name, const QString& file,
              const std::function<QString(const QString&, int, int)>& resolve,
              const std::function<void(report::ReportRun&)>& build,
              const std::function<void(report::ReportTemplate&)>& begin = {}) {
    Built b;
    const report::ReportTemplate* layout = store->Template(name);
    EXPECT_NE(layout, nullptr) << name.toStdString();
    // An expectation with a plain return is used because ASSERT cannot leave a function that
    // returns a value. The caller gets an empty result without pages or text, so its own checks
    // fail too.
    if (!layout) return b;
    report::Report r(*layout);
    // The resolver notes each question with its answer before passing it on; UnknownAnswers works
    // from these notes. The page count is read at each question, since no page exists yet when the
    // resolver is set.
    r.setValueResolver([&](const QString& var, int row) {
      const QString value = resolve(var, row, r.totalPages());
      b.asked.insert(var, value);
      return value;
    });
    // The changes go to the layout of this run. The template in the store is const and is built
    // again by later tests, so shifts and pictures must not end up in it.
    if (begin) r.setBeginDocument([&](report::ReportRun& run) { begin(run.layout()); });
    r.setManualBuild(build);
    QString error;
    EXPECT_TRUE(r.prepare(&error)) << name.toStdString() << ": " << error.toStdString();
    b.prepared = r.prepared();
    b.pdfPath = QDir(folder).filePath(file + ".pdf");
    EXPECT_TRUE(report::writePdfFile(b.prepared, b.pdfPath, {}, &error)) << error.toStdString();
    int rc = -1;
    // The final dash sends the text to standard output, where RunTool picks it up; -layout keeps
    // the texts of a line side by side.
    b.pdfText = RunTool("pdftotext", {"-layout", b.pdfPath, "-"}, &rc);
    EXPECT_EQ(rc, 0) << "pdftotext " << b.pdfPath.toStdString();
    // Finds a bracketed name such as [tp_sum] that was printed instead of its value. The name must
    // begin with a letter or underscore, so a bracketed number like [12] in ordinary text does not
    // count.
    static const QRegularExpression variable(QStringLiteral("\\[[A-Za-z_][A-Za-z0-9_#]*\\]"));
    EXPECT_FALSE(b.pdfText.contains(variable)) << name.toStdString() << ": a variable left in the text";
    return b;
  }

  // An issued invoice as the printing windows build it.
  Built BuildInvoice(const QString& name, const TInvoice& inv, const QString& file) {
    const bool tc51 = name.contains(u"51");
    return Build(
        name, file,
        [&](const QString& var, int row, int pages) {
          // A copy for each question, because the page count belongs to this report while ctx is
          // shared by all the builds of the test.
          TPrintContext c = ctx;
          c.totalPages = pages;
          return inv.GetPrintValue(var, row, c);
        },
        [&](report::ReportRun& run) {
          report::BuildMasterDetailPages(run, inv.ItemCount(), [&](int row) {
            // A change of contract number starts a new group. The comparison looks at the row
            // before, so it holds from row 1 on and must not be asked for row 0.
            return inv.GetItem(row)->FContractNumber != inv.GetItem(row - 1)->FContractNumber;
          });
        },
        [&, tc51](report::ReportTemplate& t) {
          // The barcode is the year followed by the serial padded to six digits: 2024 and 120 give
          // 2024000120, which the scanner test expects to read back.
          PutBarcodeByName(t, QString::number(inv.FIssueDate.year()) + IntToStrPadLeft(inv.FSerial, 6, u'0'),
                           "Picture1", false);
          PutPictureFromStream(t, store->Logo());
          // The true means the stored positions are used without a chooser, which nobody would
          // answer here. The code fields of the 51 templates are moved separately below.
          ApplyCsekkPrintProfile(t, inv.FPayMode, true, -1);
          if (tc51) {
            PutChequeQrCode(t, inv.FQrCode);
            ShiftChequeLayout(t, StoredChequeShifts(*settings));
          }
          // Memo2 is shown while FStorno is below 1 and hidden from 1 on.
          SetReportObjectVisible(t, "Memo2", inv.FStorno < 1);
        });
  }

  void ExpectInvoiceText(const Built& b, const TInvoice& inv, const QString& what) {
    const QString text = Squeezed(b.pdfText);
    // The total in words may be broken over several lines on the form, which is why both texts are
    // squeezed before the search.
    for (const QString& expected : {test::kFixturePayer, inv.GetNumberText(), inv.FTotalText})
      EXPECT_TRUE(text.contains(Squeezed(expected)))
          << what.toStdString() << ": no \"" << expected.toStdString() << "\" in\n" << b.pdfText.toStdString();
  }

  static inline TReportTemplateStore* store = nullptr;
  static inline QStringList missing;
  QTemporaryDir temp;
  QString folder;
  std::unique_ptr<TSystemSettings> settings;
  TPrintContext ctx;
};

// The window-given values of a template, and rows of a list.
std::function<QString(const QString&, int, int)> FromTable(const QHash<QString, QString>& values,
                                                           const QList<QHash<QString, QString>>& rows = {}) {
  // The tables are captured by value, because the callers pass temporaries and the function is
  // used after they are gone. The page count is answered first, then the row's own value, then the
  // common one; a name found nowhere gives kMissing, which UnknownAnswers reports. A row number
  // outside the list falls through to the common values.
  return [values, rows](const QString& name, int row, int pages) {
    if (name.compare(u"TOTALPAGES", Qt::CaseInsensitive) == 0) return QString::number(pages);
    if (row >= 0 && row < rows.size() && rows[row].contains(name)) return rows[row].value(name);
    return values.value(name, kMissing);
  };
}

// Texts of one printed line (the same band on a page, at the same top) whose
// drawn extents cross, as "object/object: text | text".
QStringList OverlappingTexts(const report::PreparedReport& r) {
  QStringList found;
  for (int p = 0; p < r.pageCount(); ++p) {
    const QList<report::PlacedItem>& items = r.pages[p].items;
    for (int i = 0; i < items.size(); ++i) {
      // The extent of the drawn text is compared, not the object's frame: frames may overlap
      // harmlessly, and a long text is what runs into its neighbour. Items with no drawn text have
      // an empty extent and are passed over.
      const QRectF a = report::drawnTextRect(items[i]);
      if (a.isEmpty()) continue;
      // Starting after i compares each pair once and never an item with itself.
      for (int j = i + 1; j < items.size(); ++j) {
        if (items[j].band != items[i].band || qAbs(items[j].rect.top() - items[i].rect.top()) > 0.5) continue;
        const QRectF b = report::drawnTextRect(items[j]);
        if (b.isEmpty()) continue;
        const QRectF both = a.intersected(b);
        // Half a unit is let through in both directions, so texts that merely touch are not
        // reported: a shared strip 0.3 wide passes, one 0.8 wide and as high as the line is found.
        if (both.width() > 0.5 && both.height() > 0.5)
          found << QStringLiteral("page %1 %2/%3: %4 | %5")
                       .arg(p + 1)
                       .arg(items[i].object, items[j].object, items[i].text, items[j].text);
      }
    }
  }
  return found;
}

}  // namespace

TEST_F(ReportTemplatesTest, EveryTemplateIsCompiledIn) {
  EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();
  // Asks for each name separately as well, so a name that LoadAll failed to report would still be
  // noticed.
  for (const QString& name : ReportTemplateNames()) EXPECT_NE(store->Template(name), nullptr) << name.toStdString();
  EXPECT_FALSE(store->Logo().isEmpty());
}

TEST_F(ReportTemplatesTest, InvoiceTemplatesAgainstEveryKind) {
  for (const QString& name : kInvoiceTemplates)
    for (InvoiceKind kind : test::AllInvoiceKinds()) {
      const QString what = name + u'/' + test::KindName(kind);
      SCOPED_TRACE(what.toStdString());
      auto inv = test::FixtureInvoice(kind);
      // The file name is made of template and kind, so the PDFs of the pairs do not overwrite each
      // other in a folder that is kept.
      const Built b = BuildInvoice(name, *inv, name.toLower() + u'_' + test::KindName(kind));
      // Stops the test here, since the checks below look into the pages and the text.
      ASSERT_GT(b.prepared.pageCount(), 0);
      EXPECT_EQ(b.UnknownAnswers(), QStringList()) << what.toStdString();
      ExpectInvoiceText(b, *inv, what);
      // Copies print no "eredeti" / "peldany"; the original does.
      const bool copy = name.endsWith("_M") || name == "MASOLATSZAMLA" || name.endsWith("_M51");
      // Looks at what the template asked for rather than at the printed text, so it holds whatever
      // the answer was.
      EXPECT_EQ(b.asked.contains("eredeti"), !copy);
      // Every text of a line stands clear of its neighbours ("1 alkalom" beside
      // "6 000,00 Ft/alkalom").
      EXPECT_EQ(OverlappingTexts(b.prepared), QStringList()) << what.toStdString();
      if (kind == InvoiceKind::MultiPage) {
        EXPECT_GE(b.prepared.pageCount(), 2);
      } else {
        EXPECT_EQ(b.prepared.pageCount(), 1);
      }
      // The cheque part stands on the first page only.
      if (name.startsWith("CSEKK")) {
        for (int p = 0; p < b.prepared.pageCount(); ++p) {
          // Memo50 stands for the whole cheque part. The comparison works both ways: it must be
          // found on page 0 and must be absent from the later pages of the multi-page kind.
          EXPECT_EQ(b.prepared.pages[p].find("Memo50") != nullptr, p == 0) << "page " << p + 1;
        }
      }
    }
}

TEST_F(ReportTemplatesTest, LongQuantityAndUnitPriceTextsStandClearOfEachOther) {
  for (const QString& name : kInvoiceTemplates) {
    SCOPED_TRACE(name.toStdString());
    auto inv = test::FixtureInvoice(InvoiceKind::Cheque);
    ASSERT_GE(inv->ItemCount(), 2);
    // The texts are set on the items after the invoice is made, so the columns get longer contents
    // than the fixture has. Quantity and unit price stand in the same line, and the negative price
    // with six digits is the widest of them.
    inv->GetItem(0)->FQuantityText = QStringLiteral("1 alkalom");
    inv->GetItem(0)->FUnitPriceText = QStringLiteral("6 000,00 Ft/alkalom");
    inv->GetItem(1)->FQuantityText = QStringLiteral("12 alkalom");
    inv->GetItem(1)->FUnitPriceText = QStringLiteral("-126 000,00 Ft/alkalom");
    // The ending keeps these PDFs apart from those of the test over all the kinds.
    const Built b = BuildInvoice(name, *inv, name.toLower() + QStringLiteral("_alkalom"));
    EXPECT_EQ(OverlappingTexts(b.prepared), QStringList());
    EXPECT_TRUE(Squeezed(b.pdfText).contains(QStringLiteral("6000,00Ft/alkalom"))) << b.pdfText.toStdString();
  }
}

TEST_F(ReportTemplatesTest, TheChequesQrAndTheNumbersBarcodeReadBack) {
  auto inv = test::FixtureInvoice(InvoiceKind::Tc51Cheque);
  const Built b = BuildInvoice("CSEKKSZAMLA51", *inv, "qr_probe");
  ASSERT_EQ(b.prepared.pageCount(), 1);
  const QString png = QDir(folder).filePath("qr_probe.png");
  // The page is turned into an image, since the scanner reads pictures. This checks the codes as
  // drawn, with their size and position, and not just the data put into them.
  ASSERT_TRUE(report::renderPage(b.prepared, 0, 200).save(png));
  int rc = -1;
  const QString codes = RunTool("zbarimg", {"--quiet", png}, &rc);
  EXPECT_EQ(rc, 0) << codes.toStdString();
  // The scanner writes a line for each code, with its type, a colon and the content, so the kind
  // of code is checked along with the text.
  EXPECT_TRUE(codes.contains("QR-Code:" + inv->FQrCode)) << codes.toStdString();
  EXPECT_TRUE(codes.contains("CODE-128:2024000120")) << codes.toStdString();
  // The code lines print the serial 123 with its check digit and the amount.
  const QString text = Squeezed(b.pdfText);
  EXPECT_TRUE(text.contains("<00001234>")) << b.pdfText.toStdString();
  // The amount is padded with zeros to nine digits between the angle brackets, so 12410 would
  // print as <000012410>.
  EXPECT_TRUE(text.contains(QStringLiteral("<%1>").arg(inv->FToSettle, 9, 10, QLatin1Char('0')))) << b.pdfText.toStdString();
}

TEST_F(ReportTemplatesTest, PreviewOfACachedInvoice) {
  for (const char* name : {"NORMALSZAMLA", "CSEKKSZAMLAF", "CSEKKSZAMLA51"}) {
    SCOPED_TRACE(name);
    auto inv = test::FixtureCachedInvoice(QByteArray(name) == "NORMALSZAMLA" ? 0 : 1);
    const Built b = Build(
        name, QString::fromLatin1(name).toLower() + "_elonezet",
        [&](const QString& var, int row, int pages) {
          // As with an issued invoice, the page count goes into a copy of the context, but the
          // values come from the cached invoice.
          TPrintContext c = ctx;
          c.totalPages = pages;
          return inv->GetPrintValue(var, row, c);
        },
        [&](report::ReportRun& run) { report::BuildMasterDetailPages(run, inv->ItemCount()); },
        [&](report::ReportTemplate& t) {
          // The preview is given zeros in place of a number, so the barcode keeps its place on the
          // page.
          PutBarcodeByName(t, "000000", "Picture1", false);
          ApplyCsekkPrintProfile(t, inv->GetPayMode(), true, -1);
        });
    // What a preview has no value for yet prints as "-" on purpose.
    EXPECT_EQ(b.UnknownAnswers({"sz1", "sz2", "befizazon", "befizazon2"}), QStringList());
    EXPECT_TRUE(Squeezed(b.pdfText).contains(Squeezed(test::kFixturePayer))) << b.pdfText.toStdString();
    // The words are worked out here from the payable total and compared with the print. SzamToText
    // takes 32 bits while the total has 64, hence the cast below.
    const qint64 payable = inv->GetPayableTotal(ctx.invoice, inv->IsCashOrCheque());
    EXPECT_TRUE(Squeezed(b.pdfText).contains(SzamToText(qint32(payable)))) << b.pdfText.toStdString();
  }
}

TEST_F(ReportTemplatesTest, ReceiptsInThreeCopies) {
  for (int kind : {kInvoicePayIn, kInvoicePayOut}) {
    auto receipt = test::FixtureReceipt(kind);
    const QString name = kind == kInvoicePayIn ? "NYUGTA" : "NYUGTA_KI";
    SCOPED_TRACE(name.toStdString());
    const Built b = Build(
        name, name.toLower(),
        [&](const QString& var, int copy, int pages) {
          // The row number that arrives here is the number of the copy, 1 to 3, as given to
          // showBand below, and not an index into a list.
          TPrintContext c = ctx;
          c.totalPages = pages;
          return ReceiptPrintValue(*receipt, var, copy, QStringLiteral("SZ-2024/0117"), c);
        },
        [](report::ReportRun& run) {
          // The same band is shown three times in one run and the three copies must fit on one
          // page, as the page count below requires.
          for (int copy = 1; copy <= 3; ++copy) run.showBand(QStringLiteral("MasterData1"), copy);
        });
    EXPECT_EQ(b.prepared.pageCount(), 1);
    EXPECT_EQ(b.UnknownAnswers(), QStringList());
    const QString text = Squeezed(b.pdfText);
    EXPECT_TRUE(text.contains(Squeezed(test::kFixturePayer)));
    EXPECT_TRUE(text.contains(receipt->GetNumberText()));
    // The absolute value lets one check serve both receipts, whatever the sign of the total. Three
    // hits mean the words stand once on each copy.
    EXPECT_EQ(text.count(Squeezed(SzamToText(std::abs(receipt->FTotal)))), 3) << b.pdfText.toStdString();
    for (const char* copy : {"1.példány", "2.példány", "3.példány"}) EXPECT_TRUE(text.contains(copy)) << copy;
  }
}

TEST_F(ReportTemplatesTest, CoverSheetAndTestPage) {
  auto inv = test::FixtureInvoice(InvoiceKind::Transfer);
  // One title band is the whole page, so there is no row to resolve and the fixture's context is
  // used as it is.
  const Built cover = Build(
      "ELOLAP", "elolap", [&](const QString& var, int row, int) { return inv->GetPrintValue(var, row, ctx); },
      [](report::ReportRun& run) { run.showBand(report::BandType::ReportTitle); });
  EXPECT_EQ(cover.UnknownAnswers(), QStringList());
  EXPECT_TRUE(Squeezed(cover.pdfText).contains(Squeezed("Őrsi Ügyes Árpádné"))) << cover.pdfText.toStdString();
  EXPECT_TRUE(Squeezed(cover.pdfText).contains(Squeezed(test::kFixturePayer)));

  const Built page = Build("TESZTLAP", "tesztlap",
                           FromTable({{"companyname", test::kFixtureProvider}, {"generator", "Ledvik"},
                                      {"version", "8.46 (46. kiadás)"}, {"progver", "8.46"}, {"diskid", "LDV-7F3A-22C1"}}),
                           [](report::ReportRun& run) { run.showBand(report::BandType::ReportTitle); });
  EXPECT_EQ(page.UnknownAnswers(), QStringList());
  // This text is not among the values given above, so it comes from the template itself. It shows
  // that the accented letters survive the way into the PDF and back out as text.
  EXPECT_TRUE(Squeezed(page.pdfText).contains("Árvíztűrőtükörfúrógép–ÁRVÍZTŰRŐTÜKÖRFÚRÓGÉP")) << page.pdfText.toStdString();
}

TEST_F(ReportTemplatesTest, InvoiceListAndDirectDebitAnswer) {
  // Sixty rows with serials 117 to 176 and two names in turn. No common values are given with
  // them, so apart from the page count a variable that the rows lack would come back as missing.
  QList<QHash<QString, QString>> invoices;
  for (int i = 0; i < 60; ++i)
    invoices << QHash<QString, QString>{{"inv_nr", YearSerialText(2024, 117 + i)},
                                        {"name", i % 2 ? test::kFixturePayer : QStringLiteral("Kőházi Éva")},
                                        {"address", "2000 Szentendre Szőlő utca " + QString::number(i + 1) + "."},
                                        {"phone", "+36 26 555 01" + QString::number(10 + i)},
                                        {"inv_start_end", "2024.03.01 - 2024.03.31"}};
  const Built list = Build("SZAMLA_LISTA", "szamla_lista", FromTable({}, invoices), [&](report::ReportRun& run) {
    run.newPage();
    for (int i = 0; i < invoices.size(); ++i) run.showBand(QStringLiteral("DetailData1"), i);
  });
  EXPECT_EQ(list.UnknownAnswers(), QStringList());
  // Each row leaves room for its invoice number's barcode under the number.
  EXPECT_EQ(list.prepared.pageCount(), 3);
  EXPECT_TRUE(Squeezed(list.pdfText).contains("1.oldal/3"));
  EXPECT_TRUE(Squeezed(list.pdfText).contains(Squeezed(test::kFixturePayer)));

  // The sum given to the report, 17 410, is 12 410 + 5 000, and the count is 2: the middle row was
  // refused for lack of funds and is left out. Both are handed over ready and not worked out by
  // the report.
  QList<QHash<QString, QString>> rows = {
      {{"invnr", "2024/000117"}, {"name", test::kFixturePayer}, {"sum", "12 410 Ft"}, {"comment", "Rendben"}},
      {{"invnr", "2024/000118"}, {"name", "Kőházi Éva"}, {"sum", "8 900 Ft"}, {"comment", "Fedezethiány"}},
      {{"invnr", "2024/000119"}, {"name", "Szűcs Ödön"}, {"sum", "5 000 Ft"}, {"comment", "Túlfizetés: -300 Ft"}}};
  const Built answer = Build(
      "DETSTAEXPORT", "detstaexport",
      FromTable({{"filename", "/home/penztar/valasz/DETSTA_20240315.txt"}, {"grp_id", "42"},
                 {"now", "2024.03.15 10:20"}, {"count", "2"}, {"fullsum", "17 410"}},
                rows),
      [&](report::ReportRun& run) {
        run.newPage();
        for (int i = 0; i < rows.size(); ++i) run.showBand(QStringLiteral("DetailData1"), i);
        // The summary comes after the rows, so the total stands below the last of them.
        run.showBand(report::BandType::ReportSummary);
      });
  EXPECT_EQ(answer.UnknownAnswers(), QStringList());
  EXPECT_TRUE(Squeezed(answer.pdfText).contains("Összesen:17410Ft")) << answer.pdfText.toStdString();
}

TEST_F(ReportTemplatesTest, StatementsWithAndWithoutCheque) {
  auto inv = test::FixtureInvoice(InvoiceKind::Cheque);
  // The figures agree with the rows further down: of the second invoice 12 410 - 10 020 = 2 390 is
  // still open, which is lejartsum, and with the third invoice's 12 410 this makes the 14 800 of
  // fszsum. Keep them in step when changing a row.
  const QHash<QString, QString> values = {
      {"title", "Folyószámla kivonat"}, {"companyname", test::kFixtureProvider},
      {"companyaddress1", "2000 Szentendre"}, {"companyaddress2", "Dunakorzó 12."}, {"companyphone", "+36 26 555 0100"},
      {"companybank", "OTP Bank Nyrt."}, {"companybankszamla", "11773016-01234565-00000000"},
      {"adoszam", "24681353-2-13"}, {"clientname", test::kFixturePayer}, {"clientaddress1", "2000 Szentendre"},
      {"clientaddress2", "Szőlő utca 7. fsz. 2."}, {"clientname_post", "Őrsi Ügyes Árpádné"},
      {"clientaddress1_post", "Budakalász"}, {"clientaddress2_post", "Klisovác utca 19."},
      {"clientirsz_post", "2011"}, {"folyoszamlakeszult", "2024.03.20"}, {"folyoszamlafrom", "2024.01.05"},
      {"folyoszamlato", "2024.03.13"}, {"fszsum", "14 800"}, {"lejartsum", "2 390"}, {"tulfizsum", "0"},
      {"fsznyito", "0 Ft"}, {"db_id", "1017"}, {"progver", "8.46"},
      {"kivonatszoveg", "Kérjük, egyenlegét a fenti bankszámlaszámra utalja, a közleményben a számlaszámmal."},
      {"SUM2", "***14800***"}, {"SUMTEXT2", "*TIZENNÉGYEZER-\r\nNYOLCSZÁZ*"}, {"befizazon", "2024000119"},
      {"befizazon2", "20240001196"}, {"clientaddress1city", "Szentendre"}, {"clientaddress1irszam", "2000"},
      {"fizhat", "2024.03.28"}, {"szamlaszam", "2024/000119"}, {"beszedesre_jogosult", " "}};
  // Three invoice lines, the first two with a payment each.
  const QList<QHash<QString, QString>> lines = {
      {{"fszname", "2024/000031 számla (2024.01.05)"}, {"fszvalue", "-12 410 Ft"}, {"fsztartozas", "nincs"}},
      {{"fszname", "Befizetés, átutalás (2024.01.12)"}, {"fszvalue", "+12 410 Ft"}},
      {{"fszname", "2024/000074 számla (2024.02.05)"}, {"fszvalue", "-12 410 Ft"}, {"fsztartozas", "-2 390 Ft"}},
      {{"fszname", "Befizetés, csekk (2024.02.20)"}, {"fszvalue", "+10 020 Ft"}},
      {{"fszname", "2024/000119 számla (2024.03.05)"}, {"fszvalue", "-12 410 Ft"}, {"fsztartozas", "-12 410 Ft"}}};
  for (const char* name : {"FOLYOSZAMLA", "FOLYOSZAMLA_CSEKK"}) {
    SCOPED_TRACE(name);
    const Built b = Build(name, QString::fromLatin1(name).toLower(), FromTable(values, lines),
                          [&](report::ReportRun& run) {
                            run.newPage();
                            run.showBand(report::BandType::ReportTitle);
                            run.showBand(report::BandType::MasterHeader);
                            // Rows 0, 2 and 4 are the invoices, and the row after each is its
                            // payment. The last invoice has none, and the condition keeps row 5
                            // from being asked for, which lies beyond the list.
                            for (int i : {0, 2, 4}) {
                              run.showBand(QStringLiteral("MasterData1"), i);
                              if (i < 4) run.showBand(QStringLiteral("DetailData1"), i + 1);
                            }
                            run.showBand(report::BandType::MasterFooter);
                          },
                          [&](report::ReportTemplate& t) { ApplyCsekkPrintProfile(t, 1, true, -1); });
    EXPECT_EQ(b.UnknownAnswers(), QStringList());
    EXPECT_TRUE(Squeezed(b.pdfText).contains(Squeezed(test::kFixturePayer)));
    // The identifier is given to both statements, but only the one with a cheque may print it, so
    // the check also fails if the plain statement shows it.
    EXPECT_EQ(Squeezed(b.pdfText).contains("20240001196"), QByteArray(name) == "FOLYOSZAMLA_CSEKK");
  }
  (void)inv;
}

TEST_F(ReportTemplatesTest, SummariesOfTwoInvoices) {
  auto first = test::FixtureInvoice(InvoiceKind::Tc51Cheque);
  auto second = test::FixtureInvoice(InvoiceKind::Cheque);
  // The sum goes into the values below as digits, with thousands separated and in words, so the
  // three forms cannot differ.
  const int sum = first->FToSettle + second->FToSettle;
  const QHash<QString, QString> window = {
      {"tripleplay_osszesito_header", "Tisztelt Ügyfelünk! Az alábbi két számla együtt is befizethető."},
      {"tripleplay_osszesito_normal_szoveg", "A csekkel a két számla teljes összegét egyszerre fizetheti be."},
      {"inv1_sum", FormatThousands(first->FToSettle) + " Ft"}, {"inv2_sum", FormatThousands(second->FToSettle) + " Ft"},
      {"inv1_companyname", first->FProviderName}, {"inv2_companyname", "Dunapart TV Kft."},
      {"tp_sum", FormatThousands(sum) + " Ft"}, {"tpkeszult", "2024.03.06"},
      {"SUM2", "***" + QString::number(sum) + "***"}, {"SUMTEXT2", u'*' + SzamToText(sum).toUpper() + u'*'},
      {"befizazon2", "90000155"}, {"inv_nr1", first->GetNumberText()}, {"inv_nr2", second->GetNumberText()}};
  for (const char* name : {"TRIPLEPLAY_OSSZESITO_NORMAL", "TRIPLEPLAY_OSSZESITO_CSEKK", "TRIPLEPLAY_OSSZESITO_CSEKK_TC51"}) {
    SCOPED_TRACE(name);
    const Built b = Build(
        name, QString::fromLatin1(name).toLower(),
        [&](const QString& var, int row, int pages) {
          // The values of the summary go first, so its joint sums win over anything the first
          // invoice would answer under the same name. All other variables, the payer among them,
          // are taken from the first invoice.
          if (window.contains(var)) return window.value(var);
          TPrintContext c = ctx;
          c.totalPages = pages;
          return first->GetPrintValue(var, row, c);
        },
        [](report::ReportRun& run) {
          run.newPage();
          run.showBand(report::BandType::ReportTitle);
        },
        [&](report::ReportTemplate& t) {
          PutChequeQrCode(t, first->FQrCode);
          // The true selects the printing house's positions, the settings ending in "Nyomda".
          ShiftInvoiceLayout(t, StoredInvoiceShifts(*settings, true), 1, false);
          ShiftChequeLayout(t, StoredChequeShifts(*settings));
        });
    EXPECT_EQ(b.UnknownAnswers(), QStringList());
    EXPECT_TRUE(Squeezed(b.pdfText).contains(Squeezed(test::kFixturePayer)));
    EXPECT_TRUE(Squeezed(b.pdfText).contains(Squeezed(FormatThousands(sum)))) << b.pdfText.toStdString();
  }
}

TEST_F(ReportTemplatesTest, VoipItemisationsPerCallAndSummed) {
  // The same client and month per call and summed.
  TVOIPReszletezo v, grouped;
  // Both lists get the same head, so the checks on the client hold for either template.
  for (TVOIPReszletezo* x : {&v, &grouped}) {
    x->FClientId = 1017;
    x->FClientName = test::kFixturePayer;
    x->FClientAddress1 = "2000 Szentendre";
    x->FClientAddress2 = "Szőlő utca 7. fsz. 2.";
    x->FPostName = "Őrsi Ügyes Árpádné";
    x->FPostAddress1 = "Budakalász";
    x->FPostAddress2 = "Klisovác utca 19.";
    x->FPostZip = "2011";
    x->FPeriodText = "2024 Március";
  }
  settings->GetSetting("VOIPDetailsText").SetValue("A hívásrészletező a 2024/000120 számú számla melléklete.");
  const QDateTime t0(QDate(2024, 3, 2), QTime(9, 0));
  for (int i = 0; i < 30; ++i) {
    // The calling number changes at call 20 and the contract at call 25, so calls 20 to 24 come
    // from the second number while still under the first contract. The two breaks therefore do not
    // fall together.
    const QString from = i < 20 ? "+3626555017" : "+3626555018";
    // The calls start two hours apart and last 30 + i * 11 seconds, so call 2 takes 52. The last
    // one starts 58 hours after the first, still within the month named in the period. Every third
    // call, from call 0 on, is a mobile one.
    v.AddItem(from, i % 3 ? "+3612345" + QString::number(100 + i) : "+36301112222", t0.addSecs(i * 7200),
              t0.addSecs(i * 7200 + 30 + i * 11), i % 3 ? 20 : 36, i % 3 ? "Belföldi" : "Mobil", 30 + i * 11,
              i < 25 ? "SZ-2024/0118" : "SZ-2024/0121", 0);
  }
  // Summed: per tariff and calling number, with the number of calls.
  grouped.AddItem("+3626555017", "+3612345101", t0, t0.addSecs(40), 20, "Belföldi", 1834, "SZ-2024/0118", 13);
  grouped.AddItem("+3626555017", "+36301112222", t0, t0.addSecs(30), 36, "Mobil", 731, "SZ-2024/0118", 7);
  grouped.AddItem("+3626555017", "198", t0, t0.addSecs(30), 150, "Tudakozo", 95, "SZ-2024/0118", 2);
  grouped.AddItem("+3626555018", "+3612345120", t0, t0.addSecs(30), 20, "Belföldi", 1466, "SZ-2024/0121", 6);
  for (const char* name : {"VOIP_RESZLETEZO", "VOIP_RESZLETEZO_OSSZEVONT"}) {
    SCOPED_TRACE(name);
    // Each template gets the list made for it, and both the values and the page building below
    // must use the same one, as the row numbers refer to it.
    const TVOIPReszletezo& shown = QByteArray(name) == "VOIP_RESZLETEZO" ? v : grouped;
    const Built b = Build(
        name, QString::fromLatin1(name).toLower(),
        [&](const QString& var, int row, int pages) { return VoipReportValue(var, shown, row, pages, settings.get()); },
        [&](report::ReportRun& run) { BuildVoipPages(run, shown); });
    EXPECT_EQ(b.UnknownAnswers(), QStringList());
    const QString text = Squeezed(b.pdfText);
    EXPECT_TRUE(text.contains(Squeezed(test::kFixturePayer)));
    // The expected total comes from the same list that was printed, so this checks that it reaches
    // the page and not how it is added up.
    EXPECT_TRUE(text.contains(shown.TotalCostText())) << b.pdfText.toStdString();
    // The second contract is the later one in both lists, so finding it shows that printing went
    // on past the first contract's rows.
    EXPECT_TRUE(text.contains("Szerződés:SZ-2024/0121"));
  }
}
