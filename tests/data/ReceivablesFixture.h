#pragma once
// Issued documents for the receivables and export tests, written through the
// program's connection (Latin-2, as the program stores them): a header with
// its paid amount row (printed once of twice) and lines whose VAT is net ×
// rate / 100. The handler and the clean tables are the payment tests'.
#include <QString>

#include "tests/data/PaymentFixture.h"

namespace ledvik::test {

struct IssuedDoc {
  int serial = 1;
  int total = 10000;
  int paid = 0;  // inv_main_extra.payed_in; payments are the test's own
  QString issued = QStringLiteral("2024-03-01");
  QString service = QStringLiteral("2024-03-01");
  QString due = QStringLiteral("2024-03-15");
  int payer = 1;
  int paymode = 0;
  int type = 0;  // inv_type
  int storno = 0, stornoed = 0, correction = 0, corrected = 0, omit = 0, einvoice = 0;
  int location = 0;
  int company = 0;
};

class IssuedDocTest : public PaymentTest {
 protected:
  void SetUp() override {
    PaymentTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* t : {"inv_header_items", "locations2", "inv_locations", "locations_opts"})
      db->Exec(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(t)));
    Client(1);
  }
  int Add(const IssuedDoc& d) {
    EXPECT_TRUE(conn.Execute(
        Sql("INSERT INTO inv_main_header (inv_nr, keltdatum, szolgdatum, fizhatdatum, sum, befiz_azon, client_name, "
            "client_addr1, client_addr2, client_postname, client_postaddr1, client_postaddr2, paymode, inv_type, "
            "storno, stornozott, korrekcios, korrekciozott, omit, einvoice, location_id, company_id) "
            "VALUES (%1, %2, %3, %4, %5, %6, 'Kiss Anna', '1111 Budapest', 'Fő u. 1.', 'Kiss A.', "
            "'1112 Budapest', 'Posta u. 2.', %7, %8, %9, %10, %11, %12, %13, %14, %15, %16)",
            {d.serial, SqlText(d.issued), SqlText(d.service), SqlText(d.due), d.total, d.payer, d.paymode, d.type,
             d.storno, d.stornoed, d.correction, d.corrected, d.omit, d.einvoice, d.location, d.company})));
    const int id = db->Scalar("SELECT MAX(inv_id) FROM inv_main_header").toInt();
    EXPECT_TRUE(conn.Execute(Sql("INSERT INTO inv_main_extra (inv_main_id, payed_in, print_count, print_max) "
                                 "VALUES (%1, %2, 1, 2)",
                                 {id, d.paid})));
    return id;
  }
  void Item(int invoice, const QString& name, double net, int rate, const QString& szj = {}, int package = 0,
            const QString& quantity = QStringLiteral("1 db")) {
    const double vat = net * rate / 100;
    EXPECT_TRUE(conn.Execute(Sql("INSERT INTO inv_header_items (inv_id, nev, mennyiseg, netto, afakulcs, afaosszeg, "
                                 "brutto, szj, package_id) VALUES (%1, %2, %3, %4, %5, %6, %7, %8, %9)",
                                 {invoice, SqlText(name), SqlText(quantity), SqlAmount(net), rate, SqlAmount(vat),
                                  SqlAmount(net + vat), SqlText(szj), package})));
  }
};

}  // namespace ledvik::test
