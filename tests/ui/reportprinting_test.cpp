// Printing through the recording printer: the printer status sequences of
// the retry routine (waiting until cancelled, paper out without a box, toner
// low printing, the no-wait mode), the cheque shifts by the stored positions
// and the print profiles with their chooser, and the pictures put into report
// objects.
#include "ui/ReportPrinting.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <deque>

#include "core/PrintStatus.h"
#include "core/SystemSettings.h"
#include "core/WaitWindows.h"
#include "platform/print/RecordingPrintTarget.h"
#include "ui/PrintProfileForm.h"
#include "ui/ReportPictures.h"
#include "tests/support/InvoiceFixtures.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/QtPrinters.h"

using namespace ledvik;
using print::PrinterState;
namespace status = print::status;

namespace {

// The retry box as the operator handles it: the box numbered cancelAt (from
// 1) is closed with "Megszakítás", every other one runs out.
class ScriptedBoxes : public WaitWindows {
 public:
  // Returns at once, so no test waits for a real box. The expectations run for every box, which
  // means a retry that asks for other seconds, weight or button fails in whichever test shows it.
  void ShowWaitMsgBox(const QString& message, int seconds, bool bold, const QString& button) override {
    ++shown;
    texts << message;
    EXPECT_EQ(seconds, 3);
    EXPECT_TRUE(bold);
    EXPECT_EQ(button, "Megszakítás");
  }
  // A box counts as closed the moment it was shown, so a caller that polls for its end goes
  // straight on to the timed-out question.
  bool WaitMsgBoxOpen() const override { return false; }
  // False is the operator's cancel. With cancelAt at 4, boxes 1 to 3 report that they ran out and
  // the fourth does not; with the default 0 no shown box matches, as shown is already 1 for the
  // first.
  bool WaitMsgBoxTimedOut() const override { return shown != cancelAt; }
  bool ShowWait(const QString&) override { return true; }

  int cancelAt = 0;
  int shown = 0;
  QStringList texts;
};

// A one-page report and the printer's states in the order it is asked.
class PrintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings = test::FixtureSettings();
    SetSharedSettings(settings.get());
    SetPrintTarget(&printer);
    SetWaitWindows(&boxes);
    // The 30 is the queue wait in milliseconds that the tests below measure with a timer, so their
    // bounds of 30 and 2 * 30 have to change together with it.
    SetPrintWaits({30, 0, 1});
    // Each read takes the front state and drops it unless it is the last: {Waiting, Ready} answers
    // Waiting once and Ready from then on. An empty list reads as ready with no jobs, so a test
    // that sets no states meets a printer that is free.
    SetPrinterStateReader([this](const QString&) {
      ++reads;
      PrinterState s{status::Ready, 0, {}, {}};
      if (!states.empty()) {
        s = states.front();
        if (states.size() > 1) states.pop_front();
      }
      return s;
    });
  }
  // The setters keep hooks outside the fixture that point into its members, the reader through its
  // captured this. They must be cleared before the fixture is destroyed, or the next test could
  // reach a dead printer or dead settings.
  void TearDown() override {
    SetSharedSettings(nullptr);
    SetPrintTarget(nullptr);
    SetWaitWindows(nullptr);
    SetPrintWaits({});
    SetPrinterStateReader({});
    SetPrinterPaperSource(-1);
  }
  // The band height of 2000 is more than the page height of 1123, so no two bands share a page and
  // Pages(3) gives three pages. Every band carries the same memo.
  static report::ReportTemplate Pages(int count) {
    report::ReportTemplate t;
    t.name = "PROBA";
    report::Band b;
    b.name = "DetailData1";
    b.type = report::BandType::DetailData;
    b.height = 2000;  // one band fills a page
    report::ReportObject memo;
    memo.name = "MemoPage";
    memo.geometry = QRectF(0, 0, 100, 20);
    memo.text = "oldal";
    b.objects << memo;
    for (int i = 0; i < count; ++i) t.bands << b;
    t.page.size = QSizeF(794, 1123);
    return t;
  }
  int Print(report::Report& report, bool twoSided = false, const QString& pages = {}) {
    return PrintReportWithRetry(report, 1, twoSided, pages);
  }

  std::unique_ptr<TSystemSettings> settings;
  print::RecordingPrintTarget printer;
  ScriptedBoxes boxes;
  std::deque<PrinterState> states;  // the last one stays
  int reads = 0;
};

