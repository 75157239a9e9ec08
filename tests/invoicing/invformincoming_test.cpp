// The invoice window in its incoming mode on the real server, documents
// through the agent stand-in and prints into the recording printer: the
// layout and the number check; recording a cash invoice with a page scanned
// before it (linked to the new invoice, a stranger's unlinked document never
// listed), its voucher in three copies and the cash desk moved by exactly
// the voucher; a failure half-way leaving nothing; a recorded invoice shown
// read-only whose documents are attached, opened, downloaded, mailed and
// deleted; a new invoice from a recorded one.
#include "invoicing/InvForm.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "core/Constants.h"
#include "data/CachedInvoice.h"
#include "data/invoices/IncomingInvoice.h"
#include "invoicing/InvoicingWindows.h"
#include "invoicing/PicViewForm.h"
#include "platform/JpegFile.h"
#include "tests/invoicing/AutoInvFinalizeFixture.h"
#include "tests/support/TestConnection.h"
#include "ui/MainForm.h"

using namespace ledvik;
using namespace ledvik::test;

namespace {

// The windows of this suite get this day through FToday, so the dates they fill in can be compared
// exactly. With the payment term of 8 set in SetUp, the expected due date is kToday.addDays(8),
// whatever day the tests run on.
const QDate kToday(2026, 3, 10);
constexpr int kSupplier = 1;

// True as soon as one of the four execute bits is set. QFile reports no permissions for a missing
// file, so a missing file counts as not executable here; a test that must prove the file was
// written has to check its existence separately.
bool Executable(const QString& path) {
  return QFile(path).permissions() &
         (QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther);
}

class InvFormIncomingTest : public AutoInvFinalizeTest {
 protected:
  // The base fixture supplies db, conn, handler, settings, agent and printer. A skip or fatal
  // failure inside its SetUp returns only from that function, so it has to be tested here before
  // those objects are used.
  void SetUp() override {
    AutoInvFinalizeTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The incoming tables are emptied and the settings put back to zero so that counts and the
    // duplicate-number check start fresh. The one catalogue item is chosen for easy sums: net 1000
    // at 27 % gives 1270, and buying one piece moves its purchase price from 800 to 1000 and its
    // stock from 4 to 5.
    for (const char* sql :
         {"DROP TRIGGER IF EXISTS incoming_fail", "DELETE FROM inv_main_header_bejovo",
          "DELETE FROM inv_header_items_bejovo", "DELETE FROM inv_main_extra_bejovo",
          "DELETE FROM inv_main_befizetes_bejovo", "DELETE FROM inv_files_bejovo",
          "DELETE FROM core_files WHERE file_sname <> 'version'", "DELETE FROM inv_cache_extra_items",
          "UPDATE settings SET param_value = '0' WHERE param_name IN ('invoice_kp_ki_id_gen', 'SzolgAutoPayIn', "
          "'SzolgNoPB', 'clients_table')",
          "INSERT INTO inv_cache_extra_items (id, name, price, afakulcs, kod, mertekegyseg, flag, tipus, nettobesz, "
          "company_id, darab) VALUES (900, 'Router', 1000, 27, '77.11', 'db', 0, 0, 800, 0, 4)"})
      db->Exec(QString::fromUtf8(sql));
    // Load has to follow the UPDATE above so that the settings object sees the zeros. The payment
    // term and pay mode are then set on top of the loaded values.
    settings->Load();
    settings->GetSetting(QStringLiteral("SzolgFizHat")).SetValue(QStringLiteral("8"));
    settings->GetSetting(QStringLiteral("SzolgFizMod")).SetValue(QStringLiteral("0"));
    AddContract(kSupplier);
    // Opened and mailed documents are written below this temporary folder, which is why the tests
    // can compare full paths. TearDown takes the setting back, as the folder disappears with the
    // fixture.
    SetDataFolder(data.path());
    // Each hook replaces a dialog or an outside program, so no test waits for a person. The hooks
    // are installed before the window is shown and switched to its incoming mode, and they read
    // the fixture's fields at call time; a test changes picture, rename, accept or downloadTarget
    // between two calls without installing them again.
    form = std::make_unique<TInvForm>(*handler);
    form->FToday = [] { return kToday; };
    form->FDialogRunner = [](QDialog&) { return int(QDialog::Accepted); };
    // Plays the operator in the picture window: notes the name offered, then supplies a picture
    // and a new name if the test set them. A null picture or an empty name leaves what the window
    // put there itself.
    form->FPicViewRunner = [this](TPicViewForm& view) {
      viewed << view.edPic->text();
      if (!picture.isNull()) view.SetPicture(picture);
      if (!rename.isEmpty()) view.edPic->setText(rename);
      return accept ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    form->FOpenDocument = [this](const QString& path) { opened << path; };
    form->FMailDocument = [this](const QString& path, const QString& type) { mailed << path + u'|' + type; };
    form->FChooseDownloadTarget = [this](const QString& suggested) {
      suggestions << QFileInfo(suggested).fileName();
      return downloadTarget;
    };
    form->show();
    form->SetIncomingMode();
  }
  void TearDown() override {
    // The window goes first because its hooks capture this fixture and it works on the base
    // fixture's handler. The trigger is dropped here too, since a test that ended with it in place
    // would make later recordings fail.
    form.reset();
    db->Exec("DROP TRIGGER IF EXISTS incoming_fail");
    SetDataFolder(QString());
    AutoInvFinalizeTest::TearDown();
  }
  // A stranger's document, stored and not linked to any invoice.
  void ForeignDocument() const {
    // The row carries inv_id 0, just like a page this window has scanned but not yet recorded.
    // Selecting documents by inv_id 0 alone would therefore bring this one in, and the tests use
    // it to catch that.
    db->Exec("INSERT INTO core_files (file_id, file_sname, file_path) VALUES (7000, '7000', "
             "'/ftp/ledvik_files/202603/7000.jpg')");
    db->Exec("INSERT INTO inv_files_bejovo (file_id, comment, inv_id, status) VALUES (7000, 'idegen', 0, 0)");
  }
  // The supplier, the router once, the number and the pay mode.
  void FillInvoice(const QString& number, int payMode) const {
    // An ASSERT in a helper leaves only the helper, so the calling test goes on after a failure
    // here. payMode is an index into cbFizMod in the order the layout test fixes: 0 transfer, 1
    // cheque, 2 cash, 4 cash on delivery; 2 and 4 are the ones used here to get a voucher.
    ASSERT_TRUE(form->ChoosePartner(kSupplier, true));
    ASSERT_TRUE(form->AddCatalogueItem(900));
    form->edSzamlaSzam->setText(number);
    form->cbFizMod->setCurrentIndex(payMode);
  }
  // ShowPicture(true) asks for a new document, and the FPicViewRunner hook hands over the picture
  // and name stored here. With no name given, the window's own suggestion stays. The width of 120
  // is used later to recognise the picture after it has been downloaded again. The picture stays
  // set after the call.
  void Scan(const QString& name = QString()) {
    picture = QImage(120, 80, QImage::Format_RGB888);
    picture.fill(Qt::darkGreen);
    rename = name;
    form->ShowPicture(true);
  }
  // The file is closed by the destructor of f on return, so its bytes are on disk before the
  // window reads the path.
  QString File(const QString& name, const QByteArray& bytes) const {
    const QString path = files.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  // The path is captured by value because the hook stays installed in the window after this helper
  // has returned.
  void Attach(const QString& path) {
    form->FChooseAttachment = [path](const QString&) { return path; };
    form->AttachDocument();
  }
  // The labels come in list order, and the tests rely on a row number here being the same index
  // that Document() takes.
  QStringList Listed() const {
    QStringList out;
    for (int i = 0; i < form->lbPic->count(); ++i) out << form->lbPic->item(i)->text();
    return out;
  }
  void Choose(int row) const { form->lbPic->setCurrentRow(row); }
  // What a recording writes, the cash desk's pay-outs and the catalogue item.
  QString State() const {
    // One string to compare before and after a failed recording. It covers row counts, the
    // paid-out sum, the item's purchase price and stock, and the inv_id of each document, so a
    // link that was set shows up although the number of rows is unchanged. CONCAT_WS skips NULL,
    // so without documents that part drops out of both sides alike.
    return db->Scalar(
        "SELECT CONCAT_WS('|', (SELECT COUNT(*) FROM inv_main_header_bejovo), "
        "(SELECT COUNT(*) FROM inv_header_items_bejovo), (SELECT COUNT(*) FROM inv_main_extra_bejovo), "
        "(SELECT COUNT(*) FROM inv_main_header), (SELECT IFNULL(SUM(sum), 0) FROM inv_main_header WHERE inv_type = 2), "
        "(SELECT COUNT(*) FROM inv_main_extra), (SELECT CONCAT(nettobesz, '/', darab) FROM inv_cache_extra_items "
        "WHERE id = 900), (SELECT GROUP_CONCAT(inv_id ORDER BY id) FROM inv_files_bejovo), "
        "(SELECT param_value FROM settings WHERE param_name = 'invoice_kp_ki_id_gen'))");
  }
  // Through the program's own session, as it reads texts back.
  QString Read(const QString& sql) {
    auto rows = conn.Select(TSql::Trusted(sql));
    return TextAt(FirstRow(rows), 0);
  }
  // SUM over no rows is NULL, hence the IFNULL. Tests compare the difference of two readings, so
  // vouchers that were already there do not matter.
  int PaidOut() const { return Count("SELECT IFNULL(SUM(sum), 0) FROM inv_main_header WHERE inv_type = 2"); }
  // The recorded invoice as the incoming list gives it.
  std::unique_ptr<TMySQLRow> ListRow(int id) const {
    // The date range is wide enough to take in the fixed day of the tests. The row is moved out of
    // the local list, so the caller owns it after the list is gone; if the id is not found, the
    // test is marked failed and null comes back, which callers have to check before dereferencing.
    TRowList rows;
    EXPECT_TRUE(
        handler->IncomingInvoice().LoadIncomingInvoices(&rows, 0, QDate(2000, 1, 1), QDate(2100, 1, 1), true, 0));
    for (auto& row : rows)
      if (IntAt(row.get(), incoming_col::kId) == id) return std::move(row);
    ADD_FAILURE() << "no incoming invoice " << id;
    return nullptr;
  }

  // data stands for the program's data folder. files lies outside it and holds what the operator
  // would attach or save, so a copy made by the program cannot be mistaken for the source file.
  QTemporaryDir data, files;
  std::unique_ptr<TInvForm> form;
  QImage picture;
  QString rename;
  bool accept = true;
  QStringList viewed, opened, mailed, suggestions;
  // Empty means the operator cancelled the save dialog.
  QString downloadTarget;
};

}  // namespace

TEST_F(InvFormIncomingTest, TheIncomingLayoutAndTheNumberCheck) {
  EXPECT_EQ(form->windowTitle(), "Felrögzítés (bejövő számlák)");
  EXPECT_EQ(form->btnPrint->text(), "Felrögzítés");
  QStringList modes;
  for (int i = 0; i < form->cbFizMod->count(); ++i) modes << form->cbFizMod->itemText(i);
  // The order matters as much as the texts, because FillInvoice picks the pay mode by index and
  // the recorded header stores 2 for the third entry.
  EXPECT_EQ(modes, (QStringList{"Átutalás", "Csekk", "Készpénz", "Csop. beszedés", "Utánvét"}));
  EXPECT_TRUE(form->chkNoContract->isChecked());
  EXPECT_FALSE(form->chkNoContract->isEnabled());
  EXPECT_TRUE(form->chkFreeDates->isChecked());
  for (QWidget* hidden : std::initializer_list<QWidget*>{form->chkKorrekcio, form->cbKorrekciosSzamla,
                                                        form->cbInvMode, form->chkFreeDates})
    EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
  // isVisible is true only when the parents are shown as well, so this depends on the show() in
  // SetUp.
  for (QWidget* shown : std::initializer_list<QWidget*>{form->edSzamlaSzam, form->lSzamlaSzam, form->pnlPic,
                                                       form->lbPic, form->pbPic, form->dtpKeltDatum})
    EXPECT_TRUE(shown->isVisible()) << shown->objectName().toStdString();
  // Called directly instead of waiting for the event loop. The three dates must still be editable
  // after it has run.
  form->EnablerTimer();
  for (QDateEdit* d : {form->dtpKeltDatum, form->dtpTeljesites, form->dtpFizHat}) EXPECT_TRUE(d->isEnabled());

  // The normal colour is taken from the palette before the first number is typed. The label turns
  // red for a number with a space and has to return to exactly this colour for one with only
  // digits and a slash.
  const QColor face = form->palette().color(QPalette::Button);
  form->edSzamlaSzam->setText("A/2024 12");
  EXPECT_EQ(form->lSzamlaSzam->palette().color(QPalette::Window), QColor(Qt::red));
  form->edSzamlaSzam->setText("2024/0012");
  EXPECT_EQ(form->lSzamlaSzam->palette().color(QPalette::Window), face);

  // Recording stops at the checks: no number, then the space.
  ASSERT_TRUE(form->ChoosePartner(kSupplier, true));
  // With a partner and a line in place, the number is the only thing left to object to, so each
  // click below has to produce exactly one message.
  ASSERT_TRUE(form->AddCatalogueItem(900));
  boxes.Clear();
  const struct {
    const char* number;
    const char* text;
  } stops[] = {{"", "Nem adta meg a számla számát!"},
               {"A/2024 12", "A számlaszámban kizárólag a \"/\" speciális karakter megengedett!"}};
  for (const auto& stop : stops) {
    boxes.Clear();
    form->edSzamlaSzam->setText(QString::fromUtf8(stop.number));
    form->btnPrintClick();
    EXPECT_EQ(boxes.Texts(), QStringList{QString::fromUtf8(stop.text)});
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_header_bejovo"), 0);

  // The reset keeps the mode.
  form->btnClearClick();
  EXPECT_TRUE(form->chkNoContract->isChecked());
  EXPECT_TRUE(form->dtpFizHat->isEnabled());
  EXPECT_EQ(form->cbFizMod->count(), 5);
}

// A new supplier invoice says how its supplier is picked, is dated today
// and due after the payment term, and lists the goods that are bought from
// suppliers, not the provider's own services.
TEST_F(InvFormIncomingTest, ANewSupplierInvoiceSaysHowToPickItsSupplierAndListsGoods) {
  db->Exec("INSERT INTO inv_cache_extra_items (id, name, price, afakulcs, kod, mertekegyseg, flag, tipus, nettobesz, "
           "company_id, darab) VALUES (905, 'Internet előfizetés', 5000, 27, '', 'hó', 0, 1, 0, 0, 0)");
  // The window from SetUp entered its incoming mode before item 905 was inserted, so a second
  // window is opened to build its list with the new row present.
  auto fresh = std::make_unique<TInvForm>(*handler);
  fresh->FToday = [] { return kToday; };
  fresh->show();
  fresh->SetIncomingMode();
  EXPECT_TRUE(fresh->lClientLine1->text().contains(QStringLiteral("beszállító"))) << fresh->lClientLine1->text().toStdString();
  EXPECT_TRUE(fresh->lClientLine2->text().contains(QStringLiteral("Kattintson"))) << fresh->lClientLine2->text().toStdString();
  EXPECT_TRUE(fresh->pnlClientSelect->toolTip().contains(QStringLiteral("beszállító")));
  EXPECT_EQ(fresh->dtpKeltDatum->date(), kToday);
  EXPECT_EQ(fresh->dtpTeljesites->date(), kToday);
  EXPECT_EQ(fresh->dtpFizHat->date(), kToday.addDays(8));
  QStringList listed;
  for (int i = 0; i < fresh->vstTetelek->topLevelItemCount(); ++i) listed << fresh->vstTetelek->topLevelItem(i)->text(0);
  EXPECT_EQ(listed, QStringList{"Router"});
  // The list shows the price of 1000, not the purchase price of 800 the item starts with.
  EXPECT_EQ(fresh->vstTetelek->topLevelItem(0)->text(1), "1 000,00 Ft/db");
  fresh->ChoosePartner(kSupplier, true);
  // The partner is already chosen, so the refusal comes from the item itself; the next line proves
  // that the same window does accept goods.
  EXPECT_FALSE(fresh->AddCatalogueItem(905));  // a service is not bought
  EXPECT_TRUE(fresh->AddCatalogueItem(900));
}

TEST_F(InvFormIncomingTest, ACashInvoiceWithAPageScannedBeforeIsRecordedAndItsVoucherPrintsThreeCopies) {
  ForeignDocument();
  FillInvoice("2024/0012", 2);  // Készpénz
  Scan("első oldal");
  EXPECT_EQ(viewed, QStringList{"dokumentum1"});
  EXPECT_EQ(boxes.Texts(), QStringList{"A dokumentum mentve lett!"});
  EXPECT_EQ(Listed(), QStringList{"első oldal"});
  ASSERT_EQ(form->DocumentCount(), 1);
  // A scan is held as a TPicObj, while an attached PDF or script becomes a TFileObj. The invoice
  // id of 0 below marks a page whose invoice does not exist yet.
  const TIncomingDocument* page = form->Document(0);
  ASSERT_NE(dynamic_cast<const TPicObj*>(page), nullptr);
  EXPECT_EQ(page->FInvoiceId, 0);
  const QString file = QString::number(page->FFileId);
  // The upload may still be running when ShowPicture returns, so the stored file is read only once
  // the agent is idle. FF D8 is the start marker of a JPEG: the raw image was encoded before it
  // was sent.
  agent.WaitIdle();
  EXPECT_TRUE(agent.ReadFile(file).startsWith("\xFF\xD8"));
  EXPECT_EQ(Read("SELECT CONCAT(inv_id, '|', comment) FROM inv_files_bejovo WHERE file_id = " + file), "0|első oldal");

  const int paidOutBefore = PaidOut();
  // Scanning has already left a message, and the recorders collect until they are cleared. Both
  // are emptied so that the checks below see only what the recording itself shows and prints.
  printer.entries.clear();
  boxes.Clear();
  form->btnPrintClick();
  EXPECT_EQ(boxes.Texts(), QStringList{"A bejövő számla felrögzítésre került!"});
  // The id has to be taken from LastRecordedId because recording empties the window.
  const int id = form->LastRecordedId();
  ASSERT_GT(id, 0);
  // One router at net 1000 plus 27 % is 1270, stored with pay mode index 2, the supplier as payer
  // and the injected day as issue date.
  EXPECT_EQ(db->Scalar(QStringLiteral("SELECT CONCAT_WS('|', szamlaszam, paymode, sum, befiz_azon, keltdatum) "
                                      "FROM inv_main_header_bejovo WHERE inv_id = %1")
                           .arg(id)),
            "2024/0012|2|1270|1|2026-03-10");
  // The purchase price and the stock of the bought item.
  EXPECT_EQ(db->Scalar("SELECT CONCAT(ROUND(nettobesz), '/', darab) FROM inv_cache_extra_items WHERE id = 900"), "1000/5");
  // The scanned page belongs to the new invoice; the stranger's stays unlinked.
  EXPECT_EQ(db->Scalar("SELECT inv_id FROM inv_files_bejovo WHERE file_id = " + file), QString::number(id));
  EXPECT_EQ(db->Scalar("SELECT inv_id FROM inv_files_bejovo WHERE file_id = 7000"), "0");
  // The cash desk pays out exactly the voucher, printed once in three copies.
  EXPECT_EQ(PaidOut() - paidOutBefore, 1270);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM inv_main_header WHERE inv_type = 2 AND nyugta_szla_kod = "
                                 "'2024/0012'")),
            1);
  // One print job holds the three copies. They are told apart by the numbered label on the pages,
  // so the loop walks through the items of each page and gathers those labels in printing order.
  ASSERT_EQ(Jobs(printer), QStringList{"NYUGTA_KI:"});
  QStringList copies;
  for (const auto& p : printer.entries.front().report.pages)
    for (const auto& item : p.items)
      if (item.text.endsWith(QStringLiteral(". példány"))) copies << item.text;
  EXPECT_EQ(copies, (QStringList{"1. példány", "2. példány", "3. példány"}));
  // The window is empty again and in its mode; the stranger's document never showed.
  EXPECT_EQ(form->DocumentCount(), 0);
  EXPECT_EQ(form->Client(), nullptr);
  EXPECT_TRUE(form->chkNoContract->isChecked());

