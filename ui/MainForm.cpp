/*
 * Runs the main window: the menus, the toolbar, the MDI work area, the invoice search and the
 * watch on the database connection. The name of an entry in MainMenuTable ties everything
 * together, as it names the action and keys the registered factories, commands and toolbar
 * buttons. A click ends in RunEntry, which tries the built-in entries, then a registered command,
 * then a work window. The first show event runs FormShow, which applies rights, placement and the
 * start of the one-shot timers. A lost connection arrives as a queued signal and closes the
 * program.
 */
#include "ui/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <exception>
#include <utility>

#include "core/Basics.h"
#include "core/Constants.h"
#include "core/InstallConfig.h"
#include "core/Log.h"
#include "core/MessageBoxes.h"
#include "data/DataContext.h"
#include "data/MySQLHandler.h"
#include "data/NyomdaData.h"
#include "data/admin/AdminData.h"
#include "data/admin/MailQueue.h"
#include "data/invoices/InvoiceCache.h"
#include "data/invoices/InvoiceSearch.h"
#include "core/ProgramLogs.h"
#include "core/Rights.h"
#include "core/SystemSettings.h"
#include "ui/AboutForm.h"
#include "ui/FormPlacement.h"
#include "core/LogWriter.h"
#include "ui/HelpForm.h"
#include "ui/HibajelentesForm.h"
#include "ui/NewsForm.h"
#include "ui/RightsForm.h"
#include "ui/Screenshot.h"
#include "ui/StartUp.h"
#include "ui/UserValues.h"
#include "ui/VclCompat.h"

