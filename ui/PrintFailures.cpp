#include "ui/PrintFailures.h"

#include "core/Log.h"
#include "core/MessageBoxes.h"
#include "core/PrintStatus.h"
#include "platform_ui/report/ReportPreview.h"

namespace ledvik {

void ShowPrintFailure(int status, const QString& detail) {
  Log(QStringLiteral("<Print>: print failed, status ") + QString::number(status) + QStringLiteral(" (") +
      PrinterStatusText(status) + QStringLiteral("): ") + detail);
  ShowErrorMessage(
      QStringLiteral("A nyomtatás során hiba lépett fel! Ellenőrizze a nyomtatót, és próbálja újra a nyomtatást!"));
}

void InstallPrintFailureBoxes() { report::ReportPreviewWindow::setFailureReporter(ShowPrintFailure); }

}  // namespace ledvik
