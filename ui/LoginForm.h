#pragma once
// The login dialog: server, port, account, tunnel box and the saved login
// profiles of the local INI file (section "Application"). Everything it
// remembers is read from the INI file when it is shown and written back
// however it closes; nothing else is stored. OK ("Belépés") needs a server
// address and a user name; every other way out answers Rejected.
//
// The start-up's call:
//   TLoginChoice choice;
//   if (!TLoginForm::Execute(choice, mainWindow)) return 1;  // anything but OK ends the program
//   ... Connect(choice.serverAddress, ..., choice.useTunnel, choice.port, ...),
//   CheckUserLogin(choice.userName, choice.password); choice.shiftHeld turns on no-rules mode.
#include <QDialog>
#include <QString>

#include <vector>

#include "core/LoginProfiles.h"
#include "ui/models/RowTableModel.h"
#include "ui/models/RowTableProxy.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QSpinBox;
class QTimer;
class QModelIndex;
class QTreeView;
class QKeyEvent;
class QWidget;

namespace ledvik {

// What the operator asked for when the dialog closed with OK.
struct TLoginChoice {
  QString serverAddress;
  int port = 5012;  // the tunnel's SSH port
  QString userName;
  QString password;
  bool useTunnel = true;   // "Titkosított kapcsolat"
  bool shiftHeld = false;  // Shift held while "Belépés" was pressed
};

class TLoginForm : public QDialog {
  Q_OBJECT
 public:
  explicit TLoginForm(QWidget* parent = nullptr);
  ~TLoginForm() override;

  // Shows the dialog modally; true with the choice when it closed with OK.
  static bool Execute(TLoginChoice& choice, QWidget* parent = nullptr);
  // The fields as they stand now.
  TLoginChoice Choice() const;

  // The first default of the server address: the installation configuration's
  // [login] demo_server, loopback when it names none.
  static QString DemoServerAddress();

  void btnLoginClick();
  void btnCancelClick();
  void btnSaveClick();
  void miDeleteClick();
  void miDeleteAllClick();
  void vsListFocusChanged();
  void vsListDblClick();
  void vsListHeaderClick(int column);
  bool vsListKeyDown(QKeyEvent* event);
  void tSearchTimer();
  void ApplySearchFilter();

  // The owned profile list, in the order it is stored.
  const std::vector<TUserObject>& Profiles() const { return FProfiles; }
  // The focused profile's index in Profiles(), -1 for none.
  int SelectedProfileIndex() const;
  void SelectProfileByIndex(int index);
  // Left, top, width, height, two column widths, sort column, "ascending"/"descending".
  QString GetLoginFormDescriptor() const;
  void ApplyLoginFormDescriptor(const QString& text);
  int SortColumn() const { return FSortColumn; }
  bool SortAscending() const { return FSortAscending; }

  QTreeView* vsList;
  QMenu* pmList;
  QAction* miDelete;
  QAction* miDeleteAll;
  QWidget* pSearch;
  QLineEdit* edSearch;
  QTimer* tSearch;
  QLineEdit* edServerAddress;
  QSpinBox* edPort;
  QLineEdit* edUserName;
  QLineEdit* edPassword;
  QLineEdit* edComment;
  QCheckBox* chkSSL;
  QCheckBox* chkSavePassword;
  QPushButton* btnLogin;
  QPushButton* btnSave;
  QPushButton* btnCancel;
  bool FShiftHeld = false;

  // Whether the one profile matches the upper-case search text in any column.
  static bool ProfileMatchesSearch(const TUserObject& profile, const QString& upperSearch);

 public slots:
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormShow();
  void FormClose();
  void Log(const QString& text) const;
  // Rebuilds the rows from the owned list, sorted, the given profile focused.
  void FillList(int focusIndex);
  void SortList();
  // The list's node of a profile; none when it is not shown.
  QModelIndex NodeOfProfile(int index) const;
  void ShowProfile(const TUserObject& profile);

  std::vector<TUserObject> FProfiles;
  TRowTableModel FModel;
  TRowTableProxy FProxy{&FModel};
  bool FSavePasswordEnabled = true;
  int FSortColumn = 0;
  bool FSortAscending = true;
};

}  // namespace ledvik
