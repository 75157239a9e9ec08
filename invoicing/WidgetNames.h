#pragma once
// Widgets of the invoicing windows carry their layout names as object names,
// which tests and the stored layouts find them by.
#include <QString>

namespace ledvik {

template <class T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace ledvik
