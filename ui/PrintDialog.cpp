/*
 * Lets the operator choose printer and copies with Qt's print dialog and makes the answer the
 * program's current choice. Execute preselects a printer, runs the dialog and stores the result
 * only after the last check; its other ways out return false and leave the current choice alone.
 * InstallQtPrintDialog registers the one shared dialog.
 */
#include "ui/PrintDialog.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "core/Log.h"
#include "core/MessageBoxes.h"
#include "platform/print/CupsClient.h"

namespace ledvik {

namespace {

void PrintLog(const QString& text) { Log(QStringLiteral("[PRINTDEBUG]: ") + text); }

// Why no printer can be chosen, for the operator; the detail goes to the log.
QString NoPrinterText() {
  // Only the error matters here, so the printer list is discarded. An empty error means that CUPS
  // answered but has no printer to offer; otherwise the service could not be reached.
  QString error;
  (void)print::CupsClient().printers(&error);
  PrintLog(QStringLiteral("no printer to choose") + (error.isEmpty() ? QString() : QStringLiteral(": ") + error));
  return error.isEmpty() ? QStringLiteral("Nincs beállított nyomtató, ezért a nyomtatás elmarad. Vegyen fel egy "
                                          "nyomtatót a nyomtatási szolgáltatásban (CUPS)!")
                         : QStringLiteral("A nyomtatási szolgáltatás (CUPS) nem érhető el, ezért a nyomtatás "
                                          "elmarad. Ellenőrizze, hogy fut-e a nyomtatási szolgáltatás!");
}

// Prefers the current printer, then the system default, then the first name. With A and B
// available, current C and default B, it gives B. Execute has already ruled out an empty list.
QString StartPrinter(const QStringList& names) {
  const QString current = CurrentPrinter();
  if (names.contains(current)) return current;
  const QString byDefault = QPrinterInfo::defaultPrinterName();
  return names.contains(byDefault) ? byDefault : names.value(0);
}

}  // namespace

bool TQtPrintDialog::Execute() {
  const QStringList names = QPrinterInfo::availablePrinterNames();
  if (names.isEmpty()) {
    ShowErrorMessage(NoPrinterText());
    return false;
  }
  QPrinter printer(QPrinter::HighResolution);
  printer.setPrinterName(StartPrinter(names));
  QPrintDialog dialog(&printer, QApplication::activeWindow());
  dialog.setObjectName(QStringLiteral("PrintDialog"));
  dialog.setWindowTitle(QStringLiteral("Nyomtatás"));
  dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, true);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  // Runs after the options are set, so the hook sees the dialog as the operator would and can
  // still change it.
  if (onShow) onShow(dialog);
  if (dialog.exec() != QDialog::Accepted) {
    PrintLog(QStringLiteral("the print dialog was cancelled"));
    // The message appears only when cancelling stops the print; the result is false either way.
    if (PrintDialogCancelStops()) ShowInfoMessage(QString::fromUtf8(kPrintCancelledText));
    return false;
  }
  // Output to a file format or a printer without a name is turned down before anything is stored.
  if (printer.outputFormat() != QPrinter::NativeFormat || printer.printerName().isEmpty()) {
    ShowErrorMessage(NoPrinterText());
    return false;
  }
  SetCurrentPrinter(printer.printerName());
  SetCurrentCopies(printer.copyCount());
  PrintLog(QStringLiteral("printer chosen: ") + printer.printerName() + QStringLiteral(", copies: ") +
           QString::number(printer.copyCount()));
  return true;
}

TQtPrintDialog& ProgramPrintDialog() {
  // Created on first use and kept until the program ends, so the pointer given to SetPrintDialog
  // stays valid.
  static TQtPrintDialog dialog;
  return dialog;
}

void InstallQtPrintDialog() {
  SetPrintDialog(&ProgramPrintDialog());
  if (CurrentPrinter().isEmpty()) SetCurrentPrinter(QPrinterInfo::defaultPrinterName());
}

}  // namespace ledvik
