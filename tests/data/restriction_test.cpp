// Restriction and reactivation of debtors' contracts, grace dates, contract
// options, mailboxes and the network pickers, on a database at the program's
// version with the agent stand-in receiving the change notices.
#include <QDate>
#include <QDateTime>
#include <chrono>
#include <thread>

#include "core/Basics.h"
#include "data/NetworkData.h"
#include "core/db/SqlBuilder.h"
#include "data/Tetelek.h"
#include "data/clients/RestrictionData.h"
#include "tests/data/PartnerFixture.h"
#include "tests/support/ClientThreads.h"
#include "tests/support/HostileRoundTrip.h"

namespace ledvik {
namespace {

using RestrictionTest = test::PartnerTest;

// Each mode gets a contract of its own, numbered 10 plus the mode, and the queries filter by its
// id, so rows left by an earlier pass cannot blur a later one. Mode "1" gives contract 101, which
// must end as "notice2|1" with one archive row, one log row and one notice. Mode "4" gives
// contract 104, which must stay "installed|0" with none of the three.
TEST_F(RestrictionTest, RestrictionModesSetTheirStatusAndUnknownModesAreRefused) {
  const int client = Client("Kiss Anna");
  const struct {
    const char* mode;
    const char* status;  // empty: refused, the contract stays installed
  } cases[] = {{"1", "notice2"}, {"2", "notice"}, {"3", "disabled"}, {"0", ""}, {"4", ""}};
  settings->RegisterNewValue("notice_outdate_inv", "1", true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const int location = Location(client, QStringLiteral("10%1").arg(c.mode));
    // The agent's notices pile up over the loop, so each pass compares with the count taken just
    // before its own call.
    const int notices = agent.Notices().size();
    settings->RegisterNewValue("notice_outdate_todo", c.mode, true);
    // Tests the first character: an empty status string starts with the terminating zero and so
    // marks a refused mode.
    const bool restricted = *c.status != 0;
    EXPECT_EQ(handler->RestrictionData().RestrictLocation(location), restricted);
    const QString where = QStringLiteral(" WHERE location_id = %1").arg(location);
    EXPECT_EQ(Scalar("SELECT CONCAT(status, '|', billing_omit) FROM locations" + where),
              restricted ? QString::fromLatin1(c.status) + "|1" : QStringLiteral("installed|0"));
    // In locations2 the column location_no holds the contract's id, not its printed number such as
    // 101.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM locations2 WHERE location_no = %1").arg(location)),
              restricted ? "1" : "0");
    // GROUP_CONCAT joins whatever rows there are, so a second log line would show up as an extra
    // part after a comma. Over no rows it yields NULL, which is expected here as an empty string.
    EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(CONCAT(level, '|', program, '|', user_id, '|', msg)) FROM logs" + where),
              restricted ? QStringLiteral("error|system|5| user10%1 ügyfél 10%1 számú szerződése korlátozva lett!")
                               .arg(c.mode)
                         : QString());
    EXPECT_EQ(agent.Notices().size(), notices + (restricted ? 1 : 0));
  }
}

TEST_F(RestrictionTest, ReactivationByContractNumber) {
  const int client = Client("Kiss Anna");
  // Two contracts share the number 2001 but start from different states, so the archive check
  // further down can tell which old state belongs to which contract.
  const int first = Location(client, "2001", "disabled");
  const int second = Location(client, "2001", "notice");
  // Everything below relies on two separate rows; a fixture that reused the first one would make
  // the checks meaningless.
  ASSERT_NE(first, second);
  // Sets the flag first, so that the 0 read back after the reactivation proves it was cleared and
  // not merely left at its default.
  db->Exec("UPDATE locations SET billing_omit = 1");
  EXPECT_TRUE(handler->RestrictionData().ReactivateLocations({"9999", "2001"}));  // an unknown number is passed over
  // Status, flag and last editor run together without separators: "installed", "0" and "kovacs",
  // once for each contract.
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(CONCAT(status, billing_omit, last_mod_user)) FROM locations"),
            "installed0kovacs,installed0kovacs");
  // Shared by two contracts: each is archived, logged and announced, so the
  // network lets both through.
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(CONCAT(location_no, status) ORDER BY location_no) FROM locations2"),
            QStringLiteral("%1disabled,%2notice").arg(first).arg(second));
  // The list is compared in order, so the contract created first must also be announced first.
  EXPECT_EQ(agent.Notices(),
            (QStringList{QStringLiteral("locations %1").arg(first), QStringLiteral("locations %1").arg(second)}));
  const QString logged = QStringLiteral(" user2001 felhasználó szolgáltatása újra lett aktiválva, mivel rendezte a tartozását.");
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(CONCAT(location_id, msg) ORDER BY id SEPARATOR '|') FROM logs"),
            QString::number(first) + logged + u'|' + QString::number(second) + logged);
}

