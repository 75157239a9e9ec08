#pragma once
// The per-user placement of a work window: the comma text "Left,Top,Width,Height"
// kept under the window name + "_FormDescriptor". A text of any other item
// count leaves the window where it is; an item that is not a number reads as
// 0 for Left and Top and 100 (or the caller's extent) for Width and Height. A placement is kept
// inside the visible work area: the multiple-document area for a work
// window, the screen's available area for a window of its own.
#include <QRect>
#include <QString>

class QWidget;

namespace ledvik {

// The widget that carries the placement: the multiple-document frame the form
// sits in, or the form itself when it is shown on its own.
QWidget* PlacementWidget(QWidget* form);

QString BoundsText(QWidget* form);
void ApplyBoundsText(QWidget* form, const QString& text, int defaultExtent = 100);

// The rectangle moved (and shrunk where it is larger, never below least) to
// lie inside area, its left and top edges kept inside whatever its size; an
// empty area leaves it as it is.
QRect ClampedRect(const QRect& rect, const QRect& area, const QSize& least = QSize());
// Moves a window that is not maximised into its work area.
void ClampToWorkArea(QWidget* placed);

QString FormDescriptorKey(const QWidget* form);

// A closing form takes its multiple-document frame along, however the close
// was asked for.
void DeleteHostFrame(QWidget* form);

}  // namespace ledvik
