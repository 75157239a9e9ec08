#pragma once
// The report templates every print takes: each read once, at start-up, and
// kept for the whole run, plus the provider's logo; and the two references
// that the settings load re-points, the cheque template and the cheque copy
// template in use (white paper or normal by FeherCsekk). A template that is
// missing or malformed is logged and answers null; nothing here raises.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include "platform/report/ReportTemplate.h"

namespace ledvik {

// The templates in their loading order ("NORMALSZAMLA" .. "VOIP_RESZLETEZO_OSSZEVONT").
const QStringList& ReportTemplateNames();

class TReportTemplateStore {
 public:
  // The program's templates: report files (".json", the name in lower case)
  // and "logo.bmp" from this folder.
  static QString DefaultFolder();

  // Reads every template of ReportTemplateNames() and the logo from folder,
  // replacing what was held; answers the names that could not be read.
  QStringList LoadAll(const QString& folder = DefaultFolder());
  void Clear();

  // The template of that name, or null when none was read. Callers copy it
  // for a run, so every print starts from the same template.
  const report::ReportTemplate* Template(const QString& name) const;
  const QByteArray& Logo() const { return FLogo; }

  // Points the cheque references at "CSEKKSZAMLAF" / "CSEKKSZAMLAF_M" for
  // white paper, else at "CSEKKSZAMLA" / "CSEKKSZAMLA_M".
  void ChooseChequeTemplates(bool whitePaper);
  const QString& ChequeTemplateName() const { return FChequeName; }
  const QString& ChequeCopyTemplateName() const { return FChequeCopyName; }
  // The template an invoice prints from: pay mode 1 (cheque) the cheque
  // references, any other the normal or copy invoice.
  QString InvoiceTemplateName(int payMode, bool copy) const;
  const report::ReportTemplate* InvoiceTemplate(int payMode, bool copy) const;

 private:
  QHash<QString, report::ReportTemplate> FTemplates;
  QByteArray FLogo;
  QString FChequeName = QStringLiteral("CSEKKSZAMLA");
  QString FChequeCopyName = QStringLiteral("CSEKKSZAMLA_M");
};

// The program's one store.
TReportTemplateStore& ReportTemplates();

}  // namespace ledvik
