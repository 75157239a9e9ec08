/*
 * Drives the login dialog through its own widgets and handlers and checks the result in three
 * places: the fields, the rows the list shows, and the ini values left after closing. State passes
 * between dialogs only through the ini file in a temporary data folder, so a test prepares it by
 * writing keys first, then builds and shows a form, acts, closes it and reads the keys back or
 * opens a second form. Profile indices count in stored order, whereas list rows follow the sort
 * and the search filter, so the two must not be mixed.
 */
#include "ui/LoginForm.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QAbstractItemModelTester>
#include <QTreeView>

#include "core/Constants.h"
#include "core/IniFile.h"
#include "core/LoginProfiles.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/QtPrinters.h"

using namespace ledvik;

namespace {

const QString kApp = QStringLiteral("Application");

// googletest builds a new fixture object for each test, so no test sees the ini values of another.
// Passes of a loop inside one test do share the folder, which is why the loops write their keys
// again at the start of a pass.
class LoginFormTest : public ::testing::Test {
 protected:
  void SetUp() override { SetDataFolder(dir_.path() + "/Nodrel"); }
  // Runs before the fixture's members are destroyed, so the data folder no longer points into dir_
  // when the directory is deleted.
  void TearDown() override { SetDataFolder(QString()); }

  // ASSERT_TRUE returns only from this helper, which must therefore be void; after a failed write
  // the calling test still goes on.
  static void WriteProfiles(const std::vector<TUserObject>& profiles) {
    ASSERT_TRUE(WriteIniString(kApp, "UserProfiles", FormatUserProfiles(profiles)));
  }
  // Reads through the view's model, so the texts come in the order shown and without filtered
  // rows. Column 0 holds address and port, column 1 the user name.
  static QStringList RowTexts(const TLoginForm& form, int column) {
    QStringList texts;
    const QAbstractItemModel* shown = form.vsList->model();
    for (int row = 0; row < shown->rowCount(); ++row) texts << shown->index(row, column).data().toString();
    return texts;
  }
  // Sends the press straight to the list, so neither focus nor an active window is needed. The
  // handler has run by the time sendEvent returns, and the search is then applied at once.
  static void Type(TLoginForm& form, Qt::Key key, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(form.vsList, &press);
    form.tSearchTimer();  // the timer's turn, without waiting for it
  }

  QTemporaryDir dir_;
  test::MessageBoxRecorder boxes_;
};

// The values are picked to tell cases apart. Two entries share an address, and their ports 900 and
// 5012 would swap places if compared as text. One comment holds a comma and quotes, which the
// stored format must survive. Only the first has a password, and the stored order differs from the
// sorted one.
const std::vector<TUserObject> kProfiles{
    {"kovacs", "titok", "db.example.hu", "Iroda, \"fő\" gép", 5012},
    {"nagy", "", "10.0.0.1", "", 900},
    {"kiss", "", "10.0.0.1", "raktár", 5012},
};

}  // namespace

TEST_F(LoginFormTest, FirstStartShowsTheDefaultsAndCloseWritesThem) {
  {
    TLoginForm form;
    form.show();
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Bejelentkezés [verzió: ") + VersionText() + "]");
    EXPECT_EQ(form.edServerAddress->text(), TLoginForm::DemoServerAddress());
    EXPECT_EQ(form.edPort->value(), 5012);
    EXPECT_EQ(form.edUserName->text(), "");
    EXPECT_TRUE(form.chkSSL->isChecked());
    EXPECT_TRUE(form.chkSavePassword->isVisibleTo(&form));
    EXPECT_EQ(form.vsList->model()->rowCount(), 0);
    EXPECT_FALSE(form.pSearch->isVisibleTo(&form));

    form.edUserName->setText("kovacs");
    form.chkSSL->setChecked(false);
    form.edPort->setValue(22);
    form.btnCancel->click();
    EXPECT_EQ(form.result(), int(QDialog::Rejected));
  }
  // The "?" default separates a missing key from an empty one: UserProfiles must come back as "",
  // which shows that it was written even with no profiles.
  EXPECT_EQ(ReadIniString(kApp, "LastUserName", "?"), "kovacs");
  EXPECT_EQ(ReadIniString(kApp, "LastPort", "?"), "22");
  EXPECT_EQ(ReadIniString(kApp, "SSL", "?"), "0");
  EXPECT_EQ(ReadIniString(kApp, "LastLoginIndex", "?"), "-1");
  EXPECT_EQ(ReadIniString(kApp, "UserProfiles", "?"), "");

  // Only the unreadable port falls back to 5012; the user name and the SSL choice stored beside it
  // are still used.
  ASSERT_TRUE(WriteIniString(kApp, "LastPort", "nem szám"));
  TLoginForm again;
  again.show();
  EXPECT_EQ(again.edPort->value(), 5012);
  EXPECT_FALSE(again.chkSSL->isChecked());
  EXPECT_EQ(again.edUserName->text(), "kovacs");
}

