// The partner list's merge pass and search texts, and the partner and
// contract saves on a database at the program's version: one transaction
// each, the contract's conflict check on its locked row, one history row and
// one change notice per contract save, nothing left by a failure half-way.
#include "data/clients/PartnerStore.h"

#include "core/Vocabulary.h"
#include "core/db/SqlBuilder.h"
#include "data/NetworkData.h"
#include "data/PartnerDataObject.h"
#include "data/clients/PartnerList.h"
#include "tests/data/PartnerFixture.h"
#include "tests/support/HostileRoundTrip.h"

namespace ledvik {
namespace {

// Builds a full-width partner row: every column is an empty string except the id, the name and a
// pay mode of "-1". The object is really a TPartnerDataObject behind the base pointer, and the
// casts in Counts and in the search text test depend on that.
std::unique_ptr<TMySQLRow> PartnerRow(int id, const QString& name) {
  QStringList fields;
  for (int c = 0; c < partner_col::kCount; ++c) fields << QString();
  fields[partner_col::kId] = QString::number(id);
  fields[partner_col::kName] = name;
  fields[partner_col::kPayMode] = "-1";
  auto row = std::make_unique<TPartnerDataObject>();
  for (int c = 0; c < partner_col::kCount; ++c) row->AddField(QString::number(c), fields[c]);
  return row;
}

// Builds a full-width contract row in which any column not set below reads "0". It is a plain
// TMySQLRow, unlike the partner rows, so it must not be cast to TPartnerDataObject.
std::unique_ptr<TMySQLRow> ContractRow(int clientId, const QString& ctrNr, const QString& status = "installed",
                                       int omit = 0) {
  auto row = std::make_unique<TMySQLRow>();
  for (int c = 0; c < contract_col::kCount; ++c) {
    QString v = "0";
    if (c == contract_col::kClientId) v = QString::number(clientId);
    if (c == contract_col::kCtrNr) v = ctrNr;
    if (c == contract_col::kStatus) v = status;
    if (c == contract_col::kBillingOmit) v = QString::number(omit);
    // The semicolon is the stored separator between the parts of the address. The search text test
    // expects it to come out as a space, "FŐ UTCA 1".
    if (c == contract_col::kAddress) v = "Fő utca;1";
    row->AddField(QString::number(c), v);
  }
  return row;
}

// Writes the number of attached contracts per partner in list order, so one string checks the
// whole merge: "1/2/1" means the second partner got two. The cast is unchecked and holds only for
// rows made by PartnerRow.
QString Counts(const TRowList& partners) {
  QStringList out;
  for (const auto& p : partners) out << QString::number(static_cast<TPartnerDataObject*>(p.get())->LocationCount());
  return out.join("/");
}

TEST(PartnerListMerge, AttachesInOnePassAndDropsOrphans) {
  TRowList partners, contracts;
  for (int id : {1, 2, 3}) partners.push_back(PartnerRow(id, "P" + QString::number(id)));
  // Partners go in by ascending id and contracts by descending client id, here 1, 2, 3 against 3,
  // 2, 2, 1. Every merge in these tests is fed this way, so a new case should keep the opposite
  // orders. The repeated 2 checks that a partner can take more than one contract.
  for (int id : {3, 2, 2, 1}) contracts.push_back(ContractRow(id, "C" + QString::number(id)));
  MergePartnerList(partners, contracts);
  EXPECT_EQ(Counts(partners), "1/2/1");
  // The merge uses up the contract list it is given. The second half of this test appends to the
  // same list without clearing it and so builds on this result.
  EXPECT_TRUE(contracts.empty());

  // Contracts of unlisted partners (0, 4, 6) never hold up the ones after them.
  partners.clear();
  for (int id : {2, 5, 7}) partners.push_back(PartnerRow(id, "P"));
  // Of the six contracts only 7 and 5 have a partner, which gives "0/1/1" for partners 2, 5 and 7.
  // The orphans lie above the highest partner id (9), between listed ids (6, 4) and below the
  // lowest (0), so both ends of the pass are covered.
  for (int id : {9, 7, 6, 5, 4, 0}) contracts.push_back(ContractRow(id, "C"));
  MergePartnerList(partners, contracts);
  EXPECT_EQ(Counts(partners), "0/1/1");
}

TEST(PartnerListMerge, SearchTextHoldsTheContractTags) {
  TRowList partners, contracts;
  partners.push_back(PartnerRow(1, "Kiss Anna"));
  partners.push_back(PartnerRow(2, "Nagy Béla"));
  contracts.push_back(ContractRow(2, "20231", "suspend", 1));
  contracts.push_back(ContractRow(1, "1001"));
  MergePartnerList(partners, contracts);
  // Reads through a reference to the list, so the text is the one present after the merge. The
  // index is the position in the list, not the partner id: text(1) belongs to partner 2.
  const auto text = [&](int i) { return static_cast<TPartnerDataObject*>(partners[i].get())->SearchText; };
  EXPECT_TRUE(text(0).contains("KISS ANNA"));
  // The contract number is padded with spaces to ten characters, so "1001" is followed by six of
  // them and "20231" by five.
  EXPECT_TRUE(text(0).contains("1001      "));
  // The other partner's contract number must not leak into this text, or a search for it would
  // list both partners.
  EXPECT_FALSE(text(0).contains("20231"));
  EXPECT_TRUE(text(1).contains("20231"));
  EXPECT_TRUE(text(1).contains("SZÁMLÁZÁS FELFÜGGESZTVE"));
  // The expected word comes from the same vocabulary function instead of a literal, so rewording a
  // status does not break the test. It is upper-cased because the search text is, while the tags
  // checked below keep their own case.
  EXPECT_TRUE(text(1).contains(LocationStatusName("suspend").toUpper()));
  EXPECT_TRUE(text(1).contains("FŐ UTCA 1"));  // the address without its separator
  const QStringList tags = static_cast<TPartnerDataObject*>(partners[1].get())->GetLocation(0)->Tags();
  // This has to be an ASSERT: the lines after it index up to tags[3], which would be out of range
  // on a shorter list.
  ASSERT_EQ(tags.size(), 6);
  EXPECT_EQ(tags[0], "20231     ");
  EXPECT_EQ(tags[2], "normál számla");
  EXPECT_EQ(tags[3].size(), 34);
}

TEST(PartnerPayRate, MonthsAndItems) {
  const struct {
    // Each case holds the months put in, the item index expected, and the months that index gives
    // back. Only 1, 3, 6 and 12 survive the round trip. The others, 2 and 24, fall to index 0 and
    // come back as 1 month.
    int months, index, back;
  } cases[] = {{1, 0, 1}, {2, 0, 1}, {3, 1, 3}, {6, 2, 6}, {12, 3, 12}, {24, 0, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(PayRateIndex(c.months), c.index) << c.months;
    EXPECT_EQ(PayRateMonths(PayRateIndex(c.months)), c.back) << c.months;
  }
}

// Fixture for the saves on a real database. It adds a store to work on and builders for a partner
// and a contract that are ready to be saved.
class PartnerStoreTest : public test::PartnerTest {
 protected:
  void SetUp() override {
    PartnerTest::SetUp();
    // A skip or a fatal failure in the base SetUp only returns from that function, so control
    // still arrives here. Without this check the lines below would use a database and a handler
    // that may never have been set up.
    if (IsSkipped() || HasFatalFailure()) return;
    // The tests create these triggers and may end without dropping them. In a database that is
    // used again, a leftover trigger would refuse the next test's saves and make its CREATE
    // TRIGGER fail on the taken name.
    db->Exec("DROP TRIGGER IF EXISTS refuse_billing");
    db->Exec("DROP TRIGGER IF EXISTS refuse_archive");
    store = &handler->PartnerStore();
  }
  // The client id keeps its default, which makes SavePartner insert a new client. A test that
  // wants an edit sets clientId itself.
  TPartnerSave NewPartner(const QString& name) {
    TPartnerSave s;
    s.fields.name = name;
    s.fields.cityId = 1;
    s.fields.address = "Fő utca 1.";
    s.fields.phone = "+3612345";
    // Two months is not one of the offered rates: PayRateIndex(2) is 0 and PayRateMonths(0) is 1,
    // so 1 is what reaches the billing row.
    s.billing.payRateMonth = PayRateMonths(PayRateIndex(2));
    return s;
  }
  // Stands in for an operator opening a contract. Only the client id and last_date are read from
  // the database; the address, status, duration, date and package are fixed values. Saving the
  // result therefore writes these constants, and a second save counts as unchanged only because
  // the first one wrote the same values.
  TContractSave Loaded(int location) {
    TContractSave c;
    c.locationId = location;
    c.clientId = IntAt(FirstRow(conn.Select(Sql("SELECT client_id FROM locations WHERE location_id = %1", {location}))), 0);
    // This is the value the conflict check goes by. A save carrying a last_date older than the
    // stored one is refused as ChangedMeanwhile, so each further save of a contract needs a fresh
    // Loaded.
    c.lastDate = Scalar(QStringLiteral("SELECT last_date FROM locations WHERE location_id = %1").arg(location));
    c.fields.address = "Fő utca 1.";
    c.fields.status = "installed";
    c.fields.ctrDuration = 12;
    c.fields.locationDate = QDate(2024, 1, 15);
    c.fields.packageId = 3;
    c.userEditText = "user1";
    return c;
  }
  // Counts the history rows of all contracts, as text. The tests compare it with absolute numbers,
  // so the table has to be empty when a test starts.
  QString History() { return Scalar("SELECT COUNT(*) FROM locations2"); }
  TPartnerStore* store = nullptr;
};

TEST_F(PartnerStoreTest, NewPartnerDrawsItsPidAndWritesBothRowsTogether) {
  Client("Régi");
  // There is only one client at this point, so the update needs no WHERE. With 41 as the highest
  // pid, the next partner must draw 42.
  db->Exec("UPDATE clients SET pid = 41");
  const int id = store->SavePartner(NewPartner("Kiss Anna"));
  ASSERT_GT(id, 0) << store->LastError().toStdString();
  EXPECT_EQ(Scalar(QStringLiteral("SELECT CONCAT(name, '|', pid, '|', client_status) FROM clients WHERE id = %1").arg(id)),
            "Kiss Anna|42|new");
  EXPECT_EQ(Scalar(QStringLiteral("SELECT pay_rate_month FROM inv_locations WHERE original_client_id = %1").arg(id)),
            "1");

  // The billing row refused half-way: no client row is left behind either.
  db->Exec("CREATE TRIGGER refuse_billing BEFORE INSERT ON inv_locations FOR EACH ROW "
           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no'");
  // Taken after the first partner was saved, so the comparison below fails if the refused save
  // leaves even one extra client row.
  const QString before = Scalar("SELECT COUNT(*) FROM clients");
  EXPECT_EQ(store->SavePartner(NewPartner("Nagy Béla")), -1);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM clients"), before);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM clients WHERE name = 'Nagy Béla'"), "0");

  // An edit refused half-way keeps the client row as it was.
  TPartnerSave edit = NewPartner("Kiss Anna Mária");
  // With an id set, the same call updates the existing client instead of inserting one.
  edit.clientId = id;
  // The insert trigger has to go first, because its name is used again for one that fires on
  // UPDATE, the statement an edit runs on the billing row.
  db->Exec("DROP TRIGGER refuse_billing");
  db->Exec("CREATE TRIGGER refuse_billing BEFORE UPDATE ON inv_locations FOR EACH ROW "
           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no'");
  EXPECT_EQ(store->SavePartner(edit), -1);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT name FROM clients WHERE id = %1").arg(id)), "Kiss Anna");
}

TEST_F(PartnerStoreTest, BoundToNodrelNoBillingRowIsInserted) {
  // The setting must be in place before the save. The partner itself is still saved and gets a
  // valid id; only its inv_locations row is left out.
  Setting("isp_name_id", "3");
  const int id = store->SavePartner(NewPartner("Kiss Anna"));
  ASSERT_GT(id, 0) << store->LastError().toStdString();
  EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM inv_locations WHERE original_client_id = %1").arg(id)), "0");
}

TEST_F(PartnerStoreTest, EveryContractSaveArchivesOnceAndAnnouncesOnceAfterTheCommit) {
  const int client = Client("Kiss Anna", "new");
  // No contract exists yet, so this call serves only for its fixed field values. The client id is
  // replaced below, and a location id of 0 marks the contract as new.
  TContractSave fresh = Loaded(0);
  fresh.locationId = 0;
  fresh.clientId = client;
  fresh.ctrNr = "2024/77";
  int id = 0;
  // SaveContract hands the new contract's id back through its second argument, and the queries
  // that follow depend on it. ASSERT stops the test here, since they would mean nothing after a
  // failed save.
  ASSERT_EQ(store->SaveContract(fresh, id), TContractSaveResult::Saved) << store->LastError().toStdString();
  // Package 3 comes from Loaded. The last modifying user is "kovacs", not the "user1" that Loaded
  // puts into userEditText, so this column is not filled from that field.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT CONCAT(ctr_nr, '|', package_id, '|', last_mod_user) FROM locations "
                                  "WHERE location_id = %1").arg(id)),
            "2024/77|3|kovacs");
  // The client was created as "new"; saving its first contract turns it "active" in the same save.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT client_status FROM clients WHERE id = %1").arg(client)), "active");
  EXPECT_EQ(History(), "1");
  // Compares the whole list, so a second notice or one naming another row fails as well as a
  // missing one.
  EXPECT_EQ(agent.Notices(), QStringList{QStringLiteral("locations %1").arg(id)});

