/*
 * Shows a legal statement as a picture and prints it. The preview and the print button each call
 * Prepare, which reads the JSON template from the program's resources, fills its variables through
 * frReport1GetValue and builds the pages. A print therefore uses the settings and FDate as they
 * are at that moment, not the pages of the preview. FPrinter does the output and reports failure
 * through the text it returns.
 */
#include "ui/RightsForm.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include "core/Log.h"
#include "core/MessageBoxes.h"
#include "core/SystemSettings.h"
#include "platform/print/PrinterStatus.h"
#include "platform_ui/print/QPrinterOutput.h"
#include "platform/report/ReportPainter.h"
#include "ui/PrintFailures.h"

// Outside the namespace, as the resource compiler names its function.
static void InitRightsTemplate() { Q_INIT_RESOURCE(RightsForm); }

namespace ledvik {

namespace {
const QString kTemplateUnreadable = QStringLiteral("A jogi nyilatkozat sablonja nem olvasható!");
}  // namespace

TRightsForm::TRightsForm(TSystemSettings* settings, QWidget* parent) : QDialog(parent), FSettings(settings) {
  setObjectName(QStringLiteral("RightsForm"));
  setWindowTitle(QStringLiteral("Jogi nyilatkozat"));
  resize(860, 700);
  auto* layout = new QVBoxLayout(this);
  frPreview = new QScrollArea(this);
  frPreview->setObjectName(QStringLiteral("frPreview"));
  lbPage = new QLabel(frPreview);
  lbPage->setObjectName(QStringLiteral("lbPage"));
  frPreview->setWidget(lbPage);
  frPreview->setAlignment(Qt::AlignHCenter);
  layout->addWidget(frPreview, 1);
  auto* row = new QHBoxLayout;
  btnPrint = new QPushButton(QStringLiteral("Nyomtatás"), this);
  btnPrint->setObjectName(QStringLiteral("btnPrint"));
  btnClose = new QPushButton(QStringLiteral("Bezárás"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  row->addStretch(1);
  row->addWidget(btnPrint);
  row->addWidget(btnClose);
  layout->addLayout(row);
  connect(btnPrint, &QPushButton::clicked, this, &TRightsForm::btnPrintClick);
  connect(btnClose, &QPushButton::clicked, this, &TRightsForm::btnCloseClick);
  // A successful print is turned into an empty text, which btnPrintClick takes as success.
  FPrinter = [](const report::PreparedReport& pages) {
    QPrinter printer;  // the system's default printer
    QString error;
    return print::printToQPrinter(pages, printer, {}, &error) ? QString() : error;
  };
}

QString TRightsForm::frReport1GetValue(const QString& name) const {
  // Tested before the names, so without settings the date comes out empty as well.
  if (!FSettings) return {};
  if (name == QLatin1String("cegnev")) {
    // The company value may be missing; the variable is then empty.
    const TSettingElement* company = FSettings->GetCompanyValue(QStringLiteral("CompanyName"));
    return company ? company->AsString() : QString();
  }
  if (name == QLatin1String("adoszam")) return FSettings->GetSetting(QStringLiteral("SzolgAdoszam")).AsString();
  // 2 May 2024 gives "2024.05.02.", with the closing dot.
  if (name == QLatin1String("datum")) return FDate.toString(QStringLiteral("yyyy.MM.dd."));
  return {};
}

bool TRightsForm::Prepare(report::PreparedReport& out, QString* error) {
  // Has to run before the ":/" path is opened: resources linked in from a static library are not
  // registered by themselves. Calling it again at every Prepare does no harm.
  InitRightsTemplate();
  QFile file(QStringLiteral(":/reports/jogi_nyilatkozat.json"));
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = kTemplateUnreadable;
    return false;
  }
  auto layout = report::ReportTemplate::fromJson(file.readAll(), error);
  if (!layout) return false;
  report::Report r(*layout);
  // The resolver holds this form's pointer, which is fine because the report is local and ends
  // with the call.
  r.setValueResolver([this](const QString& name, int) { return frReport1GetValue(name); });
  // One page: the title band only.
  r.setManualBuild([](report::ReportRun& run) { run.showBand(report::BandType::ReportTitle); });
  if (!r.prepare(error)) return false;
  // Written only after everything succeeded, so a failed call leaves the caller's pages untouched.
  out = r.prepared();
  return true;
}

void TRightsForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for instance when a minimised window
  // returns; the preview is not built again for them.
  if (event->spontaneous()) return;
  report::PreparedReport pages;
  QString error;
  if (!Prepare(pages, &error)) {
    Log(QStringLiteral("<RightsForm>: ") + error);
    return;
  }
  lbPage->setPixmap(QPixmap::fromImage(report::renderPage(pages, 0, 96)));
  // The scroll area leaves its widget's size alone by default, so the label has to take the
  // picture's size itself for the whole page to be reachable.
  lbPage->adjustSize();
}

// An empty FPrinter prints nothing and shows no message.
void TRightsForm::btnPrintClick() {
  report::PreparedReport pages;
  QString error;
  if (!Prepare(pages, &error)) {
    // The template's own fault, not the operator's: the detail is for the log.
    Log(QStringLiteral("<RightsForm>: ") + error);
    ShowErrorMessage(kTemplateUnreadable);
    return;
  }
  // A printer fails one way here: it cannot be opened.
  if (FPrinter && !(error = FPrinter(pages)).isEmpty()) ShowPrintFailure(print::status::NotAvailable, error);
}

void TRightsForm::btnCloseClick() { accept(); }

}  // namespace ledvik