  // The same number from the same supplier is refused.
  FillInvoice("2024/0012", 0);
  // The number is refused with a transfer as well, although the first invoice was paid in cash, so
  // the pay mode plays no part in the check.
  boxes.Clear();
  form->btnPrintClick();
  EXPECT_EQ(boxes.Texts(), QStringList{"A megadott számlaszámmal már létezik számla a kiválasztott partnertől!"});
}

TEST_F(InvFormIncomingTest, AFailureHalfWayLeavesNothingAndLinksNoDocument) {
  // Each trigger breaks the recording at a different table, and SIGNAL makes the server reject
  // that one statement. Whatever was written before it has to be rolled back, for which the
  // comparison of State() is the proof.
  const struct {
    const char* name;
    const char* trigger;
  } cases[] = {
      {"purchase price", "CREATE TRIGGER incoming_fail BEFORE UPDATE ON inv_cache_extra_items FOR EACH ROW "
                         "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no'"},
      {"line", "CREATE TRIGGER incoming_fail BEFORE INSERT ON inv_header_items_bejovo FOR EACH ROW "
               "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no'"},
      {"voucher", "CREATE TRIGGER incoming_fail BEFORE INSERT ON inv_main_extra FOR EACH ROW "
                  "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no'"},
      {"document link", "CREATE TRIGGER incoming_fail BEFORE UPDATE ON inv_files_bejovo FOR EACH ROW "
                        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no'"},
  };
  // A pay mode that pays in cash is needed here; without a voucher, the case that blocks
  // inv_main_extra would never be reached. The scan after it does the same for the document link.
  FillInvoice("SZ-77", 4);  // Utánvét: cash too
  Scan();
  ASSERT_EQ(form->DocumentCount(), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The snapshot is taken anew for each case and before the trigger exists, so a difference can
    // only come from the click.
    const QString before = State();
    const int paidOutBefore = PaidOut();
    db->Exec(c.trigger);
    printer.entries.clear();
    boxes.Clear();
    form->btnPrintClick();
    // Dropped before the first assertion, because the next case creates a trigger of the same name
    // and an ASSERT would leave the test with this one still active.
    db->Exec("DROP TRIGGER incoming_fail");
    ASSERT_EQ(boxes.Texts(BoxKind::Error).size(), 1);
    EXPECT_TRUE(boxes.Texts(BoxKind::Error).front().startsWith("A bejövő számla felrögzítése nem sikerült"));
    EXPECT_EQ(boxes.Count(BoxKind::Information), 0);
    EXPECT_EQ(State(), before);
    EXPECT_EQ(PaidOut(), paidOutBefore);
    // A printed voucher could not be rolled back, so nothing may reach the printer when the
    // recording fails.
    EXPECT_TRUE(printer.entries.isEmpty());
    // The entries stay for the next try, still unlinked.
    ASSERT_EQ(form->DocumentCount(), 1);
    EXPECT_EQ(form->Document(0)->FInvoiceId, 0);
    EXPECT_EQ(form->WorkingInvoice()->ItemCount(), 1);
  }
  // Once nothing fails the same entries record, voucher and all.
  const int paidOutBefore = PaidOut();
  boxes.Clear();
  form->btnPrintClick();
  EXPECT_EQ(boxes.Texts(), QStringList{"A bejövő számla felrögzítésre került!"});
  // A single voucher amount after four failed attempts shows that none of them left a payment
  // behind.
  EXPECT_EQ(PaidOut() - paidOutBefore, 1270);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM inv_files_bejovo WHERE inv_id = %1").arg(form->LastRecordedId())),
            1);
}

