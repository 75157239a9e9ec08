// The news window's close lock, the e-mail dialog's checks, the help browser
// over a stand-in help server, the legal statement's values and print, and
// the about box's maker lines.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBrowser>

#include "core/InstallConfig.h"
#include "core/SystemSettings.h"
#include "ui/AboutForm.h"
#include "ui/HelpForm.h"
#include "ui/NewEmailForm.h"
#include "ui/NewsForm.h"
#include "ui/RightsForm.h"
#include "tests/ui/MemoryUserValues.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/WebStandIn.h"

namespace ledvik {
namespace {

// The countdown is driven by calling the timer's handler directly, so the test takes no real
// seconds. Five calls bring the lock from 5 to its end.
TEST(NewsForm, SomethingNewHoldsCloseFiveSeconds) {
  test::MemoryUserValues values;
  QList<bool> closed;
  auto* news = new TNewsForm;
  news->ShowNews("<p>Újdonság</p>", true, [&](bool forGood) { closed << forGood; });
  EXPECT_TRUE(news->WebBrowser1->toPlainText().contains("Újdonság"));
  QStringList captions;
  for (int i = 0; i < 5; ++i) {
    // Read before the tick, so the first caption is the full count and the last is 1; the fifth
    // tick then unlocks the button.
    captions << news->btnClose->text();
    EXPECT_FALSE(news->btnClose->isEnabled());
    // Called directly because Qt ignores a click on a disabled button; this way the handler's own
    // refusal is tested.
    news->btnCloseClick();  // refused while locked
    news->tCloseEnablerTimer();
  }
  EXPECT_EQ(captions, QStringList({"Bezár (5)", "Bezár (4)", "Bezár (3)", "Bezár (2)", "Bezár (1)"}));
  EXPECT_TRUE(news->btnClose->isEnabled());
  EXPECT_EQ(news->btnClose->text(), "Bezár");
  EXPECT_FALSE(news->tCloseEnabler->isActive());
  // The five refused calls must not have reached the callback, otherwise the single entry expected
  // at the end would not come from the real click.
  EXPECT_TRUE(closed.isEmpty());
  news->chkOff->setChecked(true);
  news->btnClose->click();
  EXPECT_EQ(closed, QList<bool>{true});
}

// With the second argument false there is no countdown, and closing with the box unticked hands
// false to the callback.
TEST(NewsForm, NothingNewClosesAtOnce) {
  test::MemoryUserValues values;
  QList<bool> closed;
  auto* news = new TNewsForm;
  news->ShowNews("<p>Régi hír</p>", false, [&](bool forGood) { closed << forGood; });
  EXPECT_TRUE(news->btnClose->isEnabled());
  EXPECT_EQ(news->btnClose->text(), "Bezár");
  EXPECT_FALSE(news->tCloseEnabler->isActive());
  news->btnClose->click();
  EXPECT_EQ(closed, QList<bool>{false});
}

TEST(NewEmailForm, AddressesSubjectAndConfirmation) {
  struct Case {
    const char* addresses;
    const char* subject;
    bool confirm;
    bool accepted;
    const char* warning;  // empty: none
  };
  // Commas, spaces and quotes all separate addresses, so " , " holds none and counts as empty. An
  // address needs a dotted domain: bela@pelda fails, and the warning names it rather than the
  // valid one before it. The ending .budai is refused as well, while upper case passes. Declining
  // the question leaves the form unaccepted without a warning.
  const Case cases[] = {
      {"anna@pelda.hu", "Számla", true, true, ""},
      {"anna@pelda.hu, \"bela@pelda.com\" cecil@x.info", "Számla", true, true, ""},
      {"anna@pelda.hu", "Számla", false, false, ""},
      {" , ", "Számla", true, false, "Adjon meg e-mail címet!"},
      {"anna@pelda.hu", "", true, false, "Adjon meg tárgyat a levélnek!"},
      {"anna@pelda.hu,bela@pelda", "Számla", true, false,
       "Érvénytelen a megadott e-mail cím: bela@pelda\r\nHa több e-mail címet szeretne megadni, azokat egymástól "
       "vesszővel (,) válassza el."},
      {"anna@pelda.budai", "Számla", true, false, "Érvénytelen a megadott e-mail cím: anna@pelda.budai"},
      {"ANNA@PELDA.HU", "Számla", true, true, ""},
  };
  for (const Case& c : cases) {
    test::MessageBoxRecorder boxes({c.confirm});
    TNewEmailForm form;
    form.edAddress->setText(QString::fromUtf8(c.addresses));
    form.edSubject->setText(QString::fromUtf8(c.subject));
    // The form is never executed. A new QDialog's result is Rejected, so Accepted can only come
    // from this call.
    form.btnOkClick();
    EXPECT_EQ(form.result() == QDialog::Accepted, c.accepted) << c.addresses;
    const QStringList warnings = boxes.Texts(BoxKind::Warning);
    if (*c.warning) {
      // Fatal, because the next line indexes the list; a failure here also ends the remaining
      // cases.
      ASSERT_EQ(warnings.size(), 1) << c.addresses;
      // Only the start is compared, which lets the .budai row give the first line without the hint
      // that follows it.
      EXPECT_TRUE(warnings[0].startsWith(QString::fromUtf8(c.warning))) << warnings[0].toStdString();
    } else {
      EXPECT_TRUE(warnings.isEmpty()) << c.addresses;
    }
  }
}

TEST(NewEmailForm, FocusGoesToTheFirstEmptyField) {
  for (auto [address, subject, focus] : {std::tuple{"", "", "edAddress"}, std::tuple{"a@b.hu", "", "edSubject"},
                                         std::tuple{"a@b.hu", "Tárgy", "meBody"}}) {
    TNewEmailForm form;
    form.edAddress->setText(address);
    form.edSubject->setText(QString::fromUtf8(subject));
    form.show();
    form.activateWindow();
    // Lets the pending show and activation events arrive before the focus is read.
    QApplication::processEvents();
    ASSERT_TRUE(form.focusWidget());
    // QWidget::focusWidget names the child that has or would get the focus, so the check does not
    // depend on the platform really activating the window.
    EXPECT_EQ(form.focusWidget()->objectName(), focus);
  }
}

TEST(HelpForm, BrowsesTheConfiguredServerAndKeepsItsPlacement) {
  test::MemoryUserValues values;
  test::WebStandIn web;
  web.SetPage("/index.php?module=ledvik", {"<html><body><p>Tartalom</p><a href=\"/p2.php\">tovább</a></body></html>"});
  web.SetPage("/p2.php", {"<html><body><p>Második oldal</p></body></html>"});
  InstallConfig config;
  config.SetValue("help", "server", QString("127.0.0.1:%1").arg(web.Port()));
  // The configuration is process-wide. It has to be set before the start page is asked for or the
  // form is shown, and it is put back to an empty one at the end.
  InstallConfig::SetCurrent(config);
  EXPECT_EQ(THelpForm::StartPage().toString(), QString("http://127.0.0.1:%1/index.php?module=ledvik").arg(web.Port()));

  THelpForm help;
  // Connected before show(), which itself starts loading the start page. Each wait() below takes
  // the completion of one load, so every navigation has to be followed by its own wait.
  QSignalSpy done(&help, &THelpForm::NavigateComplete);
  help.show();
  ASSERT_TRUE(done.wait(5000));
  EXPECT_TRUE(help.WebBrowser->toPlainText().contains("Tartalom"));
  help.Navigate(help.CurrentUrl().resolved(QUrl("/p2.php")));
  ASSERT_TRUE(done.wait(5000));
  EXPECT_TRUE(help.WebBrowser->toPlainText().contains("Második oldal"));
  // Back and forward load the page again and report completion just as Navigate does.
  help.btnPrevClick();
  ASSERT_TRUE(done.wait(5000));
  EXPECT_TRUE(help.WebBrowser->toPlainText().contains("Tartalom"));
  help.btnNextClick();
  ASSERT_TRUE(done.wait(5000));
  EXPECT_TRUE(help.WebBrowser->toPlainText().contains("Második oldal"));

  // Closing stores the placement as x, y, width and height under the form's name.
  help.setGeometry(60, 70, 500, 400);
  help.close();
  EXPECT_EQ(values.values["HelpForm_FormDescriptor"], "60,70,500,400");
  // Moved away while hidden, so the old rectangle can only come back from the stored text.
  help.setGeometry(0, 0, 300, 300);
  help.show();  // reopened where it was closed
  EXPECT_EQ(help.geometry(), QRect(60, 70, 500, 400));
  // Showing the form loads a page again; the wait lets that finish while the server still exists.
  ASSERT_TRUE(done.wait(5000));
  InstallConfig::SetCurrent(InstallConfig());
}

// Without a configured server the start page is an invalid QUrl, and the home button must not
// begin a request with it.
TEST(HelpForm, NoServerNoRequest) {
  InstallConfig::SetCurrent(InstallConfig());
  EXPECT_FALSE(THelpForm::StartPage().isValid());
  THelpForm help;
  help.btnHomeClick();
  EXPECT_FALSE(help.Busy());
}

TEST(RightsForm, ValuesAndOnePrintedPage) {
  // Built without a connection, so the form sees just the two values set by hand below.
  TSystemSettings settings;
  settings.SetCompanyValue("CompanyName", "Példa Net Kft.", true);
  settings.RegisterNewValue("SzolgAdoszam", "12345678-2-42", true);
  TRightsForm form(&settings);
  // A fixed date keeps the expected "datum" text independent of the day the test runs.
  form.FDate = QDate(2026, 3, 9);
  EXPECT_EQ(form.frReport1GetValue("cegnev"), "Példa Net Kft.");
  EXPECT_EQ(form.frReport1GetValue("adoszam"), "12345678-2-42");
  EXPECT_EQ(form.frReport1GetValue("datum"), "2026.03.09.");
  EXPECT_EQ(form.frReport1GetValue("egyeb"), "");
  int printed = 0;
  QString text;
  // Takes the place of the printer and receives the finished pages, so the test can read them. The
  // memo points into the report, so its text is copied out for the check after printing.
  form.FPrinter = [&](const report::PreparedReport& pages) {
    ++printed;
    EXPECT_EQ(pages.pageCount(), 1);
    const report::PlacedItem* memo = pages.pages[0].find("MemoSzoveg");
    if (memo) text = memo->text;
    return QString();
  };
  form.btnPrintClick();
  // Shows that the replacement was called at all; the checks inside it would otherwise pass
  // unnoticed.
  EXPECT_EQ(printed, 1);
  EXPECT_TRUE(text.contains("Példa Net Kft. (adószám: 12345678-2-42)"));
}

TEST(AboutForm, MakerDataFromTheInstallation) {
  InstallConfig config;
  config.SetValue("maker", "company_name", "Példa Szoftver Bt.");
  config.SetValue("maker", "support_phone", "+36 1 234 5678");
  config.SetValue("maker", "support_address", "tamogatas@pelda.hu");
  InstallConfig::SetCurrent(config);
  // The company name stands alone, while phone and address get a label in front.
  EXPECT_EQ(TAboutForm::MakerLines(),
            QStringList({"Példa Szoftver Bt.", "Telefon: +36 1 234 5678", "E-mail: tamogatas@pelda.hu"}));
  TAboutForm about;
  EXPECT_TRUE(about.lbVersion->text().startsWith("Verzió: 8."));
  InstallConfig::SetCurrent(InstallConfig());
}

}  // namespace
}  // namespace ledvik
