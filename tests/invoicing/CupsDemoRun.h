#pragma once
// What a month-end on the demo database prints through: the session's data
// handler and settings shared, the program's data folder in the session's,
// local mode (no agent: the restore points are the program's own), the
// report templates, a queue of the test scripts' CUPS scheduler as the print
// target (by default made from Debian's stock cups-pdf PPD, which has no
// trays, as on a new user's machine; or one with trays) and Qt's print dialog
// installed and confirmed offscreen. All undone
// at the end. Make it after LEDVIK_REQUIRE_TEST_CUPS().
#include <gtest/gtest.h>

#include <QDir>
#include <QHash>
#include <QPrintDialog>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

#include "core/Constants.h"
#include "core/PrintStatus.h"
#include "core/ReportTemplateStore.h"
#include "tests/support/CupsQueue.h"
#include "tests/support/DemoSession.h"
#include "ui/PrintDialog.h"
#include "ui/ReportPrinting.h"

namespace ledvik::test {

struct CupsDemoRun {
  explicit CupsDemoRun(DemoSession& session, CupsQueue::Kind kind = CupsQueue::Kind::Stock) : queue(jobs.path(), kind) {
    EXPECT_TRUE(queue.Made()) << "the scheduler refused the queue " << queue.Printer().toStdString();
    SetSharedSettings(session.settings.get());
    SetSharedHandler(session.handler.get());
    SetDataFolder(session.dir.filePath("data"));
    Program().localMode = true;
    ReportTemplates().LoadAll();
    SetPrintTarget(&queue);
    InstallQtPrintDialog();
    ProgramPrintDialog().onShow = [this](QPrintDialog& d) {
      ++dialogs;
      QTimer::singleShot(0, &d, [&d] { d.accept(); });
    };
  }
  ~CupsDemoRun() {
    ProgramPrintDialog().onShow = {};
    SetPrintDialog(nullptr);
    SetPrintTarget(nullptr);
    SetSharedHandler(nullptr);
    SetSharedSettings(nullptr);
    SetDataFolder(QString());
    Program().localMode = false;
    cupsSetServer(nullptr);
  }
  CupsDemoRun(const CupsDemoRun&) = delete;
  CupsDemoRun& operator=(const CupsDemoRun&) = delete;

  // The templates of the jobs from the first'th on, in order.
  QStringList PrintedSince(qsizetype first) const {
    QStringList kinds;
    for (qsizetype i = first; i < queue.jobs.size(); ++i) kinds << queue.jobs[i].templateName;
    return kinds;
  }

  // "template:page range" of the jobs from the first'th on, in order.
  QStringList JobsSince(qsizetype first) const {
    QStringList kinds;
    for (qsizetype i = first; i < queue.jobs.size(); ++i)
      kinds << queue.jobs[i].templateName + u':' + queue.jobs[i].job.pageRange;
    return kinds;
  }

  // Every job reached the queue's device as PDF pages; the first job's PDF of
  // each template. With LEDVIK_SCREENSHOT_DIR set, the first page of each is
  // kept there as "printed-<template>.png".
  QHash<QString, QString> CheckedKinds() const {
    QHash<QString, QString> firstOfKind;
    for (const auto& job : queue.jobs) {
      EXPECT_GT(CupsQueue::PageCount(job.pdf), 0) << job.templateName.toStdString();
      EXPECT_EQ(CupsQueue::PageCount(job.pdf), job.pages.size() * std::max(1, job.job.copies))
          << job.templateName.toStdString();
      if (!firstOfKind.contains(job.templateName)) firstOfKind.insert(job.templateName, job.pdf);
    }
    const QString shots = qEnvironmentVariable("LEDVIK_SCREENSHOT_DIR");
    if (!shots.isEmpty())
      for (auto it = firstOfKind.cbegin(); it != firstOfKind.cend(); ++it) {
        const QString stem = QDir(shots).filePath(QStringLiteral("printed-") + it.key().toLower());
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("70"), QStringLiteral("-f"),
                           QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                           QStringLiteral("-singlefile"), it.value(), stem});
      }
    return firstOfKind;
  }

  QTemporaryDir jobs;
  CupsQueue queue;
  int dialogs = 0;  // print dialogs shown
};

}  // namespace ledvik::test