// A contract of the number that cannot be archived leaves the number's other
// contracts as they were too: nothing changed, logged or announced.
TEST_F(RestrictionTest, ReactivationOfANumberIsWholeOrNothing) {
  const int client = Client("Kiss Anna");
  const int first = Location(client, "2101", "disabled");
  const int second = Location(client, "2101", "notice");
  const int other = Location(client, "2102", "notice");
  // The trigger refuses the archive copy of the second contract only. The first contract of 2101
  // could be archived by itself, so finding it still "disabled" afterwards shows that its change
  // was undone along with its sibling's.
  db->Exec(QStringLiteral("CREATE TRIGGER archive_fails BEFORE INSERT ON locations2 FOR EACH ROW "
                          "IF NEW.location_no = %1 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'archive refused'; "
                          "END IF")
               .arg(second));
  QStringList failed;
  // The answer is false as soon as one number fails, yet 2102 is still carried through: every
  // number stands or falls by itself.
  EXPECT_FALSE(handler->RestrictionData().ReactivateLocations({"2101", "2102"}, &failed));
  db->Exec("DROP TRIGGER archive_fails");
  // The failed number is listed once, although two contracts carry it.
  EXPECT_EQ(failed, QStringList{"2101"});
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(CONCAT(location_id, status) ORDER BY location_id) FROM locations"),
            QStringLiteral("%1disabled,%2notice,%3installed").arg(first).arg(second).arg(other));
  // Only the contract of 2102 has left a copy; a copy of the first 2101 contract here would mean
  // its archiving outlived the failure.
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(location_no) FROM locations2"), QString::number(other));
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(location_id) FROM logs"), QString::number(other));
  EXPECT_EQ(agent.Notices(), QStringList{QStringLiteral("locations %1").arg(other)});
}

TEST_F(RestrictionTest, GraceDateIsStoredOnceAndLogged) {
  const int location = Location(Client("Kiss Anna"), "3001");
  // Only one contract exists, so the next id belongs to none, and the call must answer false
  // instead of storing a date for it.
  EXPECT_FALSE(handler->RestrictionData().ExtendGracePeriod(location + 1, DateToDayNumber(QDate(2027, 1, 31))));
  ASSERT_TRUE(handler->RestrictionData().ExtendGracePeriod(location, DateToDayNumber(QDate(2027, 1, 15))));
  ASSERT_TRUE(handler->RestrictionData().ExtendGracePeriod(location, DateToDayNumber(QDate(2027, 1, 31))));
  // Granting a second date replaces the first: a leftover row for 2027-01-15 would appear as
  // another part after a comma. DATE() cuts off the time, so only the day is compared.
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(CONCAT(location_id, '|', fizhatdatum, '|', DATE(time_ext))) "
                   "FROM locations_outdate_helper"),
            QStringLiteral("%1|1899-01-01|2027-01-31").arg(location));
  // Both grants write to the log, so the newest line is picked; it must carry the later date,
  // written with dots.
  EXPECT_EQ(Scalar("SELECT msg FROM logs ORDER BY id DESC LIMIT 1"),
            " user3001 ügyfél 3001 számú szerződéséhez további türelmi idő lett rögzítve (2027.01.31-ig)");
}