TEST_F(InvFormIncomingTest, TheDocumentsOfARecordedInvoice) {
  ForeignDocument();
  FillInvoice("2024/0012", 0);
  Scan("számla");
  form->btnPrintClick();
  const int id = form->LastRecordedId();
  ASSERT_GT(id, 0);
  // The recording window is thrown away, so what the next one shows has to come from the database
  // and the stored files.
  form.reset();

  // Shown read-only: only its own document, the items locked.
  form = std::make_unique<TInvForm>(*handler);
  form->FToday = [] { return kToday; };
  // Unlike the hook in SetUp, this one supplies no picture and notes the width of the one already
  // in the view. The picture left over from Scan would otherwise hide a download that did not
  // work.
  form->FPicViewRunner = [this](TPicViewForm& view) {
    viewed << view.edPic->text() + u':' + QString::number(view.Bitmap().width());
    if (!rename.isEmpty()) view.edPic->setText(rename);
    return int(QDialog::Accepted);
  };
  form->FOpenDocument = [this](const QString& path) { opened << path; };
  form->FMailDocument = [this](const QString& path, const QString& type) { mailed << path + u'|' + type; };
  form->FChooseDownloadTarget = [this](const QString& suggested) {
    suggestions << QFileInfo(suggested).fileName();
    return downloadTarget;
  };
  bool closed = false;
  // closed is a local of this test captured by reference, so the window has to be closed before
  // the test ends.
  form->OnClosed = [&closed] { closed = true; };
  auto row = ListRow(id);
  ASSERT_NE(row, nullptr);
  form->ShowIncomingInvoice(*row);
  EXPECT_TRUE(form->IsReadOnly());
  EXPECT_EQ(form->IncomingId(), id);
  EXPECT_EQ(form->edSzamlaSzam->text(), "2024/0012");
  EXPECT_EQ(form->Client()->ClientId, kSupplier);
  EXPECT_EQ(form->WorkingInvoice()->ItemCount(), 1);
  for (QWidget* off : std::initializer_list<QWidget*>{form->btnPrint, form->cbFizMod, form->edSzamlaSzam,
                                                     form->dtpKeltDatum, form->pnlClientSelect})
    EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();
  form->EnablerTimer();
  EXPECT_FALSE(form->dtpKeltDatum->isEnabled());
  // The read-only state is enforced in the method too, not just by disabled controls.
  EXPECT_FALSE(form->AddCatalogueItem(900));
  EXPECT_EQ(Listed(), QStringList{"számla"});

  // Viewing the picture: downloaded into the view; a new name is stored.
  Choose(0);
  rename = "számla 1. oldal";
  boxes.Clear();
  form->ShowPicture(false);
  // 120 is the width of the scanned picture, so the view was filled from the stored file.
  EXPECT_EQ(viewed.back(), "számla:120");
  EXPECT_EQ(Listed(), QStringList{"számla 1. oldal"});
  EXPECT_EQ(boxes.Texts(), QStringList{"A dokumentum mentve lett!"});
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM inv_files_bejovo WHERE inv_id = %1 AND status = 0 AND "
                                 "comment = 'számla 1. oldal'").arg(id)),
            1);
  // The hook renames whenever this is not empty, so it is cleared before later views.
  rename.clear();

  // Attached at once to the recorded invoice: a PDF, a script and an unreadable JPEG.
  boxes.Clear();
  // The list name comes from the position, not from the file: the second and third entries become
  // dokumentum2 and dokumentum3. The stored file keeps its extension, which later decides how it
  // is opened and mailed.
  Attach(File("szallitolevel.pdf", "%PDF-1.4 level"));
  Attach(File("futtat.sh", "#!/bin/sh\nrm -rf /\n"));
  EXPECT_EQ(boxes.Texts(), (QStringList{"A dokumentum mentve lett!", "A dokumentum mentve lett!"}));
  boxes.Clear();
  // The file begins with the JPEG marker but holds no picture that can be decoded. It must give
  // one error and add neither a list entry nor a row, so the count below stays at three: the scan,
  // the PDF and the script.
  Attach(File("rossz.jpg", "\xFF\xD8 nem kep"));
  EXPECT_EQ(boxes.Count(BoxKind::Error), 1);
  EXPECT_EQ(boxes.Count(BoxKind::Information), 0);
  EXPECT_EQ(Listed(), (QStringList{"számla 1. oldal", "dokumentum2", "dokumentum3"}));
  ASSERT_NE(dynamic_cast<const TFileObj*>(form->Document(1)), nullptr);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM inv_files_bejovo WHERE inv_id = %1 AND status = 0").arg(id)), 3);

  // Opening the PDF writes it, safely named and not executable, to tmp and hands it over.
  Choose(1);
  form->ShowPicture(false);
  // The name is built from the invoice number, the list name and the extension. The slash in
  // 2024/0012 becomes a space, since it would otherwise name a subfolder.
  const QString tmpPdf = QDir(data.path()).filePath("tmp/2024 0012_dokumentum2.pdf");
  EXPECT_EQ(opened, QStringList{tmpPdf});
  EXPECT_FALSE(Executable(tmpPdf));
  // The script is never handed over: the operator saves it instead.
  Choose(2);
  downloadTarget = files.filePath("mentett.sh");
  boxes.Clear();
  form->ShowPicture(false);
  // Still the one entry from the PDF: the script went to the save dialog instead of FOpenDocument.
  EXPECT_EQ(opened.size(), 1);
  EXPECT_EQ(suggestions, QStringList{"2024 0012_dokumentum3.sh"});
  EXPECT_EQ(boxes.Texts(), QStringList{"Az letöltés befejeződött."});
  EXPECT_TRUE(QFile::exists(downloadTarget));
  EXPECT_FALSE(Executable(downloadTarget));

  // Download of the PDF, and a cancelled one writes nothing.
  Choose(1);
  downloadTarget = files.filePath("level.pdf");
  form->DownloadDocument();
  QFile pdf(downloadTarget);
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_EQ(pdf.readAll(), QByteArray("%PDF-1.4 level"));
  // An empty target plays the cancelled dialog. No message may follow, neither an error nor a
  // report of a finished download.
  downloadTarget.clear();
  boxes.Clear();
  form->DownloadDocument();
  EXPECT_TRUE(boxes.Boxes().empty());

  // Mailing writes into the data folder itself under the safe name.
  form->MailDocument();
  EXPECT_EQ(mailed, QStringList{QDir(data.path()).filePath("2024 0012_dokumentum2.pdf") + "|application/pdf"});
  Choose(0);
  form->MailDocument();
  // The name is the one given in the view, and a scan is mailed as a JPEG although the operator
  // never typed an extension.
  EXPECT_EQ(mailed.back(), QDir(data.path()).filePath("2024 0012_számla 1. oldal.jpg") + "|image/pjpeg");

  // A failed transfer is an error, never "saved".
  const int port = Program().tunnelAgentPort;
  // Nothing is expected to listen on this port, so the transfer fails at the connection. The real
  // port is put back before the assertions, as the setting belongs to the whole program and later
  // steps need it.
  Program().tunnelAgentPort = 1;
  boxes.Clear();
  Attach(File("masik.pdf", "%PDF-1.4 b"));
  Program().tunnelAgentPort = port;
  EXPECT_EQ(boxes.Count(BoxKind::Information), 0);
  EXPECT_EQ(boxes.Count(BoxKind::Error), 1);
  EXPECT_EQ(form->DocumentCount(), 3);

  // Deleting takes only that entry away; the stranger's never comes in.
  Choose(1);
  boxes.Clear();
  boxes.Script({true});
  form->DeleteDocument();
  EXPECT_EQ(boxes.Texts(), QStringList{"Biztosan törli a csatolt képet?"});
  EXPECT_EQ(Listed(), (QStringList{"számla 1. oldal", "dokumentum3"}));
  // Deleting keeps the row and sets its status to 1, which is why the counts of live documents ask
  // for status 0.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM inv_files_bejovo WHERE inv_id = %1 AND status = 1").arg(id)), 1);
  form->lbPic->setCurrentRow(-1);
  boxes.Clear();
  form->DeleteDocument();
  EXPECT_EQ(boxes.Texts(), QStringList{"Válasszon ki előbb egy képet!"});
  form->PrintDocument();
  EXPECT_EQ(boxes.Texts().back(), "MÉG NEM MŰKÖDIK :(");

  form->close();
  // The unique_ptr has to give up the window here, otherwise TearDown would delete it a second
  // time.
  form.release();  // deletes itself on close
  EXPECT_TRUE(closed);
}

