// The settings window on the real server: the save rules of its special keys,
// the ordered check that stops a save, a close that keeps bad edits open, the
// source account in use, the late-interest text and the font installer.
#include "ui/InvSettingsForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdlib>

#include "core/FontInstaller.h"
#include "core/PrintStatus.h"
#include "core/ReportTemplateStore.h"
#include "data/invoices/IncomingInvoice.h"
#include "platform/print/RecordingPrintTarget.h"
#include "ui/ReportPrinting.h"
#include "core/SystemSettings.h"
#include "core/db/SqlBuilder.h"
#include "data/MySQLHandler.h"
#include "tests/support/CupsQueue.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/PdfText.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"
#include "tests/ui/MemoryUserValues.h"

using namespace ledvik;

namespace {

// The fields the save checks, in the order it checks them.
const QStringList kChecked = {"edReconPrice",     "edSzolgSuspendValue", "edRemindPrice",     "edSzolgStaticIPValue",
                              "edVoip0Price",     "edVoip3Price",        "edvoip_tax_person", "edvoip_tax_company",
                              "edvoip_tax_person_max", "edvoip_tax_company_max", "edfizmodprice0", "edfizmodprice1",
                              "edfizmodprice2",   "edfizmodprice3",      "edszlamodprice0",   "edszlamodprice1",
                              "edszlamodprice2",  "edinvtermprice3",     "edinvtermprice6",   "edinvtermprice12",
                              "edtc51_counter"};

// Runs the window against a real database. SetUp builds settings, then the handler that points to
// them, then the window that works through the handler; the tests type into controls, press the
// handlers directly and read the table back.
class InvSettingsFormTest : public test::SharedDatabaseTest<test::CreateProgramSchema> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    // GoogleTest still calls TearDown after a skipped or failed SetUp, so returning here leaves
    // form null, and TearDown checks for that.
    if (IsSkipped() || HasFatalFailure()) return;
    // Rows left by an earlier test would change what the window loads, so the accounts and the
    // keys these tests judge start out missing.
    db->Exec("DELETE FROM bejovo_torzsadatok");
    for (const char* key : {"SzolgSuspendKind", "SzolgSuspendValue", "fizmodprice0", "invtermprice3", "tc51_counter",
                            "tc51_enabled", "default_bejovo_adatok", "SzolgCim1"})
      db->Exec(Sql("DELETE FROM settings WHERE param_name = %1", {SqlText(key)}).text());
    settings = std::make_unique<TSystemSettings>(&conn);
    // The printed test page is later searched for this name.
    settings->SetCompanyValue("CompanyName", "Hálózat Kft.", true);
    handler = std::make_unique<TMySQLHandler>(&conn, settings.get());
    form = new TInvSettingsForm(*handler);
    form->show();  // loads
  }
  void TearDown() override {
    if (form) {
      // The button is off after a load and after a save, so switching it off presents the window
      // as unedited and the close has no reason to ask about saving.
      form->btnSave->setEnabled(false);
      form->close();
    }
    // The handler holds a raw pointer to settings, so it goes while settings still exists.
    handler.reset();
  }
  // Reads the table directly instead of asking settings, so a value that was changed in memory but
  // never written does not pass.
  QString Stored(const QString& key) const {
    return db->Scalar(Sql("SELECT param_value FROM settings WHERE param_name = %1", {SqlText(key)}).text());
  }
  void Type(const QString& control, const QString& text) { form->Edit(control)->setText(text); }
  // Every checked field valid, so that a test changes only what it means to.
  void AllValid() {
    for (const QString& c : kChecked) Type(c, "0");
  }
  // Control takes a setting key, while Edit takes the name of the control. The cast is unchecked,
  // so the key must belong to a combo box here, and to a check box in the next helper.
  QComboBox* Combo(const char* key) const { return static_cast<QComboBox*>(form->Control(key)); }
  QCheckBox* Check(const char* key) const { return static_cast<QCheckBox*>(form->Control(key)); }

  std::unique_ptr<TSystemSettings> settings;
  std::unique_ptr<TMySQLHandler> handler;
  test::MemoryUserValues values;
  // Not owned by a smart pointer. A test that lets the window close must set this to null, or
  // TearDown would use it again.
  TInvSettingsForm* form = nullptr;
};

