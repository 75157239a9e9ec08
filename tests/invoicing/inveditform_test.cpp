/*
 * Drives the invoice edit dialog through its own widgets: it sets combo boxes and dates, clicks
 * the buttons, then reads the dialog result, the enabled state of the pickers and the recorded
 * message boxes. The settings object goes into the constructor, so a test that depends on a
 * setting registers it before building the form. The discount test loads rows from an invoice and
 * reads them back, and the last test just saves a picture of the dialog.
 */
#include "invoicing/InvEditForm.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "core/SystemSettings.h"
#include "data/CachedInvoice.h"
#include "tests/support/MessageBoxRecorder.h"

using namespace ledvik;

namespace {
const char* kCorrectionRefusal = "Korrekciós számlának csak Készpénz és Átutalás lehet a fizetési módja!";
const char* kEInvoiceRefusal = "E-számla jelenleg nem beállítható! Kérem, válasszon másik fizetési módot!";
}  // namespace

// Two rules can refuse OK: a correction with pay mode 1 or 3, and invoice mode 2 while eszamla is
// 0. The row {true, 1, 2, false} breaks both and must show the correction text alone, which fixes
// their order.
TEST(InvEditForm, OkRefusesTwoCasesAndStaysOpen) {
  struct Case {
    bool correction;
    int payMode;
    int invMode;
    bool eszamla;
    const char* box;  // empty: closes with OK
  };
  const Case cases[] = {
      {true, 1, 0, true, kCorrectionRefusal},   // Csekk
      {true, 3, 0, true, kCorrectionRefusal},   // Csop. beszedés
      {true, 0, 0, false, ""},                  // Átutalás
      {true, 2, 1, false, ""},                  // Készpénz
      {false, 1, 0, false, ""},
      {false, 0, 2, false, kEInvoiceRefusal},
      {false, 2, 2, false, kEInvoiceRefusal},
      {true, 1, 2, false, kCorrectionRefusal},  // the first rule first
      {false, 1, 2, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.correction << c.payMode << c.invMode << c.eszamla);
    TSystemSettings settings;
    settings.RegisterNewValue(QStringLiteral("eszamla"), c.eszamla ? QStringLiteral("1") : QStringLiteral("0"), false);
    test::MessageBoxRecorder boxes;
    TInvEditForm form(settings);
    form.FCorrection = c.correction;
    form.cbPayMode->setCurrentIndex(c.payMode);
    form.cbInvMode->setCurrentIndex(c.invMode);
    form.show();
    form.btnOk->click();
    if (*c.box) {
      // Comparing the whole list also fails on a second box, so the first refusal has to end the
      // OK handling.
      EXPECT_EQ(boxes.Texts(BoxKind::Warning), QStringList{QString::fromUtf8(c.box)});
      EXPECT_TRUE(form.isVisible());
    } else {
      EXPECT_TRUE(boxes.Boxes().empty());
      EXPECT_EQ(form.result(), int(QDialog::Accepted));
    }
  }
}

TEST(InvEditForm, NoPeriodDisablesBothPickers) {
  TSystemSettings settings;
  TInvEditForm form(settings);
  form.show();
  EXPECT_TRUE(form.dtpStart->isEnabled());
  form.rbNoSzolgIdo->click();
  EXPECT_FALSE(form.dtpStart->isEnabled());
  EXPECT_FALSE(form.dtpEnd->isEnabled());
  EXPECT_TRUE(form.dtpSzamlaKelt->isEnabled());
  form.rbSzolgIdo->click();
  EXPECT_TRUE(form.dtpStart->isEnabled());
  EXPECT_TRUE(form.dtpEnd->isEnabled());
  form.btnCancel->click();
  EXPECT_EQ(form.result(), int(QDialog::Rejected));
}

TEST(InvEditForm, HiddenDiscountListCarriesEachLineThrough) {
  auto invoice = TCachedInvoice::CreateBlank(QDate(2024, 3, 1));
  const int values[][2] = {{500, kDiscountForint}, {3, kDiscountDays}, {10, kDiscountPercent}};
  for (const auto& v : values) {
    auto item = std::make_unique<TInvItem>(7, 30);
    item->FName = QStringLiteral("Csomag");
    item->FDiscountValue = v[0];
    item->FDiscountKind = v[1];
    invoice->AddItem(std::move(item));
  }
  TSystemSettings settings;
  TInvEditForm form(settings);
  form.LoadDiscounts(*invoice);
  form.show();
  // The form is shown, so false here means the group box is hidden by itself; the list inside must
  // still hold the rows.
  EXPECT_FALSE(form.gbKedvezmeny->isVisible());
  ASSERT_EQ(form.vstKedvezmeny->Fields.size(), 3);
  EXPECT_EQ(form.vstKedvezmeny->Fields[1].MaxValue, 31);
  EXPECT_EQ(form.vstKedvezmeny->Fields[2].MaxValue, 100);
  for (int i = 0; i < 3; ++i) {
    // No row has the value -1, so a call that returned true without writing it would be caught.
    int value = -1, unit = -1;
    ASSERT_TRUE(form.Discount(i, value, unit));
    EXPECT_EQ(value, values[i][0]);
    EXPECT_EQ(unit, values[i][1]);
  }
  int value = 0, unit = 0;
  // Three rows have the indexes 0 to 2, so 3 is the first one past the end.
  EXPECT_FALSE(form.Discount(3, value, unit));
}

// The DISABLED_ prefix keeps this out of a normal run; gtest runs it when disabled tests are asked
// for.
TEST(InvEditForm, DISABLED_Screenshot) {
  const QString dir = qEnvironmentVariable("LEDVIK_SCREENSHOT_DIR");
  ASSERT_FALSE(dir.isEmpty()) << "run by scripts/screenshot --tests, which names the folder";
  TSystemSettings settings;
  TInvEditForm form(settings);
  form.dtpSzamlaKelt->setDate(QDate(2024, 3, 1));
  form.dtpTeljDatum->setDate(QDate(2024, 3, 1));
  form.dtpFizHat->setDate(QDate(2024, 3, 9));
  form.dtpStart->setDate(QDate(2024, 3, 1));
  form.dtpEnd->setDate(QDate(2024, 3, 31));
  form.show();
  ASSERT_TRUE(form.grab().save(QDir(dir).filePath("invoice-edit-dialog.png")));
}
