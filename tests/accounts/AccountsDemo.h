#pragma once
// The demo database for the accounts windows' end-to-end tests: the session
// logged in with the rights given, the report templates loaded, prints on a
// recording printer, every question answered Yes; and a month invoiced and
// finalised through the automatic-invoicing window.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <memory>

#include "core/ReportTemplateStore.h"
#include "invoicing/AutoInvForm.h"
#include "platform/print/RecordingPrintTarget.h"
#include "tests/invoicing/DemoMonth.h"
#include "tests/invoicing/PrintStubs.h"
#include "tests/support/DemoSession.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/ui/MemoryUserValues.h"

namespace ledvik::test {

struct AccountsDemo {
  AccountsDemo(const QString& prefix, const QString& rights) : session(prefix), boxes({}, true) {
    failed = session.Open(rights);
    if (!failed.isEmpty()) return;
    ReportTemplates().LoadAll();
    stubs = std::make_unique<PrintStubs>(printer, *session.handler, *session.settings);
  }
  DemoSession session;
  QString failed;  // empty when the session stands
  print::RecordingPrintTarget printer;
  MessageBoxRecorder boxes;
  std::unique_ptr<PrintStubs> stubs;
  MemoryUserValues values;
};

// The month invoiced and every invoice finalised; collection files go to folder.
inline void InvoiceMonth(TMySQLHandler& handler, const QDate& month, const QString& folder) {
  TAutoInvForm form(handler);
  form.FCollectionChooser = [&folder](const QString& suggested, const QString&) {
    return QDir(folder).filePath(QFileInfo(suggested).fileName());
  };
  GenerateMonth(form, month);
  ASSERT_GT(form.InvoiceCount(), 0);
  form.ShowPreviewPage();
  form.pmPrintAllClick();
  form.btnNext2Click();
  form.btnStartPrintPreprareClick();
  EXPECT_TRUE(form.LastFinalisation().failures.isEmpty());
}

}  // namespace ledvik::test