namespace ledvik {
namespace {

using R = TMenuRule;
using E = TEditRule;

// Set by the constructor and cleared by the destructor, so MainForm() answers null before the
// window is made and after it is gone.
TMainForm* g_mainForm = nullptr;

// A static inside the function is built at its first use, so a registration made during static
// initialisation of another unit finds the table ready, whatever order the units start in.
QHash<QString, TMainForm::WindowFactory>& Factories() {
  static QHash<QString, TMainForm::WindowFactory> f;
  return f;
}
QHash<QString, TMainForm::Command>& Commands() {
  static QHash<QString, TMainForm::Command> c;
  return c;
}

const QString kPlacementKey = QStringLiteral("MainForm_FormDescriptor");

// Entries the main window serves itself.
const QStringList& BuiltInEntries() {
  // HasEntryAction takes these names as served without a registration. The list has to match the
  // branches in RunEntry: a name with a branch there but missing here would stay disabled, and one
  // listed here without a branch would be enabled and do nothing.
  static const QStringList names = {"miSzamlaszamKereses", "miKilepes",         "miSugo",
                                    "miNevjegy",           "miJogiNyilatkozat", "miAdohatosagi",
                                    "miAblakokIgazitasa",  "miFoAblakEgerhez",  "miSzamlakTorlese",
                                    "miTavszamlaTeszt",    "CACHEtrlse1"};
  return names;
}

}  // namespace

// A row holds the entry's name, caption, shortcut, the rule for showing or enabling it, a rights
// letter and the rule for editing in its window. The letter can serve the edit rule alone:
// miFolyoszamlak is open to everyone by R::Always, and its 'e' decides only whether its window may
// edit. A group with an empty caption gets no menu; its entries go straight onto the menu bar.
const std::vector<TMenuGroup>& MainMenuTable() {
  static const std::vector<TMenuGroup> table = {
      {"mmSzamlazo", "Számlázó",
       {{"miBeallitasok", "Beállítások...", "F3", R::FullLevel, 0, E::None},
        {"miPartnerek", "Partnerek...", "F4", R::Letter, 'e', E::FullLetterAndLevel},
        {"miTelepulesek", "Települések...", "F5", R::Letter, 'e', E::FullLetterAndLevel},
        {"miCsomagok", "Szolgáltatási csomagok...", "F6", R::Letter, 'h', E::FullLetterAndLevel},
        {"miTermekek", "Termékek...", "", R::Always, 0, E::None},
        {"miSzamlaszamKereses", "Számlaszámra keresés....", "Ctrl+F", R::Always, 0, E::None},
        {"miKilepes", "Kilépés", "Alt+F4", R::Always, 0, E::None}}},
      {"mmAutoInv", "Automatikus számlázás",
       {{"miGeneralas", "Generálás", "F7", R::FullLevel, 0, E::None},
        {"miElonezet", "Előnézeti lista", "F8", R::FullLevel, 0, E::None},
        {"miVeglegesites", "Véglegesítés, nyomtatás", "F9", R::FullLevel, 0, E::None},
        {"miNyomda", "Nyomda", "", R::Always, 0, E::None},
        {"miFolyoszamlak", "Folyószámlák", "", R::Always, 'e', E::FullLetter},
        {"miKintlevosegek", "Számlák / Kintlévőségek", "", R::Always, 'e', E::FullLetter},
        {"miCsoportosKiegyenlites", "Csoportos számlakiegyenlítés", "", R::FullLevel, 0, E::None},
        {"miEgyediSzamla", "Egyedi számla kiállítás...", "", R::FullLevel, 0, E::None},
        {"miKimaradtSzamlak", "Kimaradt számlák pótlása...", "", R::FullLevel, 0, E::None},
        {"CACHEtrlse1", "Generált számlák törlése", "", R::FullLevel, 0, E::None}}},
      {"mmBejovo", "Bejövő számlák",
       {{"miBejovoFelrogzites", "Bejövő számla felrögzítése...", "", R::IncomingShown, 0, E::None},
        {"miBejovoLista", "Bejövő számlák listája...", "", R::IncomingShown, 0, E::None}}},
      {"mmEgyeb", "Egyéb",
       {{"miSugo", "Súgó", "F1", R::Always, 0, E::None},
        {"miNevjegy", "Névjegy", "", R::Always, 0, E::None},
        {"miJogiNyilatkozat", "Jogi nyilatkozat", "", R::Always, 0, E::None},
        {"miVisszaallitasiPontok", "Visszaállítási pontok", "", R::NoRulesShown, 0, E::None},
        {"miAfaValtas", "ÁFA váltás", "", R::FullLevel, 0, E::None},
        {"miErtesitesek", "Értesítések...", "", R::Always, 0, E::None},
        {"miPenztariBefizetesek", "Pénztári befizetések kimutatása...", "", R::FullLevel, 0, E::None},
        {"miCsopBesz", "Csoportos beszedési megbízások...", "", R::Always, 0, E::None},
        {"miAfaKigyujtes", "ÁFA kigyűjtés...", "", R::Always, 0, E::None},
        {"miAtvezetesek", "LedVIK átvezetések...", "", R::Always, 0, E::None},
        {"miFolyoszamlaHibak", "Folyószámla hibák", "", R::Always, 0, E::None},
        {"miExportok", "Exportok (számla, befizetés)", "", R::Always, 0, E::None},
        {"miAdohatosagi", "Adóhatósági ellenőrzési adatszolgáltatás...", "", R::Always, 0, E::None},
        {"miAblakokIgazitasa", "Ablakok igazítása", "Ctrl+Alt+A", R::Always, 0, E::None},
        {"miFoAblakEgerhez", "Fő ablak az egérhez", "Ctrl+Alt+B", R::Always, 0, E::None}}},
      {"", "", {{"miHibabejelentes", "Hibabejelentés...", "", R::Always, 0, E::None}}},
      {"mmKarbantartas", "Karbantartás",
       {{"miSzerviz", "Nodrel-szerver frissítés", "", R::FullLevel, 0, E::None},
        {"miHibalista", "Hibabejelentés", "", R::Always, 0, E::None},
        {"miStornoKorrekciok", "Storno korrekciók...", "", R::DebugShown, 0, E::None},
        {"miUnitTeszt", "Unit Teszt", "", R::UnitTestShown, 0, E::None},
        {"miKiadasiTeszt", "Kiadási teszt", "", R::TestShown, 0, E::None},
        {"miTavszamlaTeszt", "Távszámla küldés teszt", "", R::DebugShown, 0, E::None},
        {"miCsoportosStorno", "Csoportos stornózás...", "", R::Always, 0, E::None},
        {"miSzamlaosszesitoPotlas", "Számlaösszesítők pótlása...", "", R::Always, 0, E::None},
        {"miSzamlakTorlese", "Számlák törlése", "", R::NoRulesOrDebugShown, 0, E::None}}},
  };
  return table;
}

TMainForm* MainForm() { return g_mainForm; }

namespace {
// The pointer leads into the static table, so it stays valid for the rest of the program and must
// not be deleted.
const TMenuEntry* FindMenuEntry(const QString& name) {
  for (const TMenuGroup& g : MainMenuTable())
    for (const TMenuEntry& e : g.entries)
      if (name == QLatin1String(e.name)) return &e;
  return nullptr;
}

// A name that is not in the menu table could not be reached by a click, so a mistyped registration
// is logged and turned down here instead of being stored unseen.
bool Refused(const char* what, const QString& entry) {
  if (FindMenuEntry(entry)) return false;
  ledvik::Log(QStringLiteral("<MainForm>: ") + QLatin1String(what) + QStringLiteral(" refused, no menu entry: ") + entry);
  return true;
}
}  // namespace

// Registering the same entry again replaces the earlier factory. On a window that is already
// shown, the entry opens up only at the next ApplyMenuRights, which is where HasEntryAction is
// asked.
bool TMainForm::RegisterWindow(const QString& entry, WindowFactory factory) {
  if (Refused("RegisterWindow", entry)) return false;
  Factories()[entry] = std::move(factory);
  return true;
}

bool TMainForm::RegisterCommand(const QString& entry, Command command) {
  if (Refused("RegisterCommand", entry)) return false;
  Commands()[entry] = std::move(command);
  return true;
}
namespace {
std::vector<std::function<void(TMainForm&)>>& MainFormHooks() {
  static std::vector<std::function<void(TMainForm&)>> hooks;
  return hooks;
}
}  // namespace

// Hooks run at the end of the constructor, so one added later reaches only main windows made after
// it.
void TMainForm::RegisterMainFormHook(std::function<void(TMainForm& main)> hook) {
  MainFormHooks().push_back(std::move(hook));
}

void TMainForm::ClearRegistrations() {
  Factories().clear();
  Commands().clear();
  MainFormHooks().clear();
}

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("MainForm"));
  // Set first, so that code called from the constructor, the hooks at its end among it, already
  // gets this window from MainForm().
  g_mainForm = this;
  resize(953, 556);
  setMinimumSize(961, 490);
  QFont f(QStringLiteral("Tahoma"));
  f.setPointSize(8);
  setFont(f);
  // Web addresses are opened through this member, so the opener can be replaced; RunEntry also
  // accepts an empty one and then opens nothing.
  FOpenUrl = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Creates pSearch, so it has to come before the next line puts that panel into the layout.
  BuildSearchPanel();
  layout->addWidget(pSearch);
  mdiArea = new QMdiArea(central);
  mdiArea->setObjectName(QStringLiteral("mdiArea"));
  mdiArea->setBackground(VclColor(clSilver));
  connect(mdiArea, &QMdiArea::subWindowActivated, this, &TMainForm::SubWindowActivated);
  layout->addWidget(mdiArea, 1);
  setCentralWidget(central);

  lbStatus = new QLabel(this);
  lbStatus->setObjectName(QStringLiteral("lbStatus"));
  lbStatus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont bold = lbStatus->font();
  bold.setBold(true);
  lbStatus->setFont(bold);
  lbStatus->setFixedHeight(18);
  statusBar()->addWidget(lbStatus, 1);

  BuildMenus();
  BuildToolbar();

  MySQLTestTimer = new QTimer(this);
  MySQLTestTimer->setObjectName(QStringLiteral("MySQLTestTimer"));
  MySQLTestTimer->setInterval(5000);
  connect(MySQLTestTimer, &QTimer::timeout, this, &TMainForm::MySQLTestTimerTimer);
  tAutoTestShower = new QTimer(this);
  tAutoTestShower->setObjectName(QStringLiteral("tAutoTestShower"));
  tAutoTestShower->setInterval(500);
  tAutoTestShower->setSingleShot(true);
  tShowNews = new QTimer(this);
  tShowNews->setObjectName(QStringLiteral("tShowNews"));
  tShowNews->setInterval(500);
  tShowNews->setSingleShot(true);
  connect(tShowNews, &QTimer::timeout, this, &TMainForm::ShowNews);
  // Once, soon after showing: a copy started for testing opens its test
  // windows by itself (release tests with /TEST, unit tests with /UNITTEST).
  connect(tAutoTestShower, &QTimer::timeout, this, [this] {
    // The flags are read when the timer fires, not when it is set up, so a mode set after
    // construction but before then still counts. Going through the action keeps a disabled entry
    // shut here too.
    for (const auto& [on, entry] : {std::pair{FTestMode, "miKiadasiTeszt"}, std::pair{FUnitTestMode, "miUnitTeszt"}})
      if (QAction* action = on ? Entry(QString::fromLatin1(entry)) : nullptr; action && action->isEnabled())
        action->trigger();
  });
  // Queued, because the signal can be emitted from the handler's hook in the middle of a database
  // call. The message box and the closing of the window then wait until that call has returned to
  // the event loop.
  connect(this, &TMainForm::ConnectionLost, this, &TMainForm::WMConnectionLost, Qt::QueuedConnection);
  connect(this, &TMainForm::Halt, this, &TMainForm::WMHalt, Qt::QueuedConnection);
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) AppActivate();
  });
  // Installed on the application, not on this window, so that key presses are seen whichever child
  // has the focus; eventFilter sorts out those that belong here.
  qApp->installEventFilter(this);
  // Runs last, when the menus, toolbar, work area and timers exist for a hook to use.
  for (const auto& hook : MainFormHooks()) hook(*this);
}

