// End to end on the demo database, offscreen, through the running program's
// windows as the operator meets them: the own account to pay from entered in
// the settings window; from the main menu the incoming-invoice list, whose
// "new" opens the invoice window's incoming mode; there a supplier's invoice
// gets a page scanned from SANE's test backend (chosen in our source dialog)
// and a PDF attached through the file dialog, both kept in the data folder
// (local mode, as scripts/run sets it up: no server agent), and is
// recorded; the window closed, the list shows it with its two documents, and
// a double click on its row opens it read-only with them. Part of it is paid
// in cash through the list's payment dialog, which writes and prints the
// pay-out voucher; the invoice is approved; "SBER Export" writes its
// transfer file for what is still open into the folder chosen in the file
// dialog. Message boxes are recorded, questions answered Yes; prints go
// through Qt's print dialog into a CUPS queue.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <utility>

#include "core/Codec.h"
#include "core/Constants.h"
#include "core/ProgramLocale.h"
#include "core/ReportTemplateStore.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/LocalDocuments.h"
#include "data/PaymentDialogModel.h"
#include "incoming/BejovoListaForm.h"
#include "incoming/ChooseBejovoSzamla.h"
#include "incoming/FrmBefizBejovo.h"
#include "incoming/IncomingWindows.h"
#include "invoicing/InvForm.h"
#include "invoicing/InvoicingWindows.h"
#include "invoicing/DmTwain.h"
#include "invoicing/PicViewForm.h"
#include "platform_ui/scan/ScanSourceDialog.h"
#include "tests/invoicing/CupsDemoRun.h"
#include "tests/support/DemoSession.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/NextDialog.h"
#include "tests/support/SaneTestBackend.h"
#include "tests/ui/MemoryUserValues.h"
#include "ui/InvSettingsForm.h"
#include "ui/MainForm.h"

using namespace ledvik;
using test::AnswerNextDialog;
using test::ChooseInNextFileDialog;

