#pragma once
// The per-user placement of a work window: the comma text "Left,Top,Width,Height"
// kept under the window name + "_FormDescriptor". A text of any other item
// count leaves the window where it is; an item that is not a number reads as
// 0 for Left and Top and 100 for Width and Height.
#include <QString>

class QWidget;

namespace ledvik {

// The widget that carries the placement: the multiple-document frame the form
// sits in, or the form itself when it is shown on its own.
QWidget* PlacementWidget(QWidget* form);

QString BoundsText(QWidget* form);
void ApplyBoundsText(QWidget* form, const QString& text);

QString FormDescriptorKey(const QWidget* form);

// A closing form takes its multiple-document frame along, however the close
// was asked for.
void DeleteHostFrame(QWidget* form);

}  // namespace ledvik