// The second number is the queue length, which the waiting tests count down: State(0, 2) is a
// printer with two jobs still ahead.
PrinterState State(int s, int jobs = 0) { return {s, jobs, {}, {}}; }

}  // namespace

TEST(PrinterErrors, TheTransientStatesAreRetried) {
  for (int s : {1024, 2048, 8192, 16384, 32768, 65536}) EXPECT_TRUE(IsRetryablePrinterError(s)) << s;
  // 1024 alone is retried but 1024 | 16 is not: a transient bit does not excuse another error
  // reported beside it, so testing for a single set bit would not be enough.
  for (int s : {0, 1, 2, 8, 16, 128, 512, 4096, 131072, 262144, 1024 | 16}) EXPECT_FALSE(IsRetryablePrinterError(s)) << s;
}

TEST_F(PrintingTest, WaitingPrinterAsksAgainUntilTheOperatorCancels) {
  // The only state stays in front for ever, so the printer never gets ready and it is the fourth
  // box's answer that ends the attempts. The status of the last read is returned, and no job was
  // handed over.
  states = {State(status::Waiting)};
  boxes.cancelAt = 4;
  report::Report report(Pages(1));
  EXPECT_EQ(Print(report), status::Waiting);
  EXPECT_EQ(boxes.shown, 4);
  EXPECT_TRUE(printer.entries.isEmpty());
  ASSERT_FALSE(boxes.texts.isEmpty());
  EXPECT_EQ(boxes.texts.front(),
            "A nyomtatási kísérlet sikertelen volt (hiba: Nyomtató várakozik).\r\n\r\nA program pár másodperc múlva "
            "automatikusan újrapróbálkozik. Ha meg kívánja szakítani a nyomtatást, nyomja meg a \"Megszakítás\" gombot!");
}

