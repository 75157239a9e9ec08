// The automatic-invoicing window offscreen on the real server: a month run
// through its buttons and save ticks into the preview list, a stop, a month
// with nothing to bill, the closing rules (a preparation that is stopped
// still keeps the window open until it returns), the restored layout, and
// the preview's search, filters and marks. With LEDVIK_SCREENSHOT_DIR set it
// leaves the generation page after the run and the preview list there.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <QAbstractItemModelTester>

#include "invoicing/AutoInvForm.h"
#include "invoicing/AutoInvRun.h"
#include "invoicing/InvoicingWindows.h"
#include "ui/FormPlacement.h"
#include "ui/MainForm.h"
#include <QAction>
#include <QMdiArea>
#include "tests/invoicing/AutoInvFixture.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ModelCells.h"
#include "tests/ui/MemoryUserValues.h"

using namespace ledvik;

namespace {

class AutoInvFormTest : public test::AutoInvTest {
 protected:
  void SetUp() override {
    AutoInvTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    db->Exec("INSERT INTO groups (group_id, group_rights) VALUES (1, 'abX'), (2, 'ab')");
    db->Exec("INSERT INTO users (user_id, username, fullname, status, group_id) VALUES "
             "(5, 'demo', 'Demó Dóra', 'active', 1), (6, 'penztaros', 'Pénztáros Péter', 'active', 2)");
  }
  // A small provider: private and company customers, cash and transfer
  // payers, one billed every three months.
  void DemoContracts() const {
    const char* names[] = {"Kovács Éva", "Szabó Bt.", "Nagy István", "Tóth Anna", "Horváth és Társa Kft.",
                           "Kiss Gábor", "Varga Zsuzsanna", "Molnár Péter"};
    const int payModes[] = {0, 0, 2, 1, 4, 0, 2, 3};
    for (int i = 0; i < 8; ++i) AddContract(i + 1, payModes[i], i == 5 ? 3 : 1, QString::fromUtf8(names[i]));
    db->Exec("UPDATE clients SET client_type = 'company' WHERE id IN (2, 5)");
    db->Exec("UPDATE clients SET address = CONCAT('Kossuth utca ', id, '.')");
  }
  std::unique_ptr<TAutoInvForm> Form() {
    auto form = std::make_unique<TAutoInvForm>(*handler);
    form->FClock = &Clock;
    form->show();
    form->tsGenerate->cbYear->setCurrentIndex(form->tsGenerate->cbYear->findText(QStringLiteral("2026")));
    form->tsGenerate->cbMonth->setCurrentIndex(2);
    form->tsGenerate->cbClientGroups->setCurrentIndex(1);  // "Összes csoport"
    return form;
  }
  // Ticks until the run ends; each tick but the last re-arms the single-shot timer.
  static int Ticks(TAutoInvForm& form, int limit = 200) {
    int ticks = 0;
    while (form.tsGenerate->GenerateTimer->isActive() && ticks < limit) {
      form.tsGenerate->GenerateTimer->stop();
      form.tsGenerate->GenerateTimerTimer();
      ++ticks;
    }
    return ticks;
  }
  static QStringList Memo(const TAutoInvForm& form) {
    return form.tsGenerate->meGenerate->toPlainText().split(u'\n');
  }
  static void Screenshot(QWidget& w, const char* name) {
    const QString dir = qEnvironmentVariable("LEDVIK_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    EXPECT_TRUE(w.grab().save(QDir(dir).filePath(QString::fromLatin1(name))));
  }

  test::MemoryUserValues values;
  test::MessageBoxRecorder boxes;
};

TEST_F(AutoInvFormTest, AMonthGeneratesThroughTheWindowIntoThePreview) {
  DemoContracts();
  auto form = Form();
  EXPECT_EQ(form->PageControl1->currentWidget(), form->tsGenerate);
  EXPECT_FALSE(form->PageControl1->tabBar()->isVisible());
  form->tsGenerate->btnStartClick();
  EXPECT_EQ(form->FGenState, 1);
  ASSERT_TRUE(form->tsGenerate->GenerateTimer->isActive());
  EXPECT_TRUE(form->tsGenerate->GenerateTimer->isSingleShot());
  EXPECT_EQ(Ticks(*form), 1 + 2);  // one batch a tick (the eight fit one), then the closing two
  EXPECT_EQ(form->FGenState, 0);
  const QStringList memo = Memo(*form);
  EXPECT_EQ(memo.first(), QStringLiteral("Előkészítés..."));
  EXPECT_TRUE(memo.contains(QStringLiteral("Összesen 8 darab érvényes szerződést találtam."))) << qPrintable(memo.join('\n'));
  EXPECT_TRUE(memo.contains(QStringLiteral("Számla mentve a gyorsítótárba: K-1")));
  EXPECT_EQ(memo.last(), QStringLiteral("Generálás kész!"));
  EXPECT_EQ(form->tsGenerate->pbGenerate->maximum(), 16);
  EXPECT_LE(form->tsGenerate->pbGenerate->value(), form->tsGenerate->pbGenerate->maximum());
  EXPECT_EQ(CachedInvoices(), 8);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM ledvik_logs WHERE data LIKE 'invoice generating started (2026.Március, "
                  "dropbekotes: 0, hideegyenleg: 0, manualfizhat: 0, datum: %'"),
            1);
  // The summary stays in sight; "Tovább..." shows what the operator generated.
  EXPECT_EQ(form->PageControl1->currentWidget(), form->tsGenerate);
  EXPECT_TRUE(form->tsGenerate->btnNext1->isDefault());
  form->tsGenerate->btnNext1->click();
  EXPECT_EQ(form->PageControl1->currentWidget(), form->tsView);
  EXPECT_EQ(form->GetSelectedUser(), 5);
  EXPECT_EQ(form->tsView->cbUser->currentText(), QStringLiteral("Demó Dóra (demo)"));
  EXPECT_EQ(form->tsView->cbUser->count(), 2);  // "- Mindegyik -" and the one invoicing user
  EXPECT_EQ(form->tsView->InvoiceCount(), 8);
  EXPECT_EQ(form->tsView->Label15->text(), QStringLiteral("Számlák száma a listában (szűréssel): 8"));
  QAbstractItemModelTester filters(form->tsView->vstFilter->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(test::RowCount(form->tsView->vstFilter), kItemFilterCount);
  EXPECT_EQ(test::CellText(form->tsView->vstFilter, {kFilterCompany}, 1), QStringLiteral("2 db"));
  EXPECT_EQ(test::CellText(form->tsView->vstFilter, {kFilterDiscount}, 1), QStringLiteral("-"));
  // Sorted by "Név és cím".
  const QModelIndex first = form->tsView->Proxy().index(0, kColName);
  EXPECT_TRUE(first.data().toString().startsWith(QStringLiteral("Horváth és Társa Kft."))) << qPrintable(first.data().toString());
  EXPECT_EQ(form->tsView->Proxy().index(0, kColMark).data().toString(), QStringLiteral("Y"));
  EXPECT_EQ(form->tsView->vstView->sizeHintForRow(0), 54);
  if (!qEnvironmentVariableIsEmpty("LEDVIK_SCREENSHOT_DIR")) {
    // As an operator leaves the list: the wide columns wider.
    const int widths[] = {60, 90, 200, 150, 90, 150, 90, 100, 130, 140, 110, 90, 110, 80, 100, 150, 50};
    for (int c = 0; c < kPreviewColumnCount; ++c) form->tsView->vstView->header()->resizeSection(c, widths[c]);
    Screenshot(*form, "autoinv-preview.png");
    // The generation page as the run left it (showing the page starts it afresh).
    form->ShowGenerationPage();
    form->tsGenerate->cbYear->setCurrentIndex(form->tsGenerate->cbYear->findText(QStringLiteral("2026")));
    form->tsGenerate->cbMonth->setCurrentIndex(2);
    form->tsGenerate->cbClientGroups->setCurrentIndex(1);
    form->tsGenerate->meGenerate->setPlainText(memo.join('\n'));
    form->tsGenerate->pbGenerate->setValue(form->tsGenerate->pbGenerate->maximum());
    form->ControlHandlerTimerTimer();
    Screenshot(*form, "autoinv-generation.png");
  }
}

TEST_F(AutoInvFormTest, StopBetweenTwoStoresKeepsTheStoredAndDoesNotRearm) {
  DemoContracts();
  auto form = Form();
  form->tsGenerate->FBatchInvoices = 3;
  form->tsGenerate->btnStartClick();
  form->tsGenerate->GenerateTimer->stop();
  form->tsGenerate->GenerateTimerTimer();  // one batch of three
  form->tsGenerate->btnStopClick();
  EXPECT_FALSE(form->tsGenerate->GenerateTimer->isActive());
  EXPECT_EQ(form->FGenState, 0);
  form->tsGenerate->GenerateTimerTimer();  // a tick already on its way stores nothing
  EXPECT_FALSE(form->tsGenerate->GenerateTimer->isActive());
  EXPECT_EQ(CachedInvoices(), 3);
  EXPECT_EQ(form->PageControl1->currentWidget(), form->tsGenerate);
  EXPECT_EQ(Memo(*form).last(), QStringLiteral("A generálás megszakadt: 5 számla nem került mentésre."));
  form->ControlHandlerTimerTimer();
  EXPECT_TRUE(form->tsGenerate->btnStart->isEnabled());
  EXPECT_FALSE(form->tsGenerate->btnStop->isEnabled());
}

TEST_F(AutoInvFormTest, NothingToBillEndsAtTheSecondTickWithItsSummary) {
  auto form = Form();
  form->tsGenerate->btnStartClick();
  form->tsGenerate->GenerateTimer->stop();
  form->tsGenerate->GenerateTimerTimer();
  EXPECT_EQ(form->FGenState, 2);
  EXPECT_TRUE(form->tsGenerate->GenerateTimer->isActive());
  form->tsGenerate->GenerateTimer->stop();
  form->tsGenerate->GenerateTimerTimer();
  EXPECT_EQ(form->FGenState, 0);
  EXPECT_EQ(Memo(*form), QStringList({"Előkészítés...", "Összesen 0 darab érvényes szerződést találtam.", "Feldolgozás...",
                                      "Generálás kész!"}));
  EXPECT_EQ(form->PageControl1->currentWidget(), form->tsGenerate);
  form->tsGenerate->btnNext1Click();
  EXPECT_EQ(form->PageControl1->currentWidget(), form->tsView);
  EXPECT_EQ(form->tsView->InvoiceCount(), 0);
}

TEST_F(AutoInvFormTest, ClosingWaitsForTheRunAndThePreparation) {
  DemoContracts();
  auto* form = Form().release();
  QPointer<TAutoInvForm> alive(form);
  // "Leállít" and a close while the preparation pumps its events.
  bool closedDuringPreparation = true;
  QTimer::singleShot(0, form, [&] {
    form->tsGenerate->btnStopClick();
    closedDuringPreparation = form->close();
  });
  form->tsGenerate->btnStartClick();
  EXPECT_FALSE(closedDuringPreparation);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(alive);
  EXPECT_EQ(form->FGenState, 0);
  EXPECT_FALSE(form->tsGenerate->GenerateTimer->isActive());
  EXPECT_EQ(CachedInvoices(), 0);
  EXPECT_TRUE(boxes.Boxes().empty());

  // A run that works refuses without a message; a print run with one.
  form->tsGenerate->btnStartClick();
  EXPECT_FALSE(form->close());
  EXPECT_TRUE(boxes.Boxes().empty());
  form->tsGenerate->btnStopClick();
  form->FPrinting = true;
  EXPECT_FALSE(form->close());
  EXPECT_EQ(boxes.Texts(BoxKind::Warning), QStringList{QStringLiteral("Nyomtatás van folyamatban!")});
  form->FPrinting = false;
  EXPECT_TRUE(form->close());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(alive);
  EXPECT_EQ(values.values.value("AutoInvForm_ClientGroup"), QStringLiteral("1"));
  EXPECT_FALSE(values.values.value("AutoInvForm_ListHeader").isEmpty());
}

// The layout restored at the first showing.
TEST_F(AutoInvFormTest, TheStoredLayout) {
  struct Case {
    const char* name;
    QString header;
    QString bounds;
    int width2;  // -1: caption wide
    QRect geometry;
  };
  QStringList header{"1", "descending"};
  for (int i = 0; i < kPreviewColumnCount; ++i) header << QStringLiteral("%1=%1").arg(i);
  for (int i = 0; i < kPreviewColumnCount; ++i) header << "1";
  QStringList badWidth = header;
  for (int i = 0; i < kPreviewColumnCount; ++i) {
    header << QString::number(90 + i);
    badWidth << (i == 2 ? QStringLiteral("x") : QString::number(90 + i));
  }
  const Case cases[] = {
      {"empty", QString(), QString(), -1, QRect()},
      {"stored", header.join(','), "10,20,1000,600", 92, QRect(10, 20, 1000, 600)},
      {"bad width, 3-entry bounds", badWidth.join(','), "10,20,1000", 50, QRect()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    values.values["AutoInvForm_ListHeader"] = c.header;
    values.values["AutoInvForm_FormDescriptor"] = c.bounds;
    TAutoInvForm form(*handler);
    form.show();
    QHeaderView* h = form.tsView->vstView->header();
    EXPECT_EQ(h->sortIndicatorSection(), c.header.isEmpty() ? 0 : 1);
    EXPECT_EQ(h->sectionSize(2), c.width2 > 0 ? c.width2 : h->fontMetrics().horizontalAdvance("Név és cím") + 15);
    EXPECT_EQ(h->sectionSize(0), 60);
    // The stored bounds, pulled onto the (small, offscreen) screen as far as
    // the window's smallest size lets them.
    if (c.geometry.isValid()) {
      EXPECT_GE(form.y(), 0);
      EXPECT_LE(form.y(), c.geometry.y());
      EXPECT_GE(form.x(), 0);
      EXPECT_LE(form.x(), c.geometry.x());
      EXPECT_GE(form.height(), std::min(c.geometry.height(), form.screen()->availableGeometry().height()));
      const QRect area = form.screen()->availableGeometry();
      if (c.geometry.width() <= area.width()) {
        EXPECT_EQ(form.geometry(), ClampedRect(c.geometry, area));
      }
    } else {
      EXPECT_NE(form.width(), 1000);  // the bounds are left as they are
    }
  }
}

TEST_F(AutoInvFormTest, SearchFiltersFromTheThirdCharacterAndMarksReachHiddenRows) {
  DemoContracts();
  auto form = Form();
  form->tsGenerate->btnStartClick();
  Ticks(*form);
  form->tsGenerate->btnNext1Click();
  ASSERT_EQ(form->tsView->InvoiceCount(), 8);
  const auto names = [&] {
    QStringList out;
    for (int i = 0; i < form->tsView->Proxy().rowCount(); ++i) out << form->tsView->Proxy().index(i, kColName).data().toString();
    return out;
  };
  const QStringList sorted = names();
  // "K-1" typed: two characters show in the search line and filter nothing.
  EXPECT_TRUE(form->tsView->vstViewKeyDown(Qt::Key_K, u'k', true));
  EXPECT_TRUE(form->tsView->vstViewKeyDown(Qt::Key_Minus, u'-', true));
  EXPECT_FALSE(form->tsView->pSearch->isHidden());
  EXPECT_EQ(form->tsView->edSearch->text(), QStringLiteral("K-"));
  EXPECT_FALSE(form->tsView->tFilter->isActive());
  EXPECT_EQ(form->tsView->VisibleCount(), 8);
  EXPECT_TRUE(form->tsView->vstViewKeyDown(Qt::Key_1, u'1', true));
  EXPECT_TRUE(form->tsView->tFilter->isActive());
  EXPECT_EQ(form->tsView->VisibleCount(), 8);  // not before the timer's tick
  form->tsView->tFilterTimer();
  EXPECT_EQ(form->tsView->VisibleCount(), 1);
  EXPECT_EQ(form->tsView->Label15->text(), QStringLiteral("Számlák száma a listában (szűréssel): 1"));

  // "Mindet jelöli" marks the hidden rows too; "Fordított jelölés" as well.
  form->tsView->pmPrintAllClick();
  EXPECT_EQ(form->tsView->MarkedCount(), 8);
  form->tsView->pmPrintInvClick();
  EXPECT_EQ(form->tsView->MarkedCount(), 0);
  form->tsView->ToggleMark(form->tsView->Proxy().index(0, kColMark));
  EXPECT_EQ(form->tsView->Proxy().index(0, kColMark).data().toString(), QStringLiteral("X"));
  form->tsView->pmPrintInvClick();
  EXPECT_EQ(form->tsView->MarkedCount(), 7);
  form->tsView->pmPrintNoClick();
  EXPECT_EQ(form->tsView->MarkedCount(), 0);

  // Escape leaves the search, then the item filter, then closes.
  EXPECT_TRUE(form->FormShortCut());
  EXPECT_TRUE(form->tsView->pSearch->isHidden());
  EXPECT_EQ(form->tsView->VisibleCount(), 8);
  EXPECT_EQ(names(), sorted);  // the found row went back to its place
  form->tsView->FocusFilter(kFilterCompany);
  EXPECT_EQ(form->tsView->VisibleCount(), 2);
  EXPECT_TRUE(form->FormShortCut());
  EXPECT_EQ(form->tsView->vstFilter->currentIndex(), test::Node(form->tsView->vstFilter, {kFilterAll}));
  EXPECT_EQ(form->tsView->VisibleCount(), 8);
}

// The comments of the invoices the list shows, by contract number; the
// warnings coloured; the focused invoice's alone on request; a double click
// finds the invoice.
TEST_F(AutoInvFormTest, TheCommentListFollowsTheShownInvoices) {
  DemoContracts();
  auto form = Form();
  form->tsGenerate->btnStartClick();
  Ticks(*form);
  db->Exec("DELETE FROM inv_cache_comments");
  const std::pair<int, const char*> comments[] = {
      {2, "rendben"}, {1, "HIBA: nincs adószám"}, {2, "alma"}, {2, "Figyelem: lejárt"}};
  for (const auto& [location, comment] : comments)
    db->Exec(QStringLiteral("INSERT INTO inv_cache_comments (inv_cache_id, comment) SELECT id, '%1' FROM inv_cache "
                            "WHERE location_id = %2")
                 .arg(QString::fromUtf8(comment), QString::number(location)));
  form->LoadPreviewList();
  QTreeView* list = form->tsView->vstComments;
  QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_EQ(test::RowCount(list), 4);
  EXPECT_EQ(test::TopTexts(list, 0), (QStringList{"K-1", "K-2", "K-2", "K-2"}));
  EXPECT_EQ(test::CellText(list, {0}, 1), QStringLiteral("Kovács Éva"));
  EXPECT_EQ(test::CellText(list, {1}, 1), QStringLiteral("Szabó Bt."));
  // The comment column sorts as the texts compare, capitals first.
  list->sortByColumn(2, Qt::AscendingOrder);
  EXPECT_EQ(test::TopTexts(list, 2),
            (QStringList{"Figyelem: lejárt", "HIBA: nincs adószám", "alma", "rendben"}));
  const auto background = [&](int row) {
    return test::Node(list, {row}, 2).data(Qt::BackgroundRole).value<QBrush>().color();
  };
  EXPECT_EQ(background(0), QColor(Qt::yellow));
  EXPECT_EQ(background(1), QColor(Qt::red));
  EXPECT_FALSE(test::Node(list, {2}, 2).data(Qt::BackgroundRole).isValid());

  form->tsView->FocusContract(QStringLiteral("K-1"));
  form->tsView->btnOnlySelected->setChecked(true);
  form->tsView->btnOnlySelectedClick();
  EXPECT_EQ(test::TopTexts(list, 2), QStringList{"HIBA: nincs adószám"});
  form->tsView->btnOnlySelected->setChecked(false);
  form->tsView->btnOnlySelectedClick();
  EXPECT_EQ(test::RowCount(list), 4);
  // A filter that hides the invoice hides its comments.
  form->tsView->FocusFilter(kFilterCompany);  // Szabó Bt. and Horváth és Társa Kft.
  EXPECT_EQ(test::TopTexts(list, 0), (QStringList{"K-2", "K-2", "K-2"}));
  emit list->doubleClicked(test::Node(list, {1}));
  const QModelIndex focused = form->tsView->vstView->currentIndex();
  EXPECT_EQ(form->tsView->Proxy().index(focused.row(), kColContract).data().toString(), QStringLiteral("K-2"));
}

// The three entries open the one window on their pages; the main window's
// "Generált számlák törlése" sees its administrator choice.
TEST_F(AutoInvFormTest, TheMenuEntriesShowTheOneWindowOnTheirPages) {
  RegisterInvoicingWindows();
  TMySQLConnection own;
  ASSERT_TRUE(test::ConnectTestDatabase(own, *db));
  TSystemSettings ownSettings(&own);
  ownSettings.SetSessionValue("UserID", "5", true);
  ownSettings.SetSessionValue("userrights", "X", true);
  ownSettings.Load();
  {
    TMainForm main;
    main.FHandler = std::make_unique<TMySQLHandler>(&own, &ownSettings);
    main.show();
    main.tShowNews->stop();
    main.tAutoTestShower->stop();
    main.ApplyMenuRights();
    struct Case {
      const char* entry;
      const char* page;
    } cases[] = {{"miElonezet", "tsView"}, {"miGeneralas", "tsGenerate"}, {"miVeglegesites", "tsPrint"}};
    TAutoInvForm* first = nullptr;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.entry);
      QAction* entry = main.Entry(QString::fromLatin1(c.entry));
      ASSERT_NE(entry, nullptr);
      ASSERT_TRUE(entry->isEnabled());
      entry->trigger();
      auto* w = qobject_cast<TAutoInvForm*>(main.WorkWindow(QStringLiteral("miGeneralas")));
      ASSERT_NE(w, nullptr);
      if (!first) first = w;
      EXPECT_EQ(w, first);
      EXPECT_EQ(w->PageControl1->currentWidget()->objectName(), QString::fromLatin1(c.page));
    }
    EXPECT_EQ(main.mdiArea->subWindowList().size(), 1);
    EXPECT_EQ(main.AutoInvoicingWindow(), first);
    first->ShowPreviewPage();
    EXPECT_EQ(main.AutoInvoicingWindow()->GetSelectedUser(), 5);
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(main.AutoInvoicingWindow(), nullptr);
  }
  TMainForm::ClearRegistrations();
}

}  // namespace
