/*
 * Lets the operator edit a prefilled mail, puts it into the handler's mail queue and tells how
 * that went. The answer is true only when the mail was queued; storing the address for the client
 * is a separate step that does not change it.
 */
#include "ui/SendEmailDialog.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

#include "core/MessageBoxes.h"
#include "core/TextUtils.h"
#include "data/ErrorReport.h"
#include "data/MySQLHandler.h"
#include "data/admin/MailQueue.h"
#include "ui/NewEmailForm.h"

namespace ledvik {

bool SendEmailDialog(const QString& address, const QString& subject, const QString& body, int clientId,
                     const QString& attachmentType, const QString& attachmentPath, TMySQLHandler* handler) {
  // There may be no shared handler either; the form still opens, but nothing is queued and the
  // operator gets the error box.
  if (!handler) handler = SharedHandler();
  TNewEmailForm form;
  form.edAddress->setText(address);
  form.edSubject->setText(subject);
  form.meBody->setPlainText(body);
  const bool attached = !attachmentPath.isEmpty();
  if (attached) form.lbFiles->addItem(QFileInfo(attachmentPath).fileName());
  form.setWindowTitle(attached ? QStringLiteral("Dokumentum küldése e-mail-ben") : QStringLiteral("E-mail küldése ügyfélnek"));
  form.lbFiles->parentWidget()->setVisible(attached);  // the attachment group
  form.chkSaveEmailToClient->setChecked(false);
  // Without a positive client id there is no client to store the address for.
  form.chkSaveEmailToClient->setEnabled(clientId > 0);
  // Cancelling answers false like a failed queueing, but without a message.
  if (form.exec() != QDialog::Accepted) return false;

  bool queued = false;
  if (handler) {
    TErrorReport mail;
    QString sender;
    (void)handler->MailQueue().GetDefaultSender(sender);  // a failed read leaves the installation's fallback sender
    mail.FSender = sender;
    mail.FRecipients = form.edAddress->text();
    mail.FSubject = EncodeDoubleAcute(form.edSubject->text());
    // Entities are encoded before the tags go in, so the encoder never sees the <br/> marks.
    QString html = EncodeHtmlEntities(form.meBody->toPlainText());
    // The pair goes first: "a\r\nb" becomes "a<br/>b", where replacing the single characters first
    // would give two breaks.
    html.replace(QStringLiteral("\r\n"), QStringLiteral("<br/>"));
    html.replace(u'\n', QStringLiteral("<br/>"));
    html.replace(u'\r', QStringLiteral("<br/>"));
    mail.FBody = html;
    // An attachment that cannot be read is no mail of the document.
    queued =
        (!attached || mail.AddAttachmentFile(attachmentPath, attachmentType)) && handler->MailQueue().QueueMail(mail);
  }
  if (queued)
    ShowInfoMessage(attached ? QStringLiteral("Az dokumentum sikeresen elküldésre került!")
                             : QStringLiteral("Az üzenet sikeresen elküldésre került!"));
  else
    ShowErrorMessage(QStringLiteral("Az e-mail küldése közben probléma lépett fel!"));
  // Stored whether or not the mail went.
  if (form.chkSaveEmailToClient->isChecked() && clientId > 0 && handler &&
      !handler->MailQueue().SetClientEmail(clientId, form.edAddress->text()))
    handler->Log(QStringLiteral("<MYSQL>: the client's e-mail address was not stored: ") +
                 handler->LastError());
  return queued;
}

}  // namespace ledvik
