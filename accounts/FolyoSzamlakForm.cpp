/*
 * Lists the clients with their balances and opens one client's account on a second page of the
 * same window. LoadList reads the clients, then LoadSideLists the balances, pay modes, status
 * flags and payer ids keyed by client id; DropFilteredRows applies the check boxes, and CellText,
 * RowColour, CompareRows and the search draw on those lists. Entry points such as LocateInvoice,
 * OpenClient and OpenByBarcode leave a client in FLocatedClientId when it has to be loaded first,
 * and LoadList opens it once its rows are in place.
 */
#include "accounts/FolyoSzamlakForm.h"

#include "accounts/AccountInvoiceActions.h"
#include "accounts/AccountOutputs.h"

#include <charconv>
#include <future>
#include <initializer_list>
#include <system_error>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "accounts/AccountPayments.h"
#include "core/Basics.h"
#include "core/InstallConfig.h"
#include "core/MessageBoxes.h"
#include "core/Rights.h"
#include "core/SystemSettings.h"
#include "core/TextUtils.h"
#include "core/Vocabulary.h"
#include "core/WaitWindows.h"
#include "core/db/RowAccess.h"
#include "data/MySQLHandler.h"
#include "data/PartnerDataObject.h"
#include "data/accounts/Receivables.h"
#include "data/payments/Payments.h"
#include "ui/CellLines.h"
#include "ui/MainForm.h"
#include "ui/UserValues.h"
#include "ui/VclCompat.h"

