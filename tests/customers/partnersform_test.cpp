// The partners and cities windows offscreen on a real server: the load gate,
// the search through contract tags, pick mode, deleting, the partner page's
// field rules and save, the contract page's rules and save, and the cities
// window's checks and its new-city dialog.
#include "customers/PartnersForm.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeView>
#include <QTimer>
#include <QTreeWidget>

#include "customers/AddItemOnceForm.h"
#include "customers/CityForm.h"
#include "customers/NewCityForm.h"
#include "customers/CustomersWindows.h"
#include "customers/PartnerRules.h"
#include "data/PartnerDataObject.h"
#include "data/clients/PartnerList.h"
#include "tests/data/PartnerFixture.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/WindowTicks.h"
#include "tests/ui/MemoryUserValues.h"
#include "ui/DragObjects.h"
#include "ui/MainForm.h"

using namespace ledvik;

namespace {

// Each text goes through both checkers, so a row also shows that the other one refuses it. A
// telephone list is split at ";" alone: "+3612345;06301234567" passes and the same kind of list
// with "," fails. E-mail lists pass with either sign. A blank inside a number ("+36 1"), a domain
// without a dot ("a@b") and the empty text are refused.
TEST(PartnerRules, TelephoneAndEmailLists) {
  const struct {
    const char* text;
    bool phone, emails;
  } cases[] = {{"+3612345;06301234567", true, false},
               {"+36 1", false, false},
               {"06301234567,+3612345", true, false},
               {"a@b.hu;c@d.hu", false, true},
               {"a@b.hu,c@d.hu", false, true},
               {"a@b", false, false},
               {"", false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(IsValidPhoneList(c.text), c.phone) << c.text;
    EXPECT_EQ(IsValidEmailList(c.text), c.emails) << c.text;
  }
}

// A duration of 1 means an open-ended contract and not one month. Whole years are worded as years
// (12 is "1 év", 24 is "2 év"), other lengths as months (6 is "6 hónap"). The unreadable entry "x"
// is kept in the list and gets the same text as 1.
TEST(PartnerRules, DurationsAndStates) {
  QStringList texts;
  for (int months : ContractDurations({"1", "6", "12", "24", "x"})) texts << ContractDurationText(months);
  EXPECT_EQ(texts, (QStringList{"Határozatlan", "6 hónap", "1 év", "2 év", "Határozatlan"}));
  EXPECT_EQ(ContractStateWord(2), "suspend");
  // With ten states on offer, 42 lies past the list and still gives a word, "installed", so a
  // caller gets a usable state for a number it can't place.
  EXPECT_EQ(ContractStateWord(42), "installed");
  EXPECT_EQ(ContractStateItems().size(), 10);
  // A letter and a ten-digit number are both refused, a four-digit one passes. The exact limit of
  // length is not pinned down here.
  EXPECT_FALSE(IsValidCityZip("12a"));
  EXPECT_FALSE(IsValidCityZip("1234567890"));
  EXPECT_TRUE(IsValidCityZip("6720"));
}

TEST(PartnerRules, FreeAddressesKeepTheContractsOwn) {
  const QList<QPair<QString, QString>> used{
      {"10.0.0.3", "0.0.0.0"}, {"10.0.0.4", "10.0.0.5"}, {"10.0.0.9", ""}, {"10.0.0.20", "10.0.0.21"}};
  const QStringList candidates{"10.0.0.10", "10.0.0.9", "10.0.0.3", "10.0.0.4", "10.0.0.5", "10.0.0.21"};
  // .3, .4 and .5 are taken by others and drop out. .9 and .21 are taken too, but are the
  // contract's own, so they stay beside the free .10. The result is in number order, .9 before
  // .10, while the candidates came unordered and a text sort would put .10 first.
  EXPECT_EQ(FreeAddresses(candidates, used, "10.0.0.9", "10.0.0.21"),
            (QStringList{"10.0.0.9", "10.0.0.10", "10.0.0.21"}));
  // With no addresses of its own the same call drops .9 and .21 as well, which leaves .10 alone.
  EXPECT_EQ(FreeAddresses(candidates, used, "", ""), QStringList{"10.0.0.10"});
}

// Gives each test the same small world: Anna with one suspended contract, Béla with none, one
// city, no packages, and a login with the contract right. Message boxes are recorded in place of
// being shown, so a test reads their texts and scripts the answer to a question beforehand.
class PartnersFormTest : public test::PartnerTest {
 protected:
  void SetUp() override {
    PartnerTest::SetUp();
    // A skip or a fatal failure in the base SetUp leaves only that function, so it has to be asked
    // about here. Without the check the lines below would use a database that may not have been
    // opened.
    if (IsSkipped() || HasFatalFailure()) return;
    // Tests that count the packages offered for a duration insert their own rows, so leftovers
    // would break those counts.
    db->Exec("DELETE FROM package_type");
    // The shared pointer is borrowed from the fixture's settings object, and TearDown has to clear
    // it again.
    SetSharedSettings(settings.get());
    // The "Q" is the contract right. The contract tests need it to change the package and the
    // duration; the test on missing rights overwrites this value for each login.
    settings->SetSessionValue(QStringLiteral("userrights"), QStringLiteral("EQ"), true);
    Setting("isp_name_id", "0");
    // The old row goes first so that the window reads this list alone. "1,12,24" becomes the three
    // entries "Határozatlan", "1 év" and "2 év" that the contract page test expects.
    db->Exec("DELETE FROM settings WHERE param_name = 'ctr_durs_array'");
    Setting("ctr_durs_array", "1,12,24");
    // The new-partner test picks entry 0 of the city box and reads back city 1, and the cities
    // test expects exactly this one row, already in use.
    db->Exec("INSERT INTO city_db (city_id, city_zip, city_name) VALUES (1, '6720', 'Szeged')");
    // The tests address partners by their place in the list: Anna is row 0 and Béla row 1 by name.
    // Another partner whose name sorts before these would shift the indexes used below.
    anna = Client("Kiss Anna", "active", 1);
    bela = Client("Nagy Béla", "active", 1);
    annaContract = Location(anna, "2024001");
    // The suspended state gives the contract something to be found by in the search and something
    // to be drawn in red. The early date is only a fixed value for the row.
    db->Exec(QStringLiteral("UPDATE locations SET status = 'suspend', location_date = '2024-02-01' "
                            "WHERE location_id = %1").arg(annaContract));
  }
  void TearDown() override {
    // Cleared before the base class takes its objects down, so that nothing reads settings through
    // a pointer to a dead object.
    SetSharedSettings(nullptr);
    PartnerTest::TearDown();
  }
  // Makes a writable window and shows it, as some of its set-up happens on show. After the one
  // tick the timers are held, so tests call the timer handlers by hand at the point where a tick
  // matters, and no tick comes in between.
  std::unique_ptr<TPartnersForm> Window(bool loadAll) {
    auto w = std::make_unique<TPartnersForm>(*handler, true);
    // The unique_ptr owns the window. If closing deleted it as well, the pointer would free it a
    // second time.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->resize(1100, 700);
    w->show();
    w->chkLoadAll->setChecked(loadAll);
    test::TickOnceThenHold(*w);
    return w;
  }
  // Does what typing into the search panel leads to, without waiting for a timer. Applying the
  // filter may itself load the list: in the load gate test the query count rises from 0 in this
  // call.
  void Search(TPartnersForm& w, const QString& text) {
    w.edSearch->setText(text);
    w.pSearch->show();
    w.ApplyFilter();
  }
  // Reads the names through the model and not from FRows, so the result is what the view shows, in
  // its order and after filtering. Contracts are child nodes and do not appear here.
  QStringList Listed(TPartnersForm& w) {
    QStringList names;
    for (int i = 0; i < w.vsList->model()->rowCount(); ++i)
      names << TextAt(w.RowOfNode(w.vsList->model()->index(i, 0)), partner_col::kName);
    return names;
  }
  // Empties the catalogue and both kinds of contract items together, so ids chosen by a test can't
  // collide and the counts start from nothing.
  void ClearItems() {
    for (const char* t : {"inv_cache_extra_items", "inv_services", "inv_services_once"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(t)));
  }
  // A catalogue of one service, no contract with items.
  void CatalogueOfFixIp(int id) {
    // Callers choose the id. A 7 can't be mistaken for a row number or a count when it is read
    // back, as in "7x2" for item 7 taken twice.
    ClearItems();
    db->Exec(QStringLiteral("INSERT INTO inv_cache_extra_items (id, name, price, afakulcs, mertekegyseg, flag, tipus, "
                            "company_id) VALUES (%1, 'Fix IP', 1000, 27, 'db', 0, 1, 0)").arg(id));
  }
  // Filled by SetUp with the ids the server gave out. SQL and expectations use these and not
  // literal numbers.
  int anna = 0, bela = 0, annaContract = 0;
  test::MessageBoxRecorder boxes;
  test::MemoryUserValues userValues;
};

// QueryCount shows whether the server was asked at all, which an empty list alone would not prove.
// "Ki" has two characters and leaves it at 0; "Kiss" opens the gate, and the start hint goes away
// with the first load.
TEST_F(PartnersFormTest, NothingLoadsBeforeThreeCharactersUnlessTheFullListIsOn) {
  auto w = Window(false);
  w->LoadList();
  EXPECT_EQ(w->QueryCount, 0);
  EXPECT_FALSE(w->pStartFilter->isHidden());
  EXPECT_TRUE(w->FRows.empty());
  Search(*w, "Ki");
  EXPECT_EQ(w->QueryCount, 0);
  Search(*w, "Kiss");
  EXPECT_GT(w->QueryCount, 0);
  EXPECT_TRUE(w->pStartFilter->isHidden());
  EXPECT_EQ(Listed(*w), QStringList{"Kiss Anna"});

  // Supplier lists load at once.
  auto s = Window(false);
  s->SetSupplierMode(true);
  s->LoadList();
  EXPECT_GT(s->QueryCount, 0);
  // The add button belongs to the supplier list. The test of the menu entry checks the other side:
  // it is hidden again once the window returns to the plain partner list.
  EXPECT_FALSE(s->btnAddPartner->isHidden());
}

TEST_F(PartnersFormTest, AContractNumberOrStateFindsItsPartner) {
  auto w = Window(true);
  w->LoadList();
  // Asserted and not just expected, because the next line reads the first row and casts it to the
  // partner type.
  ASSERT_EQ(w->FRows.size(), 2u);
  // The contracts come with the list itself, which is what lets a search find a partner by a
  // contract's number or state.
  EXPECT_EQ(static_cast<TPartnerDataObject*>(w->FRows[0].get())->LocationCount(), 1);
  Search(*w, "2024001");
  EXPECT_EQ(Listed(*w), QStringList{"Kiss Anna"});
  // The table stores 'suspend'; the search takes the Hungarian word for it, here in lower case
  // although the state box writes it with a capital.
  Search(*w, "szüneteltetés");
  EXPECT_EQ(Listed(*w), QStringList{"Kiss Anna"});
  Search(*w, "Nagy");
  EXPECT_EQ(Listed(*w), QStringList{"Nagy Béla"});
}

// Ids order as numbers (10 after 9), names as texts ("Ügyfél 10" before
// "Ügyfél 3"), and a partner's contracts stay under it whatever the order.
TEST_F(PartnersFormTest, IdsSortAsNumbersNamesAsTextsContractsStayUnderTheirPartner) {
  int last = 0;
  for (int i = 3; i <= 10; ++i) last = Client(QStringLiteral("Ügyfél %1").arg(i));
  // The order of ids as numbers differs from their order as texts only when lengths are mixed: as
  // texts "9" comes after "10". The newest partner must therefore have an id of at least two
  // digits.
  ASSERT_GE(last, 10);  // ids of one and of two digits
  Location(bela, "2024002");
  Location(bela, "2024003");
  auto w = Window(true);
  w->LoadList();
  QAbstractItemModel* model = w->vsList->model();
  // Collects one field of the partners from top to bottom as the view has them at that moment, so
  // it has to be called again after each sort.
  const auto column = [&](int field) {
    QStringList texts;
    for (int i = 0; i < model->rowCount(); ++i) texts << TextAt(w->RowOfNode(model->index(i, 0)), field);
    return texts;
  };
  // Looks the partner up by id, since a sort moves its row and an index kept from before would
  // point elsewhere. The numbers are sorted before the comparison: what counts is which contracts
  // hang under the partner, not their order.
  const auto contractsOf = [&](int id) {
    QStringList numbers;
    for (int i = 0; i < model->rowCount(); ++i) {
      const QModelIndex node = model->index(i, 0);
      if (IntAt(w->RowOfNode(node), partner_col::kId) != id) continue;
      for (int j = 0; j < model->rowCount(node); ++j)
        numbers << TextAt(w->RowOfNode(model->index(j, 0, node)), contract_col::kCtrNr);
    }
    numbers.sort();
    return numbers;
  };
  const auto numbers = [](const QStringList& texts) {
    QList<int> out;
    for (const QString& t : texts) out << t.toInt();
    return out;
  };
  w->vsList->sortByColumn(0, Qt::DescendingOrder);
  QList<int> ids = numbers(column(partner_col::kId));
  // No partner may be lost or doubled by sorting. Without this check a short list could still pass
  // as well ordered.
  ASSERT_EQ(ids.size(), int(w->FRows.size()));
  EXPECT_EQ(ids.first(), last);
  // Reverse iterators turn the descending order into the ascending one that is_sorted looks for.
  // On failure the ids are printed in the order found.
  EXPECT_TRUE(std::is_sorted(ids.rbegin(), ids.rend())) << column(partner_col::kId).join(u' ').toStdString();
  EXPECT_EQ(contractsOf(bela), QStringList({"2024002", "2024003"}));
  EXPECT_EQ(contractsOf(anna), QStringList{"2024001"});
  w->vsList->sortByColumn(0, Qt::AscendingOrder);
  ids = numbers(column(partner_col::kId));
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end())) << column(partner_col::kId).join(u' ').toStdString();
  EXPECT_EQ(ids.last(), last);
  // By text, "Ügyfél 10" comes before "Ügyfél 3" because "1" is less than "3". Only the first four
  // names are compared, which is enough to show this.
  w->vsList->sortByColumn(1, Qt::AscendingOrder);
  EXPECT_EQ(column(partner_col::kName).mid(0, 4),
            QStringList({"Kiss Anna", "Nagy Béla", "Ügyfél 10", "Ügyfél 3"}));
  EXPECT_EQ(contractsOf(bela), QStringList({"2024002", "2024003"}));
}

