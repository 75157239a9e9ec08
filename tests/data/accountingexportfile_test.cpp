// The accounting export files on the real server: one month of invoices and
// of payments in the three formats against golden files byte for byte, the
// SEQ fields and receipt groups, the names and the code pages, a file that
// is saved together with its marks or not at all, copies exporting one month
// at once (on two accounts and data folders), and copies killed half-way.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <atomic>
#include <thread>

#include "core/Codec.h"
#include "core/Constants.h"
#include "core/db/ClientLibrary.h"
#include "data/accounts/AccountingExportFile.h"
#include "tests/data/ReceivablesFixture.h"
#include "tests/support/ClientThreads.h"
#include "tests/support/KilledWorker.h"
#include "tests/support/RaceGate.h"

using namespace ledvik;

namespace {

using Doc = test::IssuedDoc;

QByteArray Golden(const QString& name) {
  QFile f(QStringLiteral(LEDVIK_FIXTURES_DIR "/export/") + name);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
  return f.readAll();
}

TEST(ExportFileText, NamesFieldsAndCodePages) {
  EXPECT_EQ(ExportFileName(TExportKind::Payments, TExportFormat::Regram, QDate(2023, 12, 1)), "B23C.SEQ");
  EXPECT_EQ(ExportFileName(TExportKind::Invoices, TExportFormat::Regram, QDate(2015, 1, 1)), "I151.SEQ");
  EXPECT_EQ(ExportFileName(TExportKind::Invoices, TExportFormat::Regram, QDate(2024, 10, 1)), "I24A.SEQ");
  EXPECT_EQ(ExportFileName(TExportKind::Invoices, TExportFormat::CSV, QDate(2024, 3, 1)), "ledvik_szla_2024_03.csv");
  EXPECT_EQ(ExportFileName(TExportKind::Payments, TExportFormat::XML, QDate(2024, 3, 1)), "ledvik_bef_2024_03.xml");
  EXPECT_EQ(SeqAmount(-1234500), "       -1234500");
  EXPECT_EQ(SeqAmount(0), "              0");
  EXPECT_EQ(SeqNumber(2, 6), "000002");
  EXPECT_EQ(SeqDate(QDate(2024, 3, 5)), "240305");
  EXPECT_EQ(SeqInvoiceNumber(2024, 12), "202400012");
  EXPECT_EQ(SeqInvoiceNumber(2024, 123456), "2024123456");
  // XML: ISO-8859-2 bytes, what it cannot hold as a character reference.
  EXPECT_EQ(ExportFileBytes(TExportFormat::XML, {QStringLiteral("Ő „x” – € Š")}),
            QByteArray("\xd5 &#8222;x&#8221; &#8211; &#8364; \xa9\r\n"));
  // The semicolon and SEQ files stay Windows-1250.
  EXPECT_EQ(ExportFileBytes(TExportFormat::CSV, {QStringLiteral("Ő „x” €"), QString()}),
            QByteArray("\xd5 \x84x\x94 \x80\r\n\r\n"));
  EXPECT_EQ(ExportFileBytes(TExportFormat::Regram, {QStringLiteral("Š")}), QByteArray("\x8a\r\n"));
}

class AccountingExportFileTest : public test::IssuedDocTest {
 protected:
  void SetUp() override {
    IssuedDocTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec("DROP TRIGGER IF EXISTS export_mark_fail");
    db->Exec("DELETE FROM ledvik_export_claims");
    db->Exec("DELETE FROM ledvik_export_claim_records");
    for (const auto& [k, v] : kSettings) Setting(QString::fromLatin1(k), QString::fromLatin1(v));
    db->Exec("UPDATE clients SET pid = 4711 WHERE id = 1");
    Client(2, QStringLiteral("Árvíztűrő Tükörfúrógép Kereskedelmi Betéti Társaság"));
    db->Exec("UPDATE clients SET pid = 52 WHERE id = 2");
    Client(3, QStringLiteral("Inaktív Ödön"));
    db->Exec("UPDATE clients SET pid = 99, client_status = 'inactive' WHERE id = 3");
    file = std::make_unique<TAccountingExportFile>(handler->AccountingExport(), handler->IssuedInvoices());
    file->FToday = [] { return QDate(2024, 4, 2); };
    file->FVersionText = QStringLiteral("8.1234");
  }
  void TearDown() override {
    file.reset();
    if (db) db->Exec("DROP TRIGGER IF EXISTS export_mark_fail");
    SetDataFolder(QString());
    IssuedDocTest::TearDown();
  }
  static constexpr std::pair<const char*, const char*> kSettings[] = {
      {"regram_export_kp", "1"},   {"SzolgFizMod", "0"},      {"SzolgAFA", "27"},
      {"regram_fok", "311"},       {"regram_naplo", "V1"},    {"regram_eafafok", "467"},
      {"regram_eafaanal", "27A"},  {"regram_efok", "911"},    {"regram_eanal", "NA"},
      {"regram_naplo_befiz", "B1"}, {"regram_fok_befiz", "384"}, {"regram_fok_befiz_kp", "381"}};
  // Another operator's program on its own connection (on the second
  // database account when asked), its own settings, handler and export.
  struct Copy {
    TMySQLConnection connection;
    TSystemSettings store{&connection};
    std::unique_ptr<TMySQLHandler> handler;
    std::unique_ptr<TAccountingExportFile> file;
  };
  static bool Connect(TMySQLConnection& connection, const test::TestDatabase& db, bool otherAccount) {
    if (!otherAccount) return test::ConnectTestDatabase(connection, db);
    if (!ClientLibraryLoaded()) LoadClientLibrary();
    const auto& f = test::TestServer();
    connection.SetDatabaseName(db.name());
    connection.SetDirectPort(f.port);
    return connection.Connect(f.host, f.noRoutineUser, f.noRoutinePassword, f.port, false);
  }
  static void Prepare(Copy& copy, const QString& user) {
    for (const auto& [k, v] : kSettings)
      copy.store.RegisterNewValue(QString::fromLatin1(k), QString::fromLatin1(v), true);
    copy.store.SetSessionValue(QStringLiteral("UserName"), user, true);
    copy.handler = std::make_unique<TMySQLHandler>(&copy.connection, &copy.store);
    copy.file =
        std::make_unique<TAccountingExportFile>(copy.handler->AccountingExport(), copy.handler->IssuedInvoices());
    copy.file->FToday = [] { return QDate(2024, 4, 2); };
    copy.file->FVersionText = QStringLiteral("8.1234");
  }
  std::unique_ptr<Copy> NewCopy(bool otherAccount, const QString& user) {
    auto copy = std::make_unique<Copy>();
    EXPECT_TRUE(Connect(copy->connection, *db, otherAccount)) << copy->connection.LastError().toStdString();
    Prepare(*copy, user);
    return copy;
  }
  static QByteArray RenderOn(TAccountingExportFile& run, TExportKind kind, TExportFormat format) {
    EXPECT_TRUE(run.Load(kind, QDate(2024, 3, 1)));
    QStringList lines;
    QString error;
    EXPECT_TRUE(run.Render(format, lines, &error)) << error.toStdString();
    return ExportFileBytes(format, lines);
  }
  // Claim rows and claimed records left.
  int Claims() {
    return Count("SELECT COUNT(*) FROM ledvik_export_claims") +
           Count("SELECT COUNT(*) FROM ledvik_export_claim_records");
  }
  // Three invoices of March: a transfer with two VAT lines, a cash invoice of
  // the long-named client, a storno of the inactive client.
  void Invoices() {
    Doc d;
    d.serial = 12;
    d.total = 10160;
    const int a = Add(d);
    Item(a, QStringLiteral("Internet"), 7874.02, 27);
    Item(a, QStringLiteral("Díj"), 126.98, 0);
    d.serial = 13;
    d.total = 1270;
    d.paymode = 2;
    d.payer = 2;
    d.issued = "2024-03-10";
    const int b = Add(d);
    Item(b, QStringLiteral("Kábel"), 1000, 27);
    d.serial = 14;
    d.total = -10160;
    d.paymode = 0;
    d.payer = 3;
    d.storno = 1;
    const int c = Add(d);
    Item(c, QStringLiteral("Internet"), -7874.02, 27);
    Item(c, QStringLiteral("Díj"), -126.98, 0);
    EXPECT_TRUE(conn.Execute(Sql("UPDATE inv_main_header SET client_name = %1 WHERE inv_id = %2",
                                 {SqlText(QStringLiteral("Árvíztűrő Tükörfúrógép Kereskedelmi Betéti Társaság")), b})));
  }
  int Payment(int serial, int amount, const QString& receipt, const QString& uniqueId, int kp = 0,
              const QString& paid = QStringLiteral("2024-03-05")) {
    EXPECT_TRUE(conn.Execute(Sql("INSERT INTO inv_main_befizetes (inv_id, datum, payed_in, payed_date, kp, "
                                 "bizonylatszam, unique_id, client_id) VALUES (%1, '2024-03-01', %2, %3, %4, %5, %6, 1)",
                                 {serial, amount, SqlText(paid), kp, SqlText(receipt),
                                  uniqueId.isEmpty() ? SqlNull() : SqlText(uniqueId)})));
    return db->Scalar("SELECT MAX(id) FROM inv_main_befizetes").toInt();
  }
  // R1, R1, R2 for the first two invoices.
  void Payments() {
    Invoices();
    Payment(12, 6000, "R1", "TX-001");
    Payment(13, 1270, "R1", "", 0, "2024-03-06");
    Payment(12, 4160, "R2", "TX-002", 0, "2024-03-20");
  }
  QByteArray Render(TExportKind kind, TExportFormat format) {
    EXPECT_TRUE(file->Load(kind, QDate(2024, 3, 1))) << conn.LastError().toStdString();
    QStringList lines;
    QString error;
    EXPECT_TRUE(file->Render(format, lines, &error)) << error.toStdString();
    return ExportFileBytes(format, lines);
  }
  void ExpectGolden(const QByteArray& bytes, const QString& name) {
    const QByteArray golden = Golden(name);
    if (bytes != golden) {
      QFile out(QDir::temp().filePath(name));
      if (out.open(QIODevice::WriteOnly)) out.write(bytes);
      ADD_FAILURE() << name.toStdString() << " differs; written to " << out.fileName().toStdString() << "\n"
                    << FromCp1250(bytes).toStdString();
    }
  }
  int Exported(const char* table) {
    return db->Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE regram_export = 1").arg(QLatin1String(table)))
        .toInt();
  }
  std::unique_ptr<TAccountingExportFile> file;
};

using TSaved = TAccountingExportFile::TSaved;

TEST_F(AccountingExportFileTest, InvoicesOfAMonthInEachFormat) {
  Invoices();
  ExpectGolden(Render(TExportKind::Invoices, TExportFormat::CSV), "invoices.csv");
  ExpectGolden(Render(TExportKind::Invoices, TExportFormat::XML), "invoices.xml");
  const QByteArray seq = Render(TExportKind::Invoices, TExportFormat::Regram);
  ExpectGolden(seq, "invoices.seq");
  const QStringList lines = FromCp1250(seq).split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 8);  // "$V0801", two per invoice, the empty text after the last CR LF
  EXPECT_EQ(lines[0], "$V0801");
  // Customer codes: the pid, the long name's pid, none for the inactive client.
  EXPECT_EQ(lines[1].mid(49, 8), "00004711");
  EXPECT_EQ(lines[3].mid(49, 8), "00000052");
  EXPECT_EQ(lines[5].mid(49, 8), "00000000");
  // The name is cut at 30, the cash invoice says "K".
  EXPECT_EQ(lines[3].mid(72, 31), "KÁrvíztűrő Tükörfúrógép Kereske");
  // The storno's amounts right-aligned with their sign; VAT rounded before
  // × 100 (2125.99 -> 212600), the net after (-8001.00 -> -800100).
  EXPECT_TRUE(lines[5].endsWith("      -1016000")) << lines[5].toStdString();
  EXPECT_TRUE(lines[5].contains("       -212600")) << lines[5].toStdString();
  EXPECT_TRUE(lines[6].endsWith("        -800100")) << lines[6].toStdString();
}

