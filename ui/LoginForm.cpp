/*
 * Login dialog over a list of stored connection profiles, with entry fields that supply the
 * result. FormShow loads fields, layout and profiles from the ini file, and done writes them back
 * however the dialog ends. The profiles live in FProfiles, while the model's rows hold just an
 * index into it, so FillList must run after every change to that list. Focusing a row copies its
 * profile into the fields, unless the code blocks the selection model's signals to protect what
 * the user typed. Sorting and the type-ahead search go through FProxy and leave the order of
 * FProfiles alone.
 */
#include "ui/LoginForm.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSpinBox>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/Basics.h"
#include "core/Constants.h"
#include "core/IniFile.h"
#include "core/InstallConfig.h"
#include "core/Log.h"
#include "core/MessageBoxes.h"
#include "ui/KeyEvents.h"
#include "ui/RowList.h"

namespace ledvik {

namespace {

const QString kSection = QStringLiteral("Application");
// Fallback for the port field when LastPort is missing or is not a number.
constexpr int kDefaultSshPort = 5012;

// The text of the first column, such as "db1:5012"; the search matches against the same text.
QString ServerText(const TUserObject& profile) {
  return profile.server + QLatin1Char(':') + QString::number(profile.port);
}

// The unchecked cast holds because FillList puts nothing but TObjectRow objects into the model.
const TObjectRow& Shown(const TMySQLRow& row) { return static_cast<const TObjectRow&>(row); }

QLabel* FieldLabel(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setBuddy(buddy);
  return label;
}

}  // namespace

TLoginForm::TLoginForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("LoginForm"));
  setMinimumSize(380, 300);
  resize(480, 420);
  // The focused entry field turns sky blue.
  setStyleSheet(QStringLiteral("QLineEdit:focus, QSpinBox:focus { background-color: #A6CAF0; }"));

  // A row stands for a profile, by its index in the owned list.
  const auto profile = [this](const TMySQLRow& r) -> const TUserObject& { return FProfiles[size_t(Shown(r).Index())]; };
  // The cell texts are read from FProfiles at the moment of the call, so a row whose index no
  // longer fits the list must not stay in the model.
  FModel.SetColumns({{QStringLiteral("Szerver címe"), -1, [profile](const TMySQLRow& r) { return ServerText(profile(r)); },
                      TSortKind::Text, 150},
                     {QStringLiteral("Felhasználó"), -1, [profile](const TMySQLRow& r) { return profile(r).userName; },
                      TSortKind::Text, 120},
                     {QStringLiteral("Megjegyzés"), -1, [profile](const TMySQLRow& r) { return profile(r).comment; },
                      TSortKind::Text, 192}});
  TRowTableModel::THooks hooks;
  // The server address as text with equal addresses by port, the others as text.
  hooks.compare = [this, profile](TMySQLRow* a, TMySQLRow* b, int column) {
    if (column != 0) return QString::compare(FModel.ColumnText(a, column), FModel.ColumnText(b, column), Qt::CaseInsensitive);
    // Ports compare as numbers: db1:900 comes before db1:5012, while a comparison of the shown
    // texts would put it after.
    const TUserObject& x = profile(*a);
    const TUserObject& y = profile(*b);
    const int byServer = QString::compare(x.server, y.server, Qt::CaseInsensitive);
    return byServer != 0 ? byServer : (x.port < y.port ? -1 : (y.port < x.port ? 1 : 0));
  };
  FModel.SetHooks(hooks);
  FProxy.SetHooks({[this, profile](TMySQLRow* row, const QString& upper) {
                     return ProfileMatchesSearch(profile(*row), upper);
                   },
                   {}});
  vsList = new QTreeView(this);
  vsList->setObjectName(QStringLiteral("vsList"));
  vsList->setModel(&FProxy);
  MakeRowList(vsList);
  ApplyColumnWidths(vsList, FModel);
  vsList->setSortingEnabled(false);  // the dialog sorts on header clicks itself
  // Both header settings must follow setSortingEnabled(false), which switches them off. Without
  // clickable sections vsListHeaderClick would not be called.
  vsList->header()->setSectionsClickable(true);
  vsList->header()->setSortIndicatorShown(true);
  vsList->setContextMenuPolicy(Qt::CustomContextMenu);
  vsList->installEventFilter(this);

  pmList = new QMenu(this);
  pmList->setObjectName(QStringLiteral("pmList"));
  miDelete = pmList->addAction(QStringLiteral("Törlés"));
  miDelete->setObjectName(QStringLiteral("miDelete"));
  miDeleteAll = pmList->addAction(QStringLiteral("Összes törlése"));
  miDeleteAll->setObjectName(QStringLiteral("miDeleteAll"));

  pSearch = new QWidget(this);
  pSearch->setObjectName(QStringLiteral("pSearch"));
  edSearch = new QLineEdit(pSearch);
  edSearch->setObjectName(QStringLiteral("edSearch"));
  // The field only displays the search text. The keys are typed into the list and collected by
  // vsListKeyDown, so the focus has to stay there.
  edSearch->setReadOnly(true);
  edSearch->setFocusPolicy(Qt::NoFocus);
  auto* searchLayout = new QHBoxLayout(pSearch);
  searchLayout->setContentsMargins(0, 0, 0, 0);
  searchLayout->addWidget(edSearch);
  pSearch->hide();
  tSearch = new QTimer(this);
  tSearch->setObjectName(QStringLiteral("tSearch"));
  // Each search key restarts the interval, so the filter runs after a pause of 300 ms and not once
  // per key. The timer repeats, and tSearchTimer stops it.
  tSearch->setInterval(300);
  tSearch->setSingleShot(false);

  edServerAddress = new QLineEdit(this);
  edServerAddress->setObjectName(QStringLiteral("edServerAddress"));
  edServerAddress->setToolTip(QStringLiteral("Szerver IP-címe vagy neve"));
  edPort = new QSpinBox(this);
  edPort->setObjectName(QStringLiteral("edPort"));
  // setValue clamps to this range, so a stored port of 0 shows as 1 and Choice cannot return a
  // port outside it.
  edPort->setRange(1, 65535);
  edPort->setToolTip(QStringLiteral("Adatbázis szerver ezen a TCP/IP porton érhető el"));
  edUserName = new QLineEdit(this);
  edUserName->setObjectName(QStringLiteral("edUserName"));
  edPassword = new QLineEdit(this);
  edPassword->setObjectName(QStringLiteral("edPassword"));
  edPassword->setEchoMode(QLineEdit::Password);
  edComment = new QLineEdit(this);
  edComment->setObjectName(QStringLiteral("edComment"));
  chkSSL = new QCheckBox(QStringLiteral("Titkosított kapcsolat"), this);
  chkSSL->setObjectName(QStringLiteral("chkSSL"));
  chkSavePassword = new QCheckBox(QStringLiteral("Megjegyzi a jelszót"), this);
  chkSavePassword->setObjectName(QStringLiteral("chkSavePassword"));

  btnLogin = new QPushButton(QStringLiteral("Belépés"), this);
  btnLogin->setObjectName(QStringLiteral("btnLogin"));
  btnLogin->setToolTip(QStringLiteral("Belépés a programba"));
  // Enter in an entry field presses this button. The other two have autoDefault off, so they do
  // not take over that role when they get the focus.
  btnLogin->setDefault(true);
  // The filter sees the mouse press before the clicked signal, in time to record the Shift key for
  // Choice.
  btnLogin->installEventFilter(this);
  btnSave = new QPushButton(QStringLiteral("Mentés"), this);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  btnSave->setToolTip(QStringLiteral("A megadott adatok elmentése profilként későbbi használathoz"));
  btnSave->setAutoDefault(false);
  btnCancel = new QPushButton(QStringLiteral("Mégsem"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setToolTip(QStringLiteral("Kilépés a programból"));
  btnCancel->setAutoDefault(false);

  auto* fields = new QGridLayout;
  fields->addWidget(FieldLabel(QStringLiteral("Szerver címe:"), edServerAddress, this), 0, 0);
  auto* serverRow = new QHBoxLayout;
  serverRow->addWidget(edServerAddress, 1);
  serverRow->addWidget(FieldLabel(QStringLiteral(":"), edPort, this));
  serverRow->addWidget(edPort);
  fields->addLayout(serverRow, 0, 1);
  fields->addWidget(FieldLabel(QStringLiteral("Felhasználó név:"), edUserName, this), 1, 0);
  fields->addWidget(edUserName, 1, 1);
  fields->addWidget(FieldLabel(QStringLiteral("Jelszó:"), edPassword, this), 2, 0);
  fields->addWidget(edPassword, 2, 1);
  fields->addWidget(FieldLabel(QStringLiteral("Megjegyzés:"), edComment, this), 3, 0);
  fields->addWidget(edComment, 3, 1);
  auto* boxes = new QHBoxLayout;
  boxes->addWidget(chkSSL);
  boxes->addWidget(chkSavePassword);
  boxes->addStretch(1);
  fields->addLayout(boxes, 4, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnSave);
  buttons->addStretch(1);
  buttons->addWidget(btnLogin);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(vsList, 1);
  layout->addWidget(pSearch);
  layout->addLayout(fields);
  layout->addLayout(buttons);

  connect(btnLogin, &QPushButton::clicked, this, &TLoginForm::btnLoginClick);
  connect(btnCancel, &QPushButton::clicked, this, &TLoginForm::btnCancelClick);
  connect(btnSave, &QPushButton::clicked, this, &TLoginForm::btnSaveClick);
  connect(miDelete, &QAction::triggered, this, &TLoginForm::miDeleteClick);
  connect(miDeleteAll, &QAction::triggered, this, &TLoginForm::miDeleteAllClick);
  connect(vsList, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { pmList->popup(vsList->viewport()->mapToGlobal(at)); });
  // The selection model exists only since setModel above, so this connection cannot move before
  // it. A later setModel would bring a new selection model and lose the connection.
  connect(vsList->selectionModel(), &QItemSelectionModel::currentChanged, this, &TLoginForm::vsListFocusChanged);
  connect(vsList, &QTreeView::doubleClicked, this, &TLoginForm::vsListDblClick);
  connect(vsList->header(), &QHeaderView::sectionClicked, this, &TLoginForm::vsListHeaderClick);
  connect(tSearch, &QTimer::timeout, this, &TLoginForm::tSearchTimer);

  // Centres the dialog at its initial size. A stored layout applied by FormShow replaces this
  // position.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  Log(QStringLiteral("Form created"));
}

TLoginForm::~TLoginForm() {
  Log(QStringLiteral("Form destroyed"));
  // The view reads the models, which are members and go before the children.
  delete vsList;
}

// Runs the dialog modally. On cancel it returns false and leaves choice as the caller passed it.
bool TLoginForm::Execute(TLoginChoice& choice, QWidget* parent) {
  TLoginForm form(parent);
  if (form.exec() != QDialog::Accepted) return false;
  choice = form.Choice();
  return true;
}

// Reads the entry fields and not the focused profile, so changes typed after picking a profile
// count.
TLoginChoice TLoginForm::Choice() const {
  TLoginChoice choice;
  choice.serverAddress = edServerAddress->text();
  choice.port = edPort->value();
  choice.userName = edUserName->text();
  choice.password = edPassword->text();
  choice.useTunnel = chkSSL->isChecked();
  choice.shiftHeld = FShiftHeld;
  return choice;
}

// Offered as the server address as long as no LastServerAddress is stored; without a configured
// value it is the local machine.
QString TLoginForm::DemoServerAddress() {
  const QString configured = InstallConfig::Current().Value(QStringLiteral("login"), QStringLiteral("demo_server"));
  return configured.isEmpty() ? QStringLiteral("127.0.0.1") : configured;
}

void TLoginForm::Log(const QString& text) const { ledvik::Log(QStringLiteral("<loginform>: ") + text); }

// --- showing and closing ---------------------------------------------------------

void TLoginForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example when a minimized window is
  // restored. Reloading then would overwrite what the user has typed.
  if (!event->spontaneous()) FormShow();
}