  // Saved again unchanged: one more history row and notice, no change-log line,
  // and of the options only the save's own date columns move.
  const QString logs = Scalar("SELECT COUNT(*) FROM logs");
  const QString options = Scalar(QStringLiteral("SELECT CONCAT_WS('|', einvoice, csop_besz_kod, no_paymode_disc) "
                                                "FROM locations_opts WHERE location_id = %1").arg(id));
  // It has to be loaded again because the first save moved last_date; the earlier object would now
  // be refused as a conflict.
  TContractSave again = Loaded(id);
  ASSERT_EQ(store->SaveContract(again, id), TContractSaveResult::Saved);
  EXPECT_EQ(History(), "2");
  EXPECT_EQ(agent.Notices().size(), 2);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM logs"), logs);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT CONCAT_WS('|', einvoice, csop_besz_kod, no_paymode_disc) "
                                  "FROM locations_opts WHERE location_id = %1").arg(id)),
            options);
  // Two saves must still leave a single options row, so the second one has to reuse the row that
  // the first one wrote.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM locations_opts WHERE location_id = %1").arg(id)), "1");

  // A changed group-collection code is written with its change-log line.
  TContractSave coded = Loaded(id);
  coded.csopBeszKod = "A123";
  ASSERT_EQ(store->SaveContract(coded, id), TContractSaveResult::Saved);
  // The baseline dates from before the unchanged save. It still holds because that save added no
  // line, so exactly one more is due to the new code.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM logs"), QString::number(logs.toInt() + 1));
}