TEST_F(AccountingExportFileTest, PaymentsOfAMonthInEachFormatWithReceiptGroups) {
  Payments();
  ExpectGolden(Render(TExportKind::Payments, TExportFormat::CSV), "payments.csv");
  ExpectGolden(Render(TExportKind::Payments, TExportFormat::XML), "payments.xml");
  const QByteArray seq = Render(TExportKind::Payments, TExportFormat::Regram);
  ExpectGolden(seq, "payments.seq");
  QStringList lines = FromCp1250(seq).split(QStringLiteral("\r\n"));
  lines.removeLast();
  QStringList heads;
  for (const QString& l : lines) heads << l.left(8) + u'|' + l.mid(8, 12).trimmed();
  EXPECT_EQ(heads, QStringList({"$V0801|", "000002AS|R1", "000002AS|R1", "000002AS|R1", "000003AS|R2",
                                "000003AS|R2"}));
  // R1's receipt carries the sum of both of its payments.
  EXPECT_TRUE(lines[1].endsWith("        727000")) << lines[1].toStdString();
  // "Szla kiegy." + name + "," + id, cut at 30.
  EXPECT_EQ(lines[2].mid(lines[2].size() - 46, 30), "Szla kiegy.Kiss Anna,TX-001   ");
}

// The ledger names as the database holds them, markup and a control byte
// included: the XML file reads back, and the records whose text lost a
// character XML cannot carry are named for the operator.
TEST_F(AccountingExportFileTest, AnXmlFileReadsBackAndNamesTheRecordsWithABlankedCharacter) {
  Payments();
  const QString name = QStringLiteral("Kiss\x01 <&> ]]> Bt.");
  ASSERT_TRUE(conn.Execute(Sql("UPDATE inv_main_header SET client_name = %1 WHERE inv_nr = 13", {SqlText(name)})));
  ASSERT_TRUE(conn.Execute(Sql("UPDATE inv_main_befizetes SET unique_id = %1 WHERE unique_id = 'TX-001'",
                               {SqlText(QStringLiteral("TX\x1b-001"))})));
  const int payment = db->Scalar("SELECT id FROM inv_main_befizetes WHERE unique_id LIKE 'TX%-001'").toInt();
  const auto leaves = [](const QByteArray& bytes, const QString& element) {
    QXmlStreamReader reader(bytes);
    QStringList found;
    while (!reader.atEnd())
      if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == element)
        found << reader.readElementText();
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return found;
  };
  EXPECT_TRUE(leaves(Render(TExportKind::Invoices, TExportFormat::XML), "ügyfél_név")
                  .contains(QStringLiteral("Kiss  <&> ]]> Bt.")));
  EXPECT_EQ(file->BlankedRecords(), QStringList{"számla 2024/000013"});
  EXPECT_TRUE(Render(TExportKind::Invoices, TExportFormat::CSV).contains("Kiss\x01 <&> ]]> Bt."));
  EXPECT_TRUE(file->BlankedRecords().isEmpty());
  EXPECT_TRUE(leaves(Render(TExportKind::Payments, TExportFormat::XML), "befizetés_azonosító").contains("TX -001"));
  EXPECT_EQ(file->BlankedRecords(), QStringList{QStringLiteral("befizetés %1 (2024/000012 számla)").arg(payment)});
}

