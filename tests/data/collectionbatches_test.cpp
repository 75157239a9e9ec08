// Direct-debit batches on the real server: a batch made, loaded through the
// view and written as the order golden file; the DETSTA answer read into rows
// and booked once (the payer's balance before and after, a failure half-way
// leaving nothing, a second read and a second booking booking nothing);
// matching by client id; a failed item taking only later answer files; and
// batch numbers raced by several copies, the older program's table lock among
// them; and the batches unit built on its own, with a stand-in bank import.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <barrier>
#include <numeric>
#include <set>
#include <thread>

#include "core/DBUpdates.h"
#include "data/DataContext.h"
#include "data/payments/BankImport.h"
#include "data/payments/CollectionBatches.h"
#include "data/payments/GroupSettlement.h"
#include "tests/data/PaymentFixture.h"
#include "tests/support/BankFixtures.h"
#include "tests/support/ClientThreads.h"
#include "tests/support/HostileRoundTrip.h"

namespace ledvik::test {
namespace {

QByteArray Golden(const char* name) { return test::BankGolden(name); }

// This fixed date stands in for today, so the batch date, the date in the export file name and the
// bytes of the golden order do not depend on the day the tests run.
const QDate kToday(2024, 5, 10);

// Each test starts from empty batch tables, a fixed set of settings and a fixed clock on the
// handler's batches unit. MakeBatch builds the one scenario that matches the golden files; Import
// and ItemState then show what an answer file or a booking did to it.
class CollectionTest : public PaymentTest {
 protected:
  void SetUp() override {
    PaymentTest::SetUp();
    // A skip or a fatal assertion in the base SetUp only returns from that function, so control
    // still arrives here. Without this check the statements below would run on a database that may
    // not have been opened.
    if (IsSkipped() || HasFatalFailure()) return;
    // Rows left by an earlier test would change the next batch number and the address and
    // collection name texts, so these tables are emptied before anything is inserted.
    for (const char* t : {"inv_csop_befiz_grp", "inv_csop_befiz_items", "city_db", "locations_opts"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(t)));
    // Triggers belong to the schema and not to the rows, so one left by a run that was cut short
    // would outlive the deletes above and go on refusing writes.
    db->Exec("DROP TRIGGER IF EXISTS collection_item_fail");
    db->Exec("DROP TRIGGER IF EXISTS collection_items_refused");
    db->Exec("INSERT INTO city_db (city_id, city_zip, city_name) VALUES (1, '1111', 'Budapest'), (2, '6720', 'Szeged')");
    // The exported order is compared with its golden file byte for byte, so these settings and
    // that file belong together: change one only along with the other.
    Setting("csop_besz_vallalati_kod", "12345678");
    Setting("SzolgTelephelyID", "001");
    Setting("SzolgBankSzamla", "11773016-12345678-00000000");
    Setting("balfaszotp", "1");
    Setting("csopbeszdays", "5");
    // The clock is set on the handler's own unit. A test that builds a second TCollectionBatches
    // must give it a clock as well.
    handler->CollectionBatches().FToday = [] { return kToday; };
  }
  void TearDown() override {
    // A failed ASSERT leaves a test before its own DROP TRIGGER, so both triggers are dropped here
    // too, while the connection is still open.
    db->Exec("DROP TRIGGER IF EXISTS collection_item_fail");
    db->Exec("DROP TRIGGER IF EXISTS collection_items_refused");
    PaymentTest::TearDown();
  }

