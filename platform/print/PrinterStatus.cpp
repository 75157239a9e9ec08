/*
 * Folds the scheduler's printer state and its list of reasons into one status word. Reasons are
 * looked up in a table and their bits combined; the state counts only when they leave the word at
 * 0.
 */
#include "platform/print/PrinterStatus.h"

namespace ledvik::print {

namespace {

// A bit of 0 marks a reason that is recognised but changes nothing, as media-low does.
struct ReasonBit {
  const char* keyword;
  int bit;
};

// Prefix match, so "media-empty-error" and "media-empty-warning" both count.
constexpr ReasonBit kReasons[] = {
    {"media-jam", status::PaperJam},
    {"media-empty", status::PaperOut},
    {"media-needed", status::PaperOut},
    {"input-tray-missing", status::PaperProblem},
    {"media-low", 0},
    {"offline", status::Offline},
    {"shutdown", status::Offline},
    {"connecting-to-device", status::Offline},
    {"timed-out", status::Offline},
    {"output-area-full", status::OutputBinFull},
    {"output-tray-missing", status::OutputBinFull},
    {"toner-empty", status::NoToner},
    {"marker-supply-empty", status::NoToner},
    {"toner-low", status::TonerLow},
    {"marker-supply-low", status::TonerLow},
    {"door-open", status::DoorOpen},
    {"cover-open", status::DoorOpen},
    {"interlock-open", status::DoorOpen},
    {"spool-area-full", status::OutOfMemory},
    {"paused", status::Paused},
    {"other", status::Error},
};

}  // namespace

int statusFromCups(int printerState, const QStringList& reasons) {
  int word = 0;
  for (const QString& r : reasons) {
    if (r == QLatin1String("none")) continue;
    for (const auto& rb : kReasons)
      if (r.startsWith(QLatin1String(rb.keyword))) {
        // The first matching row settles a reason, and several reasons add up: a jam with an open
        // door gives 8 | 4194304 = 4194312.
        word |= rb.bit;
        break;
      }
  }
  // A stopped printer with media-empty stays at 16, so the cause is not hidden by Paused.
  if (printerState == 5 && word == 0) word = status::Paused;  // a stopped queue prints nothing
  // Toner low alone still prints.
  if (word == status::TonerLow) word = status::Ready;
  return word;
}

}  // namespace ledvik::print
