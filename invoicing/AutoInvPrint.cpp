/*
 * Stateless functions that turn an invoice's fields and the system settings into print decisions
 * and a file name; the sheet count and the printing ask the same CoverSheetNeeded.
 */
#include "invoicing/AutoInvPrint.h"

#include <QChar>
#include <QDate>

#include "core/Basics.h"
#include "core/SystemSettings.h"
#include "data/Invoice.h"

namespace ledvik {

bool CoverSheetNeeded(const TInvoice& invoice, TSystemSettings& settings) {
  if (invoice.FKind != kInvoiceNormal) return false;
  if (invoice.FCoverSheetFlag == 1) return true;
  return invoice.FCoverSheetFlag != 2 && settings.GetSetting(QStringLiteral("SzolgPostAddrOnInvoice")).AsInteger() == 0 &&
         invoice.FCoverSheet == 0 && (!Trim(invoice.FPostalName).isEmpty() || !Trim(invoice.FPostalAddress1).isEmpty());
}

// A 3-page cheque invoice gives "2-3"; a one-page one gives an empty range with printed false, so
// test printed before reading an empty range as all pages.
QString PlainPaperPages(int payMode, int pageCount, bool& printed) {
  printed = payMode != 1 || pageCount > 1;
  return payMode == 1 && pageCount > 1 ? QStringLiteral("2-") + QString::number(pageCount) : QString();
}

QString PreviewPdfName(const QString& contractNumber, const QDate& day) {
  QString contract = contractNumber;
  // Replaced first so that a line break becomes one dash; the loop below would make two.
  contract.replace(QStringLiteral("\r\n"), QStringLiteral("-"));
  for (QChar& c : contract)
    if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control) c = u'-';
  return QStringLiteral("elonezeti_szamla_kep_") + contract + u'_' + day.toString(QStringLiteral("yyyy.MM.dd")) +
         QStringLiteral(".pdf");
}

bool CollectionOrdersOff(TSystemSettings& s) { return s.GetSetting(QStringLiteral("nodrelcsopbesz")).AsInteger() != 0; }

}  // namespace ledvik