TEST_F(PartnerStoreTest, TheSecondOfTwoOperatorsIsRefusedAndWritesNothing) {
  const int location = Location(Client("Kiss Anna"), "1001");
  const TContractSave first = Loaded(location);
  // Both copies must be loaded before either is saved, so that they carry the same last_date, as
  // when two operators open the contract at once.
  TContractSave second = Loaded(location);
  // The package differs from the 3 in the first copy, so if the refused save wrote anything, the
  // state comparison below would show it.
  second.fields.packageId = 9;
  int id = 0;
  ASSERT_EQ(store->SaveContract(first, id), TContractSaveResult::Saved);
  // Within the same second as well: the saved last_date is always a later one.
  const QString state = Scalar(QStringLiteral("SELECT CONCAT(package_id, '|', last_date) FROM locations "
                                              "WHERE location_id = %1").arg(location));
  EXPECT_EQ(store->SaveContract(second, id), TContractSaveResult::ChangedMeanwhile);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT CONCAT(package_id, '|', last_date) FROM locations "
                                  "WHERE location_id = %1").arg(location)),
            state);
  // The one history row and the one notice belong to the first save; the refused one must add
  // neither.
  EXPECT_EQ(History(), "1");
  EXPECT_EQ(agent.Notices().size(), 1);
  // Reloaded, the second operator's save goes through.
  second.lastDate = Loaded(location).lastDate;
  // Only last_date was refreshed, so this save still carries package 9 and replaces the first
  // operator's 3. The check guards against saving over an unseen change, not against a deliberate
  // second save.
  EXPECT_EQ(store->SaveContract(second, id), TContractSaveResult::Saved);
}

