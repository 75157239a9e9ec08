#pragma once
// The demo database as a new operator meets it after scripts/run, for the
// workflows an operator starts from the main window's menus: the demo
// operator logged in with the rights its group gives it, local mode, the
// program's data and documents folders in the session's, every window folder
// registered as the program registers them, the main window shown, prints
// through Qt's print dialog into a CUPS queue (Debian's stock PDF PPD unless
// said otherwise), message boxes recorded with every question answered Yes,
// the per-user values in memory. Open() first; every test makes its own
// desk, so each starts from the database exactly as the first run makes it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <functional>
#include <memory>
#include <utility>

#include "accounts/AccountsWindows.h"
#include "core/Constants.h"
#include "core/ProgramLocale.h"
#include "core/Rights.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "customers/CustomersWindows.h"
#include "data/Folyoszamla.h"
#include "incoming/IncomingWindows.h"
#include "invoicing/AutoInvForm.h"
#include "invoicing/InvoicingWindows.h"
#include "platform_ui/report/ReportPreview.h"
#include "tests/invoicing/CupsDemoRun.h"
#include "tests/invoicing/DemoMonth.h"
#include "tests/support/CupsQueue.h"
#include "tests/support/DemoSession.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/NextDialog.h"
#include "tests/ui/MemoryUserValues.h"
#include "ui/CoreWindows.h"
#include "ui/ListForm.h"
#include "ui/MainForm.h"

namespace ledvik::test {

class MainMenuDesk {
 public:
  explicit MainMenuDesk(const QString& prefix, CupsQueue::Kind kind = CupsQueue::Kind::Stock)
      : session(prefix), kind_(kind) {}
  ~MainMenuDesk() {
    if (main) {
      main->mdiArea->closeAllSubWindows();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      session.handler = std::move(main->FHandler);
      main.reset();
    }
    TMainForm::ClearRegistrations();
    TAncientListForm::UserRightsSource() = nullptr;
    SetDocumentsFolder(QString());
    run.reset();
  }
  MainMenuDesk(const MainMenuDesk&) = delete;
  MainMenuDesk& operator=(const MainMenuDesk&) = delete;

  // Empty when the desk stands, else what failed.
  QString Open() {
    InstallProgramLocale(*qApp);  // as the program starts: Hungarian dates and numbers
    if (QString failed = session.Open(QString()); !failed.isEmpty()) return failed;
    // The rights the login gives: the demo operator's group's letters.
    const auto rights = session.conn.Select(Sql("SELECT g.group_rights FROM users u JOIN groups g ON "
                                                "g.group_id = u.group_id WHERE u.username = %1",
                                                {SqlText(session.demo.demoUser)}));
    if (!FirstRow(rights)) return QStringLiteral("no rights of the demo operator");
    session.settings->SetSessionValue(QStringLiteral("userrights"), TextAt(FirstRow(rights), 0), true);
    run = std::make_unique<CupsDemoRun>(session, kind_);
    if (!QDir().mkpath(session.dir.filePath(QStringLiteral("Dokumentumok")))) return QStringLiteral("no documents folder");
    SetDocumentsFolder(session.dir.filePath(QStringLiteral("Dokumentumok")));
    // What the program's start sets up besides: the list windows' rights.
    TAncientListForm::UserRightsSource() = UserRights;
    RegisterCoreWindows();
    RegisterInvoicingWindows();
    RegisterAccountsWindows();
    RegisterCustomersWindows();
    RegisterIncomingWindows();
    main = std::make_unique<TMainForm>();
    main->FHandler = std::move(session.handler);
    main->resize(1280, 800);
    main->show();
    main->tShowNews->stop();
    main->tAutoTestShower->stop();
    main->ApplyMenuRights();
    return QString();
  }

  TMySQLHandler& Handler() { return *main->FHandler; }
  TMySQLConnection& Conn() { return session.conn; }
  CupsQueue& Queue() { return run->queue; }
  int Int(const TSql& sql) { return IntAt(FirstRow(session.conn.Select(sql)), 0); }
  QString Text(const TSql& sql) { return TextAt(FirstRow(session.conn.Select(sql)), 0); }
  int Balance(int client) { return Folyoszamlak::GetBalance(session.conn, client); }

  // The entry chosen from the main menu, as the operator clicks it: false
  // when it is not there for this operator.
  bool Choose(const char* entry) {
    QAction* a = main->Entry(QString::fromLatin1(entry));
    if (!a || !a->isVisible() || !a->isEnabled()) return false;
    a->trigger();
    QCoreApplication::processEvents();
    return true;
  }
  // The work window the entry opened, null when it opened none of that kind.
  template <class Window>
  Window* Opened(const char* entry) {
    return qobject_cast<Window*>(main->WorkWindow(QString::fromLatin1(entry)));
  }
  template <class Window>
  Window* Start(const char* entry) {
    return Choose(entry) ? Opened<Window>(entry) : nullptr;
  }
  void Close(QWidget* window) {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget())) frame->close();
    else window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The month invoiced and every invoice finalised in the window "Generálás"
  // opens, which is closed then; the direct-debit order file goes to the
  // session's folder.
  void InvoiceMonth(const QDate& month) {
    ASSERT_TRUE(Choose("miGeneralas"));
    TAutoInvForm* form = Opened<TAutoInvForm>("miGeneralas");
    ASSERT_NE(form, nullptr);
    form->tsPrint->FCollectionChooser = [this](const QString& suggested, const QString&) {
      return session.dir.filePath(QFileInfo(suggested).fileName());
    };
    GenerateMonth(*form, month);
    ASSERT_GT(form->tsView->InvoiceCount(), 0) << BoxesSoFar().toStdString();
    FinaliseMonth(*form, BoxesSoFar());
    if (::testing::Test::HasFatalFailure()) return;
    Close(form);
  }

  // The next invoice image the program previews is looked at and closed, as
  // the operator closes it before being asked to finalise.
  static void ClosePreviewWhenShown() {
    AnswerNextDialog<report::ReportPreviewWindow>([](report::ReportPreviewWindow& d) { d.reject(); });
  }

  // Runs the event loop until done() holds or 20 s have passed.
  static bool WaitFor(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
  }

  QString BoxesSoFar() const { return boxes.Texts().join(u'|'); }

  DemoSession session;
  MemoryUserValues values;
  MessageBoxRecorder boxes{std::initializer_list<bool>{}, true};
  std::unique_ptr<CupsDemoRun> run;
  std::unique_ptr<TMainForm> main;

 private:
  CupsQueue::Kind kind_;
};

// A test on a demo database of its own at the main window, printing into a
// stock PDF queue.
class MainMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LEDVIK_REQUIRE_TEST_CUPS();
    LEDVIK_REQUIRE_TEST_SERVER();
    owned = std::make_unique<MainMenuDesk>(QStringLiteral("menu"));
    const QString failed = owned->Open();
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
  }
  MainMenuDesk& desk() { return *owned; }
  std::unique_ptr<MainMenuDesk> owned;
};

}  // namespace ledvik::test