TEST_F(PartnersFormTest, PickModeHandsThePartnerOverAndNeverOpensTheDataPage) {
  auto w = Window(true);
  QList<int> picked;
  // Keeps the id and not the row pointer, because the row belongs to the window and can go when
  // the list is loaded again.
  w->OnPartnerPicked = [&](TMySQLRow* row) { picked << IntAt(row, partner_col::kId); };
  w->hide();
  w->show();  // the pick hook is taken on show
  w->LoadList();
  // Focused on the contract row: its partner is handed over.
  const QModelIndex annaNode = w->vsList->model()->index(0, 0);
  w->vsList->setCurrentIndex(w->vsList->model()->index(0, 0, annaNode));
  w->miEditItemClick();
  w->vsList->setCurrentIndex(w->vsList->model()->index(1, 0));
  w->miEditItemClick();
  EXPECT_EQ(picked, (QList<int>{anna, bela}));
  // The same edit command opens the data page in a window without a pick hook. Here it must stay
  // on the list after both calls.
  EXPECT_EQ(w->PageControl1->currentWidget(), w->tsList);
}

TEST_F(PartnersFormTest, DeleteIsRefusedWhileContractsExist) {
  auto w = Window(true);
  w->LoadList();
  w->vsList->setCurrentIndex(w->vsList->model()->index(0, 0));
  // Anna has a contract, so the call answers false and the message gives the reason. No answer is
  // scripted for it, as it is a refusal and not a question.
  EXPECT_FALSE(w->DeleteItem(w->FocusedRow()));
  EXPECT_TRUE(boxes.Texts().last().contains("A Partner nem törölhető"));
  // A contract row does nothing, not even a question.
  const int shown = boxes.Texts().size();
  const QModelIndex annaNode = w->vsList->model()->index(0, 0);
  EXPECT_FALSE(w->DeleteItem(w->RowOfNode(w->vsList->model()->index(0, 0, annaNode))));
  EXPECT_EQ(boxes.Texts().size(), shown);
  // The one scripted yes is for the question about Béla, who has no contract.
  boxes.Script({true});
  EXPECT_TRUE(w->DeleteItem(w->RowOfNode(w->vsList->model()->index(1, 0))));
  // The partner's row stays in the table and only its status changes, which is why a deleted
  // partner can still be listed on request.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT client_status FROM clients WHERE id = %1").arg(bela)), "deleted");
}

TEST_F(PartnersFormTest, PartnerPageRulesAndSave) {
  // The stored interval is 2, yet the page shows "Havi" and the save at the end writes 1. The
  // billing row is there before the edit, so this test covers an update, while the new-partner
  // test covers the insert.
  db->Exec(QStringLiteral("INSERT INTO inv_locations (original_client_id, pay_rate_month, paymode) VALUES (%1, 2, 1)")
               .arg(anna));
  auto w = Window(true);
  w->LoadList();
  w->vsList->setCurrentIndex(w->vsList->model()->index(0, 0));
  w->miEditItemClick();
  ASSERT_EQ(w->PageControl1->currentWidget(), w->tsData);
  EXPECT_EQ(w->tsPartner->cbPayRate->currentText(), "Havi");
  // UpdateLabelColor judges the field at once and returns the state it found, so the rules can be
  // tested without waiting for a timer.
  const auto state = [&](QWidget* c) { return w->FindDescriptorForControl(c)->UpdateLabelColor(); };
  w->tsPartner->edPhone->setText("+3612345;06301234567");
  EXPECT_EQ(state(w->tsPartner->edPhone), TControlDescriptor::dsChanged);
  w->tsPartner->edPhone->setText("+36 1");
  EXPECT_EQ(state(w->tsPartner->edPhone), TControlDescriptor::dsInvalid);
  // Put back to a valid number, otherwise the telephone would still be invalid when the save is
  // tried below.
  w->tsPartner->edPhone->setText("+3612345");
  w->tsPartner->edCOMEmail->setText("a@b.hu;c@d.hu");
  EXPECT_EQ(state(w->tsPartner->edCOMEmail), TControlDescriptor::dsChanged);  // a person may give several
  // Changing the type alone turns the untouched e-mail text invalid: the rule reads the partner
  // type at the moment of checking. It also changes the caption of the tax number field.
  w->tsPartner->cbPartnerType->setCurrentIndex(1);
  EXPECT_EQ(state(w->tsPartner->edCOMEmail), TControlDescriptor::dsInvalid);  // a company exactly one
  EXPECT_EQ(w->tsPartner->lAdoszam->text(), "Adószám:");
  EXPECT_TRUE(w->tsPartner->edLeanykorinev->text().isEmpty());
  w->tsPartner->edCOMEmail->setText("iroda@ceg.hu");
  w->tsPartner->edCOMPhone->setText("+3612345");
  EXPECT_EQ(state(w->tsPartner->edCOMEmail), TControlDescriptor::dsChanged);

  // "Átutalás" without an account is refused; with one the partner is saved.
  w->tsPartner->cbPayMode->setCurrentIndex(1);
  // At this point the fields have been brought back to valid values, so the refusal comes from the
  // missing account number, which depends on the payment mode chosen.
  EXPECT_FALSE(w->SaveItem());
  EXPECT_TRUE(boxes.Texts().last().contains("kötelező megadni bankszámlaszámot"));
  w->tsPartner->edBankszamla->setText("11773016-11111111-00000000");
  ASSERT_TRUE(w->SaveItem());
  EXPECT_EQ(Scalar(QStringLiteral("SELECT CONCAT(client_type, '|', com_email, '|', bank_account_number) FROM clients "
                                  "WHERE id = %1").arg(anna)),
            "company|iroda@ceg.hu|11773016-11111111-00000000");
  // Entry 1 of the payment box, "Átutalás", is stored as 0. The position in the box is not the
  // stored code, so the two must not be swapped when entries are added or moved.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT CONCAT(pay_rate_month, '|', paymode) FROM inv_locations "
                                  "WHERE original_client_id = %1").arg(anna)),
            "1|0");
}

