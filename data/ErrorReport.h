#pragma once
// An outgoing mail message as the outbox holds it: sender, recipients joined
// by ",", subject, HTML body, the outbox type and its attachments, each with
// its content in Base64. The program sends no mail itself; the data handler
// queues a message (TMailQueue::QueueMail) and a sender outside delivers it.
// Nothing here raises: a file that cannot be read or is empty adds nothing,
// an index out of range reads as the empty text.
#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace ledvik {

class TErrorReportAttachment {
 public:
  // content: the raw bytes; kept Base64-encoded.
  TErrorReportAttachment(const QString& fileName, const QByteArray& content, const QString& mimeType);

  QString FMimeType;
  QString FFileName;  // without folder
  QString FData;      // the content in Base64, standard alphabet
};

class TErrorReport {
 public:
  TErrorReport() = default;

  // Reads the whole file; a file with content becomes an attachment under
  // its name without folder. true when one was added.
  bool AddAttachmentFile(const QString& path, const QString& mimeType);
  void AddAttachment(std::unique_ptr<TErrorReportAttachment> attachment);
  int AttachmentCount() const { return static_cast<int>(FAttachments.size()); }
  QString GetAttachmentName(int index) const;
  QString GetAttachmentType(int index) const;
  QString GetAttachmentData(int index) const;

  std::vector<std::unique_ptr<TErrorReportAttachment>> FAttachments;
  QString FSender;      // email_from
  QString FRecipients;  // email_to, addresses separated by ","
  QString FSubject;
  QString FBody;        // text (HTML)
  QString FType = QStringLiteral("default");  // type: "einvoice" for e-invoice notices

 private:
  const TErrorReportAttachment* At(int index) const;
};

}  // namespace ledvik
