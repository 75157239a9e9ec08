#pragma once
// What the small modal dialogs of the current-accounts window are built from:
// editing an overpayment (TulfizEditForm), the booking data of an overpayment
// paid out (TulfizKifizForm), the part of a payment moved into an overpayment
// (BefizTulfizbeForm), the amount of a payment moved to the transfers list
// (AtvezetesFelvetelForm) and the invoice-against-payment grid (SZLABEFForm).
// The caller creates, fills and shows them and reads their controls after OK;
// they write nothing to the database and check only what their OK states (a
// document-number confirmation, a whole number, an amount above 0).
class QDialog;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace ledvik {

// An edit of the given object name.
QLineEdit* DialogEdit(QWidget* parent, const char* name);
// The comment field "meComment"; Tab leaves it.
QPlainTextEdit* CommentMemo(QWidget* parent);
// An edit followed by "Ft" (and after, when given).
QWidget* WithForint(QWidget* parent, QWidget* edit, QWidget* after = nullptr);
// Centred on the main window when there is one (dialogs of the accounts
// window are opened over it).
void CentreOnMainWindow(QDialog* dialog);

}  // namespace ledvik