  // The ASSERT ends this helper and not the test that called it; a payer that could not be
  // inserted shows up later as a missing or wrong item.
  void Payer(int id, const QString& name, int city, const QString& address, const QString& account, int pid) {
    ASSERT_TRUE(conn.Execute(Sql("INSERT INTO clients (id, name, client_status, city_id, address, bank_account_number, "
                                 "pid) VALUES (%1, %2, 'active', %3, %4, %5, %6)",
                                 {id, SqlText(name), city, SqlText(address), SqlText(account), pid})));
  }
  // Takes the issue date as ISO text and sets the due date 20 days later, so 2024-04-30 gives
  // 2024-05-20. Returns the invoice's id, which differs from its serial.
  int CollectedInvoice(int serial, int payer, int total, const QString& issued, int location) {
    InvoiceSpec s;
    s.serial = serial;
    s.payer = payer;
    s.total = total;
    s.issued = issued;
    s.due = QDate::fromString(issued, Qt::ISODate).addDays(20).toString(Qt::ISODate);
    s.location = location;
    const int id = Invoice(s);
    // The invoice is turned into a collected one after it was made: the amount to collect becomes
    // its full sum and its paymode becomes 3, the same paymode the booked payment row is later
    // expected to have.
    db->Exec(Sql("UPDATE inv_main_header SET pu_rendezendo = sum, paymode = 3 WHERE inv_id = %1", {id}).text());
    return id;
  }
  // Three collected invoices, the second payer's account all zeros; batch 6
  // exists, so the new one is number 7.
  int MakeBatch() {
    Payer(1001, "Kovács Ödön", 1, "Fő u. 1.", "11773016-01234567", 0);
    // An account of zeros counts as missing when the order is written, so this payer's item is in
    // the batch but gets no record in the file. That is the one item the export warning speaks of.
    Payer(1002, "Nagy Béla", 1, "Kossuth tér 2.", "0000000000000000", 0);
    Payer(1003, "Szűcs Árpád", 2, "Kárász u. 5.", "10402142-00000000-11111111", 77);
    // Location 31 has a collection code and name of its own, so the third item carries SZ-0003 as
    // its partner code, where the first falls back to the client id 1001.
    EXPECT_TRUE(conn.Execute(Sql("INSERT INTO locations_opts (location_id, csop_besz_kod, csop_besz_nev) "
                                 "VALUES (31, 'SZ-0003', %1)",
                                 {SqlText("Szűcs és Tsa. Bt.")})));
    // The order of this list gives the item numbers: invoice 45 becomes item 1, 46 item 2 and 47
    // item 3. The amounts add up to 12300 + 4000 + 5000 = 21300.
    invoices = {CollectedInvoice(45, 1001, 12300, "2024-04-30", 11), CollectedInvoice(46, 1002, 4000, "2024-05-01", 21),
                CollectedInvoice(47, 1003, 5000, "2024-05-02", 31)};
    db->Exec("INSERT INTO inv_csop_befiz_grp (datum, sorszam, duplum) VALUES ('2024-01-02', 6, 1)");
    const int id = handler->CollectionBatches().CreateCollectionBatch(invoices);
    // A fatal ASSERT cannot be used in a function that returns a value, so a failed creation is
    // only reported here and the caller gets the id as it is.
    EXPECT_GT(id, 0) << conn.LastError().toStdString();
    return id;
  }
  // Gathers the many output parameters of ImportDetstaBytes, so that a test can name the ones it
  // checks.
  struct Answer {
    bool ok = false;
    QString fileId;
    int batchNumber = 0, identified = 0, records = 0, identifiedAmount = 0, total = 0;
  };
  // The rows go into the caller's list and not into the Answer, because the tests pass the same
  // list on to RecordGroupPayIn afterwards.
  Answer Import(const QByteArray& bytes, TCSVRecordList& rows) {
    Answer a;
    a.ok = handler->CollectionBatches().ImportDetstaBytes(bytes, rows, a.fileId, a.batchNumber, a.identified, a.records,
                                      a.identifiedAmount, a.total);
    return a;
  }
  // Gives the batch's items as one text of number:status:payment date:last code, joined by commas,
  // so "1:1:2024-05-15:-" is item 1, paid on 15 May, with no code. The IFNULL calls are needed
  // because CONCAT with a NULL is NULL, and GROUP_CONCAT would then drop the item silently.
  QString ItemState(int batch) {
    return db->Scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(sorszam, ':', status, ':', IFNULL(befizdatum, '-'), "
                                     "':', IFNULL(last_code, '-')) ORDER BY sorszam) FROM inv_csop_befiz_items "
                                     "WHERE grp_id = %1")
                          .arg(batch));
  }
  // Overwrites the 18 characters of the answer file id at offset 34 of the first record. The id
  // given must be 18 characters long too, or the fields after it would shift.
  QByteArray WithFileId(const QString& id) {
    QByteArray b = Golden("detsta_answer.txt");
    b.replace(34, 18, id.toLatin1());
    return b;
  }

