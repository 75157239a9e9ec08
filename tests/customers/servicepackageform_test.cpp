// The service-package window offscreen on a real server: the list's cells
// (policies that are off show nothing, deleted packages grey, the loyalty
// filter), the edit page's validators, saving with the stored forms and a
// refused save, the two delete refusals, and the read-only page while
// Nodrel owns the packages.
#include "customers/ServicePackageForm.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeView>

#include "tests/data/PartnerFixture.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/WindowTicks.h"

using namespace ledvik;

namespace {

// The tests insert their rows before calling Window(), because the list is loaded there; a row
// added later shows only after another LoadList.
class ServicePackageFormTest : public test::PartnerTest {
 protected:
  void SetUp() override {
    PartnerTest::SetUp();
    // A skip or fatal failure in PartnerTest::SetUp only returns from that function, so the check
    // keeps this one from using db and settings that were not set up.
    if (IsSkipped() || HasFatalFailure()) return;
    // The tests compare exact row counts, so no package from elsewhere may remain.
    db->Exec("DELETE FROM package_type");
    SetSharedSettings(settings.get());
    Setting("isp_name_id", "0");
    db->Exec("DELETE FROM settings WHERE param_name = 'ctr_durs_array'");
    // These are the three durations, in months, that the packages of the list test use; 12 is the
    // one shown as "1 év".
    Setting("ctr_durs_array", "1,12,24");
  }
  void TearDown() override {
    // The shared pointer is a raw one taken from settings, so it is cleared before the base class
    // tears its objects down.
    SetSharedSettings(nullptr);
    PartnerTest::TearDown();
  }
  // Both texts go into the statement as they are, so the caller quotes the strings; columns left
  // out get the table's defaults. The highest id is the new row because ids ascend and nothing
  // else inserts in between.
  int Package(const QString& columns, const QString& values) {
    db->Exec("INSERT INTO package_type (" + columns + ") VALUES (" + values + ")");
    return db->Scalar("SELECT MAX(package_id) FROM package_type").toInt();
  }
  std::unique_ptr<TSzolgaltatasCsomagForm> Window() {
    auto w = std::make_unique<TSzolgaltatasCsomagForm>(*handler, true);
    // The unique_ptr owns the window; with Qt's delete-on-close left on, closing it would free it
    // a second time.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->resize(1100, 640);
    w->show();
    test::TickOnceThenHold(*w);
    // Loaded here by a direct call, so that FRows is filled when the caller gets the window and
    // does not depend on a timer.
    w->LoadList();
    return w;
  }
  // Searches the loaded rows, so a deleted package gives null while the box for deleted ones is
  // off. The row stays owned by FRows: look it up again after a reload instead of keeping the
  // pointer.
  TMySQLRow* RowOf(TSzolgaltatasCsomagForm& w, int id) {
    for (const auto& row : w.FRows)
      if (IntAt(row.get(), pkg_col::kId) == id) return row.get();
    return nullptr;
  }
  // Refreshes the page first, because the state of one control can hang on another, as a burst
  // size does on the bursting box. The control must have a descriptor, since the result of the
  // search is used without a check.
  int State(TSzolgaltatasCsomagForm& w, QWidget* control) {
    w.UpdateDataPage();
    return w.FindDescriptorForControl(control)->UpdateLabelColor();
  }
  // Records the texts of the message boxes, and gives the scripted answers where a test sets them.
  test::MessageBoxRecorder boxes;
};

TEST(ServicePackageRules, FilterIdsAndBurstSizes) {
  // An empty filter id is allowed, so a package can go without one; small letters and blanks are
  // refused.
  EXPECT_TRUE(IsValidPackageFilterId(""));
  EXPECT_TRUE(IsValidPackageFilterId("NET-100"));
  EXPECT_FALSE(IsValidPackageFilterId("net-100"));
  EXPECT_FALSE(IsValidPackageFilterId("NET 100"));
  // The lower bound is 20000 and belongs to the valid range. A size written with k is measured
  // against it too: 19k is refused and 20k passes. Unlike the filter id, an empty size is not
  // valid here.
  EXPECT_FALSE(IsValidBurstSize("19k"));
  EXPECT_TRUE(IsValidBurstSize("20k"));
  EXPECT_TRUE(IsValidBurstSize("20000"));
  EXPECT_FALSE(IsValidBurstSize("19999"));
  EXPECT_FALSE(IsValidBurstSize(""));
}

TEST_F(ServicePackageFormTest, ListCellsFilterAndGreyDeletedRows) {
  // Inserted first because the next package names its id in limit_package.
  const int target = Package("package_name, duration", "'Tartalék', 1");
  const int net = Package(
      "package_name, rx_limit, tx_limit, price, bursting, burst_max, limiting, limit_tr, limit_do, limit_package, "
      "tlimiting, tlimit, tlimit_do, install_price, duration, discount, discount_rate, rx_limit_cir, tx_limit_cir",
      QStringLiteral("'Net 100', '20M', '100M', 5990, 0, '30M/120M', 1, 5000, 'pkgchange', %1, 0, 60, 'disable', "
                     "10000, 12, -1, 50, '5M', '10M'").arg(target));
  const int old = Package("package_name, status, duration", "'Régi', 'deleted', 24");
  auto w = Window();
  EXPECT_EQ(w->FRows.size(), 2u);  // the deleted one only with the box
  TMySQLRow* row = RowOf(*w, net);
  ASSERT_TRUE(row);
  EXPECT_EQ(w->ColumnCount(), 31);
  // The empty cells matter most: the row does store '30M/120M' and a time limit of 60 with
  // 'disable', but bursting and tlimiting are 0. Other cells check the wording: 12 months become
  // "1 év", the stored discount -1 becomes the broken first month.
  const struct {
    int column;
    const char* text;
  } cells[] = {{4, "5 990,00 Ft"}, {5, "nem"}, {6, "igen"}, {7, ""}, {10, "5000 Mbyte"}, {11, "Csomag váltás"},
               {12, "Tartalék"}, {13, "normál"}, {17, ""}, {18, ""}, {25, "10 000,00 Ft"}, {26, "1 év"},
               {27, "Első hónap (tört időszak)"}, {28, "50 %"}, {29, "5M"}, {30, "10M"}};
  for (const auto& c : cells) EXPECT_EQ(w->GetCellText(row, c.column), QString::fromUtf8(c.text)) << c.column;
  EXPECT_EQ(w->GetCellText(RowOf(*w, target), 12), "");  // limiting off

  w->chkShowDeleted->setChecked(true);
  // In Qt setChecked does not emit clicked, so the handler is called by hand; the same holds for
  // the CloseUp calls after setCurrentIndex.
  w->chkShowDeletedClick();
  ASSERT_EQ(w->FRows.size(), 3u);
  EXPECT_EQ(w->GetCellText(RowOf(*w, old), 13), "törölt");
  w->cbHusegido->setCurrentIndex(w->cbHusegido->findText("1 év"));
  w->cbHusegidoCloseUp();
  // The three durations are 1, 12 and 24 months, so "1 év" leaves only the 'Net 100' row; index 0
  // takes the filter off again.
  EXPECT_EQ(w->VisibleRowCount(), 1);
  w->cbHusegido->setCurrentIndex(0);
  w->cbHusegidoCloseUp();
  EXPECT_EQ(w->VisibleRowCount(), 3);

  // Lets pending layout and paint work finish before the viewport is grabbed.
  QApplication::processEvents();
  const QImage list = w->vsList->viewport()->grab().toImage();
  QAbstractItemModel* model = w->vsList->model();
  // Returns the darkest pixel of the package's cell in column 1, as the HSV value from 0 (black)
  // to 255. The cell is cut to the grabbed image, so one scrolled out of view has no pixels and
  // gives 255; -1 means that no row has the id.
  const auto darkest = [&](int id) {
    for (int r = 0; r < model->rowCount(); ++r) {
      const QModelIndex node = model->index(r, 1);
      if (IntAt(w->RowOfNode(node), pkg_col::kId) != id) continue;
      const QRect rect = w->vsList->visualRect(node).intersected(list.rect());
      int least = 255;
      for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) least = std::min(least, list.pixelColor(x, y).value());
      return least;
    }
    return -1;
  };
  // The text of a live package has nearly black pixels, while nothing in the deleted row's cell
  // may be darker than 100. The gap between the two limits leaves room for smoothed font edges.
  EXPECT_LT(darkest(net), 60);
  EXPECT_GE(darkest(old), 100);
}