TEST_F(PartnersFormTest, ANewPartnerIsSavedWithItsBillingRow) {
  auto w = Window(true);
  w->LoadList();
  w->miNewItemClick();
  w->tsPartner->edPartnerName->setText("Új Ügyfél");
  w->tsPartner->edAddress->setText("Tisza Lajos krt. 1.");
  w->tsPartner->edPhone->setText("+3662123456");
  w->tsPartner->cbCity->setCurrentIndex(0);
  // Goes into the billing row and not into the partner's own, so reading it back below also proves
  // that the second row was made and linked to the new id.
  w->tsPartner->chkMergeInvoices->setChecked(true);
  EXPECT_TRUE(w->FDataChanged);  // the merge box marks the partner changed
  ASSERT_TRUE(w->SaveNewItem());
  // The save leaves the new partner's id here, and it is the only way the test learns which row to
  // read.
  const int id = w->FSelectedId;
  // CONCAT gives NULL if one part is NULL, so a missing city or pid fails the comparison as well.
  // The pid's value is not fixed, just that it is above 0.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT CONCAT(name, '|', city_id, '|', pid > 0) FROM clients WHERE id = %1").arg(id)),
            "Új Ügyfél|1|1");
  EXPECT_EQ(Scalar(QStringLiteral("SELECT mergeinv FROM inv_locations WHERE original_client_id = %1").arg(id)), "1");
  // The birth date was not touched: it stays unset, shown empty, not today.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT birthdate FROM clients WHERE id = %1").arg(id)), "0000-00-00");
  EXPECT_EQ(w->tsPartner->dtpBirthDate->text().trimmed(), QString());
}

// The telephone field shows its rule before it refuses; the list shows the
// partner's id and a birth date as a date in the program's form.
TEST_F(PartnersFormTest, ThePhoneRuleIsShownAndTheListShowsDatesAsDates) {
  db->Exec(QStringLiteral("UPDATE clients SET birthdate = '1978-04-12' WHERE id = %1").arg(anna));
  auto w = Window(true);
  w->LoadList();
  for (QLineEdit* phone : {w->tsPartner->edPhone, w->tsPartner->edCOMPhone}) {
    EXPECT_FALSE(phone->placeholderText().isEmpty()) << phone->objectName().toStdString();
    EXPECT_TRUE(phone->toolTip().contains(QStringLiteral("\";\""))) << phone->toolTip().toStdString();
  }
  // The example shown in the empty field has to pass the very rule it explains.
  EXPECT_TRUE(IsValidPhoneList(w->tsPartner->edPhone->placeholderText()));
  for (int i = 0; i < w->vsList->model()->rowCount(); ++i) {
    const QModelIndex node = w->vsList->model()->index(i, 0);
    // The partner is found by id, not by row, so the test does not depend on the list's order. The
    // server's 1978-04-12 is shown as 1978.04.12.
    if (IntAt(w->RowOfNode(node), partner_col::kId) != anna) continue;
    EXPECT_EQ(node.data().toString(), QString::number(anna));
    EXPECT_EQ(w->vsList->model()->index(i, 7).data().toString(), "1978.04.12");
  }
}

TEST_F(PartnersFormTest, ContractPageRulesAndTheRefusedSecondSave) {
  // One package for 12 months and one for 1, so that picking a duration has something to leave
  // out.
  db->Exec("INSERT INTO package_type (package_id, package_name, duration, price) VALUES (3, 'Net', 12, 5000), "
           "(4, 'Határozatlan net', 1, 4000)");
  auto w = Window(true);
  w->LoadList();
  const QModelIndex annaNode = w->vsList->model()->index(0, 0);
  // Focusing the contract and not the partner decides which page the edit command opens: this way
  // it is the contracts page with that contract.
  w->vsList->setCurrentIndex(w->vsList->model()->index(0, 0, annaNode));
  w->miEditItemClick();
  w->ControlHandlerTimerTimer();  // the tick that opens the contract's fields
  ASSERT_EQ(w->pgPartners->currentWidget(), w->tsLocations);
  ASSERT_FALSE(w->tsLocations->pgCtr->isHidden());
  EXPECT_EQ(w->tsLocations->edCTRNR->text(), "2024001");
  EXPECT_EQ(w->tsLocations->cbCtrState->currentText(), "Szüneteltetés");
  QStringList durations;
  for (int i = 0; i < w->tsLocations->cbCtrDuration->count(); ++i)
    durations << w->tsLocations->cbCtrDuration->itemText(i);
  EXPECT_EQ(durations, (QStringList{"Határozatlan", "1 év", "2 év"}));

  // Remote invoices with cheques are refused.
  w->tsLocations->cbCtrDuration->setCurrentIndex(1);
  // Entry 1 is "1 év", so of the two packages just 'Net' with 12 months is left and index 0 in the
  // next step means package 3.
  ASSERT_EQ(w->tsLocations->cbCtrPackage->count(), 1);  // only the packages of that duration
  w->tsLocations->cbCtrPackage->setCurrentIndex(0);
  EXPECT_TRUE(w->tsLocations->FContractChanged);
  w->tsLocations->cbInvMode->setCurrentIndex(1);
  w->tsLocations->cbPayModeLoc->setCurrentIndex(2);
  // Each choice is valid alone; the pair is not, and the payment box is the one that carries the
  // error.
  EXPECT_EQ(w->FindDescriptorForControl(w->tsLocations->cbPayModeLoc)->UpdateLabelColor(),
            TControlDescriptor::dsInvalid);
  // Takes the pair apart again, so the refusal tested next can come from the changed row and not
  // from this rule.
  w->tsLocations->cbPayModeLoc->setCurrentIndex(0);

  // Meanwhile another operator saved the contract: this save is refused.
  db->Exec(QStringLiteral("UPDATE locations SET last_date = NOW() + INTERVAL 1 MINUTE WHERE location_id = %1")
               .arg(annaContract));
  // The other save is dated a minute ahead, so it differs from the loaded time even if the test
  // runs within one second. The tick comes before the click because click() does nothing on a
  // disabled button.
  w->ControlHandlerTimerTimer();
  w->tsLocations->btnSaveCtr2->click();
  ASSERT_FALSE(boxes.Texts().isEmpty());
  EXPECT_TRUE(boxes.Texts().last().contains("A szerződést időközben módosították! A mentés nem lehetséges!"))
      << boxes.Texts().last().toStdString();
  // The history, the contract and the notices are checked in turn: a save refused for a newer row
  // must stop before its first write.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM locations2"), "0");
  EXPECT_EQ(Scalar(QStringLiteral("SELECT package_id FROM locations WHERE location_id = %1").arg(annaContract)), "0");
  EXPECT_TRUE(agent.Notices().isEmpty());

  // Reloaded, it goes through: one history row, one notice, the list again.
  w->tsLocations->btnCancelCtr1Click();
  w->btnCancelClick();
  // Loading the list again brings in the other operator's time stamp. With the old one the second
  // save would be refused like the first.
  w->LoadList();
  w->vsList->setCurrentIndex(w->vsList->model()->index(0, 0, w->vsList->model()->index(0, 0)));
  w->miEditItemClick();
  // The earlier choices went with the cancelled page and are made again. Entry 1 gives 12 months
  // and entry 0 package 3, which is read back as "3|12".
  w->tsLocations->cbCtrDuration->setCurrentIndex(1);
  w->tsLocations->cbCtrPackage->setCurrentIndex(0);
  w->ControlHandlerTimerTimer();
  w->tsLocations->btnSaveCtr2->click();
  EXPECT_EQ(Scalar(QStringLiteral("SELECT CONCAT(package_id, '|', ctr_duration) FROM locations WHERE location_id = %1")
                       .arg(annaContract)),
            "3|12");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM locations2"), "1");
  // The whole list is compared, so it also proves that the refused save sent no notice.
  EXPECT_EQ(agent.Notices(), QStringList{QStringLiteral("locations %1").arg(annaContract)});
  EXPECT_EQ(w->PageControl1->currentWidget(), w->tsList);
}