  // Ids in the order of the items, so invoices[0] is the 12300 invoice of payer 1001. The list is
  // empty until MakeBatch has run.
  QList<int> invoices;
};

TEST_F(CollectionTest, BatchLoadsAndWritesTheGoldenOrder) {
  // Records the message boxes raised during the test, which lets the export warning be counted and
  // read below.
  test::MessageBoxRecorder boxes;
  const int id = MakeBatch();
  auto batch = handler->CollectionBatches().LoadCollectionBatch(id);
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->FId, id);
  EXPECT_EQ(batch->FNumber, 7);
  EXPECT_EQ(batch->FDate, kToday);
  EXPECT_EQ(batch->FDuplicate, 0);
  ASSERT_EQ(batch->Count(), 3);
  EXPECT_EQ(batch->TotalAmount(), 21300);
  const TCsoportosBefizItem* third = batch->GetItem(2);
  EXPECT_EQ(third->FPartnerCode, "SZ-0003");
  // The address is put together from the city's zip and name and the client's street, so it
  // depends on the city_db rows that SetUp inserts.
  EXPECT_EQ(third->FAddress, "6720 Szeged, Kárász u. 5.");
  EXPECT_EQ(third->FRemittance, "2024/000047 sz. számla díja");
  EXPECT_EQ(third->FCollectionName, "Szűcs és Tsa. Bt.");
  EXPECT_EQ(third->FOpenDebt, 5000);
  EXPECT_EQ(batch->GetItem(0)->FPartnerCode, "1001");
  // The name holds the batch's date and its number padded to four digits: 10 May 2024 and 7 give
  // 20240510_0007.
  EXPECT_EQ(batch->GetExportFileName(), "ledvik_csop_besz_20240510_0007.dat");

  QTemporaryDir dir;
  const QString path = dir.filePath(batch->GetExportFileName());
  // The second argument is the item filter, and false asks for a real file. With true, as used
  // below, the call only tells whether any item passes the filter, so an empty path will do.
  ASSERT_TRUE(batch->ExportCollectionFile(path, 0, false));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), Golden("collection_order.dat"));
  // All three items pass filter 0, but the second has no usable account, so one warning tells of 1
  // left out of 3.
  ASSERT_EQ(boxes.Count(BoxKind::Warning), 1);
  EXPECT_TRUE(boxes.Texts(BoxKind::Warning)[0].contains("során 1 db megbízás ki lett hagyva"));
  EXPECT_TRUE(boxes.Texts(BoxKind::Warning)[0].contains("(összesen 3 feladás"));

  // Nothing failed yet: filter 2 has nothing to export.
  EXPECT_FALSE(batch->ExportCollectionFile(QString(), 2, true));
  ASSERT_TRUE(handler->CollectionBatches().MarkCollectionBatchDuplicate(id));
  ASSERT_TRUE(handler->CollectionBatches().SetCollectionItemFailed(id, 3, "20240520ABCD000123"));
  // Both marks were written to the database while the loaded object kept its old values, so the
  // batch must be read again. A null date does not keep number 7 from being found.
  batch = handler->CollectionBatches().LoadCollectionBatchByNumber(7, QDate());
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->FDuplicate, 1);
  EXPECT_TRUE(batch->ExportCollectionFile(QString(), 2, true));
  const TCollectionOrder failed = batch->BuildCollectionOrder(2);
  // Header, one item and trailer: only item 3 is failed.
  ASSERT_EQ(failed.lines.size(), 3);
  EXPECT_EQ(failed.lines[0].mid(8, 1), "1");
  // The record keeps the item's number in the batch although it is the first one in this file. The
  // answer is matched by that number, so renumbering would point it at item 1.
  EXPECT_EQ(failed.lines[1].mid(2, 6), "000003");

  TCollectionBatchList all;
  ASSERT_TRUE(handler->CollectionBatches().LoadAllCollectionBatches(all));
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]->Count(), 0);  // batch 6 has no items
  EXPECT_EQ(all[1]->FNumber, 7);
  EXPECT_EQ(all[1]->Count(), 3);
  EXPECT_FALSE(all[1]->IsFullyPaid());
  // An id that no batch has gives an object without items and not a null pointer, which is why the
  // result is used here without a check.
  EXPECT_TRUE(handler->CollectionBatches().LoadCollectionBatch(id + 100)->FItems.empty());
}