TEST_F(LoginFormTest, ChosenProfileFillsTheFieldsAndProfilesSurviveReopening) {
  WriteProfiles(kProfiles);
  ASSERT_TRUE(WriteIniString(kApp, "LastLoginIndex", "0"));
  {
    TLoginForm form;
    // Checks the model's signals and indices while the test works on it, and ends the program at
    // the first broken rule.
    QAbstractItemModelTester tester(form.vsList->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    form.show();
    // The profile of LastLoginIndex is focused and fills the fields.
    EXPECT_EQ(form.SelectedProfileIndex(), 0);
    EXPECT_EQ(form.edServerAddress->text(), "db.example.hu");
    EXPECT_EQ(form.edUserName->text(), "kovacs");
    EXPECT_EQ(form.edPassword->text(), "titok");
    EXPECT_EQ(form.edComment->text(), QString::fromUtf8("Iroda, \"fő\" gép"));
    EXPECT_TRUE(form.chkSavePassword->isChecked());
    // Server addresses as text, equal ones by port as a number.
    EXPECT_EQ(RowTexts(form, 0), (QStringList{"10.0.0.1:900", "10.0.0.1:5012", "db.example.hu:5012"}));

    // Choosing another profile (a click on its row) fills the fields from it.
    const QAbstractItemModel* shown = form.vsList->model();
    // Looks the row up by user name because its position is not the profile index: kiss is shown
    // in row 1 but is profile 2. With no match, value(0) gives an invalid index, caught by the
    // next line.
    const QModelIndex kiss = shown->match(shown->index(0, 1), Qt::DisplayRole, "kiss", 1, Qt::MatchExactly).value(0);
    ASSERT_TRUE(kiss.isValid());
    form.vsList->setCurrentIndex(kiss);
    EXPECT_EQ(form.edServerAddress->text(), "10.0.0.1");
    EXPECT_EQ(form.edPort->value(), 5012);
    EXPECT_EQ(form.edUserName->text(), "kiss");
    EXPECT_EQ(form.edPassword->text(), "");
    EXPECT_FALSE(form.chkSavePassword->isChecked());
    EXPECT_EQ(form.edComment->text(), QString::fromUtf8("raktár"));
    EXPECT_EQ(form.SelectedProfileIndex(), 2);
    form.reject();
  }
  // Sorting affects the display alone: the profiles are written back in their original order,
  // which keeps the stored index 2 pointing at kiss.
  EXPECT_EQ(ParseUserProfiles(ReadIniString(kApp, "UserProfiles", "")), kProfiles);
  EXPECT_EQ(ReadIniString(kApp, "LastLoginIndex", ""), "2");
  EXPECT_EQ(ReadIniString(kApp, "LastComment", ""), QString::fromUtf8("raktár"));

  TLoginForm again;
  again.show();
  EXPECT_EQ(again.edUserName->text(), "kiss");
  EXPECT_EQ(again.Profiles(), kProfiles);
}

TEST_F(LoginFormTest, SavedProfileCarriesThePasswordOnlyWhenAskedAndAllowed) {
  struct Case {
    const char* savePwEnabled;
    bool ticked;
    const char* storedPassword;
  };
  // The setting is compared without regard to case, so "yes" counts as "YES". In the last case the
  // box is hidden yet still ticked from code, and the password must be dropped all the same.
  const Case cases[] = {{"YES", false, ""}, {"yes", true, "titok"}, {"no", true, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.savePwEnabled) + (c.ticked ? " ticked" : " unticked"));
    ASSERT_TRUE(WriteIniString(kApp, "SavePWEnabled", c.savePwEnabled));
    // Removes the profile left by the previous pass, otherwise the count of two below would not
    // hold.
    ASSERT_TRUE(WriteIniString(kApp, "UserProfiles", ""));
    TLoginForm form;
    form.show();
    EXPECT_EQ(form.chkSavePassword->isVisibleTo(&form), QString(c.savePwEnabled).toUpper() == "YES");
    form.edServerAddress->setText("srv");
    form.edUserName->setText("kovacs");
    form.edPassword->setText("titok");
    form.edComment->setText("");
    form.chkSavePassword->setChecked(c.ticked);
    form.btnSaveClick();
    form.btnSaveClick();  // duplicates are allowed
    ASSERT_EQ(form.Profiles().size(), 2u);
    EXPECT_EQ(form.Profiles()[0].password, c.storedPassword);

    // Focusing the saved profile later sets the box as its password says.
    form.chkSavePassword->setChecked(true);
    form.SelectProfileByIndex(0);
    EXPECT_EQ(form.chkSavePassword->isChecked(), *c.storedPassword != '\0');
    EXPECT_EQ(form.edPassword->text(), c.storedPassword);

    form.miDeleteClick();
    EXPECT_EQ(form.Profiles().size(), 1u);
    form.reject();
  }
}

