// The supplier's-invoice workflow an operator starts from the main window on
// the demo database as scripts/run makes it (local mode, no server agent),
// offscreen: "Bejövő számla felrögzítése..." opens the invoice window's
// incoming mode; a click on its partner panel opens the partners window to
// pick from, where "Új beszállító" enters a new supplier with its bank
// account; the invoice gets an item, a page scanned from SANE's test backend
// and a PDF attached through the file dialog, both kept in the data folder,
// and is recorded. From "Bejövő számlák listája..." part of it is paid in
// cash with its pay-out voucher printed into the stock PDF queue, it is
// approved, and "SBER Export" writes the transfer file of what is still open
// from the provider's own account.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>

#include "core/Codec.h"
#include "customers/PartnersForm.h"
#include "data/LocalDocuments.h"
#include "data/PaymentDialogModel.h"
#include "data/clients/PartnerList.h"
#include "data/Tetelek.h"
#include "incoming/BejovoListaForm.h"
#include "incoming/ChooseBejovoSzamla.h"
#include "incoming/FrmBefizBejovo.h"
#include "invoicing/InvForm.h"
#include "invoicing/DmTwain.h"
#include "invoicing/PicViewForm.h"
#include "platform_ui/scan/ScanSourceDialog.h"
#include "tests/app/MainMenuDesk.h"
#include "tests/support/NextDialog.h"
#include "tests/support/PdfText.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SaneTestBackend.h"

using namespace ledvik;

