// The outbox on the real server: a message whole or not at all with its
// "send" mark last, the sender and recipient look-ups, the portal token and
// the e-invoice notice, and no password of the portal, a mailbox or the
// database in the log file or the audit rows.
#include "data/admin/MailQueue.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/InstallConfig.h"
#include "core/LogWriter.h"
#include "core/SqlResources.h"
#include "core/SystemSettings.h"
#include "core/db/SqlBuilder.h"
#include "data/DataContext.h"
#include "data/ErrorReport.h"
#include "data/MySQLHandler.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"

using namespace ledvik;

namespace {

const QString kPortalLogin = QStringLiteral("kiss.anna");
// The accented letters matter: they have different bytes in UTF-8 and in Latin-2, which both the
// portal token and the search for leaked passwords depend on.
const QString kPortalPassword = QStringLiteral("Portál-jelszó9");
const QString kMailboxPassword = QStringLiteral("Postafiok-jelszo8");

// Gives each test an emptied outbox and customer tables, fresh settings and a handler of its own
// on the shared database. Tests prepare and check rows through db, while the handler under test
// works on conn.
class MailQueueTest : public test::SharedDatabaseTest<test::CreateProgramSchema> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    // A skip or a fatal failure in the base set-up only returns from that function, so it has to
    // be asked for here before db is used.
    if (IsSkipped() || HasFatalFailure()) return;
    // The trigger and the status_seen table are made by the attachment test and not dropped there.
    // Left in place, they would make its CREATE statements fail on the next run and let the
    // trigger act on other tests' attachments.
    for (const char* sql :
         {"DELETE FROM email_outbox", "DELETE FROM email_outbox_attachment", "DELETE FROM email",
          "DELETE FROM clients", "DELETE FROM locations", "DELETE FROM inv_main_header", "DELETE FROM inv_main_extra",
          "DELETE FROM users",
          "DELETE FROM groups", "DELETE FROM settings WHERE param_name IN ('default_email', 'tavszamla_text')",
          "DROP TRIGGER IF EXISTS fail_attachment", "DROP TABLE IF EXISTS status_seen"})
      db->Exec(QString::fromUtf8(sql));
    // The password test needs audit rows to search; it also checks that there are some.
    conn.SetAuditEnabled(true);
    settings = std::make_unique<TSystemSettings>(&conn);
    // The session's user is number 5, the one whose row the sender test adds and removes.
    settings->SetSessionValue("UserID", "5", true);
    settings->Load();
    settings->GetSetting("cip_hostname").SetValue("portal.example");
    settings->GetSetting("force_https_cip").SetValue("1");
    settings->GetSetting("SzolgBankszamla").SetValue("11111111-22222222");
    settings->SetCompanyValue("CompanyName", "Kőszeg Net Kft.", true);
    SetSharedSettings(settings.get());
    // The sender when there is no default_email row; the next value is where the test notice is
    // addressed.
    config.SetValue("mail", "fallback_sender", "tartalek@ledvik.example");
    config.SetValue("maker", "test_address", "teszt@gyarto.example");
    handler = std::make_unique<TMySQLHandler>(&conn, settings.get());
    handler->DataContext().SetConfig(&config);
  }
  // The shared pointer is a plain one into settings, which goes away with the fixture, so it is
  // cleared here. The handler goes first because it was built on those settings. After a skipped
  // set-up both steps do nothing.
  void TearDown() override {
    handler.reset();
    SetSharedSettings(nullptr);
  }
  QString Scalar(const QString& sql) const { return db->Scalar(sql); }

  // Payer 10 with its own address; its contract 20 with mailboxes; the
  // kind-0 invoice 2024/15 of that contract; a second company's invoice of
  // the same serial and year for another payer, whose addresses must not come.
  void Customers() {
    // Payer 10 and payer 11 have no address in common, so one of the other's addresses in a list
    // shows at once that a look-up matched by serial and year alone.
    db->Exec("INSERT INTO clients (id, name, com_email) VALUES (10, 'Kiss Anna', 'anna@ugyfel.example'), "
             "(11, 'Nagy Béla', 'bela@masik.example')");
    db->Exec(Sql("INSERT INTO locations (location_id, client_id, username, password) VALUES "
                 "(20, 10, %1, %2), (21, 11, 'nagy', 'x')",
                 {SqlText(kPortalLogin), SqlText(kPortalPassword)})
                 .text());
    // One row may hold several addresses separated by a comma, and an empty row must not produce
    // an empty recipient.
    db->Exec(Sql("INSERT INTO email (location_id, email_address, email_pass) VALUES "
                 "(20, 'a@x.example,b@y.example', %1), (20, '', ''), (21, 'c@z.example', 'y')",
                 {SqlText(kMailboxPassword)})
                 .text());
    db->Exec("INSERT INTO inv_main_header (inv_id, inv_nr, keltdatum, location_id, befiz_azon, inv_type, sum) VALUES "
             "(1, 15, '2024-03-05', 20, 10, 0, 12700), (2, 15, '2024-03-09', 21, 11, 0, 900)");
    // With 700 paid, invoice 1 has 12700 - 700 = 12000 left to pay, the amount the notice tests
    // pass on.
    db->Exec("INSERT INTO inv_main_extra (inv_main_id, payed_in) VALUES (1, 700), (2, 0)");
  }

  InstallConfig config;  // the handler's, through its data context
  // Members are destroyed in reverse order, so the handler, declared last, goes before the
  // settings and the config it was given pointers to.
  std::unique_ptr<TSystemSettings> settings;
  std::unique_ptr<TMySQLHandler> handler;
};