// The typed text is kept in upper case but matched without regard to case: "RAK" finds "raktár".
// Backspace returns it to "RA", which is too short to filter, so all three rows come back.
TEST_F(LoginFormTest, TypeAheadFiltersFromTheThirdCharacter) {
  WriteProfiles(kProfiles);
  TLoginForm form;
  QAbstractItemModelTester tester(form.vsList->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  form.show();
  Type(form, Qt::Key_R, "r");
  EXPECT_TRUE(form.pSearch->isVisibleTo(&form));
  Type(form, Qt::Key_A, "a");
  EXPECT_EQ(form.edSearch->text(), "RA");
  EXPECT_EQ(RowTexts(form, 1).size(), 3);  // two characters: all shown
  Type(form, Qt::Key_K, "k");
  EXPECT_EQ(RowTexts(form, 1), QStringList{"kiss"});  // "raktár" in the comment
  EXPECT_EQ(form.SelectedProfileIndex(), 2);
  Type(form, Qt::Key_Backspace);
  EXPECT_EQ(RowTexts(form, 1).size(), 3);
  Type(form, Qt::Key_Escape);  // clears the search, the dialog stays
  EXPECT_EQ(form.edSearch->text(), "");
  EXPECT_FALSE(form.pSearch->isVisibleTo(&form));
  EXPECT_TRUE(form.isVisible());
  Type(form, Qt::Key_Escape);  // with no search text: Cancel
  EXPECT_EQ(form.result(), int(QDialog::Rejected));
  // Rejected is 0, which is also the result of a dialog that has not finished, so it is the
  // visibility that proves the second Escape closed it.
  EXPECT_FALSE(form.isVisible());
}

// The checks run in order and stop at the first failure: with both fields empty only the server is
// reported, and the missing user name comes up on the second attempt. Two attempts thus give
// exactly two boxes, and the dialog stays open.
TEST_F(LoginFormTest, LoginNeedsServerAndUserAndAnswersTheChoice) {
  TLoginForm form;
  form.show();
  form.edServerAddress->setText("");
  form.edUserName->setText("");
  form.btnLoginClick();
  form.edServerAddress->setText("db.example.hu");
  form.btnLoginClick();
  EXPECT_EQ(boxes_.Texts(BoxKind::Error),
            (QStringList{QString::fromUtf8("HIBA: \r\nNem adott meg szerver címet!"),
                         QString::fromUtf8("HIBA: \r\nNem adott meg felhasználó nevet!")}));
  EXPECT_TRUE(form.isVisible());

  form.edUserName->setText("kovacs");
  form.edPassword->setText("titok");
  form.edPort->setValue(2222);
  form.chkSSL->setChecked(true);
  // A simulated click carries the Shift modifier with the event, which choice.shiftHeld must
  // report.
  QTest::mouseClick(form.btnLogin, Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(form.result(), int(QDialog::Accepted));
  const TLoginChoice choice = form.Choice();
  EXPECT_EQ(choice.serverAddress, "db.example.hu");
  EXPECT_EQ(choice.port, 2222);
  EXPECT_EQ(choice.userName, "kovacs");
  EXPECT_EQ(choice.password, "titok");
  EXPECT_TRUE(choice.useTunnel);
  EXPECT_TRUE(choice.shiftHeld);
}

TEST_F(LoginFormTest, ExecuteAnswersTheChoiceOnlyForOk) {
  WriteProfiles(kProfiles);
  ASSERT_TRUE(WriteIniString(kApp, "LastLoginIndex", "1"));
  for (const bool ok : {true, false}) {
    // Execute does not return until the dialog closes, so the action is queued beforehand and runs
    // inside the dialog's own event loop. Without it the test would wait forever.
    QTimer::singleShot(0, [ok] {
      auto* form = qobject_cast<TLoginForm*>(QApplication::activeModalWidget());
      ASSERT_NE(form, nullptr);
      if (ok) QTest::mouseClick(form->btnLogin, Qt::LeftButton);
      else QTest::keyClick(form->edUserName, Qt::Key_Escape);  // Escape outside the list: Cancel
    });
    TLoginChoice choice;
    EXPECT_EQ(TLoginForm::Execute(choice), ok);
    EXPECT_EQ(choice.userName, ok ? "nagy" : "");
    // Stored index 1 selects nagy, hence port 900 after OK. After Cancel the choice holds an empty
    // name and port 5012, with nothing taken from the fields.
    EXPECT_EQ(choice.port, ok ? 900 : 5012);
    EXPECT_FALSE(choice.shiftHeld);
  }
}

TEST_F(LoginFormTest, WindowDescriptorOfEightValuesOnly) {
  WriteProfiles(kProfiles);
  // Read from the third value on: size 500 by 400, widths of columns 0 and 1, sort column 1,
  // direction. The "x" spoils only its own width, and the other values still apply.
  ASSERT_TRUE(WriteIniString(kApp, "LoginForm_FormDescriptor", "10,20,500,400,80,x,1,descending"));
  {
    TLoginForm form;
    form.show();
    EXPECT_EQ(form.geometry().size(), QSize(500, 400));
    EXPECT_EQ(form.vsList->columnWidth(0), 80);
    EXPECT_EQ(form.vsList->columnWidth(1), 50);  // not a number
    EXPECT_EQ(form.SortColumn(), 1);
    EXPECT_FALSE(form.SortAscending());
    EXPECT_EQ(RowTexts(form, 1), (QStringList{"nagy", "kovacs", "kiss"}));
    form.vsListHeaderClick(1);  // the sort column again: reversed
    EXPECT_EQ(RowTexts(form, 1), (QStringList{"kiss", "kovacs", "nagy"}));
    form.vsListHeaderClick(2);  // another column: ascending by it
    EXPECT_EQ(RowTexts(form, 2).first(), "");
    EXPECT_TRUE(form.SortAscending());
    form.reject();
  }
  const QStringList stored = ReadIniString(kApp, "LoginForm_FormDescriptor", "").split(',');
  ASSERT_EQ(stored.size(), 8);
  // The first two values are left out of the comparison. The fallback width 50 is now stored in
  // place of "x", and the sort is the one set by the last header click.
  EXPECT_EQ(stored.mid(2), (QStringList{"500", "400", "80", "50", "2", "ascending"}));

  // Too few values, a sort column out of range, and too many values. Each is refused as a whole:
  // the second has a readable width of 80, yet column 0 stays at 150, and the third would give the
  // size 3 by 4 if its start were used.
  for (const char* bad : {"1,2,3", "10,20,500,400,80,50,9,ascending", "1,2,3,4,5,6,7,8,9"}) {
    SCOPED_TRACE(bad);
    ASSERT_TRUE(WriteIniString(kApp, "LoginForm_FormDescriptor", bad));
    TLoginForm form;
    form.show();
    EXPECT_EQ(form.SortColumn(), 0);
    EXPECT_NE(form.geometry().size(), QSize(3, 4));
    EXPECT_EQ(form.vsList->columnWidth(0), 150);
    form.hide();
  }
}
