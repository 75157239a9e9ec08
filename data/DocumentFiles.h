#pragma once
// The local side of an incoming invoice's documents: the file names they are
// written under, their mail content type, and the writing itself. A document
// is written without the execute bit, and a type the desktop would run
// rather than show is never handed to it. Nothing here touches the database.
#include <QByteArray>
#include <QString>

#include <optional>

namespace ledvik {

// Every run of tab, line feed, carriage return, space, double quote, "*",
// "/", ":", "<", ">", "?", backslash and "|" turned into one space, the ends
// trimmed; none when nothing is left.
std::optional<QString> MakeSafeFileName(const QString& input);
// What the operator is told when MakeSafeFileName leaves nothing.
QString EmptySafeFileNameText(const QString& input);

// The mail content type of the path's extension, exactly as written (with
// its dot): the program's table of 446 extensions, lower case only, so
// ".PDF" has none; a name without an extension has none either.
QString MimeTypeOf(const QString& path);

// Types the desktop would execute (.exe, .sh, .desktop, .bat, .cmd, .jar,
// .py, in any case).
bool IsLauncherType(const QString& path);

// The bytes written to path (replacing a file there), readable and writable
// by the owner and readable by others, never executable.
bool WriteDocumentFile(const QString& path, const QByteArray& content);

}  // namespace ledvik
