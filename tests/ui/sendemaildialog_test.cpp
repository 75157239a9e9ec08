// Mailing a document from the compose window into the outbox: the window as
// it opens, the queued message with its attachment and HTML body, the
// address stored with the client when ticked, and a cancel that queues
// nothing.
#include "ui/SendEmailDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include "core/InstallConfig.h"
#include "core/SystemSettings.h"
#include "data/MySQLHandler.h"
#include "ui/NewEmailForm.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"

using namespace ledvik;

namespace {

// Starts each test from the same rows: an empty outbox, client 1017 with an old address, and a
// default sender. The tests call SendEmailDialog with the handler built here, and OnWindow plays
// the user while that call blocks.
class SendEmailTest : public test::SharedDatabaseTest<test::CreateProgramSchema> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    // GoogleTest's skip and fatal failure return only from the function that raised them, so this
    // override has to stop by itself before it uses db.
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* sql : {"DELETE FROM email_outbox", "DELETE FROM email_outbox_attachment", "DELETE FROM clients",
                            "DELETE FROM settings WHERE param_name = 'default_email'"})
      db->Exec(sql);
    db->Exec("INSERT INTO clients (id, name, com_email) VALUES (1017, 'Orsi Arpad', 'regi@cim.hu')");
    db->Exec("INSERT INTO settings (param_name, param_value) VALUES ('default_email', 'szamla@dunapart-demo.hu')");
    // Loaded after the INSERT above, so that the default sender is among the values; the first
    // test expects it in email_from.
    settings = std::make_unique<TSystemSettings>(&conn);
    settings->Load();
    handler = std::make_unique<TMySQLHandler>(&conn, settings.get());
    pdf = dir.filePath("elonezeti_szamla_kep.pdf");
    // The local QFile flushes and closes when SetUp returns, so the tests find the complete file
    // on disk.
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4 proba");
  }
  // Runs `act` on the compose window once it is shown.
  void OnWindow(std::function<void(TNewEmailForm&)> act) {
    // The zero timer fires once an event loop runs, which here is the modal loop inside
    // SendEmailDialog. OnWindow therefore has to be called before the dialog. It returns before
    // `act` runs, so the function is moved into the timer's lambda; locals that `act` captures by
    // reference stay valid because the test waits in SendEmailDialog.
    QTimer::singleShot(0, [act = std::move(act)] {
      auto* form = qobject_cast<TNewEmailForm*>(QApplication::activeModalWidget());
      // A fatal assertion leaves just this lambda, not the test, but it keeps the null form from
      // being dereferenced.
      ASSERT_NE(form, nullptr);
      act(*form);
      // A form still visible here would keep the modal loop running and hang the test, so the
      // failure is recorded and the form is rejected.
      if (form->isVisible()) {
        ADD_FAILURE() << "the compose window stayed open";
        form->reject();
      }
    });
  }
  QString Scalar(const char* sql) const { return db->Scalar(sql); }

  QTemporaryDir dir;
  QString pdf;
  // Declared before the handler, which holds a raw pointer to it: members are destroyed in reverse
  // order, so the handler goes first.
  std::unique_ptr<TSystemSettings> settings;
  std::unique_ptr<TMySQLHandler> handler;
};

}  // namespace

TEST_F(SendEmailTest, ADocumentIsQueuedWithItsAttachment) {
  test::MessageBoxRecorder boxes({true});  // "Biztos benne, hogy elküldi ...?"
  // Both flags start at the opposite of the expected value, so the test also fails if the window
  // code never runs.
  bool groupShown = false, boxEnabled = true;
  QString caption, file;
  OnWindow([&](TNewEmailForm& form) {
    caption = form.windowTitle();
    groupShown = form.lbFiles->parentWidget()->isVisible();
    // The name is read only when the list holds exactly one entry; none or several leave an empty
    // text, which fails the comparison below.
    file = form.lbFiles->count() == 1 ? form.lbFiles->item(0)->text() : QString();
    boxEnabled = form.chkSaveEmailToClient->isEnabled();
    form.meBody->setPlainText("Tisztelt Ügyfelünk!\nMellékelten küldjük a számla képét.\n\nŐszinte üdvözlettel");
    form.btnOk->click();
  });
  EXPECT_TRUE(SendEmailDialog("orsi@pelda.hu", "Számla előnézeti kép (SZ-2024/0117) ő", "", 0,
                              "application/pdf", pdf, handler.get()));
  EXPECT_EQ(caption, "Dokumentum küldése e-mail-ben");
  EXPECT_TRUE(groupShown);
  EXPECT_EQ(file, "elonezeti_szamla_kep.pdf");
  EXPECT_FALSE(boxEnabled);  // no client to store the address with
  EXPECT_EQ(boxes.Texts(BoxKind::Information), QStringList({"Az dokumentum sikeresen elküldésre került!"}));
  // In the subject the two ő become &#337; while á, é and the punctuation stay as typed. The body
  // below is encoded further, down to spaces and full stops. CONCAT_WS skips NULL columns, so a
  // missing value would shorten the line and fail the comparison.
  EXPECT_EQ(Scalar("SELECT CONCAT_WS('|', email_to, email_from, subject, status) FROM email_outbox"),
            "orsi@pelda.hu|szamla@dunapart-demo.hu|Számla el&#337;nézeti kép (SZ-2024/0117) &#337;|send");
  // The body through the program's entity table, each line break a <br/>.
  EXPECT_EQ(Scalar("SELECT text FROM email_outbox"),
            "Tisztelt&#32;&#220;gyfel&#252;nk&#33;<br/>Mell&#233;kelten&#32;k&#252;ldj&#252;k&#32;a&#32;sz&#225;mla&#32;"
            "k&#233;p&#233;t&#46;<br/><br/>&#336;szinte&#32;&#252;dv&#246;zlettel");
  // The data column holds Base64, so it is decoded before it is compared with the bytes SetUp
  // wrote.
  EXPECT_EQ(Scalar("SELECT CONCAT(filename, ':', type, ':', FROM_BASE64(data)) FROM email_outbox_attachment"),
            "elonezeti_szamla_kep.pdf:application/pdf:%PDF-1.4 proba");
}