TEST_F(RestrictionTest, GraceDateGrantedWhileAnotherOperatorInsertsKeepsOneRow) {
  const int location = Location(Client("Kiss Anna"), "3002");
  // A transaction belongs to its connection, so the second operator needs one apart from the
  // handler's.
  TMySQLConnection other;
  ASSERT_TRUE(test::ConnectTestDatabase(other, *db));
  // The other operator has inserted the row but not committed yet.
  ASSERT_TRUE(other.Execute(TSql("START TRANSACTION")));
  ASSERT_TRUE(other.Execute(Sql("INSERT INTO locations_outdate_helper (location_id, code, fizhatdatum, lastemail) "
                                "VALUES (%1, '', '1899-01-01', '1899-01-01')",
                                {location})));
  // Written by the thread and read only after join(), which orders the two accesses, so no lock is
  // needed.
  bool granted = false;
  // The grant has to run in a thread of its own, because it may wait on the uncommitted row until
  // this thread commits; called directly it would hold up the very commit it waits for. The MySQL
  // client library keeps data per thread, hence the init and end calls around the work.
  std::thread grant([&] {
    test::ClientThreadCall("mysql_thread_init");
    granted = handler->RestrictionData().ExtendGracePeriod(location, DateToDayNumber(QDate(2027, 2, 1)));
    test::ClientThreadCall("mysql_thread_end");
  });
  // Gives the grant time to reach the database while the row is still uncommitted. The pause does
  // not guarantee the overlap: if the thread starts later than that, the grant simply meets a
  // committed row and the same result is expected.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(other.Execute(TSql("COMMIT")));
  grant.join();
  EXPECT_TRUE(granted);
  // The count shows that the grant took over the other operator's row instead of adding one, and
  // the date shows that it was written into that row, which was inserted without a time_ext.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT CONCAT(COUNT(*), '|', MAX(DATE(time_ext))) FROM locations_outdate_helper "
                                  "WHERE location_id = %1")
                       .arg(location)),
            "1|2027-02-01");
}

TEST_F(RestrictionTest, OptionsAreWrittenOnlyWhenChanged) {
  const int location = Location(Client("Kiss Anna"), "4001");
  // The row count comes first, so that a save which inserted a second row instead of updating
  // would be noticed even if the value looked right.
  const QString opts = QStringLiteral("SELECT CONCAT(COUNT(*), '|', MAX(csop_besz_kod)) FROM locations_opts");
  const QString logs = QStringLiteral("SELECT COUNT(*) FROM logs");
  ASSERT_TRUE(
      handler->RestrictionData().SetLocationOption(location, "csop_besz_kod", "Csoportos beszedés kódja: A1", "A1"));
  // The last digit is the number of log rows: "1|A1" followed by "0" reads "1|A10".
  EXPECT_EQ(Scalar(opts) + Scalar(logs), "1|A10");  // a new row: no log
  ASSERT_TRUE(
      handler->RestrictionData().SetLocationOption(location, "csop_besz_kod", "Csoportos beszedés kódja: A1", "A1"));
  EXPECT_EQ(Scalar(opts) + Scalar(logs), "1|A10");  // unchanged: nothing written
  ASSERT_TRUE(
      handler->RestrictionData().SetLocationOption(location, "csop_besz_kod", "Csoportos beszedés kódja: B'2", "B'2"));
  // One row, value B'2, one log line. The apostrophe must arrive in the column as typed and not
  // end the SQL string.
  EXPECT_EQ(Scalar(opts) + Scalar(logs), "1|B'21");
  // The caller's text goes into the log word for word, at level notice.
  EXPECT_EQ(Scalar("SELECT CONCAT(level, msg) FROM logs"), "noticeCsoportos beszedés kódja: B'2");
  // The option's name becomes a column name in the statement and cannot be quoted like a value, so
  // a name carrying further SQL must be refused.
  EXPECT_FALSE(handler->RestrictionData().SetLocationOption(location, "einvoice = 1, vip", "", "1"));
  EXPECT_TRUE(handler->RestrictionData().SetLocationOption(location, "einvoice", "", "2"));
  EXPECT_EQ(Scalar("SELECT einvoice FROM locations_opts"), "2");
}

