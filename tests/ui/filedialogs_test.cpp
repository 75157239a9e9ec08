// The file dialogs' start folder (the documents folder, else the operator's
// last choice, never the program's folder) and the program's Hungarian: Qt's
// own dialog texts and the dates, whatever the machine's locale (the test
// runs under LANG=C.UTF-8).
#include "ui/FileDialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTreeView>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include "core/Constants.h"
#include "core/ProgramLocale.h"
#include "data/InvoicePrintValues.h"
#include "tests/support/InvoiceFixtures.h"
#include "tests/support/QtPrinters.h"

using namespace ledvik;

namespace {

TEST(FileDialogs, StartInTheDocumentsFolderOrTheLastOneChosen) {
  QTemporaryDir documents, elsewhere;
  SetDocumentsFolder(documents.path());
  ForgetFileDialogChoice();
  const QDir docs(documents.path());
  EXPECT_EQ(FileDialogStart(), documents.path());
  EXPECT_EQ(FileDialogStart("ledvik_csop_besz_1.txt"), docs.filePath("ledvik_csop_besz_1.txt"));
  EXPECT_EQ(FileDialogStart("/nincs/ilyen/mappa/kivonat.pdf"), docs.filePath("kivonat.pdf"));
  const QString kept = QDir(elsewhere.path()).filePath("lista.csv");
  EXPECT_EQ(FileDialogStart(kept), kept);  // a path in a folder that exists stays
  RememberFileDialogChoice(kept);
  EXPECT_EQ(FileDialogStart(), elsewhere.path());
  EXPECT_EQ(FileDialogStart("masik.csv"), QDir(elsewhere.path()).filePath("masik.csv"));
  ForgetFileDialogChoice();
  SetDocumentsFolder(QString());
}

TEST(ProgramLocale, HungarianDialogsAndDatesWhateverTheMachineSays) {
  ASSERT_TRUE(InstallProgramLocale(*qApp));
  EXPECT_EQ(QLocale().language(), QLocale::Hungarian);
  EXPECT_EQ(QLocale().monthName(12), QStringLiteral("december"));
  EXPECT_EQ(ShortDateText(QDate(2026, 12, 1)), "2026.12.01");
  // The preview's period line of a cached invoice.
  auto settings = test::FixtureSettings();
  auto cached = test::FixtureCachedInvoice(2);
  ASSERT_GT(cached->ItemCount(), 0);
  cached->GetItem(0)->FStartDate = QDate(2026, 12, 1);
  cached->GetItem(0)->FEndDate = QDate(2026, 12, 31);
  TPrintContext context;
  context.settings = settings.get();
  bool found = false;
  for (const char* name : {"termeknev", "special_text"})
    found = found || cached->GetPrintValue(QString::fromLatin1(name), 0, context).contains("(2026.12.01 - 2026.12.31)");
  EXPECT_TRUE(found);

  // A save dialog's buttons, read while it is open.
  QTemporaryDir documents;
  SetDocumentsFolder(documents.path());
  QStringList buttons;
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    for (auto* box : dialog->findChildren<QDialogButtonBox*>())
      for (QAbstractButton* b : box->buttons()) buttons << b->text().remove(u'&');
    for (auto* label : dialog->findChildren<QLabel*>()) buttons << label->text().remove(u'&');
    dialog->close();
  });
  EXPECT_EQ(ChooseSaveFileName(nullptr, "Mentés", "lista.csv", "CSV fájlok (*.csv)", nullptr,
                               QFileDialog::DontUseNativeDialog),
            QString());
  EXPECT_TRUE(buttons.contains("Mégse")) << buttons.join('|').toStdString();
  EXPECT_FALSE(buttons.contains("Cancel")) << buttons.join('|').toStdString();
  EXPECT_FALSE(buttons.contains("Look in:")) << buttons.join('|').toStdString();

  // The list of the folder: its type and date columns in the program's
  // Hungarian too ("Folder" and English month names come from the machine).
  ASSERT_TRUE(QDir(documents.path()).mkdir("alfolder"));
  {
    QFile file(QDir(documents.path()).filePath("kivonat.pdf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  QStringList types, dates;
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    QElapsedTimer waited;
    waited.start();
    while (view->model()->rowCount(view->rootIndex()) < 2 && waited.elapsed() < 3000)
      QApplication::processEvents(QEventLoop::AllEvents, 50);
    for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r) {
      types << view->model()->index(r, 2, view->rootIndex()).data().toString();
      dates << view->model()->index(r, 3, view->rootIndex()).data().toString();
    }
    dialog->close();
  });
  EXPECT_EQ(ChooseSaveFileName(nullptr, "Mentés", "lista.csv", "Minden fájl (*)"), QString());
  EXPECT_TRUE(types.contains("Mappa")) << types.join('|').toStdString();
  EXPECT_TRUE(types.contains("PDF fájl")) << types.join('|').toStdString();
  const QString today = QDate::currentDate().toString("yyyy.MM.dd");
  for (const QString& d : dates) EXPECT_TRUE(d.startsWith(today)) << d.toStdString();
  SetDocumentsFolder(QString());
}

}  // namespace