TEST_F(ServicePackageFormTest, ValidatorsOfTheEditPage) {
  auto w = Window();
  w->miNewItemClick();
  ASSERT_EQ(w->PageControl1->currentWidget(), w->tsData);
  // A new package starts with an empty name, which is already invalid before anything is typed.
  EXPECT_EQ(State(*w, w->edName), TControlDescriptor::dsInvalid);
  w->edName->setText("Net");
  EXPECT_EQ(State(*w, w->edName), TControlDescriptor::dsChanged);
  // Bursting: the sizes count only while it is on, and from 20000 up.
  EXPECT_EQ(State(*w, w->edBurstTres1), TControlDescriptor::dsUnchanged);
  w->chkBursting->setChecked(true);
  // The text is still empty as two lines before; only the box has changed, and that alone makes
  // the size required.
  EXPECT_EQ(State(*w, w->edBurstTres1), TControlDescriptor::dsInvalid);
  const struct {
    const char* text;
    int state;
  } sizes[] = {{"19k", TControlDescriptor::dsInvalid}, {"20k", TControlDescriptor::dsChanged},
               {"20000", TControlDescriptor::dsChanged}};
  for (const auto& s : sizes) {
    w->edBurstTres1->setText(s.text);
    EXPECT_EQ(State(*w, w->edBurstTres1), s.state) << s.text;
  }
  // Zone: the start may not come after the end.
  w->chkZoneLimiting->setChecked(true);
  // From 22:00 to 06:00 runs over midnight, and the page refuses it; with the two times swapped it
  // is accepted.
  w->edfrom->setTime(QTime(22, 0, 0));
  w->edTo->setTime(QTime(6, 0, 0));
  EXPECT_EQ(State(*w, w->edfrom), TControlDescriptor::dsInvalid);
  w->edfrom->setTime(QTime(6, 0, 0));
  w->edTo->setTime(QTime(22, 0, 0));
  EXPECT_EQ(State(*w, w->chkH), TControlDescriptor::dsChanged);
  // A package switch needs its package once the action is "Csomag váltás".
  w->chkLimiting->setChecked(true);
  w->cbLimitDo->setCurrentIndex(1);
  // The refresh decides which controls are enabled, so it has to run before isEnabled is asked.
  w->UpdateDataPage();
  EXPECT_TRUE(w->cbLimitPackage->isEnabled());
  EXPECT_EQ(State(*w, w->cbLimitPackage), TControlDescriptor::dsInvalid);  // no other package listed
  // Each entry is judged by its own field's state, so a wrong text left in an earlier field does
  // not disturb the next. The percentage shows its upper bound: 101 is refused and 100 is
  // accepted.
  const struct {
    QLineEdit* field;
    const char* text;
    int state;
  } fields[] = {{w->edKedvezmeny, "101", TControlDescriptor::dsInvalid},
                {w->edKedvezmeny, "100", TControlDescriptor::dsChanged},
                {w->edLimitTR, "12a", TControlDescriptor::dsInvalid},
                {w->edFilterID, "net", TControlDescriptor::dsInvalid},
                {w->edFilterID, "NET-1", TControlDescriptor::dsChanged},
                {w->edMail, "-1", TControlDescriptor::dsInvalid},
                {w->edPrice, "12x", TControlDescriptor::dsInvalid},
                {w->edRXLimit, "", TControlDescriptor::dsInvalid},
                {w->edInvTerm3, "x", TControlDescriptor::dsInvalid}};
  for (const auto& f : fields) {
    f.field->setText(f.text);
    EXPECT_EQ(State(*w, f.field), f.state) << f.field->objectName().toStdString() << " " << f.text;
  }
}

