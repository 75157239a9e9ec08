#pragma once
// Buttons of the dialogs and work windows: named by their layout names, which
// tests and the stored layouts find them by, and the usual OK/Cancel row at
// the bottom right with OK as the default button.
#include <QString>

class QBoxLayout;
class QPushButton;
class QWidget;

namespace ledvik {

QPushButton* NamedButton(QWidget* parent, const char* name, const QString& caption);
void AddOkCancelRow(QBoxLayout* layout, QPushButton* ok, QPushButton* cancel);

}  // namespace ledvik
