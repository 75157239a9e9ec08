// TC51 postal cheque codes: the payment line's fields and check digits, the
// serial drawn and recorded with the stored QR content (or not at all), the
// combined cheques, the library's files, and serials drawn by racing copies.
#include "data/ChequeCodes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

#include <algorithm>
#include <barrier>
#include <set>
#include <thread>

#include "core/Constants.h"
#include "core/SystemSettings.h"
#include "core/db/DbGuards.h"
#include "data/MySQLHandler.h"
#include "platform/postal/RsaQrLibrary.h"
#include "tests/support/ClientThreads.h"
#include "tests/support/InvoiceFixtures.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"

using namespace ledvik;
using test::InvoiceKind;

namespace {

// Builds an invoice in memory only. The number text and the serial are set apart from each other,
// so a test can pass "DNB2024/000123" and still keep serial 123.
TInvoice Numbered(const QString& numberText, int serial) {
  TInvoice inv;
  inv.FInvoiceId = 77;
  inv.FSerial = serial;
  inv.FIssueDate = QDate(2024, 3, 5);
  inv.FDueDate = QDate(2024, 3, 13);
  inv.FNumberText = numberText;
  inv.FToSettle = 12410;
  return inv;
}

}  // namespace

TEST(ChequeLine, FieldsOfOneInvoice) {
  // The account is given with dashes and a trailing space, while the expected field 8 is 24 bare
  // digits, so both have to be dropped on the way.
  const TChequeLineValues values{"11773016-01234565-00000000 ", "12", 42};
  const QStringList fields = InvoiceChequeFields(Numbered("2024/000123", 123), values);
  ASSERT_EQ(fields.size(), 14);
  // The reference is 2024000123 padded with zeros to 23 digits, then a Luhn digit: doubling every
  // second digit from the right gives 6+2+2+8+2+2 = 22, and 8 brings it to 30. The cheque serial
  // 42 comes from the values, not from the invoice's own serial 123.
  EXPECT_EQ(fields, QStringList({"77", "P1", "2024/000123", "2024.03.05", "2024.03.13", "000000000000020240001238",
                                 "12410", "348", "117730160123456500000000", "51", "12", "00000420", "31", ""}));
  EXPECT_TRUE(ChequeCsvLine(fields).startsWith("\"77\";\"P1\";\"2024/000123\";\"2024.03.05\";\"2024.03.13\";"));
  // The empty last field must still be written as a pair of quotes, so that the line keeps its 14
  // columns.
  EXPECT_TRUE(ChequeCsvLine(fields).endsWith(";\"31\";\"\""));
  // A company's letter prefix is not part of the reference.
  EXPECT_EQ(InvoiceChequeFields(Numbered("DNB2024/000123", 123), values)[5], "000000000000020240001238");
  // A quote inside a field is doubled, or it would end the field early for whoever reads the line.
  EXPECT_EQ(ChequeCsvLine({"a\"b", ""}), "\"a\"\"b\";\"\"");
}

TEST(ChequeLine, SerialsAndReferences) {
  const struct {
    int serial;
    // Each text is the serial padded to seven digits plus a check digit. These four fit weights 3
    // and 1 alternating from the right, sum modulo 10: 123 gives 9+2+3 = 14, so 4; 9999999 gives
    // 9*15 = 135, so 5. It is not the Luhn digit of the references: 42 would get 2 there, not 0.
    const char* text;
  } serials[] = {{42, "00000420"}, {123, "00001234"}, {0, "00000000"}, {9999999, "99999995"}};
  for (const auto& c : serials) EXPECT_EQ(ChequeSerialText(c.serial), c.text) << c.serial;
  EXPECT_EQ(ChequePaymentReference("2024/000123"), "000000000000020240001238");
  // Luhn on 4711: the doubled 1 gives 2, then 1, the doubled 7 gives 14 and so 5, then 4; the sum
  // 12 needs 8.
  EXPECT_EQ(CheckedReference("4711"), "000000000000000000047118");
  // A number without a slash works too. This is the form a combined cheque uses, 9000000 plus its
  // record id, here 15.
  EXPECT_EQ(ChequePaymentReference(QString::number(9000000 + 15)), "000000000000000090000159");
}