TEST_F(InvSettingsFormTest, EveryControlNamesAKeyOfTheStore) {
  QStringList keys;
  // Both sides are lower-cased, so a key may differ from the store in letter case but not in
  // spelling.
  for (const QString& k : TSystemSettings::SettingKeys()) keys << k.toLower();
  for (const TSettingField& f : InvSettingsFields()) {
    EXPECT_TRUE(keys.contains(QString::fromLatin1(f.key).toLower())) << f.key;
    EXPECT_NE(form->findChild<QWidget*>(SettingControlName(f)), nullptr) << f.key;
  }
  EXPECT_EQ(form->pcMain->count(), 11);
  EXPECT_FALSE(form->btnSave->isEnabled());
}

// Saves one key per case and compares the text that reaches the table. The same window serves all
// the cases, so LoadSettings at the top of the loop replaces the edits of the case before.
TEST_F(InvSettingsFormTest, SpecialKeysSaveByTheirRules) {
  struct Case {
    const char* key;
    const char* stored;    // before the window loads; nullptr: no row
    const char* suspend;   // the suspension item chosen, nullptr: as loaded
    const char* control;
    const char* typed;
    const char* expected;  // in the table after "Ment"
  };
  // A stored kind of 2 is shown as the monthly item and written back as 4. The value 12,7 loses
  // its fraction when the kind is a percentage, giving 12, but keeps it, comma included, for the
  // daily cost. The price "1 500,5" loses its space and gets a decimal point: 1500.5.
  const Case cases[] = {
      {"SzolgSuspendKind", "2", nullptr, nullptr, nullptr, "4"},
      {"SzolgSuspendValue", nullptr, "Havidíj százaléka", "edSzolgSuspendValue", "12,7", "12"},
      {"SzolgSuspendValue", nullptr, "Napi költsége van", "edSzolgSuspendValue", "12,7", "12,7"},
      {"fizmodprice0", nullptr, nullptr, "edfizmodprice0", "1 500,5", "1500.5"},
      {"invtermprice3", nullptr, nullptr, "edinvtermprice3", "-300", "-300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    if (c.stored) {
      db->Exec(Sql("REPLACE INTO settings (param_name, param_value) VALUES (%1, %2)", {SqlText(c.key), SqlText(c.stored)})
                   .text());
    }
    form->LoadSettings();
    if (QByteArray(c.key) == "SzolgSuspendKind") {
      EXPECT_EQ(Combo("SzolgSuspendKind")->currentText(), "Havi költsége van");
    }
    // AllValid also overwrites the field under test, so it has to come before the case's own text
    // is typed.
    AllValid();
    if (c.suspend) Combo("SzolgSuspendKind")->setCurrentText(QString::fromUtf8(c.suspend));
    if (c.control) Type(c.control, QString::fromUtf8(c.typed));
    // Called by hand, so that a case which types nothing of its own still goes through the change
    // handler before saving.
    form->edSzolgCim1Change();
    test::MessageBoxRecorder boxes;
    ASSERT_TRUE(form->btnSaveClick()) << boxes.Texts().join("|").toStdString();
    EXPECT_EQ(Stored(c.key), QString::fromUtf8(c.expected));
    EXPECT_FALSE(form->btnSave->isEnabled());
  }
  // No case after the third chooses another kind, so the unit is still an amount of money;
  // choosing the percentage must change the label at once, without a save.
  EXPECT_EQ(form->lbSuspendUnit->text(), "Ft (nettó)");
  Combo("SzolgSuspendKind")->setCurrentText("Havidíj százaléka");
  EXPECT_EQ(form->lbSuspendUnit->text(), "% (nettó)");
}