// With no file type and no path the same dialog writes a plain message: another caption, a hidden
// file group and another success text. Client 1017 makes the address box available.
TEST_F(SendEmailTest, AMessageWithTheAddressStoredForTheClient) {
  test::MessageBoxRecorder boxes({true});
  QString caption;
  bool groupShown = true;
  OnWindow([&](TNewEmailForm& form) {
    caption = form.windowTitle();
    groupShown = form.lbFiles->parentWidget()->isVisible();
    EXPECT_TRUE(form.chkSaveEmailToClient->isEnabled());
    EXPECT_FALSE(form.chkSaveEmailToClient->isChecked());
    // The address is changed from the one passed in, so the checks below can tell that both the
    // outbox and the client row take what stands in the field.
    form.edAddress->setText("uj@cim.hu");
    form.chkSaveEmailToClient->setChecked(true);
    form.btnOk->click();
  });
  EXPECT_TRUE(SendEmailDialog("regi@cim.hu", "Dunapart Net - számlázás", "Tisztelt Orsi Arpad!", 1017, {}, {},
                              handler.get()));
  EXPECT_EQ(caption, "E-mail küldése ügyfélnek");
  EXPECT_FALSE(groupShown);
  EXPECT_EQ(boxes.Texts(BoxKind::Information), QStringList({"Az üzenet sikeresen elküldésre került!"}));
  EXPECT_EQ(Scalar("SELECT email_to FROM email_outbox"), "uj@cim.hu");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM email_outbox_attachment"), "0");
  EXPECT_EQ(Scalar("SELECT com_email FROM clients WHERE id = 1017"), "uj@cim.hu");
}

// Three attempts on the same rows, each of which has to leave the outbox empty: a cancel, an
// insert the server refuses, and an attachment that does not exist.
TEST_F(SendEmailTest, CancelQueuesNothingAndAFailureSaysSo) {
  // No answer is scripted, since a cancel must not raise any box.
  test::MessageBoxRecorder boxes;
  OnWindow([](TNewEmailForm& form) { form.btnCancel->click(); });
  EXPECT_FALSE(SendEmailDialog("orsi@pelda.hu", "Tárgy", "", 1017, "application/pdf", pdf, handler.get()));
  EXPECT_TRUE(boxes.Texts().isEmpty());
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM email_outbox"), "0");

  // The outbox refuses the message: an error box, the address still stored.
  db->Exec("CREATE TRIGGER outbox_refused BEFORE INSERT ON email_outbox FOR EACH ROW "
           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'a postafiok most nem irhato'");
  // Each further attempt needs its own answer to the confirmation question.
  boxes.Script({true});
  OnWindow([](TNewEmailForm& form) {
    form.chkSaveEmailToClient->setChecked(true);
    form.btnOk->click();
  });
  EXPECT_FALSE(SendEmailDialog("masik@cim.hu", "Tárgy", "", 1017, "application/pdf", pdf, handler.get()));
  // Dropped before the last attempt; otherwise the trigger would refuse that message too, and the
  // empty outbox would prove nothing about the unreadable file.
  db->Exec("DROP TRIGGER outbox_refused");
  EXPECT_EQ(boxes.Texts(BoxKind::Error), QStringList({"Az e-mail küldése közben probléma lépett fel!"}));
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM email_outbox"), "0");
  EXPECT_EQ(Scalar("SELECT com_email FROM clients WHERE id = 1017"), "masik@cim.hu");

  // A document that cannot be read is not mailed without it.
  boxes.Script({true});
  OnWindow([](TNewEmailForm& form) { form.btnOk->click(); });
  EXPECT_FALSE(SendEmailDialog("masik@cim.hu", "Tárgy", "", 0, "application/pdf", dir.filePath("nincs.pdf"),
                               handler.get()));
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM email_outbox"), "0");
}
