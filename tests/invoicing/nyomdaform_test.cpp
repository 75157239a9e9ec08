// The printing-house window offscreen into the recording printer: the
// preparation's page-count lists, the trays and page ranges per job, the
// marks, a test print, a failure half-way and the resume, the print groups
// of two companies with and without their invoices, a run killed half-way
// and journals that cannot be trusted.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include "core/Constants.h"
#include "core/PrintStatus.h"
#include "core/ReportTemplateStore.h"
#include "core/db/DatabaseIdentity.h"
#include "data/NyomdaData.h"
#include "invoicing/NyomdaForm.h"
#include "invoicing/NyomdaJournal.h"
#include "platform/postal/RsaQrLibrary.h"
#include "platform/print/RecordingPrintTarget.h"
#include "platform/report/ReportPainter.h"
#include "tests/invoicing/NyomdaFixture.h"
#include "tests/invoicing/PrintStubs.h"
#include "tests/support/CupsQueue.h"
#include "tests/support/KilledWorker.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/PdfText.h"
#include "tests/support/QtPrinters.h"

using namespace ledvik;

namespace {

// Drives the printing-house window without a real printer in nearly every test and checks what it
// sent and what it marked. A test creates invoices in the database, Prepare sorts the unprinted
// ones into lists by page count, and Print then picks one list and runs it to the end, so Prepare
// has to come first. The outcome is read from the jobs the recording printer kept, the print
// counts and log rows in the database, and the message boxes. A derived fixture adds the postal
// code library for TC51 cheques, and a printer that keeps its jobs in a file serves the killed-run
// test.
class NyomdaFormTest : public test::NyomdaTest {
 protected:
  void SetUp() override {
    NyomdaTest::SetUp();
    // A return or skip inside the base SetUp ends only that function, so its outcome is checked
    // here before handler and settings are used.
    if (IsSkipped() || HasFatalFailure()) return;
    ReportTemplates().LoadAll();
    stubs = std::make_unique<test::PrintStubs>(printer, *handler, *settings);
    // Journals of this run only, never those of another program on the machine.
    SetDataFolder(dataFolder.path());
  }
  void TearDown() override {
    // The stubs go before the base tears down, because they were built on its handler and
    // settings.
    stubs.reset();
    SetDataFolder(QString());
    NyomdaTest::TearDown();
  }
  // A form shown, its trays 1 (plain) and 2 (cheque).
  std::unique_ptr<TNyomdaForm> Form() {
    auto form = std::make_unique<TNyomdaForm>(*handler);
    form->show();
    // The combo indices turn up unchanged as tray numbers in the recorded jobs, which is why the
    // expectations below end in ":1" for plain pages and ":2" for cheque pages.
    form->cbNormal->setCurrentIndex(1);
    form->cbCsekk->setCurrentIndex(2);
    return form;
  }
  static void Prepare(TNyomdaForm& form) {
    form.btnPrepareClick();
    // The click only starts the work; RunToIdle carries it through, so the lists are complete when
    // this returns.
    form.RunToIdle();
  }
  // Prints the list of that page count.
  static void Print(TNyomdaForm& form, int pageCount) {
    // The list is found by the page count stored as item data, not by its caption. With no such
    // list the assertion fails and leaves this helper only; the calling test goes on.
    const int index = form.cbInvoices->findData(pageCount);
    ASSERT_GE(index, 0) << pageCount;
    form.cbInvoices->setCurrentIndex(index);
    form.btnPrintNormal1Click();
    form.RunToIdle();
  }
  // Writes each job as template:pages:tray. An empty page range means the whole report, so
  // "NORMALSZAMLA::1" is a complete plain invoice from tray 1.
  QStringList Jobs() const {
    QStringList jobs;
    for (const auto& e : printer.entries)
      jobs << e.report.templateName + u':' + e.job.pageRange + u':' + QString::number(e.job.tray);
    return jobs;
  }

