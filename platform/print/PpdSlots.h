#pragma once
// The input slots a printer's PPD offers, in the PPD's order, each as the job
// attribute that picks it ("InputSlot=Tray2"): the default of the tray map for
// a printer the configuration has no map for.
#include <QByteArray>
#include <QStringList>

namespace ledvik::print {

// The choices of the PPD's InputSlot option; empty when it has none.
QStringList PpdInputSlots(const QByteArray& ppd);

}  // namespace ledvik::print