TEST_F(InvFormIncomingTest, DeletingAnUnrecordedDocumentKeepsOnlyTheWindowsOwn) {
  ForeignDocument();
  FillInvoice("SZ-1", 0);
  Scan("a");
  Scan("b");
  EXPECT_EQ(Listed(), (QStringList{"a", "b"}));
  Choose(0);
  boxes.Script({true});
  form->DeleteDocument();
  // The stranger's document also has inv_id 0, so a list rebuilt from the unlinked rows would show
  // it here next to b.
  EXPECT_EQ(Listed(), QStringList{"b"});
  // A rejected view stores nothing.
  accept = false;
  // The hook still hands over a picture and a name but answers with Rejected, so only the answer
  // keeps the page from being stored.
  Scan("c");
  EXPECT_EQ(Listed(), QStringList{"b"});
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_files_bejovo WHERE status = 0"), 2);  // b and the stranger's
  // A PDF cannot be mailed when its stored path is in capitals.
  Attach(File("NAGY.PDF", "%PDF-1.4"));
  // Row 0 is the scan b and row 1 the PDF just attached. The type is found from the stored path
  // with case taken into account, so .PDF is not recognised and the mail hook is never called.
  Choose(1);
  boxes.Clear();
  form->MailDocument();
  EXPECT_EQ(boxes.Texts(),
            QStringList{"Nem lehet megállapítani a feltöltött dokumentum típusát, ezért nem lehet továbbítani e-mailben!"});
  EXPECT_TRUE(mailed.isEmpty());
}