// The cases build on each other: the row is not reset between them, so each expected value is what
// the table holds after the saves so far.
TEST_F(InvSettingsFormTest, CounterIsWrittenOnlyWhileFrissitemIsTicked) {
  db->Exec("INSERT INTO settings (param_name, param_value) VALUES ('tc51_counter', '9000000')");
  struct Case {
    bool tc51;
    bool update;
    const char* typed;
    bool saved;
    const char* expected;
  };
  // With the update box off the save succeeds but 9000000 stays. With it on 9000100 is written.
  // The last two cases type text that is no number: with the cheque type off the save passes and
  // leaves the row alone, with it on the save is refused.
  const Case cases[] = {{true, false, "9000100", true, "9000000"},
                        {true, true, "9000100", true, "9000100"},
                        {false, true, "nem szám", true, "9000100"},  // off and not a number: left unchanged
                        {true, true, "nem szám", false, "9000100"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    form->LoadSettings();
    AllValid();
    Check("tc51_enabled")->setChecked(c.tc51);
    form->chkTc51CounterUpdate->setChecked(c.update);
    Type("edtc51_counter", c.typed);
    test::MessageBoxRecorder boxes;
    EXPECT_EQ(form->btnSaveClick(), c.saved);
    EXPECT_EQ(Stored("tc51_counter"), c.expected);
  }
}

// Makes every checked field bad, then repairs one per round in the order of kChecked. The message
// of round i therefore belongs to field i, which shows both the order of the check and that it
// stops at the first bad field.
TEST_F(InvSettingsFormTest, TheCheckStopsAtTheFirstBadFieldInOrder) {
  AllValid();
  for (const QString& c : kChecked) Type(c, "x");
  Type("edinvtermprice3", "3.5");  // a number, but no integer
  // The counter's text is not judged while this is off, so the last round would otherwise have no
  // error to report.
  Check("tc51_enabled")->setChecked(true);
  Type("edSzolgCim1", "Új cím");
  QStringList messages;
  for (int i = 0; i < kChecked.size(); ++i) {
    test::MessageBoxRecorder boxes;
    ASSERT_FALSE(form->btnSaveClick());
    ASSERT_EQ(boxes.Count(BoxKind::Error), 1);
    messages << boxes.Texts(BoxKind::Error).first();
    // The address is valid from the start; finding it in the table would mean that part of the
    // form was saved before the check ended.
    EXPECT_NE(Stored("SzolgCim1"), "Új cím") << "saved over a bad field";
    Type(kChecked[i], "0");
  }
  EXPECT_EQ(messages.first(), "A visszakapcsolás díja helytelenül van megadva!");
  // Index 10 is edfizmodprice0 and index 17 is edinvtermprice3, counted from 0 in kChecked.
  // Inserting a field in that list shifts these positions.
  EXPECT_EQ(messages[10], "Az \"Átutalás\" fizetési módra vonatkozó kedvezmény/díj értéke hibás!");
  EXPECT_EQ(messages[17], "A \"3 hónapos\" számlázási időszakra vonatkozó kedvezmény/díj értéke hibás!");
  EXPECT_EQ(messages.last(), "A TC51-es csekk következő sorszáma helytelenül van megadva!");
  // A set drops duplicates, so equal sizes mean that no two fields share a message.
  EXPECT_EQ(QSet<QString>(messages.begin(), messages.end()).size(), kChecked.size());
  test::MessageBoxRecorder boxes;
  EXPECT_TRUE(form->btnSaveClick());
  EXPECT_EQ(Stored("SzolgCim1"), "Új cím");
}

TEST_F(InvSettingsFormTest, ClosingOverABadFieldKeepsTheWindowAndItsEdits) {
  AllValid();
  Type("edSzolgCim1", "Másik cím");
  Type("edfizmodprice2", "sok");
  {
    // The scripted true answers the save question with yes. The save then meets the bad price, and
    // its failure has to cancel the close as well.
    test::MessageBoxRecorder boxes({true});
    EXPECT_FALSE(form->close());
    EXPECT_EQ(boxes.Texts(), QStringList({"Kívánja menteni a módosításokat?",
                                          "A \"Készpénz\" fizetési módra vonatkozó kedvezmény/díj értéke hibás!"}));
  }
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->Edit("edSzolgCim1")->text(), "Másik cím");
  // The refused close must not have written the valid address either.
  EXPECT_TRUE(Stored("SzolgCim1").isEmpty());
  Type("edfizmodprice2", "0");
  test::MessageBoxRecorder boxes({true});
  EXPECT_TRUE(form->close());
  // The window has accepted the close, so the pointer is dropped and TearDown does not close it a
  // second time.
  form = nullptr;
  EXPECT_EQ(Stored("SzolgCim1"), "Másik cím");
}

