#pragma once
// The local side of an incoming invoice's documents: the file names they are
// written under, their mail content type, and the writing itself. A document
// is written without the execute bit, under exactly the name asked for, and
// only a document type (PDF, a picture, an office document, plain text) is
// handed to the desktop to open. Nothing here touches the database.
#include <QByteArray>
#include <QString>

#include <optional>

namespace ledvik {

// Every run of control characters (a NUL, a line break, an escape
// sequence's ESC), space, double quote, "*", "/", ":", "<", ">", "?",
// backslash and "|" turned into one space, the ends trimmed; none when
// nothing is left.
std::optional<QString> MakeSafeFileName(const QString& input);
// What the operator is told when MakeSafeFileName leaves nothing.
QString EmptySafeFileNameText(const QString& input);

// The mail content type of the path's extension, exactly as written (with
// its dot): the program's table of 446 extensions, lower case only, so
// ".PDF" has none; a name without an extension has none either.
QString MimeTypeOf(const QString& path);

// Whether the desktop may be asked to open the file: a PDF, a picture, an
// office document or plain text, by its extension in any case. Anything
// else (a program, a script, a launcher of any kind) is saved instead.
bool IsOpenableDocumentType(const QString& path);

// The bytes written to path (replacing a file there), readable and writable
// by the owner and readable by others, never executable. Refused before
// anything is written when the file name holds a control character or a
// character the file system cannot name it by; false, with nothing left,
// when the file made is not the one named.
bool WriteDocumentFile(const QString& path, const QByteArray& content);

}  // namespace ledvik