TEST_F(InvFormIncomingTest, ANewInvoiceFromARecordedOne) {
  FillInvoice("2024/0012", 1);
  form->btnPrintClick();
  const int id = form->LastRecordedId();
  ASSERT_GT(id, 0);
  auto row = ListRow(id);
  ASSERT_NE(row, nullptr);
  form->NewIncomingFromTemplate(*row);
  EXPECT_FALSE(form->IsReadOnly());
  EXPECT_EQ(form->Client()->ClientId, kSupplier);
  EXPECT_EQ(form->cbFizMod->currentIndex(), 1);
  // The number is not carried over with the rest: the same number from the same supplier would be
  // refused when recording. The dates are likewise set afresh from today instead of copied.
  EXPECT_EQ(form->edSzamlaSzam->text(), "");
  EXPECT_EQ(form->dtpKeltDatum->date(), kToday);
  EXPECT_EQ(form->dtpTeljesites->date(), kToday);
  EXPECT_EQ(form->dtpFizHat->date(), kToday.addDays(8));
  ASSERT_EQ(form->WorkingInvoice()->ItemCount(), 1);
  EXPECT_EQ(form->WorkingInvoice()->GetItem(0)->FName, "Router");
  form->edSzamlaSzam->setText("2024/0013");
  boxes.Clear();
  form->btnPrintClick();
  EXPECT_EQ(boxes.Texts(), QStringList{"A bejövő számla felrögzítésre került!"});
  // The template stays as it was and the new invoice gets a header of its own.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_header_bejovo"), 2);
}

