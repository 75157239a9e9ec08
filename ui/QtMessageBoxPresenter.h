#pragma once
// Shows the program's boxes as QMessageBox dialogs with the Hungarian captions
// and buttons ("OK"; "&Igen" / "&Nem" for a question, Yes the default, Escape
// answering No), modal over the active window. Installed by the program entry.
#include "core/MessageBoxes.h"

class QMessageBox;

namespace ledvik {

class QtMessageBoxPresenter : public MessageBoxPresenter {
 public:
  bool Present(BoxKind kind, const QString& caption, const QString& text) override;
  // "&Igen", "&Nem", "Mégsem"; Yes the default, Escape answering Cancel.
  BoxAnswer PresentYesNoCancel(const QString& caption, const QString& text) override;
};

// Installs one QtMessageBoxPresenter for the rest of the run.
void InstallQtMessageBoxes();

}  // namespace ledvik