TEST_F(PrintingTest, StatusSequences) {
  struct Case {
    const char* name;
    std::deque<PrinterState> states;
    QList<int> handover;  // what the printer answers the jobs
    int expected;
    int boxes;
    int printed;
  };
  // A case lists the states read, the printer's answers to jobs, then the expected result, boxes
  // and jobs. Toner low comes back as Ready with one job, because it is a warning and not a
  // failure. A refused job still counts as printed 1, since the recorder enters it even when it
  // answers with an error.
  const Case cases[] = {
      {"paper out: at once, no box", {State(status::PaperOut)}, {}, status::PaperOut, 0, 0},
      {"toner low prints", {State(status::TonerLow)}, {}, status::Ready, 0, 1},
      {"waiting twice, then ready", {State(status::Waiting), State(status::Waiting), State(status::Ready)}, {},
       status::Ready, 2, 1},
      {"warming up, then a jam", {State(status::WarmingUp), State(status::PaperJam)}, {}, status::PaperJam, 1, 0},
      // Read again after the job: the paper ran out meanwhile.
      {"paper out after printing", {State(status::Ready), State(status::PaperOut)}, {}, status::PaperOut, 0, 1},
      {"the printer refuses the job", {State(status::Ready)}, {status::NotAvailable}, status::NotAvailable, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One fixture serves all the cases, so states, entries, answers and the box count are set anew
    // for each; a leftover entry or box would spoil the next case's counts. cancelAt stays 0, so
    // no box here is cancelled.
    states = c.states;
    printer.entries.clear();
    printer.statuses = c.handover;
    boxes.shown = 0;
    report::Report report(Pages(1));
    EXPECT_EQ(Print(report), c.expected);
    EXPECT_EQ(boxes.shown, c.boxes);
    EXPECT_EQ(printer.entries.size(), c.printed);
  }
}

TEST_F(PrintingTest, PrintsWhenTheQueueEmptiesOrItsTimeIsUp) {
  // Two jobs ahead, then an empty queue: the job waits for them.
  states = {State(0, 2), State(0, 2), State(0, 1), State(0, 0)};
  report::Report report(Pages(1));
  EXPECT_EQ(Print(report), status::Ready);
  EXPECT_EQ(printer.entries.size(), 1);
  // The reads give 2, 2, 1 and 0 jobs in turn, so the empty queue is first seen on the fourth
  // read. More reads are allowed, as the last state repeats.
  EXPECT_GE(reads, 4);
  // A queue that never empties holds each wait for its time, then prints.
  states = {State(0, 3)};
  printer.entries.clear();
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(Print(report), status::Ready);
  // The queue is waited for twice, 30 ms each time, so a print behind a stuck queue takes at least
  // 60 ms. There is no upper bound, because a slow machine may take longer.
  EXPECT_GE(t.elapsed(), 2 * 30);
  EXPECT_EQ(printer.entries.size(), 1);
}

TEST_F(PrintingTest, NoWaitModeReturnsOnceTheJobIsHandedOver) {
  settings->GetSetting("printer_no_wait_for_jobs").SetBoolean(true);
  // The same stuck queue as in the waiting test. If the mode still waited for it, the elapsed time
  // would reach 30 ms and the check below would fail.
  states = {State(0, 3)};
  report::Report report(Pages(1));
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(Print(report), status::Ready);
  EXPECT_LT(t.elapsed(), 30);
  EXPECT_EQ(reads, 2);  // the status before and after: the queue is not asked
  EXPECT_EQ(printer.entries.size(), 1);
}

TEST_F(PrintingTest, PagesTwoSidedAndTrayGoToTheJob) {
  report::Report report(Pages(3));
  SetPrinterPaperSource(2);
  EXPECT_EQ(Print(report, true, "2-"), status::Ready);
  ASSERT_EQ(printer.entries.size(), 1);
  const auto& e = printer.entries.front();
  // The range counts pages from 1 and the job from 0: "2-" of three pages means pages 2 and 3,
  // recorded as 1 and 2.
  EXPECT_EQ(e.pages, QList<int>({1, 2}));
  EXPECT_TRUE(e.job.duplex);
  EXPECT_EQ(e.job.tray, 2);
  EXPECT_EQ(e.job.title, "PROBA");
  // The job went out as duplex, yet the two-sided flag reads false afterwards: the request must
  // not linger for the next print.
  EXPECT_FALSE(PrintTwoSided());
}

// A job's tag rides in its title, and the printer finds the job again by it:
// one it took, not a tag it never saw.
TEST_F(PrintingTest, AJobIsFoundAgainByTheTagInItsTitle) {
  report::Report report(Pages(1));
  SetPrintJobTag(QStringLiteral("ledvik-proba-1"));
  EXPECT_EQ(Print(report), status::Ready);
  // TearDown does not reset the tag, so the test does it itself. The second job then shows that
  // the title is the report's name alone.
  SetPrintJobTag(QString());
  EXPECT_EQ(Print(report), status::Ready);
  ASSERT_EQ(printer.entries.size(), 2);
  EXPECT_EQ(printer.entries[0].job.title, "PROBA ledvik-proba-1");
  EXPECT_EQ(printer.entries[1].job.title, "PROBA");
  // The comparison with a filled optional tells a definite yes or no from an empty answer, which
  // would match neither line.
  EXPECT_EQ(printer.tookJob(QString(), QStringLiteral("ledvik-proba-1")), std::optional<bool>(true));
  EXPECT_EQ(printer.tookJob(QString(), QStringLiteral("ledvik-proba-2")), std::optional<bool>(false));
}

// A report that builds no page is no print, whatever the printer says.
TEST_F(PrintingTest, AReportThatCannotBePreparedIsNotPrinted) {
  report::ReportTemplate nothing;
  nothing.name = "URES";
  report::Report report(nothing);
  // The template has no bands and the build shows none, so no page comes about. The printer would
  // read as ready here, hence the error comes from preparing the report, and it must not lead to a
  // retry box.
  report.setManualBuild([](report::ReportRun&) {});
  EXPECT_EQ(Print(report), status::Error);
  EXPECT_TRUE(IsPrintError(status::Error));
  EXPECT_TRUE(printer.entries.isEmpty());
  EXPECT_EQ(boxes.shown, 0);
}

namespace {

// The cheque objects of the cheque templates, each at (100, 100).
report::ReportTemplate ChequeObjects() {
  report::ReportTemplate t;
  report::Band b;
  b.name = "Csekk";
  b.type = report::BandType::PageFooter;
  QStringList names = {"Memo52", "Memo55", "Memo56", "Memo57", "Memo62", "Memo64", "Memo66", "Memo74", "Memo85",
                       "Memo86", "Memo90", "MemoFM", "MemoFM2", "Picture3", "Csekk1", "Csekk4", "Csekk13"};
  for (const QString& n : names) {
    report::ReportObject o;
    o.name = n;
    // Picture3 alone becomes a picture; the barcode and QR tests rely on the memos not being one.
    // The two MemoFM objects start hidden so that a test can see them being switched on. Memo90 is
    // there as an object that must stay put.
    o.kind = n.startsWith("Picture") ? report::ObjectKind::Picture : report::ObjectKind::Memo;
    o.geometry = QRectF(100, 100, 300, 20);
    o.visible = !n.startsWith("MemoFM");
    b.objects << o;
  }
  t.bands << b;
  return t;
}

// The starting corner is taken off, so the result is the shift itself. A missing object records a
// failure and gives a far-off point that no expectation matches, which lets the test go on without
// touching null.
QPointF At(report::ReportTemplate& t, const char* name) {
  const report::ReportObject* o = t.object(name);
  if (!o) ADD_FAILURE() << "no object " << name;
  return o ? o->geometry.topLeft() - QPointF(100, 100) : QPointF(-1e6, -1e6);
}

}  // namespace

class ChequeShiftTest : public PrintingTest {
 protected:
  void SetUp() override {
    // The base has to run first, because it creates the settings filled here. The pairs differ
    // from each other, so a sum shows which shifts went into it.
    PrintingTest::SetUp();
    for (const auto& [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"SzolgCsekkShiftX", "3"}, {"SzolgCsekkShift", "-2"}, {"SzolgCsekkShiftMB", "10"},
             {"SzolgCsekkShiftMBY", "20"}, {"SzolgCsekkShiftMegbizoNevX", "-5"}, {"SzolgCsekkShiftMegbizoNevY", "7"},
             {"SzolgPostShiftX", "40"}, {"SzolgPostShiftY", "50"}})
      settings->GetSetting(key).SetValue(value);
    // Profiles are numbered from 1 when applied, so number 2 is profiles[1]; 0 stands for the
    // stored positions set above. The first name holds a comma and quotes, which must come back
    // unchanged in the chooser's list.
    std::vector<TCsekkPrintProfile> profiles(2);
    profiles[0].Name = "Irodai HP, \"A\" tálca";
    profiles[0].CsekkShiftX = 1;
    profiles[0].CsekkShiftY = 1;
    profiles[1].Name = "Raktár";
    profiles[1].CsekkShiftX = 8;
    profiles[1].CsekkShiftY = 9;
    profiles[1].CsekkShiftMB = 1;
    profiles[1].CsekkShiftMBY = 2;
    profiles[1].CsekkShiftMegbizoNevX = 3;
    profiles[1].CsekkShiftMegbizoNevY = 4;
    settings->SetChequePrintProfiles(&profiles);
  }
  // Answers the chooser when it shows: the entry to pick (-1 none), or
  // "Alapértelmezett".
  void AnswerChooser(int entry, bool defaultButton = false) {
    // This only queues the answer. The zero timer fires when the chooser's own event loop runs, so
    // AnswerChooser must be called before the profile is applied, once for each chooser expected.
    QTimer::singleShot(0, [this, entry, defaultButton] {
      auto* form = qobject_cast<TPrintProfileForm*>(QApplication::activeModalWidget());
      ASSERT_NE(form, nullptr);
      ++choosersShown;
      chooserItems.clear();
      for (int i = 0; i < form->cbProfiles->count(); ++i) chooserItems << form->cbProfiles->itemText(i);
      if (defaultButton) return form->btnDefaultProfile->click();
      if (entry < 0) {
        form->btnProfileSelect->click();  // nothing chosen: a warning, the chooser stays
        // Entry 0 is the default, so index 1 is the first stored profile; the click after the
        // branches confirms it.
        form->cbProfiles->setCurrentIndex(1);
      } else {
        form->cbProfiles->setCurrentIndex(entry);
      }
      form->btnProfileSelect->click();
    });
  }

  int choosersShown = 0;
  QStringList chooserItems;
};

