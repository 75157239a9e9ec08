#pragma once
// Mailing a document or a message to a customer: the compose window filled
// in, and on "Küldés!" the mail queued in the outbox (the program sends no
// mail itself) with its attachment, the address stored as the client's when
// the operator ticks it. Answers whether the mail was queued; a cancelled
// window queues nothing. The outcome is told in a message box.
#include <QString>

namespace ledvik {

class TMySQLHandler;

// attachmentType: its content type ("application/pdf"); an empty path sends
// no attachment. handler: the program's (SharedHandler()) when null.
bool SendEmailDialog(const QString& address, const QString& subject, const QString& body, int clientId,
                     const QString& attachmentType, const QString& attachmentPath, TMySQLHandler* handler = nullptr);

}  // namespace ledvik