// The folder is built as domain, local part, Maildir. Slashes, backslashes and double dots are
// refused because they would change the path's depth or lead out of the domain's folder; a missing
// part or a second @ leaves no clear split.
TEST_F(RestrictionTest, MailboxFoldersComeOnlyFromPlainAddresses) {
  const struct {
    const char* address;
    const char* dir;  // empty: refused
  } cases[] = {{"anna@pelda.hu", "pelda.hu/anna/Maildir"}, {"a@b@pelda.hu", ""}, {"../x@pelda.hu", ""},
               {"a/b@pelda.hu", ""}, {"a\\b@pelda.hu", ""}, {"anna@pelda..hu", ""}, {"@pelda.hu", ""},
               {"anna@", ""}, {"anna", ""}};
  const int location = Location(Client("Kiss Anna"), "5001");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    TEmailObj box;
    box.FAddress = c.address;
    // Starts empty in each pass and must still be empty after a refusal, so a caller never finds
    // half a path in it.
    QString dir;
    EXPECT_EQ(handler->NetworkData().GetMailboxDir(box, dir), *c.dir != 0);
    EXPECT_EQ(dir, QString::fromLatin1(c.dir));
    // AddMailbox must apply the same rule by itself, since nothing obliges a caller to ask for the
    // folder first.
    EXPECT_EQ(handler->NetworkData().AddMailbox(location, box), *c.dir != 0);
  }
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(dir) FROM email"), "pelda.hu/anna/Maildir");
}

TEST_F(RestrictionTest, MailboxesKeepTheirForwardingAndTheirAddressesApart) {
  const int location = Location(Client("Kiss Anna"), "6001");
  TEmailObj anna;
  anna.FAddress = "anna@pelda.hu";
  anna.FPassword = "Jelszo-77";
  anna.FForward = "anna@masik.hu";
  ASSERT_TRUE(handler->NetworkData().AddMailbox(location, anna));
  // AddMailbox writes the new row's id back into the object; the update, the own-address check and
  // the deletion below depend on it.
  ASSERT_GT(anna.FId, 0);
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(CONCAT(alias, '>', rcpt)) FROM aliases"), "anna@pelda.hu>anna@masik.hu");
  // An empty forwarding address on update means no forwarding: the alias row must be removed, not
  // kept with an empty recipient.
  anna.FForward.clear();
  anna.FActive = false;
  ASSERT_TRUE(handler->NetworkData().UpdateMailbox(location, anna));
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM aliases"), "0");
  // The password "Jelszo-77" followed by active = 0 reads "Jelszo-770".
  EXPECT_EQ(Scalar("SELECT CONCAT(email_pass, active) FROM email"), "Jelszo-770");
  // Saving a mailbox must not carry its password into the log table, neither on the add nor on the
  // update.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ledvik_logs WHERE data LIKE '%Jelszo-77%'"), "0");

  // The id given is that of the mailbox being edited, whose own address does not count as taken.
  // Case is ignored. The last two rows hold the wildcards of LIKE: as a pattern a_na would match
  // anna and % would match any name, so the address has to be compared literally.
  const struct {
    const char* address;
    int ownId;
    bool taken;
  } cases[] = {{"anna@pelda.hu", 0, true}, {"ANNA@pelda.hu", 0, true}, {"anna@pelda.hu", anna.FId, false},
               {"a_na@pelda.hu", 0, false}, {"%@pelda.hu", 0, false}};
  for (const auto& c : cases)
    EXPECT_EQ(handler->NetworkData().IsMailAddressTaken(c.address, c.ownId), c.taken) << c.address;
  // A check that cannot be read answers neither taken nor free.
  db->Exec("RENAME TABLE email TO email_away");
  EXPECT_EQ(handler->NetworkData().IsMailAddressTaken("new@pelda.hu", 0), std::nullopt);
  db->Exec("RENAME TABLE email_away TO email");

  TRowList boxes;
  ASSERT_TRUE(handler->NetworkData().LoadMailboxes(&boxes, location));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]->GetField(5)->AsString(), "");
  // The answer is true although nothing was deleted: the contract's id is part of the condition,
  // and matching no row is not an error.
  ASSERT_TRUE(handler->NetworkData().DeleteMailbox(location + 1, anna.FId));  // another contract's: untouched
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM email"), "1");
  ASSERT_TRUE(handler->NetworkData().DeleteMailbox(location, anna.FId));
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM email"), "0");
}

