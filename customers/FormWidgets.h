#pragma once
// Small pieces the customers windows build their pages from: named widgets
// (tests find controls by object name) and the validators' "changed" answer.
#include <QAction>
#include <QBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include "ui/ControlDescriptor.h"

namespace ledvik::customers {

template <class W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

inline QLineEdit* Edit(QWidget* parent, const char* name, int maxLength) {
  auto* e = Named(new QLineEdit(parent), name);
  if (maxLength > 0) e->setMaxLength(maxLength);
  return e;
}

// An entry of a list's context menu, also reached by its key while the list has the focus.
inline QAction* ListAction(QWidget* list, const QString& text, const char* name, const QKeySequence& key) {
  list->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* action = Named(new QAction(text, list), name);
  action->setShortcut(key);
  action->setShortcutContext(Qt::WidgetShortcut);
  list->addAction(action);
  return action;
}

// A tab's "Rögzít" and "Elvet" at the bottom right of its column.
inline void SaveCancelRow(QBoxLayout* column, QWidget* tab, QPushButton*& save, const char* saveName,
                          QPushButton*& cancel, const char* cancelName) {
  auto* buttons = new QHBoxLayout;
  save = Named(new QPushButton(QStringLiteral("Rögzít"), tab), saveName);
  cancel = Named(new QPushButton(QStringLiteral("Elvet"), tab), cancelName);
  buttons->addStretch();
  buttons->addWidget(save);
  buttons->addWidget(cancel);
  column->addLayout(buttons);
}

inline int Changed(bool differs) { return differs ? TControlDescriptor::dsChanged : TControlDescriptor::dsUnchanged; }

}  // namespace ledvik::customers