TEST_F(AccountingExportFileTest, FooterCountsTheRecordsAndNamesTheRate) {
  for (int serial = 1; serial <= 12; ++serial) {
    Doc d;
    d.serial = serial;
    Item(Add(d), QStringLiteral("Díj"), 7874.02, 27);
  }
  const QString xml = Decode(CodePage::Latin2, Render(TExportKind::Invoices, TExportFormat::XML));
  EXPECT_TRUE(xml.contains("<rekord_darabszám>12</rekord_darabszám>"));
  EXPECT_TRUE(xml.contains("<nagyobb_áfakulcs>27%</nagyobb_áfakulcs>"));
  EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>\r\n<data>\r\n<számlák>\r\n"));
}

TEST_F(AccountingExportFileTest, AnInvoiceThatCannotBeReadStopsTheExport) {
  Invoices();
  ASSERT_TRUE(file->Load(TExportKind::Invoices, QDate(2024, 3, 1)));
  db->Exec("DELETE FROM inv_main_header WHERE inv_nr = 13");
  QStringList lines;
  QString error;
  EXPECT_FALSE(file->Render(TExportFormat::Regram, lines, &error));
  EXPECT_TRUE(lines.isEmpty());
  EXPECT_TRUE(error.contains("2024/000013")) << error.toStdString();
}