// The order matters. The list is emptied first, the layout sets the sort that FillList will use,
// and the password setting is read before a profile is shown. The last used values go into the
// fields before the last profile is selected, so a profile that is found overrides them and they
// stay when none is.
void TLoginForm::FormShow() {
  FShiftHeld = false;
  FProfiles.clear();
  FModel.Rows().clear();
  FModel.Reset();
  ApplyLoginFormDescriptor(ReadIniString(kSection, QStringLiteral("LoginForm_FormDescriptor"), QString()));
  edServerAddress->setText(ReadIniString(kSection, QStringLiteral("LastServerAddress"), DemoServerAddress()));
  edUserName->setText(ReadIniString(kSection, QStringLiteral("LastUserName"), QString()));
  edComment->setText(ReadIniString(kSection, QStringLiteral("LastComment"), QString()));
  edPort->setValue(StrToIntDef(ReadIniString(kSection, QStringLiteral("LastPort"), QString()), kDefaultSshPort));
  edPassword->clear();
  // Any spelling of "yes" in upper or lower case enables saving passwords. Any other value hides
  // and clears the box, and btnSaveClick then stores profiles without a password.
  FSavePasswordEnabled =
      ReadIniString(kSection, QStringLiteral("SavePWEnabled"), QStringLiteral("YES")).compare(
          QStringLiteral("YES"), Qt::CaseInsensitive) == 0;
  chkSavePassword->setVisible(FSavePasswordEnabled);
  chkSavePassword->setEnabled(FSavePasswordEnabled);
  if (!FSavePasswordEnabled) chkSavePassword->setChecked(false);
  FProfiles = ParseUserProfiles(ReadIniString(kSection, QStringLiteral("UserProfiles"), QString()));
  // No profile has index -1, so the list starts without a focused row.
  FillList(-1);
  SelectProfileByIndex(StrToIntDef(ReadIniString(kSection, QStringLiteral("LastLoginIndex"), QString()), -1));
  // A missing key counts as "1" and ticks the box; an unreadable value becomes 0 and clears it.
  chkSSL->setChecked(StrToIntDef(ReadIniString(kSection, QStringLiteral("SSL"), QStringLiteral("1")), 0) == 1);
  setWindowTitle(QStringLiteral("Bejelentkezés [verzió: ") + VersionText() + QLatin1Char(']'));
}