TEST_F(InvSettingsFormTest, TheSourceAccountInUseIsNotRemoved) {
  ASSERT_TRUE(handler->IncomingInvoice().AddSupplier("Fo szamla", "11111111-22222222", "", "OTPVHUHB", "Budapest"));
  ASSERT_TRUE(handler->IncomingInvoice().AddSupplier("Tartalék", "33333333-44444444", "", "GIBAHUHB", "Győr"));
  // The two accounts were added after the window had loaded, so the tab's show handler is run by
  // hand to bring them into the list. No default is stored at this point, hence the N/A.
  form->TabSheet31Show();
  EXPECT_EQ(form->Edit("edCurName")->text(), "N/A");
  ASSERT_EQ(form->cbTorzsAdatok->count(), 2);
  form->cbTorzsAdatok->setCurrentText("Fo szamla");
  EXPECT_EQ(form->Edit("edDetSwift")->text(), "OTPVHUHB");
  {
    test::MessageBoxRecorder boxes;
    // Makes the selected account the one in use: its name goes to the settings row and its number
    // to the current-account field.
    form->Button1Click();
    EXPECT_EQ(boxes.Texts(), QStringList{"Sikeres rögzítés!"});
  }
  EXPECT_EQ(Stored("default_bejovo_adatok"), "Fo szamla");
  EXPECT_EQ(form->Edit("edCurAccount")->text(), "11111111-22222222");
  {
    // Yes is scripted although no question is expected. If one were asked, the removal would be
    // confirmed and the row count below would drop from 2.
    test::MessageBoxRecorder boxes({true});
    form->btRemoveClick();
    EXPECT_EQ(boxes.Count(BoxKind::Question), 0);
    EXPECT_TRUE(boxes.Texts(BoxKind::Warning).first().startsWith("A kiválasztott elem jeleneleg használatban van."));
  }
  // Removed rows are recognised by their deleted mark; IFNULL makes a row without a mark count as
  // present.
  EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM bejovo_torzsadatok WHERE IFNULL(deleted, 0) = 0"), "2");
  form->cbTorzsAdatok->setCurrentText("Tartalék");
  test::MessageBoxRecorder boxes({true});
  form->btRemoveClick();
  EXPECT_EQ(boxes.Texts(BoxKind::Information), QStringList{"Sikeres törlés!"});
  EXPECT_EQ(form->cbTorzsAdatok->count(), 1);
}

TEST_F(InvSettingsFormTest, NewSourceAccountNeedsNameAccountAndSwift) {
  struct Case {
    const char* name;
    const char* account;
    const char* swift;
    const char* message;
  };
  // The first three cases each leave one required field empty and expect exactly one box, the one
  // for that field. The last is complete and is the sole case that adds a row, so the table holds
  // 1 at the end.
  const Case cases[] = {{"", "12345678", "X", "A megnevezés kötelezően kitöltendő mező!"},
                        {"Új", "", "X", "A számlaszám kötelező mező!"},
                        {"Új", "12345678", "", "SWIFT Kód"},
                        {"Új", "12345678", "OTPV", "Sikeres rögzítés!"}};
  for (const Case& c : cases) {
    Type("edNewName", QString::fromUtf8(c.name));
    Type("edNewAccount", c.account);
    Type("edNewSwift", c.swift);
    test::MessageBoxRecorder boxes;
    form->saveSupplierDataClick();
    EXPECT_EQ(boxes.Texts(), QStringList{QString::fromUtf8(c.message)});
  }
  EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM bejovo_torzsadatok"), "1");
}

