/*
 * Picks the key codes that feed a type-ahead search and gives the character for a code, from the
 * arguments alone.
 */
#include "core/Keys.h"

namespace ledvik {

bool IsSearchKey(int k) {
  switch (k) {
    case 8: case 13: case 27: case 32: case 109:
    case 186: case 187: case 189: case 190: case 191: case 192:
    case 219: case 220: case 221: case 222: case 226:
      return true;
    default:
      // The last range stops at 107 and 109 is listed above, so 108 is no search key.
      return (k >= 48 && k <= 57) || (k >= 65 && k <= 90) || (k >= 96 && k <= 107);
  }
}

QChar KeyToChar(int virtualKey, bool hungarianLayout, const QString& keyText) {
  if (hungarianLayout) {
    switch (virtualKey) {
      case 186: return QChar(0x00E9);  // é
      case 187: return QChar(0x00F3);  // ó
      case 189:
      case 191: return QChar(0x00FC);  // ü
      case 192: return QChar(0x00F6);  // ö
      case 219: return QChar(0x0151);  // ő
      case 220: return QChar(0x0171);  // ű
      case 221: return QChar(0x00FA);  // ú
      case 222: return QChar(0x00E1);  // á
      case 226: return QChar(0x00ED);  // í
      default: break;
    }
  }
  // Codes without an accented letter land here under the Hungarian layout too.
  return keyText.isEmpty() ? QChar(u' ') : keyText[0];
}

}  // namespace ledvik