TEST_F(ChequeShiftTest, DefaultPositionsMoveTheChequeFields) {
  auto t = ChequeObjects();
  // The true keeps the chooser away although the index is -1, and the stored positions are used,
  // which is reported as 0.
  EXPECT_EQ(ApplyCsekkPrintProfile(t, 1, true, -1), 0);
  EXPECT_EQ(At(t, "Memo62"), QPointF(3, -2));
  EXPECT_EQ(At(t, "Memo85"), QPointF(3, -2));
  // The shifts add up: 3 + 10 across and -2 + 20 down. For Memo56 it is 3 - 5 and -2 + 7.
  EXPECT_EQ(At(t, "Memo55"), QPointF(13, 18));   // and the payer identifier's shift
  EXPECT_EQ(At(t, "Memo56"), QPointF(-2, 5));    // and the payer data's shift
  EXPECT_EQ(At(t, "Memo64"), QPointF(-2, 5));
  EXPECT_EQ(At(t, "Memo74"), QPointF(40, 50));   // the postal address
  // The base shift is not added here; with it the offset would be (13, 18).
  EXPECT_EQ(At(t, "MemoFM2"), QPointF(10, 20));
  EXPECT_EQ(At(t, "Memo90"), QPointF(0, 0));     // not a cheque field
  EXPECT_EQ(t.object("Memo52")->geometry.width(), 300);
  EXPECT_FALSE(t.object("MemoFM")->visible);
  // The newer cheque layout narrows the amount in words; the FM codes show when asked.
  settings->GetSetting("SzolgCsekkUj").SetBoolean(true);
  settings->GetSetting("SzolgCsekkShowFM").SetBoolean(true);
  // A fresh template is needed, since the shifts change the geometry in place and t has been moved
  // already.
  auto u = ChequeObjects();
  ApplyCsekkPrintProfile(u, 1, true, -1);
  EXPECT_EQ(u.object("Memo52")->geometry.width(), 200);
  EXPECT_TRUE(u.object("MemoFM")->visible);
  EXPECT_TRUE(u.object("MemoFM2")->visible);
  EXPECT_EQ(choosersShown, 0);
}