// The subject contains %1, the mark that QString::arg and Sql replace. It comes back unchanged
// only if the text is not taken for a pattern when the statement is put together.
TErrorReport Message(int attachments) {
  TErrorReport m;
  m.FSender = "iroda@ledvik.example";
  m.FRecipients = "a@x.example,b@y.example";
  m.FSubject = "Tárgy 50%1";
  m.FBody = "<p>Szöveg</p>";
  for (int i = 0; i < attachments; ++i)
    m.AddAttachment(std::make_unique<TErrorReportAttachment>(QStringLiteral("melleklet%1.txt").arg(i),
                                                             QByteArray("tartalom ") + QByteArray::number(i),
                                                             "text/plain"));
  return m;
}

}  // namespace

TEST(ErrorReport, AttachmentsAreBase64OfTheFileWithoutItsFolder) {
  QTemporaryDir dir;
  const QString full = dir.filePath("szamla.pdf"), empty = dir.filePath("ures.txt");
  QFile f(full);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The length is given because the data has a zero byte in it, at which a plain C string would
  // end. The six bytes make exactly eight Base64 characters, without padding.
  f.write(QByteArray("%PDF\x00\xff", 6));
  f.close();
  QFile e(empty);
  ASSERT_TRUE(e.open(QIODevice::WriteOnly));
  e.close();

  TErrorReport report;
  EXPECT_EQ(report.FType, "default");
  // An empty file and a missing one are both refused and leave nothing behind: after the one good
  // file the count is 1.
  EXPECT_FALSE(report.AddAttachmentFile(empty, "text/plain"));
  EXPECT_FALSE(report.AddAttachmentFile(dir.filePath("nincs.txt"), "text/plain"));
  EXPECT_TRUE(report.AddAttachmentFile(full, "application/pdf"));
  ASSERT_EQ(report.AttachmentCount(), 1);
  EXPECT_EQ(report.GetAttachmentName(0), "szamla.pdf");
  EXPECT_EQ(report.GetAttachmentType(0), "application/pdf");
  EXPECT_EQ(report.GetAttachmentData(0), "JVBERgD/");
  // An index past the end answers an empty name.
  EXPECT_EQ(report.GetAttachmentName(1), QString());
}

