/*
 * Builds and drives a current-accounts window over the payment fixture's database. SetUp prepares
 * the rights, settings, print stubs and clients; a test then adds its invoices and calls
 * Account(), which creates and loads the window. Select and the Focus helpers work on that window
 * without checking it, so Account() must come first. TearDown takes the window apart before what
 * it was built on.
 */
#pragma once
// The account page offscreen on a real server for the tests of its actions:
// the payment fixture with two clients (1 Kiss Anna, 2 Nagy Béla), full
// invoicing right, the report templates, prints on a recording printer, the
// boxes recorded and the form updates counted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStackedWidget>
#include <QTreeView>

#include <memory>

#include "accounts/FolyoSzamlakForm.h"
#include "core/InstallConfig.h"
#include "core/ReportTemplateStore.h"
#include "platform/print/RecordingPrintTarget.h"
#include "tests/data/PaymentFixture.h"
#include "tests/invoicing/PrintStubs.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ModelCells.h"
#include "tests/ui/MemoryUserValues.h"
#include "ui/FormObserver.h"

namespace ledvik::test {

// Form updates seen by another window.
class UpdateCounter : public QObject {
 public:
  UpdateCounter() : FObserver(TFormObserver::Obtain()) {
    // The callback captures this, so the registration must not outlive the counter. Only messages
    // with Kind 0 and Status 0 are counted.
    FObserver->RegisterCallBack(this, QStringLiteral("Counted"), [this](TFormUpdateMessage* m) {
      if (m->Kind == 0 && m->Status == 0) ++count;
    });
  }
  ~UpdateCounter() override {
    // Unregistering comes first because the observer obtained in the constructor is given back by
    // the next line.
    FObserver->UnregisterCallBack(this, QStringLiteral("Counted"));
    TFormObserver::Release();
  }
  int count = 0;

 private:
  TFormObserver* FObserver;
};

class AccountPageTest : public PaymentTest {
 protected:
  void SetUp() override {
    PaymentTest::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so the rest has
    // to be held back here.
    if (IsSkipped() || HasFatalFailure()) return;
    settings->SetSessionValue(QStringLiteral("userrights"), QStringLiteral("XQ"), true);
    Setting("SzolgNormal", "0");
    stubs = std::make_unique<PrintStubs>(printer, *handler, *settings);
    ReportTemplates().LoadAll();
    Client(1, "Kiss Anna");
    Client(2, "Nagy Béla");
  }
  void TearDown() override {
    form.reset();
    stubs.reset();
    // SupportUser() replaces the current configuration for the whole process; an empty one keeps
    // it from reaching the next test.
    InstallConfig::SetCurrent(InstallConfig());
    PaymentTest::TearDown();
  }
  // The client's account page (Kiss Anna's unless told), at the invoice of that serial.
  TFolyoSzamlakForm& Account(int serial = 0, int client = 1) {
    userValues.values[QStringLiteral("FolyoSzamlak_LoadAllCheckbox")] = QStringLiteral("1");
    // The new window is built before the old one is destroyed. A reference from an earlier
    // Account() call is dead afterwards.
    form = std::make_unique<TFolyoSzamlakForm>(*handler);
    // The unique_ptr owns the window; deleting itself on close would free it twice.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->show();
    QApplication::processEvents();
    // The timer's handler is called directly, so the test does not wait for the timer to fire.
    form->tLoadStartTimer();
    form->OpenClient(client);
    // EXPECT and not ASSERT: a fatal assertion needs a void function, and this one returns a
    // reference.
    EXPECT_EQ(form->PageControl1->currentWidget(), form->tsData);
    if (serial > 0) Select(serial);
    return *form;
  }
  // Finds the node by the end of its text: serial 40 looks for "/000040". The year is not
  // compared, so the first match wins when two years share a serial.
  void Select(int serial) {
    for (const QModelIndex& node : test::AllNodes(form->AccountPage->tvInvoices))
      if (node.data().toString().endsWith(QStringLiteral("/%1").arg(serial, 6, 10, QChar(u'0')))) {
        form->AccountPage->tvInvoices->setCurrentIndex(node);
        form->AccountPage->InvoiceDrawTimer();
        return;
      }
    ADD_FAILURE() << "no invoice " << serial;
  }
  // The payment's id is kept in column 0 under Qt::UserRole. A failed assertion leaves only this
  // helper; the calling test runs on.
  void FocusPayment(int id) {
    const QAbstractItemModel* payments = form->AccountPage->vstBefizetes->model();
    for (int i = 0; i < payments->rowCount(); ++i)
      if (payments->index(i, 0).data(Qt::UserRole).toInt() == id)
        form->AccountPage->vstBefizetes->setCurrentIndex(payments->index(i, 0));
    ASSERT_EQ(form->AccountPage->SelectedPaymentId(), id);
  }
  void FocusOverpayment(int id) {
    const QAbstractItemModel* overpayments = form->AccountPage->vsTulfiz->model();
    for (int i = 0; i < overpayments->rowCount(); ++i)
      if (overpayments->index(i, 0).data(Qt::UserRole).toInt() == id)
        form->AccountPage->vsTulfiz->setCurrentIndex(overpayments->index(i, 0));
    ASSERT_TRUE(form->AccountPage->vsTulfiz->currentIndex().isValid());
  }
  // Overpayment(1, 500) writes 500 for client 1 with nothing used and 0 as invoice and payment;
  // the answer is the new row's id.
  int Overpayment(int client, int value, int used = 0, int serial = 0, int payment = 0) {
    db->Exec(Sql("INSERT INTO inv_main_tulfizetes (client_id, inv_nr, keltdatum, befiz_id, tulfiz_value, "
                 "tulfiz_dec, datum) VALUES (%1, %2, '2023-01-01', %3, %4, %5, '2024-01-01')",
                 {client, serial, payment, value, used})
                 .text());
    return db->Scalar("SELECT MAX(id) FROM inv_main_tulfizetes").toInt();
  }
  // An empty table gives 0, not NULL.
  int LastPayment() { return db->Scalar("SELECT IFNULL(MAX(id), 0) FROM inv_main_befizetes").toInt(); }
  int Rows(const char* table) { return Count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table))); }
  void SupportUser() {
    InstallConfig config;
    config.SetValue("maker", "support_user", "kovacs");  // the fixture's logged-in user
    InstallConfig::SetCurrent(config);
  }

  // Members are destroyed in reverse order, so the printer handed to the stubs outlives them and
  // the window, declared last, goes first.
  print::RecordingPrintTarget printer;
  std::unique_ptr<PrintStubs> stubs;
  MessageBoxRecorder boxes;
  MemoryUserValues userValues;
  std::unique_ptr<TFolyoSzamlakForm> form;
};

}  // namespace ledvik::test
