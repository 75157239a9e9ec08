#pragma once
// The type-ahead search keys of the list windows on the old virtual key
// codes (8 backspace, 48-57 digits, 65-90 letters, 186-226 the keys beside
// them). ui/KeyEvents.h turns a Qt key event into such a code.
#include <QChar>
#include <QString>

namespace ledvik {

// The keys that start or extend a type-ahead search.
bool IsSearchKey(int virtualKey);
// Under the Hungarian layout the accented letters of keys 186-226; otherwise
// the first character the key produced (keyText), or a blank when none.
QChar KeyToChar(int virtualKey, bool hungarianLayout, const QString& keyText);

}  // namespace ledvik
