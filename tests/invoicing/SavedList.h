#pragma once
// A list window's "Lista mentése" as a spreadsheet opens it: entries put into
// the window's list, saved through its button into a temporary file, and the
// file's lines read back (the empty text after the last CR LF included).
#include <QFile>
#include <QListWidget>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

#include "core/Codec.h"

namespace ledvik::test {

inline QStringList SavedListLines(QListWidget* list, std::function<QString()>& chooser,
                                  const std::function<void()>& save, const QStringList& entries) {
  list->addItems(entries);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("lista.csv"));
  chooser = [path] { return path; };
  save();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return FromCp1250(file.readAll()).split(QStringLiteral("\r\n"));
}

}  // namespace ledvik::test