namespace ledvik {

namespace {

namespace col = folyo_client_col;
// The open window, null when there is none. Both an accepted close and the destructor clear it,
// each only if it still points to that same window.
TFolyoSzamlakForm* g_accounts = nullptr;

const QString kLoadAllKey = QStringLiteral("FolyoSzamlak_LoadAllCheckbox");
const QString kCaption = QStringLiteral("Folyószámlák");
const QString kBreak = QStringLiteral("\r\n");

const QColor kGrey(0x80, 0x80, 0x80), kBlue(0, 0, 0xFF), kOrange(0xCC, 0x77, 0x00), kRed(0xFF, 0, 0);

// An empty stored value gives the fallback; "1" and "true" in any letter case give true, and any
// other text gives false.
bool ReadBool(const QString& key, bool fallback) {
  const QString v = ReadUserValue(key);
  return v.isEmpty() ? fallback : v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

int IdOf(const TMySQLRow* row) { return IntAt(row, col::kId); }

// The overdue column's figure: a negative opening amount counts as overdue.
int OverdueOf(const TFolyoSzamlaEgyenleg* b) {
  if (!b) return 0;
  // Subtracting the negative opening amount adds its size: an opening of -5000 with 2000 overdue
  // gives 7000. An opening of zero or more leaves the overdue sum as it is, and a client without a
  // balance counts as 0.
  return b->FOpening < 0 ? b->FOverdueSum - b->FOpening : b->FOverdueSum;
}

}  // namespace

TFolyoSzamlakForm* FolyoSzamlakForm() { return g_accounts; }

// One flag for the whole program, handed out by reference so that callers can write it too. It
// starts as true; the constructor and FormShowHandler set it from the settings, and Ctrl+Alt+D
// flips it.
bool& PayInRollBackEnabled() {
  static bool enabled = true;
  return enabled;
}

// --- rules of the list ---------------------------------------------------------

void ParsePayInNumber(const QString& text, int& year, int& serial) {
  // Both results start at 0 and stay 0 for text that has no slash and fewer than five characters.
  // Without a slash the first four characters are the year and the rest is the serial: "202412345"
  // gives 2024 and 12345.
  year = serial = 0;
  if (text.contains(u'/')) {
    ParseYearSerial(text, year, serial);
  } else if (text.size() >= 5) {
    year = StrToIntDef(text.left(4), 0);
    serial = StrToIntDef(text.mid(4), 0);
  }
}

// The first four characters are the year and up to ten after them the serial; anything beyond the
// fourteenth is ignored. False means only that the text is too short: characters that are not
// digits still return true, with 0 for the part they spoil.
bool ParseBarcode(const QString& text, int& year, int& serial) {
  year = serial = 0;
  if (text.size() < 10) return false;
  year = StrToIntDef(text.left(4), 0);
  serial = StrToIntDef(text.mid(4, 10), 0);
  return true;
}

QString ClientNoteText(const QString& states, const QString& omitFlags, const QString& einvoiceFlags) {
  static const QString texts[] = {QString(),
                                  QStringLiteral("Kikapcsolt"),
                                  QStringLiteral("Szüneteltetés"),
                                  QStringLiteral("Fizetési felszólítás (azonnal)"),
                                  QStringLiteral("Fizetési felszólítás (spam)"),
                                  QStringLiteral("Fizetési felszólítás (türelmi idő)")};
  // Marking the codes first removes duplicates and fixes the order: states with the codes 3, 1 and
  // 3 give two lines, that of code 1 first. Codes outside 1 to 5 add nothing, and index 0 is there
  // only so that a code can be used as the index.
  bool seen[6] = {};
  for (const QString& state : states.split(u',')) {
    const int code = LocationStatusCode(state.trimmed());
    if (code >= 1 && code <= 5) seen[code] = true;
  }
  QString note;
  for (int code = 1; code <= 5; ++code)
    if (seen[code]) note += texts[code] + kBreak;
  // A list over several contracts never reads as one integer, as the design has it.
  if (StrToIntDef(omitFlags, 0) > 0) note += QStringLiteral("Számlázás felfüggesztve.") + kBreak;
  // The same reading as for the omit flags: a single "1" adds the line, while a list such as "1,1"
  // falls back to 0 and adds none.
  if (StrToIntDef(einvoiceFlags, 0) > 0) note += QStringLiteral("Távszámlás.") + kBreak;
  return note;
}

// --- construction ----------------------------------------------------------------

TFolyoSzamlakForm::TFolyoSzamlakForm(TMySQLHandler& handler, QWidget* parent)
    : TAncientListForm(QStringLiteral("FolyoSzamlakForm"), parent), FHandler(handler) {
  g_accounts = this;
  setWindowTitle(kCaption);
  setMinimumSize(770, 600);
  resize(1000, 640);
  // Builds the list page before AccountPage exists, although the handlers it connects use
  // AccountPage. They run only on a page change or a timer tick, so nothing in between may switch
  // the page or let events through.
  BuildListPage();
  Panel1->hide();  // the base's OK and Cancel have no use on an account
  auto* dataLayout = new QVBoxLayout(Panel2);
  dataLayout->setContentsMargins(0, 0, 0, 0);
  AccountPage = new TFolyoSzamlakPage(*this, FHandler);
  dataLayout->addWidget(AccountPage);
  FOutputs = std::make_unique<TAccountOutputs>(*this, FHandler);
  FPaymentActions = new TAccountPayments(*this, FHandler);
  FInvoiceActions = new TAccountInvoiceActions(*this, FHandler);
  PayInRollBackEnabled() = !FHandler.Settings().GetSetting(QStringLiteral("hide_payin_out_option")).AsBoolean();
}

TFolyoSzamlakForm::~TFolyoSzamlakForm() {
  if (g_accounts == this) g_accounts = nullptr;
}

void TFolyoSzamlakForm::BuildListPage() {
  // No column names a row field (each has -1), because the texts come from CellText through
  // GetCellText. The order here has to match the c... column constants that CellText, CompareRows
  // and MakeSearchTexts use.
  SetColumnTable({
      {QStringLiteral("Azonosító"), -1, {}, TSortKind::Number, 80},
      {QStringLiteral("Ügyfél neve"), -1, {}, TSortKind::Text, 170},
      {QStringLiteral("Ügyfél elérhetőség"), -1, {}, TSortKind::Text, 210},
      {QStringLiteral("Adószám/Szem. ig. sz."), -1, {}, TSortKind::Text, 110},
      {QStringLiteral("Kapcsolattartó"), -1, {}, TSortKind::Text, 190},
      {QStringLiteral("Egyenleg"), -1, {}, TSortKind::Number, 80},
      {QStringLiteral("Lejárt tartozás"), -1, {}, TSortKind::Number, 90},
      {QStringLiteral("Megjegyzés"), -1, {}, TSortKind::Text, 200},
      {QStringLiteral("Partner kód"), -1, {}, TSortKind::Text, 80},
      {QStringLiteral("NodREL kód"), -1, {}, TSortKind::Text, 80},
      {QStringLiteral("Bankszámlaszám"), -1, {}, TSortKind::Text, 160},
      {QStringLiteral("Szerződésszámok"), -1, {}, TSortKind::Text, 150},
  });
  ListHeader().SetColumnVisible(cId, true);
  // Multi-line cells in the row's colour; rows are 54 pixels high.
  vsList->setItemDelegate(new TLinesCellDelegate(vsList, 54, [this](const QModelIndex& index, const QStyleOptionViewItem& option) {
    const TMySQLRow* row = RowOfNode(index);
    return TCellLook{option.state & QStyle::State_Selected ? VclColor(clSkyBlue) : option.palette.color(QPalette::Base),
                     row ? RowColour(row) : option.palette.color(QPalette::Text)};
  }));

  // The filter panel of the base, laid out anew for this window's switches.
  delete pnShowDeleted->layout();
  auto* grid = new QGridLayout(pnShowDeleted);
  grid->setContentsMargins(4, 2, 4, 2);
  grid->setVerticalSpacing(1);
  const auto square = [this](const QColor& colour, const QString& text) {
    // The label is rich text, because the coloured square needs a span; the caption is therefore
    // escaped so that it shows as plain text.
    auto* label = new QLabel(QStringLiteral("<span style=\"color:%1\">&#9632;</span> %2")
                                 .arg(colour.name(), text.toHtmlEscaped()),
                             pnShowDeleted);
    return label;
  };
  auto* legend = new QHBoxLayout;
  legend->setSpacing(14);
  legend->addWidget(new QLabel(QStringLiteral("Számla kiegyenlítés:"), pnShowDeleted));
  legend->addWidget(square(kBlue, QStringLiteral("Pozitív egyenleg")));
  legend->addWidget(square(kRed, QStringLiteral("Fizetési határidőt túllépte")));
  legend->addWidget(square(kOrange, QStringLiteral("Részben kiegyenlített számla")));
  legend->addStretch(1);
  grid->addLayout(legend, 0, 0, 1, 4);
  const auto check = [this](const char* name, const QString& text) {
    auto* box = new QCheckBox(text, pnShowDeleted);
    box->setObjectName(QString::fromLatin1(name));
    return box;
  };
  // The base's check box gets another meaning here: ticked, it keeps only clients with an overdue
  // invoice. Deleted clients are governed by chkShowDeletedUsers, which LoadList passes to the
  // read.
  chkShowDeleted->setText(QStringLiteral("CSAK a fizetési határidőt túllépők"));
  chkShowDeletedUsers = check("chkShowDeletedUsers", QStringLiteral("Törölt ügyfelek is"));
  chkShowPartialOrOverPay =
      check("chkShowPartialOrOverPay", QStringLiteral("CSAK pozitív egyenleg, részleges befizetés, kifizetésre vár"));
  chkLeastOneInv = check("chkLeastOneInv", QStringLiteral("CSAK számlával rendelkező partnerek"));
  chkLejart = check("chkLejart", QStringLiteral("Lejárt tartozás"));
  edLejartNap = new QSpinBox(pnShowDeleted);
  edLejartNap->setObjectName(QStringLiteral("edLejartNap"));
  edLejartNap->setRange(0, 9999);
  edLejartNap->setValue(0);
  cbFizMod = new QComboBox(pnShowDeleted);
  cbFizMod->setObjectName(QStringLiteral("cbFizMod"));
  // The order matters: DropFilteredRows takes the index as the pay mode, except that the third
  // entry, index 2, stands for mode 3. A new entry needs its own mapping there.
  cbFizMod->addItems({QStringLiteral("Átutalás"), QStringLiteral("Csekk"), QStringLiteral("Csop. besz.")});
  cbFizMod->setCurrentIndex(0);
  edPayIn = new QLineEdit(pnShowDeleted);
  edPayIn->setObjectName(QStringLiteral("edPayIn"));
  edPayIn->setPlaceholderText(QStringLiteral("Gyors befizetés: számlaszám"));
  edPayIn->setMaximumWidth(180);
  chkLoadAll = check("chkLoadAll", QStringLiteral("TELJES LISTA"));
  QFont bold = chkLoadAll->font();
  bold.setBold(true);
  chkLoadAll->setFont(bold);
  auto* overdue = new QHBoxLayout;
  overdue->addWidget(chkLejart);
  overdue->addWidget(edLejartNap);
  overdue->addWidget(new QLabel(QStringLiteral("napja"), pnShowDeleted));
  overdue->addWidget(cbFizMod);
  overdue->addStretch(1);
  grid->addWidget(chkShowDeleted, 1, 0);
  grid->addWidget(chkShowDeletedUsers, 1, 1);
  grid->addWidget(chkLeastOneInv, 1, 2);
  grid->addWidget(chkLoadAll, 1, 3, Qt::AlignRight);
  grid->addWidget(chkShowPartialOrOverPay, 2, 0, 1, 2);
  grid->addLayout(overdue, 2, 2);
  grid->addWidget(edPayIn, 2, 3, Qt::AlignRight);

  // In no layout: it floats over the window, and LoadList centres, shows and hides it.
  pStartFilter = new QLabel(QStringLiteral("Kezdjen el gépelni a szűrt lista betöltéséhez..."), this);
  pStartFilter->setObjectName(QStringLiteral("pStartFilter"));
  pStartFilter->setAlignment(Qt::AlignCenter);
  pStartFilter->setAutoFillBackground(true);
  pStartFilter->setFrameShape(QFrame::Box);
  pStartFilter->setStyleSheet(QStringLiteral("background: white; font-weight: bold; font-size: 14px;"));
  pStartFilter->resize(380, 60);
  pStartFilter->hide();

  tReload = new QTimer(this);
  tReload->setObjectName(QStringLiteral("tReload"));
  tReload->setInterval(500);
  tReload->setSingleShot(true);

  // The list menu: a read-only window opens accounts, it makes and deletes nothing.
  miNewItem->setVisible(false);
  miNewItem->setEnabled(false);
  miDeleteItem->setVisible(false);
  miDeleteItem->setEnabled(false);
  miEditItem->setText(QStringLiteral("Megtekint..."));
  pmList->setDefaultAction(miEditItem);
  miKintlevosegKivonatok = pmList->addAction(QStringLiteral("Kintlévőség kivonatok nyomtatása..."));
  miKintlevosegKivonatok->setObjectName(QStringLiteral("miKintlevosegKivonatok"));
  miEgyenlegExport = pmList->addAction(QStringLiteral("Folyószámla egyenleg lista export..."));
  miEgyenlegExport->setObjectName(QStringLiteral("miEgyenlegExport"));
  miNodREL = pmList->addAction(QStringLiteral("NodREL előfizető adatlap megnyitása..."));
  miNodREL->setObjectName(QStringLiteral("miNodREL"));

  auto* rollBackKey = new QAction(this);
  rollBackKey->setObjectName(QStringLiteral("acPayInRollBackKey"));
  rollBackKey->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D));
  rollBackKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // The action is in no menu, so it has to be added to the window itself for its shortcut to work.
  addAction(rollBackKey);