namespace {

namespace ic = incoming_col;
using test::AnswerNextDialog;
using test::MainMenuDesk;

class MenuIncoming : public test::MainMenuTest {
 protected:
  void SetUp() override {
    if (!test::SaneTestBackend::Available()) GTEST_SKIP() << "SANE's test backend is not installed";
    test::MainMenuTest::SetUp();
    TdmTwain::FScanOptions = {{"mode", "Color"}, {"test-picture", "Color pattern"}, {"resolution", "150"}};
  }
  void TearDown() override { TdmTwain::FScanOptions.clear(); }
  test::SaneTestBackend backend;  // before anything loads SANE
};

TMySQLRow* RowOf(TBejovoListaForm& list, const QString& number) {
  for (TMySQLRow* row : list.VisibleRows())
    if (TextAt(row, ic::kNumber) == number) return row;
  return nullptr;
}
void Focus(TBejovoListaForm& list, const QString& number) {
  QAbstractItemModel* model = list.vsList->model();
  for (int i = 0; i < model->rowCount(); ++i)
    if (TextAt(list.RowOfNode(model->index(i, 0)), ic::kNumber) == number) list.vsList->setCurrentIndex(model->index(i, 0));
}

TEST_F(MenuIncoming, ANewSuppliersInvoiceWithItsDocumentsIsPaidInCashApprovedAndWrittenToATransferFile) {
  MainMenuDesk& desk = this->desk();
  const QString number = QStringLiteral("PI-2026/1187");

  // 1. The incoming mode from the menu; the partner picked from the partners window.
  auto* invoice = desk.Start<TInvForm>("miBejovoFelrogzites");
  ASSERT_NE(invoice, nullptr);
  ASSERT_TRUE(invoice->IsIncoming());
  QTest::mouseClick(invoice->lClientLine1, Qt::LeftButton);
  TPartnersForm* partners = PartnersForm();
  ASSERT_NE(partners, nullptr);
  // Its first load shows the supplier list with "Új beszállító" (the cities come with it).
  ASSERT_TRUE(desk.WaitFor(
      [partners] { return partners->btnAddPartner->isVisible() && partners->tsPartner->cbCity->count() > 0; }));
  partners->btnAddPartner->click();
  partners->tsPartner->edPartnerName->setText(QStringLiteral("Papír-Írószer Kft."));
  partners->tsPartner->cbPartnerType->setCurrentIndex(partners->tsPartner->cbPartnerType->findText(QStringLiteral("Cég"), Qt::MatchContains));
  partners->tsPartner->edAdoszam->setText(QStringLiteral("12345676-2-13"));
  const int city = partners->tsPartner->cbCity->findText(QStringLiteral("Vác"), Qt::MatchContains);
  ASSERT_GE(city, 0) << partners->tsPartner->cbCity->count();
  partners->tsPartner->cbCity->setCurrentIndex(city);
  partners->tsPartner->edAddress->setText(QStringLiteral("Köztársaság út 40."));
  // The numbers as the fields take them: digits and "+".
  partners->tsPartner->edPhone->setText(QStringLiteral("+36271234567"));
  partners->tsPartner->edCOMPhone->setText(QStringLiteral("+36271234568"));
  partners->tsPartner->edCOMEmail->setText(QStringLiteral("iroda@papir-iroszer.example.hu"));
  partners->tsPartner->edBankszamla->setText(QStringLiteral("11742001-20012345-00000000"));
  partners->ControlHandlerTimerTimer();
  desk.boxes.Clear();
  partners->btnOKClick();
  EXPECT_TRUE(desk.boxes.Texts(BoxKind::Error).isEmpty()) << desk.BoxesSoFar().toStdString();
  const int supplier = desk.Int(TSql("SELECT IFNULL(MAX(id), 0) FROM clients WHERE name = 'Papír-Írószer Kft.'"));
  ASSERT_GT(supplier, 0) << desk.BoxesSoFar().toStdString();
  ASSERT_EQ(partners->PageControl1->currentWidget(), partners->tsList);
  partners->miEditItemClick();  // in the pick window: hands the focused supplier over
  QCoreApplication::processEvents();
  ASSERT_NE(invoice->Client(), nullptr) << desk.BoxesSoFar().toStdString();
  EXPECT_TRUE(invoice->lClientLine1->text().startsWith(QStringLiteral("Papír-Írószer Kft."))) << invoice->lClientLine1->text().toStdString();

  // 2. An item from the window's list, the supplier's number, by transfer.
  // The goods a supplier sells, as the window lists them (not the provider's own services).
  ASSERT_TRUE(invoice->FCatalogue);
  int bought = 0;
  for (int i = 0; i < invoice->FCatalogue->RowCount() && bought == 0; ++i)
    if (IntAt(invoice->FCatalogue->GetRow(i), item_col::kListTipus) != 1) bought = IntAt(invoice->FCatalogue->GetRow(i), 0);
  ASSERT_GT(bought, 0) << "no goods to buy";
  ASSERT_TRUE(invoice->AddCatalogueItem(bought));
  invoice->edSzamlaSzam->setText(number);
  invoice->cbFizMod->setCurrentIndex(0);  // Átutalás

  // 3. A page scanned and named, then a PDF attached: each kept in the data folder, owner-only.
  desk.boxes.Clear();
  AnswerNextDialog<scan::ScanSourceDialog>([](scan::ScanSourceDialog& d) {
    const QList<QListWidgetItem*> device = d.lbSources->findItems(test::SaneTestBackend::Device(), Qt::MatchContains);
    if (!device.isEmpty()) d.lbSources->setCurrentItem(device.front());
    d.accept();
  });
  AnswerNextDialog<TPicViewForm>(
      [](TPicViewForm& view) {
        view.edPic->setText(QStringLiteral("számla 1. oldal"));
        view.btnUpload->click();
      },
      [](TPicViewForm& view) { return view.Bitmap().size() != QSize(500, 500); });
  invoice->miScan->trigger();
  EXPECT_EQ(desk.boxes.Texts(), QStringList{"A dokumentum mentve lett!"});
  const QString pdfPath = desk.session.dir.filePath(QStringLiteral("szallitolevel.pdf"));
  {
    QPdfWriter pdf(pdfPath);
    QPainter painter(&pdf);
    painter.drawText(QPointF(100, 100), QStringLiteral("Szállítólevél ") + number);
  }
  desk.boxes.Clear();
  test::ChooseInNextFileDialog(pdfPath);
  invoice->miAttach->trigger();
  EXPECT_EQ(desk.boxes.Texts(), QStringList{"A dokumentum mentve lett!"});
  ASSERT_EQ(invoice->DocumentCount(), 2);
  const TLocalDocuments kept;
  const auto storedPath = [&desk](const TIncomingDocument* d) {
    return desk.Text(Sql("SELECT file_path FROM core_files WHERE file_id = %1", {d->FFileId}));
  };
  QByteArray content;
  QString error;
  ASSERT_TRUE(kept.Get(invoice->Document(0)->FFileId, storedPath(invoice->Document(0)), content, &error))
      << error.toStdString();
  QImage page;
  EXPECT_TRUE(page.loadFromData(content, "JPEG"));
  EXPECT_GT(page.width(), 0);
  ASSERT_TRUE(kept.Get(invoice->Document(1)->FFileId, storedPath(invoice->Document(1)), content, &error))
      << error.toStdString();
  QFile attached(pdfPath);
  ASSERT_TRUE(attached.open(QIODevice::ReadOnly));
  EXPECT_EQ(content, attached.readAll());
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(QFileInfo(kept.LocalPath(invoice->Document(i)->FFileId, storedPath(invoice->Document(i)))).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions())
        << "readable by its owner only";

  // 4. Recorded with both documents; nothing left of a failed try.
  ASSERT_TRUE(desk.WaitFor([invoice] { return invoice->btnPrint->isEnabled(); }));  // "Felrögzítés", once it may
  desk.boxes.Clear();
  invoice->btnPrint->click();
  ASSERT_EQ(desk.boxes.Texts(), QStringList{"A bejövő számla felrögzítésre került!"});
  const int id = invoice->LastRecordedId();
  ASSERT_GT(id, 0);
  const int gross = desk.Int(Sql("SELECT sum FROM inv_main_header_bejovo WHERE inv_id = %1", {id}));
  ASSERT_GT(gross, 0);
  EXPECT_EQ(desk.Int(Sql("SELECT COUNT(*) FROM inv_files_bejovo WHERE inv_id = %1 AND status = 0", {id})), 2);
  EXPECT_EQ(desk.Int(TSql("SELECT COUNT(*) FROM core_files WHERE file_path LIKE '/ftp/ledvik_files/%'")), 2);
  desk.Close(invoice);

  // 5. The list; the invoice opened read-only shows both documents, the PDF as attached.
  auto* list = desk.Start<TBejovoListaForm>("miBejovoLista");
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(desk.WaitFor([list] { return list->FLoaded; }));
  ASSERT_NE(RowOf(*list, number), nullptr);
  EXPECT_EQ(list->CellText(RowOf(*list, number), TBejovoListaForm::cDocuments), "2");

  // 6. 5 000 Ft of it paid in cash at the desk: the pay-out voucher prints.
  const int part = 5000;
  const qsizetype printed = desk.Queue().jobs.size();
  AnswerNextDialog<TfrmBefizBejovo>([part](TfrmBefizBejovo& d) {
    d.edPayIn->setText(QString::number(part));
    d.cbPayMode->setCurrentIndex(kListCash);
    d.edParam->clear();
    d.btnOK->click();
    if (d.isVisible()) d.reject();
  });
  Focus(*list, number);
  desk.boxes.Clear();
  list->miKiegyenlit->trigger();
  EXPECT_EQ(desk.boxes.Texts(BoxKind::Information), QStringList{"A befizetést a rendszer rögzítette!"})
      << desk.BoxesSoFar().toStdString();
  EXPECT_EQ(desk.Int(Sql("SELECT IFNULL(payed_in, 0) FROM inv_main_extra_bejovo WHERE inv_main_id = %1", {id})), part);
  ASSERT_EQ(desk.run->PrintedSince(printed), QStringList{"NYUGTA_KI"}) << desk.BoxesSoFar().toStdString();
  const QString voucher = test::PdfText(desk.Queue().jobs.back().sent);
  EXPECT_TRUE(voucher.contains(QStringLiteral("K%1/").arg(QDate::currentDate().year()))) << voucher.toStdString();
  EXPECT_TRUE(voucher.contains(number)) << voucher.toStdString();
  ASSERT_NE(RowOf(*list, number), nullptr);
  EXPECT_EQ(list->CellText(RowOf(*list, number), TBejovoListaForm::cDebt).remove(QRegularExpression("\\D")).toInt(),
            gross - part);

  // 7. Approved.
  Focus(*list, number);
  list->pmListPopup();
  desk.boxes.Clear();
  list->miInvEnable->trigger();
  EXPECT_EQ(desk.boxes.Texts(BoxKind::Information), QStringList{"A sikeres módosítás!"});
  EXPECT_EQ(desk.Int(Sql("SELECT engedelyezve FROM inv_main_header_bejovo WHERE inv_id = %1", {id})), 1);

  // 8. "SBER Export" from the provider's own account into the chosen folder: the open rest to the supplier.
  const QString folder = desk.session.dir.filePath(QStringLiteral("sber"));
  ASSERT_TRUE(QDir().mkpath(folder));
  // The account in use, as the operator picks it from the list.
  AnswerNextDialog<TChooseBejovoSzamla>([](TChooseBejovoSzamla& d) {
    const int own = d.cbTorzsAdatok->findText(QStringLiteral("Dunapart Net Demó Kft. - OTP"));
    d.cbTorzsAdatok->setCurrentIndex(own);
    emit d.cbTorzsAdatok->activated(own);
    d.Button2->click();
  });
  test::ChooseInNextFileDialog(folder);
  desk.boxes.Clear();
  list->btnSber->click();
  EXPECT_EQ(desk.boxes.Texts(), QStringList{"Az exportálás befejeződött."});
  const QStringList files = QDir(folder).entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);
  QFile ung(QDir(folder).filePath(files.front()));
  ASSERT_TRUE(ung.open(QIODevice::ReadOnly));
  const QByteArray bytes = ung.readAll();
  ASSERT_EQ(bytes.size(), 710);  // a header and one item record, 355 each
  const QByteArray open = QByteArray::number(gross - part);
  EXPECT_TRUE(bytes.left(355).startsWith(":01:      :02:" + QByteArray(15 - open.size(), '0') + open + ",00"))
      << bytes.constData();
  // The supplier's account (bank and account parts) and its name in 16 letters without accents.
  EXPECT_TRUE(bytes.mid(355).contains("    11742001")) << bytes.constData();
  EXPECT_TRUE(bytes.mid(355).contains("2001234500000000Papir-Iroszer Kf")) << bytes.constData();
  EXPECT_TRUE(bytes.mid(355).contains(number.toLatin1())) << bytes.constData();
}

}  // namespace