TEST_F(AccountingExportFileTest, TheFileAndItsMarksGoTogether) {
  Payments();
  QTemporaryDir dir;
  const QString path = dir.filePath("B243.SEQ");
  const QByteArray bytes = Render(TExportKind::Payments, TExportFormat::Regram);
  QString error;
  // A save that fails claims and marks nothing.
  EXPECT_EQ(file->SaveAndMark(dir.filePath("missing/B243.SEQ"), bytes, &error), TSaved::Failed);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(Exported("inv_main_befizetes"), 0);
  EXPECT_EQ(Claims(), 0);
  // A claim or a marking that fails half-way leaves no file, no claim, no mark.
  handler->AccountingExport().FMarkChunk = 1;
  for (const char* table : {"ledvik_export_claim_records", "inv_main_befizetes"}) {
    SCOPED_TRACE(table);
    const QString event = QLatin1String(table) == QLatin1String("inv_main_befizetes") ? "UPDATE" : "INSERT";
    const QString column = QLatin1String(table) == QLatin1String("inv_main_befizetes") ? "id" : "record_id";
    db->Exec(QStringLiteral("CREATE TRIGGER export_mark_fail BEFORE %1 ON %2 FOR EACH ROW "
                            "BEGIN IF NEW.%3 = (SELECT MAX(id) FROM inv_main_befizetes) THEN "
                            "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no'; END IF; END")
                 .arg(event, QLatin1String(table), column));
    EXPECT_EQ(file->SaveAndMark(path, bytes, &error), TSaved::Failed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(Exported("inv_main_befizetes"), 0);
    EXPECT_EQ(Claims(), 0);
    db->Exec("DROP TRIGGER export_mark_fail");
  }
  // Saved: the file holds the bytes, every record is marked, no claim is left.
  ASSERT_EQ(file->SaveAndMark(path, bytes, &error), TSaved::Saved) << error.toStdString();
  QFile saved(path);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), bytes);
  EXPECT_EQ(Exported("inv_main_befizetes"), 3);
  EXPECT_EQ(Claims(), 0);
}

