// The automatic-invoicing window's finalisation and printing offscreen on the
// real server: a month generated through the window, marked, checked and
// finalised under the semaphore between two restore points; a second copy's
// run during the first gets the box, with the semaphore switched off both
// run; a wrong issue date stops the step; a marked row hidden by a filter is
// finalised; an invoice whose issue fails stays cached and is named, every
// balance moved by exactly its invoices; a batched run stopped from the
// window between two batches; the sheet count; and the print
// steps through the recording printer (what prints where, the limit, the
// abort with its recount, a receipt that fails); a run cut short by a lost
// link is told, outcome by outcome, before the program ends for the loss.
// With LEDVIK_SCREENSHOT_DIR set it leaves the print page after a
// finalisation and after printing.
#include "tests/invoicing/AutoInvFinalizeFixture.h"

#include <QApplication>
#include <QProgressBar>

#include "data/Invoice.h"
#include "ui/MainForm.h"
#include "ui/StartUp.h"
#include "tests/support/CommitRelay.h"

using namespace ledvik;
using ledvik::test::AutoInvFinalizeTest;
using ledvik::test::kBusy;

namespace {

TEST_F(AutoInvFinalizeTest, AMonthIsFinalisedBetweenTwoRestorePointsAndBalances) {
  auto form = Generated(3);
  ASSERT_EQ(CachedInvoices(), 3);
  int before[4];
  for (int c = 1; c <= 3; ++c) before[c] = Balance(c);
  Finalise(*form);
  EXPECT_EQ(Issued(), 3);
  EXPECT_EQ(CachedInvoices(), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_prepared_temp"), 0);
  EXPECT_EQ(SemaphoreRow(), "0");
  for (int c = 1; c <= 3; ++c) {
    const int sum = Count(QStringLiteral("SELECT sum FROM inv_main_header WHERE befiz_azon = %1").arg(c));
    EXPECT_GT(sum, 0);
    EXPECT_EQ(Balance(c), before[c] - sum) << c;
    EXPECT_GT(Count(QStringLiteral("SELECT inv_nr FROM inv_main_header WHERE befiz_azon = %1").arg(c)), 100);
  }
  // The point before knows no invoice yet, the one after the last of the run.
  EXPECT_EQ(TextAt(FirstRow(conn.Select(TSql("SELECT GROUP_CONCAT(CONCAT(comment, ':', num) ORDER BY id SEPARATOR '|') "
                                             "FROM inv_restore_points"))),
                   0),
            QStringLiteral("Automatikus mentés számlázás előtt:1|Automatikus mentés számlázás után:104"));
  EXPECT_EQ(boxes.Texts(BoxKind::Information).last(),
            QStringLiteral("A véglegesítés befejeződött, nyomtatandó számlák:\r\n\r\nNormál számla: 3 db\r\nCsekkes "
                           "számla: 0 db\r\n\r\nTávszámlák: 0 db\r\nE-számla: 0 db"));
  EXPECT_EQ(form->tsPrint->lblNormalCount->text(), "3");
  EXPECT_TRUE(form->tsPrint->gbNormal->isEnabled());
  EXPECT_FALSE(form->tsPrint->gbCsekk->isEnabled());
  EXPECT_FALSE(form->tsPrint->btnStartPrintPreprare->isEnabled());  // once per pass through the checks
  Screenshot(*form, "autoinv-finalize.png");
}

TEST_F(AutoInvFinalizeTest, ASecondCopysRunDuringTheFirstGetsTheBox) {
  TMySQLConnection otherConnection;
  ASSERT_TRUE(test::ConnectTestDatabase(otherConnection, *db));
  TSystemSettings otherSettings(&otherConnection);
  otherSettings.Load();
  TMySQLHandler other(&otherConnection, &otherSettings);
  auto form = Generated(12);
  TAutoInvForm second(other);
  // The second copy presses its button while the first processes events between two invoices.
  int secondRuns = 0;
  QTimer::singleShot(0, &second, [&] {
    ++secondRuns;
    second.tsPrint->FFinalisationAllowed = true;
    second.tsPrint->tsPrintShow();
    second.tsPrint->btnStartPrintPreprareClick();
  });
  Finalise(*form);
  EXPECT_EQ(secondRuns, 1);
  EXPECT_EQ(boxes.Texts(BoxKind::Error), QStringList{kBusy});
  EXPECT_EQ(Issued(), 12);
  EXPECT_EQ(CachedInvoices(), 0);
  EXPECT_EQ(SemaphoreRow(), "0");
}

TEST_F(AutoInvFinalizeTest, SwitchedOffSemaphoreLetsRunsOverlap) {
  Semaphore("999");
  auto form = Generated(12);
  TAutoInvForm second(*handler);
  QTimer::singleShot(0, &second, [&] {
    second.tsPrint->FFinalisationAllowed = true;
    second.tsPrint->tsPrintShow();
    second.tsPrint->btnPrintPrepareClick();  // a count while the first run finalises
  });
  Finalise(*form);
  EXPECT_TRUE(boxes.Texts(BoxKind::Error).isEmpty()) << boxes.Texts().join('|').toStdString();
  EXPECT_EQ(Issued(), 12);
  EXPECT_EQ(SemaphoreRow(), "999");
}

// 600 cached invoices finalised in batches (of 200, the default): "Nyomtatás megszakítása",
// pressed while the window serves its events after the first batch, ends the
// run there. The first batch is issued whole, the rest stays cached, and
// each balance moved by exactly its payer's issued invoice.
TEST_F(AutoInvFinalizeTest, ABatchedRunIsStoppedFromTheWindowBetweenTwoBatches) {
  db->Exec("DELETE FROM inv_cache_extra_items WHERE id = 950");
  db->Exec("INSERT INTO inv_cache_extra_items (id, name, price, afakulcs, kod, mertekegyseg, flag, comment, tipus, "
           "darab) VALUES (950, 'Szolgáltatás', 0, 0, '77.11', 'db', 0, '', 0, 100000)");
  db->Exec("INSERT INTO clients (id, name, client_status, client_type) "
           "SELECT seq, CONCAT('Ugyfel ', LPAD(seq, 3, '0')), 'active', 'person' FROM seq_1_to_600");
  db->Exec("INSERT INTO inv_cache (id, client_id, location_id, inv_keltez, inv_fizhat, inv_szolg, inv_paymode, "
           "inv_szolg_start, inv_szolg_finish, user_id, eszamla, korrekcios, korrekciozott_inv_id) "
           "SELECT seq, seq, 0, '2026-03-10', '2026-03-18', '2026-03-10', 0, '1899-12-30', '1899-12-30', 5, 0, 0, 0 "
           "FROM seq_1_to_600");
  db->Exec("INSERT INTO inv_cache_items (inv_cache_id, package_id, item_days, item_type, extra_item_code, "
           "item_extra_price, item_extra_afa, item_start, item_end, ctrnr, loginname, comment) "
           "SELECT seq, 0, 1, 1, 950, 1000 + seq, 0, '2026-03-01', '2026-03-31', '', '', '' FROM seq_1_to_600");
  std::vector<int> before(601);
  for (int c = 1; c <= 600; ++c) before[c] = Balance(c);
  TAutoInvForm form(*handler);
  form.FClock = &Clock;
  form.tsPrint->FFinalisationAllowed = true;
  form.tsPrint->tsPrintShow();
  // The operator presses the button once the run has moved on.
  QTimer press;
  press.callOnTimeout([&] {
    if (form.tsPrint->pbPrintPrepare->value() == 0) return;
    press.stop();
    form.tsPrint->Button1->click();
  });
  press.start(0);
  form.tsPrint->btnStartPrintPreprareClick();
  EXPECT_EQ(Issued(), 200);
  EXPECT_EQ(CachedInvoices(), 400);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_header WHERE inv_type = 0 AND befiz_azon <= 200"), 200);
  EXPECT_EQ(Count("SELECT COUNT(DISTINCT inv_nr) FROM inv_main_header WHERE inv_type = 0"), 200);
  EXPECT_EQ(Count("SELECT MIN(inv_nr) FROM inv_main_header WHERE inv_type = 0"), 101);
  EXPECT_EQ(Count("SELECT MAX(inv_nr) FROM inv_main_header WHERE inv_type = 0"), 300);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_header_items"), 200);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_extra"), 200);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache_items"), 400);
  EXPECT_EQ(Count("SELECT MIN(id) FROM inv_cache"), 201);
  for (int c = 1; c <= 600; ++c) EXPECT_EQ(Balance(c), before[c] - (c <= 200 ? 1000 + c : 0)) << c;
  const QStringList warnings = boxes.Texts(BoxKind::Warning);
  ASSERT_FALSE(warnings.isEmpty());
  EXPECT_TRUE(warnings.last().contains(QStringLiteral("A véglegesítés megszakadt!"))) << warnings.last().toStdString();
  EXPECT_TRUE(warnings.last().contains(QStringLiteral("400 kijelölt számla nem került sorra")))
      << warnings.last().toStdString();
  EXPECT_EQ(SemaphoreRow(), "0");
}

