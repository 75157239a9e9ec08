/*
 * Logs a failed print at once, then holds its error box back until no timed box is open, and
 * registers that same handler for the report preview.
 */
#include "ui/PrintFailures.h"

#include <QCoreApplication>
#include <QThread>

#include "core/Log.h"
#include "core/MessageBoxes.h"
#include "core/PrintStatus.h"
#include "core/WaitWindows.h"
#include "platform_ui/report/ReportPreview.h"

namespace ledvik {

void ShowPrintFailure(int status, const QString& detail) {
  Log(QStringLiteral("<Print>: print failed, status ") + QString::number(status) + QStringLiteral(" (") +
      PrinterStatusText(status) + QStringLiteral("): ") + detail);
  // A result box still counting down (a payment's) is read first: the error
  // would cover it.
  while (WaitMsgBoxOpen()) {
    // Pumping events lets the open box repaint, take clicks and run its timer while this call
    // waits; the short sleep keeps the loop from using up a core.
    QThread::msleep(20);
    QCoreApplication::processEvents();
  }
  ShowErrorMessage(PrintFailureText(status));
}

QString PrintFailureText(int status) {
  return QStringLiteral("A nyomtatás során hiba lépett fel! Ellenőrizze a nyomtatót, és próbálja újra a nyomtatást!") +
         QStringLiteral("\r\nOk: ") + PrinterStatusText(status);
}

void InstallPrintFailureBoxes() { report::ReportPreviewWindow::setFailureReporter(ShowPrintFailure); }

}  // namespace ledvik