namespace {
// First column of the first row, read over the given connection. The text is sent as it stands, so
// pass either fixed SQL or text in which Sql has already placed the values.
QString One(TMySQLConnection& conn, const QString& sql) { return TextAt(FirstRow(conn.Select(TSql::Trusted(sql))), 0); }
}  // namespace

// A mailbox's password, comment and forwarding address, added and updated;
// a refused save leaves neither the mailbox nor its alias changed.
TEST_F(RestrictionTest, HostileTextsThroughTheMailboxes) {
  const int location = Location(Client("Kiss Anna"), "6101");
  TEmailObj box;
  // One string for both tables, so that a change to either shows up. CONCAT_WS skips NULL columns,
  // whereas CONCAT would turn the whole row into NULL and GROUP_CONCAT would then drop it from the
  // picture.
  const auto state = [&] {
    return One(conn, "SELECT GROUP_CONCAT(CONCAT_WS('|', email_id, email_address, email_pass, comment, active)) "
                     "FROM email") +
           u'#' + One(conn, "SELECT GROUP_CONCAT(CONCAT_WS('|', alias, rcpt)) FROM aliases");
  };
  const auto stored = [&](const char* column) {
    // The reader runs long after stored() has returned, so column is copied; box is held by
    // reference, so that the id current at the time of reading is used.
    return [&, column] {
      return One(conn, Sql("SELECT %1 FROM email WHERE email_id = %2", {TSql::Trusted(column), box.FId}).text());
    };
  };
  // The forwarding address is not a column of the mailbox: it lives in aliases, keyed by the
  // mailbox's address.
  const auto forward = [&] { return One(conn, "SELECT rcpt FROM aliases WHERE alias = 'anna@pelda.hu'"); };
  const auto scalar = [&](const QString& sql) { return db->Scalar(sql); };
  std::vector<test::HostileField> fields = {
      test::ColumnField("password", scalar, "email", "email_pass", [&](const QString& t) { box.FPassword = t; },
                        stored("email_pass")),
      test::ColumnField("comment", scalar, "email", "comment", [&](const QString& t) { box.FComment = t; },
                        stored("comment")),
      test::ColumnField("forward", scalar, "aliases", "rcpt", [&](const QString& t) { box.FForward = t; }, forward),
  };
  // Relies on the password being the first entry of the list above; keep the index in step when
  // reordering.
  fields[0].secret = true;
  // Resets every field but the id, so that an update prepared with it still aims at the same
  // mailbox and no text of an earlier round lingers.
  const auto plain = [&] {
    const int id = box.FId;
    box = TEmailObj();
    box.FId = id;
    box.FAddress = "anna@pelda.hu";
    box.FPassword = "Jelszo-1";
    box.FForward = "anna@masik.hu";
  };
  const auto error = [&] { return conn.LastError(); };
  // Each add stores a new mailbox: the one before goes first.
  test::ExpectHostileRoundTrip({[&] {
                                  db->Exec("DELETE FROM email");
                                  db->Exec("DELETE FROM aliases");
                                  plain();
                                  // plain() has kept the id of the previous round's mailbox, which
                                  // is deleted by now; a new one starts from 0.
                                  box.FId = 0;
                                },
                                [&] { return handler->NetworkData().AddMailbox(location, box); }, state, error},
                               fields);
  plain();
  ASSERT_TRUE(handler->NetworkData().AddMailbox(location, box));
  // Here plain alone prepares each round: the mailbox row stays and is overwritten again and
  // again, unlike the adds above.
  test::ExpectHostileRoundTrip(
      {plain, [&] { return handler->NetworkData().UpdateMailbox(location, box); }, state, error}, fields);
}