namespace {

namespace ic = incoming_col;

constexpr int kSupplier = 8;  // "Kovács és Társa Bt." of the demo data, a 24-digit account
const QString kNumber = QStringLiteral("2026/0412");
const QString kOwnName = QStringLiteral("Hálózat Kft. OTP");
const QString kOwnAccount = QStringLiteral("11773016-01234567-89012345");

// Runs the event loop until done() holds or 20 s have passed.
bool WaitFor(const std::function<bool()>& done) {
  QElapsedTimer waited;
  waited.start();
  while (!done() && waited.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

class IncomingDemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LEDVIK_REQUIRE_TEST_CUPS();
    LEDVIK_REQUIRE_TEST_SERVER();
    if (!test::SaneTestBackend::Available()) GTEST_SKIP() << "SANE's test backend is not installed";
    InstallProgramLocale(*qApp);
    const QString failed = session.Open(QStringLiteral("XYC"));
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    run = std::make_unique<test::CupsDemoRun>(session);
    ASSERT_TRUE(QDir().mkpath(session.dir.filePath("Dokumentumok")));
    SetDocumentsFolder(session.dir.filePath("Dokumentumok"));
    TdmTwain::FScanOptions = {{"mode", "Color"}, {"test-picture", "Color pattern"}, {"resolution", "400"}};
  }
  void TearDown() override {
    TdmTwain::FScanOptions.clear();
    SetDocumentsFolder(QString());
    run.reset();
    TMainForm::ClearRegistrations();
  }

  int Int(const TSql& sql) { return IntAt(FirstRow(session.conn.Select(sql)), 0); }
  // A document as the program keeps it in the data folder.
  QByteArray Kept(int fileId) {
    QByteArray content;
    QString error;
    EXPECT_TRUE(TLocalDocuments().Get(
        fileId, Text(Sql("SELECT file_path FROM core_files WHERE file_id = %1", {fileId})), content, &error))
        << error.toStdString();
    return content;
  }
  QString Text(const TSql& sql) { return TextAt(FirstRow(session.conn.Select(sql)), 0); }
  // The cash desk's pay-outs: the sum of its vouchers.
  int CashPaidOut() { return Int(TSql("SELECT IFNULL(SUM(sum), 0) FROM inv_main_header WHERE inv_type = 2")); }
  int Paid(int id) {
    return Int(Sql("SELECT IFNULL(payed_in, 0) FROM inv_main_extra_bejovo WHERE inv_main_id = %1", {id}));
  }
  static TMySQLRow* RowOf(TBejovoListaForm& list, const QString& number) {
    for (TMySQLRow* row : list.VisibleRows())
      if (TextAt(row, ic::kNumber) == number) return row;
    return nullptr;
  }
  static void Focus(TBejovoListaForm& list, const QString& number) {
    QAbstractItemModel* model = list.vsList->model();
    for (int i = 0; i < model->rowCount(); ++i)
      if (TextAt(list.RowOfNode(model->index(i, 0)), ic::kNumber) == number)
        list.vsList->setCurrentIndex(model->index(i, 0));
  }

  test::SaneTestBackend backend;  // before anything loads SANE
  test::DemoSession session{QStringLiteral("i2edemo")};
  std::unique_ptr<test::CupsDemoRun> run;
  test::MemoryUserValues values;
  test::MessageBoxRecorder boxes{std::initializer_list<bool>{}, true};  // questions: Yes
  QTemporaryDir files;
};

TEST_F(IncomingDemoTest, ASuppliersInvoiceScannedRecordedPaidInCashApprovedAndWrittenAsATransferFile) {
  TMySQLHandler& handler = *session.handler;

  // 1. The account the transfers are paid from, entered and chosen in the settings window.
  {
    auto* settingsWindow = new TInvSettingsForm(handler);
    settingsWindow->show();
    settingsWindow->Edit("edNewName")->setText(kOwnName);
    settingsWindow->Edit("edNewAccount")->setText(kOwnAccount);
    settingsWindow->Edit("edNewSwift")->setText("OTPVHUHB");
    settingsWindow->Edit("edNewAddress")->setText("Fő tér 1.");
    settingsWindow->saveSupplierData->click();
    settingsWindow->cbTorzsAdatok->setCurrentIndex(settingsWindow->cbTorzsAdatok->findText(kOwnName));
    settingsWindow->Button1->click();
    EXPECT_EQ(boxes.Texts(BoxKind::Information), QStringList({"Sikeres rögzítés!", "Sikeres rögzítés!"}));
    settingsWindow->btnSave->setEnabled(false);
    settingsWindow->close();
    ASSERT_EQ(handler.Settings().GetSetting("default_bejovo_adatok").AsString(), kOwnName);
  }

  RegisterInvoicingWindows();
  RegisterIncomingWindows();
  TMainForm main;
  main.FHandler = std::move(session.handler);
  main.show();
  main.tShowNews->stop();
  main.tAutoTestShower->stop();
  main.ApplyMenuRights();

  // 2. The list from the main menu; its "new" opens the invoice window's incoming mode.
  QAction* listEntry = main.Entry(QStringLiteral("miBejovoLista"));
  ASSERT_TRUE(listEntry->isVisible() && listEntry->isEnabled());
  listEntry->trigger();
  TBejovoListaForm* list = BejovoListaForm();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(WaitFor([list] { return list->FLoaded; }));
  EXPECT_EQ(RowOf(*list, kNumber), nullptr);
  list->miNewItem->trigger();
  auto* invoice = qobject_cast<TInvForm*>(main.WorkWindow(QStringLiteral("miBejovoFelrogzites")));
  ASSERT_NE(invoice, nullptr);
  EXPECT_TRUE(invoice->IsIncoming());
  EXPECT_EQ(invoice->windowTitle(), "Felrögzítés (bejövő számlák)");

  ASSERT_TRUE(invoice->ChoosePartner(kSupplier, true));
  // Goods bought from a supplier (a service is not offered here).
  const int ont = Int(TSql("SELECT id FROM inv_cache_extra_items WHERE kod = 'ONT'"));
  ASSERT_TRUE(invoice->AddCatalogueItem(ont));
  invoice->edSzamlaSzam->setText(kNumber);
  invoice->cbFizMod->setCurrentIndex(0);  // Átutalás

  // 3. A page scanned: the test backend chosen in the source dialog, the page named and kept.
  boxes.Clear();
  AnswerNextDialog<scan::ScanSourceDialog>([](scan::ScanSourceDialog& d) {
    const QList<QListWidgetItem*> device =
        d.lbSources->findItems(test::SaneTestBackend::Device(), Qt::MatchContains);
    if (!device.isEmpty()) d.lbSources->setCurrentItem(device.front());
    d.accept();
  });
  QSize scanned;
  AnswerNextDialog<TPicViewForm>(
      [&scanned](TPicViewForm& view) {
        scanned = view.Bitmap().size();
        view.edPic->setText(QStringLiteral("számla 1. oldal"));
        view.btnUpload->click();
      },
      [](TPicViewForm& view) { return view.Bitmap().size() != QSize(500, 500); });
  invoice->miScan->trigger();
  EXPECT_EQ(boxes.Texts(), QStringList{"A dokumentum mentve lett!"});
  EXPECT_EQ(std::max(scanned.width(), scanned.height()), 1500);
  ASSERT_EQ(invoice->DocumentCount(), 1);
  EXPECT_EQ(invoice->lbPic->item(0)->text(), "számla 1. oldal");
  QImage page;
  ASSERT_TRUE(page.loadFromData(Kept(invoice->Document(0)->FFileId), "JPEG"));
  EXPECT_EQ(page.size(), scanned);

  // 4. A PDF attached through the file dialog.
  const QString pdfPath = files.filePath("szallitolevel.pdf");
  {
    QPdfWriter pdf(pdfPath);
    QPainter painter(&pdf);
    painter.drawText(QPointF(100, 100), QStringLiteral("Szállítólevél ") + kNumber);
  }
  QFile pdfFile(pdfPath);
  ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
  const QByteArray pdfBytes = pdfFile.readAll();
  boxes.Clear();
  ChooseInNextFileDialog(pdfPath);
  invoice->miAttach->trigger();
  EXPECT_EQ(boxes.Texts(), QStringList{"A dokumentum mentve lett!"});
  ASSERT_EQ(invoice->DocumentCount(), 2);
  EXPECT_EQ(Kept(invoice->Document(1)->FFileId), pdfBytes);

  // 5. Recorded, both documents linked to it; the window closed, the list shows it.
  boxes.Clear();
  invoice->btnPrint->click();
  ASSERT_EQ(boxes.Texts(), QStringList{"A bejövő számla felrögzítésre került!"});
  const int id = invoice->LastRecordedId();
  ASSERT_GT(id, 0);
  EXPECT_EQ(Text(Sql("SELECT CONCAT_WS('|', szamlaszam, paymode, befiz_azon) FROM inv_main_header_bejovo WHERE "
                     "inv_id = %1",
                     {id})),
            kNumber + "|0|8");
  const int gross = Int(Sql("SELECT sum FROM inv_main_header_bejovo WHERE inv_id = %1", {id}));
  ASSERT_GT(gross, 10000);
  EXPECT_EQ(Int(Sql("SELECT COUNT(*) FROM inv_files_bejovo WHERE inv_id = %1 AND status = 0", {id})), 2);
  EXPECT_TRUE(run->queue.jobs.isEmpty());  // a transfer invoice has no voucher
  qobject_cast<QMdiSubWindow*>(invoice->parentWidget())->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  TMySQLRow* row = RowOf(*list, kNumber);
  ASSERT_NE(row, nullptr) << "the list was not read again when the invoice window closed";
  EXPECT_EQ(list->CellText(row, TBejovoListaForm::cDocuments), "2");
  EXPECT_EQ(list->CellText(row, TBejovoListaForm::cDebt), QString::number(gross) + " Ft");
  EXPECT_EQ(list->CellText(row, TBejovoListaForm::cPayMode), "Átutalás");

  // Opened from the list with a double click: read-only, its two documents listed.
  Focus(*list, kNumber);
  const QRect cell = list->vsList->visualRect(list->vsList->currentIndex().siblingAtColumn(TBejovoListaForm::cNumber));
  QTest::mouseClick(list->vsList->viewport(), Qt::LeftButton, {}, cell.center());  // a double click's first click
  QTest::mouseDClick(list->vsList->viewport(), Qt::LeftButton, {}, cell.center());
  TInvForm* shown = nullptr;
  for (QMdiSubWindow* frame : main.mdiArea->subWindowList())
    if (auto* w = qobject_cast<TInvForm*>(frame->widget()); w && w->IncomingId() == id) shown = w;
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->IsReadOnly());
  EXPECT_EQ(shown->edSzamlaSzam->text(), kNumber);
  QStringList documents;
  for (int i = 0; i < shown->lbPic->count(); ++i) documents << shown->lbPic->item(i)->text();
  EXPECT_EQ(documents, QStringList({"számla 1. oldal", "dokumentum2"}));
  qobject_cast<QMdiSubWindow*>(shown->parentWidget())->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // 6. Part of it paid in cash at the desk through the list's payment dialog: a pay-out voucher.
  const int part = 5000;
  const int paidBefore = Paid(id), deskBefore = CashPaidOut();
  const int vouchersBefore = Int(TSql("SELECT COUNT(*) FROM inv_main_header WHERE inv_type = 2"));
  EXPECT_EQ(paidBefore, 0);
  QString offered;
  AnswerNextDialog<TfrmBefizBejovo>([&offered, part](TfrmBefizBejovo& d) {
    offered = d.edPayIn->text();
    d.edPayIn->setText(QString::number(part));
    d.cbPayMode->setCurrentIndex(kListCash);
    d.edParam->clear();
    d.btnOK->click();
    if (d.isVisible()) d.reject();  // refused: the boxes say why
  });
  Focus(*list, kNumber);
  boxes.Clear();
  list->miKiegyenlit->trigger();
  EXPECT_EQ(offered, QString::number(gross));
  EXPECT_EQ(boxes.Texts(BoxKind::Information), QStringList{"A befizetést a rendszer rögzítette!"})
      << boxes.Texts().join('|').toStdString();
  EXPECT_TRUE(boxes.Texts(BoxKind::Error).isEmpty()) << boxes.Texts().join('|').toStdString();
  EXPECT_EQ(Paid(id), paidBefore + part);
  EXPECT_EQ(Int(Sql("SELECT COUNT(*) FROM inv_main_befizetes_bejovo WHERE inv_id = %1 AND payed_in = %2", {id, part})),
            1);
  EXPECT_EQ(CashPaidOut() - deskBefore, part);
  EXPECT_EQ(Int(TSql("SELECT COUNT(*) FROM inv_main_header WHERE inv_type = 2")), vouchersBefore + 1);
  const QString year = QString::number(QDate::currentDate().year());
  EXPECT_EQ(Text(TSql("SELECT CONCAT_WS('|', sum, nyugta_szla_kod, nyugta_bejovo, befiz_azon, LEFT(szamlaszam, 6)) "
                      "FROM inv_main_header WHERE inv_type = 2 ORDER BY inv_id DESC LIMIT 1")),
            QString::number(part) + "|" + kNumber + "|1|8|K" + year + "/");
  EXPECT_EQ(run->JobsSince(0), QStringList{"NYUGTA_KI:"});
  row = RowOf(*list, kNumber);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(list->CellText(row, TBejovoListaForm::cDebt), QString::number(gross - part) + " Ft");
  EXPECT_EQ(list->CellText(row, TBejovoListaForm::cLastPayment), QDate::currentDate().toString("yyyy.MM.dd"));

