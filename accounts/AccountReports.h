#pragma once
// What the small report windows of the accounts area share: the cash-desk
// payments (PayedInAdminForm.h), the VAT totals (AFAKigyujtesForm.h), the
// balance cross-check (DebugEgyenlegForm.h) and the collection batches.
#include <QDate>

class QWidget;

namespace ledvik {

// Escape closes the window.
void CloseOnEscape(QWidget* window);
// The current-accounts window at an invoice (serial, kind, issue date),
// through the main window; nothing without one.
void LocateThroughMain(int serial, int kind, const QDate& issueDate);

}  // namespace ledvik