  // The base's tick shows a status line of its own; this window's replaces it.
  disconnect(ControlHandlerTimer, &QTimer::timeout, this, &TAncientListForm::ControlHandlerTimerTimer);
  connect(ControlHandlerTimer, &QTimer::timeout, this, &TFolyoSzamlakForm::ControlHandlerTick);
  connect(rollBackKey, &QAction::triggered, this, &TFolyoSzamlakForm::FormShortCutCtrlAltD);
  for (QCheckBox* box : {chkShowDeletedUsers, chkShowPartialOrOverPay, chkLeastOneInv, chkLejart})
    connect(box, &QCheckBox::clicked, this, &TAncientListForm::chkShowDeletedClick);
  // Connected to clicked, which a setChecked call does not emit, so restoring the stored state in
  // FormShowHandler starts no load. The spin box and the combo box do signal changes made by code,
  // but their initial values are set before these connections.
  connect(chkLoadAll, &QCheckBox::clicked, this, &TFolyoSzamlakForm::chkLoadAllClick);
  connect(edLejartNap, &QSpinBox::valueChanged, this, &TFolyoSzamlakForm::edLejartNapChange);
  connect(cbFizMod, &QComboBox::currentIndexChanged, this, &TFolyoSzamlakForm::edLejartNapChange);
  connect(tReload, &QTimer::timeout, this, &TFolyoSzamlakForm::tReloadTimer);
  connect(edPayIn, &QLineEdit::returnPressed, this, &TFolyoSzamlakForm::edPayInKeyDown);
  connect(miNodREL, &QAction::triggered, this, &TFolyoSzamlakForm::miNodRELClick);
  // Turns page changes into exactly one tsDataShow on entering the account page and one tsDataHide
  // on leaving it. FPageShown remembers which came last, so a change that does not cross between
  // the two states calls neither.
  connect(PageControl1, &QStackedWidget::currentChanged, this, [this](int) {
    const bool data = PageControl1->currentWidget() == tsData;
    if (data && !FPageShown) {
      FPageShown = true;
      AccountPage->tsDataShow();
    } else if (!data && FPageShown) {
      FPageShown = false;
      AccountPage->tsDataHide();
      setWindowTitle(kCaption);  // tsListShow
    }
  });
}

