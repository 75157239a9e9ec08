#pragma once
// The program's multiple-document main window: menu, toolbar, the invoice
// number search, the status line and the child windows. It owns the data
// handler and runs the start-up (FormCreate, in StartUp.cpp), the first
// showing, the connection watchdog and the shut-down. Work windows are one
// per menu entry, made by the factory registered for that entry; an entry
// with nothing behind it stays disabled whatever the rights say.
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>
#include <QHash>

#include "core/db/MySQLConnection.h"

class QAction;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPushButton;
class QTimer;
class QToolBar;
class QToolButton;

namespace ledvik {

class TMySQLHandler;
class TMainForm;
class THelpForm;
class TAboutForm;
class TNewsForm;
class THibajelentesForm;

// When a menu entry may be used and when it is seen.
enum class TMenuRule {
  Always,          // enabled and shown
  FullLevel,       // enabled at the full invoicing level ("X")
  Letter,          // enabled and shown with the right letter at either level
  IncomingShown,   // shown with the upper-case "C"
  NoRulesShown,    // shown only in no-rules mode
  DebugShown,      // shown only in debug mode
  UnitTestShown,
  TestShown,
  NoRulesOrDebugShown,
};

// How a list window created by an entry gets its editable flag.
enum class TEditRule { None, FullLetterAndLevel, FullLetter };

struct TMenuEntry {
  const char* name;     // object name of the action
  const char* caption;
  const char* shortcut; // key sequence text, may be empty
  TMenuRule rule;
  char letter;          // for Letter and the edit rules
  TEditRule edit;
};

// The entries of one top-level menu.
struct TMenuGroup {
  const char* name;
  const char* caption;
  std::vector<TMenuEntry> entries;
};

// The main menu in menu order. A top-level command ("Hibabejelentés...") is a
// group with no caption of its own.
const std::vector<TMenuGroup>& MainMenuTable();

// What the main window asks of the automatic-invoicing window. That window
// (invoicing/) is one of the main window's work windows and implements this;
// while none is open, no administrator counts as chosen.
class TAutoInvoicingWindow {
 public:
  virtual ~TAutoInvoicingWindow() = default;
  // The administrator chosen in its administrator list, 0 when none is.
  virtual int GetSelectedUser() const = 0;
  // Shows its "Generálás" tab.
  virtual void ShowGenerationPage() = 0;
};

class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  // A work window for an entry: made on first use (editable by the entry's
  // rule), parented into the client area by the main window.
  using WindowFactory = std::function<QWidget*(TMainForm& main, bool editable)>;
  // A dialog or command of an entry.
  using Command = std::function<void(TMainForm& main)>;
  // Refused (false, with a log line) for a name that is no entry of the main
  // menu, so a misspelt registration cannot leave its entry disabled unseen.
  static bool RegisterWindow(const QString& entry, WindowFactory factory);
  static bool RegisterCommand(const QString& entry, Command command);
  static void ClearRegistrations();  // tests
  // Run on every main window as it is made: how a window folder sets the
  // typed hooks below (FLocateInvoice, FOpenByBarcode).
  static void RegisterMainFormHook(std::function<void(TMainForm& main)> hook);

  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // The whole start-up before the first showing (StartUp.cpp). -1 when the
  // program goes on, else the exit code it is to end with.
  int FormCreate(const QStringList& arguments);
  void FormShow();
  void FormClose();

  QAction* Entry(const QString& name) const;
  QMenu* TopMenu(const QString& name) const;
  // Enables and shows the entries by the session's rights and the modes.
  void ApplyMenuRights();
  bool HasFullRight(QChar letter) const;
  bool IsMakerSupportUser() const;
  bool HasEntryAction(const QString& name) const;

  // The entry's window, made when missing, shown and activated; nullptr when
  // the entry has no factory. A window made earlier keeps its editable flag.
  QWidget* ShowWorkWindow(const QString& entry);
  QWidget* WorkWindow(const QString& entry) const;
  // A window that a folder opened itself (already in the client area) is
  // the entry's window from now on: the entry shows it rather than make a
  // second one.
  void AdoptWorkWindow(const QString& entry, QWidget* window);
  // Puts a window into the client area as every work window goes there: at
  // a size that shows its own size and its toolbar rows, inside the visible
  // area, maximised while the area is; answers its frame.
  QMdiSubWindow* PlaceWorkWindow(QWidget* window);

  // false when the text is no placement (four numbers) and nothing changed.
  bool ApplyMainFormDescriptor(const QString& text);
  QString GetMainFormDescriptor() const;