TEST(ChequeLine, FieldsOfACombinedCheque) {
  TInvoice first = Numbered("2024/000123", 123);
  // Three numbers must not be mixed up: the record id 15 gives 9000015 and the reference, 9000321
  // is the first field, and 20500 replaces the invoice's 12410. From the first invoice the due
  // date 2024.03.13 remains; the date before it is the one passed in.
  const QStringList fields =
      CombinedChequeFields(first, 15, 9000321, 20500, QDate(2024, 3, 20), {"11773016-01234565-00000000", "12", 42});
  EXPECT_EQ(fields.mid(0, 7), QStringList({"9000321", "P1", "9000015", "2024.03.20", "2024.03.13",
                                           "000000000000000090000159", "20500"}));
  EXPECT_EQ(fields[11], "00000420");
}

namespace {

class ChequeCodesTest : public test::SharedDatabaseTest<test::CreateProgramSchema> {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    // A skip or fatal failure in the base only returns from the base's own SetUp. Without this
    // check the lines below would go on with a database that may not be there.
    if (IsSkipped() || HasFatalFailure()) return;
    // The database is shared between tests, and these tests compare exact row counts, so rows left
    // by an earlier test have to go first.
    for (const char* t : {"inv_main_header", "inv_tc51_numbers", "multichq", "multichq_invs"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    // The counter holds the last serial drawn, so the first draw in each test gives 123.
    SetCounter(122);
    SetDataFolder(folder.path());
    settings = test::FixtureSettings(true);
    // This user is the 5 expected later in the user_id columns.
    settings->SetSessionValue("UserID", "5", true);
    handler = std::make_unique<TMySQLHandler>(&conn, settings.get());
    postal::SetRsaQrLibrary(&library);
  }
  void TearDown() override {
    // The library is a member of this fixture but is registered outside it. The pointer must be
    // taken back before the fixture is destroyed, or it would dangle.
    postal::SetRsaQrLibrary(nullptr);
    SetDataFolder(QString());
  }
  // Deleting before inserting makes this work whether or not the row exists, and leaves exactly
  // one counter row.
  void SetCounter(int value) {
    db->Exec("DELETE FROM settings WHERE param_name = 'tc51_counter'");
    db->Exec(QStringLiteral("INSERT INTO settings (param_name, param_value) VALUES ('tc51_counter', '%1')").arg(value));
  }
  QString Counter() const { return db->Scalar("SELECT param_value FROM settings WHERE param_name = 'tc51_counter'"); }
  QString Count(const char* table) const { return db->Scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)); }
  // The fixture invoice of the kind as a stored row.
  std::unique_ptr<TInvoice> Stored(InvoiceKind kind) {
    auto inv = test::FixtureInvoice(kind);
    db->Exec(QStringLiteral("INSERT INTO inv_main_header (inv_nr, keltdatum, fizhatdatum, sum, paymode, szamlaszam) "
                            "VALUES (%1, '2024-03-05', '2024-03-13', %2, %3, '%4')")
                 .arg(inv->FSerial)
                 .arg(inv->FTotal)
                 .arg(inv->FPayMode)
                 .arg(inv->GetNumberText()));
    inv->FInvoiceId = db->Scalar("SELECT MAX(inv_id) FROM inv_main_header").toInt();
    return inv;
  }

  QTemporaryDir folder;
  postal::StandInRsaQrLibrary library;
  std::unique_ptr<TSystemSettings> settings;
  std::unique_ptr<TMySQLHandler> handler;
};

}  // namespace

TEST_F(ChequeCodesTest, ACheckInvoiceGetsItsSerialLineAndContent) {
  auto inv = Stored(InvoiceKind::Cheque);
  ASSERT_TRUE(handler->ChequeCodes().MakeInvoiceQrCode(*inv)) << conn.LastError().toStdString();
  EXPECT_EQ(inv->FTC51Counter, 123);
  EXPECT_EQ(Counter(), "123");
  // The loaded settings must follow the row in the table, or this copy of the program would go on
  // with the old counter.
  EXPECT_EQ(settings->GetSetting("tc51_counter").AsString(), "123");
  const QString id = QString::number(inv->FInvoiceId);
  EXPECT_EQ(db->Scalar("SELECT CONCAT(user_id, '/', inv_id, '/', sorszam) FROM inv_tc51_numbers"), "5/" + id + "/123");
  const QString line = db->Scalar("SELECT qrcode_src FROM inv_main_header WHERE inv_id = " + id);
  // The expected line is built by the same function that the ChequeLine tests check against
  // literal values, so here only the inputs matter: the account, the "12" and the drawn serial
  // 123.
  EXPECT_EQ(line, ChequeCsvLine(InvoiceChequeFields(*inv, {"11773016-01234565-00000000", "12", 123})));
  EXPECT_TRUE(line.contains('"' + ChequePaymentReference(inv->GetNumberText()) + '"')) << line.toStdString();
  EXPECT_TRUE(line.contains("\"00001234\"")) << line.toStdString();
  const QString content = db->Scalar("SELECT qrcode FROM inv_main_header WHERE inv_id = " + id);
  EXPECT_TRUE(content.startsWith(postal::kStandInQrPrefix)) << content.toStdString();
  EXPECT_EQ(inv->FQrCode, content);
  // The library is set up once per run; the next invoice draws the next serial.
  auto second = Stored(InvoiceKind::Tc51Cheque);
  ASSERT_TRUE(handler->ChequeCodes().MakeInvoiceQrCode(*second));
  EXPECT_EQ(second->FTC51Counter, 124);
  EXPECT_EQ(library.initCalls, 1);
}

