/*
 * Two helpers for report windows: closing on Escape, and jumping to an invoice.
 */
#include "accounts/AccountReports.h"

#include <QAction>

#include "accounts/AccountsWindows.h"
#include "ui/MainForm.h"

namespace ledvik {

void CloseOnEscape(QWidget* window) {
  auto* escape = new QAction(window);
  escape->setShortcut(QKeySequence(Qt::Key_Escape));
  // Escape works while the window or a child of it has the focus, not elsewhere in the surrounding
  // top-level window.
  escape->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  window->addAction(escape);
  QObject::connect(escape, &QAction::triggered, window, &QWidget::close);
}

void LocateThroughMain(int serial, int kind, const QDate& issueDate) {
  if (TMainForm* main = MainForm()) LocateInvoiceInAccounts(*main, serial, kind, issueDate);
}

}  // namespace ledvik