TMainForm::~TMainForm() {
  // Taking the window apart still sends events, and none of them may come back into eventFilter by
  // then.
  qApp->removeEventFilter(this);
  // The area and its frames outlive this body and activate and restore their
  // frames as they go: no slot of this window may run on it taken apart.
  mdiArea->disconnect(this);
  for (QMdiSubWindow* frame : mdiArea->subWindowList()) frame->disconnect(this);
  // Work windows go before the data handler they use.
  for (auto& w : FWorkWindows)
    if (w) delete w.data();
  // The hook holds this window; the handler's last statements may still find the loss.
  if (FHandler && FLostHook) FHandler->RemoveConnectionLostHook(FLostHook);
  FHandler.reset();  // logs "Destroy" and disconnects
  // The test matters when a second main window was made meanwhile: the pointer then belongs to
  // that one and has to stay.
  if (g_mainForm == this) g_mainForm = nullptr;
}

void TMainForm::Log(const QString& text) const { ledvik::Log(QStringLiteral("<MainForm>: ") + text); }

void TMainForm::BuildSearchPanel() {
  pSearch = new QWidget(this);
  pSearch->setObjectName(QStringLiteral("pSearch"));
  // 28 px at the design font; taller when the box or the button needs it, so
  // that neither is cut.
  pSearch->setMinimumHeight(28);
  pSearch->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(pSearch);
  row->setContentsMargins(6, 2, 6, 2);
  lbSearch = new QLabel(QStringLiteral("Keresés számlaszám alapján:"), pSearch);
  QFont bold = lbSearch->font();
  bold.setBold(true);
  lbSearch->setFont(bold);
  edSzamlaszam = new QLineEdit(pSearch);
  edSzamlaszam->setObjectName(QStringLiteral("edSzamlaszam"));
  btnSzamlszamSearch = new QPushButton(QStringLiteral("Keres!"), pSearch);
  btnSzamlszamSearch->setObjectName(QStringLiteral("btnSzamlszamSearch"));
  row->addWidget(lbSearch);
  row->addWidget(edSzamlaszam);
  row->addWidget(btnSzamlszamSearch);
  row->addStretch(1);
  connect(btnSzamlszamSearch, &QPushButton::clicked, this, &TMainForm::btnSzamlszamSearchClick);
  connect(edSzamlaszam, &QLineEdit::returnPressed, this, &TMainForm::btnSzamlszamSearchClick);
}

// Builds all entries from the table without regard to rights; ApplyMenuRights hides and disables
// them afterwards. The object name given here is what Entry and TopMenu search by.
void TMainForm::BuildMenus() {
  for (const TMenuGroup& group : MainMenuTable()) {
    if (!*group.caption) {  // a command on the menu bar itself
      for (const TMenuEntry& e : group.entries) {
        auto* a = menuBar()->addAction(QString::fromUtf8(e.caption));
        a->setObjectName(QString::fromLatin1(e.name));
        // The name is captured by value, so the handler does not depend on the loop's variables
        // after this function returns.
        connect(a, &QAction::triggered, this, [this, n = a->objectName()] { RunEntry(n); });
      }
      continue;
    }
    QMenu* menu = menuBar()->addMenu(QString::fromUtf8(group.caption));
    menu->setObjectName(QString::fromLatin1(group.name));
    for (const TMenuEntry& e : group.entries) {
      QAction* a = menu->addAction(QString::fromUtf8(e.caption));
      a->setObjectName(QString::fromLatin1(e.name));
      if (*e.shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(e.shortcut)));
      connect(a, &QAction::triggered, this, [this, n = a->objectName()] { RunEntry(n); });
    }
  }
}

void TMainForm::BuildToolbar() {
  tbMain = addToolBar(QStringLiteral("tbMain"));
  tbMain->setObjectName(QStringLiteral("tbMain"));
  tbMain->setMovable(false);
  tbMain->setFixedHeight(32);
  struct Button {
    const char* name;
    const char* caption;
    const char* hint;
    const char* entry;
  };
  static const Button buttons[] = {
      {"btnPeople", "Partnerek", "F4", "miPartnerek"},
      {"btnEgyediSzamla", "Új egyedi számla", "", "miEgyediSzamla"},
      {"btnBejovoSzamla", "Új bejövő számla", "", "miBejovoFelrogzites"},
      {"btnGeneralas", "Generálás", "F7", "miGeneralas"},
      {"btnElonezet", "Előnézeti lista", "F8", "miElonezet"},
      {"btnFolyoszamlak", "Folyószámlák", "", "miFolyoszamlak"},
      {"btnCsopBefizetes", "Csop. befizetés", "", "miCsoportosKiegyenlites"},
      {"btnKintlevosegek", "Számlák / Kintlévőségek", "", "miKintlevosegek"},
      {"btnErtesitesek", "Értesítések", "", "miErtesitesek"},
  };
  for (const Button& b : buttons) {
    auto* button = new QToolButton(tbMain);
    button->setObjectName(QString::fromLatin1(b.name));
    button->setText(QString::fromUtf8(b.caption));
    button->setToolTip(QString::fromLatin1(b.hint));
    button->setAutoRaise(true);
    tbMain->addWidget(button);
    const QString entry = QString::fromLatin1(b.entry);
    // ApplyMenuRights walks this map and copies the state of the entry to its button, so a key
    // must be the name of an existing menu entry.
    FToolButtons.insert(entry, button);
    connect(button, &QToolButton::clicked, this, [this, entry] { btnPeopleClick(entry); });
  }
  auto* spacer = new QWidget(tbMain);
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  tbMain->addWidget(spacer);
  auto* exit = new QToolButton(tbMain);
  exit->setObjectName(QStringLiteral("btnKilepes"));
  exit->setText(QStringLiteral("Kilépés"));
  exit->setAutoRaise(true);
  tbMain->addWidget(exit);
  // This button is not put into FToolButtons, so ApplyMenuRights leaves its state alone.
  connect(exit, &QToolButton::clicked, this, [this] { RunEntry(QStringLiteral("miKilepes")); });
}