namespace {

using MenuIncomingPick = test::MainMenuTest;

// The supplier a click on the partner panel lets the operator pick: a
// double click on its row in the partners window hands it to the "Ügyfél"
// box, which shows it after the pick window has closed, also in a maximised
// work area, where each window's frame hides and shows its form again.
// At its opening size the window shows the supplier side's prices whole
// beside their names.
TEST_F(MenuIncomingPick, TheItemsPricesShowWholeAtTheOpeningSize) {
  MainMenuDesk& desk = this->desk();
  auto* invoice = desk.Start<TInvForm>("miBejovoFelrogzites");
  ASSERT_NE(invoice, nullptr);
  QTest::qWait(100);
  QTreeWidget* items = invoice->vstTetelek;
  ASSERT_GT(items->topLevelItemCount(), 0);
  const int end = items->header()->sectionViewportPosition(1) + items->columnWidth(1);
  EXPECT_LE(end, items->viewport()->width());
  for (int i = 0; i < items->topLevelItemCount(); ++i) {
    const QString price = items->topLevelItem(i)->text(1);
    EXPECT_LT(items->fontMetrics().horizontalAdvance(price), items->columnWidth(1)) << price.toStdString();
  }
}

TEST_F(MenuIncomingPick, ThePickedSupplierShowsInTheInvoicesPartnerBox) {
  MainMenuDesk& desk = this->desk();
  auto* invoice = desk.Start<TInvForm>("miBejovoFelrogzites");
  ASSERT_NE(invoice, nullptr);
  if (auto* frame = qobject_cast<QMdiSubWindow*>(invoice->parentWidget())) frame->showMaximized();
  QTest::qWait(100);
  QTest::mouseClick(invoice->lClientLine1, Qt::LeftButton);
  TPartnersForm* partners = PartnersForm();
  ASSERT_NE(partners, nullptr);
  ASSERT_TRUE(desk.WaitFor([partners] { return partners->vsList->model()->rowCount() > 0; }));
  const QString name = QStringLiteral("Duna Pékség Kft.");
  QAbstractItemModel* list = partners->vsList->model();
  QModelIndex row;
  for (int i = 0; i < list->rowCount(); ++i)
    if (TextAt(partners->RowOfNode(list->index(i, 0)), partner_col::kName) == name) row = list->index(i, 1);
  ASSERT_TRUE(row.isValid());
  partners->vsList->scrollTo(row);
  const QPoint at = partners->vsList->visualRect(row).center();
  QTest::mouseClick(partners->vsList->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(partners->vsList->viewport(), Qt::LeftButton, {}, at);
  ASSERT_TRUE(desk.WaitFor([] { return PartnersForm() == nullptr; })) << "the pick window stays open";
  QTest::qWait(200);
  ASSERT_NE(invoice->Client(), nullptr) << desk.BoxesSoFar().toStdString();
  EXPECT_TRUE(invoice->lClientLine1->text().startsWith(name)) << invoice->lClientLine1->text().toStdString();
  EXPECT_TRUE(invoice->lClientLine2->text().startsWith(QStringLiteral("Vállalat, Adószám: ")))
      << invoice->lClientLine2->text().toStdString();
}

}  // namespace