// Two copies, on two database accounts and two data folders, that loaded
// one month at once: the first to save writes the records, the other writes
// nothing and, loading again, finds them exported (so the operator is asked
// the re-export question). While the first still writes, the other is told
// whose file holds them.
TEST_F(AccountingExportFileTest, TwoCopiesExportingOneMonthAtOnceWriteItOnce) {
  Invoices();
  QTemporaryDir dir;
  auto first = NewCopy(false, QStringLiteral("kovacs"));
  auto second = NewCopy(true, QStringLiteral("nagy"));
  // A name the database's code page cannot hold comes back as it was.
  const QString firstPath = dir.filePath(QStringLiteral("a/I243 100% €.SEQ")), secondPath = dir.filePath("b/I243.SEQ");
  ASSERT_TRUE(QDir().mkpath(dir.filePath("a")) && QDir().mkpath(dir.filePath("b")));
  SetDataFolder(dir.filePath("data-a"));
  const QByteArray bytes = RenderOn(*first->file, TExportKind::Invoices, TExportFormat::Regram);
  SetDataFolder(dir.filePath("data-b"));
  const QByteArray again = RenderOn(*second->file, TExportKind::Invoices, TExportFormat::Regram);
  ASSERT_EQ(second->file->Count(), 3);
  ASSERT_EQ(second->file->FlaggedCount(), 0);
  QString error;
  // The second loads while the first has claimed the records and writes its file.
  first->file->FAfterStep = [&](const char* step) {
    if (qstrcmp(step, "claim") != 0) return;
    ASSERT_TRUE(second->file->Load(TExportKind::Invoices, QDate(2024, 3, 1)));
    ASSERT_EQ(second->file->HeldClaims().size(), 1);
    const TExportClaim& held = second->file->HeldClaims().first();
    EXPECT_EQ(held.fileName, firstPath);
    EXPECT_EQ(held.userName, "kovacs");
    EXPECT_EQ(held.records, 3);
    EXPECT_TRUE(held.live);
    EXPECT_TRUE(second->file->StoppedClaims().isEmpty());
    EXPECT_EQ(second->file->SaveAndMark(secondPath, again, &error), TSaved::Taken);
  };
  ASSERT_EQ(first->file->SaveAndMark(firstPath, bytes, &error), TSaved::Saved) << error.toStdString();
  EXPECT_FALSE(QFile::exists(secondPath));
  // Loaded before the first saved, saved after it: nothing is written again.
  EXPECT_EQ(second->file->SaveAndMark(secondPath, again, &error), TSaved::Taken);
  EXPECT_FALSE(QFile::exists(secondPath));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_header WHERE regram_export = 1"), 3);
  EXPECT_EQ(Claims(), 0);
  ASSERT_TRUE(second->file->Load(TExportKind::Invoices, QDate(2024, 3, 1)));
  EXPECT_EQ(second->file->FlaggedCount(), 3);
  EXPECT_TRUE(second->file->HeldClaims().isEmpty());
  // Chosen to export them again, the second copy writes them.
  ASSERT_EQ(second->file->SaveAndMark(secondPath, again, &error), TSaved::Saved) << error.toStdString();
  EXPECT_TRUE(QFile::exists(secondPath));
}

