#pragma once
// The error report's screenshot: the given window (normally the main window)
// as "screenshot" + instance number + ".jpg" in the data folder. Answers the
// file's path, or empty when it could not be written.
#include <QString>

class QWidget;

namespace ledvik {

QString SaveScreenshot(QWidget* window);

}  // namespace ledvik