// The batch and its items are one unit: items refused leave no batch behind.
TEST_F(CollectionTest, ARefusedItemLeavesNoBatch) {
  // SIGNAL makes the server refuse every insert into the items table, while the batch row itself
  // can still be written. Only a rollback can then leave the group table empty.
  db->Exec("CREATE TRIGGER collection_items_refused BEFORE INSERT ON inv_csop_befiz_items FOR EACH ROW "
           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'tetel most nem irhato'");
  EXPECT_EQ(handler->CollectionBatches().CreateCollectionBatch({1, 2}), -1);
  // The server's message must still be readable after the batch was undone, as it is what tells
  // the caller the cause.
  EXPECT_TRUE(conn.LastError().contains("tetel most nem irhato")) << conn.LastError().toStdString();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_csop_befiz_grp"), 0);
  db->Exec("DROP TRIGGER collection_items_refused");
  EXPECT_GT(handler->CollectionBatches().CreateCollectionBatch({1, 2}), 0);
  EXPECT_EQ(db->Scalar("SELECT sorszam FROM inv_csop_befiz_grp"), "1");  // no number was used up
}

TEST_F(CollectionTest, AnswerBooksOnceAndAReadAgainGivesSilverRows) {
  const int id = MakeBatch();
  TCSVRecordList rows;
  const Answer a = Import(Golden("detsta_answer.txt"), rows);
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.fileId, "20240520ABCD000123");
  EXPECT_EQ(a.batchNumber, 7);
  EXPECT_EQ(a.records, 5);
  // An item counts as identified once it is matched, whatever the bank answered: 12300 with code
  // 00 and 5000 with code 50 make 17300. The total adds the unknown 777 to reach 18077; the
  // unreadable line is in neither sum.
  EXPECT_EQ(a.identified, 2);
  EXPECT_EQ(a.identifiedAmount, 17300);
  EXPECT_EQ(a.total, 18077);
  ASSERT_EQ(handler->BankImport().FLastBadLines.size(), 1);
  EXPECT_EQ(handler->BankImport().FLastBadLines[0].lineNumber, 5);
  ASSERT_EQ(rows.size(), 3u);
  struct Want {
    QString reference, code, remark;
    int batch, item, invoiceNumber;
    bool codeMatched;
  };
  // The third answer names item 9, which this batch of three does not have, and a partner code no
  // client has. The file says 00 for it, but its row gets XX so that it is not taken for a
  // payment; the partner code is kept in the remark.
  const Want want[] = {
      {"2024/000045", "00", "Befizetés ideje: 2024.05.15", id, 1, 45, true},
      {"2024/000047", "50", "fedezethiány\nBefizetés ideje: 2024.05.16", id, 3, 47, true},
      {"ismeretlen", "XX", "ismeretlen hiba\nBefizetés ideje: 2024.05.15\nBeszedés kódja: 999999", 0, 0, 0, false},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const TCSVRecord& r = *rows[i];
    EXPECT_EQ(r.FReference, want[i].reference);
    EXPECT_EQ(r.FAnswerCode, want[i].code);
    EXPECT_EQ(r.FRemark, want[i].remark);
    EXPECT_EQ(r.FBatchId, want[i].batch);
    EXPECT_EQ(r.FItemNumber, want[i].item);
    EXPECT_EQ(r.FInvoiceNumber, want[i].invoiceNumber);
    EXPECT_EQ(r.FCodeMatched, want[i].codeMatched);
    EXPECT_TRUE(r.FIsCollectionRecord);
    EXPECT_FALSE(r.FAlreadyPaid);
    EXPECT_EQ(r.FAnswerFileId, "20240520ABCD000123");
  }
  EXPECT_EQ(rows[0]->FDate, QDate(2024, 5, 15));

  // Booked as the settlement window books them.
  const int before = Balance(1001), otherBefore = Balance(1003);
  TGroupPayInResult booked = handler->GroupSettlement().RecordGroupPayIn(rows, {});
  // Only the first row is booked. The refused row and the unknown one are passed over without
  // being reported as failures.
  EXPECT_EQ(booked.bookedRows, 1);
  EXPECT_TRUE(booked.failures.empty()) << booked.Lines().join('\n').toStdString();
  EXPECT_EQ(Balance(1001), before + 12300);
  EXPECT_EQ(Balance(1003), otherBefore);  // "50" is no payment
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_befizetes WHERE paymode = 3 AND payed_in = 12300"), 1);
  // Booking marks the paid item with status 1 and the bank's payment date. Item 3 stays at 0
  // although it was refused, since SetCollectionItemFailed is a separate call.
  EXPECT_EQ(ItemState(id), "1:1:2024-05-15:-,2:0:-:-,3:0:-:-");

  // The same rows once more (a second operator's copy of them): the item's
  // status, read under its lock, says it is booked.
  booked = handler->GroupSettlement().RecordGroupPayIn(rows, {});
  EXPECT_EQ(booked.bookedRows, 0);
  // These rows were read before the first booking and do not know the item is paid, so the second
  // try is reported as a failure. A row read afresh, as below, carries FAlreadyPaid and is passed
  // over without one.
  ASSERT_EQ(booked.failures.size(), 1u);
  EXPECT_EQ(booked.failures[0].reason, QStringLiteral("a beszedési tétel korábban már rögzítésre került"));
  EXPECT_EQ(Balance(1001), before + 12300);

  // The file read again: the paid item's row is silver and is not booked.
  TCSVRecordList again;
  ASSERT_TRUE(Import(Golden("detsta_answer.txt"), again).ok);
  ASSERT_EQ(again.size(), 3u);
  EXPECT_TRUE(again[0]->FAlreadyPaid);
  EXPECT_EQ(again[0]->GetRowColor(), (TRgb{192, 192, 192}));
  booked = handler->GroupSettlement().RecordGroupPayIn(again, {});
  EXPECT_EQ(booked.bookedRows, 0);
  EXPECT_TRUE(booked.failures.empty()) << booked.Lines().join('\n').toStdString();
  EXPECT_EQ(Balance(1001), before + 12300);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_befizetes"), 1);
}