// Searches the children at all depths by the object name set in BuildMenus; null for a name that
// no action carries.
QAction* TMainForm::Entry(const QString& name) const { return findChild<QAction*>(name); }

QMenu* TMainForm::TopMenu(const QString& name) const { return menuBar()->findChild<QMenu*>(name); }

const TMenuEntry* TMainForm::FindEntry(const QString& name) const { return FindMenuEntry(name); }

bool TMainForm::HasEntryAction(const QString& name) const {
  if (name == QLatin1String("miTelepulesek") && CityEditingRefused()) return true;  // the refusal is behind it
  return BuiltInEntries().contains(name) || Factories().contains(name) || Commands().contains(name);
}

namespace {
// The session's values: the window's own handler's, else the program's.
TSystemSettings* SettingsOf(const TMySQLHandler* handler) { return handler ? &handler->Settings() : SharedSettings(); }

// Without settings or without the value the answer is an empty string, which the callers read as
// having no rights.
QString SessionRights(const TMySQLHandler* handler) {
  TSystemSettings* s = SettingsOf(handler);
  const TSettingElement* e = s ? s->GetSessionValue(QStringLiteral("userrights")) : nullptr;
  return e ? e->AsString() : QString();
}
}  // namespace

// An upper-case letter in the rights string is the full right. Asked for 'e', this looks for "E",
// so a user who holds only "e" is refused.
bool TMainForm::HasFullRight(QChar letter) const { return SessionRights(FHandler.get()).contains(letter.toUpper()); }

bool TMainForm::IsMakerSupportUser() const {
  const TSystemSettings* s = SettingsOf(FHandler.get());
  return s && ledvik::IsMakerSupportUser(s->UserName());
}

// Works out two things per entry: whether it is shown and whether it can be clicked. The toolbar
// buttons are set after the entries because they copy the result, and the printing-house lock
// comes last so that nothing above opens a menu again.
void TMainForm::ApplyMenuRights() {
  const QString rights = SessionRights(FHandler.get());
  const bool full = RightLevel(rights, QLatin1Char('x')) == 2;
  for (const TMenuGroup& g : MainMenuTable()) {
    for (const TMenuEntry& e : g.entries) {
      QAction* a = Entry(QString::fromLatin1(e.name));
      bool enabled = true, shown = true;
      switch (e.rule) {
        case R::Always: break;
        case R::FullLevel: enabled = full; break;
        // Either case of the letter opens the entry, and with neither it is hidden as well as
        // disabled. For 'e', both "e" and "E" show miPartnerek; whether its window may edit is
        // left to EditableFor.
        case R::Letter: enabled = shown = rights.contains(QChar(e.letter)) || rights.contains(QChar(e.letter).toUpper()); break;
        case R::IncomingShown: shown = rights.contains(QLatin1Char('C')); break;
        case R::NoRulesShown: shown = FNoRules; break;
        case R::DebugShown: shown = FDebugMode; break;
        case R::UnitTestShown: shown = FUnitTestMode; break;
        case R::TestShown: shown = FTestMode; break;
        case R::NoRulesOrDebugShown: shown = FNoRules || FDebugMode; break;
      }
      a->setVisible(shown);
      // An entry with nothing behind it stays grey even for a user with full rights. Qt keeps an
      // invisible action disabled whatever is set here, so RunEntry and the toolbar treat a hidden
      // entry as closed too.
      a->setEnabled(enabled && HasEntryAction(a->objectName()));
    }
  }
  // Hides the menu's title as well, since its two entries go by the same letter and an empty menu
  // would be left.
  if (QMenu* incoming = TopMenu(QStringLiteral("mmBejovo"))) incoming->menuAction()->setVisible(rights.contains('C'));
  if (QMenu* maintenance = TopMenu(QStringLiteral("mmKarbantartas")))
    maintenance->menuAction()->setEnabled(IsMakerSupportUser());
  // Used without a null check because miSzerviz is in the table and BuildMenus made its action;
  // removing or renaming that row would break this line.
  Entry(QStringLiteral("miSzerviz"))
      ->setText(FServiceMode ? QStringLiteral("Szervíz") : QStringLiteral("Nodrel-szerver frissítés"));
  // A button is its entry's: disabled whenever the entry is, for rights,
  // modes or nothing behind it.
  for (auto it = FToolButtons.cbegin(); it != FToolButtons.cend(); ++it) it.value()->setEnabled(Entry(it.key())->isEnabled());
  // Printing-house mode: the menu is closed altogether.
  const TSystemSettings* s = SettingsOf(FHandler.get());
  // Disabling the titles shuts what lies under them on the menu bar, whatever state the entries
  // got above.
  if (s && s->IsPrintHouseUser())
    for (QAction* top : menuBar()->actions()) top->setEnabled(false);
}

// Decides the editing flag handed to the window's factory. miPartnerek needs both "E" and level 2
// of 'x', while miFolyoszamlak needs only "E". An entry without an edit rule answers false even
// for a user with full rights.
bool TMainForm::EditableFor(const TMenuEntry& entry) const {
  const bool full = RightLevel(SessionRights(FHandler.get()), QLatin1Char('x')) == 2;
  switch (entry.edit) {
    case E::FullLetterAndLevel: return HasFullRight(QChar(entry.letter)) && full;
    case E::FullLetter: return HasFullRight(QChar(entry.letter));
    case E::None: break;
  }
  return false;
}

// The map holds QPointers, so a window deleted since reads as null and ShowWorkWindow makes a new
// one.
QWidget* TMainForm::WorkWindow(const QString& entry) const { return FWorkWindows.value(entry).data(); }

// For a window made elsewhere. From here on the destructor deletes it with the others, and
// ShowWorkWindow finds it under the entry instead of calling the factory.
void TMainForm::AdoptWorkWindow(const QString& entry, QWidget* window) { FWorkWindows.insert(entry, window); }