// The main menu's entry brings the one incoming window; the incoming list's
// entry points show a recorded invoice in a window of its own and prefill
// the incoming window from it.
TEST_F(InvFormIncomingTest, TheMenuEntryAndTheEntryPointsOfTheList) {
  FillInvoice("2024/0012", 0);
  form->btnPrintClick();
  const int id = form->LastRecordedId();
  ASSERT_GT(id, 0);
  auto row = ListRow(id);
  ASSERT_NE(row, nullptr);
  RegisterInvoicingWindows();
  // The main window gets a connection and settings of its own, so the user and rights set for it
  // do not touch the fixture's session. They are declared outside the block below and therefore
  // outlive the window that uses them.
  TMySQLConnection own;
  ASSERT_TRUE(test::ConnectTestDatabase(own, *db));
  TSystemSettings ownSettings(&own);
  // The session values have to be in place before ApplyMenuRights, which decides from them whether
  // the menu entry is enabled.
  ownSettings.SetSessionValue("UserID", "5", true);
  ownSettings.SetSessionValue("userrights", "XYC", true);
  ownSettings.Load();
  {
    TMainForm main;
    main.FHandler = std::make_unique<TMySQLHandler>(&own, &ownSettings);
    main.show();
    // Both timers are stopped so that they cannot open something of their own while windows are
    // being counted.
    main.tShowNews->stop();
    main.tAutoTestShower->stop();
    main.ApplyMenuRights();
    QAction* entry = main.Entry(QStringLiteral("miBejovoFelrogzites"));
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->isEnabled());
    entry->trigger();
    auto* incoming = qobject_cast<TInvForm*>(main.WorkWindow(QStringLiteral("miBejovoFelrogzites")));
    ASSERT_NE(incoming, nullptr);
    EXPECT_TRUE(incoming->IsIncoming());
    EXPECT_EQ(incoming->windowTitle(), "Felrögzítés (bejövő számlák)");
    // The second trigger must bring back the window that is already open, hence the same pointer
    // and a single subwindow.
    entry->trigger();
    EXPECT_EQ(main.WorkWindow(QStringLiteral("miBejovoFelrogzites")), incoming);
    EXPECT_EQ(main.mdiArea->subWindowList().size(), 1);

    int reloads = 0;
    // A recorded invoice gets a separate window, so an entry half typed in the incoming window is
    // not lost. The callback lets the list reload, and it runs once, when that window is closed.
    auto* shown = qobject_cast<TInvForm*>(ShowIncomingInvoice(main, *row, [&reloads] { ++reloads; }));
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown, incoming);
    EXPECT_TRUE(shown->IsReadOnly());
    EXPECT_EQ(shown->IncomingId(), id);
    EXPECT_EQ(shown->edSzamlaSzam->text(), "2024/0012");
    EXPECT_EQ(main.mdiArea->subWindowList().size(), 2);
    shown->close();
    EXPECT_EQ(reloads, 1);

    // Here the open incoming window is reused and filled from the row, so the pointer equals the
    // one the menu entry gave.
    EXPECT_EQ(NewIncomingFromTemplate(main, *row), incoming);
    EXPECT_FALSE(incoming->IsReadOnly());
    EXPECT_EQ(incoming->Client()->ClientId, kSupplier);
    EXPECT_EQ(incoming->WorkingInvoice()->ItemCount(), 1);
    EXPECT_EQ(ShowNewIncomingInvoice(main), incoming);
    // No event loop runs in the test, so deferred deletions would stay pending. They are carried
    // out here while the main window and its handler still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Registrations are static and would carry over into later tests; they are removed only after
  // the main window is gone.
  TMainForm::ClearRegistrations();
}