// The bank import the batches unit is handed in place of the handler's: it
// names each row it is asked to resolve and gives it an invoice of its own.
class StandInBankImport : public TBankImport {
 public:
  using TBankImport::TBankImport;
  // The n-th call gives invoice id 900 + n and number 9000 + n, so the results show the order of
  // the calls: the second row gets 902 and 9002. The reference is stored first, which makes n
  // start at 1.
  void ResolvePaymentReference(TCSVRecord& row) override {
    references << row.FReference;
    const int n = int(references.size());
    row.SetInvoiceData(QStringLiteral("stand-in"), 900 + n, 9000 + n, 2024);
  }
  QStringList references;
};

// The unit on its own over the test connection: it matches the answer to the
// batch's items itself, hands each matched row to the bank import it was
// given (an unknown one to none), and leaves the file's bad lines there.
TEST_F(CollectionTest, TheUnitBuiltAloneResolvesItsRowsThroughTheBankImportItIsHanded) {
  const int id = MakeBatch();
  TDataContext context(&conn, settings.get());
  StandInBankImport bankImport(context);
  TCollectionBatches unit(context, bankImport);
  // The date differs from the handler's 10 May on purpose: a batch dated 3 June can only have
  // taken it from this unit's clock.
  unit.FToday = [] { return QDate(2024, 6, 3); };

  TCSVRecordList rows;
  QString fileId;
  int batchNumber = 0, identified = 0, records = 0, identifiedAmount = 0, total = 0;
  ASSERT_TRUE(unit.ImportDetstaBytes(Golden("detsta_answer.txt"), rows, fileId, batchNumber, identified, records,
                                     identifiedAmount, total))
      << conn.LastError().toStdString();
  EXPECT_EQ(batchNumber, 7);
  EXPECT_EQ(identified, 2);
  EXPECT_EQ(identifiedAmount, 17300);
  EXPECT_EQ(total, 18077);
  // Two references for three rows: the answer that matched no item is not handed on, so its
  // invoice id stays 0.
  EXPECT_EQ(bankImport.references, (QStringList{"2024/000045", "2024/000047"}));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]->FInvoiceId, 901);
  EXPECT_EQ(rows[0]->FInvoiceNumber, 9001);
  EXPECT_EQ(rows[0]->FItemNumber, 1);
  EXPECT_EQ(rows[0]->FBatchId, id);
  EXPECT_EQ(rows[1]->FInvoiceId, 902);
  EXPECT_EQ(rows[1]->FItemNumber, 3);
  EXPECT_EQ(rows[2]->FReference, kUnknownReference);
  EXPECT_EQ(rows[2]->FInvoiceId, 0);
  ASSERT_EQ(bankImport.FLastBadLines.size(), 1);
  EXPECT_EQ(bankImport.FLastBadLines[0].lineNumber, 5);
  EXPECT_TRUE(handler->BankImport().FLastBadLines.isEmpty());  // the handler's own was not asked

  // A batch it makes is dated by its own clock and numbered after the others.
  const int made = unit.CreateCollectionBatch(invoices);
  ASSERT_GT(made, 0) << conn.LastError().toStdString();
  const auto batch = unit.LoadCollectionBatch(made);
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->FNumber, 8);
  EXPECT_EQ(batch->FDate, QDate(2024, 6, 3));
  EXPECT_EQ(batch->Count(), 3);
}