// Stands in for the print dialog: answer is what the user would have pressed, and false means
// cancel.
class TAnswerDialog : public IPrintDialog {
 public:
  bool answer = false;
  bool Execute() override { return answer; }
};

TEST_F(InvSettingsFormTest, TestPrintsAskTheDialogThenPrintOnTheChosenTray) {
  // An empty result means that the templates loaded without complaint; the test prints need them.
  ASSERT_TRUE(ReportTemplates().LoadAll().isEmpty());
  print::RecordingPrintTarget printer;
  TAnswerDialog dialog;
  // These setters change state outside the fixture, and printer and dialog live on this test's
  // stack. They must be taken back before the function returns, or later prints would use dead
  // objects.
  SetPrintTarget(&printer);
  SetPrintDialog(&dialog);
  SetPrintWaits({30, 0, 1});
  // Reports a ready printer for any name, so the outcome does not depend on the machine's own
  // printers.
  SetPrinterStateReader([](const QString&) { return print::PrinterState{print::status::Ready, 0, {}, {}}; });
  form->btnTestPrintClick();  // cancelled
  EXPECT_TRUE(printer.entries.isEmpty());
  dialog.answer = true;
  form->cbTestTray->setCurrentIndex(2);
  form->btnTestPrintClick();
  // The new profile gets index 0. Printing through the profile button records that index, while
  // the plain cheque button afterwards sets it back to -1, meaning no profile.
  form->miAddPrintProfileClick();
  form->btnCsekktesztPrintProfileClick();
  EXPECT_EQ(form->FTestProfileIndex, 0);
  form->btnCsekkTesztPrintClick();
  EXPECT_EQ(form->FTestProfileIndex, -1);
  // The cancelled attempt left nothing, so the entries are the test page, the cheque through the
  // profile and the plain cheque, in that order.
  ASSERT_EQ(printer.entries.size(), 3);
  EXPECT_EQ(printer.entries[0].report.templateName, "TESZTLAP");
  EXPECT_EQ(printer.entries[0].job.tray, 2);
  EXPECT_EQ(printer.entries[1].report.templateName, ReportTemplates().ChequeTemplateName());
  for (const auto& e : printer.entries) EXPECT_GE(e.report.pageCount(), 1);
  SetPrintTarget(nullptr);
  SetPrintDialog(nullptr);
  SetPrintWaits({});
  SetPrinterStateReader({});
  SetPrinterPaperSource(-1);
}