TEST_F(ChequeShiftTest, OtherPayModesMoveOnlyThePostalAddressAndNeverAsk) {
  auto t = ChequeObjects();
  // With pay mode 1 the same last two arguments open the chooser. No answer is queued here, so a
  // chooser that did open would block the test.
  EXPECT_EQ(ApplyCsekkPrintProfile(t, 0, false, -1), 0);
  EXPECT_EQ(At(t, "Memo74"), QPointF(40, 50));
  EXPECT_EQ(At(t, "Memo62"), QPointF(0, 0));
  EXPECT_EQ(choosersShown, 0);
}

TEST_F(ChequeShiftTest, AProfileByIndexOrFromTheChooser) {
  auto second = ChequeObjects();
  EXPECT_EQ(ApplyCsekkPrintProfile(second, 1, false, 2), 2);
  EXPECT_EQ(At(second, "Memo62"), QPointF(8, 9));
  // Profile 2 adds up like the stored positions: 8 + 1 and 9 + 2 here, 8 + 3 and 9 + 4 for Memo66.
  EXPECT_EQ(At(second, "Memo55"), QPointF(9, 11));
  EXPECT_EQ(At(second, "Memo66"), QPointF(11, 13));
  EXPECT_EQ(At(second, "Memo74"), QPointF(40, 50));  // postal positions are the stored ones
  EXPECT_EQ(choosersShown, 0);

  // Created before the chooser opens, so that the warning about the missing choice is caught for
  // the check below.
  test::MessageBoxRecorder warnings;
  AnswerChooser(-1);
  auto first = ChequeObjects();
  EXPECT_EQ(ApplyCsekkPrintProfile(first, 1, false, -1), 1);
  EXPECT_EQ(choosersShown, 1);
  EXPECT_EQ(chooserItems, QStringList({"Alapértelmezett", "Irodai HP, \"A\" tálca", "Raktár"}));
  EXPECT_EQ(warnings.Texts(BoxKind::Warning), QStringList({"Válasszon ki egy profilt!"}));
  EXPECT_EQ(At(first, "Memo62"), QPointF(1, 1));

  for (bool button : {true, false}) {
    SCOPED_TRACE(button ? "the default button" : "the default entry");
    AnswerChooser(0, button);
    auto defaults = ChequeObjects();
    EXPECT_EQ(ApplyCsekkPrintProfile(defaults, 1, false, -1), 0);
    EXPECT_EQ(At(defaults, "Memo62"), QPointF(3, -2));
  }
  auto zero = ChequeObjects();
  EXPECT_EQ(ApplyCsekkPrintProfile(zero, 1, false, 0), 0);
  EXPECT_EQ(At(zero, "Memo62"), QPointF(3, -2));
  // One chooser for the first profile and two from the loop; the explicit indexes 2 and 0 opened
  // none.
  EXPECT_EQ(choosersShown, 3);
}

