// Clients, contracts and cities on a database at the program's version, with
// the agent stand-in receiving the change notices of contracts.
#include <QDate>
#include <QDateTime>

#include "core/Basics.h"
#include "data/clients/ClientData.h"
#include "data/PartnerDataObject.h"
#include "core/db/SqlBuilder.h"
#include "tests/data/PartnerFixture.h"
#include "tests/support/HostileRoundTrip.h"
#include "tests/support/WebStandIn.h"

#include <QFile>
#include <QTemporaryDir>

namespace ledvik {
namespace {

using ClientsTest = test::PartnerTest;

TEST_F(ClientsTest, NewContractIsInstalledActivatesItsClientAndIsAnnounced) {
  const int client = Client("Kiss Anna", "new");
  const int location = handler->ClientData().NewLocation(client);
  ASSERT_GT(location, 0);
  // CONCAT gives NULL as soon as one part is NULL, so the expected text with nothing after the
  // last bar also shows that the comment is an empty string and not NULL.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT CONCAT(client_id, '|', status, '|', comment) FROM locations "
                                  "WHERE location_id = %1").arg(location)),
            QStringLiteral("%1|installed|").arg(client));
  // The client was created as "new"; its first contract alone moves it to "active", with no save
  // of the client in between.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT client_status FROM clients WHERE id = %1").arg(client)), "active");
  EXPECT_EQ(agent.Notices(), QStringList{QStringLiteral("locations %1").arg(location)});

  // The no-commit run mode announces nothing.
  handler->ClientData().FNoCommit = true;
  ASSERT_GT(handler->ClientData().NewLocation(client), 0);
  // The second contract was created, as its id shows, but the count stays at the one notice from
  // before.
  EXPECT_EQ(agent.Notices().size(), 1);
}

TEST_F(ClientsTest, EverySaveArchivesTheStateBeforeIt) {
  // The contract starts without a package, which is the 0 in the first archived row below.
  const int location = Location(Client("Kiss Anna"), "1001");
  TLocationFields f;
  f.address = "Fő utca 1.";
  f.status = "installed";
  f.locationDate = QDate(1965, 3, 2);  // a four-digit year stays in its century
  f.packageId = 7;
  f.password = "titok";
  // Taken five seconds back, so that the moment lies clearly before the saves even if times are
  // stored in whole seconds. The check at the end goes five seconds ahead for the same reason.
  const double before = DateTimeToDayNumber(QDateTime::currentDateTime().addSecs(-5));
  ASSERT_TRUE(handler->ClientData().UpdateLocation(location, f));
  f.packageId = 8;
  f.status = "suspend";
  ASSERT_TRUE(handler->ClientData().UpdateLocation(location, f));

  // Two saves leave two archive rows, each with the values that save replaced: first package 0,
  // then package 7. The newest state, package 8 and "suspend", is only in locations, so the
  // archive is always one step behind.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(location_no, ':', package_id, ':', status) ORDER BY id) "
                                  "FROM locations2")),
            QStringLiteral("%1:0:installed,%1:7:installed").arg(location));
  EXPECT_EQ(Scalar(QStringLiteral("SELECT CONCAT(location_date, '|', package_id, '|', status, '|', last_mod_user, '|', "
                                  "ip_address) FROM locations WHERE location_id = %1").arg(location)),
            "1965-03-02|8|suspend|kovacs|10.0.0.1");  // network columns untouched
  EXPECT_EQ(agent.Notices().size(), 2);
  // The contract's password must not reach the log table, although the saves that carried it were
  // made through the same handler.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ledvik_logs WHERE data LIKE '%titok%'"), "0");

  // The guard of the contract page: changed after the moment it was loaded?
  EXPECT_TRUE(handler->ClientData().IsLocationChangedSince(location, before));
  EXPECT_FALSE(handler->ClientData().IsLocationChangedSince(
      location, DateTimeToDayNumber(QDateTime::currentDateTime().addSecs(5))));
}