TEST_F(ServicePackageFormTest, SavingNewAndChangedPackages) {
  Package("package_name, rx_limit, tx_limit", "'Alap', '1M', '2M'");
  auto w = Window();
  w->miNewItemClick();
  w->edName->setText("Net 100");
  // An empty limit is invalid, as the validator test shows for edRXLimit, so the limits are filled
  // before saving.
  for (QLineEdit* e : {w->edRXLimit, w->edTXLimit, w->edRXLimitCIR, w->edTXLimitCIR}) e->setText("20M");
  // Typed with a decimal comma; the column is expected to hold 4990.50.
  w->edPrice->setText("4990,5");
  w->cbKedvezmeny->setCurrentIndex(w->cbKedvezmeny->findData(kFirstFractionalMonth));
  w->cbDuration->setCurrentIndex(w->cbDuration->findData(12));
  w->chkZoneLimiting->setChecked(true);
  w->edfrom->setTime(QTime(6, 0, 0));
  w->edTo->setTime(QTime(22, 0, 0));
  w->edFilterID->setText("NET-100");
  w->chkBursting->setChecked(true);
  w->edBurstMax1->setText("30M");
  w->edBurstMax2->setText("120M");
  // The two sizes are spelled differently on purpose: the stored pair keeps each as typed,
  // 20k/20000.
  w->edBurstTres1->setText("20k");
  w->edBurstTres2->setText("20000");
  // The window's first load falls due while the package is saved (the save
  // waits for the server agent, and that wait runs the timers): what is saved
  // is still what the page shows.
  w->tLoadStart->start(0);
  w->btnOKClick();
  // Being back on the list page is the sign of a finished save; if it is not, the recorded message
  // texts tell why.
  ASSERT_EQ(w->PageControl1->currentWidget(), w->tsList) << boxes.Texts().join("|").toStdString();
  const int id = Scalar("SELECT package_id FROM package_type WHERE package_name = 'Net 100'").toInt();
  // No day was ticked, so the zone text ends right after the @. The discount is stored as -1, the
  // database form of kFirstFractionalMonth.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT CONCAT(package_name, '|', price, '|', discount, '|', duration, '|', zlimit, "
                                  "'|', burst_max, '|', burst_tres, '|', pkg_filterid, '|', rx_limit_cir) "
                                  "FROM package_type WHERE package_id = %1").arg(id)),
            "Net 100|4990.50|-1|12|06:00:00-22:00:00@|30M/120M|20k/20000|NET-100|20M");
  TMySQLRow* row = RowOf(*w, id);
  ASSERT_TRUE(row);
  EXPECT_EQ(w->GetCellText(row, 27), "Első hónap (tört időszak)");

  // Loaded again, the page is unchanged; a changed price is written.
  w->EditItem(row);
  // Filling the controls from the row must not count as an edit by the user.
  EXPECT_FALSE(w->FDataChanged);
  EXPECT_EQ(w->cbKedvezmeny->currentData().toInt(), kFirstFractionalMonth);
  EXPECT_EQ(w->edBurstTres1->text(), "20k");
  EXPECT_EQ(State(*w, w->edPrice), TControlDescriptor::dsUnchanged);
  w->edPrice->setText("5990");
  EXPECT_EQ(State(*w, w->edPrice), TControlDescriptor::dsChanged);
  // SaveItem is called directly here, and the page goes on being used for the refused save below.
  ASSERT_TRUE(w->SaveItem());
  EXPECT_EQ(Scalar(QStringLiteral("SELECT price FROM package_type WHERE package_id = %1").arg(id)), "5990.00");

  // A refused save is said and not reported as saved.
  db->Exec("CREATE TRIGGER package_refused BEFORE UPDATE ON package_type FOR EACH ROW "
           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'");
  // The trigger makes the server fail the next UPDATE, so this price reaches the statement but not
  // the table; the last check still finds 5990.00.
  w->edPrice->setText("6990");
  EXPECT_FALSE(w->SaveItem());
  EXPECT_TRUE(boxes.Texts().last().contains("Sikertelen volt a szolgáltatás csomag mentése!"));
  // Removed at once, since it would block every later update of package_type.
  db->Exec("DROP TRIGGER package_refused");
  EXPECT_EQ(Scalar(QStringLiteral("SELECT price FROM package_type WHERE package_id = %1").arg(id)), "5990.00");
}