TEST_F(AutoInvFinalizeTest, AnInvoiceDatedYesterdayStopsTheStep) {
  auto form = Generated(2);
  db->Exec("UPDATE inv_cache SET inv_keltez = '2026-03-09' WHERE client_id = 2");
  form->LoadPreviewList();
  form->tsView->pmPrintAllClick();
  form->tsView->btnNext2Click();
  EXPECT_EQ(dialogs, QStringList{"NemjoKeltSzamlaLista"});
  EXPECT_EQ(dialogLines, QStringList{"K-2, Ugyfel 2"});
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_prepared_temp"), 0);
  EXPECT_EQ(form->PageControl1->currentWidget(), form->tsView);
}

// Marked invoices all of company clients without a tax number: the warning
// names them and the step goes no further (no other box, nothing prepared).
TEST_F(AutoInvFinalizeTest, OnlyCompanyInvoicesWithoutATaxNumberStopTheStep) {
  auto form = Generated(2);
  db->Exec("UPDATE clients SET client_type = 'company', tax_nr = ' ' WHERE id IN (1, 2)");
  form->tsView->pmPrintAllClick();
  form->tsView->btnNext2Click();
  const QStringList warnings = boxes.Texts(BoxKind::Warning);
  ASSERT_EQ(warnings.size(), 1) << boxes.Texts().join('|').toStdString();
  EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("A kiválasztott számlák között 2 darab olyan számla is szerepel")))
      << warnings[0].toStdString();
  EXPECT_EQ(warnings[0].count(QStringLiteral("Partner adószáma nincs kitöltve!")), 2);
  EXPECT_TRUE(dialogs.isEmpty());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_prepared_temp"), 0);
  EXPECT_EQ(form->PageControl1->currentWidget(), form->tsView);
  EXPECT_EQ(Issued(), 0);
}

