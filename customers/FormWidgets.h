#pragma once
// Small pieces the customers windows build their pages from: named widgets
// (tests find controls by object name) and the validators' "changed" answer.
#include <QLineEdit>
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

inline int Changed(bool differs) { return differs ? TControlDescriptor::dsChanged : TControlDescriptor::dsUnchanged; }

}  // namespace ledvik::customers
