#include "ui/FormPlacement.h"

#include <QMdiSubWindow>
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

void ApplyBoundsText(QWidget* form, const QString& text) {
  const QStringList items = SplitCommaText(text);
  if (items.size() != 4) return;
  PlacementWidget(form)->setGeometry(StrToIntDef(items[0], 0), StrToIntDef(items[1], 0),
                                     StrToIntDef(items[2], 100), StrToIntDef(items[3], 100));
}

QString FormDescriptorKey(const QWidget* form) { return form->objectName() + QStringLiteral("_FormDescriptor"); }

void DeleteHostFrame(QWidget* form) {
  if (auto* frame = qobject_cast<QMdiSubWindow*>(form->parentWidget())) frame->deleteLater();
}

}  // namespace ledvik