TEST_F(PartnersFormTest, ContractRowsRunAcrossTheListAndDeletedPartnersAreGrey) {
  db->Exec(QStringLiteral("UPDATE locations SET billing_omit = 1 WHERE location_id = %1").arg(annaContract));
  db->Exec(QStringLiteral("UPDATE clients SET client_status = 'deleted' WHERE id = %1").arg(bela));
  auto w = Window(true);
  // Has to be set before the load, as Béla is deleted and both partners are needed for the
  // comparison of colours.
  w->chkShowDeleted->setChecked(true);
  w->LoadList();
  ASSERT_EQ(w->FRows.size(), 2u);
  w->btnOpenAll->click();
  // Lets the expanding and the layout take effect before rows are measured and the picture is
  // taken.
  QApplication::processEvents();
  QAbstractItemModel* model = w->vsList->model();
  const QModelIndex annaNode = model->index(0, 0), belaNode = model->index(1, 0);
  ASSERT_TRUE(w->vsList->isExpanded(annaNode));
  // The contract's text is drawn across the columns from the first one, so the cell in column 1
  // holds just a blank.
  EXPECT_TRUE(w->vsList->isFirstColumnSpanned(0, annaNode));
  EXPECT_EQ(w->GetCellText(w->RowOfNode(model->index(0, 0, annaNode)), 1), " ");

  const QImage list = w->vsList->viewport()->grab().toImage();
  // Counts the pixels of a row that match a colour test. The text itself can't be read from a
  // picture, but its colour can.
  const auto pixels = [&](const QModelIndex& node, const std::function<bool(QColor)>& test) {
    int count = 0;
    // From the first column to the fourth, cut to the picture's bounds, because a row can reach
    // past the visible part and pixelColor needs a point inside the image.
    const QRect rect = w->vsList->visualRect(node.siblingAtColumn(0)).united(
        w->vsList->visualRect(node.siblingAtColumn(3))).intersected(list.rect());
    for (int y = rect.top(); y <= rect.bottom(); ++y)
      for (int x = rect.left(); x <= rect.right(); ++x) count += test(list.pixelColor(x, y)) ? 1 : 0;
    return count;
  };
  // Dark and red are ranges, since smoothed edges of letters blend with the background. Grey asks
  // for exactly 128 in each channel, which is well above the dark limit of 60, so grey text does
  // not count as dark.
  const auto dark = [](QColor c) { return c.red() < 60 && c.green() < 60 && c.blue() < 60; };
  const auto red = [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
  const auto grey = [](QColor c) { return c.red() == 128 && c.green() == 128 && c.blue() == 128; };
  // The suspended contract's tag in red; the deleted partner in grey, nowhere darker.
  EXPECT_GT(pixels(model->index(0, 0, annaNode), red), 0);
  // The control for the last check: a partner that isn't deleted does give dark pixels, so a count
  // of 0 for Béla means something.
  EXPECT_GT(pixels(annaNode, dark), 0);
  EXPECT_GT(pixels(belaNode, grey), 0);
  EXPECT_EQ(pixels(belaNode, dark), 0);
}

TEST_F(PartnersFormTest, TheTechnicalTabShowsNodrelsDataReadOnly) {
  // The boxes are compared entry by entry below, so pools and antennas from elsewhere would spoil
  // the lists.
  db->Exec("DELETE FROM ippool");
  db->Exec("DELETE FROM dev_ant");
  db->Exec("INSERT INTO ippool (ipp_id, ipp_name, ipp_begin, ipp_end, ipp_type, ipp_next) VALUES "
           "(1, 'Statikus', '10.0.0.1', '10.0.0.4', 'ST', '0'), (2, 'Dinamikus', '10.1.0.1', '10.1.0.254', 'DY', '0')");
  db->Exec("INSERT INTO nas (id, description, status, d_network) VALUES (5, 'Torony', 'active', '10.2.0.0/30')");
  db->Exec("INSERT INTO dev_radio (radio_id, name, wisp) VALUES (1, 'Ubiquiti', 0)");
  db->Exec("INSERT INTO devices (device_id, dmac_address, radio_id, status) VALUES (7, 'AA:BB:CC:00:00:01', 1, 'installed')");
  db->Exec("INSERT INTO dev_ant (ant_id, name, status) VALUES (3, 'Szektor', 'ok')");
  // Béla's contract takes one address from each range, to show that addresses of other contracts
  // are left out.
  const int other = Location(bela, "2024002");
  db->Exec(QStringLiteral("UPDATE locations SET ip_address = '10.0.0.2', mgmt_ip_address = '10.2.0.2' "
                          "WHERE location_id = %1").arg(other));
  // The empty MAC address is deliberate: the page shows it as 00:00:00:00:00:00. The device has
  // its own address in another table, and that one appears in the device box.
  db->Exec(QStringLiteral("UPDATE locations SET ip_address = '10.0.0.3', nas_id = 5, ldevice_id = 7, ant_id = 3, "
                          "mgmt_ip_address = '10.2.0.1', access_type = 'pppoe', dmac_address = '', "
                          "connection_type = 'ethernet2' WHERE location_id = %1").arg(annaContract));
  auto w = Window(true);
  w->LoadList();
  const QModelIndex annaNode = w->vsList->model()->index(0, 0);
  w->vsList->setCurrentIndex(w->vsList->model()->index(0, 0, annaNode));
  w->miEditItemClick();
  ASSERT_EQ(w->tsLocations->FCurrentLocationId, annaContract);
  const TContractNetwork& net = *w->tsLocations->Network;
  const auto items = [](QComboBox* c) {
    QStringList texts;
    for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
    return texts;
  };
  EXPECT_EQ(net.cbCtrKind->currentText(), "Statikus");
  // The static pool runs from .1 to .4. Béla's .2 is left out, while .3 stays because it is this
  // contract's own.
  EXPECT_EQ(items(net.cbCtrIPAddress), (QStringList{"10.0.0.1", "10.0.0.3", "10.0.0.4"}));
  EXPECT_EQ(net.cbCtrIPAddress->currentText(), "10.0.0.3");
  EXPECT_EQ(items(net.cbCtrIPPool), QStringList{"Dinamikus"});
  // "Roaming" stands first, before the stored stations. The contract's nas_id picks "Torony" here,
  // while the PPP box beside it stays on "Roaming".
  EXPECT_EQ(items(net.cbCtrWACL), (QStringList{"Roaming", "Torony"}));
  EXPECT_EQ(net.cbCtrWACL->currentText(), "Torony");
  EXPECT_EQ(net.cbCtrPPPNas->currentText(), "Roaming");
  EXPECT_EQ(net.cbCtrDevice->currentText(), "AA:BB:CC:00:00:01 [Ubiquiti]");
  EXPECT_EQ(items(net.cbCtrDeviceIP), (QStringList{"10.2.0.1", "10.2.0.3"}));  // less the other contract's
  EXPECT_EQ(net.cbAntenna->currentText(), "Szektor");
  EXPECT_EQ(net.cbCtrConnection->currentText(), "Menedzselt ethernet");
  EXPECT_EQ(net.cbDHCP->currentText(), "PPPoE");
  EXPECT_EQ(net.edMacAddress->text(), "00:00:00:00:00:00");
  // The window is writable and the login has the contract right, and the fields are closed all the
  // same: this data is shown here, not edited.
  for (QWidget* c : std::initializer_list<QWidget*>{net.cbCtrKind, net.cbCtrIPAddress, net.cbCtrDevice, net.cbCtrWACL,
                                                    net.edMacAddress, net.chkCtrForwarding, net.cbAntenna})
    EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
}

TEST_F(PartnersFormTest, ADraggedPartnerRaisesTheOpenGroupSettlement) {
  TMainForm::ClearRegistrations();
  RegisterCustomersWindows();
  TMainForm::RegisterWindow("miCsoportosKiegyenlites", [](TMainForm&, bool) -> QWidget* { return new QWidget; });
  {
    // The inner block makes the main window, with its child windows, go before the registrations
    // are cleared.
    TMainForm main;
    // The main window takes the fixture's handler over, so the fixture has none left and Window()
    // can't be used in this test.
    main.FHandler = std::move(handler);
    main.show();
    auto* partners = qobject_cast<TPartnersForm*>(main.ShowWorkWindow("miPartnerek"));
    ASSERT_NE(partners, nullptr);
    // Checked first, because calling an empty function object would throw.
    ASSERT_TRUE(partners->FDropTarget);
    EXPECT_EQ(partners->FDropTarget(), nullptr);  // no settlement open: nothing to raise
    QWidget* settlement = main.ShowWorkWindow("miCsoportosKiegyenlites");
    // The same function gave null a moment ago: the target is looked up at each call, so a
    // settlement opened after the partners window is found too.
    EXPECT_EQ(partners->FDropTarget(), settlement);
  }
  TMainForm::ClearRegistrations();
}

// Opens Anna's contract on the contracts page.
void OpenContract(TPartnersForm& w) {
  // Indexes are taken only after the load, since a load can replace the rows they point to. Relies
  // on Anna being first in the list and having a contract.
  w.LoadList();
  const QModelIndex annaNode = w.vsList->model()->index(0, 0);
  w.vsList->setCurrentIndex(w.vsList->model()->index(0, 0, annaNode));
  w.miEditItemClick();
}

// The contract right ("q" or "Q") opens the contract's date and number; the
// fixture logs in with it, so each login here is its own.
TEST_F(PartnersFormTest, WithoutTheContractRightTheDateNumberAndUserAreReadOnly) {
  // The letter counts in either case ("EQ", "Eq") and its absence closes the fields, whatever
  // other letters are there ("eXY").
  const struct {
    const char* rights;
    bool writable;
  } logins[] = {{"EQ", true}, {"Eq", true}, {"E", false}, {"eXY", false}};
  for (const auto& login : logins) {
    SCOPED_TRACE(login.rights);
    // Set before the window is made, and each login gets a new window, so no state carries over
    // from the login before.
    settings->SetSessionValue(QStringLiteral("userrights"), QString::fromLatin1(login.rights), true);
    auto w = Window(true);
    OpenContract(*w);
    ASSERT_EQ(w->tsLocations->FCurrentLocationId, annaContract);
    EXPECT_EQ(w->tsLocations->dtpCtrDate->isEnabled(), login.writable);
    EXPECT_EQ(w->tsLocations->edCTRNR->isEnabled(), login.writable);
    EXPECT_EQ(w->tsLocations->cbCtrPackage->isEnabled(), login.writable);
    EXPECT_EQ(w->tsLocations->cbCtrDuration->isEnabled(), login.writable);
    EXPECT_FALSE(w->tsLocations->edCtrPPPUser->isEnabled());  // Nodrel's: never written here
  }
}

TEST_F(PartnersFormTest, TheInvoiceCommentIsMarkedAsPrintedAndEInvoiceNeedsItsSetting) {
  db->Exec("INSERT INTO package_type (package_id, package_name, duration, price) VALUES (3, 'Net', 12, 5000)");
  auto w = Window(true);
  OpenContract(*w);
  ASSERT_EQ(w->tsLocations->FCurrentLocationId, annaContract);
  QLabel* hint = nullptr;
  // The search goes through all levels below the parent, so a label with the same text deeper down
  // would be found too; the parent is compared afterwards for that reason.
  for (QLabel* label : w->tsLocations->lInvComment->parentWidget()->findChildren<QLabel*>())
    if (label->text() == "(Megjelenik a számlán!)") hint = label;
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->parentWidget(), w->tsLocations->lInvComment->parentWidget());

  // "E-számla" while the setting is off: refused before anything is written.
  db->Exec("DELETE FROM settings WHERE param_name = 'eszamla'");
  Setting("eszamla", "0");
  // Emptied so that a count of 0 after the refusal and a single row after the save are both
  // certain to come from this test.
  db->Exec("DELETE FROM locations_opts");
  w->tsLocations->cbCtrDuration->setCurrentIndex(1);
  w->tsLocations->cbCtrPackage->setCurrentIndex(0);
  // Entry 2 is the e-invoice, and 2 is also what the options table holds after the save that goes
  // through.
  w->tsLocations->cbInvMode->setCurrentIndex(2);
  w->ControlHandlerTimerTimer();
  ASSERT_TRUE(w->tsLocations->FContractChanged);
  w->tsLocations->btnSaveCtr2->click();
  ASSERT_FALSE(boxes.Texts().isEmpty());
  EXPECT_EQ(boxes.Texts().last(), "Nincs engedélyezve az E-számla számlázási mód! Kérem, válasszon másikat!");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM locations2"), "0");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM locations_opts"), "0");
  EXPECT_TRUE(agent.Notices().isEmpty());
  // The refusal keeps the change mark, so the operator can try again without entering anything
  // anew, as the second click does.
  EXPECT_TRUE(w->tsLocations->FContractChanged);

  // Switched on, the same save goes through.
  db->Exec("DELETE FROM settings WHERE param_name = 'eszamla'");
  Setting("eszamla", "1");
  // The same open window accepts the save now, so the setting is read at the time of saving and
  // not when the window opens.
  w->tsLocations->btnSaveCtr2->click();
  EXPECT_EQ(Scalar(QStringLiteral("SELECT einvoice FROM locations_opts WHERE location_id = %1").arg(annaContract)),
            "2");
  // One history row after two clicks: the refused one left none.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM locations2"), "1");
}