// Reuses the open window of the entry or has the factory make it. Null means that no factory is
// registered or that it made nothing; neither is remembered, so the next call tries again.
QWidget* TMainForm::ShowWorkWindow(const QString& entry) {
  QWidget* w = WorkWindow(entry);
  if (!w) {
    const auto factory = Factories().value(entry);
    if (!factory) return nullptr;
    const TMenuEntry* e = FindEntry(entry);
    w = factory(*this, e && EditableFor(*e));
    if (!w) return nullptr;
    FWorkWindows.insert(entry, w);
  }
  PlaceWorkWindow(w);
  return w;
}

QMdiSubWindow* TMainForm::PlaceWorkWindow(QWidget* w) {
  // A form placed before has its MDI frame as parent. For a new one the cast gives null, and the
  // block below makes the frame.
  auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
  if (!frame) {
    // The frame opens at the form's own size, not at its layout's minimum,
    // and wide enough for its toolbar rows (their buttons are not cut).
    QSize designed = w->testAttribute(Qt::WA_Resized) ? w->size() : w->sizeHint();
    // The larger of the two counts in both directions: a form designed at 800 x 300 with a hint of
    // 600 x 400 opens at 800 x 400.
    if (designed.isValid()) designed = designed.expandedTo(w->sizeHint());
    frame = mdiArea->addSubWindow(w);
    const int border = frame->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, frame);
    const int title = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frame);
    // The frame's size includes its decoration, so two borders are added to the width, and the
    // title and one border to the height. With a border of 4 and a title of 20, a form of 800 x
    // 400 needs a frame of 808 x 424.
    if (designed.isValid()) frame->resize(designed + QSize(2 * border, title + border));
    TrackFrameState(frame);
  }
  // A maximised work area stays maximised; otherwise the window opens inside
  // the visible area and the others keep their places.
  const bool maximised = FAreaMaximised && !mdiArea->subWindowList().isEmpty();
  // The maximised flag was read before this line because showing and activating can run
  // SubWindowActivated, which may change FAreaMaximised.
  w->show();
  if (maximised) {
    frame->showMaximized();
  } else {
    if (!frame->isMaximized()) frame->showNormal();
    ClampToWorkArea(frame);
  }
  mdiArea->setActiveSubWindow(frame);
  w->activateWindow();
  return frame;
}

void TMainForm::TrackFrameState(QMdiSubWindow* frame) {
  // The operator's maximise and restore, as long as the frame holds its form.
  connect(frame, &QMdiSubWindow::windowStateChanged, this,
          [this, frame](Qt::WindowStates, Qt::WindowStates now) {
            // State changes of a frame that is not the last active one, or whose form is hidden or
            // gone, do not come from the operator's choice for the area and must not alter
            // FAreaMaximised.
            if (frame != FLastActive || !frame->widget() || !frame->widget()->isVisible()) return;
            FAreaMaximised = now.testFlag(Qt::WindowMaximized);
          });
}

void TMainForm::SubWindowActivated(QMdiSubWindow* frame) {
  if (!frame) return;  // the area lost the focus: nothing changed
  // The next window after one that went away keeps the area as it was.
  if (FAreaMaximised && !frame->isMaximized() && frame->widget()) frame->showMaximized();
  // Set after the frame was maximised, so the state change this caused was still ignored by the
  // handler in TrackFrameState. The line below then takes over the frame's real state.
  FLastActive = frame;
  if (frame->widget() && frame->widget()->isVisible()) FAreaMaximised = frame->isMaximized();
}

// The single way in for menu entries and toolbar buttons. Built-in names are tested first, so a
// command or window registered under one of them would not be reached.
void TMainForm::RunEntry(const QString& name) {
  QAction* a = Entry(name);
  // A disabled entry is refused here as well, because callers can pass a name without going
  // through the action. A name without an action is let through.
  if (a && !a->isEnabled()) return;
  if (name == QLatin1String("miKilepes")) {
    Log(QStringLiteral("Form close..."));
    close();
  } else if (name == QLatin1String("miSzamlaszamKereses")) {
    FocusInvoiceSearch();
  } else if (name == QLatin1String("miSugo")) {
    ShowHelp();
  } else if (name == QLatin1String("miNevjegy")) {
    ShowAbout();
  } else if (name == QLatin1String("miJogiNyilatkozat")) {
    ShowRights();
  } else if (name == QLatin1String("miAdohatosagi")) {
    if (FOpenUrl) FOpenUrl(TaxExportUrl());
  } else if (name == QLatin1String("miAblakokIgazitasa")) {
    ArrangeChildWindows();
  } else if (name == QLatin1String("miFoAblakEgerhez")) {
    MoveToMouse(QCursor::pos());
  } else if (name == QLatin1String("miSzamlakTorlese")) {
    DeleteAllInvoicesClick();
  } else if (name == QLatin1String("miTavszamlaTeszt")) {
    EInvoiceTestMailClick();
  } else if (name == QLatin1String("CACHEtrlse1")) {
    CACHEtrlse1Click();
  } else if (name == QLatin1String("miTelepulesek") && CityEditingRefused()) {
    // Tested before the registered commands and windows, so a locked installation gets this
    // message and not the editing window.
    ShowErrorMessage(QStringLiteral("A település módosítása csak NodREL -ból lehetséges!"));
  } else if (const auto command = Commands().value(name)) {
    // A command wins over a window factory registered for the same entry.
    command(*this);
  } else {
    ShowWorkWindow(name);
  }
}

void TMainForm::miHibabejelentesClick() {
  // Taken before the dialog opens, so that the picture shows the screen being reported and not the
  // report form.
  const QString screenshot = SaveScreenshot(this);
  if (!FHibajelentesForm) FHibajelentesForm = new THibajelentesForm(this);
  FHibajelentesForm->meText->clear();
  if (FHibajelentesForm->exec() != QDialog::Accepted) return;
  TSystemSettings* s = SettingsOf(FHandler.get());
  if (!FHandler || !s) return;
  TErrorReportFacts facts;
  facts.comment = FHibajelentesForm->meText->toPlainText();
  facts.version = VersionText();
  facts.recipients = FHandler->DataContext().Config().MakerSupportAddress();
  // The sender is optional: when the look-up fails, whatever it left in the field is cleared and
  // the report is still queued.
  if (!FHandler->MailQueue().GetUserEmail(facts.sender)) facts.sender.clear();
  facts.files = {RunningLogFileName(), FIniFileName, screenshot};
  if (FHandler->MailQueue().QueueMail(ComposeErrorReport(facts, *s)))
    ShowInfoMessage(QStringLiteral("A hibabejelentés sikeresen elküldésre került!"));
  else
    ShowErrorMessage(QStringLiteral("A hibajelentés közben probléma lépett fel! Lépjen kapcsolatba az üzemeltetővel!"));
}

