// The statement import on the real server: duplicates and ignored records
// dropped but counted, the matching against open transfer invoices, the
// cheque reference, and the booking of the matched rows (balance moves once,
// a second import of the same file books nothing).
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/Codec.h"
#include "data/payments/BankImport.h"
#include "data/payments/CollectionBatches.h"
#include "data/payments/GroupSettlement.h"
#include "tests/data/PaymentFixture.h"

namespace ledvik::test {
namespace {

// Feeds made-up statement files through the import and checks the rows, the counters and the
// bookings they lead to. The fixture gives client 1 a known bank account and opens unpaid invoices
// with dates relative to today, so a record can match by invoice number or by account. Matched
// rows then go on to the group settlement, and their record ids, stored with the payments, let a
// second import recognise them. The counters cover more than the returned rows: records dropped as
// ignored still count.
const QString kAcc = QStringLiteral("11773016-01234567-00000000");

// The amount is kept as text, exactly as it stands in the file, so a test can also give one that
// cannot be read.
struct CibLine {
  QString id, amount, account, remittance;
};

// A CIB statement of seven-line records, Windows-1250, CR LF.
QByteArray CibFile(const QList<CibLine>& records) {
  // A record is the day, the id with the amount, a booking text, the account, the payer, the
  // remittance and an empty line. The payer's name is not that of client 1, so a match has to come
  // from the invoice number or the account.
  QString text = QStringLiteral("CIB számlakivonat\r\n");
  const QString day = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy.MM.dd"));
  for (const CibLine& r : records)
    text += day + "\r\n" + r.id + ' ' + r.amount + "\r\njóváírás\r\n" + r.account + "\r\nKovács Ödön\r\n" +
            r.remittance + "\r\n\r\n";
  return ToCp1250(text);
}

class BankImportTest : public PaymentTest {
 protected:
  void SetUp() override {
    PaymentTest::SetUp();
    // A skip or a fatal failure in the base SetUp returns only from that function, so it has to be
    // asked for here before db is used.
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec("DELETE FROM cib_ignore");
    Client(1);
    db->Exec(Sql("UPDATE clients SET bank_account_number = %1 WHERE id = 1", {SqlText(kAcc)}).text());
  }
  // Opens an invoice issued the given number of days ago and due today, and returns its id. The
  // serial is what the bank reference shows, the id is what the tables use.
  int OpenInvoice(int serial, int total, int daysAgo) {
    InvoiceSpec s;
    s.serial = serial;
    s.total = total;
    s.issued = QDate::currentDate().addDays(-daysAgo).toString(Qt::ISODate);
    s.due = QDate::currentDate().toString(Qt::ISODate);
    return Invoice(s);
  }
  // Builds the reference as year, slash and a serial of six digits: 45 in 2024 gives
  // "2024/000045". The year is that of the day five days ago.
  QString Ref(int serial) {
    return QString::number(QDate::currentDate().addDays(-5).year()) + '/' + QString::number(serial).rightJustified(6, '0');
  }
  struct Counters {
    int identified = 0, records = 0, identifiedAmount = 0, total = 0;
  };
  // Expects the import to succeed, so tests of a failing import call the handler directly.
  Counters Import(TStatementKind kind, const QByteArray& bytes, TCSVRecordList& rows) {
    Counters c;
    EXPECT_TRUE(handler->BankImport().ImportStatementBytes(kind, bytes, rows, c.identified, c.records,
                                                           c.identifiedAmount, c.total));
    return c;
  }
};

TEST_F(BankImportTest, CibImportMatchesBooksOnceAndCounts) {
  // Invoice dates within the last year; 46 is older than 47.
  OpenInvoice(45, 12300, 5);
  OpenInvoice(46, 5000, 4);
  OpenInvoice(47, 5000, 3);
  ASSERT_TRUE(handler->BankImport().IgnoreBankRecord("TX5"));
  // Six records for six cases: TX1 names its invoice, TX2 and TX3 have the same account and
  // amount, TX4 has no known account, TX5 is on the ignore list and the amount of TX6 cannot be
  // read.
  const QByteArray file = CibFile({{"TX1", "12 300,00", kAcc, "Számla " + Ref(45)},
                                   {"TX2", "5 000,00", kAcc, "átutalás"},
                                   {"TX3", "5000", kAcc, "átutalás"},
                                   {"TX4", "999", "Nincs számla", "ajándék"},
                                   {"TX5", "777", kAcc, "mellőzött"},
                                   {"TX6", "1,200", kAcc, "olvashatatlan"}});
  TCSVRecordList rows;
  const Counters c = Import(TStatementKind::Cib, file, rows);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(handler->BankImport().FLastBadLines.size(), 1);
  // Last record first; the last one of two equal records takes the older invoice.
  const QStringList wantIds{"TX4", "TX3", "TX2", "TX1"};
  // The rows are matched in this reversed order. TX3 comes first and takes the older invoice 46,
  // which is then no longer free, so TX2 gets 47.
  const QStringList wantRefs{"ismeretlen", Ref(46), Ref(47), Ref(45)};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(rows[i]->FUniqueId, wantIds[i]);
    EXPECT_EQ(rows[i]->FReference, wantRefs[i]);
  }
  EXPECT_EQ(rows[3]->FInvoiceNumber, 45);
  EXPECT_EQ(rows[3]->FClientText, "Kiss Anna\n1111 Budapest\nFő u. 1.");
  EXPECT_TRUE(rows[3]->FRemark.startsWith("Találat: Számlaszám alapján\n"));
  EXPECT_EQ(c.identified, 3);
  // TX5 is counted although it gives no row, while the unreadable TX6 is not: five records, four
  // rows and one bad line.
  EXPECT_EQ(c.records, 5);
  // 12300 + 5000 + 5000 = 22300 for the three matched rows. The total adds the unmatched 999 and
  // the ignored 777, which makes 24076.
  EXPECT_EQ(c.identifiedAmount, 22300);
  EXPECT_EQ(c.total, 22300 + 999 + 777);