TEST_F(ClientsTest, SearchTextsNeedFourCharactersForClientsAndThreeForContracts) {
  db->Exec("INSERT INTO city_db (city_id, city_zip, city_name) VALUES (1, '6720', 'Szeged')");
  // Only this client is given the city, so "Szeg" can find one client and one contract through the
  // city name.
  Location(Client("Kovács Béla", "active", 1), "1");
  Location(Client("Nagy Péter"), "2");
  const struct {
    QString text;
    size_t clients;
    size_t contracts;
  } cases[] = {{"Ko", 2, 2}, {"Kov", 2, 1}, {"Ková", 1, 1}, {"Szeg", 1, 1}, {"xyz%", 0, 0}};
  for (const auto& c : cases) {
    TRowList clients, contracts;
    ASSERT_TRUE(handler->ClientData().LoadClients(&clients, false, false, false, c.text, true));
    ASSERT_TRUE(handler->ClientData().LoadLocations(&contracts, 0, c.text, true));
    EXPECT_EQ(clients.size(), c.clients) << c.text.toStdString();
    EXPECT_EQ(contracts.size(), c.contracts) << c.text.toStdString();
  }
  TRowList all;
  ASSERT_TRUE(handler->ClientData().LoadClients(&all, false, false, false, "Kovács", false));
  EXPECT_EQ(all.size(), 2u);  // the search switched off
  ASSERT_NE(dynamic_cast<TPartnerDataObject*>(all[0].get()), nullptr);
  // The postcode and the city name come joined in one field.
  EXPECT_EQ(all[0]->GetField(3)->AsString(), "6720 Szeged");
  EXPECT_EQ(all[0]->GetField(21)->AsInteger(), -1);  // no billing row: no pay mode
}

TEST_F(ClientsTest, ClientsOutsideTheProvidersViewStayHiddenEvenById) {
  const int own = Client("Saját");
  const int other = Client("Másé");
  const int ownLocation = Location(own, "1");
  const int otherLocation = Location(other, "2");
  // The first contract belongs to provider 3 and the second to provider 4; the settings below bind
  // the program to provider 3.
  db->Exec(Sql("INSERT INTO locations_opts (location_id, isp_name_id) VALUES (%1, 3), (%2, 4)",
               {ownLocation, otherLocation})
               .text());
  Setting("isp_name_id", "3");
  Setting("isp_client_filter", "1");
  TRowList rows;
  // The last argument asks for one client by id. The provider filter still applies to it, and a
  // hidden client is an empty list with a true result, not an error.
  ASSERT_TRUE(handler->ClientData().LoadClients(&rows, true, false, false, "", false, other));
  EXPECT_TRUE(rows.empty());
  ASSERT_TRUE(handler->ClientData().LoadClients(&rows, true, false, false, "", false, own));
  EXPECT_EQ(rows.size(), 1u);
  ASSERT_TRUE(handler->ClientData().LoadLocations(&rows, 0, "", false));
  // The list already held a row from the call before, so a size of 1 also shows that a load
  // replaces the contents and does not append to them.
  EXPECT_EQ(rows.size(), 1u);
  // Bound to no provider, every contract is listed.
  settings->RegisterNewValue("isp_name_id", "0", true);
  // The value is changed both in the loaded settings and in the table, so the next load sees 0
  // whichever of the two it reads.
  db->Exec("UPDATE settings SET param_value = '0' WHERE param_name = 'isp_name_id'");
  ASSERT_TRUE(handler->ClientData().LoadLocations(&rows, 0, "", false));
  EXPECT_EQ(rows.size(), 2u);
}