  // Declared before the stubs that were built on it, so it is also destroyed after them.
  print::RecordingPrintTarget printer;
  std::unique_ptr<test::PrintStubs> stubs;
  QTemporaryDir dataFolder;
};

TEST_F(NyomdaFormTest, InvoicesPrintByPageCountOnTheirTraysAndOnce) {
  test::MessageBoxRecorder boxes({}, true);
  const int cheque = Invoice(1, 0, 1, 5000);
  // Set to be paid by cheque but with nothing due, so it is expected on the plain template and
  // tray, like the transfer.
  const int nothingDue = Invoice(2, 0, 1, 0);
  const int transfer = Invoice(3, 0, 0, 3100);
  // Ninety items push this invoice over several pages, which puts it in a list of its own.
  const int longCheque = Invoice(1, 0, 1, 9000, 90);
  auto form = Form();
  EXPECT_TRUE(form->chkTriplePlay->isHidden());  // no second company
  Prepare(*form);
  ASSERT_GE(form->cbInvoices->count(), 2) << boxes.Texts().join('|').toStdString();
  EXPECT_EQ(form->cbInvoices->itemText(0), "1 oldalas számlák (3 db)");
  const int longPages = form->cbInvoices->itemData(1).toInt();
  // The exact page count depends on the layout, so it is read rather than fixed. At least three
  // pages are needed for something to remain after the first duplex sheet.
  ASSERT_GE(longPages, 3);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM tp_print"), 0);

  const QString chequeName = ReportTemplates().ChequeTemplateName();
  Print(*form, 1);
  // Only the invoice with a cheque to pay takes the cheque tray. The long cheque invoice belongs
  // to another list, so its count is still 0 afterwards.
  EXPECT_EQ(Jobs(), (QStringList{chequeName + ":1:2", "NORMALSZAMLA::1", "NORMALSZAMLA::1"}));
  for (int id : {cheque, nothingDue, transfer}) EXPECT_EQ(PrintCount(id), 1) << id;
  EXPECT_EQ(PrintCount(longCheque), 0);
  EXPECT_EQ(boxes.Texts().last(), "A nyomtatás véget ért!");

  printer.entries.clear();
  form->chkDuplex->setChecked(true);
  Print(*form, longPages);
  const QString rest = QStringLiteral("3-") + QString::number(longPages);
  // In duplex the cheque sheet carries pages 1 and 2, so both must come from the cheque tray and
  // the plain tray starts at page 3. With four pages the jobs are "1-2" on tray 2 and "3-4" on
  // tray 1.
  EXPECT_EQ(Jobs(), (QStringList{chequeName + ":1-2:2", chequeName + ":" + rest + ":1"}));  // one report, two trays
  EXPECT_TRUE(printer.entries[0].job.duplex);
  EXPECT_EQ(PrintCount(longCheque), 1);
  // One such row is expected for each of the four invoices marked so far.
  EXPECT_GE(Count("SELECT COUNT(*) FROM nyomda_logs WHERE msg LIKE 'Print flag OK %'"), 4);

  // A second run finds nothing to print.
  printer.entries.clear();
  // Preparing again reads the print counts just raised, so the four invoices are no longer
  // offered.
  Prepare(*form);
  EXPECT_EQ(form->cbInvoices->count(), 0);
  EXPECT_TRUE(printer.entries.isEmpty());
}

TEST_F(NyomdaFormTest, ATestPrintPrintsOneItemAndMarksNothing) {
  test::MessageBoxRecorder boxes({}, true);
  const int a = Invoice(1);
  const int b = Invoice(2);
  auto form = Form();
  Prepare(*form);
  form->chkTest->setChecked(true);
  Print(*form, 1);
  EXPECT_EQ(printer.entries.size(), 1);
  EXPECT_EQ(PrintCount(a) + PrintCount(b), 0);
  ASSERT_NE(form->FindPrintList(1), nullptr);
  // Both invoices stay in the list, the one just printed included, so a real run can follow
  // without preparing again.
  EXPECT_EQ(form->FindPrintList(1)->Count(), 2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM nyomda_logs WHERE msg = 'This just was a test.'"), 1);
}

// The trays of the window on real queues: Debian's stock PDF queue has none,
// so every page comes out of its default source (it printed nothing and marked
// nothing); a queue with trays gets the cheque page on the cheque tray and
// the plain invoice on the plain one.
TEST_F(NyomdaFormTest, OnAQueueWithoutTraysEveryInvoicePrintsFromTheDefaultSource) {
  LEDVIK_REQUIRE_TEST_CUPS();
  test::MessageBoxRecorder boxes({}, true);
  QTemporaryDir dir;
  using Kind = test::CupsQueue::Kind;
  // Each case names the InputSlot expected on the job for the cheque page and for the plain page;
  // the empty ones stand for a job sent without a tray.
  const struct {
    const char* what;
    Kind kind;
    const char* chequeSlot;
    const char* plainSlot;
  } cases[] = {{"stock queue", Kind::Stock, "", ""}, {"queue with trays", Kind::Trays, "Tray2", "Tray1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each pass makes its own two invoices. Those of the pass before are already marked, so
    // exactly two jobs are expected on each queue.
    const int cheque = Invoice(1, 0, 1, 5000);
    const int transfer = Invoice(3, 0, 0, 3100);
    test::CupsQueue queue(dir.path(), c.kind);
    ASSERT_TRUE(queue.Made());
    SetPrintTarget(&queue);
    auto form = Form();
    Prepare(*form);
    Print(*form, 1);
    // The recording printer is put back before the checks, since a failed assertion leaves the
    // test and the queue is destroyed with this pass.
    SetPrintTarget(&printer);
    EXPECT_EQ(PrintCount(cheque), 1);
    EXPECT_EQ(PrintCount(transfer), 1);
    ASSERT_EQ(queue.jobs.size(), 2) << boxes.Texts().join('|').toStdString();
    for (const auto& job : queue.jobs) {
      const bool chequePage = job.templateName != "NORMALSZAMLA";
      EXPECT_EQ(test::CupsQueue::JobAttribute(job.jobId, "InputSlot"), chequePage ? c.chequeSlot : c.plainSlot);
      EXPECT_EQ(test::CupsQueue::PageCount(job.pdf), 1) << job.pdf.toStdString();
      // The text sent to the queue is checked too: an invoice number on the cheque page, the
      // customer's name on the plain one.
      EXPECT_TRUE(test::PdfText(job.sent).contains(chequePage ? "2026/" : "Ügyfél 3")) << job.templateName.toStdString();
    }
    EXPECT_EQ(boxes.Texts().last(), "A nyomtatás véget ért!");
  }
}

TEST_F(NyomdaFormTest, AFailureStopsWithTheItemFirstAndTheNextStartResumes) {
  test::MessageBoxRecorder boxes({}, true);
  const int a = Invoice(1);
  const int b = Invoice(2);
  const int c = Invoice(3);
  auto form = Form();
  Prepare(*form);
  // The first job is accepted and the second refused. Once these two are used up the printer
  // accepts again, which the second Print relies on.
  printer.statuses = {print::status::Ready, print::status::Error};
  Print(*form, 1);
  // The refused job is recorded as well, so two entries stand for one printed invoice. The third
  // invoice was not tried.
  EXPECT_EQ(printer.entries.size(), 2);
  EXPECT_EQ(PrintCount(a), 1);
  EXPECT_EQ(PrintCount(b), 0);
  EXPECT_EQ(PrintCount(c), 0);
  EXPECT_EQ(form->RunState(), TNyomdaForm::Idle);
  EXPECT_TRUE(boxes.Texts().last().startsWith("A nyomtatás során hiba lépett fel, ezért a nyomtatás most megszakad!"))
      << boxes.Texts().last().toStdString();
  ASSERT_NE(form->FindPrintList(1), nullptr);
  // The printed invoice has left the list and the refused one stays at its head, so the next start
  // begins with it.
  EXPECT_EQ(form->FindPrintList(1)->First(), b);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM nyomda_logs WHERE msg LIKE 'ERROR: invoice could not print %'"), 1);

  Print(*form, 1);
  // Two entries from the first run and two from this one, for b and c. The list was not prepared
  // again, and a is not sent a second time.
  EXPECT_EQ(printer.entries.size(), 4);
  EXPECT_EQ(PrintCount(a), 1);
  EXPECT_EQ(PrintCount(b), 1);
  EXPECT_EQ(PrintCount(c), 1);
}

TEST_F(NyomdaFormTest, AFailedMarkStopsTheRunAndThePrintedItemIsNotPrintedAgain) {
  test::MessageBoxRecorder boxes({}, true);
  const int a = Invoice(1);
  Invoice(2);
  auto form = Form();
  Prepare(*form);
  // The trigger makes every update of inv_main_extra fail, so the page goes to the printer but its
  // print count cannot be raised.
  db->Exec("CREATE TRIGGER nyomda_fail BEFORE UPDATE ON inv_main_extra FOR EACH ROW "
           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'");
  Print(*form, 1);
  // Dropped before the checks, so that a failed assertion cannot leave it in the database.
  db->Exec("DROP TRIGGER nyomda_fail");
  EXPECT_EQ(printer.entries.size(), 1);  // stopped after the first
  EXPECT_EQ(PrintCount(a), 0);
  // The message has to name the invoice, because it is on paper while the database still counts it
  // as unprinted.
  EXPECT_TRUE(boxes.Texts().last().contains("2026/000101")) << boxes.Texts().last().toStdString();
  ASSERT_NE(form->FindPrintList(1), nullptr);
  // The printed invoice leaves the list although its mark failed; otherwise pressing print again
  // would give a second copy.
  EXPECT_EQ(form->FindPrintList(1)->Count(), 1);
  EXPECT_NE(form->FindPrintList(1)->First(), a);
}

TEST_F(NyomdaFormTest, GroupsOfTwoCompaniesPrintBothInvoicesAndTheSummary) {
  test::MessageBoxRecorder boxes({}, true);
  SecondCompany();
  const int main = Invoice(1, 0, 0, 3100);
  // The same customer's invoice from the second company; this pairing is what makes a group.
  const int second = Invoice(1, 1, 0, 2000);
  auto form = Form();
  EXPECT_FALSE(form->chkTriplePlay->isHidden());
  form->chkTriplePlay->setChecked(true);
  Prepare(*form);
  // The group row is written by Prepare when the box is ticked, so its number can only be read
  // after it.
  const int group = Count("SELECT MAX(tp_print_id) FROM tp_print");
  ASSERT_GT(group, 0);
  ASSERT_EQ(form->cbInvoices->count(), 1) << boxes.Texts().join('|').toStdString();
  EXPECT_EQ(form->cbInvoices->itemData(0).toInt(), 3);  // two one-page invoices and the summary
  Print(*form, 3);
  // A group prints as one item in a fixed order: main invoice, second invoice, then the summary.
  EXPECT_EQ(Jobs(), (QStringList{"NORMALSZAMLA::1", "NORMALSZAMLA::1", "TRIPLEPLAY_OSSZESITO_NORMAL::1"}));
  ASSERT_EQ(printer.entries.size(), 3);
  EXPECT_TRUE(printer.entries[0].report.pages.size() > 0);
  EXPECT_EQ(PrintCount(main), 1);
  EXPECT_EQ(PrintCount(second), 1);
  EXPECT_EQ(Count(QStringLiteral("SELECT print_count FROM tp_print WHERE tp_print_id = %1").arg(group)), 1);

  // A summary-only copy prints one page, marks its group and leaves the invoices alone.
  TDataContext context(&conn);
  TNyomdaData data(context);
  const int copy = data.CopyAsSummaryGroup(group, 5, 0);
  ASSERT_GT(copy, 0);
  printer.entries.clear();
  Prepare(*form);
  // The original group is marked by now, so only the new copy is left to offer, with its single
  // summary page.
  ASSERT_EQ(form->cbInvoices->count(), 1);
  EXPECT_EQ(form->cbInvoices->itemData(0).toInt(), 1);
  Print(*form, 1);
  EXPECT_EQ(Jobs(), (QStringList{"TRIPLEPLAY_OSSZESITO_NORMAL::1"}));
  EXPECT_EQ(Count(QStringLiteral("SELECT print_count FROM tp_print WHERE tp_print_id = %1").arg(copy)), 1);
  // Still 1 and not 2: printing the summary alone must not raise the counts of invoices that were
  // not printed with it.
  EXPECT_EQ(PrintCount(main), 1);
  EXPECT_EQ(PrintCount(second), 1);
}

// The TC51 cheques: their codes come from the postal library's stand-in with
// the installation's key in the data folder.
class NyomdaTc51Test : public NyomdaFormTest {
 protected:
  void SetUp() override {
    NyomdaFormTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    SetDataFolder(folder.path());
    postal::SetRsaQrLibrary(&library);
    // Deleting first leaves a single counter row with a known value. It is written by plain SQL,
    // so Load has to come after it for the settings to see it.
    db->Exec("DELETE FROM settings WHERE param_name = 'tc51_counter'");
    db->Exec("INSERT INTO settings (param_name, param_value) VALUES ('tc51_counter', '500')");
    settings->Load();
    settings->GetSetting("tc51_enabled").SetBoolean(true);
    settings->GetSetting("tc51_rsakey").SetValue("TESZTKULCS");
    settings->GetSetting("tripleplay_osszesito_header").SetValue("Összesítő a két számláról");
  }
  void TearDown() override {
    // The library is a member of this fixture, so the global pointer to it must be cleared before
    // the fixture is destroyed.
    postal::SetRsaQrLibrary(nullptr);
    SetDataFolder(QString());
    NyomdaFormTest::TearDown();
  }
  // Joins the text of the page items with a line break after each, so a search finds a phrase only
  // if it stands within a single item.
  static QString PageText(const report::PreparedReport& r) {
    QString text;
    for (const auto& page : r.pages)
      for (const auto& item : page.items) text += item.text + u'\n';
    return text;
  }
  QTemporaryDir folder;
  postal::StandInRsaQrLibrary library;
};

TEST_F(NyomdaTc51Test, AChequeGroupPrintsItsSummaryWithTheCombinedCheque) {
  test::MessageBoxRecorder boxes({}, true);
  SecondCompany();
  const int main = Invoice(1, 0, 1, 3100);
  const int second = Invoice(1, 1, 0, 2000);
  auto form = Form();
  EXPECT_EQ(form->cbCsekkFormatum->currentText(), "TC51");
  form->chkTriplePlay->setChecked(true);
  Prepare(*form);
  ASSERT_EQ(form->cbInvoices->count(), 1) << boxes.Texts().join('|').toStdString();
  Print(*form, 3);
  // The main invoice is payable by cheque, yet it prints as a plain one: the cheque moves to the
  // summary, which therefore takes the TC51 template and the cheque tray.
  ASSERT_EQ(Jobs(), (QStringList{"NORMALSZAMLA::1", "NORMALSZAMLA::1", "TRIPLEPLAY_OSSZESITO_CSEKK_TC51::2"}))
      << boxes.Texts().join('|').toStdString();
  const int combined = Count("SELECT MAX(multichq_id) FROM multichq");
  ASSERT_GT(combined, 0);
  const report::PreparedReport& summary = printer.entries.last().report;
  const QString text = PageText(summary);
  EXPECT_TRUE(text.contains(CombinedChequeReference(combined))) << text.toStdString();
  // The combined cheque must carry the sum of both invoices, 3100 + 2000 = 5100. The thousands
  // separator may be an ordinary or a no-break space.
  EXPECT_TRUE(text.contains("5 100 Ft") || text.contains(QStringLiteral("5\u00a0100 Ft"))) << text.toStdString();
  EXPECT_EQ(PrintCount(main), 1);
  EXPECT_EQ(PrintCount(second), 1);
  const QString dir = qEnvironmentVariable("LEDVIK_SCREENSHOT_DIR");
  if (!dir.isEmpty()) {
    EXPECT_TRUE(report::renderPage(summary, 0, 110).save(QDir(dir).filePath("nyomda-tc51-summary.png")));
  }
}

TEST_F(NyomdaTc51Test, AChequeWithoutQrContentIsNotPrinted) {
  test::MessageBoxRecorder boxes({}, true);
  const int cheque = Invoice(1, 0, 1, 3100);
  auto form = Form();
  Prepare(*form);
  // Changed only after Prepare, so the invoice is already in a list and the refusal has to come at
  // printing.
  settings->GetSetting("tc51_rsakey").SetValue("");  // no key: no QR content
  Print(*form, 1);
  EXPECT_TRUE(printer.entries.isEmpty());
  EXPECT_EQ(PrintCount(cheque), 0);
  EXPECT_TRUE(boxes.Texts().last().contains("2026/000101")) << boxes.Texts().last().toStdString();
  // The refused invoice keeps its place at the head of the list and can be tried again.
  EXPECT_EQ(form->FindPrintList(1)->First(), cheque);
}

// The printer of a killed run and of the one after it: the jobs it takes go
// to a file that outlives the run, as a printer's job list does, and it is
// asked about them there. The run halts at one job, before or after the
// printer took it.
class JobFilePrinter : public print::RecordingPrintTarget {
 public:
  explicit JobFilePrinter(QString path) : FPath(std::move(path)) {}
  print::PrintResult print(const report::PreparedReport& report, const print::PrintJob& job) override {
    // Jobs are counted from 0 on each call, so haltAt 1 means the second job. The default of -1
    // matches none, and without a halt function the run goes on.
    const bool halting = FCount++ == haltAt && halt;
    if (halting && !haltAfterTaking) halt();
    const print::PrintResult result = RecordingPrintTarget::print(report, job);
    QFile file(FPath);
    // Only an accepted job is written down. Closing the file at once puts the line on disk before
    // a halt can end the run.
    if (result.status == print::status::Ready && file.open(QIODevice::Append)) {
      file.write((report.templateName + u'|' + job.pageRange + u'|' + job.title + u'\n').toUtf8());
      file.close();
    }
    if (halting && haltAfterTaking) halt();
    return result;
  }
  // The job's title carries its tag, so finding the tag in the file proves that the job was taken,
  // even by a printer object of an earlier run. The answer here is a definite yes or no.
  std::optional<bool> tookJob(const QString&, const QString& tag) override {
    for (const QString& line : Taken())
      if (line.contains(tag)) return true;
    return false;
  }
  // Each job the printer took, as "template|pages|title".
  QStringList Taken() const {
    QFile file(FPath);
    // No file yet simply means that no job was taken.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
  }
  // "template|pages" of each job taken.
  QStringList Jobs() const {
    QStringList jobs;
    for (const QString& line : Taken()) jobs << line.section(u'|', 0, 1);
    return jobs;
  }
  int haltAt = -1;
  bool haltAfterTaking = false;
  std::function<void()> halt;

 private:
  QString FPath;
  int FCount = 0;
};

// A printing-house run killed half-way through an item, before the printer
// took one of its jobs or after it took it but before the run went on: the
// next run prints the jobs the printer has not taken and marks the item, so
// every job is printed once and nothing twice.
TEST_F(NyomdaFormTest, ARunKilledHalfWayIsResumedWithoutPrintingAnythingTwice) {
  test::MessageBoxRecorder boxes({}, true);
  const QString chequeName = ReportTemplates().ChequeTemplateName();
  struct Case {
    const char* name;
    bool group;
    int haltAt;
    bool afterTaking;
  } const cases[] = {
      {"a group, before its second invoice was taken", true, 1, false},
      {"a group, after its second invoice was taken", true, 1, true},
      {"a group, after its summary was taken", true, 2, true},
      {"a cheque invoice, after its cheque page was taken", false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from empty tables, so the one item it creates is the only one that Prepare
    // can offer.
    for (const char* t : {"inv_main_header", "inv_main_extra", "inv_header_items", "tp_print", "tp_print_invs",
                          "inv_companies", "multichq", "multichq_invs", "nyomda_logs"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    QTemporaryDir dir;
    // The killed run and the one after it share this folder, which is how the second finds the
    // journal of the first; a new folder for each case keeps older journals out.
    SetDataFolder(dir.filePath("data"));
    int main = 0, second = 0, group = 0, cheque = 0;
    if (c.group) {
      group = PairedGroup(main, second);
      ASSERT_GT(group, 0);
    } else {
      cheque = Invoice(1, 0, 1, 9000, 60);
    }
    const QString jobs = dir.filePath("jobs.txt");
    int pages = 0;
    // Both runs go through the same steps, so they differ only in their printer and in being
    // killed.
    const auto run = [&](TNyomdaForm& form) {
      form.chkTriplePlay->setChecked(c.group);
      Prepare(form);
      ASSERT_EQ(form.cbInvoices->count(), 1) << boxes.Texts().join('|').toStdString();
      pages = form.cbInvoices->itemData(0).toInt();
      Print(form, pages);
    };
    // The run to be killed gets its own connection, settings, handler and stubs, so its end leaves
    // those of the fixture usable.
    ASSERT_TRUE(test::RunKilled(*db, [&](TMySQLConnection& connection, const std::function<void()>& halt) {
      TSystemSettings store(&connection);
      store.Load();
      store.SetSessionValue(QStringLiteral("UserID"), QStringLiteral("5"), true);
      store.GetSetting("tc51_enabled").SetBoolean(false);
      TMySQLHandler copy(&connection, &store);
      JobFilePrinter killed(jobs);
      killed.haltAt = c.haltAt;
      killed.haltAfterTaking = c.afterTaking;
      killed.halt = halt;
      test::PrintStubs copyStubs(killed, copy, store);
      TNyomdaForm form(copy);
      form.cbNormal->setCurrentIndex(1);
      form.cbCsekk->setCurrentIndex(2);
      run(form);
    }));
    // Halting at job 1 before it is taken leaves one job in the file, namely job 0; halting after
    // it is taken leaves two.
    const int takenByKilled = c.haltAt + (c.afterTaking ? 1 : 0);
    JobFilePrinter next(jobs);
    ASSERT_EQ(next.Taken().size(), takenByKilled);
    // The run must have died before marking its group, or the resume would have nothing to do.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tp_print WHERE print_count > 0"), 0);

    test::PrintStubs nextStubs(next, *handler, *settings);
    auto form = Form();
    run(*form);
    // The file holds the jobs of both runs, so the full list must look like that of a single
    // undisturbed run.
    const QStringList all = next.Jobs();
    if (c.group) {
      EXPECT_EQ(all, (QStringList{"NORMALSZAMLA|", "NORMALSZAMLA|", "TRIPLEPLAY_OSSZESITO_NORMAL|"}));
      EXPECT_EQ(Count(QStringLiteral("SELECT print_count FROM tp_print WHERE tp_print_id = %1").arg(group)), 1);
      EXPECT_EQ(PrintCount(main), 1);
      EXPECT_EQ(PrintCount(second), 1);
    } else {
      // Printed on one side, only page 1 belongs to the cheque tray, so the rest starts at page 2
      // and not at 3 as in duplex.
      EXPECT_EQ(all, (QStringList{chequeName + "|1", chequeName + "|2-" + QString::number(pages)}));
      EXPECT_EQ(PrintCount(cheque), 1);
    }
    // Each printed job of the killed run and of this one once: no tag twice.
    QSet<QString> tags;
    for (const QString& line : next.Taken()) tags.insert(line.section(u'|', 2));
    // A job sent again under its old tag would make the set smaller than the list.
    EXPECT_EQ(tags.size(), all.size());
    const TNyomdaJournal journal(dir.filePath("data/nyomda"), handler->DatabaseIdentity());
    // The journal of an item is removed once the item is printed and marked, so a clean finish
    // leaves the folder empty.
    EXPECT_TRUE(QDir(journal.Folder()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(journal.Problems().isEmpty());
    SetDataFolder(QString());
  }
}

// A journal that cannot be trusted, of each kind, where the invoice's
// journal stands (or loose where an earlier version kept its journals): no
// job goes and the operator is shown its path and what it is; No leaves it
// and prints nothing, Yes discards it and the invoice prints once.
TEST_F(NyomdaFormTest, AnUnsoundJournalIsNamedAndOnlyTheOperatorDiscardsIt) {
  const int id = Invoice(1);
  const QString database = handler->DatabaseIdentity();
  ASSERT_FALSE(database.isEmpty());
  const TNyomdaJournal journal(DataFolder() + QStringLiteral("/nyomda"), database);
  const QString item = QStringLiteral("invoice %1").arg(id);
  const QString path = journal.PathOf(item);
  const auto write = [](const QString& at, const QByteArray& bytes) {
    QFile f(at);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  // A well-formed journal with job 0 still being sent. The truncated, foreign and misplaced cases
  // are made from it, so each of them is wrong in one respect only.
  const QByteArray sound = QStringLiteral("{\"database\":\"%1\",\"item\":\"%2\",\"jobs\":{\"0\":{\"tag\":\"ledvik-1\","
                                          "\"state\":\"sending\"}}}")
                               .arg(database, item)
                               .toUtf8();
  const QString loose = DataFolder() + QStringLiteral("/nyomda/print-0123456789abcdef.json");
  // plant puts the bad entry in place, at is the path the question must show, and what is the
  // phrase that must describe it.
  struct Case {
    const char* name;
    std::function<void()> plant;
    QString at;
    const char* what;
  } const cases[] = {
      {"truncated", [&] { write(path, sound.left(sound.size() - 9)); }, path, "sérült vagy csonka napló"},
      {"empty", [&] { write(path, QByteArray()); }, path, "üres fájl"},
      {"garbage", [&] { write(path, QByteArray("\x00\xff\x13 nem napló", 14)); }, path, "sérült vagy csonka napló"},
      {"an array", [&] { write(path, "[0, 1]"); }, path, "nem napló"},
      {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside"))); }, path, "hanem mappa"},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }, path, "FIFO"},
      {"another database's", [&] { write(path, QByteArray(sound).replace(database.toUtf8(), "masik:3306/radius")); },
       path, "egy másik adatbázis naplója (masik:3306/radius)"},
      {"another item's", [&] { write(path, QByteArray(sound).replace(item.toUtf8(), "invoice 7")); }, path,
       "egy másik tétel naplója (invoice 7)"},
      {"an earlier version's", [&] { write(loose, sound); }, loose, "korábbi programváltozat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears whatever the case before left, which may be a folder or a FIFO rather than a file.
    QDir(DataFolder() + QStringLiteral("/nyomda")).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(journal.Folder()));
    // The case before ended with the invoice printed, so its count is set back or Prepare would
    // pass it over.
    db->Exec(QStringLiteral("UPDATE inv_main_extra SET print_count = 0 WHERE inv_main_id = %1").arg(id));
    printer.entries.clear();
    c.plant();
    // The first question is answered No and later ones Yes, so the second Print below is the one
    // that discards the journal.
    test::MessageBoxRecorder boxes({false}, true);  // keep it
    auto form = Form();
    Prepare(*form);
    Print(*form, 1);
    EXPECT_TRUE(printer.entries.isEmpty());
    EXPECT_EQ(PrintCount(id), 0);
    EXPECT_EQ(form->RunState(), TNyomdaForm::Idle);
    const QStringList asked = boxes.Texts(BoxKind::Question);
    ASSERT_EQ(asked.size(), 1) << boxes.Texts().join('|').toStdString();
    EXPECT_TRUE(asked[0].contains(QDir::toNativeSeparators(c.at))) << asked[0].toStdString();
    EXPECT_TRUE(asked[0].contains(QString::fromUtf8(c.what))) << asked[0].toStdString();
    EXPECT_FALSE(asked[0].contains("nyomtató feladatai")) << asked[0].toStdString();
    struct stat st {};
    // lstat looks at the entry itself without opening it, so the same check serves files, the
    // folder and the FIFO.
    EXPECT_EQ(::lstat(QFile::encodeName(c.at).constData(), &st), 0) << "kept";
    // Discarded, the invoice prints once.
    boxes.Clear();
    // No new Prepare is needed: refusing to discard the journal left the invoice in its list.
    Print(*form, 1);
    EXPECT_EQ(printer.entries.size(), 1) << boxes.Texts().join('|').toStdString();
    EXPECT_EQ(PrintCount(id), 1);
    EXPECT_NE(::lstat(QFile::encodeName(c.at).constData(), &st), 0) << "discarded";
    EXPECT_TRUE(journal.Problems().isEmpty());
  }
}

// The journal is the database's whatever text the login typed for its
// server: a job a copy logged in through "localhost" journalled as taken is
// not printed again by one logged in through the address.
TEST_F(NyomdaFormTest, AJournalIsTheDatabasesWhateverTheLoginTyped) {
  test::MessageBoxRecorder boxes({}, true);
  const int id = Invoice(1);
  TMySQLConnection local;
  local.SetDatabaseName(db->name());
  local.SetDirectPort(test::TestServer().port);
  ASSERT_TRUE(local.Connect(QStringLiteral("localhost"), test::TestServer().user, test::TestServer().password,
                            test::TestServer().port, false))
      << local.LastError().toStdString();
  // The rest of the test depends on this: both ways of logging in must give the same identity, or
  // the form would not find the journal written below.
  ASSERT_EQ(DatabaseIdentity(local), handler->DatabaseIdentity());
  TNyomdaJournal other(DataFolder() + QStringLiteral("/nyomda"), DatabaseIdentity(local));
  const QString item = QStringLiteral("invoice %1").arg(id);
  // A job is journalled as being sent before it can be journalled as taken. Job 0 is the only job
  // of this one-page invoice.
  ASSERT_FALSE(other.Sending(item, 0).isEmpty());
  ASSERT_TRUE(other.Sent(item, 0));
  auto form = Form();
  Prepare(*form);
  Print(*form, 1);
  EXPECT_TRUE(printer.entries.isEmpty()) << boxes.Texts().join('|').toStdString();
  // Nothing goes to the printer, yet the invoice is marked: the run only completes what the
  // journal shows as already printed, then removes the journal.
  EXPECT_EQ(PrintCount(id), 1);
  EXPECT_FALSE(QFile::exists(other.PathOf(item)));
}

// The DISABLED_ prefix makes GoogleTest pass over it unless disabled tests are asked for.
TEST_F(NyomdaFormTest, DISABLED_Screenshot) {
  const QString dir = qEnvironmentVariable("LEDVIK_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;  // taken only when asked for
  test::MessageBoxRecorder boxes({}, true);
  // Gives a varied picture: three customers in turn, payment alternating between 0 and 1, and item
  // counts of 1, 21, 41 and 61.
  for (int i = 0; i < 12; ++i) Invoice(1 + i % 3, 0, i % 2, 3100, 1 + (i % 4) * 20);
  auto form = Form();
  form->btnPrepareClick();
  // The timer's steps are made by hand instead of with RunToIdle, so the window is caught after
  // seven of them; stopping the timer keeps it there for the picture.
  for (int t = 0; t < 7; ++t) form->tProgressTimer();
  form->tProgress->stop();
  EXPECT_TRUE(form->grab().save(QDir(dir).filePath("nyomda-preparation.png")));
}

}  // namespace