// Eight copies, half of them on the second account, each with a file of its
// own, load and save one month at the same moment: one file holds the
// records, the seven others write nothing, and each record is marked.
TEST_F(AccountingExportFileTest, EightCopiesAtOnceWriteOneFile) {
  Payments();
  QTemporaryDir dir;
  constexpr int kCopies = 8;
  std::vector<std::unique_ptr<Copy>> copies;
  QList<int> sessions;
  for (int i = 0; i < kCopies; ++i) {
    copies.push_back(NewCopy(i % 2 == 1, QStringLiteral("operator%1").arg(i)));
    int session = 0;
    ASSERT_TRUE(copies.back()->connection.SelectInt(session, TSql("SELECT CONNECTION_ID()")));
    sessions << session;
  }
  std::atomic<int> saved{0}, taken{0};
  {
    test::RaceGate gate(*db, "BEFORE INSERT ON ledvik_export_claims");
    ASSERT_TRUE(gate.Held());
    std::vector<std::thread> threads;
    for (int i = 0; i < kCopies; ++i)
      threads.emplace_back([&, i] {
        test::ClientThreadCall("mysql_thread_init");
        TAccountingExportFile& run = *copies[i]->file;
        QStringList lines;
        QString error;
        if (run.Load(TExportKind::Payments, QDate(2024, 3, 1)) && run.Render(TExportFormat::CSV, lines, &error)) {
          const TSaved result = run.SaveAndMark(dir.filePath(QStringLiteral("copy%1.csv").arg(i)),
                                                ExportFileBytes(TExportFormat::CSV, lines), &error);
          if (result == TSaved::Saved) ++saved;
          if (result == TSaved::Taken) ++taken;
        }
        test::ClientThreadCall("mysql_thread_end");
      });
    EXPECT_TRUE(gate.AllStopped(sessions)) << "the copies did not meet at the gate";
    gate.Open();
    for (auto& t : threads) t.join();
  }
  EXPECT_EQ(saved.load(), 1);
  EXPECT_EQ(taken.load(), kCopies - 1);
  EXPECT_EQ(QDir(dir.path()).entryList({"*.csv"}, QDir::Files).size(), 1);
  EXPECT_EQ(Exported("inv_main_befizetes"), 3);
  EXPECT_EQ(Claims(), 0);
}

