/*
 * Loads the report templates and the logo from one folder into memory and hands them out by name.
 * LoadAll walks ReportTemplateNames() and keeps each parsed file under its name in that list,
 * which is the name Template looks up. Invoice prints go through InvoiceTemplateName, which for
 * pay mode 1 follows the two cheque names that ChooseChequeTemplates set last, so a change of
 * paper swaps names and reads no file. Until LoadAll has run, every lookup answers null.
 */
#include "core/ReportTemplateStore.h"

#include <QDir>
#include <QFile>

#include "core/Log.h"

// Outside the namespace, as the resource compiler names its function.
static void InitReportTemplates() { Q_INIT_RESOURCE(ReportTemplates); }

namespace ledvik {
namespace {

const QString kCheque = QStringLiteral("CSEKKSZAMLA");
const QString kChequeCopy = QStringLiteral("CSEKKSZAMLA_M");
const QString kWhiteCheque = QStringLiteral("CSEKKSZAMLAF");
const QString kWhiteChequeCopy = QStringLiteral("CSEKKSZAMLAF_M");
const QString kLogoFile = QStringLiteral("logo.bmp");

void StoreLog(const QString& text) { ledvik::Log(QStringLiteral("<Reports>: ") + text); }

}  // namespace

const QStringList& ReportTemplateNames() {
  static const QStringList names = {
      "NORMALSZAMLA", "MASOLATSZAMLA", kCheque, kChequeCopy, kWhiteCheque, kWhiteChequeCopy,
      "CSEKKSZAMLA51", "CSEKKSZAMLA_M51", "NYUGTA", "TESZTLAP", "SZAMLA_LISTA", "DETSTAEXPORT", "ELOLAP",
      "FOLYOSZAMLA", "FOLYOSZAMLA_CSEKK", "TRIPLEPLAY_OSSZESITO_NORMAL", "TRIPLEPLAY_OSSZESITO_CSEKK",
      "TRIPLEPLAY_OSSZESITO_CSEKK_TC51", "NYUGTA_KI", "VOIP_RESZLETEZO", "VOIP_RESZLETEZO_OSSZEVONT",
  };
  return names;
}

// Carried inside the program as resources.
QString TReportTemplateStore::DefaultFolder() { return QStringLiteral(":/reports"); }

QStringList TReportTemplateStore::LoadAll(const QString& folder) {
  // Has to come before the first read: the default folder is a resource path, and Qt opens it only
  // once the resource is registered. Repeated calls do no harm.
  InitReportTemplates();
  Clear();
  const QDir dir(folder);
  QStringList missing;
  for (const QString& name : ReportTemplateNames()) {
    QString error;
    // "NORMALSZAMLA" is read from "normalszamla.json". A file that fails is logged and listed, and
    // the loop goes on with the next.
    auto t = report::ReportTemplate::fromFile(dir.filePath(name.toLower() + QStringLiteral(".json")), &error);
    if (!t) {
      StoreLog(QStringLiteral("template %1 not loaded: %2").arg(name, error));
      missing << name;
      continue;
    }
    t->name = name;  // the store's name counts, whatever the file says
    FTemplates.insert(name, std::move(*t));
  }
  QFile logo(dir.filePath(kLogoFile));
  if (logo.open(QIODevice::ReadOnly)) {
    FLogo = logo.readAll();
  } else {
    StoreLog(QStringLiteral("logo not loaded: ") + logo.errorString());
    // "LOGO" stands in the answer beside the template names, though Template knows no such name.
    missing << QStringLiteral("LOGO");
  }
  return missing;
}

// The cheque names stay as chosen, so a reload keeps the paper setting.
void TReportTemplateStore::Clear() {
  FTemplates.clear();
  FLogo.clear();
}

const report::ReportTemplate* TReportTemplateStore::Template(const QString& name) const {
  auto it = FTemplates.constFind(name);
  // The pointer aims into FTemplates, so it holds only until the next LoadAll or Clear.
  return it == FTemplates.constEnd() ? nullptr : &it.value();
}

void TReportTemplateStore::ChooseChequeTemplates(bool whitePaper) {
  FChequeName = whitePaper ? kWhiteCheque : kCheque;
  FChequeCopyName = whitePaper ? kWhiteChequeCopy : kChequeCopy;
}

QString TReportTemplateStore::InvoiceTemplateName(int payMode, bool copy) const {
  // After ChooseChequeTemplates(true), pay mode 1 with copy gives "CSEKKSZAMLAF_M"; pay mode 0
  // with copy gives "MASOLATSZAMLA" on either paper.
  if (payMode == 1) return copy ? FChequeCopyName : FChequeName;
  return copy ? QStringLiteral("MASOLATSZAMLA") : QStringLiteral("NORMALSZAMLA");
}

const report::ReportTemplate* TReportTemplateStore::InvoiceTemplate(int payMode, bool copy) const {
  return Template(InvoiceTemplateName(payMode, copy));
}

TReportTemplateStore& ReportTemplates() {
  static TReportTemplateStore store;
  return store;
}

}  // namespace ledvik