TEST_F(ClientsTest, SupplierTableMustBeAPlainIdentifier) {
  // LIKE copies the column definitions of clients, which makes suppliers a table the handler can
  // accept. The table x below has only an id and must be refused, although its name is a plain
  // identifier.
  db->Exec("CREATE TABLE IF NOT EXISTS suppliers LIKE clients");
  db->Exec("CREATE TABLE IF NOT EXISTS x (id INT)");
  // A name must pass two tests: it is a plain identifier, so no semicolon, backtick or dot, and it
  // is an existing table shaped like clients. The last two cases fail only the second one.
  const struct {
    QString setting;
    bool accepted;
  } cases[] = {{"suppliers", true},       {"clients; DROP TABLE x", false}, {"a`b", false},
               {"radius.clients", false}, {"x", false},  // a table, but not one of clients
               {"nosuchtable", false}};
  for (const auto& c : cases) {
    settings->RegisterNewValue("clients_table", c.setting, true);
    TRowList rows;
    // The load and the save must agree on each name; otherwise a refused table could still be
    // written to.
    EXPECT_EQ(handler->ClientData().LoadClients(&rows, true, false, true, "", false), c.accepted)
        << c.setting.toStdString();
    TClientFields f;
    f.name = "Szállító Kft.";
    f.clientType = 1;
    // Id 0 means a new supplier, so the one accepted name leaves exactly one row, checked below.
    EXPECT_EQ(handler->ClientData().SaveSupplierClient(0, f), c.accepted) << c.setting.toStdString();
  }
  // Had the second case's text run as SQL, x would be gone and this query would fail. The 0 also
  // shows that no supplier was written into it.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM x"), "0");  // still there
  // Suppliers record the user's id, here 5, while contracts record the login name, "kovacs" in the
  // archive test above.
  EXPECT_EQ(Scalar("SELECT CONCAT(name, '|', client_type, '|', last_mod_user) FROM suppliers"), "Szállító Kft.|company|5");
  // Asked for the clients, the handler goes back to them.
  TRowList rows;
  EXPECT_TRUE(handler->ClientData().LoadClients(&rows, true, false, false, "", false));
  // FClientTable keeps the table in use between calls, so a load of clients has to set it back
  // after suppliers were asked for.
  EXPECT_EQ(handler->ClientData().FClientTable, "clients");
}

// A new installation keeps its suppliers in the client table (setting
// clients_table empty): a new supplier is saved there, with the user who made it.
TEST_F(ClientsTest, ASupplierOfANewInstallationIsSavedIntoTheClientTable) {
  settings->RegisterNewValue("clients_table", "", true);
  TRowList rows;
  // An empty setting is accepted here, unlike the bad names above: it stands for the client table
  // itself.
  ASSERT_TRUE(handler->ClientData().LoadClients(&rows, true, false, true, "", false));
  TClientFields f;
  f.name = "Papír és Társa Kft.";
  f.clientType = 1;
  EXPECT_TRUE(handler->ClientData().SaveSupplierClient(0, f)) << conn.LastError().toStdString();
  EXPECT_EQ(Scalar("SELECT CONCAT(client_type, '|', last_mod_user) FROM clients WHERE name = 'Papír és Társa Kft.'"),
            "company|5");
}

// A table list that cannot be read is no answer that the supplier table is
// unknown: the refusal says the read failed (it said the name was invalid).
TEST_F(ClientsTest, UnreadableTableListIsReportedAsSuch) {
  db->Exec("CREATE TABLE IF NOT EXISTS suppliers LIKE clients");
  settings->RegisterNewValue("clients_table", "suppliers", true);
  int id = 0;
  // The id is read on the handler's own connection, and that connection is then killed through db,
  // a separate one. The next statement of the handler fails, while the setting itself is valid.
  ASSERT_TRUE(conn.SelectInt(id, TSql("SELECT CONNECTION_ID()")));
  db->Exec("KILL CONNECTION " + QString::number(id));
  TRowList rows;
  EXPECT_FALSE(handler->ClientData().LoadClients(&rows, true, false, true, "", false));
  // Only the beginning is compared, because the server's or the client library's own message
  // follows it.
  EXPECT_TRUE(conn.LastError().startsWith("HIBA: az ügyféltáblák listája nem olvasható: "))
      << conn.LastError().toStdString();
}