  // Booked as the settlement window books them; the unmatched row is passed over.
  const int before = Balance(1);
  TGroupPayInResult booked = handler->GroupSettlement().RecordGroupPayIn(rows, {});
  EXPECT_EQ(booked.bookedRows, 3);
  EXPECT_TRUE(booked.failures.empty()) << booked.Lines().join('\n').toStdString();
  EXPECT_EQ(Balance(1), before + 22300);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_befizetes WHERE unique_id IN ('TX1', 'TX2', 'TX3')"), 3);

  // The same file again: only the unmatched record comes back, nothing is booked.
  TCSVRecordList again;
  // TX1 to TX3 are now known from the unique_id of their payments and TX5 from the ignore list, so
  // TX4 alone is left.
  const Counters c2 = Import(TStatementKind::Cib, file, again);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0]->FUniqueId, "TX4");
  EXPECT_EQ(c2.identified, 0);
  booked = handler->GroupSettlement().RecordGroupPayIn(again, {});
  EXPECT_EQ(booked.bookedRows, 0);
  EXPECT_TRUE(booked.failures.empty()) << booked.Lines().join('\n').toStdString();
  EXPECT_EQ(Balance(1), before + 22300);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_befizetes"), 3);
}

// A statement or answer file that cannot be opened is no file without
// payments: the import says so, and a later import that reads clears it.
TEST_F(BankImportTest, AFileThatCannotBeOpenedIsAFailureNotAnEmptyFile) {
  const QString missing = QStringLiteral("/nonexistent/kivonat_2024_05.txt");
  TCSVRecordList rows;
  // The counters start at -1, so the 0 checked below shows that the failed import set the record
  // count itself.
  int identified = -1, records = -1, identifiedAmount = -1, total = -1;
  EXPECT_FALSE(handler->BankImport().ImportCibStatement(missing, rows, identified, records, identifiedAmount, total));
  EXPECT_TRUE(handler->BankImport().FLastImportFailure.contains(missing)) << handler->BankImport().FLastImportFailure.toStdString();
  EXPECT_FALSE(handler->BankImport().ImportElectraStatement(missing + ".DAT", rows, identified, records,
                                                            identifiedAmount, total));
  EXPECT_FALSE(
      handler->BankImport().ImportErsteHisStatement(missing, rows, identified, records, identifiedAmount, total));
  QString answerFile;
  int batch = -1;
  EXPECT_FALSE(handler->CollectionBatches().ImportDetstaFile(missing, rows, answerFile, batch, identified, records,
                                                             identifiedAmount, total));
  // The answer file is read by another class, but its failure is reported in the same field of
  // BankImport.
  EXPECT_TRUE(handler->BankImport().FLastImportFailure.startsWith(QStringLiteral("Az állomány nem nyitható meg: ")));
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(records, 0);

  QTemporaryDir dir;
  const QString empty = dir.filePath("ures.txt");
  QFile f(empty);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  // An empty file opens without trouble and holds no payments. That counts as success with no
  // rows, and the message of the earlier failure is gone.
  EXPECT_TRUE(handler->BankImport().ImportCibStatement(empty, rows, identified, records, identifiedAmount, total));
  EXPECT_TRUE(handler->BankImport().FLastImportFailure.isEmpty());
  EXPECT_TRUE(rows.empty());
}