// The item's paid mark fails after the payment row was written: neither is kept.
TEST_F(CollectionTest, AFailureHalfWayBooksNothing) {
  const int id = MakeBatch();
  TCSVRecordList rows;
  ASSERT_TRUE(Import(Golden("detsta_answer.txt"), rows).ok);
  // The trigger is made after the batch and the import, and it strikes on the update that sets an
  // item paid. By then the payment has been written in the same transaction, so every table
  // checked below shows whether the rollback reached it.
  db->Exec("CREATE TRIGGER collection_item_fail BEFORE UPDATE ON inv_csop_befiz_items FOR EACH ROW "
           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'a tetel most nem jelolheto'");
  const int before = Balance(1001);
  TGroupPayInResult booked = handler->GroupSettlement().RecordGroupPayIn(rows, {});
  EXPECT_EQ(booked.bookedRows, 0);
  EXPECT_EQ(booked.booked, 0);
  ASSERT_EQ(booked.failures.size(), 1u);
  EXPECT_TRUE(booked.failures[0].reason.contains("a tetel most nem jelolheto")) << booked.failures[0].reason.toStdString();
  EXPECT_EQ(Balance(1001), before);
  EXPECT_EQ(Paid(invoices[0]), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_befizetes"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_tulfizetes"), 0);
  EXPECT_EQ(ItemState(id), "1:0:-:-,2:0:-:-,3:0:-:-");
  db->Exec("DROP TRIGGER collection_item_fail");
  // The same rows are booked again once the trigger is gone, which shows that a failed booking
  // leaves the row objects fit for another try.
  booked = handler->GroupSettlement().RecordGroupPayIn(rows, {});
  EXPECT_EQ(booked.bookedRows, 1);
  EXPECT_EQ(Balance(1001), before + 12300);
}

// Without the setting an answer is matched by its item number alone. With it, the partner code
// finds the item, here 1001 for item 1.
TEST_F(CollectionTest, SberbankModeMatchesByClientId) {
  MakeBatch();
  QByteArray file = Golden("detsta_answer.txt");
  // The header ends at the first line break, so this is where the first item record begins. The
  // text put in has the same 8 characters as the one it replaces, and the later fields stay in
  // place.
  const int first = file.indexOf("\r\n") + 2;
  file.replace(first, 8, "02000005");  // no item 5: only the partner code can name the item
  struct Case {
    bool sberbank;
    QString reference;
    int identified;
  };
  // With the setting off only item 3 is matched, giving 1. With it on the first answer is found
  // through its client as well, giving 2.
  for (const Case& c : {Case{false, "ismeretlen", 1}, Case{true, "2024/000045", 2}}) {
    SCOPED_TRACE(c.sberbank);
    // The setting is changed on a handler already in use and has to take effect at the next
    // import.
    Setting("csop_besz_import_sberbank", c.sberbank ? "1" : "0");
    TCSVRecordList rows;
    const Answer a = Import(file, rows);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->FReference, c.reference);
    EXPECT_EQ(a.identified, c.identified);
  }
}

// A failed item remembers the answer file that failed it. Reading that file again, or an older
// one, must not answer the item after it was sent to the bank anew.
TEST_F(CollectionTest, AFailedItemTakesOnlyALaterAnswerFile) {
  const int id = MakeBatch();
  ASSERT_TRUE(handler->CollectionBatches().SetCollectionItemFailed(id, 3, "20240520ABCD000123"));
  struct Case {
    const char* fileId;
    QString reference;
  };
  // Item 3 failed by the file of 20 May, so a file of 1 April and the same file once more leave it
  // unmatched, and the file of 1 June is accepted. The answer for item 3 is the second row in each
  // case.
  const Case cases[] = {{"20240401ABCD000001", "ismeretlen"},
                        {"20240520ABCD000123", "ismeretlen"},
                        {"20240601ABCD000001", "2024/000047"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileId);
    TCSVRecordList rows;
    ASSERT_TRUE(Import(WithFileId(c.fileId), rows).ok);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1]->FReference, c.reference);
  }
  // A paid item is never set failed: a failed one is sent to the bank again.
  db->Exec(QStringLiteral("UPDATE inv_csop_befiz_items SET status = 1 WHERE grp_id = %1 AND sorszam = 1").arg(id));
  // The call succeeds but changes nothing: the status stays 1 and the new file id is not stored.
  ASSERT_TRUE(handler->CollectionBatches().SetCollectionItemFailed(id, 1, "20240601ABCD000001"));
  EXPECT_EQ(ItemState(id).section(u',', 0, 0), "1:1:-:-");
}