// --- window life ---------------------------------------------------------------------

void TFolyoSzamlakForm::showEvent(QShowEvent* event) {
  // A spontaneous show comes from the window system, for example when a minimised window is
  // restored. Together with the property this lets FormShowHandler run once in the window's life,
  // after the base has handled the event.
  const bool first = !event->spontaneous() && !property("ledvikShown").toBool();
  TAncientListForm::showEvent(event);
  if (!first) return;
  setProperty("ledvikShown", true);
  FormShowHandler();
}

bool TFolyoSzamlakForm::IsSupportUser() const { return IsMakerSupportUser(FHandler.Settings().UserName()); }

void TFolyoSzamlakForm::FormShowHandler() {
  chkLoadAll->setChecked(ReadBool(kLoadAllKey, true));
  const bool support = IsSupportUser();
  AccountPage->btnKorrekcioJavitas->setVisible(support);
  AccountPage->btnKorrekcioJavitas->setEnabled(support);
  FPaymentActions->ApplySupportUser(support);
  AccountPage->pnlHack->setVisible(support);
  pnShowDeleted->setVisible(true);
  // The setting decides again at the first showing, and the flag and the menu item are set
  // together so that they agree. Ctrl+Alt+D can change both afterwards.
  const bool hide = FHandler.Settings().GetSetting(QStringLiteral("hide_payin_out_option")).AsBoolean();
  PayInRollBackEnabled() = !hide;
  AccountPage->miPayInRollBack->setVisible(!hide);
}

void TFolyoSzamlakForm::closeEvent(QCloseEvent* event) {
  // Runs before the base decides, so the check box state is stored even when the close is then
  // refused.
  FormCloseHandler();
  TAncientListForm::closeEvent(event);
  // After an accepted close FolyoSzamlakForm() gives null at once, even if the object lives on for
  // a while. The destructor then finds another value and leaves a window opened meanwhile
  // registered.
  if (event->isAccepted() && g_accounts == this) g_accounts = nullptr;
}