TEST_F(BankImportTest, IgnoredMd5IdsMatchOnTheirFirstTwentyCharacters) {
  OpenInvoice(45, 12300, 5);
  QByteArray stm = QByteArray(900, ' ');
  // Positions in the record are counted from 1, hence the minus one. The value overwrites as many
  // characters as it is long, so the record keeps its 900.
  auto put = [&](int pos, const QByteArray& v) { stm.replace(pos - 1, v.size(), v); };
  put(1, "12");
  // The last two digits are decimals: 1230000 stands for 12300, the total checked at the end.
  put(24, "0000000001230000");
  // The account comes as 16 digits without hyphens and must still match the client's, which is
  // stored with hyphens and a third group of zeros.
  put(323, "1177301601234567");
  put(868, QDate::currentDate().addDays(-1).toString("yyyyMMdd").toLatin1());
  const QByteArray file = stm + "\r\n";
  TCSVRecordList rows;
  Import(TStatementKind::ErsteHis, file, rows);
  ASSERT_EQ(rows.size(), 1u);
  // The record has no id of its own, so the MD5 of its text without the line end serves as one.
  // Any changed character makes it a different record.
  EXPECT_EQ(rows[0]->FUniqueId, RawMD5(stm));
  EXPECT_EQ(rows[0]->FReference, Ref(45));  // by the payer's account
  EXPECT_TRUE(rows[0]->FDate.isValid());
  ASSERT_TRUE(handler->BankImport().IgnoreBankRecord(rows[0]->FUniqueId));
  ASSERT_TRUE(handler->BankImport().IgnoreBankRecord(rows[0]->FUniqueId));  // a duplicate is no error
  EXPECT_EQ(Count("SELECT COUNT(*) FROM cib_ignore"), 1);
  // The list still holds the row of the first import, so the call must clear it. The ignored
  // amount stays in the total.
  const Counters c = Import(TStatementKind::ErsteHis, file, rows);
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(c.total, 12300);
}

TEST_F(BankImportTest, UnreadableKnownIdsGiveNoRows) {
  OpenInvoice(45, 12300, 5);
  const QByteArray file = CibFile({{"TX1", "12300", kAcc, "Számla " + Ref(45)}});
  db->Exec("RENAME TABLE cib_ignore TO cib_ignore_away");
  TCSVRecordList rows;
  Counters c;
  const bool ok = handler->BankImport().ImportStatementBytes(TStatementKind::Cib, file, rows, c.identified, c.records,
                                                c.identifiedAmount, c.total);
  // The table gets its name back before the checks. Without the list of known ids the import
  // cannot tell repeated records from new ones, so it fails as a whole and gives no rows.
  db->Exec("RENAME TABLE cib_ignore_away TO cib_ignore");
  EXPECT_FALSE(ok);
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(c.records, 0);
}

TEST_F(BankImportTest, ClientAccounts) {
  const QString other = QStringLiteral("10402142-00000000-11111111");
  EXPECT_TRUE(handler->BankImport().FindClientsByBankAccount(other).isEmpty());
  // Further accounts are appended to bank_account_ext, separated by commas, and the main account
  // is left as it is. The search looks at both and ignores a space in front.
  ASSERT_TRUE(handler->BankImport().AddClientBankAccount(1, other));
  ASSERT_TRUE(handler->BankImport().AddClientBankAccount(1, "12345678-12345678-12345678"));
  EXPECT_EQ(Text("SELECT bank_account_ext FROM clients WHERE id = 1"), other + ",12345678-12345678-12345678");
  EXPECT_EQ(handler->BankImport().FindClientsByBankAccount(" " + other), QStringList{"Kiss Anna"});
  EXPECT_EQ(handler->BankImport().FindClientsByBankAccount(kAcc), QStringList{"Kiss Anna"});
  // The quote must be stored as plain text: the call succeeds and the clients table still has its
  // one row.
  ASSERT_TRUE(handler->BankImport().AddClientBankAccount(1, "x'; DROP TABLE clients; --"));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM clients"), 1);
}

TEST_F(BankImportTest, ChequeReferenceResolves) {
  const int a = OpenInvoice(45, 3000, 5);
  const int b = OpenInvoice(46, 4000, 5);
  // The cheque's sum is that of its two invoices, 3000 + 4000 = 7000.
  db->Exec("INSERT INTO multichq (multichq_id, sum) VALUES (12, 7000)");
  db->Exec(Sql("INSERT INTO multichq_invs (multichq_id, inv_id) VALUES (12, %1), (12, %2)", {a, b}).text());
  db->Exec("UPDATE inv_main_header SET pu_rendezendo = sum, szamlaszam = CONCAT('SZ-', inv_nr)");
  TCSVRecord row(QStringLiteral("9000012"), QString(), 7000);
  handler->BankImport().ResolvePaymentReference(row);
  // Reference 9000012 leads to cheque 12. Its number is stored as a negative id, which keeps it
  // apart from the id of a single invoice.
  EXPECT_EQ(row.FInvoiceId, -12);
  EXPECT_EQ(row.FInvoiceTotal, 7000);
  EXPECT_EQ(row.FChequeInvoices, "SZ-45 (3000 Ft),\nSZ-46 (4000 Ft)");
  // Here the part after the 9 is zero, which names no cheque, so the id stays 0 and the client is
  // given as unknown.
  TCSVRecord none(QStringLiteral("9000000"), QString(), 7000);
  handler->BankImport().ResolvePaymentReference(none);
  EXPECT_EQ(none.FInvoiceId, 0);
  EXPECT_EQ(none.FClientText, "ismeretlen");
}

}  // namespace
}  // namespace ledvik::test
