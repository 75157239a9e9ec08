#pragma once
// The one entry point producers use to write a diagnostic line: the text with
// its component prefix ("<MYSQL>: ", "<PLINK>:", ...). Callable from any
// thread; never blocks on the disk and never reports a failure to the caller.
#include <QString>

namespace ledvik {

void Log(const QString& text);

}  // namespace ledvik