void TFolyoSzamlakForm::FormCloseHandler() {
  WriteUserValue(kLoadAllKey, chkLoadAll->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void TFolyoSzamlakForm::ObserverCallBack(TFormUpdateMessage* message) {
  if (!message) return;
  // Status 1 is left to the base alone. Other messages never reload the list from here; at most
  // they refresh the account page that is open.
  if (message->Status == 1) {
    TAncientListForm::ObserverCallBack(message);
    return;
  }
  // Money booked by another window (the group settlement) may have reached
  // the client whose page is open: the page is read again.
  if (message->Kind == TFormUpdateMessage::mkReLoadList && message->Status == TFormUpdateMessage::msNone &&
      !FBroadcasting && PageControl1->currentWidget() == tsData && FSelectedId > 0)
    AccountPage->tsDataShow();
}

void TFolyoSzamlakForm::ControlHandlerTick() {
  const QString status = QString::number(VisibleRowCount()) + QStringLiteral(" db ügyfél látható a listában.");
  // The message is replaced only when its text has changed, so an idle tick does not redraw the
  // status bar.
  if (sbMain->currentMessage() != status) sbMain->showMessage(status);
  AccountPage->BroughtColourTick();
}

void TFolyoSzamlakForm::FormShortCutCtrlAltD() {
  // Flips the shared flag for the running program only; the stored setting is not written and
  // decides again for the next window.
  PayInRollBackEnabled() = !PayInRollBackEnabled();
  if (PayInRollBackEnabled()) {
    ShowInfoMessage(QStringLiteral("Be/kifizetés visszavonása funkció engedélyezve!"));
    AccountPage->miPayInRollBack->setVisible(true);
  } else {
    ShowInfoMessage(QStringLiteral("Be/kifizetés visszavonása funkció letiltva!"));
    AccountPage->miPayInRollBack->setVisible(false);
  }
}

// --- the list ----------------------------------------------------------------------------

void TFolyoSzamlakForm::LoadList() {
  // A delayed reload still waiting would only repeat this one.
  tReload->stop();
  ShowLoadingPanel(QStringLiteral("Adatok betöltése"));
  FRows.clear();
  RowsChanged();
  // The notes are made from the status flags of one load and must not outlive them: NoteOf would
  // go on returning the old text.
  FNotes.clear();
  const QString search = pSearch->isHidden() ? QString() : edSearch->text();
  const bool loadAll = chkLoadAll->isChecked();
  QStringList failure;
  // In short-list mode nothing is read until there are three characters or a client to locate:
  // "ab" shows the hint, "abc" loads. A hidden search panel counts as an empty search, whatever
  // text it still holds.
  if (!loadAll && search.size() < 3 && FLocatedClientId < 1) {
    FBalances.clear();
    pStartFilter->move(width() / 2 - pStartFilter->width() / 2, height() / 2 - pStartFilter->height() / 2);
    pStartFilter->show();
    pStartFilter->raise();
  } else {
    pStartFilter->hide();
    const FolyoszamlaSettings settings = FolyoszamlaSettingsFrom(FHandler.Settings());
    // A list without its balances would show every client owing nothing:
    // when either read fails the list stays empty and says why.
    if (!Folyoszamlak::LoadClients(FHandler.Connection(), FRows, 0, FLocatedClientId, search, loadAll,
                                   chkShowDeletedUsers->isChecked(), settings)) {
      failure << QStringLiteral("Az ügyfelek listája nem olvasható:");
    } else {
      // The rows' own search texts are made while the server answers the
      // reads beside them; nothing changes the rows until they are done.
      std::future<void> texts;
      try {
        texts = std::async(std::launch::async, [rows = &FRows] {
          // A buffer of its own, because FSearchBuffer is used by the searches on the window's
          // thread.
          QString buffer;
          for (const auto& r : *rows) MakeOwnSearchText(static_cast<TPartnerDataObject&>(*r), buffer);
        });
      } catch (const std::system_error&) {
        // No thread to spare: the first search makes them.
      }
      // When a search or a located client has narrowed the list, the balances and pay modes are
      // read for the loaded clients only; otherwise for all.
      const bool sideLists = LoadSideLists(!search.isEmpty() || FLocatedClientId > 0);
      // The worker walks FRows, so it has to finish before the failure branch below clears them or
      // the filters erase from them. get() also passes on an exception thrown in the worker.
      if (texts.valid()) texts.get();
      if (!sideLists) failure << QStringLiteral("Az ügyfelek egyenlege nem olvasható, a lista nem tölthető be:");
    }
    if (!failure.isEmpty()) {
      failure << FHandler.LastError();
      Log(failure.join(u' '));
      FRows.clear();
      FBalances.clear();
    }
  }
  // The order counts: the filters need the side lists, the view is told once the rows are final,
  // and the focus is set only after sorting. All of it also runs after a failure, on an empty
  // list.
  DropFilteredRows();
  RowsChanged();
  Sort();
  if (FSelectedId >= 0) FocusCurrentRow();
  HideLoadingPanel();
  if (!failure.isEmpty()) {
    ShowErrorLines(failure);
    return;
  }
  // Reached only after a load without failure, so a failed read does not also report the located
  // client as not found. That client then stays noted for the next load.
  OpenLocatedInvoice();
  if (FRows.empty() && !loadAll && search.size() > 2) ShowWarningMessage(QStringLiteral("A keresés nem hozott eredményt!"));
}

// Returns false only when the balances cannot be read. Needs FRows filled first when forLoadedOnly
// is set, since the clients to ask for are taken from it.
bool TFolyoSzamlakForm::LoadSideLists(bool forLoadedOnly) {
  const FolyoszamlaSettings settings = FolyoszamlaSettingsFrom(FHandler.Settings());
  const TRowList* clients = forLoadedOnly ? &FRows : nullptr;
  TMySQLConnection& conn = FHandler.Connection();
  // The lists beside the balances only colour and filter rows: a failed
  // read leaves its list empty; the log keeps why.
  const auto failed = [&](const char* what) {
    Log(QStringLiteral("Loading ") + QString::fromLatin1(what) + QStringLiteral(" failed: ") + conn.LastError());
  };
  // Cleared before the balances are read, so a failure leaves no partly-paid marks from an earlier
  // load.
  FOpenBalanceClients.clear();
  if (!Folyoszamlak::LoadBalances(conn, FBalances, settings, clients)) return false;
  for (const auto& b : FBalances)
    if (b->FPartlyPaid) FOpenBalanceClients.insert(b->FClientId);
  TRowList rows;
  FClientPaymodes.clear();
  if (FHandler.Receivables().LoadClientPaymodes(&rows, clients)) {
    // The first contract's pay mode stands for the client.
    for (const auto& r : rows)
      if (const int id = IntAt(r.get(), client_paymode_col::ClientId); !FClientPaymodes.contains(id))
        FClientPaymodes.insert(id, IntAt(r.get(), client_paymode_col::PayMode));
  } else {
    failed("pay modes");
  }
  rows.clear();
  FStatusFlags.clear();
  if (FHandler.Receivables().LoadClientStatusFlags(&rows)) {
    for (auto& r : rows) {
      const int id = IntAt(r.get(), client_flags_col::ClientId);
      // The map takes over the row. For a client already present try_emplace does not move from r,
      // so the surplus row stays in the local list and is freed with it.
      FStatusFlags.try_emplace(id, std::move(r));  // the first row of a client
    }
  } else {
    failed("status flags");
  }
  rows.clear();
  FPayerIds.clear();
  if (FHandler.Receivables().LoadPayerIds(&rows))
    for (const auto& r : rows) FPayerIds.insert(IntAt(r.get(), kOnlyColumn));
  else
    failed("payer ids");
  return true;
}

// Stands in for a client with no pay mode in FClientPaymodes. If that read failed the list is
// empty, and every client is filtered by this mode.
int TFolyoSzamlakForm::DefaultPayMode() const {
  return FHandler.Settings().GetSetting(QStringLiteral("SzolgFizMod")).AsInteger();
}

void TFolyoSzamlakForm::DropFilteredRows() {
  const QDate today = QDate::currentDate();
  // A day count of 0 is treated as 1, so the filter asks for a due date that has passed by at
  // least a day, not for one falling today.
  const int days = edLejartNap->value() > 0 ? edLejartNap->value() : 1;
  const int wantedMode = cbFizMod->currentIndex() == 2 ? 3 : cbFizMod->currentIndex();
  const int defaultMode = DefaultPayMode();
  // Goes backwards, because erasing a row moves only the rows behind it, which have been tested
  // already.
  for (int i = int(FRows.size()) - 1; i >= 0; --i) {
    const int id = IdOf(FRows[size_t(i)].get());
    const TFolyoSzamlaEgyenleg* b = Folyoszamlak::FindBalance(FBalances, id);
    // Every ticked box must agree, so ticking more can only shorten the list. A client without a
    // balance record fails the two overdue filters, and passes the third only if it is among the
    // partly paid.
    bool keep = true;
    if (chkShowDeleted->isChecked()) keep = keep && b && b->FOverdue;
    if (chkShowPartialOrOverPay->isChecked()) keep = keep && (FOpenBalanceClients.contains(id) || (b && b->FBalance >= 1));
    if (chkLeastOneInv->isChecked()) keep = keep && FPayerIds.contains(id);
    if (chkLejart->isChecked()) {
      // With 7 days asked for, a first due date 10 days ago passes (10 >= 7); with 15 it does not.
      // The overdue sum tested here leaves out the opening amount, unlike the figure in the
      // overdue column.
      const int mode = FClientPaymodes.value(id, defaultMode);
      keep = keep && b && b->FOverdueSum > 0 && b->FFirstDueDate.isValid() &&
             b->FFirstDueDate.daysTo(today) >= days && mode == wantedMode;
    }
    if (!keep) FRows.erase(FRows.begin() + i);
  }
}

void TFolyoSzamlakForm::ApplyFilter() {
  if (!chkLoadAll->isChecked()) {
    const bool searchEmpty = pSearch->isHidden() || edSearch->text().isEmpty();
    // In short-list mode the server is asked when there are no rows yet or the search is empty.
    // Once rows are loaded, further typing only narrows them through the base's filter.
    if (FRows.empty() || searchEmpty) LoadList();
  }
  TAncientListForm::ApplyFilter();
}

void TFolyoSzamlakForm::chkLoadAllClick() {
  LoadList();
  ApplyFilter();
}

void TFolyoSzamlakForm::edLejartNapChange() {
  // Each change starts the half second anew, so stepping through several values ends in one
  // reload. Nothing happens while the overdue box is not ticked, because the value then filters
  // nothing.
  if (chkLejart->isChecked() && edLejartNap->value() > 0) tReload->start();
}

void TFolyoSzamlakForm::tReloadTimer() {
  tReload->stop();
  // The delayed reload takes the same route as a click on one of the filter boxes.
  chkShowDeletedClick();
}

// upperSearch must come in upper case, as the stored texts are upper-cased. The row is cast to
// TPartnerDataObject without a check, so FRows may hold only rows of that type.
bool TFolyoSzamlakForm::MatchesSearch(TMySQLRow* row, const QString& upperSearch) {
  if (upperSearch.isEmpty()) return true;
  // A typed search never holds the line break that ends each cell's text,
  // so it matches the joined texts where it matches one of the cells.
  auto* partner = static_cast<TPartnerDataObject*>(row);
  MakeSearchTexts(*partner);
  return partner->SearchText.contains(upperSearch) || partner->SearchFigures.contains(upperSearch);
}

QString TFolyoSzamlakForm::SearchTextOf(TMySQLRow* row) {
  auto* partner = static_cast<TPartnerDataObject*>(row);
  MakeSearchTexts(*partner);
  return partner->SearchText.ToString() + partner->SearchFigures;
}

namespace {
void AppendNumber(QString& text, int value) {
  // Sixteen characters hold any 32-bit int, whose longest form, -2147483648, takes eleven, so the
  // conversion cannot run out of room and its error code is not looked at.
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  text += QLatin1String(digits, end - digits);
}
}  // namespace

// CellText's texts of the row's own searched columns, each with a line break
// after it, written in place (making each cell's text first cost more than
// the search it serves), and upper-cased. Reads nothing but the row: it runs
// beside the load's later reads.
void TFolyoSzamlakForm::MakeOwnSearchText(TPartnerDataObject& row, QString& buffer) {
  // Read without unpacking the row (it stays packed for the list).
  const auto field = [&row](int column) { return row.Text(column); };
  QString& text = buffer;
  // Emptied without giving up its memory, so one buffer serves a whole run of rows.
  text.resize(0);
  const auto put = [&text](std::initializer_list<QStringView> parts) {
    for (QStringView part : parts) text += part;
  };
  // A zero id leaves the cell's text empty, prefix included, as in CellText; otherwise an id of 42
  // is searchable as "PK42" or "NK42". A change to one of these texts in CellText has to be made
  // here too, or the search stops matching what the list shows.
  const bool pid = IntAt(&row, col::kPid) != 0, nodrel = IdOf(&row) != 0;
  put({field(col::kName), u"\n"});  // cName
  put({field(col::kZip), u" ", field(col::kCity), kBreak, field(col::kAddress), kBreak, u"Telefon: ",
       field(col::kPhone), u"\n"});                   // cContact
  put({field(col::kTaxOrIdNumber), u"\n"});  // cTaxNumber
  put({field(col::kContact), kBreak, u"Telefon: ", field(col::kContactPhone), kBreak, u"Email: ",
       field(col::kContactEmail), u"\n"});  // cContactPerson
  put({pid ? u"PK" : u"", pid ? QStringView(field(col::kPid)) : QStringView(), u"\n"});  // cPid
  put({nodrel ? u"NK" : u"", nodrel ? QStringView(field(col::kId)) : QStringView(), u"\n"});  // cNodrel
  put({field(col::kBankAccount), u"\n", field(col::kContracts), u"\n"});  // cBank, cContracts
  row.SearchText = UpperCased(text);
}

void TFolyoSzamlakForm::MakeSearchTexts(TPartnerDataObject& row) {
  // Empty means not made yet: a finished text always holds its line breaks, even for a row with
  // blank fields. The same goes for SearchFigures, which is at least "0", "0" and an empty note.
  // Both are kept on the row and vanish with it when LoadList reads new rows, so they cannot show
  // old balances.
  if (row.SearchText.isEmpty()) MakeOwnSearchText(row, FSearchBuffer);
  if (!row.SearchFigures.isEmpty()) return;
  // cBalance, cOverdue and cNote, as CellText gives them.
  QString& text = FSearchBuffer;
  text.resize(0);
  const int id = IdOf(&row);
  const TFolyoSzamlaEgyenleg* b = Folyoszamlak::FindBalance(FBalances, id);
  AppendNumber(text, b ? b->FBalance : 0);
  text += u'\n';
  AppendNumber(text, OverdueOf(b));
  text += u'\n';
  text += NoteOf(id);
  text += u'\n';
  row.SearchFigures = UpperCased(text);
}

int TFolyoSzamlakForm::CompareRows(TMySQLRow* row1, TMySQLRow* row2, int column) {
  // The id and the two figures are whole numbers whatever the row: compared
  // as such, without making their texts (sorting the full list compares
  // rows a hundred thousand times).
  if (column == cId || column == cBalance || column == cOverdue) {
    const auto figure = [&](TMySQLRow* row) {
      if (column == cId) return IdOf(row);
      const TFolyoSzamlaEgyenleg* b = Folyoszamlak::FindBalance(FBalances, IdOf(row));
      return column == cBalance ? (b ? b->FBalance : 0) : OverdueOf(b);
    };
    const int x = figure(row1), y = figure(row2);
    // Compared rather than subtracted, since the difference of two large figures of opposite sign
    // could overflow an int.
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  const QString a = CellText(row1, column), b = CellText(row2, column);
  int x = 0, y = 0;
  // Two texts that are both whole numbers are ordered by value, so 9 comes before 10. If either is
  // not, as with "PK9" and "PK10", the order is that of the user's language.
  if (TryStrToInt(a, x) && TryStrToInt(b, y)) return x < y ? -1 : (x > y ? 1 : 0);
  return QString::localeAwareCompare(a, b);
}

QString TFolyoSzamlakForm::GetCellText(TMySQLRow* row, int column) { return CellText(row, column); }

// The text of a cell as it is shown, searched and sorted. A client without a balance record shows
// 0 in both money columns. The contact columns have several lines, which the delegate set in
// BuildListPage draws.
QString TFolyoSzamlakForm::CellText(const TMySQLRow* row, int column) {
  const TFolyoSzamlaEgyenleg* b = nullptr;
  switch (column) {
    case cId: return TextAt(row, col::kId);
    case cName: return TextAt(row, col::kName);
    case cContact:
      return TextAt(row, col::kZip) + u' ' + TextAt(row, col::kCity) + kBreak + TextAt(row, col::kAddress) + kBreak +
             QStringLiteral("Telefon: ") + TextAt(row, col::kPhone);
    case cTaxNumber: return TextAt(row, col::kTaxOrIdNumber);
    case cContactPerson:
      return TextAt(row, col::kContact) + kBreak + QStringLiteral("Telefon: ") + TextAt(row, col::kContactPhone) +
             kBreak + QStringLiteral("Email: ") + TextAt(row, col::kContactEmail);
    case cBalance:
      b = Folyoszamlak::FindBalance(FBalances, IdOf(row));
      return QString::number(b ? b->FBalance : 0);
    case cOverdue:
      return QString::number(OverdueOf(Folyoszamlak::FindBalance(FBalances, IdOf(row))));
    case cNote: return NoteOf(IdOf(row));
    case cPid: return IntAt(row, col::kPid) != 0 ? QStringLiteral("PK") + TextAt(row, col::kPid) : QString();
    case cNodrel: return IdOf(row) != 0 ? QStringLiteral("NK") + TextAt(row, col::kId) : QString();
    case cBank: return TextAt(row, col::kBankAccount);
    case cContracts: return TextAt(row, col::kContracts);
    default: return QString();
  }
}

QString TFolyoSzamlakForm::NoteOf(int clientId) {
  const auto cached = FNotes.constFind(clientId);
  // Looked up with find, so an empty note counts as made and is not built again.
  if (cached != FNotes.cend()) return cached.value();
  QString note;
  const auto flags = FStatusFlags.find(clientId);
  if (flags != FStatusFlags.end()) {
    const TMySQLRow* r = flags->second.get();
    note = ClientNoteText(TextAt(r, client_flags_col::Statuses), TextAt(r, client_flags_col::BillingOmits),
                          TextAt(r, client_flags_col::EInvoices));
    // The finished text replaces the flags row, which is not needed again before the next load.
    // FNotes is therefore the only source afterwards, and clearing it without reading the flags
    // again would lose the notes.
    FStatusFlags.erase(flags);
  }
  FNotes.insert(clientId, note);
  return note;
}

QColor TFolyoSzamlakForm::RowColour(const TMySQLRow* row) const {
  const int id = IdOf(row);
  const TFolyoSzamlaEgyenleg* b = Folyoszamlak::FindBalance(FBalances, id);
  // Later tests overwrite earlier ones, so the order is the ranking: red for overdue, then orange
  // for partly paid, blue for a positive balance, grey for deleted. A deleted client with an
  // overdue invoice is red, not grey.
  QColor colour = palette().color(QPalette::Text);
  if (TextAt(row, col::kStatus) == QLatin1String("deleted")) colour = kGrey;
  if (b && b->FBalance > 0) colour = kBlue;
  if (FOpenBalanceClients.contains(id)) colour = kOrange;
  if (b && b->FOverdue) colour = kRed;
  return colour;
}

// --- the list-window contract -------------------------------------------------------------

void TFolyoSzamlakForm::NewItem() {
  // There is nothing to create here: the command leads back to the list and puts the focus there.
  btnCancelClick();
  vsList->setFocus();
}

bool TFolyoSzamlakForm::DeleteItem(TMySQLRow*) {
  vsList->setFocus();
  return false;
}

void TFolyoSzamlakForm::EditItem(TMySQLRow* row) {
  // Sets only the window title, for example "Folyószámlák [name, tax number, zip city]", leaving
  // out the tax number when it is empty. The account itself is read by tsDataShow when the page
  // changes; a null row brings the plain caption back.
  FIsNew = false;
  if (!row) {
    setWindowTitle(kCaption);
    return;
  }
  const QString tax = TextAt(row, col::kTaxOrIdNumber);
  setWindowTitle(kCaption + QStringLiteral(" [") + TextAt(row, col::kName) +
                 (tax.isEmpty() ? QString() : QStringLiteral(", ") + tax) + QStringLiteral(", ") +
                 TextAt(row, col::kZip) + u' ' + TextAt(row, col::kCity) + u']');
}

// --- quick pay-in and the sibling system's page ---------------------------------------------

void TFolyoSzamlakForm::edPayInKeyDown() {
  const QString typed = edPayIn->text();
  int year = 0, serial = 0;
  ParsePayInNumber(typed, year, serial);
  int result = 0;
  // The serial goes before the year here, the reverse of ParsePayInNumber. Text that cannot be
  // read is passed on as 0 and 0. Both a false return and a result of -1 count as failure.
  const bool ok = FHandler.Payments().RecordPayment(serial, year, result, 0, false, false, QString(), QString(),
                                                    QDate(), QDate(), QString(), 0, 0, false);
  if (!ok || result == -1)
    ShowWaitMsgBox(QStringLiteral("HIBA: ") + kBreak + QStringLiteral("Sikertelen a számla kifizetése! (") + typed +
                       u')',
                   5, false, QStringLiteral("Bezár"));
  BroadcastUpdate(0, 0);  // the receivables window reloads after a pay-in
  // Reloads whether or not the payment was booked, then empties the field and takes the focus back
  // so that the next number can be typed straight away.
  LoadList();
  edPayIn->clear();
  edPayIn->setFocus();
}

void TFolyoSzamlakForm::miNodRELClick() {
  const QModelIndex node = vsList->currentIndex();
  if (!node.isValid()) {
    ShowWarningMessage(QStringLiteral("Jelöljön ki egy folyószámlát!"));
    return;
  }
  const TMySQLRow* row = RowOfNode(node);
  if (!row) {
    ShowWarningMessage(QStringLiteral("Ismeretlen hiba történt."));
    return;
  }
  if (!OpenClientView(IdOf(row))) ShowWarningMessage(QStringLiteral("Sikertelen volt a művelet."));
}

// Uses the client whose account is open, while the menu item above uses the focused list row.
void TFolyoSzamlakForm::btnNodRELClick() {
  if (!OpenClientView(FSelectedId)) ShowWarningMessage(QStringLiteral("Sikertelen volt a művelet."));
}

// --- entry points ---------------------------------------------------------------------------

void TFolyoSzamlakForm::LocateInvoice(int serial, int kind, const QDate& issueDate) {
  // Only notes what to open; ShowLocatedInvoice does the opening. The open account is left and the
  // search cleared first, as a search could hide the payer's row. When no payer is found nothing
  // is noted.
  if (PageControl1->currentWidget() == tsData) btnCancelClick();
  if (!pSearch->isHidden()) ClearSearch();
  const int payer = FHandler.Receivables().FindPayerByInvoice(issueDate.year(), serial, kind);
  if (payer <= 0) return;
  FLocatedClientId = payer;
  FSelectedId = payer;
  FLocatedInvoiceNumber = serial;
  FLocatedInvoiceKind = kind;
  FLocatedInvoiceDate = issueDate;
}

void TFolyoSzamlakForm::ShowLocatedInvoice() {
  // With the full list the payer's row should already be loaded, so it is opened directly. A short
  // list may not hold it, and LoadList then reads the located client even without a search.
  if (chkLoadAll->isChecked())
    OpenLocatedInvoice();
  else
    LoadList();
}

bool TFolyoSzamlakForm::OpenFocusedIf(int clientId) {
  FSelectedId = clientId;
  FocusCurrentRow();
  // The focused row is another client's when this one is not in the list:
  // never open that one.
  const TMySQLRow* row = FocusedRow();
  if (!row || IdOf(row) != clientId) return false;
  miEditItemClick();
  // True only if the account page really came up, so callers can fall back to loading the client.
  return PageControl1->currentWidget() == tsData;
}

void TFolyoSzamlakForm::OpenLocatedInvoice() {
  if (FLocatedClientId <= 0) return;
  const int client = FLocatedClientId;
  // Cleared before opening, so the request is served once: a later LoadList reads the normal list
  // and does not open the account again.
  FLocatedClientId = 0;
  if (!OpenFocusedIf(client)) {
    ShowWarningMessage(QStringLiteral("Az ügyfél nem található a listában!"));
    return;
  }
  // The invoice is selected only after the account page is open. A number of 0, as OpenClient and
  // OpenByBarcode leave it, opens the account without selecting one.
  if (FLocatedInvoiceNumber > 0)
    AccountPage->SelectInvoice(FLocatedInvoiceNumber, FLocatedInvoiceKind, FLocatedInvoiceDate);
  FLocatedInvoiceNumber = 0;
}

void TFolyoSzamlakForm::OpenClient(int clientId) {
  if (PageControl1->currentWidget() == tsData) btnCancelClick();
  if (!pSearch->isHidden()) ClearSearch();
  if (OpenFocusedIf(clientId)) return;
  // Not loaded (a short list, or a filter left it out): load it by itself.
  FLocatedClientId = clientId;
  // Drops an invoice number left from an earlier LocateInvoice, which would otherwise be selected
  // in this client's account.
  FLocatedInvoiceNumber = 0;
  LoadList();
}

void TFolyoSzamlakForm::OpenByBarcode(const QString& text) {
  int year = 0, serial = 0;
  if (!ParseBarcode(text, year, serial)) {
    ShowErrorMessage(QStringLiteral("A beolvasott vonalkód nem megfelelő (") + text + QStringLiteral(")!"));
    return;
  }
  // The lookup uses kind 0. An invoice without a known payer ends the call quietly; only a barcode
  // that is too short brings an error box.
  const int payer = FHandler.Receivables().FindPayerByInvoice(year, serial, 0);
  if (payer <= 0) return;
  if (PageControl1->currentWidget() == tsData) {
    // Leaves the page as it is, so scanning another invoice of the same payer does not close and
    // read the account again.
    if (FSelectedId == payer) return;  // already showing it
    btnCancelClick();
  }
  if (OpenFocusedIf(payer)) return;
  FLocatedClientId = payer;
  FLocatedInvoiceNumber = 0;
  LoadList();
}

// --- outputs (accounts/AccountOutputs.h) ---------------------------------------------------

void TFolyoSzamlakForm::OutputInvoice(int action, bool copy) { FOutputs->OutputInvoice(action, copy); }

bool TFolyoSzamlakForm::OutputStatement(bool outstanding, bool toPdf, bool chequeLayout, bool print, bool byMail) {
  return FOutputs->OutputStatement(outstanding, toPdf, chequeLayout, print, byMail);
}

}  // namespace ledvik
