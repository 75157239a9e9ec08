#pragma once
// The MySQL client library, loaded at run time and bound one export at a time.
// LoadClientLibrary opens the library (the platform's MariaDB Connector/C by
// default) and refuses one whose version is above the supported ceiling; each
// client function below binds its export on its first call, once whichever
// threads call it. Every failure is
// raised as ClientLibraryError with the text the operator and the log see.
#include <mysql.h>

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace ledvik {

class ClientLibraryError : public std::runtime_error {
 public:
  explicit ClientLibraryError(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

// The highest client version the program speaks with (6.0.99).
constexpr unsigned long kClientVersionCeiling = 60099;

// The full path of the client library to load, or an empty text when there is
// none. The library is the platform's own, so nothing is written here.
QString ExtractClientLibrary();

// Loads the library; with no file name, the one ExtractClientLibrary answers.
// Raises ClientLibraryError ("MySQL: Library "..." not found", "<system text> -
// <file>", "MySQL: libmysql <version> is not compatible").
void LoadClientLibrary(const QString& fileName = QString());

// Frees the library and forgets every bound export; later calls raise
// "MySQL: libmysql not loaded" until the library is loaded again.
void UnloadClientLibrary();

bool ClientLibraryLoaded();
QString ClientLibraryFileName();

// The version check of LoadClientLibrary on its own: raises the "is not
// compatible" error for a version above kClientVersionCeiling.
void CheckClientVersion(unsigned long version, const QString& versionText);

// The address of one export of the loaded library, looked up now and kept
// nowhere (the client functions below keep theirs). Raises when no library is
// loaded or the export is missing.
void* ResolveClientProc(const char* name);

// Sends a statement with mysql_query (its result is not looked at) and answers
// mysql_affected_rows cut to 32 bits, so a failed statement gives -1.
int QueryAffectedRows(MYSQL* handle, const QByteArray& statement);

// The client functions: thin calls of the library exports of the same name.
namespace client {
MYSQL* mysql_init(MYSQL* mysql);
int mysql_options(MYSQL* mysql, enum mysql_option option, const void* arg);
MYSQL* mysql_real_connect(MYSQL* mysql, const char* host, const char* user, const char* passwd,
                          const char* db, unsigned int port, const char* unix_socket,
                          unsigned long clientflag);
int mysql_select_db(MYSQL* mysql, const char* db);
int mysql_query(MYSQL* mysql, const char* q);
int mysql_real_query(MYSQL* mysql, const char* q, unsigned long length);
MYSQL_RES* mysql_store_result(MYSQL* mysql);
MYSQL_RES* mysql_use_result(MYSQL* mysql);
MYSQL_ROW mysql_fetch_row(MYSQL_RES* result);
unsigned long* mysql_fetch_lengths(MYSQL_RES* result);
MYSQL_FIELD* mysql_fetch_field(MYSQL_RES* result);
unsigned int mysql_num_fields(MYSQL_RES* result);
void mysql_free_result(MYSQL_RES* result);
my_ulonglong mysql_affected_rows(MYSQL* mysql);
my_ulonglong mysql_insert_id(MYSQL* mysql);
const char* mysql_error(MYSQL* mysql);
unsigned int mysql_errno(MYSQL* mysql);
void mysql_close(MYSQL* mysql);
const char* mysql_get_client_info();
unsigned long mysql_get_client_version();
unsigned long mysql_real_escape_string(MYSQL* mysql, char* to, const char* from, unsigned long length);
unsigned long mysql_escape_string(char* to, const char* from, unsigned long length);
int mysql_set_character_set(MYSQL* mysql, const char* csname);
int mysql_ping(MYSQL* mysql);
const char* mysql_get_server_info(MYSQL* mysql);
int mysql_next_result(MYSQL* mysql);
int mysql_set_server_option(MYSQL* mysql, enum enum_mysql_set_option option);
}  // namespace client

}  // namespace ledvik
