/*
 * Keeps the attachments of a queued message in memory: a file or ready-made attachment is appended
 * to one owning list, and the three getters read it back by position through one bounds check.
 */
#include "data/ErrorReport.h"

#include <QFile>
#include <QFileInfo>

namespace ledvik {

TErrorReportAttachment::TErrorReportAttachment(const QString& fileName, const QByteArray& content,
                                               const QString& mimeType)
    : FMimeType(mimeType), FFileName(fileName), FData(QString::fromLatin1(content.toBase64())) {}

bool TErrorReport::AddAttachmentFile(const QString& path, const QString& mimeType) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray content = file.readAll();
  // readAll gives empty bytes for a failed read as well as for an empty file, so this one test
  // turns away both.
  if (content.isEmpty()) return false;
  AddAttachment(std::make_unique<TErrorReportAttachment>(QFileInfo(path).fileName(), content, mimeType));
  return true;
}

void TErrorReport::AddAttachment(std::unique_ptr<TErrorReportAttachment> attachment) {
  // A null is dropped because the getters take a null from At to mean an index out of range.
  if (attachment) FAttachments.push_back(std::move(attachment));
}

const TErrorReportAttachment* TErrorReport::At(int index) const {
  return index >= 0 && index < AttachmentCount() ? FAttachments[static_cast<size_t>(index)].get() : nullptr;
}

QString TErrorReport::GetAttachmentName(int index) const { return At(index) ? At(index)->FFileName : QString(); }
QString TErrorReport::GetAttachmentType(int index) const { return At(index) ? At(index)->FMimeType : QString(); }
QString TErrorReport::GetAttachmentData(int index) const { return At(index) ? At(index)->FData : QString(); }

}  // namespace ledvik