// QDialog sends accept and reject through here, so the state is stored after a cancel as well as
// after a login. FormClose goes first, while the dialog is still on screen with its final
// geometry.
void TLoginForm::done(int result) {
  FormClose();
  QDialog::done(result);
}

// The one place where the profiles are written: those added or deleted in the dialog reach the ini
// file only now, even if the user cancels. The timer is stopped first so that a pending search
// does not run on a closed dialog.
void TLoginForm::FormClose() {
  tSearch->stop();
  WriteIniString(kSection, QStringLiteral("LastUserName"), edUserName->text());
  WriteIniString(kSection, QStringLiteral("LastServerAddress"), edServerAddress->text());
  WriteIniString(kSection, QStringLiteral("LastComment"), edComment->text());
  WriteIniString(kSection, QStringLiteral("LastPort"), QString::number(edPort->value()));
  WriteIniString(kSection, QStringLiteral("LastLoginIndex"), QString::number(SelectedProfileIndex()));
  WriteIniString(kSection, QStringLiteral("SSL"), chkSSL->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
  WriteIniString(kSection, QStringLiteral("UserProfiles"), FormatUserProfiles(FProfiles));
  WriteIniString(kSection, QStringLiteral("LoginForm_FormDescriptor"), GetLoginFormDescriptor());
}

// Eight items: left, top, width, height, two column widths, sort column and direction, for example
// "100,80,480,420,150,120,0,ascending". The width of the third column is not kept.
// ApplyLoginFormDescriptor relies on this count and order.
QString TLoginForm::GetLoginFormDescriptor() const {
  const QRect bounds = geometry();
  return JoinCommaText({QString::number(bounds.left()), QString::number(bounds.top()),
                        QString::number(bounds.width()), QString::number(bounds.height()),
                        QString::number(vsList->columnWidth(0)), QString::number(vsList->columnWidth(1)),
                        QString::number(FSortColumn),
                        FSortAscending ? QStringLiteral("ascending") : QStringLiteral("descending")});
}

void TLoginForm::ApplyLoginFormDescriptor(const QString& text) {
  const QStringList items = SplitCommaText(text);
  // Any other number of items, such as the empty text of a first start, leaves the built-in layout
  // as it is.
  if (items.size() != 8) return;
  // Checked before anything is applied, so a bad sort column rejects the whole text and not just a
  // part of it.
  const int sortColumn = StrToIntDef(items[6], 0);
  if (sortColumn < 0 || sortColumn >= FModel.ColumnCount()) {
    Log(QStringLiteral("EXCEPTION: sort column out of range: ") + items[6]);
    return;
  }
  // Unreadable sizes fall back to 100, which Qt then raises to the dialog's minimum of 380 by 300.
  setGeometry(StrToIntDef(items[0], 0), StrToIntDef(items[1], 0), StrToIntDef(items[2], 100),
              StrToIntDef(items[3], 100));
  vsList->setColumnWidth(0, StrToIntDef(items[4], 50));
  vsList->setColumnWidth(1, StrToIntDef(items[5], 50));
  FSortColumn = sortColumn;
  FSortAscending = items[7] == QLatin1String("ascending");
  // FormShow calls this with an empty list, so here it mainly sets the header arrow; FillList
  // sorts the rows once they exist.
  SortList();
}

// --- buttons ---------------------------------------------------------------------

bool TLoginForm::eventFilter(QObject* watched, QEvent* event) {
  // The press is only observed and still reaches the button. A login by keyboard does not pass
  // here and keeps the value of the last press, or the false set by FormShow.
  if (watched == btnLogin && event->type() == QEvent::MouseButtonPress)
    FShiftHeld = static_cast<QMouseEvent*>(event)->modifiers().testFlag(Qt::ShiftModifier);
  // A result of true swallows the key before the tree view can use it for its own navigation or
  // search.
  if (watched == vsList && event->type() == QEvent::KeyPress) return vsListKeyDown(static_cast<QKeyEvent*>(event));
  return QDialog::eventFilter(watched, event);
}

// Double-click and Enter in the list end here too. A server or user name of spaces alone counts as
// missing, and the dialog stays open after the message.
void TLoginForm::btnLoginClick() {
  if (edServerAddress->text().trimmed().isEmpty()) {
    ShowPrefixedError(QStringLiteral("Nem adott meg szerver címet!"));
    return;
  }
  if (edUserName->text().trimmed().isEmpty()) {
    ShowPrefixedError(QStringLiteral("Nem adott meg felhasználó nevet!"));
    return;
  }
  accept();
}

void TLoginForm::btnCancelClick() { reject(); }

void TLoginForm::btnSaveClick() {
  TUserObject profile;
  profile.userName = edUserName->text();
  if (FSavePasswordEnabled && chkSavePassword->isChecked()) profile.password = edPassword->text();
  profile.comment = edComment->text();
  profile.server = edServerAddress->text();
  profile.port = edPort->value();
  // Always appended, even if an equal profile exists. The indexes of the older profiles stay the
  // same, so the focused one can be found again after the refill.
  FProfiles.push_back(profile);
  FillList(SelectedProfileIndex());
}

void TLoginForm::miDeleteClick() {
  const int index = SelectedProfileIndex();
  if (index < 0) return;
  // Later profiles move down by one: after deleting index 1 of three, the former 2 is 1. The rows
  // still hold the old numbers until FillList rebuilds them.
  FProfiles.erase(FProfiles.begin() + index);
  FillList(-1);
}

void TLoginForm::miDeleteAllClick() {
  FProfiles.clear();
  FillList(-1);
}

// --- the profile list ------------------------------------------------------------

void TLoginForm::FillList(int focusIndex) {
  // Resetting the model and setting the current row would otherwise call vsListFocusChanged and
  // replace the contents of the entry fields.
  const QSignalBlocker quiet(vsList->selectionModel());
  // The rows are changed directly, without notice to the view; Reset below announces the new
  // content.
  FModel.Rows().clear();
  for (int i = 0; i < static_cast<int>(FProfiles.size()); ++i) FModel.Rows().push_back(std::make_unique<TObjectRow>(i));
  FModel.Reset();
  SortList();
  // An index of -1, or of a profile the search hides, gives an invalid node and leaves no row
  // current.
  vsList->setCurrentIndex(NodeOfProfile(focusIndex));
}

// Applies the stored sort state to the proxy and the header arrow together. Setting the arrow does
// not emit sectionClicked, so this does not lead back into vsListHeaderClick.
void TLoginForm::SortList() {
  const Qt::SortOrder order = FSortAscending ? Qt::AscendingOrder : Qt::DescendingOrder;
  FProxy.sort(FSortColumn, order);
  vsList->header()->setSortIndicator(FSortColumn, order);
}

// Walks the rows the proxy shows, as sorting and search make their positions differ from the
// profile indexes. A profile filtered out gives an invalid node.
QModelIndex TLoginForm::NodeOfProfile(int index) const {
  for (int row = 0; row < FProxy.rowCount(); ++row) {
    const QModelIndex node = FProxy.index(row, 0);
    const TMySQLRow* shown = FProxy.RowOf(node);
    if (shown && Shown(*shown).Index() == index) return node;
  }
  return {};
}

// Index into FProfiles, not the row position in the view; -1 when no row is current.
int TLoginForm::SelectedProfileIndex() const {
  const TMySQLRow* row = FProxy.RowOf(vsList->currentIndex());
  return row ? Shown(*row).Index() : -1;
}

void TLoginForm::SelectProfileByIndex(int index) {
  const QModelIndex node = NodeOfProfile(index);
  if (!node.isValid()) return;
  {
    // The signal is blocked and the handler called by hand below, so the fields are filled exactly
    // once, even when the row was current already and no change would be signalled.
    const QSignalBlocker quiet(vsList->selectionModel());
    vsList->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  vsList->scrollTo(node);
  vsListFocusChanged();
}

void TLoginForm::ShowProfile(const TUserObject& profile) {
  edServerAddress->setText(profile.server);
  edPort->setValue(profile.port);
  edUserName->setText(profile.userName);
  edPassword->setText(profile.password);
  edComment->setText(profile.comment);
  // The box follows the profile: ticked if it came with a password, so saving it again keeps the
  // password.
  chkSavePassword->setChecked(FSavePasswordEnabled && !profile.password.isEmpty());
}

void TLoginForm::vsListFocusChanged() {
  const int index = SelectedProfileIndex();
  // Without a focused row the fields keep their contents.
  if (index >= 0 && index < static_cast<int>(FProfiles.size())) ShowProfile(FProfiles[index]);
}

void TLoginForm::vsListDblClick() {
  // Loads the profile again even if it is already focused, so edits made in the fields since then
  // are dropped before the login.
  vsListFocusChanged();
  btnLoginClick();
}

// A click on the current sort column reverses it, and another column starts ascending: from column
// 0 ascending, a click on 0 gives descending, then a click on 1 gives column 1 ascending.
void TLoginForm::vsListHeaderClick(int column) {
  if (column == FSortColumn) {
    FSortAscending = !FSortAscending;
  } else {
    FSortColumn = column;
    FSortAscending = true;
  }
  SortList();
}

// --- type-ahead search -----------------------------------------------------------

bool TLoginForm::vsListKeyDown(QKeyEvent* event) {
  // Combinations with Ctrl or Alt are left to the view.
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
  if (!IsSearchKey(*event)) return false;
  QString search = edSearch->text();
  switch (event->key()) {
    case Qt::Key_Backspace:
      // Removing the last character hides the panel; on an empty text chop does nothing.
      search.chop(1);
      if (search.isEmpty()) pSearch->hide();
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      vsListDblClick();
      break;
    case Qt::Key_Escape:
      // Escape works in two steps: the first press clears a search, the next one, with the text
      // empty, cancels the dialog. That path returns at once so that the search timer is not
      // started again.
      if (search.isEmpty()) {
        reject();
        return true;
      }
      search.clear();
      pSearch->hide();
      break;
    default:
      search += KeyToChar(*event);
      pSearch->show();
      break;
  }
  // Stored in upper case because ProfileMatchesSearch raises only the profile's texts and expects
  // the search text to be raised already.
  edSearch->setText(search.toUpper());
  tSearch->start();
  return true;
}

void TLoginForm::tSearchTimer() {
  tSearch->stop();
  ApplySearchFilter();
}

// One matching text out of the three is enough: "B1:50" finds the server db1:5012. An empty search
// matches every profile.
bool TLoginForm::ProfileMatchesSearch(const TUserObject& profile, const QString& upperSearch) {
  for (const QString& text : {ServerText(profile), profile.userName, profile.comment})
    if (text.toUpper().contains(upperSearch)) return true;
  return false;
}

void TLoginForm::ApplySearchFilter() {
  const QString search = edSearch->text();
  // Clears the selection but not the current index, so the focused profile can still be read on
  // the next line.
  vsList->clearSelection();
  const int focused = SelectedProfileIndex();
  QModelIndex node;
  {
    // Filtering can take the current row out of the view and shift the focus. With the signals
    // blocked, the entry fields do not follow such steps in between.
    const QSignalBlocker quiet(vsList->selectionModel());
    // Fewer than three characters show the whole list: "DB" filters nothing, "DB1" does.
    FProxy.SetSearch(search.size() < 3 ? QString() : search);
    node = NodeOfProfile(focused);
  }
  // A focused row the search hides passes the focus to the first one shown.
  const bool moved = !node.isValid() && FProxy.rowCount() > 0;
  // This also applies when no row had the focus before, since index -1 is not found either.
  if (moved) node = FProxy.index(0, 0);
  // The row is selected again because the selection was cleared above. If the search hides all
  // rows, nothing is selected and the fields stay as they are.
  if (node.isValid()) {
    const QSignalBlocker quiet(vsList->selectionModel());
    vsList->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  // The fields are refilled only when the focus went to another profile; otherwise the user's
  // edits survive the search.
  if (moved) vsListFocusChanged();
  vsList->setFocus();
}

}  // namespace ledvik
