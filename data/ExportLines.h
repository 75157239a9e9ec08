#pragma once
// The lines of the monthly accounting export: the invoice line and header of
// the semicolon file, the invoice's tagged block of the XML file, and the text
// rules both share. The file around them (header line first, XML declaration,
// enclosing elements) is the export window's. Pure text: nothing here reads
// the database.
#include <QDate>
#include <QString>
#include <QStringList>

namespace ledvik {

class TInvoice;
struct InvoiceSettings;

// A field of a semicolon line: put between double quotes (inner quotes
// doubled) when it holds a blank, a control character, a double quote or a
// semicolon; otherwise, the empty field included, as it is.
QString DelimitedField(const QString& field);
QString JoinDelimited(const QStringList& fields);
// A value inside an XML element, so that an XML reader gives it back: "&",
// "<" and ">" as "&amp;", "&lt;" and "&gt;", a carriage return as "&#13;"
// (a reader would turn it into a line feed), and each character XML 1.0
// cannot carry at all (a control character other than tab, line feed and
// carriage return; an unpaired surrogate; U+FFFE, U+FFFF) as a blank, with
// *blanked set when there was one.
QString XmlEscaped(const QString& value, bool* blanked = nullptr);
// "<element>", one "<name>value</name>" line per pair (values escaped), "</element>".
QStringList TaggedBlock(const QString& element, const QStringList& names, const QStringList& values,
                        bool* blanked = nullptr);
// The fraction dropped toward zero (1269.99 -> 1269), read in whole fillér
// so that a sum such as 1269.9999999 counts as 1270.
qint64 TruncatedAmount(double value);
// "YYYY.MM.DD." as the export writes dates.
QString ExportDate(const QDate& date);

// The 31 column names of the invoice line, joined by ";".
QString InvoiceCsvHeader();
// The invoice's 31 values in header order, unquoted and unescaped.
QStringList InvoiceExportValues(const TInvoice& invoice, const InvoiceSettings& settings);
// The invoice line (the invoice's GetCsvLine).
QString InvoiceCsvLine(const TInvoice& invoice, const InvoiceSettings& settings);
// "<számla>", one tagged line per column, "</számla>" (the invoice's GetTaggedExport).
QStringList InvoiceTaggedExport(const TInvoice& invoice, const InvoiceSettings& settings, bool* blanked = nullptr);

}  // namespace ledvik
