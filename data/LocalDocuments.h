#pragma once
// Where the documents of incoming invoices are kept. With a server, the
// server agent stores them under "/ftp/ledvik_files/" + upload month
// "YYYYMM" + "/" + file id + extension, the path core_files records. In local
// mode no agent runs, so the program keeps them itself, as it keeps its
// restore points: in the data folder's "ledvik_files" folder, under the same
// month folders and names, readable by its owner only. The database is
// shared and its text no path to trust: only a path of that form whose file
// id is the row's own is served, and no link below the data folder is
// followed (core/Files.h), so neither a path swapped between rows nor a
// planted link reads, writes or narrows anything else. Each operation
// answers false with the reason in *error; nothing raises.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace ledvik {

// The path the server keeps a document under.
QString ServerDocumentPath(const QDate& uploadMonth, int fileId, const QString& extension);

class TLocalDocuments {
 public:
  // folder empty: DataFolder() + "/ledvik_files".
  explicit TLocalDocuments(QString folder = QString());

  // The local file of the stored path of file fileId; empty when the path is
  // not one of the program's document paths, or another file's.
  QString LocalPath(int fileId, const QString& storedPath) const;
  // Writes the bytes (replacing an earlier copy at once), owner-only.
  bool Put(int fileId, const QString& storedPath, const QByteArray& content, QString* error) const;
  bool Get(int fileId, const QString& storedPath, QByteArray& content, QString* error) const;
  // Removes the copy; true also when there was none.
  bool Remove(int fileId, const QString& storedPath, QString* error) const;
  const QString& Folder() const { return FFolder; }

 private:
  // The month folder and the file name of a stored path that is file fileId's.
  bool Parse(int fileId, const QString& storedPath, QString& month, QString& name) const;
  // operation on the file of a stored path that is file fileId's, from the
  // data folder down; its errno value told as the operator reads it.
  using TFileOperation = std::function<int(const QString& base, const QStringList& folders, const QString& name)>;
  bool OnFile(int fileId, const QString& storedPath, bool writing, QString* error,
              const TFileOperation& operation) const;

  QString FFolder;
};

}  // namespace ledvik