// A discount's comment reads back as typed, and its log line names it so.
TEST_F(RestrictionTest, HostileTextsThroughTheDiscounts) {
  const int location = Location(Client("Kiss Anna"), "7101");
  const auto scalar = [&](const QString& sql) { return db->Scalar(sql); };
  TDiscountItem item;
  // Row count, highest id and number of log lines: a refused save may move none of them. Without
  // IFNULL an empty table would make the whole CONCAT NULL; with it the start reads "0|0#0".
  const auto state = [&] {
    return One(conn, "SELECT CONCAT(COUNT(*), '|', IFNULL(MAX(discount_id), 0)) FROM inv_location_discounts") + u'#' +
           One(conn, "SELECT COUNT(*) FROM logs");
  };
  test::ExpectHostileRoundTrip(
      {[&] {
         item = TDiscountItem(QDateTime(QDate(2026, 1, 1), QTime(10, 0)));
         item.FValue = 1500;
       },
       [&] { return handler->NetworkData().AddLocationDiscount(location, item); }, state,
       [&] { return conn.LastError(); }},
      {test::ColumnField(
          "comment", scalar, "inv_location_discounts", "discount_comment", [&](const QString& t) { item.FComment = t; },
          [&] {
            // Earlier discounts are not removed between rounds, so the newest row is the one just
            // added.
            const QString stored =
                One(conn, "SELECT discount_comment FROM inv_location_discounts ORDER BY discount_id DESC LIMIT 1");
            // Checked inside the reader so that it runs for every text tried. The search includes
            // both quotation marks and the start date that follows, so a comment cut short in the
            // log would not match.
            EXPECT_TRUE(One(conn, "SELECT msg FROM logs ORDER BY id DESC LIMIT 1")
                            .contains(u'"' + stored + QStringLiteral("\", 2026-01-01")))
                << "the log line names the comment";
            return stored;
          })});
}

// The typed options of a contract (group-collection name and code, invoice
// and closing comments) store what was typed and log the change.
TEST_F(RestrictionTest, HostileTextsThroughTheContractOptions) {
  const int location = Location(Client("Kiss Anna"), "8101");
  const auto scalar = [&](const QString& sql) { return db->Scalar(sql); };
  for (const char* column : {"csop_besz_kod", "csop_besz_nev", "csop_besz_comment", "additional_inv_comment",
                             "location_close_comment"}) {
    SCOPED_TRACE(column);
    QString value;
    const QString name = QString::fromLatin1(column);
    const auto stored = [&] {
      // The column's name goes in as SQL text, the id as a value; a name passed as a plain string
      // would be quoted and the query would return the name itself.
      return One(conn, Sql("SELECT %1 FROM locations_opts WHERE location_id = %2", {TSql::Trusted(name), location}).text());
    };
    const auto state = [&] { return stored() + u'#' + One(conn, "SELECT COUNT(*) FROM logs"); };
    // Preparing resets only the variable, not the stored row, so the rounds build on what the
    // previous one saved. The log count in the state shows whether a refused save still wrote a
    // line.
    test::ExpectHostileRoundTrip(
        {[&] { value = "A1"; },
         [&] { return handler->RestrictionData().SetLocationOption(location, name, "Opció: " + name, value); }, state,
         [&] { return conn.LastError(); }},
        {test::ColumnField(
            column, scalar, "locations_opts", name, [&](const QString& t) { value = t; }, stored)});
  }
}

