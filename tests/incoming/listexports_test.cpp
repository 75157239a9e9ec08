// The lists an operator opens in a spreadsheet, writer by writer, and the
// files another program imports. A text a spreadsheet would run as a formula
// is written so that it shows as the text it is (a leading apostrophe), an
// amount stays a number, and the interchange files keep every text as their
// layout has it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "accounts/AccountOutputs.h"
#include "accounts/PayedInAdminForm.h"
#include "accounts/CSVForm.h"
#include "accounts/CSVFormActions.h"
#include "accounts/InvoicePrintJob.h"
#include "core/TextUtils.h"
#include "data/CachedInvoice.h"
#include "data/ChequeCodes.h"
#include "data/ExportLines.h"
#include "data/Invoice.h"
#include "data/InvoiceSettings.h"
#include "incoming/BejovoListaForm.h"
#include "invoicing/AutoInvPreview.h"
#include "invoicing/PreviewEdits.h"
#include "tests/support/HostileTexts.h"
#include "tests/support/InvoiceFixtures.h"
#include "tests/support/QtPrinters.h"

namespace ledvik {
namespace {

// The cells of one semicolon line, each unquoted (inner quotes undoubled).
QStringList Cells(const QString& line) {
  QStringList cells;
  QString cell;
  bool quoted = false;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    if (quoted && c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
      cell += c;
      ++i;
    } else if (c == u'"') {
      quoted = !quoted;
    } else if (c == u';' && !quoted) {
      cells << cell;
      cell.clear();
    } else {
      cell += c;
    }
  }
  return cells << cell;
}

// The texts a spreadsheet runs as formulas: the file texts that start with
// a formula sign, and the starts a spreadsheet finds past a line feed or a
// blank, in a full-width sign, or in a phone number's plus.
std::vector<test::HostileText> Formulas() {
  std::vector<test::HostileText> formulas = {
      {"leading line feed", QStringLiteral("\n=1+2"), true},
      {"blank before the sign", QStringLiteral(" =1+2"), true},
      {"full-width sign", QStringLiteral("\uff1d1+2"), true},
      {"phone number", QStringLiteral("+36 1 234 5678"), true},
  };
  for (const test::HostileText& h : test::FileHostileTexts()) {
    const QChar first = h.text.isEmpty() ? QChar() : h.text.front();
    if (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t') formulas.push_back(h);
  }
  return formulas;
}

struct Writer {
  const char* name;
  // The cells the writer gives for a row whose text is text and whose
  // amount is -1500.
  std::function<QStringList(const QString& text)> cells;
};

const std::vector<Writer>& SpreadsheetWriters() {
  static const std::vector<Writer> writers = {
      {"receivables list",
       [](const QString& t) { return Cells(ReceivablesCsvLine({t, QStringLiteral("-1500 Ft"), "x", "y"}, t)); }},
      {"balance list", [](const QString& t) { return Cells(BalanceExportLine({t, QStringLiteral("-1500")})); }},
      {"incoming list",
       [](const QString& t) { return Cells(IncomingCsvValue(t) + u';' + IncomingCsvValue(QStringLiteral("-1500 Ft"))); }},
      {"cash-desk report",
       [](const QString& t) {
         TPayedInAdmin admin;
         admin.userId = 5;
         admin.name = t;
         admin.total = -1500;
         admin.payments.push_back({t, QDateTime(QDate(2024, 3, 5), QTime(10, 0)), -1500, 7, 12, QDate(2024, 3, 1)});
         const QStringList lines = PayedInExportLines({admin});
         return Cells(lines[0]).mid(0, 1) + Cells(lines[1]).mid(1, 2);
       }},
      {"postal list", [](const QString& t) { return Cells(PostalListField(t) + u';' + PostalListField("-1500 Ft")); }},
      {"preview list",
       [](const QString& t) {
         const auto row = test::CachedRow({{cached_col::kContractNumber, t}});
         TPreviewRowContext context;
         context.totals.insert(0, QStringLiteral("-1500 Ft"));
         const QStringList lines = PreviewCsvLines({row.get()}, context);
         return Cells(lines.value(1));
       }},
  };
  return writers;
}

TEST(ListExports, EverySpreadsheetListWritesAFormulaAsTextAndAnAmountAsANumber) {
  for (const Writer& w : SpreadsheetWriters()) {
    for (const test::HostileText& h : Formulas()) {
      SCOPED_TRACE(std::string(w.name) + ": " + h.name);
      const QStringList cells = w.cells(h.text);
      // A writer that turns line breaks into commas writes no formula either.
      EXPECT_TRUE(cells.contains(u'\'' + h.text) || cells.contains(QString(h.text).replace(u'\n', u',')))
          << cells.join('|').toStdString();
      for (const QString& cell : cells) EXPECT_NE(cell, h.text) << "written as it stands";
      EXPECT_TRUE(cells.contains(QStringLiteral("-1500 Ft")) || cells.contains(QStringLiteral("-1500")))
          << cells.join('|').toStdString();
    }
    SCOPED_TRACE(w.name);
    EXPECT_TRUE(w.cells(QStringLiteral("Kiss Anna")).contains(QStringLiteral("Kiss Anna")));
  }
}

// A text holding the cells' quote reads back by a CSV reader as the one
// cell it is, beside the others.
TEST(ListExports, AQuoteInATextEndsNoCell) {
  const QString texts[] = {QStringLiteral("x\";\"=1+1\";\""), QStringLiteral("\""), QStringLiteral("a\"\"b"),
                           QStringLiteral("\"=1+1"), QStringLiteral(";\";")};
  for (const Writer& w : SpreadsheetWriters()) {
    const qsizetype plain = w.cells(QStringLiteral("Kiss Anna")).size();
    for (const QString& text : texts) {
      SCOPED_TRACE(std::string(w.name) + ": " + text.toStdString());
      const QStringList cells = w.cells(text);
      EXPECT_EQ(cells.size(), plain) << cells.join('|').toStdString();
      EXPECT_TRUE(cells.contains(text)) << cells.join('|').toStdString();
      EXPECT_FALSE(cells.contains(QStringLiteral("=1+1"))) << cells.join('|').toStdString();
    }
  }
}

TEST(ListExports, InterchangeFilesKeepTheirTexts) {
  for (const test::HostileText& h : Formulas()) {
    SCOPED_TRACE(h.name);
    TInvoice invoice;
    invoice.FIssueDate = QDate(2024, 3, 5);
    invoice.FSerial = 12;
    invoice.FClientName = h.text;
    EXPECT_EQ(Cells(InvoiceCsvLine(invoice, InvoiceSettings())).value(8), h.text);
    EXPECT_EQ(Cells(ChequeCsvLine({h.text, QStringLiteral("-1500")})), (QStringList{h.text, "-1500"}));
    EXPECT_EQ(Cells(JoinDelimited({h.text})), QStringList{h.text});
  }
}

}  // namespace
}  // namespace ledvik