TEST_F(CollectionTest, AnswerFileIdsRoundTrip) {
  const int id = MakeBatch();
  QString pending;
  HostileSave save;
  // The value under test travels through this one variable: the field's setter puts a text into
  // it, save writes it to item 2, and the reader fetches the column back. The reset puts a plain
  // id in place again.
  save.reset = [&] { pending = QStringLiteral("20240601ABCD000001"); };
  save.save = [&] { return handler->CollectionBatches().SetCollectionItemFailed(id, 2, pending); };
  save.state = [&] { return ItemState(id); };
  save.lastError = [&] { return conn.LastError(); };
  const auto scalar = [&](const QString& q) { return db->Scalar(q); };
  ExpectHostileRoundTrip(
      save, {ColumnField("last_code", scalar, "inv_csop_befiz_items", "last_code",
                         [&](const QString& t) { pending = t; },
                         [&] {
                           return Text(QStringLiteral("SELECT last_code FROM inv_csop_befiz_items WHERE grp_id = %1 "
                                                      "AND sorszam = 2")
                                           .arg(id));
                         })});
}

// The unique index on the batch number comes only where no number repeats.
TEST_F(CollectionTest, TheSchemaStepIndexesOnlyUniqueNumbers) {
  // The statistics view has one row for each column of an index, so "1" means that the index is
  // there with a single column and "0" that it is missing.
  const auto unique = [&] {
    return db->Scalar("SELECT COUNT(*) FROM information_schema.statistics WHERE table_schema = DATABASE() "
                      "AND table_name = 'inv_csop_befiz_grp' AND index_name = 'sorszam_unique'");
  };
  ASSERT_EQ(unique(), "1");
  // Two batches numbered 3 cannot be inserted while the index stands, so it is dropped first.
  db->Exec("ALTER TABLE inv_csop_befiz_grp DROP INDEX sorszam_unique");
  db->Exec("INSERT INTO inv_csop_befiz_grp (datum, sorszam, duplum) VALUES ('2024-01-02', 3, 0), ('2024-01-03', 3, 0)");
  // The repeated case has to come first: the second pass deletes one of the two batches and so
  // makes the numbers unique. That pass also puts the index back, which the later tests on this
  // database rely on.
  for (bool repeated : {true, false}) {
    SCOPED_TRACE(repeated);
    if (!repeated) db->Exec("DELETE FROM inv_csop_befiz_grp WHERE datum = '2024-01-03'");
    db->Exec("DELETE FROM settings WHERE param_name = 'ledvik_sql_68'");
    // The step reports success even when it leaves the index out, so its result alone does not
    // tell whether the index exists.
    EXPECT_TRUE(TDBUpdates(conn).RunStep(68));
    EXPECT_EQ(unique(), repeated ? "0" : "1");
  }
  // The step ran twice, and the row for the lock is still there just once.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM settings WHERE param_name = 'csop_besz_sorszam_lock'"), 1);
}

