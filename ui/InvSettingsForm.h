#pragma once
// The provider's invoicing configuration in one window of eleven tabs: the
// shared settings keys (each control described once in a table of key,
// control kind and caption, read and written by that table and a few named
// rules), the special catalogue items through Tetelek, the cheque print
// profiles and the source accounts of outgoing transfers. Settings reach the
// database only through "Ment", which first checks the fields in a fixed
// order and stops at the first bad one; a close that asks to save and meets
// a bad field keeps the window open with its edits.
#include <QHash>
#include <QString>
#include <functional>
#include <vector>

#include "core/CsekkPrintProfile.h"
#include "core/db/MySQLConnection.h"
#include "ui/NormalForm.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace ledvik {

class TMySQLHandler;

// How one settings key is shown and written.
enum class TSettingControl {
  Edit,         // the value text
  Memo,         // the value text
  MemoLines,    // through its line list: line breaks survive
  Check,        // "1" / "0"
  Spin,         // integer
  Combo,        // item index
  PrinterCombo, // installed printers by index, never shown
  Date,         // "YYYY-MM-DD"
};

struct TSettingField {
  const char* page;     // "Nyomtatás/Általános": tab and sub-tab
  const char* key;
  TSettingControl kind;
  const char* caption;  // may be empty
  const char* items;    // combo items separated by '|'
};

// Every settings control of the window, in page order.
const std::vector<TSettingField>& InvSettingsFields();
// The object name of a key's control: a kind prefix and the key
// ("edSzolgCim1", "chkFeherCsekk", "seSzolgCount", "cbSzolgFizMod").
QString SettingControlName(const TSettingField& field);

// Lines of the late-interest test box over the sample invoice of 1000 Ft, or
// an empty list when the formula does not evaluate.
QStringList InterestTestLines(double baseRate, int multiplierIndex, int graceDays, const QString& formula);

class TInvSettingsForm : public TAncientNormalForm {
  Q_OBJECT
 public:
  explicit TInvSettingsForm(TMySQLHandler& handler, bool noRules = false, QWidget* parent = nullptr);

  void LoadSettings();
  void SaveSettings();
  // The ordered check, then the save: false when a field failed (its message shown).
  bool btnSaveClick();
  void btnCloseClick() { close(); }
  void edSzolgCim1Change();  // any settings control changed
  void cbSzolgSuspendKindChange();
  void btnCalcTestClick();
  void btnInstallTC51FontClick();
  // The three test prints; each asks the print dialog first.
  void btnTestPrintClick();
  void btnCsekkTesztPrintClick();
  void btnCsekktesztPrintProfileClick();

  // Cheque print profiles.
  void LoadPrintProfiles();
  void StorePrintProfiles();
  void FillPrintProfileList();
  void ShowPrintProfile();
  void miAddPrintProfileClick();
  void miDelPrintProfileClick();
  void ProfileFieldChanged();

  // Source accounts of outgoing transfers.
  void TabSheet31Show();
  void ReloadBejovoLista();
  void ReloadCurrentBejovoTorzsadat();
  void ResetNewTorzsAdatBoxes();
  void ResetShowTorzsAdatBoxes();
  void ResetCurrentTorzsAdatBoxes();
  void cbTorzsAdatokChange();
  void Button1Click();
  void btRemoveClick();
  void saveSupplierDataClick();

  QWidget* Control(const QString& key) const { return FControls.value(key.toLower()); }
  QLineEdit* Edit(const QString& objectName) const;

  QTabWidget* pcMain;
  QPushButton* btnSave;
  QPushButton* btnClose;
  QLabel* lbCompanyName;
  QLabel* lbSuspendUnit;
  QCheckBox* chkTc51CounterUpdate;  // "Frissítem!"
  QPushButton* btnCalcTest;
  QPushButton* btnInstallTC51Font;
  QPushButton* btnTestPrint;
  QPushButton* btnCsekkTesztPrint;
  QPushButton* btnCsekktesztPrintProfile;
  QComboBox* cbTestTray;
  QComboBox* cbCsekkTray;
  QComboBox* cbProfileTray;
  QListWidget* lbCsekkPrintProfiles;
  QLineEdit* edCsekkProfileName;
  std::vector<QLineEdit*> FProfileShiftEdits;  // the six shifts in the profile's order
  QPlainTextEdit* meTavszamla;
  QComboBox* cbTorzsAdatok;
  QPushButton* Button1;  // "Beállít"
  QPushButton* btRemove;
  QPushButton* saveSupplierData;

  std::vector<TCsekkPrintProfile> FPrintProfiles;
  int FTestProfileIndex = -1;
  TRowList SourceAccounts;

  // What the font installer runs (tests replace it); answers the box text.
  std::function<QString()> FInstallFont;

 protected:
  void FormShow() override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool FPlaced = false;  // centred on its first showing
  QWidget* Page(const QString& path);
  QFormLayout* Form(const QString& path);
  QLineEdit* AddEdit(const QString& path, const QString& name, const QString& caption, bool readOnly = false);
  void BuildPages();
  void BuildSpecialItemFields();
  void BuildProfilePage();
  void BuildSourceAccountsPage();
  void Watch(QWidget* control);
  void BuildTestPrintButtons();
  void PrintChequeTest(QComboBox* tray);
  void LoadField(const TSettingField& field);
  void SaveField(const TSettingField& field);
  void LoadReconnectionFee();
  void SaveReconnectionFee();
  void LoadReminderFee();
  void SaveReminderFee();
  void LoadVoipFields();
  void SaveVoipFields();
  void FillSupplierFields(const QString& name, const QString& prefix);
  QString SelectedSupplier() const;

  TMySQLHandler& FHandler;
  bool FNoRules;
  bool FLoading = false;
  QHash<QString, QWidget*> FControls;  // by key in lower case
  QHash<QString, QWidget*> FPages;
  QHash<QString, QTabWidget*> FSubTabs;
};

}  // namespace ledvik