// "Partnerek..." while the invoice window's pick window is open shows that
// window, back on the partner list, and makes no second one.
TEST_F(PartnersFormTest, PartnersFromTheMenuShowThePickWindowThatIsOpen) {
  TMainForm::ClearRegistrations();
  RegisterCustomersWindows();
  {
    TMainForm main;
    main.FHandler = std::move(handler);
    main.show();
    // Both timers are stopped so that no window of theirs opens during the test and changes the
    // count of subwindows.
    main.tShowNews->stop();
    main.tAutoTestShower->stop();
    // The rights decide which entries are enabled, and trigger() on a disabled action does
    // nothing.
    main.ApplyMenuRights();
    QAction* entry = main.Entry(QStringLiteral("miPartnerek"));
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->isEnabled());
    // Declared before the windows that hold a reference to it through their pick hooks.
    int picked = 0;
    // Opened as a supplier pick on purpose: the menu then has to bring the window back to the
    // plain partner list, not just raise it.
    TPartnersForm* pick = OpenPartnersForPick(main, true, [&picked](TMySQLRow*) { ++picked; });
    ASSERT_NE(pick, nullptr);
    EXPECT_TRUE(pick->SupplierListMode);
    entry->trigger();
    EXPECT_EQ(main.mdiArea->subWindowList().size(), 1);
    EXPECT_EQ(main.WorkWindow(QStringLiteral("miPartnerek")), pick);
    EXPECT_EQ(PartnersForm(), pick);
    EXPECT_FALSE(pick->SupplierListMode);
    // isVisibleTo asks about the button relative to its window, so the answer does not depend on
    // whether the main window is on the screen.
    EXPECT_FALSE(pick->btnAddPartner->isVisibleTo(pick));
    // A later pick replaces it, and the menu shows the new one.
    QPointer<TPartnersForm> first = pick;
    TPartnersForm* again = OpenPartnersForPick(main, false, [&picked](TMySQLRow*) { ++picked; });
    // deleteLater only takes effect in an event loop, and the test runs none. Delivering the
    // deferred deletes by hand lets the replaced window go, which the QPointer then shows by
    // turning null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    entry->trigger();
    EXPECT_EQ(main.WorkWindow(QStringLiteral("miPartnerek")), again);
    EXPECT_EQ(main.mdiArea->subWindowList().size(), 1);
  }
  TMainForm::ClearRegistrations();
}

TEST_F(PartnersFormTest, DiscountsAreCheckedAgainstThePackageAndSavedWithTheContract) {
  db->Exec("INSERT INTO package_type (package_id, package_name, duration, price) VALUES (3, 'Net', 12, 5000)");
  // The package is written straight to the row, so the discounts have a fee to be measured against
  // without a contract save first.
  db->Exec(QStringLiteral("UPDATE locations SET package_id = 3, ctr_duration = 12 WHERE location_id = %1")
               .arg(annaContract));
  auto w = Window(true);
  OpenContract(*w);
  ASSERT_EQ(w->tsLocations->FCurrentLocationId, annaContract);
  w->tsLocations->pgCtr->setCurrentWidget(w->tsLocations->TabSheet1);
  // The limit for the discounts is the package's price of 5000.
  EXPECT_EQ(w->tsLocations->PackageMonthlyFee(), 5000);
  // Two lines of 60 %: the save is refused with the month's total.
  for (int i = 0; i < 2; ++i) {
    w->tsLocations->TabSheet1->miNewDiscountClick();
    // Entry 1 is per cent, kept in the line as unit 1. Each new line becomes the current one, so
    // the value typed next goes to it.
    w->tsLocations->TabSheet1->cbDiscountKind->setCurrentIndex(1);
    w->tsLocations->TabSheet1->edDiscountValue->setText("60");
  }
  ASSERT_EQ(w->tsLocations->TabSheet1->FDiscounts.size(), 2u);
  EXPECT_TRUE(w->tsLocations->FDiscountsChanged);
  EXPECT_EQ(w->tsLocations->TabSheet1->FDiscounts[1].FUnit, 1);
  EXPECT_EQ(w->tsLocations->TabSheet1->FDiscounts[1].FValue, 60);
  w->tsLocations->TabSheet1->tDiscountControlsTimer();  // the tick that offers the save
  ASSERT_TRUE(w->tsLocations->TabSheet1->btnSaveCtr3->isEnabled());
  w->tsLocations->TabSheet1->btnSaveCtr3->click();
  ASSERT_FALSE(boxes.Texts().isEmpty());
  // 60 % of 5000 is 3000, twice that is 6000, which is over the fee of 5000. The message names the
  // sum, not the single line at fault.
  EXPECT_TRUE(boxes.Texts().last().contains("meghaladja a díjcsomagét (6000 Ft)")) << boxes.Texts().last().toStdString();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM inv_location_discounts"), "0");
  // A fixed-fee line is in forints only; with 40 % the lines pass and are stored.
  w->tsLocations->TabSheet1->cbDiscountLength->setCurrentIndex(2);
  EXPECT_EQ(w->tsLocations->TabSheet1->cbDiscountKind->count(), 1);
  // The second line keeps its value of 60, but it now means 60 forints and no longer 60 %. With
  // 3000 from the first line the sum is well under the fee, so the same button saves.
  EXPECT_EQ(w->tsLocations->TabSheet1->FDiscounts[1].FUnit, 0);
  EXPECT_EQ(w->tsLocations->TabSheet1->FDiscounts[1].FKind, "F");
  w->tsLocations->TabSheet1->btnSaveCtr3->click();
  // The lines are joined in the order of their ids. The table's word for per cent is spelled
  // 'precent', and code that reads the column has to match it.
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(CONCAT(discount_flag, discount_type, discount_value) ORDER BY discount_id) "
                   "FROM inv_location_discounts"),
            "Tprecent60.00,Fft60.00");
  EXPECT_FALSE(w->tsLocations->FDiscountsChanged);
  ASSERT_EQ(w->tsLocations->TabSheet1->lbDiscounts->count(), 2);

  // Deleting a line acts at once.
  w->tsLocations->TabSheet1->lbDiscounts->setCurrentRow(1);
  // The scripted yes answers the question before the delete. No save follows: the row is gone from
  // the table at once, unlike a new line, which waits for the save button.
  boxes.Script({true});
  w->tsLocations->TabSheet1->miDeleteDiscountClick();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM inv_location_discounts"), "1");
  EXPECT_EQ(w->tsLocations->TabSheet1->lbDiscounts->count(), 1);
}

