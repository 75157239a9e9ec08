#pragma once
// Printer status words as the print routines and the status texts read them:
// the spooler's standard status bits (0 = ready). CUPS knows printer states
// and state reasons instead; statusFromCups maps them onto these bits, and a
// printer or server that cannot be reached reads as NotAvailable.
#include <QString>
#include <QStringList>

namespace ledvik::print {

namespace status {
inline constexpr int Ready = 0;
inline constexpr int Paused = 1;
inline constexpr int Error = 2;
inline constexpr int PaperJam = 8;
inline constexpr int PaperOut = 16;
inline constexpr int PaperProblem = 64;
inline constexpr int Offline = 128;
inline constexpr int Busy = 512;
inline constexpr int Printing = 1024;
inline constexpr int OutputBinFull = 2048;
inline constexpr int NotAvailable = 4096;
inline constexpr int Waiting = 8192;
inline constexpr int Processing = 16384;
inline constexpr int Initializing = 32768;
inline constexpr int WarmingUp = 65536;
inline constexpr int TonerLow = 131072;
inline constexpr int NoToner = 262144;
inline constexpr int OutOfMemory = 2097152;
inline constexpr int DoorOpen = 4194304;
}  // namespace status

// What a status read answers: the word, the jobs waiting in the queue (-1
// when unknown) and, when the printer could not be asked, why.
struct PrinterState {
  int status = status::NotAvailable;
  int jobCount = -1;
  QString message;
  QStringList mediaSources;  // the printer's input slots, in its own order
};

// printerState: the IPP printer-state (3 idle, 4 processing, 5 stopped);
// reasons: printer-state-reasons keywords (with or without -error/-warning/-report).
int statusFromCups(int printerState, const QStringList& reasons);

}  // namespace ledvik::print