// The cover sheet: flag 1 always, flag 2 never (a postal name or not), else
// only for a normal invoice with a postal name or address not covered yet,
// when the postal address does not go on the invoice itself.
TEST_F(AutoInvFinalizeTest, CoverSheetFollowsItsFlag) {
  const struct {
    const char* what;
    int flag, printed, kind, postAddrOnInvoice;
    const char* postalName;
    bool needed;
  } cases[] = {
      {"postal name", 0, 0, kInvoiceNormal, 0, "Posta Név", true},
      {"flag 2 with a postal name", 2, 0, kInvoiceNormal, 0, "Posta Név", false},
      {"flag 1 without a postal name", 1, 0, kInvoiceNormal, 1, "", true},
      {"no postal name", 0, 0, kInvoiceNormal, 0, " ", false},
      {"printed already", 0, 1, kInvoiceNormal, 0, "Posta Név", false},
      {"postal address on the invoice", 0, 0, kInvoiceNormal, 1, "Posta Név", false},
      {"a receipt", 1, 0, kInvoicePayIn, 0, "Posta Név", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    settings->GetSetting(QStringLiteral("SzolgPostAddrOnInvoice")).SetValue(QString::number(c.postAddrOnInvoice));
    TInvoice invoice;
    invoice.FCoverSheetFlag = c.flag;
    invoice.FCoverSheet = c.printed;
    invoice.FKind = c.kind;
    invoice.FPostalName = QString::fromUtf8(c.postalName);
    EXPECT_EQ(CoverSheetNeeded(invoice, *settings), c.needed);
  }
}

TEST_F(AutoInvFinalizeTest, AMarkedInvoiceHiddenByAFilterIsFinalised) {
  auto form = Generated(3);
  form->tsView->pmPrintAllClick();
  form->tsView->pSearch->show();
  form->tsView->edSearch->setText(QStringLiteral("Ugyfel 1"));
  form->tsView->ApplyListFilter(false);
  ASSERT_EQ(form->tsView->VisibleCount(), 1);
  form->tsView->btnNext2Click();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_prepared_temp"), 3);
  form->tsPrint->btnStartPrintPreprareClick();
  EXPECT_EQ(Issued(), 3);
}

TEST_F(AutoInvFinalizeTest, AFailedFinalisationKeepsItsCachedInvoiceAndIsNamed) {
  auto form = Generated(3);
  int before[4];
  for (int c = 1; c <= 3; ++c) before[c] = Balance(c);
  const int cachedLines2 = CachedLines(2);
  ASSERT_GT(cachedLines2, 0);
  db->Exec("CREATE TRIGGER autoinv_finalize_fail BEFORE INSERT ON inv_main_header FOR EACH ROW "
           "BEGIN IF NEW.befiz_azon = 2 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; END IF; END");
  Finalise(*form);
  EXPECT_EQ(Issued(), 2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_cache WHERE client_id = 2"), 1);
  EXPECT_EQ(CachedLines(2), cachedLines2);  // its lines too
  EXPECT_EQ(Balance(2), before[2]);
  for (int c : {1, 3})
    EXPECT_EQ(Balance(c), before[c] - Count(QStringLiteral("SELECT sum FROM inv_main_header WHERE befiz_azon = %1").arg(c)));
  const QStringList warnings = boxes.Texts(BoxKind::Warning);
  ASSERT_FALSE(warnings.isEmpty());
  EXPECT_TRUE(warnings.last().contains(QStringLiteral("Nem sikerült véglegesíteni 1 számlát"))) << warnings.last().toStdString();
  EXPECT_TRUE(warnings.last().contains(QStringLiteral("Ugyfel 2 (K-2)"))) << warnings.last().toStdString();
  EXPECT_TRUE(boxes.Texts(BoxKind::Information).filter(QStringLiteral("befejeződött")).isEmpty());
  EXPECT_EQ(SemaphoreRow(), "0");
}

TEST_F(AutoInvFinalizeTest, SheetsAndWhatEachStepPrints) {
  // 1 transfer, 2 one-page cheque, 3 cheque of three pages.
  payModes = {{1, 0}, {2, 1}, {3, 1}};
  auto form = Generated(3);
  const int cache3 = Count("SELECT id FROM inv_cache WHERE client_id = 3");
  for (int i = 0; i < 50; ++i)
    db->Exec(QStringLiteral("INSERT INTO inv_cache_items (inv_cache_id, package_id, item_days, item_type, "
                            "extra_item_code, item_extra_price, item_extra_afa, item_start, item_end, ctrnr, loginname, "
                            "comment) VALUES (%1, 0, 1, 1, 0, 10, 0, '2026-03-01', '2026-03-31', 'K-3', '', 'Tétel %2')")
                 .arg(cache3)
                 .arg(i));
  form->LoadPreviewList();
  Finalise(*form);
  ASSERT_EQ(Issued(), 3);
  EXPECT_EQ(form->tsPrint->lblNormalCount->text(), "3");  // the transfer's page and the long cheque's pages 2-3
  EXPECT_EQ(form->tsPrint->lblCsekkCount->text(), "2");
  EXPECT_TRUE(form->tsPrint->gbNormal->isEnabled());
  EXPECT_FALSE(form->tsPrint->gbCsekk->isEnabled());  // only after step 2

  form->tsPrint->btnPrintNormalClick();
  EXPECT_EQ(test::Jobs(printer), (QStringList{"NORMALSZAMLA:", "CSEKKSZAMLA:2-3"}));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_extra WHERE print_count = 1"), 1);  // the transfer only
  EXPECT_EQ(Count("SELECT COUNT(*) FROM client_logs"), 1);
  EXPECT_TRUE(form->tsPrint->gbCsekk->isEnabled());

  printer.entries.clear();
  form->tsPrint->btnPrintCsekkClick();
  EXPECT_EQ(test::Jobs(printer), (QStringList{"CSEKKSZAMLA:1", "CSEKKSZAMLA:1"}));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_extra WHERE print_count = 1"), 3);  // each counted once
  EXPECT_EQ(Count("SELECT COUNT(*) FROM client_logs"), 3);
  EXPECT_EQ(boxes.Texts(BoxKind::Information).last(), QStringLiteral("A nyomtatás véget ért!"));
  // The barcode of the invoice number went into "Picture1".
  const report::PlacedItem* bars = printer.entries[0].report.pages[0].find("Picture1");
  ASSERT_NE(bars, nullptr);
  const QString number =
      db->Scalar("SELECT CONCAT(YEAR(keltdatum), LPAD(inv_nr, 6, '0')) FROM inv_main_header WHERE befiz_azon = 2");  // the first cheque
  EXPECT_EQ(number.size(), 10);
  EXPECT_EQ(bars->symbol.dark, report::code128Symbol(number, nullptr,
                                                     report::Code128Sets::SingleSet)
                                    .dark);
  Screenshot(*form, "autoinv-print.png");
}

TEST_F(AutoInvFinalizeTest, TenPerStepAndAnAbortRecounts) {
  auto form = Generated(12);
  Finalise(*form);
  ASSERT_EQ(form->tsPrint->lblNormalCount->text(), "12");
  form->tsPrint->cbPrintInvCount->setCurrentIndex(form->tsPrint->cbPrintInvCount->findText(QStringLiteral("10 db")));
  form->tsPrint->btnPrintNormalClick();
  EXPECT_EQ(printer.entries.size(), 10);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_extra WHERE print_count = 1"), 10);

  // The abort stops before the next invoice; the recount shows what is left.
  printer.entries.clear();
  form->tsPrint->cbPrintInvCount->setCurrentIndex(0);
  form->tsPrint->btnPrintPrepareClick();
  ASSERT_EQ(form->tsPrint->lblNormalCount->text(), "2");
  printer.form = form.get();
  printer.abortAfter = 1;
  form->tsPrint->btnPrintNormalClick();
  EXPECT_EQ(printer.entries.size(), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_extra WHERE print_count = 1"), 11);
  EXPECT_EQ(form->tsPrint->lblNormalCount->text(), "1");
  EXPECT_FALSE(form->FPrinting);
  EXPECT_EQ(SemaphoreRow(), "0");
}

TEST_F(AutoInvFinalizeTest, AFailedReceiptLetsTheNextDocumentPrint) {
  payModes = {{1, 2}, {2, 0}};  // a cash invoice paid at once leaves its receipt to print
  settings->RegisterNewValue(QStringLiteral("SzolgAutoPayIn"), QStringLiteral("1"), true);
  auto form = Generated(2);
  Finalise(*form);
  ASSERT_GE(Count("SELECT COUNT(*) FROM inv_autoprint"), 1);
  const QString receipt = db->Scalar(
      "SELECT CONCAT('P', YEAR(keltdatum), '/', LPAD(inv_nr, 6, '0')) FROM inv_main_header WHERE inv_type = 1");
  printer.statuses = {print::status::Error};  // the receipt, first in the queue, fails
  form->tsPrint->btnPrintNormalClick();
  EXPECT_EQ(test::Jobs(printer), (QStringList{"NYUGTA:", "NORMALSZAMLA:", "NORMALSZAMLA:"}));
  EXPECT_EQ(boxes.Texts(BoxKind::Error),
            QStringList{"A nyomtatás során hiba lépett fel! Ellenőrizze a nyomtatót, és próbálja újra a nyomtatást!"});
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_main_extra WHERE print_count = 1"), 2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_autoprint"), 1);  // the receipt still waits
  EXPECT_TRUE(boxes.Texts(BoxKind::Information).filter(QStringLiteral("A nyomtatás véget ért!")).isEmpty());
  // Its number as the receipt prints it.
  bool numbered = false;
  for (const auto& item : printer.entries[0].report.pages[0].items) numbered = numbered || item.text.contains(receipt);
  EXPECT_TRUE(numbered) << receipt.toStdString();
}

TEST(AutoInvPrintRules, PreviewPdfNameAndPlainPaperPages) {
  EXPECT_EQ(PreviewPdfName(QStringLiteral("A1\r\nB2"), QDate(2024, 5, 3)),
            QStringLiteral("elonezeti_szamla_kep_A1-B2_2024.05.03.pdf"));
  EXPECT_EQ(PreviewPdfName(QStringLiteral("A1/B2"), QDate(2024, 5, 3)), QStringLiteral("elonezeti_szamla_kep_A1-B2_2024.05.03.pdf"));
  EXPECT_EQ(PreviewPdfName(QStringLiteral("..\\x\ty"), QDate(2024, 5, 3)),
            QStringLiteral("elonezeti_szamla_kep_..-x-y_2024.05.03.pdf"));
  struct Case {
    int payMode, pages;
    bool printed;
    const char* range;
  } cases[] = {{1, 1, false, ""}, {1, 3, true, "2-3"}, {0, 3, true, ""}, {2, 1, true, ""}};
  for (const Case& c : cases) {
    bool printed = false;
    EXPECT_EQ(PlainPaperPages(c.payMode, c.pages, printed), QString::fromLatin1(c.range));
    EXPECT_EQ(printed, c.printed);
  }
}

}  // namespace