TEST_F(ChequeCodesTest, NoSerialForOtherInvoicesOrWithTc51Off) {
  auto transfer = Stored(InvoiceKind::Transfer);
  auto cash = Stored(InvoiceKind::Cash);
  // An invoice that needs no code is no failure: the call returns true and leaves everything as it
  // was.
  ASSERT_TRUE(handler->ChequeCodes().MakeInvoiceQrCode(*transfer));
  ASSERT_TRUE(handler->ChequeCodes().MakeInvoiceQrCode(*cash));
  // TC51 is switched off only now, so the transfer and cash invoices were passed over for their
  // kind, and the cheque is passed over for the setting alone.
  settings->GetSetting("tc51_enabled").SetBoolean(false);
  auto cheque = Stored(InvoiceKind::Cheque);
  ASSERT_TRUE(handler->ChequeCodes().MakeInvoiceQrCode(*cheque));
  for (const TInvoice* inv : {transfer.get(), cash.get(), cheque.get()}) {
    EXPECT_EQ(inv->FTC51Counter, 0);
    EXPECT_TRUE(inv->FQrCode.isEmpty());
  }
  EXPECT_EQ(Counter(), "122");
  EXPECT_EQ(Count("inv_tc51_numbers"), "0");
  EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM inv_main_header WHERE qrcode <> '' OR qrcode_src <> ''"), "0");
  EXPECT_EQ(library.initCalls, 0);
}

// A content that cannot be stored gives the serial back and records nothing.
TEST_F(ChequeCodesTest, AFailedStoreKeepsNoSerial) {
  auto inv = Stored(InvoiceKind::Cheque);
  // The trigger refuses every update of an invoice row, so the content cannot be stored. The
  // counter and the serial's record are in other tables and are not blocked, so their unchanged
  // state shows that nothing of the draw was kept.
  db->Exec("CREATE TRIGGER qr_refused BEFORE UPDATE ON inv_main_header FOR EACH ROW "
           "BEGIN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'a szamla most nem irhato'; END");
  EXPECT_FALSE(handler->ChequeCodes().MakeInvoiceQrCode(*inv));
  // The trigger is dropped before the checks, as it would otherwise stay in the shared database.
  // This runs on db, so the error text kept by conn is still the one from the refused store.
  db->Exec("DROP TRIGGER qr_refused");
  EXPECT_TRUE(conn.LastError().contains("a szamla most nem irhato")) << conn.LastError().toStdString();
  EXPECT_EQ(Counter(), "122");
  EXPECT_EQ(Count("inv_tc51_numbers"), "0");
  EXPECT_EQ(inv->FTC51Counter, 0);
  EXPECT_TRUE(inv->FQrCode.isEmpty());
  // No counter row: no serial 0 for everyone, but a refusal.
  db->Exec("DELETE FROM settings WHERE param_name = 'tc51_counter'");
  EXPECT_FALSE(handler->ChequeCodes().MakeInvoiceQrCode(*inv));
  EXPECT_EQ(Count("inv_tc51_numbers"), "0");
}

