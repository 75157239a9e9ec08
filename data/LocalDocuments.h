#pragma once
// Where the documents of incoming invoices are kept. With a server, the
// server agent stores them under "/ftp/ledvik_files/" + upload month
// "YYYYMM" + "/" + file id + extension, the path core_files records. In local
// mode no agent runs, so the program keeps them itself, as it keeps its
// restore points: in the data folder's "ledvik_files" folder, under the same
// month folders and names, readable by its owner only. Only a path of that
// form is served (the database is shared, its text is no path to trust);
// each operation answers false with the reason in *error, nothing raises.
#include <QByteArray>
#include <QDate>
#include <QString>

namespace ledvik {

// The path the server keeps a document under.
QString ServerDocumentPath(const QDate& uploadMonth, int fileId, const QString& extension);

class TLocalDocuments {
 public:
  // folder empty: DataFolder() + "/ledvik_files".
  explicit TLocalDocuments(QString folder = QString());

  // The local file of a stored path; empty when the path is not one of the
  // program's document paths.
  QString LocalPath(const QString& storedPath) const;
  // Writes the bytes (replacing an earlier copy), owner-only.
  bool Put(const QString& storedPath, const QByteArray& content, QString* error) const;
  bool Get(const QString& storedPath, QByteArray& content, QString* error) const;
  const QString& Folder() const { return FFolder; }

 private:
  QString FFolder;
};

}  // namespace ledvik