TEST_F(PartnersFormTest, ExtraServicesAndOneOffItemsOfTheContract) {
  CatalogueOfFixIp(1);
  auto w = Window(true);
  OpenContract(*w);
  w->tsLocations->pgCtr->setCurrentWidget(w->tsLocations->Items->TabSheet2);
  ASSERT_EQ(w->tsLocations->Items->lbItems->count(), 1);
  // The expected text is built with the program's own money format, so the test doesn't depend on
  // how thousands are written.
  EXPECT_EQ(w->tsLocations->Items->lbItems->item(0)->text(), "Fix IP (" + TMySQLField("1000").AsMoneyText() + " Ft)");
  // The same service twice: one line of count 2; -1 twice takes it off.
  w->tsLocations->Items->lbItems->setCurrentRow(0);
  // The tick that follows the selection comes before the click, since a disabled add button would
  // ignore it.
  w->tsLocations->Items->tItemsControlHandlerTimer();
  w->tsLocations->Items->btnAddToList->click();
  w->tsLocations->Items->btnAddToList->click();
  // The second click raises the count of the line that is already there and adds no second line.
  ASSERT_EQ(w->tsLocations->Items->lbInvItems->count(), 1);
  EXPECT_EQ(w->tsLocations->Items->lbInvItems->item(0)->text(), "Fix IP [2x]");
  w->tsLocations->Items->lbInvItems->setCurrentRow(0);
  w->tsLocations->Items->btnDecClick();
  EXPECT_EQ(w->tsLocations->Items->lbInvItems->item(0)->text(), "Fix IP [1x]");
  // At a count of 1 another step down removes the line; a line of count 0 is not kept.
  w->tsLocations->Items->btnDecClick();
  EXPECT_EQ(w->tsLocations->Items->lbInvItems->count(), 0);

  // A new catalogue item is "-" and cannot be saved so; a negative VAT goes back to 0.
  w->tsLocations->Items->pmNewTetelClick();
  ASSERT_EQ(w->tsLocations->Items->lbItems->count(), 2);
  EXPECT_EQ(w->tsLocations->Items->edName->text(), "-");
  w->tsLocations->Items->edAFA->setValue(-5);
  EXPECT_EQ(w->tsLocations->Items->edAFA->value(), 0);
  // Pressing save with the placeholder name still in the field brings the message, and the entries
  // stay open for correction.
  w->tsLocations->Items->btnSaveClick();
  EXPECT_EQ(boxes.Texts().last(), "Adjon meg nevet a tételnek!");
  w->tsLocations->Items->edName->setText("Router bérlet");
  w->tsLocations->Items->edMertekegyseg->setText("hó");
  w->tsLocations->Items->edPrice->setText("990");
  w->tsLocations->Items->btnSaveClick();
  // The VAT of 0 is the value the field fell back to from -5, so the correction reaches the table
  // and not just the screen.
  EXPECT_EQ(Scalar("SELECT CONCAT(name, '|', price, '|', afakulcs) FROM inv_cache_extra_items WHERE name <> 'Fix IP'"),
            "Router bérlet|990.00|0");

  // A one-off item of count 3: listed with its count, never in the catalogue.
  w->tsLocations->Items->FRunItemOnceDialog = [](TAddItemOnceForm& d) {
    // The suggested day is the first of the next month: opened on 15 March, it offers 1 April.
    EXPECT_EQ(d.dtpIdopont->date(), QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1).addMonths(1));
    d.edName->setText("Kiszállás");
    d.edPrice->setText("5000");
    // A count of 0 is refused and the dialog stays open, so the same dialog is used again with 3.
    d.edPiece->setText("0");
    d.btnOkClick();
    EXPECT_NE(d.result(), int(QDialog::Accepted));
    d.edPiece->setText("3");
    d.btnOkClick();
    return d.result() == QDialog::Accepted;
  };
  w->tsLocations->Items->btnAddItemOnceClick();
  ASSERT_EQ(w->tsLocations->Items->lbItemsOnce->count(), 1);
  EXPECT_EQ(w->tsLocations->Items->lbItemsOnce->item(0)->text(),
            "3x Kiszállás [" + TMySQLField("5000").AsMoneyText() + "]");
  // Still the two lines from before. The one-off item has a catalogue row of its own behind it,
  // which the list leaves out.
  EXPECT_EQ(w->tsLocations->Items->lbItems->count(), 2);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT cnt FROM inv_services_once WHERE location_id = %1").arg(annaContract)), "3");
}

// Delivers a drag of the payload and its drop to the widget as a mouse would;
// answers whether the enter and the drop were accepted.
std::pair<bool, bool> DragAndDrop(QWidget* target, const QMimeData* payload) {
  // A point near the corner, inside the widget even when its list is empty.
  const QPoint at(5, 5);
  QDragEnterEvent enter(at, Qt::CopyAction, payload, Qt::LeftButton, Qt::NoModifier);
  // Marked as refused beforehand, so an accepted answer can only come from the widget's own
  // handling. The drop event is treated the same way.
  enter.ignore();
  QApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(at), Qt::CopyAction, payload, Qt::LeftButton, Qt::NoModifier);
  drop.ignore();
  QApplication::sendEvent(target, &drop);
  return {enter.isAccepted(), drop.isAccepted()};
}

TEST_F(PartnersFormTest, ACatalogueItemDroppedOnTheContractsServicesIsAddedLikeTheButton) {
  CatalogueOfFixIp(7);
  auto w = Window(true);
  OpenContract(*w);
  w->tsLocations->pgCtr->setCurrentWidget(w->tsLocations->Items->TabSheet2);
  ASSERT_EQ(w->tsLocations->Items->lbItems->count(), 1);
  // No catalogue line selected: no drag.
  w->tsLocations->Items->lbItems->setCurrentRow(-1);
  // With no line selected there is no payload, which stops the drag before it starts.
  EXPECT_FALSE(w->tsLocations->Items->lbItemsStartDrag());
  w->tsLocations->Items->lbItems->setCurrentRow(0);
  const auto payload = w->tsLocations->Items->lbItemsStartDrag();
  ASSERT_TRUE(payload);
  EXPECT_EQ(payload->FItemId, 7);
  // The caller owns the MIME data. The drag and drop events only borrow it, so one object serves
  // for several drops.
  std::unique_ptr<QMimeData> mime(payload->ToMimeData());
  // In a list widget the mouse and drop events arrive at the viewport, so that is the widget to
  // aim at.
  QWidget* services = w->tsLocations->Items->lbInvItems->viewport();
  EXPECT_TRUE(services->acceptDrops());
  // The way is one-sided: the catalogue gives items and takes none back.
  EXPECT_FALSE(w->tsLocations->Items->lbItems->viewport()->acceptDrops());

  // Each drop adds one, as the button does.
  EXPECT_EQ(DragAndDrop(services, mime.get()), std::make_pair(true, true));
  ASSERT_EQ(w->tsLocations->Items->lbInvItems->count(), 1);
  EXPECT_EQ(w->tsLocations->Items->lbInvItems->item(0)->text(), "Fix IP [1x]");
  DragAndDrop(services, mime.get());
  EXPECT_EQ(w->tsLocations->Items->lbInvItems->item(0)->text(), "Fix IP [2x]");
  // Two drops leave one row with a count of 2, the same result as two clicks on the button.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT CONCAT(tetel_id, 'x', cnt) FROM inv_services WHERE inv_id = %1")
                       .arg(annaContract)),
            "7x2");

  // Another payload is refused; so is the catalogue item in a read-only window.
  std::unique_ptr<QMimeData> partner(TClientDragObject{anna, "Kiss Anna"}.ToMimeData());
  // The list looks at the kind of payload, not just at whether something is dragged: a partner is
  // refused on entering and on dropping.
  EXPECT_EQ(DragAndDrop(services, partner.get()), std::make_pair(false, false));
  // Made by hand because Window() passes true for a writable window. It opens the same contract,
  // so the refusal comes from the mode alone.
  auto readOnly = std::make_unique<TPartnersForm>(*handler, false);
  readOnly->setAttribute(Qt::WA_DeleteOnClose, false);
  readOnly->show();
  readOnly->chkLoadAll->setChecked(true);
  OpenContract(*readOnly);
  ASSERT_EQ(readOnly->tsLocations->FCurrentLocationId, annaContract);
  EXPECT_EQ(DragAndDrop(readOnly->tsLocations->Items->lbInvItems->viewport(), mime.get()),
            std::make_pair(false, false));
  // The total is still that of the two accepted drops, and the refused ones raised no message box.
  EXPECT_EQ(Scalar("SELECT SUM(cnt) FROM inv_services"), "2");
  EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('|').toStdString();
}