TEST_F(RestrictionTest, PickersReadNoCredentials) {
  // The two groups differ only in the right X. Together with the users' states this separates the
  // filters: anna is active with X, bela is active without it, cili has X but is inactive.
  db->Exec("INSERT INTO groups (group_id, group_rights) VALUES (1, 'abX'), (2, 'ab')");
  db->Exec("INSERT INTO users (user_id, username, password, group_id, status) VALUES "
           "(1, 'anna', 'titok1', 1, 'active'), (2, 'bela', 'titok2', 2, 'active'), (3, 'cili', 'titok3', 1, 'inactive')");
  db->Exec("INSERT INTO user_pref (user_id, param_name, param_value) VALUES (1, 'vpass', 'titok4')");
  db->Exec("INSERT INTO nas (id, nasname, description, status, secret, community, ruser, passw, type, parent_nas, "
           "d_network) VALUES (1, 'n1', 'a', '', 's1', 'c1', 'admin', 'p1', '', 0, '10.1.0.0/16'), "
           "(2, 'n2', 'b', 'deleted', 's2', 'c2', 'admin', 'p2', 'mikrotik_snmp', 1, '10.2.0.0/16')");
  // Without "all" the inactive cili drops out; with "invoicing" bela drops out as well, since his
  // group lacks X.
  const struct {
    bool all;
    bool invoicing;
    const char* names;
  } cases[] = {{true, false, "anna,bela,cili"}, {false, false, "anna,bela"}, {false, true, "anna"}};
  for (const auto& c : cases) {
    TRowList users;
    ASSERT_TRUE(handler->NetworkData().LoadUsers(&users, c.all, c.invoicing));
    QStringList names;
    for (const auto& u : users) {
      names << u->GetField(1)->AsString();
      // The columns keep their number and places even though the credentials are blanked, because
      // callers read them by index.
      ASSERT_EQ(u->FieldCount(), 10);
      // Joined, the two fields are empty only if both are.
      EXPECT_EQ(u->GetField(2)->AsString() + u->GetField(7)->AsString(), "");
    }
    EXPECT_EQ(names.join(','), c.names);
  }
  TRowList nas;
  ASSERT_TRUE(handler->NetworkData().LoadNASList(&nas, true));
  ASSERT_EQ(nas.size(), 2u);
  EXPECT_EQ(nas[0]->FieldCount(), 11);
  // The device was stored with s1, c1 and p1, so empty fields here mean the values were held back,
  // not that there were none.
  EXPECT_EQ(nas[0]->GetField(2)->AsString() + nas[0]->GetField(3)->AsString() + nas[0]->GetField(9)->AsString(), "");
  EXPECT_EQ(nas[0]->GetField(8)->AsString(), "admin");
  // Loads into the list that already holds two rows: a size of 1 shows both that the deleted n2 is
  // left out and that the list is replaced, not appended to.
  ASSERT_TRUE(handler->NetworkData().LoadNASList(&nas, false));
  EXPECT_EQ(nas.size(), 1u);
  TRowList network;
  ASSERT_TRUE(handler->NetworkData().GetNASNetwork(&network, 2));  // a child device takes its parent's network
  ASSERT_EQ(network.size(), 1u);
  EXPECT_EQ(network[0]->GetField(0)->AsString(), "10.1.0.0/16");
}