TEST_F(ServicePackageFormTest, DeleteIsRefusedWhileAContractOrALivePackageUsesIt) {
  const int used = Package("package_name", "'Használt'");
  const int target = Package("package_name", "'Cél'");
  // This rule ties the target down: time limiting is on, its action is 'pkgchange' and
  // tlimit_package names the target.
  const int live = Package("package_name, tlimiting, tlimit, tlimit_do, tlimit_package, rx_limit, tx_limit",
                           QStringLiteral("'Élő', 1, 60, 'pkgchange', %1, '1M', '2M'").arg(target));
  const int contract = Location(Client("Kiss Anna"), "2024001");
  db->Exec(QStringLiteral("UPDATE locations SET package_id = %1 WHERE location_id = %2").arg(used).arg(contract));
  auto w = Window();
  EXPECT_FALSE(w->DeleteItem(RowOf(*w, used)));
  EXPECT_TRUE(boxes.Texts().last().contains("mert hivatkozás található rá az adatbázisban!"));
  EXPECT_FALSE(w->DeleteItem(RowOf(*w, target)));
  EXPECT_TRUE(boxes.Texts().last().contains("mert az egy másik csomaghoz van rendelve!"));

  // The live package's time limiting switched off through the window: now it may go.
  w->EditItem(RowOf(*w, live));
  // The stored 'pkgchange' comes back as index 1 of the action list.
  EXPECT_EQ(w->cbTLimitingDo->currentIndex(), 1);
  w->chkTimeLimiting->setChecked(false);
  ASSERT_TRUE(w->SaveItem());
  // Reads the rows again before the next delete looks its target up.
  w->LoadList();
  // The first question is answered with no and the second with yes, so the first DeleteItem
  // returns false although nothing uses the package any more.
  boxes.Script({false, true});
  EXPECT_FALSE(w->DeleteItem(RowOf(*w, target)));  // "Nem"
  EXPECT_TRUE(w->DeleteItem(RowOf(*w, target)));
  // Deleting only changes the status; the row itself stays in the table.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT status FROM package_type WHERE package_id = %1").arg(target)), "deleted");
  EXPECT_EQ(Scalar(QStringLiteral("SELECT status FROM package_type WHERE package_id = %1").arg(used)), "active");
}

