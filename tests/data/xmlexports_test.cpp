// The XML writers of the accounting export fed every hostile text: the
// invoice block in each of its text fields and the payment block in its own,
// each framed as the export frames them, written as the file's bytes and read
// back with an XML reader. Every value comes back as it was written, except
// a character XML cannot carry, which reads back as a blank and marks its
// record.
#include <gtest/gtest.h>

#include <QHash>
#include <QXmlStreamReader>

#include <map>
#include <memory>
#include <string>

#include "data/ExportLines.h"
#include "data/Invoice.h"
#include "data/InvoiceSettings.h"
#include "data/RowClasses.h"
#include "data/accounts/AccountingExportFile.h"
#include "tests/support/HostileTexts.h"
#include "tests/support/QtPrinters.h"

namespace ledvik {
namespace {

// What the texts that hold a character XML cannot carry read back as; every
// other text reads back unchanged.
const std::map<std::string, QString>& Blanked() {
  static const std::map<std::string, QString> blanked = {
      {"nul", QStringLiteral("a b")},
      {"nul before a suffix", QStringLiteral("Kft .desktop")},
      {"escape", QStringLiteral(" [31mpiros [0m")},
      {"bell and DEL", QStringLiteral("a b\x7f")},
      {"lone surrogate", QStringLiteral("a b")},
      {"non-character", QStringLiteral("a b")},
  };
  return blanked;
}

QString ReadBack(const test::HostileText& h) {
  const auto found = Blanked().find(h.name);
  return found == Blanked().end() ? h.text : found->second;
}

// The leaf elements of a file in document order, or the reader's error.
struct Read {
  QList<QPair<QString, QString>> values;
  QString error;
};

Read Parse(const QStringList& block, const QString& list) {
  QStringList lines{QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>"), QStringLiteral("<data>"),
                    u'<' + list + u'>'};
  lines << block << QStringLiteral("</") + list + u'>' << QStringLiteral("</data>");
  QXmlStreamReader reader(ExportFileBytes(TExportFormat::XML, lines));
  Read read;
  QString open;
  QString text;
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartElement:
        open = reader.name().toString();
        text.clear();
        break;
      case QXmlStreamReader::Characters:
        text += reader.text();
        break;
      case QXmlStreamReader::EndElement:
        if (reader.name() == open) read.values.append({open, text});
        open.clear();
        break;
      default:
        break;
    }
  }
  if (reader.hasError()) read.error = reader.errorString();
  return read;
}

TInvoice InvoiceWithTexts(const QString& text) {
  TInvoice inv;
  inv.FIssueDate = inv.FFulfilmentDate = inv.FDueDate = inv.FPeriodStart = inv.FPeriodEnd = QDate(2024, 3, 5);
  inv.FSerial = 12;
  for (QString* field : {&inv.FProviderName, &inv.FProviderAddress1, &inv.FProviderAddress2, &inv.FProviderPhone,
                         &inv.FProviderBank, &inv.FProviderAccount, &inv.FProviderTaxNumber, &inv.FClientName,
                         &inv.FClientAddress1, &inv.FClientAddress2, &inv.FPostalName, &inv.FPostalAddress1,
                         &inv.FPostalAddress2})
    *field = text;
  return inv;
}

TEST(XmlExports, ValuesAreEscapedSoThatAReaderGivesThemBack) {
  struct Case {
    QString value, xml;
    bool blanked;
  } const cases[] = {
      {"A&B<C>", "A&amp;B&lt;C&gt;", false},
      {"a]]>b", "a]]&gt;b", false},
      {"a\r\nb", "a&#13;\nb", false},
      {"a\tb", "a\tb", false},
      {QStringLiteral("a") + QChar(0) + QStringLiteral("b\x01"), "a b ", true},
      {"Kovács Ödön", "Kovács Ödön", false},
      {"😀", "😀", false},
  };
  for (const Case& c : cases) {
    bool blanked = false;
    EXPECT_EQ(XmlEscaped(c.value, &blanked), c.xml) << c.value.toStdString();
    EXPECT_EQ(blanked, c.blanked) << c.value.toStdString();
  }
}

TEST(XmlExports, TheInvoiceBlockReadsBackInEveryTextField) {
  const QStringList textColumns{"szolgáltató_név",        "szolgáltató_cím1",        "szolgáltató_cím2",
                                "szolgáltató_telefon",    "szolgáltató_bank",        "szolgáltató_bankszámlaszám",
                                "szolgáltató_adószám",    "ügyfél_név",              "ügyfél_cím1",
                                "ügyfél_cím2",            "ügyfél_postázási_név",    "ügyfél_postázási_cím1",
                                "ügyfél_postázási_cím2"};
  for (const test::HostileText& h : test::AllHostileTexts()) {
    SCOPED_TRACE(h.name);
    bool blanked = false;
    const QStringList block = InvoiceTaggedExport(InvoiceWithTexts(h.text), InvoiceSettings(), &blanked);
    const Read read = Parse(block, QStringLiteral("számlák"));
    ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    ASSERT_EQ(read.values.size(), 31);
    EXPECT_EQ(read.values[0], (QPair<QString, QString>{"számlaszám", "2024/000012"}));
    for (const auto& [name, value] : read.values) {
      if (!textColumns.contains(name)) continue;
      EXPECT_TRUE(value == ReadBack(h)) << name.toStdString() << ": " << value.left(60).toStdString();
    }
    EXPECT_EQ(blanked, ReadBack(h) != h.text);
  }
}

// A ledger payment row: 0 id, 1 serial, 2 year, 3 paid on, 4 name, 5 amount,
// 6 client, 7 unique id, 8 cash, 9 exported, 10 arrival, 11 voucher, 12 payer,
// 13 total, 14, 15 modes.
std::unique_ptr<TRegramBefiz> Payment(const QString& text) {
  const QStringList values{"5", "12", "2024", "2024-03-10", text, "-3000", "7", text, "1", "0",
                           "", text, text, "9000", "1", "2"};
  QStringList names;
  for (int i = 0; i < values.size(); ++i) names << QStringLiteral("c%1").arg(i);
  auto row = std::make_unique<TRegramBefiz>(values, names);
  row->FCashReceiptNumber = text;
  return row;
}

TEST(XmlExports, ThePaymentBlockReadsBackAndTheRendererNamesTheRecord) {
  for (const test::HostileText& h : test::AllHostileTexts()) {
    SCOPED_TRACE(h.name);
    const auto payment = Payment(h.text);
    const Read read = Parse(payment->XmlLines(), QStringLiteral("befizetések"));
    ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    ASSERT_EQ(read.values.size(), 6);
    EXPECT_EQ(read.values[2], (QPair<QString, QString>{"összeg", "-3000"}));
    EXPECT_TRUE(read.values[4].second == ReadBack(h)) << read.values[4].second.left(60).toStdString();
    EXPECT_TRUE(read.values[5].second == ReadBack(h)) << read.values[5].second.left(60).toStdString();

    TExportRenderer_XML renderer({InvoiceSettings(), TRegramSettings()});
    QStringList lines;
    renderer.WritePayment(0, *payment, lines);
    renderer.WriteInvoice(1, InvoiceWithTexts(h.text), lines);
    const QStringList named = ReadBack(h) == h.text
                                  ? QStringList()
                                  : QStringList{"befizetés 5 (2024/000012 számla)", "számla 2024/000012"};
    EXPECT_EQ(renderer.BlankedRecords(), named);
  }
}

}  // namespace
}  // namespace ledvik
