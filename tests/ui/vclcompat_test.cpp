/*
 * Checks the helpers that carry VCL conventions over to Qt: colour numbers, edit mask syntax, and
 * a masked edit that answers incomplete text with a signal when it loses the focus.
 */
#include "ui/VclCompat.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFocusEvent>

#include "ui/ShutUpMaskEdit.h"

using namespace ledvik;

TEST(VclCompat, ColoursAreBgr) {
  EXPECT_EQ(VclColor(clSkyBlue), QColor(0xA6, 0xCA, 0xF0));
  EXPECT_EQ(VclColor(clBlue), QColor(Qt::blue));
  EXPECT_EQ(VclColor(clRed), QColor(Qt::red));
  // Red sits in the lowest byte: 255 + 128 * 256 + 0 * 65536 = 33023.
  EXPECT_EQ(ColorToVcl(QColor(255, 128, 0)), 33023u);
}

TEST(VclCompat, MasksSwapRequiredAndOptional) {
  // The last mask field becomes Qt's blank character; the middle one (0 or 1) leaves no trace in
  // the result. An empty mask stays empty and gets no default blank.
  const struct {
    const char* vcl;
    const char* qt;
  } cases[] = {
      {"AA:AA:AA:AA:AA:AA;1;_", "NN:NN:NN:NN:NN:NN;_"},
      {"!9999/99/99;1;_", "0000/00/00;_"},
      {"0000;0; ", "9999; "},
      {"LLl", "AAa;_"},              // default blank is '_'
      {">CCcc<>a", ">XXxx!n;_"},
      {"\\0H-0", "\\0\\H-9;_"},      // escaped and Qt-special literals stay literal
      {"000_000", "999 999;_"},      // the old mask's space
      {"[00]", "\\[99\\];_"},          // Qt keeps brackets reserved
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(VclMaskToQt(QString::fromUtf8(c.vcl)), QString::fromUtf8(c.qt)) << c.vcl;
}

TEST(ShutUpMaskEdit, IncompleteTextOnLeavingOnlySignals) {
  TShutUpMaskEdit edit;
  edit.SetEditMask("00:00;1;_");
  int errors = 0;
  QObject::connect(&edit, &TShutUpMaskEdit::OnValidationError, [&](QObject* sender) { errors += sender == &edit; });
  edit.setFocus();
  edit.insert("12");
  edit.setModified(true);
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QCoreApplication::sendEvent(&edit, &out);
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(edit.text(), "12:");

  // These digits complete the mask as 12:34, so leaving again adds no error.
  edit.insert("34");
  QCoreApplication::sendEvent(&edit, &out);
  EXPECT_EQ(errors, 1);
}