TEST(MailTemplate, LineBreaksFirstThenEachPlaceholderOnceThenDoubleAcutes) {
  // The value of [a] looks like another placeholder and ends in a line break, so a second pass
  // over the filled text would show. The value of [b] is a double acute letter, which does become
  // an entity because that step runs after the filling.
  const QList<QPair<QString, QString>> values = {{"[a]", "[b]\n"}, {"[b]", "ő"}, {"[c]", "x"}};
  // A line feed and a CR LF pair each become one break tag. Unknown or unclosed placeholders stay
  // as they are.
  const struct {
    const char* text;
    const char* filled;
  } cases[] = {
      {"[a]", "[b]\n"},  // a value is not scanned again, nor its line break turned
      {"1\n2\r\n3", "1<br/>2<br/>3"},
      {"[b][b] [c]", "&#337;&#337; x"},
      {"[d] [a", "[d] [a"},
      {"Ű[c]\n", "&#368;x<br/>"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FillMailTemplate(QString::fromUtf8(c.text), values), QString::fromUtf8(c.filled)) << c.text;
}

// The portal recomputes this token, so it is pinned to values worked out
// outside the program (Base64 of the Latin-2 bytes, the digest upper-case).
TEST(MailTemplate, PortalTokenIsTheGoldenOne) {
  EXPECT_EQ(EInvoiceToken(2016, 1, "teszt.ugyfel@example.com", "PuoRtmWe"),
            "MjAxNiwxLEQ1NThEQTg3OUM1MjA0MDgyMjY2OUFEQjA2OEY1NjQw");
  // The accented password makes the result depend on the encoding of the text; the plain ASCII
  // case above would pass with UTF-8 as well.
  EXPECT_EQ(EInvoiceToken(2024, 15, kPortalLogin, kPortalPassword),
            "MjAyNCwxNSw4MjM3MThEOEY2OENENEI2MjU2Q0QzRTE1MkZEQ0U4QQ==");
}

TEST_F(MailQueueTest, MessageWithAttachmentsIsMarkedForSendingLast) {
  // What the outbox row's status was when each attachment arrived.
  db->Exec("CREATE TABLE status_seen (status VARCHAR(20))");
  // The trigger runs before each attachment row goes in, so it sees the message row as it stands
  // at that moment. A file named HIBA makes the insert fail on the server, as a real error halfway
  // through a message would.
  db->Exec("CREATE TRIGGER fail_attachment BEFORE INSERT ON email_outbox_attachment FOR EACH ROW BEGIN "
           "INSERT INTO status_seen SELECT status FROM email_outbox WHERE id = NEW.outbox_id; "
           "IF NEW.filename = 'HIBA' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no'; END IF; END");
  ASSERT_TRUE(handler->MailQueue().QueueMail(Message(2)));
  EXPECT_EQ(Scalar("SELECT CONCAT_WS('|', email_to, email_from, subject, text, type, status) FROM email_outbox"),
            "a@x.example,b@y.example|iroda@ledvik.example|Tárgy 50%1|<p>Szöveg</p>|default|send");
  // Decoding on the server shows that the data is stored as Base64, and the join that each
  // attachment points to its own message.
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(a.filename, ':', a.type, ':', FROM_BASE64(a.data) ORDER BY a.id) "
                   "FROM email_outbox_attachment a JOIN email_outbox o ON o.id = a.outbox_id"),
            "melleklet0.txt:text/plain:tartalom 0,melleklet1.txt:text/plain:tartalom 1");
  // A dash stands for an empty status. Two of them mean the message was not yet marked when either
  // attachment arrived, so a mailer polling for "send" could not pick it up half written.
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(IF(status = '', '-', status)) FROM status_seen"), "-,-");

  // An attachment that fails leaves no message the mailer could send.
  TErrorReport broken = Message(2);
  // It is the second attachment that fails, so the message row and the first attachment are
  // already written by then. The unchanged counts, 1 and 2, prove that both were taken back.
  broken.FAttachments[1]->FFileName = "HIBA";
  EXPECT_FALSE(handler->MailQueue().QueueMail(broken));
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM email_outbox"), "1");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM email_outbox_attachment"), "2");

  // A message row that cannot be written: false, nothing written.
  for (const char* what : {"type", "subject"}) {
    TErrorReport refused = Message(1);
    // One case has a type the outbox does not know, the other a subject with characters that
    // Latin-2 cannot express.
    if (QByteArray(what) == "type") refused.FType = "nincs ilyen";
    else refused.FSubject = QStringLiteral("€ 日本");
    EXPECT_FALSE(handler->MailQueue().QueueMail(refused)) << what;
    EXPECT_FALSE(conn.LastError().isEmpty()) << what;
  }
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM email_outbox"), "1");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM email_outbox_attachment"), "2");
}

