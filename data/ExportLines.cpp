/*
 * Turns one invoice into a list of texts and renders that list either as a semicolon line or as a
 * tagged XML block. Column names and values are two separate lists matched by position alone, so a
 * column added, removed or moved in one must change in the other too. Values stay raw until the
 * last step, where each format applies its own quoting or escaping.
 */
#include "data/ExportLines.h"

#include <cmath>

#include "core/Basics.h"
#include "core/Numbers.h"
#include "core/Vocabulary.h"
#include "data/Invoice.h"

namespace ledvik {

QString DelimitedField(const QString& field) {
  // Characters up to 0x20 include line breaks, which are kept inside the quotes, so one record may
  // span several physical lines.
  for (const QChar c : field)
    if (c.unicode() <= 0x20 || c == u'"' || c == u';') return QuotedStr(field, u'"');
  return field;
}

QString JoinDelimited(const QStringList& fields) {
  QStringList out;
  out.reserve(fields.size());
  for (const QString& f : fields) out << DelimitedField(f);
  return out.join(u';');
}

QString XmlEscaped(const QString& value, bool* blanked) {
  QString out;
  out.reserve(value.size());
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    const char16_t u = c.unicode();
    // A valid pair has to be taken before the surrogate test further down, which would blank both
    // halves. The extra step of i skips the low half just copied.
    if (c.isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate()) {
      out += c;
      out += value[++i];
    } else if (u == u'&') {
      out += QStringLiteral("&amp;");
    } else if (u == u'<') {
      out += QStringLiteral("&lt;");
    } else if (u == u'>') {
      out += QStringLiteral("&gt;");
    } else if (u == u'\r') {
      out += QStringLiteral("&#13;");
    } else if ((u < 0x20 && u != u'\t' && u != u'\n') || c.isSurrogate() || u == 0xfffe || u == 0xffff) {
      out += u' ';
      // The flag is set but never cleared, so one flag can collect over many values; the caller
      // starts it at false.
      if (blanked) *blanked = true;
    } else {
      out += c;
    }
  }
  return out;
}

QStringList TaggedBlock(const QString& element, const QStringList& names, const QStringList& values,
                        bool* blanked) {
  QStringList out{u'<' + element + u'>'};
  // The shorter list decides how many pairs are written. Names go out unescaped and must already
  // be valid XML element names.
  for (qsizetype i = 0; i < names.size() && i < values.size(); ++i)
    out << u'<' + names[i] + u'>' + XmlEscaped(values[i], blanked) + QStringLiteral("</") + names[i] + u'>';
  out << QStringLiteral("</") + element + u'>';
  return out;
}

// Integer division drops the fraction on both sides of zero: -1269.99 becomes -126999, then -1269.
qint64 TruncatedAmount(double value) { return AmountToCents(value) / 100; }

QString ExportDate(const QDate& date) { return DateToDisplay(date) + u'.'; }

namespace {
const QStringList& InvoiceColumns() {
  // Built on the first call and shared afterwards. The names serve as CSV headings and XML
  // elements alike, hence underscores instead of blanks.
  static const QStringList names = QStringLiteral(
      "számlaszám;szolgáltató_név;szolgáltató_cím1;szolgáltató_cím2;szolgáltató_telefon;szolgáltató_bank;"
      "szolgáltató_bankszámlaszám;szolgáltató_adószám;ügyfél_név;ügyfél_cím1;ügyfél_cím2;ügyfél_postázási_név;"
      "ügyfél_postázási_cím1;ügyfél_postázási_cím2;keltezés;teljesítés;fizetési_határidő;fizetési_mód;"
      "szolgáltatási_időszak_kezdete;szolgáltatási_időszak_vége;összeg;pénzügyileg_rendezendő;távszámla;stornó;"
      "adómentes_összeg;nulla_százalékos_összeg;kisebb_áfa_alap;kisebb_áfa_összeg;nagyobb_áfa_alap;"
      "nagyobb_áfa_összeg;nettó").split(u';');
  return names;
}
// Each amount is cut on its own, so exported parts may not add up to the exported net: 10.60 and
// 10.60 give 10 and 10, their sum 21.20 gives 21.
QString Whole(double value) { return QString::number(TruncatedAmount(value)); }
}  // namespace

// Joined without DelimitedField, which works only while no column name holds a blank, quote or
// semicolon.
QString InvoiceCsvHeader() { return InvoiceColumns().join(u';'); }

QStringList InvoiceExportValues(const TInvoice& inv, const InvoiceSettings& settings) {
  return {
      YearSerialText(inv.FIssueDate.year(), inv.FSerial),
      inv.FProviderName, inv.FProviderAddress1, inv.FProviderAddress2, inv.FProviderPhone, inv.FProviderBank,
      inv.FProviderAccount, inv.FProviderTaxNumber,
      inv.FClientName, inv.FClientAddress1, inv.FClientAddress2,
      inv.FPostalName, inv.FPostalAddress1, inv.FPostalAddress2,
      ExportDate(inv.FIssueDate), ExportDate(inv.FFulfilmentDate), ExportDate(inv.FDueDate),
      PaymentModeName(inv.FPayMode),
      ExportDate(inv.FPeriodStart), ExportDate(inv.FPeriodEnd),
      QString::number(inv.FTotal), QString::number(inv.FToSettle),
      BoolToIgenNem(inv.FEInvoice != 0), BoolToIgenNem(inv.FStorno != 0),
      Whole(inv.GetExemptAmount()), Whole(inv.GetZeroRateAmount(settings)),
      Whole(inv.GetLowerRateBase()), Whole(inv.GetLowerRateVat()),
      Whole(inv.GetStandardRateBase(settings)), Whole(inv.GetStandardRateVat(settings)),
      Whole(inv.GetNetTotal()),
  };
}

QString InvoiceCsvLine(const TInvoice& invoice, const InvoiceSettings& settings) {
  return JoinDelimited(InvoiceExportValues(invoice, settings));
}

QStringList InvoiceTaggedExport(const TInvoice& invoice, const InvoiceSettings& settings, bool* blanked) {
  return TaggedBlock(QStringLiteral("számla"), InvoiceColumns(), InvoiceExportValues(invoice, settings), blanked);
}

}  // namespace ledvik