TEST_F(ServicePackageFormTest, NodrelOwnedPackagesAreReadOnly) {
  const int id = Package("package_name, rx_limit, tx_limit", "'Alap', '1M', '2M'");
  // Set both in the settings object and in the table, so that the two agree before the window is
  // built.
  settings->RegisterNewValue("isp_name_id", "3", true);
  db->Exec("UPDATE settings SET param_value = '3' WHERE param_name = 'isp_name_id'");
  auto w = Window();
  EXPECT_FALSE(w->miNewItem->isEnabled());
  EXPECT_FALSE(w->miDeleteItem->isEnabled());
  w->EditItem(RowOf(*w, id));
  // Both calls work on the controls after the package is opened; the check comes last, so a
  // control switched on again by either would be caught.
  w->RefreshControlStates();
  w->UpdateDataPage();
  for (const auto& d : w->FDescriptors)
    EXPECT_FALSE(d->FControl->isEnabled()) << d->FControl->objectName().toStdString();
}

// GoogleTest leaves out tests whose name starts with DISABLED_ unless asked to run them. Even then
// nothing is written without the directory variable.
TEST_F(ServicePackageFormTest, DISABLED_Screenshot) {
  const QString dir = qEnvironmentVariable("LEDVIK_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  const int basic = Package("package_name, rx_limit, tx_limit, price, duration", "'Alap 10', '2M', '10M', 2990, 1");
  Package("package_name, rx_limit, tx_limit, price, bursting, burst_max, burst_tres, burst_time, duration, "
          "install_price, discount, discount_rate",
          "'Net 100', '20M', '100M', 5990, 1, '30M/120M', '20k/80k', '10/10', 12, 10000, 3, 50");
  Package("package_name, rx_limit, tx_limit, price, limiting, limit_tr, limit_do, limit_package, duration",
          QStringLiteral("'Mobil 5', '1M', '5M', 1990, 1, 20000, 'pkgchange', %1, 24").arg(basic));
  Package("package_name, rx_limit, tx_limit, price, status", "'Régi 2', '512k', '2M', 1490, 'deleted'");
  auto w = Window();
  w->chkShowDeleted->setChecked(true);
  w->chkShowDeletedClick();
  QApplication::processEvents();
  w->grab().save(dir + "/service-packages-list.png");
  // The edit action works on the current row, so one has to be selected first.
  w->vsList->setCurrentIndex(w->vsList->model()->index(1, 1));
  w->miEditItemClick();
  w->pcLimits->setCurrentIndex(1);
  QApplication::processEvents();
  w->UpdateDataPage();
  // The tab change and the refresh may leave paint work waiting, which is done before the picture
  // is taken.
  QApplication::processEvents();
  w->grab().save(dir + "/service-packages-edit.png");
}

}  // namespace