// The window in its incoming mode with a supplier, a line, a cash pay mode
// and three documents (`scripts/screenshot --tests docs/screenshots invoicing_invformincoming`).
TEST_F(InvFormIncomingTest, DISABLED_ScreenshotIncomingWindow) {
  ASSERT_TRUE(conn.Execute(TSql::Trusted("REPLACE INTO city_db (city_id, city_zip, city_name) VALUES (77, '9700', "
                                         "'Szombathely')")));
  ASSERT_TRUE(conn.Execute(TSql::Trusted("UPDATE clients SET name = 'Kábel és Társa Kft.', address = 'Fő utca 12.', "
                                         "client_type = 'company', tax_nr = '12345678-2-18', city_id = 77 WHERE id = 1")));
  // One item of each kind: the cable has tipus 0 like the router, while the fitting fee has tipus
  // 1, the kind the incoming window does not offer.
  db->Exec("INSERT INTO inv_cache_extra_items (id, name, price, afakulcs, kod, mertekegyseg, flag, tipus, nettobesz, "
           "company_id, darab) VALUES (901, 'UTP kábel (305 m)', 38000, 27, '8544', 'doboz', 0, 0, 36000, 0, 2), "
           "(902, 'Szerelési díj', 5000, 27, '', 'óra', 0, 1, 0, 0, 0)");
  FillInvoice("KT-2026/00412", 2);
  ASSERT_TRUE(form->AddCatalogueItem(901));
  form->dtpFizHat->setDate(kToday.addDays(8));
  Scan("számla 1. oldal");
  Scan("számla 2. oldal");
  Attach(File("szallitolevel.pdf", "%PDF-1.4"));
  form->resize(1100, 680);
  // Lets the pending resize, layout and paint events run, so the picture shows the window at its
  // final size.
  QCoreApplication::processEvents();
  AutoInvFinalizeTest::Screenshot(*form, "invoice-window-incoming.png");
}