TEST_F(ChequeShiftTest, Tc51CodesMoveByTheirOwnPositions) {
  for (const auto& [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
           {"SzolgCsekkTC51QRCodeX", "1"}, {"SzolgCsekkTC51QRCodeY", "2"}, {"SzolgCsekkTC51FVX", "3"},
           {"SzolgCsekkTC51FVY", "4"}, {"SzolgCsekkTC51OCRX", "5"}, {"SzolgCsekkTC51OCRY", "6"},
           {"SzolgCsekkTC51OCR2X", "7"}, {"SzolgCsekkTC51OCR2Y", "8"}, {"SzolgCsekkTC51FMCodeX", "9"},
           {"SzolgCsekkTC51FMCodeY", "10"}})
    settings->GetSetting(key).SetValue(value);
  auto t = ChequeObjects();
  // Called directly, this moves the code fields alone: Memo62 stays at (0, 0) although the fixture
  // stores a shift of (3, -2) for it. Csekk4 and Csekk13 share one pair of positions, while Csekk1
  // has its own.
  ShiftChequeLayout(t, StoredChequeShifts(*settings));
  EXPECT_EQ(At(t, "Picture3"), QPointF(1, 2));
  EXPECT_EQ(At(t, "Memo57"), QPointF(3, 4));
  EXPECT_EQ(At(t, "Csekk4"), QPointF(5, 6));
  EXPECT_EQ(At(t, "Csekk13"), QPointF(5, 6));
  EXPECT_EQ(At(t, "Csekk1"), QPointF(7, 8));
  EXPECT_EQ(At(t, "MemoFM2"), QPointF(9, 10));
  EXPECT_EQ(At(t, "Memo62"), QPointF(0, 0));
  // The printing house's invoice positions are the settings ending in "Nyomda".
  settings->GetSetting("SzolgPostShiftCsekkXNyomda").SetValue("11");
  settings->GetSetting("SzolgPostShiftXNyomda").SetValue("12");
  const TInvoiceLayoutShifts house = StoredInvoiceShifts(*settings, true);
  EXPECT_EQ(house.chequePostal.x, 11);
  EXPECT_EQ(house.postal.x, 12);
}

TEST_F(PrintingTest, BarcodeAndChequeQrGoIntoPictures) {
  auto t = ChequeObjects();
  PutBarcodeByName(t, "2024000117", "Picture3", false);
  EXPECT_FALSE(t.object("Picture3")->symbol.isNull());
  PutBarcodeByName(t, "2024000117", "Memo55", false);  // not a picture
  EXPECT_TRUE(t.object("Memo55")->symbol.isNull());
  settings->GetSetting("HideBarcodes").SetValue("1");
  auto hidden = ChequeObjects();
  PutBarcodeByName(hidden, "2024000117", "Picture3", false);
  EXPECT_TRUE(hidden.object("Picture3")->symbol.isNull());
  // The last argument draws the barcode in spite of HideBarcodes. MakeCode128Image below does not
  // heed that setting either.
  PutBarcodeByName(hidden, "2024000117", "Picture3", true);
  EXPECT_FALSE(hidden.object("Picture3")->symbol.isNull());
  EXPECT_FALSE(MakeCode128Image("2024000117", 148, 33).isNull());

  auto qr = ChequeObjects();
  // HideBarcodes is still on at this point, so the QR code does not depend on it; tc51_enabled is
  // what switches it off further down.
  PutChequeQrCode(qr, "TESZT NEM ERVENYES 0123");
  ASSERT_FALSE(qr.object("Picture3")->symbol.isNull());
  const QSizeF modules = qr.object("Picture3")->symbol.extent;
  EXPECT_EQ(modules.width(), modules.height());
  settings->GetSetting("tc51_enabled").SetBoolean(false);
  auto off = ChequeObjects();
  PutChequeQrCode(off, "TESZT NEM ERVENYES 0123");
  EXPECT_TRUE(off.object("Picture3")->symbol.isNull());
  // The bytes begin like a bitmap but hold no image, so the picture must stay empty, both as
  // symbol and as image.
  PutPictureFromStream(off, QByteArray("BM..."));
  EXPECT_TRUE(off.object("Picture3")->symbol.isNull());
  EXPECT_TRUE(off.object("Picture3")->image.isNull());
}