namespace {

// The direct-debit invoices of a run get their batch, and the order file is
// asked for until it is saved or the operator insists on none.
TEST_F(AutoInvFinalizeTest, TheOrderFileIsAskedForUntilSavedOrRefused) {
  struct Case {
    const char* name;
    QStringList answers;    // the dialog's: "" cancels, else a file name in the folder
    QList<bool> questions;  // the operator's answers, in order
    const char* written;    // the file that holds the order, "" for none
    int duplum;
  };
  const Case cases[] = {
      {"cancel, no, cancel, yes", {"", ""}, {false, true}, "", 0},
      {"existing file kept, then a new one", {"old.dat", "new.dat"}, {false}, "new.dat", 1},
      {"existing file overwritten", {"old.dat"}, {true}, "old.dat", 1},
      // A file that cannot be saved is asked for again; the batch is marked only once one is.
      {"unsavable, then a new one", {"nincs/order.dat", "new.dat"}, {}, "new.dat", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    for (const char* t : {"inv_main_extra", "inv_main_befizetes", "inv_autoprint", "inv_csop_befiz_grp",
                          "inv_csop_befiz_items"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    AddOperator();
    QTemporaryDir folder;
    QFile old(folder.filePath("old.dat"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("régi");
    old.close();
    payModes = {{1, 3}, {2, 3}, {3, 0}};
    auto form = Generated(3);
    form->tsPrint->FCollectionFolder = folder.path();
    QStringList suggested, filters;
    QStringList answers = c.answers;
    form->tsPrint->FCollectionChooser = [&](const QString& path, const QString& filter) {
      suggested << path;
      filters << filter;
      const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
      return answer.isEmpty() ? QString() : folder.filePath(answer);
    };
    for (bool a : c.questions) boxes.Script({a});
    Finalise(*form);
    EXPECT_EQ(boxes.UnusedAnswers(), 0);
    EXPECT_EQ(suggested.size(), c.answers.size());  // the dialog as often as answered, no more
    EXPECT_EQ(Issued(), 3);
    // The batch holds the two direct-debit invoices whatever became of the file.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_csop_befiz_items i JOIN inv_main_header h ON h.inv_id = i.inv_id "
                    "WHERE h.befiz_azon IN (1, 2)"),
              2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM inv_csop_befiz_items"), 2);
    EXPECT_EQ(Count("SELECT duplum FROM inv_csop_befiz_grp"), c.duplum);
    const QString number = db->Scalar("SELECT LPAD(sorszam, 4, '0') FROM inv_csop_befiz_grp");
    ASSERT_FALSE(suggested.isEmpty());
    EXPECT_EQ(suggested.first(), folder.filePath(QStringLiteral("ledvik_csop_besz_") +
                                                 QDate::currentDate().toString("yyyyMMdd") + u'_' + number + ".dat"));
    EXPECT_EQ(filters.first(), QStringLiteral(".DAT fájlok (*.dat)"));
    const QStringList files = QDir(folder.path()).entryList(QDir::Files, QDir::Name);
    if (QByteArray(c.written).isEmpty()) {
      EXPECT_EQ(files, QStringList{"old.dat"});
    } else {
      QFile order(folder.filePath(c.written));
      ASSERT_TRUE(order.open(QIODevice::ReadOnly));
      EXPECT_TRUE(order.readAll().startsWith("01BESZED"));
    }
    QFile kept(folder.filePath("old.dat"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll() == QByteArray("régi"), QByteArray(c.written) != "old.dat");
    EXPECT_TRUE(boxes.Texts(BoxKind::Information).last().startsWith(QStringLiteral("A véglegesítés befejeződött")));
    EXPECT_EQ(boxes.Count(BoxKind::Error), QByteArray(c.name).startsWith("unsavable") ? 1 : 0)
        << boxes.Texts(BoxKind::Error).join('|').toStdString();
    boxes.Clear();
  }
}

// One cached invoice at once from the single-invoice windows: only today's,
// only on Yes; a refused issue keeps it; an issued one is printed and counted
// and moves the balance by its sum.
TEST_F(AutoInvFinalizeTest, OneCachedInvoiceIsFinalisedAndPrintedAtOnce) {
  auto form = Generated(4);
  db->Exec("UPDATE inv_cache SET inv_keltez = '2026-03-09' WHERE client_id = 1");
  form->LoadPreviewList();
  int previews = 0;
  form->tsPrint->FPreviewShower = [&](const report::PreparedReport&) { ++previews; };
  const auto cacheOf = [this](int client) {
    return Count(QStringLiteral("SELECT id FROM inv_cache WHERE client_id = %1").arg(client));
  };
  int before[5];
  for (int c = 1; c <= 4; ++c) before[c] = Balance(c);
  db->Exec("CREATE TRIGGER autoinv_finalize_fail BEFORE INSERT ON inv_main_header FOR EACH ROW "
           "BEGIN IF NEW.befiz_azon = 3 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; END IF; END");
  struct Case {
    int client;
    bool answer;
    bool closeAfterwards;
    int questions;  // asked
    bool issued;
  };
  const Case cases[] = {
      {1, true, false, 0, false},  // dated yesterday: not asked
      {2, false, true, 1, false},  // No
      {3, true, false, 1, false},  // the issue refused
      {4, true, true, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.client);
    boxes.Clear();
    printer.entries.clear();
    if (c.questions > 0) boxes.Script({c.answer});
    const int cacheId = cacheOf(c.client);
    ASSERT_GT(cacheId, 0);
    const int shown = previews;
    form->FinalizeCachedInvoiceNow(cacheId, true, c.closeAfterwards);
    EXPECT_EQ(previews, shown + 1);
    EXPECT_EQ(boxes.Count(BoxKind::Question), c.questions);
    EXPECT_EQ(cacheOf(c.client) == 0, c.issued);
    const int sum = Count(QStringLiteral("SELECT IFNULL(SUM(sum), 0) FROM inv_main_header WHERE befiz_azon = %1").arg(c.client));
    EXPECT_EQ(sum > 0, c.issued);
    EXPECT_EQ(Balance(c.client), before[c.client] - sum);
    EXPECT_EQ(form->tAutoClose->isActive(), c.closeAfterwards && c.answer);
    if (c.issued) {
      EXPECT_EQ(test::Jobs(printer), QStringList{"NORMALSZAMLA:"});
      EXPECT_EQ(Count(QStringLiteral("SELECT x.print_count FROM inv_main_extra x JOIN inv_main_header h ON "
                                     "h.inv_id = x.inv_main_id WHERE h.befiz_azon = %1")
                          .arg(c.client)),
                1);
      EXPECT_EQ(boxes.Texts(BoxKind::Information), QStringList{"A nyomtatás véget ért!"});
    } else {
      EXPECT_TRUE(printer.entries.empty());
    }
    if (c.client == 3) {
      EXPECT_EQ(boxes.Texts(BoxKind::Error), QStringList{"Hiba történt a művelet közben!"});
    }
    form->tAutoClose->stop();
  }
  EXPECT_EQ(CachedInvoices(), 3);
}

// Second copies: only invoices printed before with copies left, as many as
// are left, each counted and logged; none left says so.
TEST_F(AutoInvFinalizeTest, SecondCopiesPrintWhatIsLeftOnce) {
  auto form = Generated(3);
  Finalise(*form);
  form->tsPrint->btnPrintNormalClick();
  ASSERT_EQ(Count("SELECT COUNT(*) FROM inv_main_extra WHERE print_count = 1"), 3);
  db->Exec("UPDATE inv_main_extra x JOIN inv_main_header h ON h.inv_id = x.inv_main_id SET x.print_max = "
           "CASE h.befiz_azon WHEN 1 THEN 3 WHEN 2 THEN 2 ELSE 1 END");
  const QString question = QStringLiteral(
      "A nyomtatáshoz 3 normál nyomtatópapírra lesz szükség.\r\nHelyezze a papírokat a nyomtató tálcájába! Folytatja?");
  struct Step {
    bool answer;
    QStringList jobs;
    const char* counts;  // print_count of clients 1, 2, 3
    const char* box;
  };
  const Step steps[] = {
      {false, {}, "1,1,1", ""},
      {true, {"NORMALSZAMLA:", "NORMALSZAMLA:", "NORMALSZAMLA:"}, "3,2,1", "A másodpéldányok nyomtatása befejeződött!"},
      {true, {}, "3,2,1", "Nincs nyomtatásra váró másodpéldány!"},
  };
  int step = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(step++);
    boxes.Clear();
    printer.entries.clear();
    boxes.Script({s.answer});
    form->tsPrint->btnMasodPrintClick();
    EXPECT_EQ(test::Jobs(printer), s.jobs);
    EXPECT_EQ(db->Scalar("SELECT GROUP_CONCAT(x.print_count ORDER BY h.befiz_azon) FROM inv_main_extra x JOIN "
                         "inv_main_header h ON h.inv_id = x.inv_main_id"),
              QString::fromLatin1(s.counts));
    if (step < 3) {
      EXPECT_EQ(boxes.Texts(BoxKind::Question), QStringList{question});
    }
    if (*s.box) {
      EXPECT_EQ(boxes.Texts().last(), QString::fromUtf8(s.box));
    }
    EXPECT_FALSE(form->FPrinting);
    EXPECT_TRUE(form->tsPrint->btnMasodPrint->isEnabled());
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM client_logs WHERE kind = 'invoice_second' AND operation = 'print'"), 3);
}

// VoIP itemisations of a month: call by call or summed by the client's
// level, on the first printer; a month whose calls cannot be read prints
// nothing and names the clients instead of saying there is nothing.
TEST_F(AutoInvFinalizeTest, VoipItemisationsOfTheChosenMonth) {
  for (int i = 1; i <= 2; ++i) AddContract(i);
  db->Exec("UPDATE inv_locations SET voip_details_level = IF(original_client_id = 1, 1, 2)");
  for (const char* t : {"voip_locations", "voip_default_prices", "voip_location_prices"})
    db->Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
  db->Exec("DROP TABLE IF EXISTS voip_cdr_2403");
  db->Exec("CREATE TABLE voip_cdr_2403 (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, call_from VARCHAR(32), "
           "call_to VARCHAR(32), start DATETIME, `end` DATETIME, voip_price_id INT, voip_location_id INT)");
  db->Exec("INSERT INTO voip_locations (id, location_id, client_id, ctr_nr) VALUES (1, 1, 1, 'K-1'), (2, 2, 2, 'K-2')");
  db->Exec("INSERT INTO voip_default_prices (voip_price_id, name, netto) VALUES (1, 'Belföldi', 20)");
  db->Exec("INSERT INTO voip_cdr_2403 (call_from, call_to, start, `end`, voip_price_id, voip_location_id) VALUES "
           "('+3626555001', '+3612345678', '2024-03-04 10:00:00', '2024-03-04 10:01:30', 1, 1), "
           "('+3626555002', '+3612345678', '2024-03-05 10:00:00', '2024-03-05 10:02:00', 1, 2), "
           "('+3626555002', '+3612345679', '2024-03-06 10:00:00', '2024-03-06 10:03:00', 1, 2)");
  settings->RegisterNewValue(QStringLiteral("SzolgVoipInvoice"), QStringLiteral("1"), true);
  TAutoInvForm form(*handler);
  form.show();
  form.ShowPrintPage();
  ASSERT_EQ(form.tsPrint->cbVOIPMonth->currentData().toInt(), 2403);
  EXPECT_TRUE(form.tsPrint->btnPrintVOIP->isEnabled());

  form.tsPrint->btnPrintVOIPClick();
  EXPECT_EQ(test::Jobs(printer), (QStringList{"VOIP_RESZLETEZO:", "VOIP_RESZLETEZO_OSSZEVONT:"}));
  for (const auto& e : printer.entries) EXPECT_EQ(e.report.pages.size(), 1);
  EXPECT_EQ(boxes.Texts(BoxKind::Question),
            QStringList{"A nyomtatáshoz 2 normál nyomtatópapírra lesz szükség.\r\nHelyezze a papírokat a nyomtató "
                        "tálcájába! Folytatja?"});
  EXPECT_EQ(boxes.Texts(BoxKind::Information), QStringList{"A VOIP számla részletezők nyomtatása befejeződött!"});
  EXPECT_TRUE(form.tsPrint->btnPrintVOIP->isEnabled());

  boxes.Clear();
  printer.entries.clear();
  db->Exec("RENAME TABLE voip_default_prices TO voip_default_prices_away");
  form.tsPrint->btnPrintVOIPClick();
  db->Exec("RENAME TABLE voip_default_prices_away TO voip_default_prices");
  EXPECT_TRUE(printer.entries.empty());
  ASSERT_EQ(boxes.Texts(BoxKind::Error).size(), 1);
  EXPECT_EQ(boxes.Texts(BoxKind::Error).first().trimmed(), QStringLiteral("Nem olvashatók ezen ügyfelek hívásai (azonosító): 1, 2"));
  EXPECT_TRUE(boxes.Texts(BoxKind::Warning).isEmpty());

  boxes.Clear();
  form.tsPrint->cbVOIPMonth->clear();
  form.tsPrint->btnPrintVOIPClick();
  EXPECT_EQ(boxes.Texts(), QStringList{"HIBA: \r\nVálasszon ki időszakot!"});
  EXPECT_FALSE(form.FPrinting);
  db->Exec("DROP TABLE IF EXISTS voip_cdr_2403");
}

// The link drops with the answer to an invoice's commit. Before the program
// ends for the lost connection (its boxes are modal: the program's events run
// while one is open), the operator reads what the run did, each outcome by
// its name: issued, not issued with its reason, outcome unknown, not tried,
// and what to do next. Each balance moved by exactly what was issued.
TEST_F(AutoInvFinalizeTest, ARunCutByALostLinkIsToldBeforeTheProgramEnds) {
  class ModalBoxes : public test::MessageBoxRecorder {
   public:
    using MessageBoxRecorder::MessageBoxRecorder;
    bool Present(BoxKind kind, const QString& caption, const QString& text) override {
      QApplication::processEvents();
      return MessageBoxRecorder::Present(kind, caption, text);
    }
  } modal{{}, true};
  test::CommitRelay relay;
  const test::ServerFacts& f = test::TestServer();
  conn.DoDisconnect();
  conn.SetDirectPort(relay.Port());
  ASSERT_TRUE(conn.Connect(f.host, f.user, f.password, relay.Port(), false));
  ASSERT_TRUE(conn.Execute(TSql("SET timestamp = UNIX_TIMESTAMP('2026-03-10 09:00:00')")));
  ResetProgramEnd();
  TMainForm main;
  main.FHandler = std::make_unique<TMySQLHandler>(&conn, settings.get());
  main.StartWatchdog();
  auto form = Generated(4);
  int before[5];
  for (int c = 1; c <= 4; ++c) before[c] = Balance(c);
  db->Exec("CREATE TRIGGER autoinv_finalize_fail BEFORE INSERT ON inv_main_header FOR EACH ROW "
           "BEGIN IF NEW.befiz_azon = 2 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; END IF; END");
  form->tsView->pmPrintAllClick();
  form->tsView->btnNext2Click();
  ASSERT_EQ(form->PageControl1->currentWidget(), form->tsPrint);
  // The batch fails at the second invoice and goes again one by one: the
  // first commits, the second is refused, the third's answer is lost.
  relay.passCommits = 1;
  relay.armed = true;
  form->tsPrint->btnStartPrintPreprareClick();
  QApplication::processEvents();
  EXPECT_EQ(relay.dropped, 1);

  const QString lost = QStringLiteral("Az adatbázis kiszolgálóval megszakadt a kapcsolat, ezért a program most bezárul!");
  const QStringList texts = modal.Texts();
  qsizetype outcome = 0;
  while (outcome < texts.size() && !texts[outcome].contains(QStringLiteral("kimenetele ismeretlen"))) ++outcome;
  ASSERT_LT(outcome, texts.size()) << texts.join(u'|').toStdString();
  EXPECT_EQ(texts.indexOf(lost), outcome + 1) << texts.join(u'|').toStdString();
  EXPECT_TRUE(ProgramEndRequested());
  const QString& told = texts[outcome];
  for (const char* line : {"Megszakadt a kapcsolat az adatbázis kiszolgálóval", "Kiállított számlák: 1 db",
                           "Nem sikerült véglegesíteni 1 számlát (a tárolt számlák megmaradtak):",
                           "Ugyfel 2 (K-2): nem lett véglegesítve (refused)", "1 számla kimenetele ismeretlen",
                           "\r\nUgyfel 3 (K-3)\r\n", "Teendő:", "indítsa újra",
                           "amelyik újraindítás után is az előnézeti listában van, az nem lett kiállítva",
                           "1 kijelölt számla nem került sorra"})
    EXPECT_TRUE(told.contains(QString::fromUtf8(line))) << line << "\n" << told.toStdString();
  EXPECT_FALSE(told.contains(QStringLiteral("befejeződött")));

  TMySQLConnection after;
  ASSERT_TRUE(test::ConnectTestDatabase(after, *db));
  ASSERT_TRUE(after.Execute(TSql("SET timestamp = UNIX_TIMESTAMP('2026-03-10 09:00:00')")));
  EXPECT_EQ(Issued(), 2);
  EXPECT_EQ(db->Scalar("SELECT GROUP_CONCAT(client_id ORDER BY client_id) FROM inv_cache"), "2,4");
  for (int c = 1; c <= 4; ++c) {
    const int sum = Count(QStringLiteral("SELECT IFNULL(SUM(sum), 0) FROM inv_main_header WHERE befiz_azon = %1").arg(c));
    EXPECT_EQ(sum > 0, c == 1 || c == 3) << c;
    EXPECT_EQ(Folyoszamlak::GetBalance(after, c), before[c] - sum) << c;
  }
  ResetProgramEnd();
}

}  // namespace