TEST_F(PartnerStoreTest, AContractSaveFailingHalfWayLeavesNothing) {
  const int location = Location(Client("Kiss Anna"), "1001");
  // The trigger sits on the contract's billing table, inv_clients, while the partner test uses the
  // same name on inv_locations. SetUp drops it by name, so it is removed whichever table it was
  // on.
  db->Exec("CREATE TRIGGER refuse_billing BEFORE INSERT ON inv_clients FOR EACH ROW "
           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no'");
  const QString before = Scalar(QStringLiteral("SELECT CONCAT(package_id, '|', last_date) FROM locations "
                                               "WHERE location_id = %1").arg(location));
  int id = 0;
  EXPECT_EQ(store->SaveContract(Loaded(location), id), TContractSaveResult::Failed);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT CONCAT(package_id, '|', last_date) FROM locations "
                                  "WHERE location_id = %1").arg(location)),
            before);
  EXPECT_EQ(History(), "0");
  // The contract made by the fixture has no options row, so zero here means that the failed save
  // left none behind.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM locations_opts"), "0");
  EXPECT_TRUE(agent.Notices().isEmpty());

  // A new contract failing in its options: no contract, no activated client.
  db->Exec("DROP TRIGGER refuse_billing");
  // Despite its name, this trigger refuses the insert into locations_opts.
  db->Exec("CREATE TRIGGER refuse_archive BEFORE INSERT ON locations_opts FOR EACH ROW "
           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no'");
  const int client = Client("Nagy Béla", "new");
  // The existing contract only lends its values. Setting the location id to 0 and giving another
  // client and number turns the copy into a new contract.
  TContractSave fresh = Loaded(location);
  fresh.locationId = 0;
  fresh.clientId = client;
  fresh.ctrNr = "2024/78";
  EXPECT_EQ(store->SaveContract(fresh, id), TContractSaveResult::Failed);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM locations WHERE ctr_nr = '2024/78'"), "0");
  // A successful first contract would have made this client "active", so "new" shows that the
  // activation was rolled back with the rest.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT client_status FROM clients WHERE id = %1").arg(client)), "new");
  EXPECT_TRUE(agent.Notices().isEmpty());
}