TEST_F(PartnersFormTest, AFailedItemWriteIsShownAndTheListsShowWhatWasStored) {
  CatalogueOfFixIp(7);
  // One service and one one-off item are there from the start, so each action below has a row to
  // change or delete.
  db->Exec(QStringLiteral("INSERT INTO inv_services (inv_id, tetel_id, cnt) VALUES (%1, 7, 1)").arg(annaContract));
  db->Exec(QStringLiteral("INSERT INTO inv_services_once (location_id, tetel_id, cnt, idopont, inv_id, inv_cache_id) "
                          "VALUES (%1, 7, 1, '2030-01-01', 0, 0)").arg(annaContract));
  auto w = Window(true);
  OpenContract(*w);
  TContractItems& items = *w->tsLocations->Items;
  w->tsLocations->pgCtr->setCurrentWidget(items.TabSheet2);
  // Replaces the modal dialog, which would wait for input. It fills in the fields and answers yes,
  // so the write is reached.
  items.FRunItemOnceDialog = [](TAddItemOnceForm& d) {
    d.edName->setText("Kiszállás");
    d.edPrice->setText("5000");
    return true;
  };
  // Puts the three item tables into one text, so a single comparison shows that nothing was
  // changed anywhere. CONCAT_WS skips a NULL part, so one empty table does not turn the whole text
  // into NULL.
  const auto state = [&] {
    return Scalar("SELECT CONCAT_WS('|', (SELECT GROUP_CONCAT(CONCAT(id, name, flag, price) ORDER BY id) "
                  "FROM inv_cache_extra_items), (SELECT GROUP_CONCAT(CONCAT(tetel_id, 'x', cnt)) FROM inv_services), "
                  "(SELECT GROUP_CONCAT(CONCAT(tetel_id, 'x', cnt)) FROM inv_services_once))");
  };
  // The tick after the selection brings buttons and editor into line with the selected row, as it
  // would in use.
  const auto select = [&](QListWidget* list) {
    list->setCurrentRow(0);
    items.tItemsControlHandlerTimer();
  };
  // One row per action: the statement to be made to fail, the action itself, and the start of the
  // message expected. The trigger also records how an action writes, so a change from UPDATE to
  // DELETE in the form needs a change here.
  const struct {
    const char* name;
    const char* trigger;  // the statement that fails
    std::function<void()> act;
    const char* box;
  } cases[] = {
      {"catalogue save", "BEFORE UPDATE ON inv_cache_extra_items",
       [&] {
         select(items.lbItems);
         items.edPrice->setText("1200");
         items.btnSaveClick();
       },
       "Sikertelen volt a tétel mentése!"},
      {"new catalogue item", "BEFORE INSERT ON inv_cache_extra_items", [&] { items.pmNewTetelClick(); },
       "Sikertelen volt az új tétel felvétele!"},
      {"catalogue delete", "BEFORE UPDATE ON inv_cache_extra_items",
       [&] {
         select(items.lbItems);
         // Deleting asks first, so the yes is scripted; without it the write would not be reached.
         // The trigger stands on UPDATE because a catalogue item is marked and not removed.
         boxes.Script({true});
         items.pmDelTetelClick();
       },
       "Sikertelen volt a tétel törlése!"},
      {"service added", "BEFORE UPDATE ON inv_services",
       [&] {
         // The contract already has this service once, so adding it raises the count and fails as
         // an UPDATE, not as an INSERT.
         select(items.lbItems);
         items.btnAddToList->click();
       },
       "Sikertelen volt a többletszolgáltatás felvétele!"},
      {"service +1", "BEFORE UPDATE ON inv_services",
       [&] {
         select(items.lbInvItems);
         items.btnIncClick();
       },
       "Sikertelen volt a többletszolgáltatás módosítása!"},
      {"service off", "BEFORE DELETE ON inv_services",
       [&] {
         select(items.lbInvItems);
         // Removing the service deletes its row, unlike one step of the count, which updates it.
         // Both report with the same message.
         items.btnRemoveClick();
       },
       "Sikertelen volt a többletszolgáltatás módosítása!"},
      {"one-off deleted", "BEFORE DELETE ON inv_services_once",
       [&] {
         items.lbItemsOnce->setCurrentRow(0);
         items.btnDeleteItemOnceClick();
       },
       "Sikertelen volt az egyszeri tétel törlése!"},
      // Failing at its last write, the new one-off item leaves no catalogue row either.
      {"one-off added", "BEFORE INSERT ON inv_services_once", [&] { items.btnAddItemOnceClick(); },
       "Sikertelen volt az egyszeri tétel felvétele!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString before = state();
    // The trigger makes the server refuse the statement with a known text, which is looked for in
    // the message later. Its name is the same in each round, so it has to be gone before the next
    // one.
    db->Exec(QStringLiteral("CREATE TRIGGER items_fail %1 FOR EACH ROW SIGNAL SQLSTATE '45000' "
                            "SET MESSAGE_TEXT = 'refused'").arg(QString::fromLatin1(c.trigger)));
    boxes.Clear();
    c.act();
    // Dropped before the first check, because a failed ASSERT leaves the test at once and would
    // leave the trigger in the table.
    db->Exec("DROP TRIGGER items_fail");
    ASSERT_EQ(boxes.Texts(BoxKind::Error).size(), 1) << boxes.Texts().join('|').toStdString();
    // Only the beginning is compared, as the server's own reason follows it.
    EXPECT_TRUE(boxes.Texts(BoxKind::Error)[0].startsWith(QString::fromUtf8(c.box)))
        << boxes.Texts(BoxKind::Error)[0].toStdString();
    EXPECT_TRUE(boxes.Texts(BoxKind::Error)[0].contains("refused"));
    // For the one-off item this means that the catalogue row written before the failing insert was
    // taken back too.
    EXPECT_EQ(state(), before);
    // The lists were read again: they show what is stored.
    EXPECT_EQ(items.lbItems->count(), 1);
    ASSERT_EQ(items.lbInvItems->count(), 1);
    // The count on the screen is the stored one again: the failed "+1" must not remain visible as
    // 2.
    EXPECT_EQ(items.lbInvItems->item(0)->text(), "Fix IP [1x]");
    EXPECT_EQ(items.lbItemsOnce->count(), 1);
  }
}

TEST_F(PartnersFormTest, MailboxesOfTheContract) {
  db->Exec("DELETE FROM domain");
  db->Exec("INSERT INTO domain (domain_name) VALUES ('x.hu'), ('pelda.hu')");
  const int other = Location(bela, "2024002");
  // The address is chosen for its middle letter. In an SQL LIKE pattern "_" matches any one
  // character, so an unescaped "a_b" would find "axb" and be refused as taken.
  db->Exec(QStringLiteral("INSERT INTO email (location_id, email_address, email_pass, active) VALUES "
                          "(%1, 'axb@x.hu', 'titok', 1)").arg(other));
  auto w = Window(true);
  OpenContract(*w);
  w->tsLocations->pgCtr->setCurrentWidget(w->tsLocations->TabSheet3);
  ASSERT_EQ(w->tsLocations->TabSheet3->cbDomain->count(), 2);
  EXPECT_EQ(w->tsLocations->TabSheet3->lbEmail->count(), 0);

  // Another account's address is refused; "a_b" does not clash with "axb".
  w->tsLocations->TabSheet3->miAddEmailClick();
  EXPECT_TRUE(w->tsLocations->TabSheet3->edEmail->isEnabled());
  w->tsLocations->TabSheet3->edEmail->setText("axb");
  w->tsLocations->TabSheet3->cbDomain->setCurrentIndex(w->tsLocations->TabSheet3->cbDomain->findText("x.hu"));
  // The password is made in the field and kept aside here, to be compared with the stored one
  // after the save.
  w->tsLocations->TabSheet3->btnEmailPassGen->click();
  const QString password = w->tsLocations->TabSheet3->edEmailPassword->text();
  EXPECT_EQ(password.size(), 8);
  // The alphabet leaves out characters that are easily confused: l, o, I, O, 0 and 1. A password
  // read aloud or copied from paper stays unambiguous.
  for (QChar c : password)
    EXPECT_TRUE(QStringLiteral("abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789").contains(c)) << password.toStdString();
  EXPECT_EQ(w->tsLocations->TabSheet3->edEmailPassword->echoMode(), QLineEdit::Password);
  w->tsLocations->TabSheet3->btnSaveEmailClick();
  EXPECT_EQ(boxes.Texts().last(), "Ez az email cím már létezik!");
  w->tsLocations->TabSheet3->edEmail->setText("a_b");
  w->tsLocations->TabSheet3->chkRedirection->setChecked(true);
  w->tsLocations->TabSheet3->edRedirection->setText("nincs-pont@hu");
  w->tsLocations->TabSheet3->btnSaveEmailClick();
  // A domain without a dot is refused for the forwarding address, and the mailbox is not saved
  // without it either.
  EXPECT_EQ(boxes.Texts().last(), "Adjon meg címet, hova szeretne átirányítani!");
  w->tsLocations->TabSheet3->edRedirection->setText("Anna.Kiss@Pelda.HU");
  w->tsLocations->TabSheet3->btnSaveEmailClick();
  const QString id = Scalar("SELECT email_id FROM email WHERE email_address = 'a_b@x.hu'");
  ASSERT_FALSE(id.isEmpty());
  EXPECT_EQ(Scalar("SELECT email_pass FROM email WHERE email_id = " + id), password);
  // The forwarding address is stored as typed, capitals included.
  EXPECT_EQ(Scalar("SELECT rcpt FROM aliases WHERE alias = 'a_b@x.hu'"), "Anna.Kiss@Pelda.HU");
  // The notice carries the new mailbox's id, so it can only be made after the row has been
  // inserted.
  EXPECT_TRUE(agent.Notices().contains("email " + id));
  ASSERT_EQ(w->tsLocations->TabSheet3->lbEmail->count(), 1);

  // Saved again unchanged but for the forwarding switched off: its own address is fine, the alias goes.
  w->tsLocations->TabSheet3->lbEmail->setCurrentRow(0);
  w->tsLocations->TabSheet3->chkRedirection->setChecked(false);
  w->tsLocations->TabSheet3->btnSaveEmailClick();
  // Switching the forwarding off deletes the alias row. That this save went through also shows
  // that the check for taken addresses leaves out the mailbox being edited.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM aliases WHERE alias = 'a_b@x.hu'"), "0");

  // When the address check cannot be read, the save stops with a message: unknown is not free.
  w->tsLocations->TabSheet3->lbEmail->setCurrentRow(0);
  w->tsLocations->TabSheet3->meEmail->setPlainText("Új megjegyzés");
  const auto notices = agent.Notices().size();
  // Emptied so that exactly one error can be expected from the next save.
  boxes.Clear();
  // With the table renamed the check itself fails to run, which is not the same as finding no
  // clash.
  db->Exec("RENAME TABLE email TO email_away");
  w->tsLocations->TabSheet3->btnSaveEmailClick();
  // Named back before the checks, because a failed ASSERT would otherwise leave the database
  // without its table.
  db->Exec("RENAME TABLE email_away TO email");
  ASSERT_EQ(boxes.Texts(BoxKind::Error).size(), 1) << boxes.Texts().join('|').toStdString();
  EXPECT_TRUE(boxes.Texts(BoxKind::Error)[0].startsWith("Nem sikerült ellenőrizni, hogy az e-mail cím szabad-e!"))
      << boxes.Texts(BoxKind::Error)[0].toStdString();
  EXPECT_EQ(agent.Notices().size(), notices);
  // The new comment text was not stored, so the save stopped at the check and did not go on to
  // write.
  EXPECT_EQ(Scalar("SELECT IFNULL(comment, '') FROM email WHERE email_id = " + id), "");
  EXPECT_TRUE(w->tsLocations->TabSheet3->FMailboxChanged);  // the entries stay for another try
}

TEST_F(PartnersFormTest, CitiesWindowAndTheNewCityDialog) {
  TCityForm w(*handler, true);
  // The window lives on the stack, so deleting it on close would free memory that was never
  // allocated on the heap.
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.show();
  w.LoadList();
  ASSERT_EQ(w.FRows.size(), 1u);
  // Szeged is in use: refused, nothing asked.
  EXPECT_FALSE(w.DeleteItem(w.FRows[0].get()));
  EXPECT_TRUE(boxes.Texts().last().contains("A város nem törölhető"));
  w.miNewItemClick();
  w.edIrszam->setText("12a");
  // The letter in the postal code makes the field invalid as soon as it is judged, before a save
  // is tried.
  EXPECT_EQ(w.FindDescriptorForControl(w.edIrszam)->UpdateLabelColor(), TControlDescriptor::dsInvalid);
  w.edIrszam->setText("6000");
  w.edCity->setText("Kecskemét");
  ASSERT_TRUE(w.SaveNewItem());
  // Besides the two fields typed in, the row carries the id of the logged-in user, 5.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT CONCAT(city_zip, '|', city_name, '|', user_id) FROM city_db "
                                  "WHERE city_id = %1").arg(w.FSelectedId)),
            "6000|Kecskemét|5");
  // A refused name leaves no empty row behind.
  w.miNewItemClick();
  w.edIrszam->setText("6001");
  // A name of 300 characters is there to make the save fail. Counting the rows before and after
  // shows that no half-made city stays in the table.
  w.edCity->setText(QString(300, 'x'));
  const QString cities = Scalar("SELECT COUNT(*) FROM city_db");
  EXPECT_FALSE(w.SaveNewItem());
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM city_db"), cities);

  TNewCityForm dialog(*handler);
  dialog.edCity->setText("Szeged");
  dialog.edZIP->setText("6720");
  dialog.btnOKClick();
  // 0 is the result a dialog starts with, so it has not been accepted.
  EXPECT_EQ(dialog.result(), 0);
  EXPECT_TRUE(boxes.Texts().last().contains("már fel lett rögzítve"));
  dialog.edZIP->setText("6721");
  dialog.btnOKClick();
  // The same name with another postal code is accepted: a city counts as recorded only when both
  // agree.
  EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
}