// A typed "%" or "_" is a character to look for, not a wildcard: "%%%%"
// listed every client, "100%" also "1000 Bt".
TEST_F(ClientsTest, TypedWildcardsAreSearchedForLiterally) {
  int contract = 0;
  // Every client gets one contract, so a search by name must find the same number of clients and
  // contracts, and one expected count serves both.
  for (const char* name : {"100% Kft", "1000 Bt", "a_b_ Kft", "axbx Kft", "C:\\x\\ Bt"})
    Location(Client(QString::fromUtf8(name)), QString::number(++contract));
  const struct {
    const char* text;
    // As a wildcard, "100%" would also find "1000 Bt", and "a_b_" also "axbx Kft". " Kft" finds
    // three of the five names. The last two texts hold backslashes, the default escape character
    // of LIKE, so these have to be escaped as well as the percent sign and the underscore.
    int found;
  } cases[] = {{"100%", 1}, {"a_b_", 1}, {"%%%%", 0}, {"____", 0}, {" Kft", 3}, {":\\x\\", 1}, {"x\\ B", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TRowList clients, contracts;
    ASSERT_TRUE(handler->ClientData().LoadClients(&clients, false, false, false, QString::fromUtf8(c.text), true));
    ASSERT_TRUE(handler->ClientData().LoadLocations(&contracts, 0, QString::fromUtf8(c.text), true));
    EXPECT_EQ(clients.size(), size_t(c.found));
    EXPECT_EQ(contracts.size(), size_t(c.found));
  }
}

namespace {
// Joins the columns into one text, so that a whole row can be compared at once. CONCAT_WS skips
// NULL values where CONCAT would turn the whole text into NULL. All parts are pasted into the
// statement unescaped, so pass only names and conditions written in the test, never a text under
// test.
QString Row(TMySQLConnection& conn, const QString& table, const QString& columns, const QString& where) {
  return TextAt(FirstRow(conn.Select(TSql::Trusted("SELECT CONCAT_WS('|', " + columns + " ) FROM " + table +
                                                       " WHERE " + where))),
                0);
}
// Reads one column by itself, without joining, so that a stored text comes back exactly, even if
// it contains a bar. The arguments are pasted in unescaped, as in Row.
QString One(TMySQLConnection& conn, const QString& table, const QString& column, const QString& where) {
  return TextAt(FirstRow(conn.Select(TSql::Trusted("SELECT " + column + " FROM " + table + " WHERE " + where))), 0);
}
}  // namespace

// Every text field of the client, supplier and city saves takes every hostile text.
TEST_F(ClientsTest, HostileTextsThroughTheClientSaves) {
  db->Exec("CREATE TABLE IF NOT EXISTS suppliers LIKE clients");
  settings->RegisterNewValue("clients_table", "suppliers", true);
  TRowList ignored;
  // This load makes suppliers the handler's table, so that NewSupplierClient puts its row there.
  // NewClient and UpdateClient must reach clients all the same, which the tables named in saves
  // check.
  ASSERT_TRUE(handler->ClientData().LoadClients(&ignored, true, false, true, "", false));
  const int supplier = handler->ClientData().NewSupplierClient();
  ASSERT_GT(supplier, 0);
  const int client = handler->ClientData().NewClient();
  const int city = handler->ClientData().NewCity();
  const auto scalar = [&](const QString& sql) { return db->Scalar(sql); };

  TClientFields f;
  // Puts f back to a plain client that can be saved, so that only the field under test differs
  // from it.
  const auto reset = [&] {
    f = TClientFields();
    f.name = "Kiss Anna";
    f.birthdate = QDate(1970, 1, 2);
  };
  // The columns that both saves are checked on; bank_account_ext is added only where withExt is
  // set.
  const QString clientColumns =
      "name, mname, birthplace, address, phone, com_phone, com_email, com_contact, tax_nr, comment, ic_no, "
      "maiden_name, bank_account_number";
  const struct {
    const char* field;
    const char* column;
    // A pointer to member lets one table pair each field of the struct with its column, so a new
    // text field needs just one more row here.
    QString TClientFields::*member;
  } clientFields[] = {
      {"name", "name", &TClientFields::name},
      {"mname", "mname", &TClientFields::mname},
      {"birthplace", "birthplace", &TClientFields::birthplace},
      {"address", "address", &TClientFields::address},
      {"phone", "phone", &TClientFields::phone},
      {"comPhone", "com_phone", &TClientFields::comPhone},
      {"comEmail", "com_email", &TClientFields::comEmail},
      {"comContact", "com_contact", &TClientFields::comContact},
      {"taxNr", "tax_nr", &TClientFields::taxNr},
      {"comment", "comment", &TClientFields::comment},
      {"icNo", "ic_no", &TClientFields::icNo},
      {"maidenName", "maiden_name", &TClientFields::maidenName},
      {"bankAccountNumber", "bank_account_number", &TClientFields::bankAccountNumber},
      {"bankAccountExt", "bank_account_ext", &TClientFields::bankAccountExt},
  };
  // The save functions hold f by reference, so each call writes whatever the setter put there
  // last, not the values at the time this table is built.
  const struct {
    const char* method;
    QString table;
    int id;
    std::function<bool()> save;
    bool withExt;
  } saves[] = {
      {"UpdateClient", "clients", client, [&] { return handler->ClientData().UpdateClient(client, f); }, true},
      {"SaveSupplierClient", "suppliers", supplier,
       [&] { return handler->ClientData().SaveSupplierClient(supplier, f); }, false},
  };
  for (const auto& s : saves) {
    SCOPED_TRACE(s.method);
    const QString where = "id = " + QString::number(s.id);
    std::vector<test::HostileField> fields;
    for (const auto& c : clientFields) {
      // The column is left out for the supplier here and in the row text below; both places have
      // to agree.
      if (!s.withExt && c.member == &TClientFields::bankAccountExt) continue;
      const QString column = QString::fromLatin1(c.column);
      // The setter copies the member pointer, because c changes with every turn of the loop, but
      // refers to f, which the save reads. The reader takes its own copies of the table, column
      // and condition.
      fields.push_back(test::ColumnField(
          c.field, scalar, s.table, column, [&f, m = c.member](const QString& t) { f.*m = t; },
          [&, table = s.table, column, where] { return One(conn, table, column, where); }));
    }
    // The helper gets four functions in this order: reset the fields, save, read the whole row,
    // and give the last error.
    test::ExpectHostileRoundTrip(
        {reset, s.save,
         [&, table = s.table, where, ext = s.withExt] {
           return Row(conn, table, clientColumns + (ext ? ", bank_account_ext" : ""), where);
         },
         [&] { return conn.LastError(); }},
        fields);
  }

  // The client's billing row (created on the first save, then updated).
  TClientBilling b;
  const QString billingWhere = "original_client_id = " + QString::number(client);
  std::vector<test::HostileField> billingFields;
  // The type is spelled out because the compiler cannot deduce it from nested braces. The first
  // text serves both as the field's name and as the column name, so it must be extra_comment and
  // not extraComment.
  for (const auto& [field, member] : std::initializer_list<std::pair<const char*, QString TClientBilling::*>>{
           {"name", &TClientBilling::name}, {"addr1", &TClientBilling::addr1}, {"addr2", &TClientBilling::addr2},
           {"zipcode", &TClientBilling::zipcode}, {"extra_comment", &TClientBilling::extraComment}})
    billingFields.push_back(test::ColumnField(field, scalar, "inv_locations", field,
                                              [&b, m = member](const QString& t) { b.*m = t; },
                                              [&, column = QString::fromLatin1(field)] {
                                                return One(conn, "inv_locations", column, billingWhere);
                                              }));
  test::ExpectHostileRoundTrip(
      {[&] { b = TClientBilling(); }, [&] { return handler->ClientData().SaveClientBilling(client, b); },
       [&] { return Row(conn, "inv_locations", "COUNT(*), name, addr1, addr2, zipcode, extra_comment", billingWhere); },
       [&] { return conn.LastError(); }},
      billingFields);

  // A city: its name and postcode.
  QString zip, name;
  const QString cityWhere = "city_id = " + QString::number(city);
  test::ExpectHostileRoundTrip(
      {[&] { zip = "6720", name = "Szeged"; }, [&] { return handler->ClientData().UpdateCity(zip, name, city); },
       [&] { return Row(conn, "city_db", "city_zip, city_name", cityWhere); }, [&] { return conn.LastError(); }},
      {test::ColumnField("zip", scalar, "city_db", "city_zip", [&](const QString& t) { zip = t; },
                         [&] { return One(conn, "city_db", "city_zip", cityWhere); }),
       test::ColumnField("name", scalar, "city_db", "city_name", [&](const QString& t) { name = t; },
                         [&] { return One(conn, "city_db", "city_name", cityWhere); })});
}

// The contract's fields, the operator's login name it records, and its
// billing row; a refused save leaves no archive row behind either.
TEST_F(ClientsTest, HostileTextsThroughTheContractSaves) {
  const int location = Location(Client("Kiss Anna"), "1001");
  const QString where = "location_id = " + QString::number(location);
  const auto scalar = [&](const QString& sql) { return db->Scalar(sql); };
  TLocationFields f;
  // The contract's row and the number of its archive rows are joined, so that either one changing
  // shows. The archive knows the contract as location_no, not as location_id.
  const auto state = [&] {
    return Row(conn, "locations", "address, password, comment, location_nick, last_mod_user", where) + u'|' +
           One(conn, "locations2", "COUNT(*)", "location_no = " + QString::number(location));
  };
  std::vector<test::HostileField> fields;
  for (const auto& [field, member] : std::initializer_list<std::pair<const char*, QString TLocationFields::*>>{
           {"address", &TLocationFields::address}, {"password", &TLocationFields::password},
           {"comment", &TLocationFields::comment}, {"location_nick", &TLocationFields::locationNick}})
    fields.push_back(test::ColumnField(field, scalar, "locations", field, [&f, m = member](const QString& t) { f.*m = t; },
                                       [&, column = QString::fromLatin1(field)] {
                                         return One(conn, "locations", column, where);
                                       }));
  // Index 1 is the password because of the order in the list above; moving that entry means
  // changing this index too.
  fields[1].secret = true;
  // The login name is not one of f's fields. It is taken from the session at the time of the save
  // and written to last_mod_user, so its setter changes the session value instead.
  fields.push_back(test::ColumnField(
      "login name", scalar, "locations", "last_mod_user",
      [&](const QString& t) { settings->SetSessionValue(QStringLiteral("UserName"), t, true); },
      [&] { return One(conn, "locations", "last_mod_user", where); }));
  test::ExpectHostileRoundTrip({[&] {
                                  // The login name lives in the settings, outside f, and would
                                  // carry over from one case to the next if it were not put back
                                  // here.
                                  settings->SetSessionValue(QStringLiteral("UserName"), QStringLiteral("kovacs"), true);
                                  f = TLocationFields();
                                  f.status = "installed";
                                  f.locationDate = QDate(2024, 1, 1);
                                },
                                [&] { return handler->ClientData().UpdateLocation(location, f); }, state,
                                [&] { return conn.LastError(); }},
                               fields);

  TLocationBilling b;
  const auto comment = [&] { return One(conn, "inv_clients", "extra_comment", where); };
  test::ExpectHostileRoundTrip(
      {[&] { b = TLocationBilling(); }, [&] { return handler->ClientData().SaveLocationBilling(location, b); },
       [&] { return Row(conn, "inv_clients", "COUNT(*), extra_comment", where); }, [&] { return conn.LastError(); }},
      {test::ColumnField("extra_comment", scalar, "inv_clients", "extra_comment",
                         [&](const QString& t) { b.extraComment = t; }, comment)});
}

TEST_F(ClientsTest, ClientFieldsAreWrittenWithTheirWords) {
  // The form's numbers become words in the database: type 1 is "company", while 0 and 2 both give
  // "person"; status 0 to 3 gives "active", "deleted", "new" and "not_installable". The order of
  // the choices therefore must not change without the mapping.
  const struct {
    int type;
    int status;
    const char* stored;
  } cases[] = {{1, 0, "company|active"}, {0, 1, "person|deleted"}, {2, 2, "person|new"}, {0, 3, "person|not_installable"}};
  for (const auto& c : cases) {
    const int id = handler->ClientData().NewClient();
    ASSERT_GT(id, 0);
    TClientFields f;
    f.clientType = c.type;
    f.clientStatus = c.status;
    f.name = "O'Brien Éva";
    f.birthdate = QDate(1965, 7, 1);
    f.pid = 42;
    ASSERT_TRUE(handler->ClientData().UpdateClient(id, f));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CONCAT(client_type, '|', client_status) FROM clients WHERE id = %1").arg(id)),
              c.stored);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CONCAT(name, '|', birthdate, '|', pid) FROM clients WHERE id = %1").arg(id)),
              "O'Brien Éva|1965-07-01|42");
  }
}

