#pragma once
// A month of the demo database invoiced and finalised through the
// automatic-invoicing window, for the accounts windows' end-to-end tests.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include "invoicing/AutoInvForm.h"
#include "tests/invoicing/DemoMonth.h"

namespace ledvik::test {

// The month invoiced and every invoice finalised; collection files go to folder.
inline void InvoiceMonth(TMySQLHandler& handler, const QDate& month, const QString& folder) {
  TAutoInvForm form(handler);
  form.tsPrint->FCollectionChooser = [&folder](const QString& suggested, const QString&) {
    return QDir(folder).filePath(QFileInfo(suggested).fileName());
  };
  GenerateMonth(form, month);
  ASSERT_GT(form.tsView->InvoiceCount(), 0);
  form.ShowPreviewPage();
  form.tsView->pmPrintAllClick();
  form.tsView->btnNext2Click();
  form.tsPrint->btnStartPrintPreprareClick();
  EXPECT_TRUE(form.tsPrint->LastFinalisation().failures.isEmpty());
}

}  // namespace ledvik::test
