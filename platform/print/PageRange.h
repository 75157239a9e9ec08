#pragma once
// Page-range texts as the print routines pass them: "1", "2-3", "3-" (to the
// end), lists joined by ",", empty for every page. Parsing answers 0-based
// page indexes in the order given, pages past the end left out; a malformed
// text answers nullopt with a message.
#include <QList>
#include <QString>
#include <optional>

namespace ledvik::print {

std::optional<QList<int>> parsePageRange(const QString& text, int pageCount, QString* error = nullptr);

}  // namespace ledvik::print