// Serves all the buttons in FToolButtons, not just the first one. Unlike RunEntry, it does nothing
// when the entry has no action.
void TMainForm::btnPeopleClick(const QString& entry) {
  QAction* a = Entry(entry);
  if (a && a->isEnabled()) RunEntry(entry);
}

// ---------------------------------------------------------------- showing and placement

void TMainForm::FormShow() {
  const bool local = Program().localMode;
  QString caption = (local ? QStringLiteral("LedVIK-CF ") : QStringLiteral("LedVIK ")) + VersionText();
  const TMySQLConnection* shared = SharedConnection();
  // The window's own handler decides when there is one; the program's shared connection is asked
  // only without it.
  const bool connected = FHandler ? FHandler->Connected() : shared && shared->Connected();
  if (!local && connected && !FUsesTunnel) caption += QStringLiteral(" !!!NEM BIZTONSÁGOS KAPCSOLAT!!!");
  setWindowTitle(caption);

  TSystemSettings* s = SettingsOf(FHandler.get());
  if (s) {
    const QString company = s->GetCompanyValue(QStringLiteral("CompanyName"))
                                ? s->GetCompanyValue(QStringLiteral("CompanyName"))->AsString()
                                : QString();
    const TSettingElement* full = s->GetSessionValue(QStringLiteral("UserFullName"));
    const QString user = full ? full->AsString() : QString();
    lbStatus->setText(s->FCashDeskName.isEmpty()
                          ? company + QStringLiteral(",   ") + user + QStringLiteral("     ")
                          : company + QStringLiteral(",   ") + user + QStringLiteral(",   ") + s->FCashDeskName +
                                QStringLiteral(" pénztár     "));
  }
  // Has to come before ApplyMenuRights, which locks the menu by the printing-house user loaded
  // here. The layout at the end of this function depends on it too.
  LoadPrintHouseUser();
  ApplyMenuRights();
  // The first start has no placement yet: the whole screen, not the design
  // size, also where no window manager maximises (a bare X server).
  if (!ApplyMainFormDescriptor(ReadUserValue(kPlacementKey))) {
    if (QScreen* here = screen()) setGeometry(here->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
  }
  // Both timers are single-shot, so the test windows and the news come up once, half a second from
  // now, after the window has been drawn.
  tAutoTestShower->start();
  tShowNews->start();
  // A printing-house user works in one window only, so the search bar and the toolbar go and the
  // tiling lets that window fill the area.
  if (s && s->IsPrintHouseUser()) {
    pSearch->hide();
    tbMain->hide();
    ShowWorkWindow(QStringLiteral("miNyomda"));
    mdiArea->tileSubWindows();
  }
}

// Reads "left,top,width,height". False means that there was no usable placement, and FormShow then
// takes the whole screen.
bool TMainForm::ApplyMainFormDescriptor(const QString& text) {
  try {
    const QStringList items = SplitCommaText(text);
    if (items.size() != 4) return false;
    const QRect screen = this->screen() ? this->screen()->geometry() : QRect(0, 0, 1024, 768);
    // Keeps the corner at least 50 px inside the right edge, so the window can still be grasped
    // after a change to a smaller screen. On a screen 1920 wide, a saved 2500 becomes 1870 and a
    // saved -8 becomes 0.
    const int left = qBound(0, StrToIntDef(items[0], 0), qMax(0, screen.width() - 50));
    const int top = qBound(0, StrToIntDef(items[1], 0), qMax(0, screen.height() - 50));
    // An unreadable size falls back to 300, which resize then raises to the window's minimum size.
    const int width = StrToIntDef(items[2], 300), height = StrToIntDef(items[3], 300);
    move(left, top);
    resize(width, height);
    return true;
  } catch (const std::exception& e) {
    Log(QStringLiteral("EXCEPTION: ") + QString::fromUtf8(e.what()));
  }
  return false;
}

QString TMainForm::GetMainFormDescriptor() const {
  const QRect r = geometry();
  // x() and y() include the window frame, as move() expects them, while width and height leave it
  // out, as resize() does. Mixing the two kinds would make the window wander or grow a little with
  // each save and load.
  return JoinCommaText({QString::number(x()), QString::number(y()), QString::number(r.width()),
                        QString::number(r.height())});
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Show events come again whenever the window is hidden and shown; running FormShow again would
  // throw the operator's placement back to the saved one.
  if (FShown) return;
  FShown = true;
  FormShow();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  for (QMdiSubWindow* w : mdiArea->subWindowList()) w->update();
}

// ---------------------------------------------------------------- commands

void TMainForm::FocusInvoiceSearch() {
  edSzamlaszam->clear();
  edSzamlaszam->setFocus();
}

// Looks among the issued invoices first and tries the incoming ones only when nothing was found. A
// typed "p12/007" is kept as "P12/007" in typed, while joined goes through "P12/7" to "12/7" with
// type 1.
void TMainForm::btnSzamlszamSearchClick() {
  const QString typed = edSzamlaszam->text().toUpper().trimmed();
  QString joined = typed;
  const int slash = joined.indexOf(QLatin1Char('/'));
  // The part after the slash is turned into a number and back, which drops leading zeros: "12/007"
  // becomes "12/7". A part that is no number becomes 0.
  if (slash >= 0) joined = joined.left(slash) + QString::number(StrToIntDef(joined.mid(slash + 1), 0));
  if (typed.isEmpty()) {
    ShowWarningMessage(QStringLiteral("Adjon meg számlaszámot!"));
    edSzamlaszam->setFocus();
    return;
  }
  // The first letter picks the type, 2 for K and 1 for P, and is cut from joined; a number without
  // either stays type 0.
  int type = 0;
  if (joined.startsWith(QLatin1Char('K'))) {
    type = 2;
    joined.remove(0, 1);
  } else if (joined.startsWith(QLatin1Char('P'))) {
    type = 1;
    joined.remove(0, 1);
  }
  if (!FHandler) return;
  // A failed look-up (a typed text no invoice number can hold among them)
  // finds nothing; the log keeps why.
  const auto logFailure = [this] { Log(QStringLiteral("Invoice search failed: ") + FHandler->LastError()); };
  TInvoiceSearchHit hit;
  if (!FHandler->InvoiceSearch().FindIssuedInvoice(type, joined, typed, hit)) logFailure();
  // The number decides, not the function's answer, so a failed query and a query without a match
  // both go on to the incoming invoices.
  if (!hit.number.isEmpty()) {
    Log(QStringLiteral("Invoice found: ") + hit.number + QStringLiteral(" ") + hit.date);
    if (FLocateInvoice) FLocateInvoice(hit.number, type, hit.date);
    return;
  }
  bool incoming = false;
  if (!FHandler->InvoiceSearch().FindIncomingInvoice(joined, incoming)) logFailure();
  if (incoming) {
    Log(QStringLiteral("Incoming invoice found: ") + joined);
    if (FLocateIncoming) FLocateIncoming(joined);
    return;
  }
  ShowWarningMessage(QStringLiteral("Ilyen számú számlát nem találok!"));
  edSzamlaszam->setFocus();
}

// Moves all windows to the top left corner and shrinks those that do not fit, with 10 px to spare.
// In an area of 1000 x 600, a window of 1200 x 400 becomes 990 x 400; a smaller one keeps its
// size.
void TMainForm::ArrangeChildWindows() {
  const int maxHeight = mdiArea->height() - 10;
  const int maxWidth = mdiArea->width() - 10;
  for (QMdiSubWindow* w : mdiArea->subWindowList()) {
    w->move(0, 0);
    w->resize(qMin(w->width(), maxWidth), qMin(w->height(), maxHeight));
  }
}

void TMainForm::MoveToMouse(const QPoint& mouse) {
  const QRect screen = this->screen() ? this->screen()->geometry() : QRect(0, 0, 1024, 768);
  // The same 50 px limit as in ApplyMainFormDescriptor, so a mouse at the right or bottom edge
  // does not pull the window out of sight.
  move(qBound(0, mouse.x(), qMax(0, screen.width() - 50)), qBound(0, mouse.y(), qMax(0, screen.height() - 50)));
}

void TMainForm::DeleteAllInvoicesClick() {
  if (!AskYesNoLines({QStringLiteral("Figyelem!"), QString(), QStringLiteral("Az összes számla törlésre kerül a rendszerből!"),
                      QString(), QStringLiteral("Biztosan folytatja?")}))
    return;
  if (FHandler) FHandler->AdminData().DeleteAllInvoices();
}

void TMainForm::EInvoiceTestMailClick() {
  if (!FHandler) return;
  // Never "sent" over a message that did not reach the outbox.
  if (!FHandler->MailQueue().SendEInvoiceTestMail()) {
    ShowErrorMessage(QStringLiteral("A távszámla teszt levél nem került a kimenő levelek közé!"));
    return;
  }
  ShowInfoMessage(QStringLiteral("Távszámla teszt elküldve az ") + FHandler->DataContext().Config().MakerTestAddress() +
                  QStringLiteral(" címre!"));
}

// Work windows are stored as plain widgets, so the cast finds the one that offers this interface.
// A closed window is a null pointer in the map, the cast of it is null too, and the loop passes
// over it.
TAutoInvoicingWindow* TMainForm::AutoInvoicingWindow() const {
  for (const QPointer<QWidget>& w : FWorkWindows)
    if (auto* autoInv = dynamic_cast<TAutoInvoicingWindow*>(w.data())) return autoInv;
  return nullptr;
}

// A setting other than 0 locks the editing of settlements; without settings it is not locked.
// HasEntryAction and RunEntry both ask here, so the entry stays clickable and answers with the
// refusal.
bool TMainForm::CityEditingRefused() const {
  TSystemSettings* s = SettingsOf(FHandler.get());
  return s && s->GetSetting(QStringLiteral("isp_name_id")).AsInteger() != 0;
}

void TMainForm::CACHEtrlse1Click() {
  TAutoInvoicingWindow* autoInv = AutoInvoicingWindow();
  // 0 stands for all administrators. It comes from a negative selection as well as from having no
  // invoicing window open, and the check below then lets only a maker support user go on.
  const int user = autoInv ? qMax(0, autoInv->GetSelectedUser()) : 0;
  if (user == 0 && !IsMakerSupportUser()) {
    ShowErrorMessage(QStringLiteral("Nem törölheti az összes számlát az előnézeti listából!"));
    return;
  }
  if (!AskYesNoLines({QStringLiteral("Figyelem!"), QString(),
                      QStringLiteral("A fent kiválasztott adminisztrátor által generált összes, de még nem "
                                     "véglegesített számla törlésére készül!"),
                      QString(), QStringLiteral("Biztosan folytatja?")}))
    return;
  if (!FHandler) return;
  // The cache can be generated again; a missing point is logged, not a stop.
  if (!FHandler->AdminData().AddRestorePoint(QStringLiteral("Cache törlés előtti állapot")))
    Log(QStringLiteral("Restore point before clearing the cache failed: ") + FHandler->LastError());
  // One transaction: on failure every cached invoice and its marks stay.
  if (!FHandler->InvoiceCache().ClearInvoiceCache(user)) {
    ShowErrorMessage(QStringLiteral("Hiba történt a generált számlák törlésekor!"));
    return;
  }
  // Written only after the cache was really cleared, with the administrator's number, 0 for all,
  // so the log does not record an attempt that failed.
  FHandler->WriteAppLog(QStringLiteral("cache cleared (") + QString::number(user) + QStringLiteral(")"),
                        QStringLiteral("operation"));
  // The window may have closed while the question was open.
  if ((autoInv = AutoInvoicingWindow())) autoInv->ShowGenerationPage();
}

void TMainForm::ShowHelp() {
  // Made at the first request and kept, so later calls bring the same window back; as a child of
  // this window it is deleted with it.
  if (!FHelpForm) FHelpForm = new THelpForm(this);
  FHelpForm->show();
  FHelpForm->raise();
  FHelpForm->activateWindow();
}

void TMainForm::ShowAbout() {
  if (!FAboutForm) FAboutForm = new TAboutForm(this);
  FAboutForm->exec();
}

void TMainForm::ShowRights() {
  // Built anew for each showing, so it is given the settings that hold at this moment.
  TRightsForm form(SettingsOf(FHandler.get()), this);
  form.exec();
}

// ---------------------------------------------------------------- timers and messages

void TMainForm::AppActivate() {
  // Handling events and raising a window below can bring another activation signal; without this
  // guard the function would enter itself again.
  if (FActivating) return;
  FActivating = true;
  QCoreApplication::processEvents();
  if (QWidget* active = QApplication::activeWindow()) {
    active->show();
    active->raise();
  }
  QCoreApplication::processEvents();
  FActivating = false;
}

void TMainForm::StartWatchdog() {
  MySQLTestTimer->start();
  // Starting the watch again restarts the timer but must not add a second hook, since FLostHook
  // can hold just one for the destructor to remove.
  if (!FHandler || FLostHook) return;
  FLostHook = FHandler->AddConnectionLostHook([this] {
    // The loss is already known here, so the poll stops and does not report it once more.
    MySQLTestTimer->stop();
    emit ConnectionLost();
  });
}

void TMainForm::MySQLTestTimerTimer() {
  // The timer rests while the connection is tested, so a slow test cannot overlap the next one.
  // After a loss it is not started again.
  MySQLTestTimer->stop();
  if (FHandler && FHandler->ConnectionLostNow()) {
    Log(QStringLiteral("Connection lost"));
    emit ConnectionLost();
    return;
  }
  MySQLTestTimer->start();
}

void TMainForm::WMConnectionLost() {
  if (FConnectionLostShown) return;
  // While a TConnectionLossHold exists the loss is only noted; the last hold to go emits the
  // signal again and this function then runs in full.
  if (FLossHolds > 0) {
    FLossWaiting = true;
    return;
  }
  // Set before the message box, whose event loop could deliver a second queued loss signal and
  // open another box on top.
  FConnectionLostShown = true;
  ShowErrorMessage(QStringLiteral("Az adatbázis kiszolgálóval megszakadt a kapcsolat, ezért a program most bezárul!"));
  close();
  RequestProgramEnd(0);
}

// Holds back the closing of the program for as long as the object lives. Made without a main
// window, it does nothing.
TConnectionLossHold::TConnectionLossHold() : FMain(MainForm()) {
  if (FMain) ++FMain->FLossHolds;
}

TConnectionLossHold::~TConnectionLossHold() {
  // Holds can be nested: with two of them, the first to go takes the count from 2 to 1 and
  // returns, and the second takes it to 0 and passes on a loss noted meanwhile.
  if (!FMain || --FMain->FLossHolds > 0 || !FMain->FLossWaiting) return;
  FMain->FLossWaiting = false;
  // The connection is queued, so the code that owned the hold finishes before the message appears.
  emit FMain->ConnectionLost();
}

void TMainForm::WMHalt() {
  Log(QStringLiteral("Halt"));
  RequestProgramEnd(123);
}

void TMainForm::ShowNews() {
  if (!FHandler || FNewsForm) return;
  bool somethingNew = false;
  TRowList rows = FHandler->AdminData().LoadNews(FHandler->Settings().UserId(), somethingNew);
  if (rows.empty()) return;
  // Kept past this function because NewsClosed needs the same rows to store their state when the
  // window closes.
  FNewsList = std::move(rows);
  QString html;
  FHandler->AdminData().FormatNewsList(FNewsList, html);
  FNewsForm = new TNewsForm(this);
  FNewsForm->ShowNews(html, somethingNew, [this](bool closed) { NewsClosed(closed); });
  KeepBelowSearchBar(FNewsForm);
  FNewsForm->setFocus();
}

// Moves a window down and not up: with the search bar ending at 130 on the screen, a frame whose
// top is at 100 goes to 130, and one at 200 stays. Compared in screen coordinates, since the
// window is not placed inside the bar's parent.
void TMainForm::KeepBelowSearchBar(QWidget* window) const {
  if (!window || !pSearch->isVisible()) return;
  const int below = pSearch->mapToGlobal(QPoint(0, pSearch->height())).y();
  const QRect frame = window->frameGeometry();
  if (frame.top() < below) window->move(frame.left(), below);
}

void TMainForm::NewsClosed(bool closeForGood) {
  if (FHandler) FHandler->AdminData().SetNewsState(closeForGood, FNewsList);
  FNewsList.clear();
}

// Marks the session as a printing house's when the user belongs to one. A failed look-up or an id
// of 0 leaves the settings as they were.
void TMainForm::LoadPrintHouseUser() {
  if (!FHandler) return;
  TSystemSettings& s = FHandler->Settings();
  if (s.UserId() <= 0) return;
  int id = 0;
  if (FHandler->NyomdaData().PrintHouseUserOf(s.UserId(), id) && id > 0) s.SetPrintHouseUser(id);
}

// ---------------------------------------------------------------- typed input and closing

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  // The filter sees the events of the whole application, so keys meant for other windows and
  // dialogs have to be let through here.
  if (event->type() == QEvent::KeyPress && isActiveWindow() && (watched == this || isAncestorOf(qobject_cast<QWidget*>(watched)))) {
    auto* key = static_cast<QKeyEvent*>(event);
    // True swallows the key, so a digit collected by FormShortCut does not also reach the focused
    // widget.
    if (FormShortCut(key->key(), key->modifiers(), key->text())) return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

bool TMainForm::FormShortCut(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  // Scanned invoice codes arrive as typed digits while nothing else is open.
  if (!mdiArea->subWindowList().isEmpty() || pSearch->isVisible()) return false;
  // Enter ends a code and hands it over. Both buffers are emptied even when there was no code, so
  // a half-typed Alt sequence cannot leak into the next one.
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    if (!FScanBuffer.isEmpty()) {
      if (FOpenByBarcode) FOpenByBarcode(FScanBuffer);
    }
    FScanBuffer.clear();
    FAltCodeBuffer.clear();
    return true;
  }
  if (key < Qt::Key_0 || key > Qt::Key_9) return false;
  // With Alt held the key may come without text, so the digit is then worked out from the key
  // code: Key_5 gives '5'.
  const QChar digit = text.isEmpty() ? QChar('0' + (key - Qt::Key_0)) : text[0];
  // Digits typed with Alt are character codes of three digits. Alt with 0, 6 and 5 collects "065",
  // which is 65 and adds "A" to the scan buffer; plain digits are added as they are.
  if (modifiers & Qt::AltModifier) {
    FAltCodeBuffer += digit;
    if (FAltCodeBuffer.size() == 3) {
      FScanBuffer += QChar(FAltCodeBuffer.toInt());
      FAltCodeBuffer.clear();
    }
  } else {
    FScanBuffer += digit;
  }
  return true;
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // close() can be called more than once, by the exit entry and by a lost connection for instance,
  // and FormClose may run only the first time.
  if (!FClosed) {
    FClosed = true;
    FormClose();
  }
  event->accept();
}

}  // namespace ledvik