  // Menu commands of the main window itself.
  void btnSzamlszamSearchClick();
  void FocusInvoiceSearch();
  void ArrangeChildWindows();
  void MoveToMouse(const QPoint& mouse);
  void DeleteAllInvoicesClick();
  void EInvoiceTestMailClick();  // "Távszámla küldés teszt"
  // "Generált számlák törlése": the cached invoices of the administrator
  // chosen in the automatic-invoicing window; everyone's only for the maker's
  // support user when none is chosen.
  void CACHEtrlse1Click();
  // The open automatic-invoicing window, null when there is none.
  TAutoInvoicingWindow* AutoInvoicingWindow() const;
  // "Települések..." only refuses while Nodrel owns the cities (isp_name_id not 0).
  bool CityEditingRefused() const;
  void ShowHelp();
  void ShowAbout();
  void ShowRights();
  void btnPeopleClick(const QString& entry);  // the toolbar dispatcher
  // "Hibabejelentés...": the operator's comment, then the report mail queued
  // with this run's log, the settings file and a screenshot.
  void miHibabejelentesClick();

  // Timers and messages.
  // The program became active: pending messages handled, the active window
  // shown and raised, pending messages handled again.
  void AppActivate();
  // Arms the watchdog and hooks the connection's loss, so a loss that any
  // data call finds ends the program at once, not at the next tick.
  void StartWatchdog();
  void MySQLTestTimerTimer();
  void WMConnectionLost();
  void WMHalt();
  void ShowNews();
  void NewsClosed(bool closeForGood);
  void LoadPrintHouseUser();
  void Log(const QString& text) const;

  // What a found invoice number opens (the current-accounts and incoming
  // lists, set by those windows); without one the finding is only logged.
  std::function<void(const QString& number, int type, const QString& issueDate)> FLocateInvoice;
  std::function<void(const QString& number)> FLocateIncoming;
  // Hands a scanned invoice code to the current-accounts window.
  std::function<void(const QString& code)> FOpenByBarcode;
  // Opens an address with the system's shell (tests replace it).
  std::function<void(const QString& url)> FOpenUrl;

  QString FAltCodeBuffer;
  QString FScanBuffer;
  bool FServiceMode = false;
  bool FNoRules = false;
  QString FIniFileName;
  std::unique_ptr<TMySQLHandler> FHandler;
  bool FUnitTestMode = false;
  bool FTestMode = false;
  TRowList FNewsList;
  bool FDebugMode = false;
  bool FNoCommit = false;
  QString FCashDeskSwitch;  // "/PENZTAR=" code
  bool FUsesTunnel = false;  // the database connection runs through the tunnel

  QMdiArea* mdiArea;
  QToolBar* tbMain;
  QWidget* pSearch;
  QLabel* lbSearch;
  QLineEdit* edSzamlaszam;
  QPushButton* btnSzamlszamSearch;
  QLabel* lbStatus;
  QTimer* MySQLTestTimer;
  QTimer* tAutoTestShower;
  QTimer* tShowNews;
  QPointer<THelpForm> FHelpForm;
  QPointer<TAboutForm> FAboutForm;
  QPointer<TNewsForm> FNewsForm;
  QPointer<THibajelentesForm> FHibajelentesForm;

 signals:
  // Queued: the watchdog's "connection lost" and the wait window's "halt".
  void ConnectionLost();
  void Halt();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenus();
  void BuildToolbar();
  void BuildSearchPanel();
  void RunEntry(const QString& name);
  bool EditableFor(const TMenuEntry& entry) const;
  const TMenuEntry* FindEntry(const QString& name) const;
  bool FormShortCut(int key, Qt::KeyboardModifiers modifiers, const QString& text);
  // Moves a window over the main window down so that it leaves the toolbar
  // and the invoice-number search bar uncovered.
  void KeepBelowSearchBar(QWidget* window) const;

  bool FShown = false;
  bool FClosed = false;
  int FLostHook = 0;  // the connection's lost-session hook, 0: none
  // The hook and the watchdog may both post the loss: one message, one end.
  bool FConnectionLostShown = false;
  friend class TConnectionLossHold;
  int FLossHolds = 0;        // TConnectionLossHold objects alive
  bool FLossWaiting = false;  // a loss came while held
  bool FActivating = false;  // AppActivate's own message handling does not run it again
  QHash<QString, QPointer<QWidget>> FWorkWindows;
  QHash<QString, QToolButton*> FToolButtons;
  // Whether the operator keeps the client area maximised: the state of the
  // window last active while it still had its form. A window that goes away
  // leaves the state to the next one.
  void SubWindowActivated(QMdiSubWindow* frame);
  void TrackFrameState(QMdiSubWindow* frame);
  QPointer<QMdiSubWindow> FLastActive;
  bool FAreaMaximised = false;
};

// The main window of the running program (null before it exists).
TMainForm* MainForm();

// While one lives, the main window's end of the program after a lost
// connection waits, so that a window can first tell the operator what the
// step the loss cut short did and what to do next; a loss found meanwhile
// is answered once the last hold has ended.
class TConnectionLossHold {
 public:
  TConnectionLossHold();
  ~TConnectionLossHold();
  TConnectionLossHold(const TConnectionLossHold&) = delete;
  TConnectionLossHold& operator=(const TConnectionLossHold&) = delete;

 private:
  QPointer<TMainForm> FMain;
};

}  // namespace ledvik