// The DISABLED_ prefix keeps this out of a normal run; it needs the test runner's switch for
// disabled tests and the directory variable as well. It checks nothing and only makes pictures of
// the pages with fuller data.
TEST_F(PartnersFormTest, DISABLED_Screenshots) {
  const QString dir = qEnvironmentVariable("LEDVIK_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;  // taken only when asked for
  db->Exec("INSERT INTO package_type (package_id, package_name, duration, price, rx_limit, tx_limit) VALUES "
           "(3, 'Net 100', 12, 5990, '20M', '100M')");
  db->Exec(QStringLiteral("UPDATE clients SET address = 'Tisza Lajos krt. 12.', phone = '+3662555111', "
                          "com_email = 'kiss.anna@pelda.hu', bank_account_number = '11773016-11111111-00000000' "
                          "WHERE id = %1").arg(anna));
  db->Exec(QStringLiteral("UPDATE locations SET address = 'Tisza Lajos krt. 12.', package_id = 3, ctr_duration = 12 "
                          "WHERE location_id = %1").arg(annaContract));
  Location(bela, "2024002");
  const int company = Client("Délvidéki Kft.", "active", 1);
  Location(company, "2024003");
  Location(company, "2024004");
  db->Exec(QStringLiteral("INSERT INTO inv_locations (original_client_id, paymode, pay_rate_month) VALUES "
                          "(%1, 0, 1), (%2, 1, 3), (%3, 3, 1)").arg(anna).arg(bela).arg(company));
  auto w = Window(true);
  w->LoadList();
  w->btnOpenAll->click();
  // Before each picture the pending layout and paint events are handled, otherwise the picture
  // could show the state before the last step.
  QApplication::processEvents();
  w->grab().save(dir + "/partners-list.png");
  w->vsList->setCurrentIndex(w->vsList->model()->index(0, 0));
  w->miEditItemClick();
  w->ControlHandlerTimerTimer();
  QApplication::processEvents();
  w->grab().save(dir + "/partners-partner-page.png");
  w->vsList->setCurrentIndex(w->vsList->model()->index(0, 0, w->vsList->model()->index(0, 0)));
  // The contract opens from the list, so the partner page is left first and the contract is
  // focused again afterwards.
  w->btnCancelClick();
  w->vsList->setCurrentIndex(w->vsList->model()->index(0, 0, w->vsList->model()->index(0, 0)));
  w->miEditItemClick();
  w->ControlHandlerTimerTimer();
  QApplication::processEvents();
  w->grab().save(dir + "/partners-contract-page.png");
  w->tsLocations->pgCtr->setCurrentIndex(1);
  QApplication::processEvents();
  w->grab().save(dir + "/partners-technical-tab.png");
  w->tsLocations->pgCtr->setCurrentWidget(w->tsLocations->TabSheet1);
  w->tsLocations->TabSheet1->miNewDiscountClick();
  w->tsLocations->TabSheet1->edDiscountValue->setText("10");
  w->tsLocations->TabSheet1->cbDiscountKind->setCurrentIndex(1);
  w->tsLocations->TabSheet1->meDiscountComment->setPlainText("Hűségkedvezmény");
  w->tsLocations->TabSheet1->tDiscountControlsTimer();
  QApplication::processEvents();
  w->grab().save(dir + "/partners-discounts-tab.png");
  // Drops the discount line made for the picture, so the contract has no open change when the
  // mailboxes are shown.
  w->tsLocations->btnCancelCtr1Click();
  db->Exec("INSERT INTO domain (domain_name) VALUES ('pelda.hu')");
  db->Exec(QStringLiteral("INSERT INTO email (location_id, email_address, email_pass, active) VALUES "
                          "(%1, 'kiss.anna@pelda.hu', 'Xk4pR7mz', 1)").arg(annaContract));
  w->tsLocations->pgCtr->setCurrentWidget(w->tsLocations->TabSheet3);
  w->tsLocations->TabSheet3->lbEmail->setCurrentRow(0);
  w->tsLocations->TabSheet3->tEmailControlsTimer();
  QApplication::processEvents();
  w->grab().save(dir + "/partners-mailboxes-tab.png");
  w->tsLocations->TabSheet3->btnCancelEmailClick();

  // The extra services: the catalogue with one item in the editor, the contract's two services.
  ClearItems();
  db->Exec("INSERT INTO inv_cache_extra_items (id, name, price, afakulcs, kod, mertekegyseg, flag, comment, tipus, "
           "company_id) VALUES (1, 'Fix IP-cím', 1500, 27, 'FIXIP', 'hó', 0, 'Havi díj címenként', 1, 0), "
           "(2, 'Wi-Fi router bérleti díja', 990, 27, 'ROUTERB', 'hó', 0, '', 1, 0), "
           "(3, 'Kiszállási díj', 6000, 27, 'KISZALL', 'alkalom', 0, '', 1, 0), "
           "(4, 'Áthelyezés', 9990, 27, 'ATHELY', 'alkalom', 4, 'Új címre', 0, 0)");
  // The contract id is used for both rows: one arg() call replaces each %1 in the text.
  db->Exec(QStringLiteral("INSERT INTO inv_services (inv_id, tetel_id, cnt) VALUES (%1, 1, 1), (%1, 2, 2)")
               .arg(annaContract));
  // Dated a month ahead, so the item is still pending on whatever day the pictures are taken.
  db->Exec(QStringLiteral("INSERT INTO inv_services_once (location_id, tetel_id, cnt, idopont) VALUES (%1, 4, 1, '%2')")
               .arg(annaContract)
               .arg(QDate::currentDate().addMonths(1).toString(Qt::ISODate)));
  // The rows were inserted behind the open page's back, so the three lists are read again by hand.
  w->tsLocations->Items->LoadExtraItemCatalogue();
  w->tsLocations->Items->LoadContractExtraServices();
  w->tsLocations->Items->LoadPendingOneOffItems();
  w->tsLocations->pgCtr->setCurrentWidget(w->tsLocations->Items->TabSheet2);
  w->tsLocations->Items->lbItems->setCurrentRow(0);
  // The second service has a count of 2, which lets the picture show a line with more than one
  // piece.
  w->tsLocations->Items->lbInvItems->setCurrentRow(1);
  w->tsLocations->Items->tItemsControlHandlerTimer();
  QApplication::processEvents();
  w->grab().save(dir + "/partners-extra-services-tab.png");
  w->tsLocations->pgCtr->setCurrentWidget(w->tsLocations->Items->TabSheet4);
  w->tsLocations->Items->lbItemsOnce->setCurrentRow(0);
  // The one-off tab has a timer handler of its own, separate from the one for the extra services,
  // and it is called here so the buttons match the selected line.
  w->tsLocations->Items->tEgyszeriTetelekTimer();
  QApplication::processEvents();
  w->grab().save(dir + "/partners-one-off-tab.png");
}

}  // namespace