TEST_F(MailQueueTest, SenderIsTheSettingRowElseTheInstallationsFallback) {
  const struct {
    // A missing row and an empty one differ: without a row the fallback from the config is used,
    // while an empty value is taken as it is.
    const char* row;  // null: no row
    const char* sender;
  } cases[] = {{nullptr, "tartalek@ledvik.example"}, {"", ""}, {"szamla@szolgaltato.example", "szamla@szolgaltato.example"}};
  for (const auto& c : cases) {
    db->Exec("DELETE FROM settings WHERE param_name = 'default_email'");
    if (c.row)
      db->Exec(Sql("INSERT INTO settings (param_name, param_value) VALUES ('default_email', %1)",
                   {SqlText(QString::fromUtf8(c.row))})
                   .text());
    // Filled beforehand, so that a call which answers true without setting the sender would be
    // noticed.
    QString sender = "előző";
    EXPECT_TRUE(handler->MailQueue().GetDefaultSender(sender));  // read each time, not from the store
    EXPECT_EQ(sender, QString::fromUtf8(c.sender)) << (c.row ? c.row : "no row");
  }
  // The user's own address, also an empty one; no user row: the default sender.
  db->Exec("INSERT INTO users (user_id, username, email) VALUES (5, 'kovacs', '')");
  QString address = "előző";
  EXPECT_TRUE(handler->MailQueue().GetUserEmail(address));
  EXPECT_EQ(address, "");
  // With the user gone, the answer comes from the default_email row that the last case of the loop
  // left behind.
  db->Exec("DELETE FROM users");
  EXPECT_TRUE(handler->MailQueue().GetUserEmail(address));
  EXPECT_EQ(address, "szamla@szolgaltato.example");
}

TEST_F(MailQueueTest, RecipientsOfAnInvoiceAContractAndAClient) {
  Customers();
  const struct {
    bool comOnly;
    QStringList invoice, location, client;
  } cases[] = {
      {false,
       {"a@x.example", "b@y.example", "anna@ugyfel.example"},
       {"a@x.example,b@y.example", "anna@ugyfel.example"},
       {"a@x.example,b@y.example", "anna@ugyfel.example"}},
      {true, {"anna@ugyfel.example"}, {"anna@ugyfel.example"}, {"a@x.example,b@y.example", "anna@ugyfel.example"}},
  };
  for (const auto& c : cases) {
    settings->GetSetting("EmailOnlyComEmail").SetValue(c.comOnly ? "1" : "0");
    // The old entry must be gone after the call: the list is replaced, not added to. The next two
    // calls reuse it in the same way.
    QStringList list{"előző"};
    ASSERT_TRUE(handler->MailQueue().LoadInvoiceEmails(10, 15, 2024, list));
    EXPECT_EQ(list, c.invoice) << c.comOnly;
    ASSERT_TRUE(handler->MailQueue().LoadLocationEmails(10, 20, list));
    EXPECT_EQ(list, c.location) << c.comOnly;
    ASSERT_TRUE(handler->MailQueue().LoadClientEmails(10, list));
    EXPECT_EQ(list, c.client) << c.comOnly;
  }
  ASSERT_TRUE(handler->MailQueue().SetClientEmail(10, "uj@ugyfel.example"));
  EXPECT_EQ(Scalar("SELECT com_email FROM clients WHERE id = 10"), "uj@ugyfel.example");

  // What counts is an x of either case in the group's rights, so 'abX' and 'x' qualify and 'ab'
  // does not. Of the users, number 4 drops out as inactive and number 5 for having no address.
  db->Exec("INSERT INTO groups (group_id, group_rights) VALUES (1, 'abX'), (2, 'x'), (3, 'ab')");
  db->Exec("INSERT INTO users (user_id, email, group_id, status) VALUES (1, 'admin@a.example', 1, 'active'), "
           "(2, 'olvaso@a.example', 2, 'active'), (3, 'mas@a.example', 3, 'active'), "
           "(4, 'regi@a.example', 1, 'inactive'), (5, '', 1, 'active')");
  QStringList admins;
  ASSERT_TRUE(handler->MailQueue().LoadAdminEmails(admins));
  // Sorted here so the test does not depend on the order the server returns.
  admins.sort();
  EXPECT_EQ(admins, (QStringList{"admin@a.example", "olvaso@a.example"}));
}