// Several copies make batches at once: every number once, none skipped;
// half of them draw as the older program does, under LOCK TABLE.
class CollectionRaceTest : public CollectionTest {
 protected:
  // Lets n threads draw k batch numbers each and returns all of them sorted. A draw that failed is
  // in the list as -1, so failures gather at its front.
  std::vector<int> Race(int n, int k, bool olderCopies, TLockPolicy policy = TLockPolicy::Lock) {
    // Every thread gets a connection of its own, because a MySQL connection cannot run the
    // statements of several threads at once. They are opened here, one after the other, before any
    // thread starts.
    std::vector<std::unique_ptr<TMySQLConnection>> connections;
    std::vector<std::unique_ptr<TSystemSettings>> stores;
    for (int i = 0; i < n; ++i) {
      connections.push_back(std::make_unique<TMySQLConnection>());
      EXPECT_TRUE(ConnectTestDatabase(*connections.back(), *db));
      connections.back()->SetLockPolicy(policy);
      stores.push_back(std::make_unique<TSystemSettings>(connections.back().get()));
    }
    // Both lists get their full size before the threads start, and thread i writes only to its own
    // element, so no mutex is needed.
    std::vector<std::vector<int>> numbers(n);
    std::vector<QStringList> errors(n);
    // Holds the threads back until all n have built their handlers. Without it the first could be
    // finished before the last begins, and there would be no race.
    std::barrier start(n);
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
      threads.emplace_back([&, i] {
        // The client library keeps data for each thread, set up here and given back by the
        // matching call at the end of the thread.
        ClientThreadCall("mysql_thread_init");
        TMySQLConnection& c = *connections[i];
        TMySQLHandler h(&c, stores[i].get());
        start.arrive_and_wait();
        for (int j = 0; j < k; ++j) {
          // The odd threads draw as the older program does; with 6 copies these are threads 1, 3
          // and 5.
          if (olderCopies && i % 2 == 1) {
            int next = -1;
            // The table lock covers both the reading of the maximum and the insert, so no other
            // copy can take the same number in between. The chain stops at the first statement
            // that fails.
            const bool ok = c.Execute(TSql("LOCK TABLE inv_csop_befiz_grp WRITE")) &&
                            c.SelectInt(next, TSql("SELECT IFNULL(MAX(sorszam), 0) + 1 FROM inv_csop_befiz_grp")) &&
                            c.Execute(Sql("INSERT INTO inv_csop_befiz_grp (datum, sorszam, duplum) VALUES "
                                          "(CURDATE(), %1, 0)",
                                          {next}));
            (void)c.Execute(TSql("UNLOCK TABLES"));  // the insert's answer is what counts
            numbers[i].push_back(ok ? next : -1);
            if (!ok) errors[i] << c.LastError();
            continue;
          }
          const int batch = h.CollectionBatches().CreateCollectionBatch({100 + j});
          int number = -1;
          // The number is read back by the batch's own id. The table's maximum may already belong
          // to another thread's batch.
          if (batch > 0)
            (void)c.SelectInt(number, Sql("SELECT sorszam FROM inv_csop_befiz_grp WHERE grp_id = %1", {batch}));
          numbers[i].push_back(batch > 0 ? number : -1);
          if (batch <= 0) errors[i] << c.LastError();
        }
        ClientThreadCall("mysql_thread_end");
      });
    // The lists may be read only after every thread has ended.
    for (auto& t : threads) t.join();
    for (const QStringList& e : errors) failures << e;
    std::vector<int> all;
    for (const auto& v : numbers) all.insert(all.end(), v.begin(), v.end());
    std::sort(all.begin(), all.end());
    return all;
  }
  QStringList failures;  // the errors of the draws that failed
};

// Six copies with 15 draws each make 90 numbers.
constexpr int kCopies = 6;
constexpr int kBatches = 15;

TEST_F(CollectionRaceTest, EveryNumberOnceWithoutGaps) {
  for (bool older : {false, true}) {
    SCOPED_TRACE(older ? "with older copies" : "this program only");
    // The next number is one more than the largest in the table, so emptying it makes each pass
    // begin at 1 again.
    db->Exec("DELETE FROM inv_csop_befiz_grp");
    db->Exec("DELETE FROM inv_csop_befiz_items");
    const std::vector<int> got = Race(kCopies, kBatches, older);
    // The numbers 1 to 90 in order. Being equal to this list rules out a repeated number, a gap
    // and a failed draw all at once.
    std::vector<int> expected(kCopies * kBatches);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(got, expected) << failures.join(u'\n').toStdString();
    failures.clear();
  }
}

// The counterpart of the test above: with the lock left out the same race has to go wrong, or
// passing that test would prove nothing.
TEST_F(CollectionRaceTest, WithoutTheLockTheRaceIsCaught) {
  const std::vector<int> got = Race(kCopies, kBatches, false, TLockPolicy::LeaveOut);
  const std::set<int> distinct(got.begin(), got.end());
  // With the unique index in place a number drawn twice makes the second insert fail, which gives
  // a -1 at the front. Without the index it would be stored twice and leave fewer distinct values
  // than draws.
  EXPECT_TRUE(got.front() == -1 || distinct.size() < got.size()) << "the unlocked race went unnoticed";
}

}  // namespace
}  // namespace ledvik::test