TEST_F(ChequeCodesTest, CombinedCheques) {
  auto first = Stored(InvoiceKind::Cheque);
  auto second = Stored(InvoiceKind::Tc51Cheque);
  const int id = handler->ChequeCodes().MakeCombinedChequeQr(first.get(), second.get(), 9000321, 20500);
  ASSERT_GT(id, 0) << conn.LastError().toStdString();
  const QString sid = QString::number(id);
  EXPECT_EQ(db->Scalar("SELECT CONCAT(sum, '/', user_id, '/', kind, '/', type) FROM multichq WHERE multichq_id = " + sid),
            "20500/5/auto/tripleplay");
  EXPECT_EQ(db->Scalar("SELECT GROUP_CONCAT(inv_id ORDER BY inv_id) FROM multichq_invs WHERE multichq_id = " + sid),
            QStringLiteral("%1,%2").arg(first->FInvoiceId).arg(second->FInvoiceId));
  // A combined cheque is recorded under 10000000 plus its number, 10000000 + 9000321 = 19000321,
  // and not under either invoice's id. Both invoices together use one serial.
  EXPECT_EQ(db->Scalar("SELECT CONCAT(inv_id, '/', sorszam) FROM inv_tc51_numbers"), "19000321/123");
  const QString line = db->Scalar("SELECT qrcode_src FROM multichq WHERE multichq_id = " + sid);
  // The line carries the id of the new multichq row, so the row has to exist before its content
  // can be built. The date is that of the day the cheque is made.
  EXPECT_EQ(line, ChequeCsvLine(CombinedChequeFields(*first, id, 9000321, 20500, QDate::currentDate(),
                                                      {"11773016-01234565-00000000", "12", 123})));
  EXPECT_EQ(first->FQrCode, db->Scalar("SELECT qrcode FROM multichq WHERE multichq_id = " + sid));
  EXPECT_EQ(first->FTC51Counter, 123);
  EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM inv_main_header WHERE qrcode <> ''"), "0");  // the invoices keep theirs

  // Without QR content: the records only, whatever TC51 says.
  const int plain = handler->ChequeCodes().MakeCombinedCheque(first.get(), second.get(), 0, 20500);
  ASSERT_GT(plain, id);
  EXPECT_EQ(db->Scalar("SELECT CONCAT(qrcode, qrcode_src) FROM multichq WHERE multichq_id = " + QString::number(plain)), "");
  // Two cheques with two invoices each; the same invoices may appear on more than one combined
  // cheque.
  EXPECT_EQ(Count("multichq_invs"), "4");
  EXPECT_EQ(Count("inv_tc51_numbers"), "1");

  // Both invoices are required. A missing one gives 0 and, as the count of 2 at the end shows, no
  // half-made cheque.
  EXPECT_EQ(handler->ChequeCodes().MakeCombinedChequeQr(first.get(), nullptr, 9000321, 20500), 0);
  EXPECT_EQ(handler->ChequeCodes().MakeCombinedCheque(nullptr, second.get(), 0, 20500), 0);
  settings->GetSetting("tc51_enabled").SetBoolean(false);
  // With TC51 off this returns 0, a refusal, whereas MakeInvoiceQrCode returns true and does
  // nothing.
  EXPECT_EQ(handler->ChequeCodes().MakeCombinedChequeQr(first.get(), second.get(), 9000321, 20500), 0);
  EXPECT_EQ(Count("multichq"), "2");
}

