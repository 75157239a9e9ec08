// The report-template store: templates read once from their folder, absent
// ones answering null, and the cheque references the settings load re-points.
#include "core/ReportTemplateStore.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/SystemSettings.h"
#include "tests/support/Schema.h"
#include "tests/support/TestConnection.h"

using namespace ledvik;

namespace {

// The function returns void because ASSERT_TRUE needs that. A failed open ends only this helper,
// not the caller.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// The memo text is pasted into the JSON as it is, so it must not hold a quote or a backslash. The
// name inside the JSON differs from the store's names, which lets a test see which of the two
// wins.
QByteArray TemplateJson(const char* memoText) {
  return QByteArray(R"({"name": "from the file", "bands": [{"name": "MasterData1", "type": "masterData", "height": 20,
                      "objects": [{"name": "Memo2", "type": "memo", "rect": [0, 0, 100, 10], "text": ")") +
         memoText + "\"}]}]}";
}

// A folder holding the two cheque templates, a broken normal invoice and the logo.
class TemplateFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir.filePath("csekkszamla.json"), TemplateJson("normal cheque"));
    WriteFile(dir.filePath("csekkszamlaf.json"), TemplateJson("white cheque"));
    WriteFile(dir.filePath("normalszamla.json"), "{ not json");
    WriteFile(dir.filePath("logo.bmp"), "BM-logo");
  }
  // ReportTemplates() outlives the test, so its templates and its cheque choice are both put back.
  void TearDown() override {
    ReportTemplates().Clear();
    ReportTemplates().ChooseChequeTemplates(false);
  }
  // The cast only allows the call to object(); nothing is changed. The template must have a
  // "Memo2", as those from TemplateJson do, because the result is used unchecked.
  static QString MemoOf(const report::ReportTemplate* t) {
    return t ? const_cast<report::ReportTemplate*>(t)->object("Memo2")->text : QStringLiteral("(none)");
  }
  QTemporaryDir dir;
};

}  // namespace

TEST(ReportTemplateNames, AllTemplatesInLoadingOrder) {
  const QStringList& names = ReportTemplateNames();
  EXPECT_EQ(names.size(), 21);
  EXPECT_EQ(names.first(), "NORMALSZAMLA");
  // Positions 2 to 5 hold the two cheque templates, each followed by its copy.
  EXPECT_EQ(names.mid(2, 4), QStringList({"CSEKKSZAMLA", "CSEKKSZAMLA_M", "CSEKKSZAMLAF", "CSEKKSZAMLAF_M"}));
  EXPECT_EQ(names.last(), "VOIP_RESZLETEZO_OSSZEVONT");
}

TEST_F(TemplateFolder, ReadsWhatIsThereAndAnswersNullForTheRest) {
  TReportTemplateStore store;
  const QStringList missing = store.LoadAll(dir.path());
  // Of the 21 templates only the two cheques can be read, which leaves 19. The logo was found, so
  // it does not add to the count.
  EXPECT_EQ(missing.size(), 19);
  EXPECT_TRUE(missing.contains("NORMALSZAMLA"));  // malformed
  EXPECT_TRUE(missing.contains("NYUGTA"));        // no file
  EXPECT_FALSE(missing.contains("LOGO"));
  EXPECT_EQ(store.Logo(), "BM-logo");
  ASSERT_NE(store.Template("CSEKKSZAMLA"), nullptr);
  // The file says "from the file", yet the template carries the name it is stored under.
  EXPECT_EQ(store.Template("CSEKKSZAMLA")->name, "CSEKKSZAMLA");
  EXPECT_EQ(MemoOf(store.Template("CSEKKSZAMLAF")), "white cheque");
  EXPECT_EQ(store.Template("NORMALSZAMLA"), nullptr);
  EXPECT_EQ(store.Template("csekkszamla"), nullptr);  // names are exact
  // A reload starts over: nothing of the earlier folder stays.
  QTemporaryDir empty;
  // Here the logo is missing too, so the count is 21 templates and one logo.
  EXPECT_EQ(store.LoadAll(empty.path()).size(), 22);
  EXPECT_EQ(store.Template("CSEKKSZAMLA"), nullptr);
  EXPECT_TRUE(store.Logo().isEmpty());
}