TEST_F(PartnerStoreTest, HostileTextsThroughThePartnerAndContractSaves) {
  const auto scalar = [&](const QString& sql) { return db->Scalar(sql); };
  TPartnerSave p = NewPartner("Kiss Anna");
  const int client = store->SavePartner(p);
  ASSERT_GT(client, 0);
  // From here on each save edits this one client, so the row conditions below stay valid through
  // the whole round trip. The reset callback restores the fields and the billing but leaves this
  // id alone.
  p.clientId = client;
  const QString where = "id = " + QString::number(client);
  const QString billingWhere = "original_client_id = " + QString::number(client);
  const auto col = [&](const QString& table, const QString& column, const QString& w) {
    // The strings are captured by copy because the returned reader runs after col has ended, when
    // references to its parameters would dangle. The rest may be captured by reference, since it
    // lives as long as the test.
    return [&, table, column, w] { return Scalar("SELECT " + column + " FROM " + table + " WHERE " + w); };
  };
  // The first group holds the callbacks that reset the object, save it, read the stored state and
  // fetch the last error. The second lists the fields, each with a setter for the text and a
  // reader for what was stored.
  test::ExpectHostileRoundTrip(
      {[&] { p.fields = NewPartner("Kiss Anna").fields; p.billing = TClientBilling(); },
       [&] { return store->SavePartner(p) == client; },
       [&] { return Scalar("SELECT CONCAT_WS('|', name, address, comment) FROM clients WHERE " + where) +
                    Scalar("SELECT CONCAT_WS('|', name, extra_comment) FROM inv_locations WHERE " + billingWhere); },
       [&] { return conn.LastError(); }},
      {test::ColumnField("name", scalar, "clients", "name", [&](const QString& t) { p.fields.name = t; },
                         col("clients", "name", where)),
       test::ColumnField("comment", scalar, "clients", "comment", [&](const QString& t) { p.fields.comment = t; },
                         col("clients", "comment", where)),
       test::ColumnField("postal name", scalar, "inv_locations", "name", [&](const QString& t) { p.billing.name = t; },
                         col("inv_locations", "name", billingWhere)),
       test::ColumnField("invoice comment", scalar, "inv_locations", "extra_comment",
                         [&](const QString& t) { p.billing.extraComment = t; },
                         col("inv_locations", "extra_comment", billingWhere))});

  const int location = Location(client, "1001");
  TContractSave c;
  const QString lw = "location_id = " + QString::number(location);
  // A scalar read needs a single row, so the options are narrowed to the contract's first one by
  // id.
  const QString ow = lw + " ORDER BY id LIMIT 1";
  // The reset goes through Loaded and not a saved copy: each successful save moves last_date, and
  // an old value would end in ChangedMeanwhile instead of testing the text.
  test::ExpectHostileRoundTrip(
      {[&] { c = Loaded(location); },
       [&] { int id = 0; return store->SaveContract(c, id) == TContractSaveResult::Saved; },
       [&] { return Scalar("SELECT CONCAT_WS('|', address, comment, location_nick) FROM locations WHERE " + lw); },
       [&] { return conn.LastError(); }},
      {test::ColumnField("address", scalar, "locations", "address", [&](const QString& t) { c.fields.address = t; },
                         col("locations", "address", lw)),
       test::ColumnField("comment", scalar, "locations", "comment", [&](const QString& t) { c.fields.comment = t; },
                         col("locations", "comment", lw)),
       test::ColumnField("nick", scalar, "locations", "location_nick",
                         [&](const QString& t) { c.fields.locationNick = t; }, col("locations", "location_nick", lw)),
       test::ColumnField("invoice comment", scalar, "inv_clients", "extra_comment",
                         [&](const QString& t) { c.billing.extraComment = t; }, col("inv_clients", "extra_comment", lw)),
       test::ColumnField("group name", scalar, "locations_opts", "csop_besz_nev",
                         [&](const QString& t) { c.csopBeszNev = t; }, col("locations_opts", "csop_besz_nev", ow))});
}