TEST_F(ClientsTest, TwoOperatorsNeverDrawTheSamePid) {
  TMySQLConnection otherConnection;
  ASSERT_TRUE(test::ConnectTestDatabase(otherConnection, *db));
  // The second operator works on a connection of its own, so the two handlers share only the
  // database and the settings object.
  TMySQLHandler other(&otherConnection, settings.get());
  // Without a client id the number is only looked up and not kept, so the first operator below
  // still gets 1.
  EXPECT_EQ(handler->ClientData().NextClientPid(), 1);  // an empty table starts at 1
  const int first = handler->ClientData().NewClient();
  const int second = other.ClientData().NewClient();
  // Both operators open their new client before either saves it.
  const int a = handler->ClientData().NextClientPid(first);
  const int b = other.ClientData().NextClientPid(second);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  // Both numbers are already in the table though neither client was saved: a call with an id
  // writes the number at once, and that is why the second operator gets 2.
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(pid ORDER BY id) FROM clients"), "1,2");
}

TEST_F(ClientsTest, BillingRowsAreUpdatedOrCreatedUnlessSeveralProvidersShareTheDatabase) {
  const int client = Client("Kiss Anna");
  const int location = Location(client, "1");
  TClientBilling cb;
  cb.name = "Kiss Anna";
  cb.zipcode = "6720";
  cb.paymode = 1;
  TLocationBilling lb;
  lb.defrayerId = client;
  lb.postInv = 1;
  lb.extraComment = "kapukód 12";

  // Bound to a provider, both saves refuse and write nothing. With 0 set below, the same values
  // are accepted.
  Setting("isp_name_id", "2");
  EXPECT_FALSE(handler->ClientData().SaveClientBilling(client, cb));
  EXPECT_FALSE(handler->ClientData().SaveLocationBilling(location, lb));
  // Two counts joined as texts, not added: "00" means that both tables are empty.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM inv_locations") + Scalar("SELECT COUNT(*) FROM inv_clients"), "00");

  settings->RegisterNewValue("isp_name_id", "0", true);
  // The first round creates the rows with paymode 1 and postInv 1. The values are changed after
  // the saves, so the second round writes 2 and 0. A count of 1 with these values shows an update
  // and not a second row.
  for (int round = 0; round < 2; ++round) {  // created, then updated in place
    EXPECT_TRUE(handler->ClientData().SaveClientBilling(client, cb));
    EXPECT_TRUE(handler->ClientData().SaveLocationBilling(location, lb));
    cb.paymode = 2;
    lb.postInv = 0;
  }
  EXPECT_EQ(Scalar("SELECT CONCAT(COUNT(*), '|', MAX(paymode), '|', MAX(zipcode)) FROM inv_locations"), "1|2|6720");
  EXPECT_EQ(Scalar("SELECT CONCAT(COUNT(*), '|', MAX(postinv), '|', MAX(extra_comment)) FROM inv_clients"),
            "1|0|kapukód 12");

  TRowList rows;
  ASSERT_TRUE(handler->ClientData().LoadClientLocationsForInvoice(&rows, client));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]->GetField(10)->AsInteger(), 2);  // the contract has none (-1): the client's
}

