// The invoicing workflows an operator starts from the main window's menus on
// the demo database as scripts/run makes it, offscreen, every print through
// Qt's print dialog into a CUPS queue made from Debian's stock PDF PPD:
//  - "Nyomda": this month's paper invoices prepared and printed with the
//    trays an operator picks in the window, which the stock queue does not
//    have: every invoice comes out once, from the printer's default source,
//    each marked printed once, and a second run finds nothing;
//  - "Kimaradt számlák pótlása": a contract's invoice of last month, which
//    nobody issued, supplemented from its empty cell, finalised from the done
//    dialog and printed for last month's period; the payer's balance moves by
//    its total, and the grid shows the month billed.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>

#include "invoicing/InvoiceSupplementsForm.h"
#include "invoicing/NyomdaForm.h"
#include "invoicing/EgyediSzamlaOKForm.h"
#include "tests/app/MainMenuDesk.h"
#include "tests/support/NextDialog.h"
#include "tests/support/PdfText.h"
#include "tests/support/QtPrinters.h"

using namespace ledvik;

namespace {

using test::AnswerNextDialog;
using test::MainMenuDesk;
using MenuInvoicing = test::MainMenuTest;

TEST_F(MenuInvoicing, ThePrintingHousePrintsEveryPaperInvoiceOnceOnAQueueWithoutTrays) {
  MainMenuDesk& desk = this->desk();
  desk.InvoiceMonth(QDate::currentDate());
  if (HasFatalFailure()) return;
  auto* form = desk.Start<TNyomdaForm>("miNyomda");
  ASSERT_NE(form, nullptr);
  TRowList waiting;
  ASSERT_TRUE(desk.Handler().QueryList(&waiting, Sql("SELECT h.inv_id, h.szamlaszam FROM inv_main_header h JOIN "
                                                     "inv_main_extra x ON x.inv_main_id = h.inv_id WHERE "
                                                     "x.print_count = 0 AND h.inv_type = 0 AND h.einvoice = 0 AND "
                                                     "h.storno = 0 AND h.user_id = %1",
                                                     {form->RunUserId()})));
  ASSERT_FALSE(waiting.empty());

  // The plain invoices from tray 1, the cheque pages from tray 3, as a print shop's printer has them.
  form->cbNormal->setCurrentIndex(1);
  form->cbCsekk->setCurrentIndex(3);
  form->btnPrepare->click();
  form->RunToIdle();
  ASSERT_GT(form->cbInvoices->count(), 0) << desk.BoxesSoFar().toStdString();
  const qsizetype first = desk.Queue().jobs.size();
  desk.boxes.Clear();
  for (int i = form->cbInvoices->count() - 1; i >= 0; --i) {
    form->cbInvoices->setCurrentIndex(i);
    form->btnPrintNormal1->click();
    form->RunToIdle();
  }
  EXPECT_TRUE(desk.boxes.Texts(BoxKind::Error).isEmpty()) << desk.BoxesSoFar().toStdString();
  QHash<QString, int> jobsOf;  // number: its jobs
  for (qsizetype j = first; j < desk.Queue().jobs.size(); ++j) {
    const test::CupsQueue::Job& job = desk.Queue().jobs[j];
    EXPECT_EQ(test::CupsQueue::JobAttribute(job.jobId, "InputSlot"), "") << job.templateName.toStdString();
    EXPECT_GT(test::CupsQueue::PageCount(job.pdf), 0) << job.templateName.toStdString();
    const QString text = test::PdfText(job.sent);
    QStringList found;
    for (const auto& r : waiting)
      if (text.contains(TextAt(r.get(), 1))) found << TextAt(r.get(), 1);
    ASSERT_EQ(found.size(), 1) << job.templateName.toStdString() << " " << found.join(u',').toStdString();
    ++jobsOf[found[0]];
  }
  for (const auto& r : waiting) {
    SCOPED_TRACE(TextAt(r.get(), 1).toStdString());
    EXPECT_GE(jobsOf.value(TextAt(r.get(), 1)), 1);
    EXPECT_EQ(desk.Int(Sql("SELECT print_count FROM inv_main_extra WHERE inv_main_id = %1", {IntAt(r.get(), 0)})), 1);
  }

  // A second run: nothing waits.
  const qsizetype printed = desk.Queue().jobs.size();
  form->btnPrepare->click();
  form->RunToIdle();
  EXPECT_EQ(form->cbInvoices->count(), 0);
  EXPECT_EQ(desk.Queue().jobs.size(), printed);
}

// The grid's row of a contract, -1 when it is not listed.
int RowOf(const TfrmInvoiceSupplements& grid, const QString& contract) {
  for (size_t r = 0; r < grid.Rows().size(); ++r)
    if (grid.Rows()[r].contractNumber == contract) return int(r);
  return -1;
}

TEST_F(MenuInvoicing, AMissedInvoiceOfLastMonthIsSupplementedIssuedAndPrinted) {
  MainMenuDesk& desk = this->desk();
  // Kovács és Társa Bt.'s office line, "Üzleti Net 300" at 14 990 Ft a month
  // and a fixed address at 1 500 Ft, paid by transfer on paper.
  const QString contract = QStringLiteral("SZ-2022/0810");
  const int client = 8;
  auto* grid = desk.Start<TfrmInvoiceSupplements>("miKimaradtSzamlak");
  ASSERT_NE(grid, nullptr);
  const int row = RowOf(*grid, contract);
  ASSERT_GE(row, 0);
  const int lastMonth = 11;  // the column before this month's
  ASSERT_EQ(grid->Rows()[size_t(row)].months[size_t(TfrmInvoiceSupplements::MonthDistance(lastMonth))], 0);

  const int before = desk.Balance(client);
  const int issuedBefore = desk.Int(Sql("SELECT COUNT(*) FROM inv_main_header WHERE befiz_azon = %1", {client}));
  const qsizetype printed = desk.Queue().jobs.size();
  AnswerNextDialog<TEgyediSzamlaOKForm>([](TEgyediSzamlaOKForm& d) { d.btnView->click(); });
  desk.ClosePreviewWhenShown();
  desk.boxes.Clear();
  QTableWidgetItem* cell = grid->vsList->item(row, lastMonth);
  ASSERT_NE(cell, nullptr);
  grid->vsList->setCurrentItem(cell);
  emit grid->vsList->cellDoubleClicked(row, lastMonth);
  ASSERT_GT(grid->LastSupplementId(), 0) << desk.BoxesSoFar().toStdString();
  ASSERT_TRUE(desk.WaitFor([&] {
    return desk.Int(Sql("SELECT COUNT(*) FROM inv_main_header WHERE befiz_azon = %1", {client})) > issuedBefore;
  })) << desk.BoxesSoFar().toStdString();
  EXPECT_TRUE(desk.boxes.Texts(BoxKind::Error).isEmpty()) << desk.BoxesSoFar().toStdString();

  // Issued for last month's period; the account owes its total.
  const QDate month = QDate::currentDate().addMonths(-1);
  const QDate start(month.year(), month.month(), 1), end(month.year(), month.month(), month.daysInMonth());
  const auto issued = desk.Conn().Select(Sql("SELECT inv_id, sum, szamlaszam FROM inv_main_header WHERE befiz_azon = %1 "
                                             "ORDER BY inv_id DESC LIMIT 1",
                                             {client}));
  ASSERT_NE(FirstRow(issued), nullptr);
  const int total = IntAt(FirstRow(issued), 1);
  const QString number = TextAt(FirstRow(issued), 2);
  // 14 990 Ft at 5 % and 1 500 Ft at 27 %: 15 739,50 + 1 905,00 Ft, the
  // total in whole forints (a half goes to the even forint).
  EXPECT_EQ(total, 17644);
  EXPECT_EQ(desk.Balance(client), before - total);
  ASSERT_EQ(desk.run->PrintedSince(printed).size(), 1) << desk.BoxesSoFar().toStdString();
  const QString paper = test::PdfText(desk.Queue().jobs.back().sent);
  EXPECT_TRUE(paper.contains(number)) << paper.toStdString();
  EXPECT_TRUE(paper.contains(contract)) << paper.toStdString();
  EXPECT_TRUE(paper.contains(start.toString(QStringLiteral("yyyy.MM.dd")) + QStringLiteral(" - ") +
                             end.toString(QStringLiteral("yyyy.MM.dd"))))
      << paper.toStdString();

  // The grid opened again shows the month billed.
  desk.Close(grid);
  grid = desk.Start<TfrmInvoiceSupplements>("miKimaradtSzamlak");
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(RowOf(*grid, contract), row);
  EXPECT_NE(grid->Rows()[size_t(row)].months[size_t(TfrmInvoiceSupplements::MonthDistance(lastMonth))], 0);
}

}  // namespace