TEST_F(ChequeCodesTest, TheLibrarysFilesAreWrittenOnceAndTheKeyOwnerOnly) {
  ASSERT_TRUE(handler->ChequeCodes().WriteTc51Files());
  const QString key = Tc51KeyPath(), properties = Tc51PropertiesPath();
  EXPECT_EQ(QFileInfo(key).fileName(), "MP00_" + InstanceText() + ".pem");
  EXPECT_EQ(QFileInfo(properties).fileName(), "RsaQRGen" + InstanceText() + ".properties");
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(key).constData(), &st), 0);
  // The mask keeps the permission bits only; 0600 lets the owner read and write and gives group
  // and others nothing.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  QFile k(key);
  ASSERT_TRUE(k.open(QIODevice::ReadOnly));
  // The key lines are separated by CRLF, with no line break after the last one.
  EXPECT_EQ(k.readAll(), "-----BEGIN RSA PUBLIC KEY-----\r\nTESZTKULCS\r\n-----END RSA PUBLIC KEY-----");
  QFile p(properties);
  ASSERT_TRUE(p.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromLatin1(p.readAll()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 7);
  EXPECT_EQ(lines.mid(0, 4), QStringList({"[rsaqrgen]", "generateQRImgData=false", "generateQRImgFile=false",
                                          "keyAlias=MP00"}));
  EXPECT_EQ(lines[4], "keyFileName=" + key);
  EXPECT_TRUE(lines[5].startsWith("urlPrefix="));
  EXPECT_EQ(lines[6], "logFileName=" + Tc51LogPath());
  // A changed key setting does not replace the key file.
  settings->GetSetting("tc51_rsakey").SetValue("MASIK KULCS");
  ASSERT_TRUE(handler->ChequeCodes().WriteTc51Files());
  k.seek(0);
  EXPECT_TRUE(k.readAll().contains("TESZTKULCS"));
  // A key file others can read is not used: it is written anew, owner-only.
  ASSERT_EQ(::chmod(QFile::encodeName(key).constData(), 0644), 0);
  ASSERT_TRUE(handler->ChequeCodes().WriteTc51Files());
  // The file is looked up by its path again, so the check holds whether it was changed in place or
  // replaced.
  ASSERT_EQ(::stat(QFile::encodeName(key).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Without a key there is nothing to write, and no QR content.
  QFile::remove(key);
  settings->GetSetting("tc51_rsakey").SetValue("");
  EXPECT_FALSE(handler->ChequeCodes().WriteTc51Files());
  EXPECT_FALSE(QFileInfo::exists(key));
}

// Copies on several desks draw serials at once: each serial once, none
// skipped, each recorded; the control run without the lock shows the race.
TEST_F(ChequeCodesTest, SerialsDrawnByRacingCopiesAreDistinctAndRecorded) {
  constexpr int kThreads = 6, kDraws = 20;
  // The lambda captures the policy by reference, so the same race runs first with the lock and
  // later without it.
  TLockPolicy policy = TLockPolicy::Lock;
  // Each thread gets its own connection, settings and handler, as separate copies of the program
  // would have. All are made before the threads start, and the handlers, declared last, are
  // destroyed before what they point to.
  const auto race = [&] {
    std::vector<std::unique_ptr<TMySQLConnection>> connections;
    std::vector<std::unique_ptr<TSystemSettings>> stores;
    std::vector<std::unique_ptr<TMySQLHandler>> handlers;
    for (int i = 0; i < kThreads; ++i) {
      connections.push_back(std::make_unique<TMySQLConnection>());
      EXPECT_TRUE(test::ConnectTestDatabase(*connections.back(), *db));
      connections.back()->SetLockPolicy(policy);
      stores.push_back(std::make_unique<TSystemSettings>(connections.back().get()));
      stores.back()->Load();
      handlers.push_back(std::make_unique<TMySQLHandler>(connections.back().get(), stores.back().get()));
    }
    // One list for each thread, all created beforehand: a thread appends only to its own, so no
    // lock is needed, and the lists are read only after the joins.
    std::vector<std::vector<int>> drawn(kThreads);
    std::barrier start(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
      threads.emplace_back([&, i] {
        // The MySQL client library keeps state for each thread, so every thread that uses a
        // connection sets it up first and releases it at its end.
        test::ClientThreadCall("mysql_thread_init");
        // All six threads wait here and start drawing together; otherwise the first could be done
        // before the last begins.
        start.arrive_and_wait();
        for (int j = 0; j < kDraws; ++j) drawn[i].push_back(handlers[i]->ChequeCodes().NextTC51Counter(1000 + i));
        test::ClientThreadCall("mysql_thread_end");
      });
    for (auto& t : threads) t.join();
    std::vector<int> all;
    for (const auto& d : drawn) all.insert(all.end(), d.begin(), d.end());
    std::sort(all.begin(), all.end());
    return all;
  };
  std::vector<int> expected(kThreads * kDraws);
  // 6 * 20 = 120 draws after 122 must give exactly 123 to 242. Compared in sorted order, a serial
  // drawn twice or skipped breaks the equality.
  for (size_t i = 0; i < expected.size(); ++i) expected[i] = 123 + int(i);
  EXPECT_EQ(race(), expected);
  EXPECT_EQ(Counter().toInt(), expected.back());
  EXPECT_EQ(Count("inv_tc51_numbers").toInt(), kThreads * kDraws);
  EXPECT_EQ(db->Scalar("SELECT COUNT(DISTINCT sorszam) FROM inv_tc51_numbers").toInt(), kThreads * kDraws);

  policy = TLockPolicy::LeaveOut;
  SetCounter(122);
  const std::vector<int> unlocked = race();
  const std::set<int> distinct(unlocked.begin(), unlocked.end());
  // A lost update shows in one of two ways: two threads got the same serial, or the counter did
  // not end at 122 + 120 = 242. Either is enough.
  EXPECT_TRUE(distinct.size() < unlocked.size() || Counter().toInt() != 122 + kThreads * kDraws)
      << "the unlocked race went unnoticed";
}