TEST_F(PartnerStoreTest, HostileTextsThroughTheMailboxSave) {
  const auto scalar = [&](const QString& sql) { return db->Scalar(sql); };
  const int client = store->SavePartner(NewPartner("Kiss Anna"));
  ASSERT_GT(client, 0);
  const int location = Location(client, "1001");
  // Another account beside it, with its forwarding: no save may touch them.
  TEmailObj other;
  other.FId = -1;
  other.FAddress = "bela@pelda.hu";
  other.FPassword = "Titok-123";
  other.FComment = "Béla";
  other.FForward = "bela@masik.hu";
  ASSERT_TRUE(handler->NetworkData().AddMailbox(location, other));
  TEmailObj box;
  // Resets the whole mailbox, including its id, to an unsaved one with -1. Any later use that
  // means the stored account must put the real id back afterwards.
  const auto plain = [&] {
    box = TEmailObj();
    box.FId = -1;
    box.FAddress = "anna@pelda.hu";
    box.FPassword = "Jelszo-77";
    box.FComment = "Anna";
    box.FForward = "anna@masik.hu";
  };
  plain();
  ASSERT_TRUE(handler->NetworkData().AddMailbox(location, box));
  // AddMailbox writes the new id into the object. It is kept separately because plain() overwrites
  // it.
  const int id = box.FId;
  const QString mine = "email_id = " + QString::number(id);
  // One string for everything a save of this mailbox must leave alone: the other accounts, the
  // other aliases, and the number of all aliases. The count is needed because the filter hides
  // anna's own rows, so a second alias added for her would otherwise go unseen.
  const QString others = QStringLiteral("SELECT CONCAT_WS('|', (SELECT GROUP_CONCAT(CONCAT_WS(',', email_id, email_address, "
                                        "email_pass, comment, dir, active)) FROM email WHERE email_id <> %1), "
                                        "(SELECT GROUP_CONCAT(CONCAT_WS(',', id, alias, rcpt)) FROM aliases "
                                        "WHERE alias <> 'anna@pelda.hu'), (SELECT COUNT(*) FROM aliases))")
                             .arg(id);
  const QString othersBefore = Scalar(others);
  const auto stored = [&](const QString& sql) {
    return [&, sql] {
      // Every read of a field also checks the neighbouring rows, so damage shows up at the text
      // that caused it. It must be an EXPECT, because ASSERT cannot be used in a function that
      // returns a value.
      EXPECT_EQ(Scalar(others), othersBefore) << "another row changed";
      return Scalar(sql);
    };
  };
  test::HostileField password = test::ColumnField(
      "password", scalar, "email", "email_pass", [&](const QString& t) { box.FPassword = t; },
      stored("SELECT email_pass FROM email WHERE " + mine));
  // The field is built on its own so that it can be marked as secret before it joins the list.
  password.secret = true;
  test::ExpectHostileRoundTrip(
      {[&] { plain(); box.FId = id; },
       [&] { return handler->NetworkData().UpdateMailbox(location, box); },
       [&] { return Scalar("SELECT CONCAT_WS('|', email_address, email_pass, comment, active) FROM email WHERE " + mine) +
                    Scalar(others) + Scalar("SELECT rcpt FROM aliases WHERE alias = 'anna@pelda.hu' ORDER BY id LIMIT 1"); },
       [&] { return conn.LastError(); }},
      {test::ColumnField("comment", scalar, "email", "comment", [&](const QString& t) { box.FComment = t; },
                         stored("SELECT comment FROM email WHERE " + mine)),
       test::ColumnField("forwarding", scalar, "aliases", "rcpt", [&](const QString& t) { box.FForward = t; },
                         stored("SELECT rcpt FROM aliases WHERE alias = 'anna@pelda.hu' ORDER BY id LIMIT 1")),
       password});
  // The password never reaches the logs.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ledvik_logs WHERE data LIKE '%Jelszo-77%'"), "0");

  // Renamed, the account's forwarding moves with it; the old address forwards no more.
  plain();
  // plain() has just set the id to -1, so the stored one is put back to make this a change of the
  // existing account.
  box.FId = id;
  box.FAddress = "anna.kiss@pelda.hu";
  ASSERT_TRUE(handler->NetworkData().UpdateMailbox(location, box));
  // The full alias list in id order shows that anna's row took the new address and kept its
  // target, that no row is left under the old address, and that bela's, added first, is unchanged.
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(CONCAT(alias, '>', rcpt) ORDER BY id) FROM aliases"),
            "bela@pelda.hu>bela@masik.hu,anna.kiss@pelda.hu>anna@masik.hu");
  EXPECT_EQ(Scalar("SELECT CONCAT_WS(',', email_address, email_pass, comment) FROM email WHERE email_id = " +
                   QString::number(other.FId)),
            "bela@pelda.hu,Titok-123,Béla");
}

}  // namespace
}  // namespace ledvik