// Debian's own PDF printer has no trays: a test print asks for the tray the
// box shows ("0" unless changed) and comes out of the printer's default
// source, where it asked the scheduler for nothing and printed nothing; a
// queue with trays gets the chosen one; a queue that refuses the job shows
// the print error instead of silence.
TEST_F(InvSettingsFormTest, TestPrintsReachAQueueWithoutTraysAndARefusalIsShown) {
  LEDVIK_REQUIRE_TEST_CUPS();
  ASSERT_TRUE(ReportTemplates().LoadAll().isEmpty());
  QTemporaryDir dir;
  TAnswerDialog dialog;
  dialog.answer = true;
  SetPrintDialog(&dialog);
  SetPrintWaits({20000, 0, 1});
  using Kind = test::CupsQueue::Kind;
  // Each case pairs a tray box with the member function that prints from it. The last column is
  // the slot expected in the job: empty where the queue has no trays, even for index 4, and Tray2
  // for index 2 on the queue that has them.
  const struct {
    const char* what;
    Kind kind;
    QComboBox* tray;
    int index;
    void (TInvSettingsForm::*print)();
    const char* slot;
  } cases[] = {
      {"stock queue, the general test page from tray 0", Kind::Stock, form->cbTestTray, 0,
       &TInvSettingsForm::btnTestPrintClick, ""},
      {"stock queue, the cheque test page from tray 4", Kind::Stock, form->cbCsekkTray, 4,
       &TInvSettingsForm::btnCsekkTesztPrintClick, ""},
      {"queue with trays, tray 2", Kind::Trays, form->cbTestTray, 2, &TInvSettingsForm::btnTestPrintClick, "Tray2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::CupsQueue queue(dir.path(), c.kind);
    ASSERT_TRUE(queue.Made());
    SetPrintTarget(&queue);
    test::MessageBoxRecorder boxes;
    c.tray->setCurrentIndex(c.index);
    (form->*c.print)();
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('|').toStdString();
    ASSERT_EQ(queue.jobs.size(), 1);
    EXPECT_GE(test::CupsQueue::PageCount(queue.jobs[0].pdf), 1);
    if (c.print == &TInvSettingsForm::btnTestPrintClick) {
      EXPECT_TRUE(test::PdfText(queue.jobs[0].sent).contains("Hálózat Kft.")) << queue.jobs[0].sent.toStdString();
    }
    // Read from the job itself, so this checks what arrived at the scheduler and not merely what
    // the window asked for.
    EXPECT_EQ(test::CupsQueue::JobAttribute(queue.jobs[0].jobId, "InputSlot"), c.slot);
    EXPECT_EQ(test::CupsQueue::JobAttribute(queue.jobs[0].jobId, "media-source"), "");
    // The queue is a local of the loop body, so the target is cleared before it is destroyed.
    SetPrintTarget(nullptr);
  }
  // This queue takes no jobs. The print must leave its list empty and show exactly one error box.
  test::CupsQueue refusing(dir.path(), Kind::Stock);
  ASSERT_TRUE(refusing.Reject());
  SetPrintTarget(&refusing);
  test::MessageBoxRecorder boxes;
  form->btnTestPrintClick();
  EXPECT_TRUE(refusing.jobs.isEmpty());
  ASSERT_EQ(boxes.Texts(BoxKind::Error).size(), 1) << boxes.Texts().join('|').toStdString();
  EXPECT_TRUE(boxes.Texts(BoxKind::Error)[0].startsWith(
      "A nyomtatás során hiba lépett fel! Ellenőrizze a nyomtatót, és próbálja újra a nyomtatást!"));
  SetPrintTarget(nullptr);
  SetPrintDialog(nullptr);
  SetPrintWaits({});
  SetPrinterPaperSource(-1);
}

TEST(InvSettingsInterest, TheTestTextCoversTheSampleDays) {
  const QStringList lines = InterestTestLines(6.5, 10, 2, "S*(X+Y)*(N-T)/365");
  ASSERT_EQ(lines.size(), 14);
  EXPECT_EQ(lines[2], "  Számla bruttó végösszege: 1000 Ft");
  EXPECT_EQ(lines[3], "  Jegybanki alapkamat: 6.50 %");
  EXPECT_EQ(lines[4], "  Kamatra vonatkozó szorzó: 1.0x");
  EXPECT_EQ(lines[5], "  Türelmi idő: 2 nap");
  // 1000 * (0.065 + 1.0) * (N - 2) / 365, 0 within the grace days.
  EXPECT_EQ(lines[7], "  1 nap késedelem: 0      Ft");
  // For 7 days: 1000 * 1.065 * 5 / 365 = 14.59, shown as 15. For 21 days the factor is 19, giving
  // 55.44, shown as 55.
  EXPECT_EQ(lines[10], "  7 nap késedelem: 15     Ft");
  EXPECT_EQ(lines[13], " 21 nap késedelem: 55     Ft");
  // A formula that cannot be evaluated, here with an open bracket, gives no lines at all instead
  // of a partial text.
  EXPECT_TRUE(InterestTestLines(6.5, 10, 2, "S*(").isEmpty());
}

TEST(FontInstaller, KnownFaceCopiesNothingElseIntoTheUserFolder) {
  QTemporaryDir dir;
  QFile source(dir.filePath("OCRB.otf"));
  ASSERT_TRUE(source.open(QIODevice::WriteOnly));
  source.write("font");
  source.close();
  TFontInstallPaths paths;
  // The sources are tried in order, so the missing first one must not stop the installer from
  // using the second.
  paths.sources = {dir.filePath("missing.otf"), source.fileName()};
  paths.targetFolder = dir.filePath("home/.local/share/fonts");
  // The Unix commands true and false do nothing but succeed or fail. Here success plays the part
  // of a font list that already knows the face; false, set further down, plays one that does not.
  paths.fcList = "true";
  paths.fcCache = "true";
  EXPECT_EQ(InstallOcrBFont(paths), "Az OcrB karakterkészlet már telepítve van.");
  // With the face known, not even the target folder may be created.
  EXPECT_FALSE(QFile::exists(paths.targetFolder));
  paths.fcList = "false";
  EXPECT_EQ(InstallOcrBFont(paths), "A karakterkészlet telepítése befejeződött. Kérem, indítsa újra a számítógépet!");
  EXPECT_TRUE(QFile::exists(paths.targetFolder + "/OcrB Regular.otf"));
  paths.sources = {dir.filePath("missing.otf")};
  paths.targetFolder = dir.filePath("other");
  EXPECT_EQ(InstallOcrBFont(paths), "Az OcrB karakterkészlet fájlja nem található!");
}

}  // namespace