TEST_F(ClientsTest, CityInUseCannotBeDeleted) {
  const int used = handler->ClientData().NewCity();
  const int unused = handler->ClientData().NewCity();
  ASSERT_GT(used, 0);
  // The postcode comes first here, but CityExists below takes the name first. Both are plain
  // texts, so the compiler does not notice a swap.
  ASSERT_TRUE(handler->ClientData().UpdateCity("6720", "Szeged", used));
  ASSERT_TRUE(handler->ClientData().UpdateCity("1011", "Buda'pest", unused));
  // This client refers to the city by its id, and that alone makes CanDeleteCity refuse it.
  Client("Kiss Anna", "active", used);
  EXPECT_TRUE(handler->ClientData().CityExists("Szeged", "6720"));
  // The name and the postcode have to match together; the right name with another postcode is a
  // different city.
  EXPECT_FALSE(handler->ClientData().CityExists("Szeged", "6721"));
  EXPECT_FALSE(handler->ClientData().CanDeleteCity(used));
  EXPECT_TRUE(handler->ClientData().CanDeleteCity(unused));
  ASSERT_TRUE(handler->ClientData().DeleteCity(unused));
  TRowList rows;
  ASSERT_TRUE(handler->ClientData().LoadCities(&rows));
  ASSERT_EQ(rows.size(), 1u);
  // One row is left and it is the city in use, so the delete took the right one.
  EXPECT_EQ(rows[0]->GetField(2)->AsString(), "Szeged");
  EXPECT_EQ(Scalar(QStringLiteral("SELECT user_id FROM city_db WHERE city_id = %1").arg(used)), "5");
}

