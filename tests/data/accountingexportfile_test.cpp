// The accounting export files on the real server: one month of invoices and
// of payments in the three formats against golden files byte for byte, the
// SEQ fields and receipt groups, the names and the code pages, and a file
// that is saved together with its marks or not at all.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "core/Codec.h"
#include "data/accounts/AccountingExportFile.h"
#include "tests/data/ReceivablesFixture.h"
#include "tests/support/KilledWorker.h"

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
    for (const auto& [k, v] : std::vector<std::pair<const char*, const char*>>{
             {"regram_export_kp", "1"}, {"SzolgFizMod", "0"}, {"SzolgAFA", "27"}, {"regram_fok", "311"},
             {"regram_naplo", "V1"}, {"regram_eafafok", "467"}, {"regram_eafaanal", "27A"}, {"regram_efok", "911"},
             {"regram_eanal", "NA"}, {"regram_naplo_befiz", "B1"}, {"regram_fok_befiz", "384"},
             {"regram_fok_befiz_kp", "381"}})
      Setting(QString::fromLatin1(k), QString::fromLatin1(v));
    db->Exec("UPDATE clients SET pid = 4711 WHERE id = 1");
    Client(2, QStringLiteral("Árvíztűrő Tükörfúrógép Kereskedelmi Betéti Társaság"));
    db->Exec("UPDATE clients SET pid = 52 WHERE id = 2");
    Client(3, QStringLiteral("Inaktív Ödön"));
    db->Exec("UPDATE clients SET pid = 99, client_status = 'inactive' WHERE id = 3");
    file = std::make_unique<TAccountingExportFile>(handler->AccountingExport(), handler->IssuedInvoices());
    file->FJournalFolder = journals.path();
    file->FToday = [] { return QDate(2024, 4, 2); };
    file->FVersionText = QStringLiteral("8.1234");
  }
  void TearDown() override {
    file.reset();
    if (db) db->Exec("DROP TRIGGER IF EXISTS export_mark_fail");
    IssuedDocTest::TearDown();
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
  QTemporaryDir journals;
  std::unique_ptr<TAccountingExportFile> file;
};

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
  // A save that fails marks nothing.
  EXPECT_FALSE(file->SaveAndMark(dir.filePath("missing/B243.SEQ"), bytes, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(Exported("inv_main_befizetes"), 0);
  // A marking that fails leaves no file.
  db->Exec("CREATE TRIGGER export_mark_fail BEFORE UPDATE ON inv_main_befizetes FOR EACH ROW "
           "BEGIN IF NEW.id = (SELECT MAX(id) FROM inv_main_befizetes) THEN "
           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no'; END IF; END");
  handler->AccountingExport().FMarkChunk = 1;
  EXPECT_FALSE(file->SaveAndMark(path, bytes, &error));
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_EQ(Exported("inv_main_befizetes"), 0);
  db->Exec("DROP TRIGGER export_mark_fail");
  // Saved: the file holds the bytes and every record is marked.
  ASSERT_TRUE(file->SaveAndMark(path, bytes, &error)) << error.toStdString();
  QFile saved(path);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), bytes);
  EXPECT_EQ(Exported("inv_main_befizetes"), 3);
}

// An export killed after its file stands at its name but before its marks
// were kept, or after its journal but before the file: the next load finishes
// it, so every record is exported once, marked with the file that holds it
// or left unmarked for the export that will write it.
TEST_F(AccountingExportFileTest, AnExportKilledHalfWayIsFinishedByTheNextLoad) {
  Payments();
  for (const char* step : {"file", "journal"}) {
    SCOPED_TRACE(step);
    QTemporaryDir dir;
    const QString journalFolder = dir.filePath("journals");
    const QString path = dir.filePath("B243.SEQ");
    const QByteArray bytes = Render(TExportKind::Payments, TExportFormat::Regram);
    ASSERT_TRUE(test::RunKilled(*db, [&](TMySQLConnection& connection, const std::function<void()>& halt) {
      TSystemSettings store(&connection);
      store.RegisterNewValue(QStringLiteral("regram_export_kp"), QStringLiteral("1"), true);
      TMySQLHandler copy(&connection, &store);
      TAccountingExportFile run(copy.AccountingExport(), copy.IssuedInvoices());
      run.FJournalFolder = journalFolder;
      run.FAfterStep = [&](const char* done) {
        if (qstrcmp(done, step) == 0) halt();
      };
      QString error;
      if (run.Load(TExportKind::Payments, QDate(2024, 3, 1))) (void)run.SaveAndMark(path, bytes, &error);
    }));
    EXPECT_EQ(Exported("inv_main_befizetes"), 0);  // the copy's marks went with its session
    const bool fileStood = qstrcmp(step, "file") == 0;
    EXPECT_EQ(QFile::exists(path), fileStood);

    TAccountingExportFile next(handler->AccountingExport(), handler->IssuedInvoices());
    next.FJournalFolder = journalFolder;
    ASSERT_TRUE(next.Load(TExportKind::Payments, QDate(2024, 3, 1))) << conn.LastError().toStdString();
    EXPECT_EQ(next.FinishedFiles(), fileStood ? QStringList{QDir::toNativeSeparators(path)} : QStringList());
    EXPECT_EQ(next.FlaggedCount(), fileStood ? next.Count() : 0);
    EXPECT_EQ(Exported("inv_main_befizetes"), fileStood ? 3 : 0);
    EXPECT_TRUE(QDir(journalFolder).entryList(QDir::Files).isEmpty());
    if (!fileStood) {
      QString error;
      ASSERT_TRUE(next.SaveAndMark(path, bytes, &error)) << error.toStdString();
      EXPECT_EQ(Exported("inv_main_befizetes"), 3);
    }
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), bytes);
    // Loaded again, nothing is finished twice.
    ASSERT_TRUE(next.Load(TExportKind::Payments, QDate(2024, 3, 1)));
    EXPECT_TRUE(next.FinishedFiles().isEmpty());
    db->Exec("UPDATE inv_main_befizetes SET regram_export = 0");
  }
}

}  // namespace