namespace {

// Taken only when asked for: the "Szolgáltató" tab and the cheque profiles.
TEST_F(InvSettingsFormTest, OpensAtTheCentreOfTheWorkArea) {
  QMdiArea area;
  area.resize(1400, 900);
  area.show();
  // The fixture's own window is already shown by itself, so a second one is placed inside the work
  // area.
  auto* second = new TInvSettingsForm(*handler);
  QMdiSubWindow* frame = area.addSubWindow(second);
  second->show();
  // Placement may depend on queued events, so several rounds are processed before the geometry is
  // read. The tolerance of 2 pixels allows for rounding when sizes are halved.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  const QPoint centre = area.viewport()->rect().center();
  EXPECT_LE(std::abs(frame->geometry().center().x() - centre.x()), 2) << frame->geometry().x();
  EXPECT_LE(std::abs(frame->geometry().center().y() - centre.y()), 2) << frame->geometry().y();
  second->btnSave->setEnabled(false);
  second->close();
}

// GoogleTest leaves out tests whose name starts with DISABLED_ unless told to run them.
TEST_F(InvSettingsFormTest, DISABLED_Screenshots) {
  const QString dir = qEnvironmentVariable("LEDVIK_SCREENSHOT_DIR");
  ASSERT_FALSE(dir.isEmpty()) << "run by scripts/screenshot --tests, which names the folder";
  // As the program shows it: the main window's font, the values typed.
  QFont font("Tahoma");
  font.setPointSize(8);
  form->setFont(font);
  // The first element names std::pair so that the braced list has a type; the others follow it.
  for (auto [control, value] : {std::pair{"edSzolgCim1", "9700 Szombathely"}, {"edSzolgCim2", "Fő tér 1."},
                                {"edSzolgTel", "+36 94 123 456"}, {"edSzolgAdoszam", "11111111-2-18"},
                                {"edSzolgBank", "OTP Bank"}, {"edSzolgBankSzamla", "11773016-11111111-00000000"},
                                {"edSzolgTelephelyID", "1"}})
    Type(control, QString::fromUtf8(value));
  form->resize(859, 420);
  form->pcMain->setCurrentIndex(0);
  QApplication::processEvents();
  ASSERT_TRUE(form->grab().save(dir + "/settings-provider.png"));
  form->miAddPrintProfileClick();
  form->Edit("edCsekkProfileName")->setText("Posta 2. tálca");
  form->Edit("edCsekkProfileShift1")->setText("-12");
  // Run by hand after the texts are set, so the profile takes over the new name and shift before
  // the picture is made.
  form->ProfileFieldChanged();
  form->pcMain->setCurrentIndex(1);
  // The second page is itself a tab widget; the cheque profiles are at index 2 inside it.
  auto* print = qobject_cast<QTabWidget*>(form->pcMain->currentWidget());
  ASSERT_NE(print, nullptr);
  print->setCurrentIndex(2);
  QApplication::processEvents();
  ASSERT_TRUE(form->grab().save(dir + "/settings-cheque-profiles.png"));
}

}  // namespace