TEST_F(RestrictionTest, DiscountChangesAreLoggedForTheirContract) {
  const int location = Location(Client("Kiss Anna"), "7001");
  TDiscountItem item;
  item.FValue = 1500;
  item.FComment = "hűség";
  item.FKind = "i";
  item.FStartDate = QDateTime(QDate(2026, 1, 1), QTime(10, 0));
  // Qt turns an invalid time next to a valid date into midnight, so the end is the start of 30
  // June.
  item.FEndDate = QDateTime(QDate(2026, 6, 30), QTime());
  ASSERT_TRUE(handler->NetworkData().AddLocationDiscount(location, item));
  EXPECT_EQ(Scalar("SELECT CONCAT(program, '|', location_id, '|', user_id, '|', msg) FROM logs"),
            QStringLiteral("chng_discounts|%1|5|Szerződéshez kedvezmény felvéve (1 500,00 Ft, ft, \"hűség\", "
                           "2026-01-01, 2026-06-30, i)")
                .arg(location));
  // Written straight to the table to get a row of value 0, which the list must pass over but the
  // final clearing must still remove.
  ASSERT_TRUE(conn.Execute(Sql("INSERT INTO inv_location_discounts (location_id, discount_value) VALUES (%1, 0)",
                               {location})));
  TRowList discounts;
  ASSERT_TRUE(handler->NetworkData().LoadLocationDiscounts(&discounts, location));
  ASSERT_EQ(discounts.size(), 1u);  // a zero value is no discount
  EXPECT_EQ(discounts[0]->GetField(7)->AsString(), "2026-06-30");

  // The deletion names the type as stored, whatever the column made of it.
  const QString storedType = Scalar("SELECT discount_type FROM inv_location_discounts WHERE discount_value <> 0");
  // Empties the log, so that the single line read next can only come from the deletion.
  db->Exec("DELETE FROM logs");
  // Field 8 of a loaded discount is its id.
  ASSERT_TRUE(handler->NetworkData().DeleteLocationDiscount(discounts[0]->GetField(8)->AsInteger()));
  EXPECT_EQ(Scalar("SELECT CONCAT(program, '|', location_id, '|', msg) FROM logs"),
            QStringLiteral("chng_discounts|%1|Szerződés kedvezménye törlölve lett (1 500,00 Ft, %2, \"hűség\", "
                           "2026-01-01, 2026-06-30, i)")
                .arg(QString::number(location), storedType));
  // The ordinary discount is already gone; what is left to clear is the row of value 0 that the
  // list does not show.
  ASSERT_TRUE(handler->NetworkData().ClearLocationDiscounts(location));
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM inv_location_discounts"), "0");
  EXPECT_EQ(Scalar("SELECT msg FROM logs ORDER BY id DESC LIMIT 1"), "Szerződés kedvezményei törlésre kerültek");
}

}  // namespace
}  // namespace ledvik

namespace ledvik {
namespace {

TEST_F(RestrictionTest, OverdueContractsAndSettledRestrictions) {
  const int client = Client("Nagy Béla");
  const int owing = Location(client, "3001");
  const int settled = Location(client, "3002", "notice");
  const int stillOwing = Location(client, "3003", "disabled");
  int nr = 0;
  // Both invoices are for 5000 with 1000 paid, so each contract still owes 4000: a part payment
  // does not settle the debt. Contract 3002 gets no invoice at all.
  for (int location : {owing, stillOwing}) {
    ++nr;
    db->Exec(Sql("INSERT INTO inv_main_header (inv_id, inv_nr, location_id, befiz_azon, keltdatum, "
                 "fizhatdatum, sum, storno, inv_type, stornozott, omit, korrekcios) VALUES "
                 "(%1, %1, %2, %3, '2026-01-05', '2026-01-20', 5000, 0, 0, 0, 0, 0)",
                 {nr, location, client})
                 .text());
    db->Exec(QStringLiteral("INSERT INTO inv_main_extra (inv_main_id, payed_in) VALUES (%1, 1000)").arg(nr));
  }
  TRowList overdue;
  ASSERT_TRUE(handler->RestrictionData().LoadOverdueLocations(&overdue));
  ASSERT_EQ(overdue.size(), 1u);  // installed contracts only
  EXPECT_EQ(overdue[0]->GetField(1)->AsString(), "3001");
  EXPECT_EQ(overdue[0]->GetField(4)->AsInteger(), owing);
  // The printed number joins the year and the invoice number padded to six digits: 2026 and 1 give
  // 2026/000001.
  EXPECT_EQ(overdue[0]->GetField(8)->AsString(), "2026/000001");

  TRowList restricted;
  ASSERT_TRUE(handler->RestrictionData().LoadRestrictedLocationsWithoutDebt(&restricted));
  // Contract 3003 is restricted too, but its open 4000 keeps it off the list.
  ASSERT_EQ(restricted.size(), 1u);
  EXPECT_EQ(restricted[0]->GetField(0)->AsString(), "3002");
  EXPECT_NE(settled, stillOwing);
}

}  // namespace
}  // namespace ledvik
