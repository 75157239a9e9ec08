/*
 * Builds the dialog in which the operator comments on an error, and turns that comment into a
 * mail. The dialog only collects text and ends in accept or reject; the caller reads meText and
 * fills TErrorReportFacts. ComposeErrorReport then joins those facts with the company and session
 * values of the settings store into a body with <br> line breaks, and attaches the files.
 */
#include "ui/HibajelentesForm.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/SystemSettings.h"

namespace ledvik {

THibajelentesForm::THibajelentesForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("HibajelentesForm"));
  setWindowTitle(QStringLiteral("Hibabejelentés küldése"));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral("   Megjegyzés fűzése a hibajelenséghez   "), this);
  auto* groupLayout = new QVBoxLayout(group);
  meText = new QPlainTextEdit(group);
  meText->setObjectName(QStringLiteral("meText"));
  groupLayout->addWidget(meText);
  layout->addWidget(group);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  btnOK = new QPushButton(QStringLiteral("Hibajelentés elküldése"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Mégsem"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  row->addWidget(btnOK);
  row->addWidget(btnCancel);
  layout->addLayout(row);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(460, 260);
}

void THibajelentesForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  meText->setFocus();
}

namespace {
// A value the session does not hold becomes an empty text, so the report is still composed with a
// gap in that place.
QString Session(TSystemSettings& settings, const char* name) {
  const TSettingElement* e = settings.GetSessionValue(QLatin1String(name));
  return e ? e->AsString() : QString();
}
}  // namespace

TErrorReport ComposeErrorReport(const TErrorReportFacts& facts, TSystemSettings& settings) {
  TErrorReport report;
  const TSettingElement* company = settings.GetCompanyValue(QStringLiteral("CompanyName"));
  report.FBody = QStringLiteral("Felhasználó megjegyzése:<br>") + facts.comment + QStringLiteral("<br><br>") +
                 QString(71, QLatin1Char('-')) + QStringLiteral("<br>") + QStringLiteral("LedVIK verzió: ") +
                 facts.version + QStringLiteral("<br>") + QStringLiteral("Cég: ") +
                 (company ? company->AsString() : QString()) + QStringLiteral("<br>") + QStringLiteral("Felhasználó: ") +
                 Session(settings, "UserFullName") + QStringLiteral(" (") + Session(settings, "UserName") +
                 QStringLiteral(")<br>") + QStringLiteral("Felhasználó jogok: ") + Session(settings, "userrights") +
                 QStringLiteral("<br>");
  report.FRecipients = facts.recipients;
  report.FSender = facts.sender;
  report.FSubject = QStringLiteral("LedVIK hibabejelentés");
  // The type goes by position in facts.files: the first two are sent as plain text, the third as a
  // JPEG. A file that is absent must therefore stay in the list as an empty string. With {"a.log",
  // "", "c.jpg"} two files are attached and c.jpg still gets image/jpeg; entries after the third
  // are ignored.
  const char* const types[] = {"text/plain", "text/plain", "image/jpeg"};
  for (int i = 0; i < facts.files.size() && i < 3; ++i)
    if (!facts.files[i].isEmpty()) report.AddAttachmentFile(facts.files[i], QLatin1String(types[i]));
  return report;
}

}  // namespace ledvik