  // 7. Approved through the list's menu.
  Focus(*list, kNumber);
  list->pmListPopup();
  EXPECT_EQ(list->miInvEnable->text(), "Engedélyezés");
  boxes.Clear();
  list->miInvEnable->trigger();
  EXPECT_EQ(boxes.Texts(BoxKind::Information), QStringList{"A sikeres módosítás!"});
  EXPECT_EQ(Int(Sql("SELECT engedelyezve FROM inv_main_header_bejovo WHERE inv_id = %1", {id})), 1);
  row = RowOf(*list, kNumber);
  ASSERT_NE(row, nullptr);
  const QString approver = Text(Sql("SELECT fullname FROM users WHERE username = %1", {SqlText(session.demo.demoUser)}));
  EXPECT_EQ(list->CellText(row, TBejovoListaForm::cApproved), "Engedélyezve\r\n(" + approver + ")");

  // 8. "SBER Export": the own account chosen in its dialog, the folder in the file dialog.
  QTemporaryDir folder;
  AnswerNextDialog<TChooseBejovoSzamla>([](TChooseBejovoSzamla& d) {
    d.cbTorzsAdatok->setFocus();
    // The demo's own account is listed too: down to the one entered above.
    for (int i = 0; i < d.cbTorzsAdatok->count() && d.cbTorzsAdatok->currentText() != kOwnName; ++i)
      QTest::keyClick(d.cbTorzsAdatok, Qt::Key_Down);
    d.Button2->click();
  });
  ChooseInNextFileDialog(folder.path());
  boxes.Clear();
  list->btnSber->click();
  EXPECT_EQ(boxes.Texts(), QStringList{"Az exportálás befejeződött."});
  ASSERT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"00000001.UNG"});
  QFile ung(QDir(folder.path()).filePath("00000001.UNG"));
  ASSERT_TRUE(ung.open(QIODevice::ReadOnly));
  const QByteArray bytes = ung.readAll();
  ASSERT_EQ(bytes.size(), 710);  // header and item record, 355 each, no line break
  const QByteArray open = QByteArray::number(gross - part);
  const QByteArray header = bytes.left(355), item = bytes.mid(355);
  EXPECT_TRUE(header.startsWith(":01:      :02:" + QByteArray(15 - open.size(), '0') + open + ",00:03:00001:04:    11773016:05:"))
      << header.constData();
  EXPECT_EQ(header.mid(header.indexOf(":05:") + 4, 16), "Halozat Kft. OTP");
  EXPECT_TRUE(header.contains(":07:00000001.UNG:08:1")) << header.constData();
  const QByteArray day = QDate::currentDate().toString("yyyyMMdd").toLatin1();
  EXPECT_TRUE(item.startsWith("0200100    11773016" + day + "000000000    10100008" + QByteArray(16 - open.size(), '0') +
                              open + "00HUF2" + day + "HU"))
      << item.constData();
  EXPECT_TRUE(item.contains("0123456789012345")) << item.constData();  // the own account's tail
  EXPECT_TRUE(item.contains("000 5432109000000000Kovacs es Tarsa ")) << item.constData();
  EXPECT_TRUE(item.contains(QByteArray(32 - kNumber.size(), ' ') + kNumber.toLatin1())) << item.constData();
  EXPECT_TRUE(item.endsWith("HU"));
  EXPECT_FALSE(bytes.contains(ToCp1250(QStringLiteral("á")))) << "accents replaced";

  list->close();
  session.handler = std::move(main.FHandler);
}

}  // namespace