// An invoice whose contract is known gets the list its serial would give:
// a row equal to an earlier one (as the server compares them: case and
// trailing blanks aside) once, the payer's own address last.
TEST_F(MailQueueTest, AnInvoiceKnownByItsContractHasTheRecipientsItsSerialGives) {
  Customers();
  db->Exec("INSERT INTO email (location_id, email_address) VALUES (20, 'd@w.example'), (20, 'a@x.example'), "
           "(20, 'd@w.example'), (20, 'D@W.example  '), (20, 'Anna@Ugyfel.example')");
  const struct {
    bool comOnly;
    int location;
    QStringList expected;
  } cases[] = {
      {false, 20, {"a@x.example", "b@y.example", "d@w.example", "a@x.example", "Anna@Ugyfel.example"}},
      {false, 0, {"anna@ugyfel.example"}},
      {true, 20, {"anna@ugyfel.example"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    settings->GetSetting("EmailOnlyComEmail").SetValue(c.comOnly ? "1" : "0");
    QStringList bySerial, known{"előző"};
    ASSERT_TRUE(handler->MailQueue().LoadInvoiceEmailsOf(10, c.location, known));
    EXPECT_EQ(known, c.expected);
    // With no contract there is only the payer's own address, while the serial would still lead to
    // contract 20, so the two lists are not comparable.
    if (c.location == 0) continue;
    ASSERT_TRUE(handler->MailQueue().LoadInvoiceEmails(10, 15, 2024, bySerial));
    EXPECT_EQ(known, bySerial);
  }
}

TEST_F(MailQueueTest, EInvoiceNoticeFillsTheTemplateWithoutLineFeeds) {
  Customers();
  QString login, password;
  // Mind the argument order: the year comes first here and the payer last, whereas
  // SendEInvoiceNotice and LoadInvoiceEmails take payer, serial, year.
  ASSERT_TRUE(handler->MailQueue().GetPortalLogin(2024, 15, 10, login, password));
  EXPECT_EQ(login, kPortalLogin);
  // Another company's invoice 2024/15 is the other payer's, with its own login.
  ASSERT_TRUE(handler->MailQueue().GetPortalLogin(2024, 15, 11, login, password));
  EXPECT_EQ(login, "nagy");
  // The template mixes both kinds of line break and uses the company name twice, so that each
  // occurrence has to be filled.
  db->Exec("INSERT INTO settings (param_name, param_value) VALUES ('default_email', 'szamla@szolgaltato.example'), "
           "('tavszamla_text', '[szamlaszam]: [vegosszeg] / [penzugyileg_rendezendo]\n[kiallitas_datuma] "
           "[fizetesi_hatarido] [szamla_egyenleg]\r\n[bankszamlaszam] [ugyfelkapu_cim] [tavszamla_token] "
           "[tavszamla_letoltheto] [cegnev] Üdvözlet: [cegnev]')");
  // The quotation mark must not reach the outbox; the recipient list below has the address without
  // it.
  db->Exec("UPDATE clients SET com_email = 'anna\"@ugyfel.example' WHERE id = 10");
  ASSERT_TRUE(
      handler->MailQueue().SendEInvoiceNotice(10, 15, 2024, 12700, 12000, QDate(2024, 3, 5), QDate(2024, 3, 20)));
  const QString token = EInvoiceToken(2024, 15, kPortalLogin, kPortalPassword);
  // The serial is padded to six digits, so 15 becomes 2024/000015.
  EXPECT_EQ(Scalar("SELECT CONCAT_WS('|', email_to, email_from, subject, type, status) FROM email_outbox"),
            "a@x.example,b@y.example,anna@ugyfel.example|szamla@szolgaltato.example|"
            "Távszámla kiállítva (2024/000015)|einvoice|send");
  const QString body = Scalar("SELECT text FROM email_outbox");
  // The balance is the open 12000 with a minus sign, and the download date of 26 March is 21 days
  // after the issue on 5 March. Of the accented letters only the double acute one in the company
  // name becomes an entity; the Ü of the greeting stays.
  EXPECT_EQ(body, "2024/000015: 12700 Ft / 12000 Ft<br/>2024.03.05. 2024.03.20. -12000 Ft<br/>11111111-22222222 "
                  "https://portal.example https://portal.example/szamla/" + token +
                      " 2024.03.26. K&#337;szeg Net Kft. Üdvözlet: K&#337;szeg Net Kft.");
  EXPECT_FALSE(body.contains(u'\n'));
}

// Notices queued together are the notices each queued alone gives: the
// payer's two invoices 2024/15 reach both contracts, the first invoice's
// first (its addresses' rows numbered after the second's), the repeated
// address once; the other payer's invoice 2024/15 its own.
TEST_F(MailQueueTest, NoticesQueuedTogetherAreWhatEachQueuedAloneGives) {
  Customers();
  db->Exec("INSERT INTO locations (location_id, client_id, username, password) VALUES (22, 10, 'kiss2', 'z')");
  // The second row equals contract 20's first one apart from case and a trailing blank, so it must
  // not bring those addresses in again.
  db->Exec("INSERT INTO email (location_id, email_address) VALUES (22, 'e@v.example'), (22, 'A@X.example,b@y.example ')");
  db->Exec("UPDATE email SET email_id = email_id + 1000 WHERE location_id = 20");
  db->Exec("INSERT INTO inv_main_header (inv_id, inv_nr, keltdatum, location_id, befiz_azon, inv_type, sum) VALUES "
           "(3, 15, '2024-04-02', 22, 10, 0, 500)");
  // The last two values are the invoice's inv_id and the balance to print. The first two notices
  // have the same payer, serial and year, so only the inv_id tells them apart.
  const std::vector<TMailQueue::TEInvoiceNotice> notices = {
      {10, 15, 2024, 12700, 12000, QDate(2024, 3, 5), QDate(2024, 3, 20), 1, -12000},
      {10, 15, 2024, 500, 500, QDate(2024, 4, 2), QDate(2024, 4, 17), 3, -11500},
      {11, 15, 2024, 900, 900, QDate(2024, 3, 9), QDate(2024, 3, 24), 2, -900}};
  // Empties the outbox after reading it, so each answer holds just the notices sent since the last
  // call.
  const auto queued = [&] {
    const QString rows = Scalar("SELECT GROUP_CONCAT(CONCAT_WS('|', email_to, subject, text) ORDER BY id SEPARATOR '\n') "
                                "FROM email_outbox");
    db->Exec("DELETE FROM email_outbox");
    return rows;
  };
  QStringList alone;
  for (const auto& n : notices) {
    ASSERT_TRUE(handler->MailQueue().SendEInvoiceNotices({n}));
    alone << queued();
  }
  ASSERT_TRUE(handler->MailQueue().SendEInvoiceNotices(notices));
  EXPECT_EQ(queued(), alone.join(u'\n'));
  EXPECT_TRUE(alone[1].startsWith("a@x.example,b@y.example,e@v.example,anna@ugyfel.example|")) << alone[1].toStdString();
  // Invoice 3 belongs to contract 22, yet its token is made with contract 20's login, because the
  // login is looked up by year, serial and payer and these lead to the first invoice.
  EXPECT_TRUE(alone[1].contains(EInvoiceToken(2024, 15, kPortalLogin, kPortalPassword)));
  EXPECT_TRUE(alone[2].startsWith("c@z.example,bela@masik.example|")) << alone[2].toStdString();
}

TEST_F(MailQueueTest, NoticeWithoutItsSettingUsesTheProgramsTextAndTheTestMailItsSamples) {
  // Payer 99 has no rows at all. The notice is still queued, with no recipient and with the
  // fallback sender, since there is no default_email row either.
  ASSERT_TRUE(handler->MailQueue().SendEInvoiceNotice(99, 7, 2024, 100, 100, QDate(2024, 3, 5), QDate(2024, 3, 20)));
  const QString body = Scalar("SELECT text FROM email_outbox");
  EXPECT_TRUE(body.contains("2024/000007")) << body.toStdString();
  EXPECT_TRUE(body.contains("https://portal.example/szamla/" + EInvoiceToken(2024, 7, "", "")));
  EXPECT_FALSE(body.contains(u'\n'));
  EXPECT_FALSE(body.contains("[szamlaszam]"));
  EXPECT_EQ(Scalar("SELECT CONCAT_WS('|', email_to, email_from) FROM email_outbox"), "|tartalek@ledvik.example");

  // Cleared because Scalar reads a single value, and the next checks must see the test mail and
  // not the notice above.
  db->Exec("DELETE FROM email_outbox");
  ASSERT_TRUE(handler->MailQueue().SendEInvoiceTestMail());
  EXPECT_EQ(Scalar("SELECT CONCAT_WS('|', email_to, subject, type, status) FROM email_outbox"),
            "teszt@gyarto.example|Távszámla kiállítva (2014/000001) - teszt|einvoice|send");
  const QString sample = Scalar("SELECT text FROM email_outbox");
  const QString today = QDate::currentDate().toString("yyyy.MM.dd.");
  // The test mail takes its values from fixed samples and not from the tables. Its token is the
  // first one pinned in the portal token test, and its dates move with the current day.
  for (const QString& part : {QString("2014/000001"), QString("11111 Ft"), QString("12345 Ft"), today,
                              QDate::currentDate().addDays(21).toString("yyyy.MM.dd."),
                              QString("https://portal.example/szamla/MjAxNiwxLEQ1NThEQTg3OUM1MjA0MDgyMjY2OUFEQjA2OEY1NjQw")})
    EXPECT_TRUE(sample.contains(part)) << part.toStdString();
}

TEST_F(MailQueueTest, NoPasswordReachesTheLogFileOrTheAuditRows) {
  // The rows go in before the log writer starts, because these INSERT statements spell out the
  // passwords themselves.
  Customers();
  QTemporaryDir folder;
  LogWriterOptions options;
  options.folder = folder.path();
  const QString logFile = StartLogWriter(options)->LogFileName();
  {
    TMySQLConnection other;  // a connect under the writer: the account's password
    ASSERT_TRUE(test::ConnectTestDatabase(other, *db));
  }
  ASSERT_TRUE(
      handler->MailQueue().SendEInvoiceNotice(10, 15, 2024, 12700, 12000, QDate(2024, 3, 5), QDate(2024, 3, 20)));
  // Together the three calls cover the portal login of a real payer, the fixed sample login and
  // the mailbox rows that keep a password beside the address.
  ASSERT_TRUE(handler->MailQueue().SendEInvoiceTestMail());
  QStringList addresses;
  ASSERT_TRUE(handler->MailQueue().LoadClientEmails(10, addresses));
  // Stopped before the file is read, so that the search covers what the calls above logged.
  StopLogWriter();

  QFile file(logFile);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray written = file.readAll();
  // Without this check and the next one, an empty log or audit table would pass the search below
  // without proving anything.
  EXPECT_TRUE(written.contains("locations")) << "the writer saw the statements";
  EXPECT_GT(Scalar("SELECT COUNT(*) FROM ledvik_logs WHERE data LIKE '%email_outbox%'").toInt(), 0);
  for (const QString& secret : {kPortalPassword, kPortalLogin, kMailboxPassword, QString("PuoRtmWe"),
                                test::TestServer().password}) {
    // As the log writes it and as the program's Latin-2 session stores it.
    for (const QByteArray& bytes : {secret.toUtf8(), secret.toLatin1()}) {
      // An accented letter is two bytes in UTF-8 and one in Latin-2, so a search for one form
      // would miss the other. For the á and ó used here Latin-1 gives the same bytes as Latin-2.
      EXPECT_FALSE(written.contains(bytes)) << secret.toStdString();
      // A hex literal is a binary string, so INSTR compares byte by byte, with no regard to
      // character set or case rules.
      const QString hex = "X'" + QString::fromLatin1(bytes.toHex()) + "'";
      EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ledvik_logs WHERE INSTR(data, " + hex + ") > 0"), "0")
          << secret.toStdString();
      EXPECT_EQ(Scalar("SELECT COUNT(*) FROM logs WHERE INSTR(msg, " + hex + ") > 0"), "0") << secret.toStdString();
    }
  }
}