// A copy killed after it claimed the records, after its file stood at its
// name, or after its claim said so: the next load, on another data folder
// and account, finishes the export when the file was written (also when the
// file was edited or moved since), and otherwise names the claim, which the
// operator lets go so the records are exported then. Every record is
// exported once.
TEST_F(AccountingExportFileTest, AnExportKilledHalfWayIsFinishedOrNamedByTheNextLoad) {
  Payments();
  for (const char* step : {"claim", "file", "written"}) {
    SCOPED_TRACE(step);
    QTemporaryDir dir;
    const QString path = dir.filePath("B243.SEQ");
    const QByteArray bytes = Render(TExportKind::Payments, TExportFormat::Regram);
    SetDataFolder(dir.filePath("killed"));
    ASSERT_TRUE(test::RunKilled(*db, [&](TMySQLConnection& connection, const std::function<void()>& halt) {
      TSystemSettings store(&connection);
      for (const auto& [k, v] : kSettings) store.RegisterNewValue(QString::fromLatin1(k), QString::fromLatin1(v), true);
      store.SetSessionValue(QStringLiteral("UserName"), QStringLiteral("kovacs"), true);
      TMySQLHandler killed(&connection, &store);
      TAccountingExportFile run(killed.AccountingExport(), killed.IssuedInvoices());
      run.FAfterStep = [&](const char* done) {
        if (qstrcmp(done, step) == 0) halt();
      };
      QString error;
      if (run.Load(TExportKind::Payments, QDate(2024, 3, 1))) (void)run.SaveAndMark(path, bytes, &error);
    }));
    EXPECT_EQ(Exported("inv_main_befizetes"), 0);
    const bool fileStood = qstrcmp(step, "claim") != 0;
    EXPECT_EQ(QFile::exists(path), fileStood);
    const bool written = qstrcmp(step, "written") == 0;
    // Written and then edited and moved: the claim, not the file, says what went into it.
    if (written) {
      QFile edited(path);
      ASSERT_TRUE(edited.open(QIODevice::Append));
      edited.write("edited\r\n");
      edited.close();
      ASSERT_TRUE(QFile::rename(path, dir.filePath("moved.SEQ")));
    }

    SetDataFolder(dir.filePath("rerun"));
    auto next = NewCopy(true, QStringLiteral("nagy"));
    ASSERT_TRUE(next->file->Load(TExportKind::Payments, QDate(2024, 3, 1)))
        << next->connection.LastError().toStdString();
    EXPECT_TRUE(next->file->HeldClaims().isEmpty());
    if (fileStood) {
      EXPECT_EQ(next->file->FinishedFiles(), QStringList{QDir::toNativeSeparators(path)});
      EXPECT_TRUE(next->file->StoppedClaims().isEmpty());
      EXPECT_EQ(next->file->FlaggedCount(), next->file->Count());
      EXPECT_EQ(Exported("inv_main_befizetes"), 3);
    } else {
      EXPECT_TRUE(next->file->FinishedFiles().isEmpty());
      ASSERT_EQ(next->file->StoppedClaims().size(), 1);
      const TExportClaim stopped = next->file->StoppedClaims().first();
      EXPECT_EQ(stopped.fileName, path);
      EXPECT_EQ(stopped.userName, "kovacs");
      EXPECT_EQ(stopped.records, 3);
      EXPECT_FALSE(stopped.live);
      EXPECT_FALSE(stopped.written);
      // Not let go, nothing can be saved over it.
      QString error;
      EXPECT_EQ(next->file->SaveAndMark(path, bytes, &error), TSaved::Taken);
      EXPECT_EQ(next->file->ReleaseClaim(stopped), TClaimResult::Done);
      EXPECT_EQ(Exported("inv_main_befizetes"), 0);
      ASSERT_EQ(next->file->SaveAndMark(path, bytes, &error), TSaved::Saved) << error.toStdString();
      EXPECT_EQ(Exported("inv_main_befizetes"), 3);
      QFile saved(path);
      ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
      EXPECT_EQ(saved.readAll(), bytes);
    }
    EXPECT_EQ(Claims(), 0);
    // Loaded again, nothing is finished twice.
    ASSERT_TRUE(next->file->Load(TExportKind::Payments, QDate(2024, 3, 1)));
    EXPECT_TRUE(next->file->FinishedFiles().isEmpty());
    EXPECT_TRUE(next->file->StoppedClaims().isEmpty());
    db->Exec("UPDATE inv_main_befizetes SET regram_export = 0");
  }
}

