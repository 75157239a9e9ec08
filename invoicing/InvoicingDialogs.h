#pragma once
// What the small modal dialogs of invoicing share: how a dialog is run (so
// that tests can answer it) and the pieces they are built from. The dialogs
// are in their own files: the finalisation's two lists
// (NemVeglegesitettSzamlaListaForm, NemjoKeltSzamlaLista), the credit
// note's dates (JovairoDatumForm), the storno prompt over them and the
// invoice comment (StornoDialogs; the comment dialog is ui/CommentForm) and
// the choice of another administrator (SelectNewAdminForm). Callers create,
// fill, show and free them and read their controls after OK; Escape works as
// the cancelling button.
#include <QString>

#include <functional>

class QDialog;
class QLabel;
class QListWidget;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace ledvik {

// Shows a dialog modally and answers its result; the default is exec().
using TDialogRunner = std::function<int(QDialog& dialog)>;
int RunDialog(QDialog& dialog, const TDialogRunner& run);

// A word-wrapped line of text.
QLabel* DialogText(QWidget* parent, const QString& text);
// The one default button "btnOk" at the bottom right.
QPushButton* OkButtonRow(QDialog* dialog, QVBoxLayout* layout, const QString& caption);
// A list of invoices ("lbList") under a group caption ("gbList").
QListWidget* InvoiceListGroup(QDialog* dialog, QVBoxLayout* layout, const QString& caption);
// The default button "btnOk" and the cancelling "btnCancel", at the right.
void OkCancelButtonRow(QDialog* dialog, QVBoxLayout* layout, QPushButton*& ok, const QString& okCaption,
                       QPushButton*& cancel, const QString& cancelCaption);

}  // namespace ledvik