TEST_F(ClientsTest, ClientWithContractsCannotBeDeleted) {
  const int kept = Client("Kiss Anna");
  const int gone = Client("Nagy Péter");
  // The contract is the only difference that matters between the two clients, and it is what keeps
  // the first from being deleted.
  Location(kept, "1");
  EXPECT_FALSE(handler->ClientData().CanDeleteClient(kept));
  EXPECT_TRUE(handler->ClientData().CanDeleteClient(gone));
  ASSERT_TRUE(handler->ClientData().DeleteClient(gone));
  // Deleting a client keeps the row and only changes its status, so its id can still be looked up
  // afterwards.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT client_status FROM clients WHERE id = %1").arg(gone)), "deleted");
}

}  // namespace
}  // namespace ledvik

namespace ledvik {
namespace {

TEST_F(ClientsTest, ContractPdfComesFromTheWebPortOfTheServer) {
  test::WebStandIn web;
  test::WebStandIn::Page page;
  page.body = "%PDF-1.4 szerződés";
  // The page is set for this exact path and query, so the contract id 12 has to reach the address
  // unchanged.
  web.SetPage("/ctr_fill.php?id=12&getfilenow=1", page);
  settings->FServerAddress = "127.0.0.1";
  handler->FWebPort = web.Port();
  QTemporaryDir dir;
  const QString file = dir.filePath("12.pdf");
  ASSERT_TRUE(handler->ClientData().DownloadContractPdf(12, file));
  QFile pdf(file);
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  // Compared byte for byte, including the letters outside ASCII, so any text conversion on the way
  // to the file would show.
  EXPECT_EQ(pdf.readAll(), page.body);
}

}  // namespace
}  // namespace ledvik
