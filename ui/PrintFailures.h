#pragma once
// How a print that failed reaches the operator: the printer status word with
// its text and the print layer's own detail (English, technical) go to the
// log; the operator gets the program's Hungarian error box through the
// message-box layer.
#include <QString>

namespace ledvik {

// "A nyomtatás során hiba lépett fel! Ellenőrizze a nyomtatót, és próbálja
// újra a nyomtatást!" with the printer status text as its reason, as an
// error box once no timed result box is open; the status and the detail
// logged.
void ShowPrintFailure(int status, const QString& detail);
QString PrintFailureText(int status);

// The report preview's own print path reports through ShowPrintFailure.
void InstallPrintFailureBoxes();

}  // namespace ledvik