TEST_F(TemplateFolder, InvoiceTemplateByPayModeAndCopy) {
  TReportTemplateStore store;
  store.LoadAll(dir.path());
  struct Case { bool white; int payMode; bool copy; const char* name; };
  // Only pay mode 1 takes a cheque template, and only there does the white choice matter. Modes 0
  // and 3 give the normal invoice, and the copy in mode 2 gives MASOLATSZAMLA even with white
  // chosen.
  for (const Case& c : {Case{false, 1, false, "CSEKKSZAMLA"}, Case{false, 1, true, "CSEKKSZAMLA_M"},
                        Case{true, 1, false, "CSEKKSZAMLAF"}, Case{true, 1, true, "CSEKKSZAMLAF_M"},
                        Case{true, 0, false, "NORMALSZAMLA"}, Case{true, 2, true, "MASOLATSZAMLA"},
                        Case{false, 3, false, "NORMALSZAMLA"}}) {
    // The store remembers the choice, so each case sets its own before asking for a name.
    store.ChooseChequeTemplates(c.white);
    EXPECT_EQ(store.InvoiceTemplateName(c.payMode, c.copy), c.name) << c.white << c.payMode << c.copy;
  }
  store.ChooseChequeTemplates(true);
  EXPECT_EQ(MemoOf(store.InvoiceTemplate(1, false)), "white cheque");
  EXPECT_EQ(store.InvoiceTemplate(1, true), nullptr);  // no copy template in the folder
}

namespace {

// Loading the settings changes the choice in the store the whole program shares, so it is set back
// after the test.
class ChequeChoiceTest : public test::SharedDatabaseTest<test::CreateBaseSchema> {
 protected:
  void TearDown() override { ReportTemplates().ChooseChequeTemplates(false); }
};

}  // namespace

TEST_F(ChequeChoiceTest, SettingsLoadRepointsTheChequeTemplates) {
  TSystemSettings s(&conn);
  // Without any template file the load still chooses.
  ReportTemplates().Clear();
  struct Case { const char* value; const char* cheque; const char* copy; };
  // "01" chooses the white cheque just as "1" does, so the value is not compared as text; "2" does
  // not, so being other than zero is not enough. A missing row counts as not white.
  for (const Case& c : {Case{"1", "CSEKKSZAMLAF", "CSEKKSZAMLAF_M"}, Case{"0", "CSEKKSZAMLA", "CSEKKSZAMLA_M"},
                        Case{"01", "CSEKKSZAMLAF", "CSEKKSZAMLAF_M"}, Case{"2", "CSEKKSZAMLA", "CSEKKSZAMLA_M"},
                        Case{nullptr, "CSEKKSZAMLA", "CSEKKSZAMLA_M"}}) {
    // The old row goes first, so each case sees only its own value and the null case sees none.
    db->Exec("DELETE FROM settings WHERE param_name = 'FeherCsekk'");
    if (c.value) db->Exec(QString("INSERT INTO settings (param_name, param_value) VALUES ('FeherCsekk', '%1')").arg(c.value));
    s.Load();
    EXPECT_EQ(ReportTemplates().ChequeTemplateName(), c.cheque) << (c.value ? c.value : "missing");
    EXPECT_EQ(ReportTemplates().ChequeCopyTemplateName(), c.copy) << (c.value ? c.value : "missing");
    // The name is chosen although the store is empty, so the lookup of the template itself still
    // answers null.
    EXPECT_EQ(ReportTemplates().InvoiceTemplate(1, false), nullptr);
  }
}
