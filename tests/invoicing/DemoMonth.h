#pragma once
// A month's generation run of the automatic-invoicing window for every
// client group, driven tick by tick as its timer would (at most 500 ticks),
// and the finalisation of every cached invoice through the window, and
// the print steps after it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QTabWidget>
#include <QTimer>

#include <functional>

#include "invoicing/AutoInvForm.h"

namespace ledvik::test {

inline void GenerateMonth(TAutoInvForm& form, const QDate& month) {
  form.show();
  form.tsGenerate->cbYear->setCurrentIndex(form.tsGenerate->cbYear->findText(QString::number(month.year())));
  form.tsGenerate->cbMonth->setCurrentIndex(month.month() - 1);
  form.tsGenerate->cbClientGroups->setCurrentIndex(1);
  form.tsGenerate->btnStartClick();
  for (int t = 0; form.tsGenerate->GenerateTimer->isActive() && t < 500; ++t) {
    form.tsGenerate->GenerateTimer->stop();
    form.tsGenerate->GenerateTimerTimer();
  }
  form.tsGenerate->btnNext1Click();  // the operator goes on to the preview
}

// Every cached invoice marked, the print page reached and the finalisation
// run; every one issued without a failure (why not goes to the message).
inline void FinaliseMonth(TAutoInvForm& form, const QString& boxesSoFar) {
  const int cached = form.tsView->InvoiceCount();
  form.ShowPreviewPage();
  form.tsView->pmPrintAllClick();
  form.tsView->btnNext2Click();
  ASSERT_EQ(form.PageControl1->currentWidget(), form.tsPrint) << boxesSoFar.toStdString();
  form.tsPrint->btnStartPrintPreprareClick();
  EXPECT_TRUE(form.tsPrint->LastFinalisation().failures.isEmpty()) << form.tsPrint->LastFinalisation().failures.join('|').toStdString();
  EXPECT_EQ(form.tsPrint->LastFinalisation().issued, cached);
}

// The month generated, finalised and printed as the window's steps run:
// the plain step, then the cheque step, which opens once the plain one has
// ended. Collection files go to folder; boxes tells what was asked so far.
inline void IssueAndPrintMonth(TAutoInvForm& form, const QString& folder, const std::function<QString()>& boxes) {
  form.tsPrint->FCollectionChooser = [folder](const QString& suggested, const QString&) {
    return QDir(folder).filePath(QFileInfo(suggested).fileName());
  };
  GenerateMonth(form, QDate::currentDate());
  ASSERT_GT(form.tsView->InvoiceCount(), 0);
  FinaliseMonth(form, boxes());
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(form.tsPrint->gbNormal->isEnabled());
  form.tsPrint->btnPrintNormalClick();
  if (form.tsPrint->gbCsekk->isEnabled()) form.tsPrint->btnPrintCsekkClick();
}

}  // namespace ledvik::test
