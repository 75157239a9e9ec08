/*
 * Writes a window's position and size as text, and applies such text again. Both directions go
 * through PlacementWidget, so a form inside a multiple-document frame is measured and moved by its
 * frame. ApplyBoundsText sets the geometry first and then lets ClampToWorkArea pull it into view,
 * with ClampedRect doing the arithmetic.
 */
#include "ui/FormPlacement.h"

#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStringList>
#include <QWidget>

#include "core/Basics.h"

namespace ledvik {

QWidget* PlacementWidget(QWidget* form) {
  if (auto* frame = qobject_cast<QMdiSubWindow*>(form->parentWidget())) return frame;
  return form;
}

QString BoundsText(QWidget* form) {
  const QRect r = PlacementWidget(form)->geometry();
  return JoinCommaText({QString::number(r.left()), QString::number(r.top()), QString::number(r.width()),
                        QString::number(r.height())});
}

void ApplyBoundsText(QWidget* form, const QString& text, int defaultExtent) {
  const QStringList items = SplitCommaText(text);
  if (items.size() != 4) return;
  QWidget* placed = PlacementWidget(form);
  placed->setGeometry(StrToIntDef(items[0], 0), StrToIntDef(items[1], 0), StrToIntDef(items[2], defaultExtent),
                      StrToIntDef(items[3], defaultExtent));
  ClampToWorkArea(placed);
}

// In an area of 1000 by 800 at 0,0, a 300 by 200 rectangle at 900,700 has its right edge at 1199
// and its bottom at 899; they move to 999 and 799, giving 700,600. Left and top are corrected
// last, so they win when least exceeds the area.
QRect ClampedRect(const QRect& rect, const QRect& area, const QSize& least) {
  if (area.isEmpty()) return rect;
  QRect r(rect.topLeft(), rect.size().boundedTo(area.size()).expandedTo(least.isValid() ? least : QSize(0, 0)));
  if (r.right() > area.right()) r.moveRight(area.right());
  if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
  if (r.left() < area.left()) r.moveLeft(area.left());
  if (r.top() < area.top()) r.moveTop(area.top());
  return r;
}

void ClampToWorkArea(QWidget* placed) {
  if (placed->isMaximized() || placed->isFullScreen()) return;
  QRect area;
  if (placed->isWindow()) {
    const QScreen* screen = placed->screen() ? placed->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    area = screen->availableGeometry();
    // The frame's title bar and borders stay on the screen too.
    const QRect frame = placed->frameGeometry(), inner = placed->geometry();
    // geometry() leaves the frame out, so the area shrinks by the frame's thickness on each side:
    // a title bar of 30 moves its top down by 30.
    area.adjust(inner.left() - frame.left(), inner.top() - frame.top(), inner.right() - frame.right(),
                inner.bottom() - frame.bottom());
  } else if (placed->parentWidget()) {
    // A child's geometry is relative to its parent, so the parent's own rectangle is the area.
    area = placed->parentWidget()->rect();
  }
  // A frame is not made smaller than its form's layout allows (its fields
  // would lie over each other): it is placed by the size it will have, so
  // its left and top parts at least stay in sight.
  QSize least = placed->minimumSize();
  if (auto* frame = qobject_cast<QMdiSubWindow*>(placed); frame && frame->widget())
    least = least.expandedTo(frame->widget()->minimumSizeHint() + (frame->size() - frame->widget()->size()));
  const QRect clamped = ClampedRect(placed->geometry(), area, least);
  if (clamped != placed->geometry()) placed->setGeometry(clamped);
}

QString FormDescriptorKey(const QWidget* form) { return form->objectName() + QStringLiteral("_FormDescriptor"); }

void DeleteHostFrame(QWidget* form) {
  // Deletion waits for the event loop, because the form may still be handling its close event
  // inside this frame.
  if (auto* frame = qobject_cast<QMdiSubWindow*>(form->parentWidget())) frame->deleteLater();
}

}  // namespace ledvik
