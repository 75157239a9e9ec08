/*
 * Reads the current printer's state, words it for the operator and runs the print dialog that the
 * windows install. Printer, copies, dialog and state reader are plain globals without a lock,
 * shared by all callers. The printer has to be set before its status or job count is asked for,
 * and a dialog installed before anything can be confirmed.
 */
#include "core/PrintStatus.h"

#include "core/Log.h"
#include "platform/print/CupsClient.h"

namespace ledvik {
namespace {

QString g_printer;
// Not owned: the installer keeps the dialog alive for as long as it is set here.
IPrintDialog* g_dialog = nullptr;
int g_copies = 1;
bool g_cancelStops = true;
std::function<print::PrinterState(const QString&)> g_reader;

// Asks anew on each call, so a status and a job count read one after the other may come from
// different moments.
print::PrinterState CurrentState() {
  if (g_reader) return g_reader(g_printer);
  return print::CupsClient().printerState(g_printer);
}

}  // namespace

void SetCurrentPrinter(const QString& name) { g_printer = name; }
QString CurrentPrinter() { return g_printer; }
void SetPrinterStateReader(std::function<print::PrinterState(const QString&)> reader) { g_reader = std::move(reader); }

int GetPrinterStatus() {
  const int s = CurrentState().status;
  // Compared as a whole value: toner low together with another bit is passed on unchanged.
  return s == print::status::TonerLow ? print::status::Ready : s;
}

int GetPrinterJobCount() { return std::max(0, CurrentState().jobCount); }

QString PrinterStatusText(int status) {
  // The order is the priority, as the first matching bit wins: 514 (2 + 512) reads "Általános
  // hiba", not "Nyomtató elfoglalt".
  static const struct {
    int bit;
    const char* text;
  } order[] = {
      {2, "Általános hiba"}, {8, "Papír beragadt"}, {16, "Papír kifogyott"}, {64, "Papír hiba"}, {128, "Offline"},
      {2048, "Kimenő tálca megtelt"}, {4096, "Nem elérhető"}, {262144, "Nincs toner"},
      {2097152, "Megtelt a memória"}, {4194304, "Ajtó nyitva"}, {512, "Nyomtató elfoglalt"},
      {8192, "Nyomtató várakozik"}, {1024, "Nyomtatás már folyamatban"}, {32768, "Nyomtató inicializálás alatt"},
      {65536, "Nyomtató felmelegítés alatt"}, {16384, "Nyomtatandó adatok feldolgozás alatt"},
  };
  for (const auto& o : order)
    if (status & o.bit) return QString::fromUtf8(o.text);
  return QStringLiteral("Ismeretlen hiba");
}

bool IsPrintError(int status) {
  if (status != 0) Log(QStringLiteral("[PRINTDEBUG]: PRINT RESULT CODE IS %1").arg(status));
  return status != 0 && status != print::status::TonerLow;
}

void SetCurrentCopies(int copies) { g_copies = std::max(1, copies); }
int CurrentCopies() { return g_copies; }

void SetPrintDialog(IPrintDialog* dialog) { g_dialog = dialog; }

bool ExecutePrintDialog() {
  if (!g_dialog) {
    Log(QStringLiteral("[PRINTDEBUG]: no print dialog is installed, nothing prints"));
    return false;
  }
  return g_dialog->Execute();
}

void ExecutePrintDialogForPrinterChoice() {
  // The flag is down only while the dialog runs, so that its implementation can ask
  // PrintDialogCancelStops; the next ordinary print finds it up again.
  g_cancelStops = false;
  (void)ExecutePrintDialog();
  g_cancelStops = true;
}

bool PrintDialogCancelStops() { return g_cancelStops; }

}  // namespace ledvik