// What stands in the data folder marks nothing: a journal planted where an
// earlier version kept those of exports under way, naming the records and a
// file that stands as it names it, is no export of this database.
TEST_F(AccountingExportFileTest, AFileInTheDataFolderMarksNothing) {
  Payments();
  QTemporaryDir dir;
  SetDataFolder(dir.filePath("data"));
  ASSERT_TRUE(QDir().mkpath(dir.filePath("data/exports")));
  const QString exported = dir.filePath("B243.SEQ");
  QFile standing(exported);
  ASSERT_TRUE(standing.open(QIODevice::WriteOnly));
  standing.write("planted");
  standing.close();
  QJsonArray ids;
  for (const QString& id : db->Scalar("SELECT GROUP_CONCAT(id) FROM inv_main_befizetes").split(u','))
    ids.append(id.toInt());
  const QJsonObject journal{
      {"file", exported},
      {"sha256", QString::fromLatin1(QCryptographicHash::hash("planted", QCryptographicHash::Sha256).toHex())},
      {"kind", "payments"},
      {"ids", ids},
      {"database", conn.Host() + u':' + QString::number(conn.DirectPort()) + u'/' + conn.DatabaseName()}};
  QFile planted(dir.filePath("data/exports/export-planted.json"));
  ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
  planted.write(QJsonDocument(journal).toJson());
  planted.close();
  ASSERT_TRUE(file->Load(TExportKind::Payments, QDate(2024, 3, 1)));
  EXPECT_TRUE(file->FinishedFiles().isEmpty());
  EXPECT_EQ(file->FlaggedCount(), 0);
  EXPECT_EQ(Exported("inv_main_befizetes"), 0);
  // Named for the operator, and gone only when discarded.
  EXPECT_EQ(TAccountingExportFile::LeftoverJournals(), QStringList{planted.fileName()});
  EXPECT_TRUE(TAccountingExportFile::DiscardLeftover(planted.fileName()));
  EXPECT_TRUE(TAccountingExportFile::LeftoverJournals().isEmpty());
}

}  // namespace
