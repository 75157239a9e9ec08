/*
 * Opens the client library with dlopen and lets each wrapper look up its export with dlsym when
 * first called. The handle, the file name and the list of bound slots sit in one LoaderState under
 * a mutex. A wrapper reads its own atomic slot without the mutex and goes through Bind only while
 * the slot is null. Unloading sets the bound slots back to null, so the next call looks its export
 * up again. It must not overlap with client calls, because a wrapper may already have read an
 * address that dlclose makes invalid.
 */
#include "core/db/ClientLibrary.h"

#include <dlfcn.h>
#include <link.h>

#include <QFileInfo>
#include <atomic>
#include <mutex>
#include <vector>

namespace ledvik {
namespace {

constexpr const char* kPlatformLibrary = "libmariadb.so.3";

// The slot of one export: its address once bound, null before. Any thread
// reads it; only Bind and UnloadClientLibrary write it, under the mutex.
using ProcSlot = std::atomic<void*>;

// boundSlots points at the static slots inside the wrappers, which live as long as the program, so
// the pointers stay valid across unloading and loading.
struct LoaderState {
  std::mutex mutex;
  void* handle = nullptr;
  QString fileName;
  std::vector<ProcSlot*> boundSlots;
};

LoaderState& State() {
  // Built on the first call, so the state exists even when the first user runs during static
  // initialisation.
  static LoaderState s;
  return s;
}

// The export's address from the loaded library; the caller holds the mutex.
void* Resolve(LoaderState& s, const char* name) {
  if (!s.handle) throw ClientLibraryError(QStringLiteral("MySQL: libmysql not loaded"));
  void* address = dlsym(s.handle, name);
  if (!address)
    throw ClientLibraryError(QStringLiteral("MySQL: Procedure \"%1\"  not found in library \"%2\"")
                                 .arg(QString::fromLatin1(name), s.fileName));
  return address;
}

// Binds the slot once: the first caller resolves, a caller that lost the race
// takes what the first one stored.
void* Bind(const char* name, ProcSlot& slot) {
  LoaderState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Looked at again under the mutex, since another thread may have bound the slot between the
  // caller's test and this lock. The mutex gives the ordering, so a relaxed read is enough.
  if (void* bound = slot.load(std::memory_order_relaxed)) return bound;
  void* address = Resolve(s, name);
  // Listed before the address is stored: if push_back throws, the slot is still null and no bound
  // slot is missing from the list that unloading clears.
  s.boundSlots.push_back(&slot);
  slot.store(address, std::memory_order_release);
  return address;
}

// Binds the export on first use; Fn is the export's own type from the header,
// so a wrapper cannot call it with the wrong signature.
template <typename Fn>
Fn* Proc(const char* name, ProcSlot& slot) {
  void* address = slot.load(std::memory_order_acquire);
  if (!address) address = Bind(name, slot);
  return reinterpret_cast<Fn*>(address);
}

}  // namespace

// Opens the library just to learn which file the loader picks for the bare name, reads the path
// from the link map and closes it again. LoadClientLibrary then opens it by that path.
QString ExtractClientLibrary() {
  void* h = dlopen(kPlatformLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!h) return QString();
  QString path;
  link_map* map = nullptr;
  // l_name belongs to the open library, so it is copied before dlclose.
  if (dlinfo(h, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) path = QString::fromLocal8Bit(map->l_name);
  dlclose(h);
  return path;
}

void LoadClientLibrary(const QString& fileName) {
  // The old library goes first, so a load that finds no file leaves none loaded rather than the
  // previous one.
  UnloadClientLibrary();
  const QString file = fileName.isEmpty() ? ExtractClientLibrary() : fileName;
  void* h = file.isEmpty() ? nullptr : dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    // dlerror describes the latest failure, so it is read before other loader calls; with an empty
    // name dlopen did not run and there is nothing to read.
    const QString systemText = file.isEmpty() ? QString() : QString::fromLocal8Bit(dlerror());
    // The file's existence is tested only for a name with a slash. A bare name is searched for by
    // the loader, so its absence from the current directory proves nothing.
    const bool missing = file.isEmpty() || systemText.contains(QLatin1String("No such file")) ||
                         (file.contains('/') && !QFileInfo::exists(file));
    if (missing) throw ClientLibraryError(QStringLiteral("MySQL: Library \"%1\" not found").arg(file));
    throw ClientLibraryError(QStringLiteral("%1 - %2").arg(systemText, file));
  }
  {
    // The inner block releases the mutex before the version is asked for: that call goes through
    // Bind, which locks the same non-recursive mutex and would otherwise deadlock.
    LoaderState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.handle = h;
    s.fileName = file;
  }
  const unsigned long version = client::mysql_get_client_version();
  if (version > kClientVersionCeiling) CheckClientVersion(version, QString::fromUtf8(client::mysql_get_client_info()));
}

void CheckClientVersion(unsigned long version, const QString& versionText) {
  // The ceiling itself is accepted: 60099 passes and 60100 raises.
  if (version > kClientVersionCeiling)
    throw ClientLibraryError(QStringLiteral("MySQL: libmysql %1 is not compatible").arg(versionText));
}

void UnloadClientLibrary() {
  LoaderState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.handle) dlclose(s.handle);
  s.handle = nullptr;
  s.fileName.clear();
  // The addresses pointed into the library just closed. With a null slot the next wrapper call
  // reaches Resolve, which raises while no handle is set.
  for (ProcSlot* slot : s.boundSlots) slot->store(nullptr, std::memory_order_release);
  s.boundSlots.clear();
}

bool ClientLibraryLoaded() {
  LoaderState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.handle != nullptr;
}

QString ClientLibraryFileName() {
  LoaderState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.fileName;
}

void* ResolveClientProc(const char* name) {
  LoaderState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return Resolve(s, name);
}

int QueryAffectedRows(MYSQL* handle, const QByteArray& statement) {
  client::mysql_query(handle, statement.constData());
  // A failure is reported as the 64-bit value with all bits set, whose low 32 bits read as -1. A
  // count above 2147483647 would also come out negative.
  return static_cast<int>(static_cast<std::int32_t>(client::mysql_affected_rows(handle)));
}

namespace client {
// One slot per export; UnloadClientLibrary resets the ones that were bound.
#define LEDVIK_PROC(fn) static ProcSlot slot{nullptr}; return Proc<decltype(::fn)>(#fn, slot)

// In each wrapper the macro expands to a static slot and a return statement whose call arguments
// follow it, so it must be the last thing in the body. decltype takes just the type of the
// header's function, so the program need not be linked against the library.
MYSQL* mysql_init(MYSQL* m) { LEDVIK_PROC(mysql_init)(m); }
int mysql_options(MYSQL* m, enum mysql_option o, const void* a) { LEDVIK_PROC(mysql_options)(m, o, a); }
MYSQL* mysql_real_connect(MYSQL* m, const char* host, const char* user, const char* passwd, const char* db,
                          unsigned int port, const char* unix_socket, unsigned long flags) {
  LEDVIK_PROC(mysql_real_connect)(m, host, user, passwd, db, port, unix_socket, flags);
}
int mysql_select_db(MYSQL* m, const char* db) { LEDVIK_PROC(mysql_select_db)(m, db); }
int mysql_query(MYSQL* m, const char* q) { LEDVIK_PROC(mysql_query)(m, q); }
int mysql_real_query(MYSQL* m, const char* q, unsigned long n) { LEDVIK_PROC(mysql_real_query)(m, q, n); }
MYSQL_RES* mysql_store_result(MYSQL* m) { LEDVIK_PROC(mysql_store_result)(m); }
MYSQL_RES* mysql_use_result(MYSQL* m) { LEDVIK_PROC(mysql_use_result)(m); }
MYSQL_ROW mysql_fetch_row(MYSQL_RES* r) { LEDVIK_PROC(mysql_fetch_row)(r); }
unsigned long* mysql_fetch_lengths(MYSQL_RES* r) { LEDVIK_PROC(mysql_fetch_lengths)(r); }
MYSQL_FIELD* mysql_fetch_field(MYSQL_RES* r) { LEDVIK_PROC(mysql_fetch_field)(r); }
unsigned int mysql_num_fields(MYSQL_RES* r) { LEDVIK_PROC(mysql_num_fields)(r); }
void mysql_free_result(MYSQL_RES* r) { LEDVIK_PROC(mysql_free_result)(r); }
my_ulonglong mysql_affected_rows(MYSQL* m) { LEDVIK_PROC(mysql_affected_rows)(m); }
my_ulonglong mysql_insert_id(MYSQL* m) { LEDVIK_PROC(mysql_insert_id)(m); }
const char* mysql_error(MYSQL* m) { LEDVIK_PROC(mysql_error)(m); }
unsigned int mysql_errno(MYSQL* m) { LEDVIK_PROC(mysql_errno)(m); }
void mysql_close(MYSQL* m) { LEDVIK_PROC(mysql_close)(m); }
// This and the version call take no handle, which lets LoadClientLibrary use them before there is
// a connection.
const char* mysql_get_client_info() { LEDVIK_PROC(mysql_get_client_info)(); }
unsigned long mysql_get_client_version() { LEDVIK_PROC(mysql_get_client_version)(); }
unsigned long mysql_real_escape_string(MYSQL* m, char* to, const char* from, unsigned long n) {
  LEDVIK_PROC(mysql_real_escape_string)(m, to, from, n);
}
unsigned long mysql_escape_string(char* to, const char* from, unsigned long n) {
  LEDVIK_PROC(mysql_escape_string)(to, from, n);
}
int mysql_set_character_set(MYSQL* m, const char* cs) { LEDVIK_PROC(mysql_set_character_set)(m, cs); }
int mysql_ping(MYSQL* m) { LEDVIK_PROC(mysql_ping)(m); }
const char* mysql_get_server_info(MYSQL* m) { LEDVIK_PROC(mysql_get_server_info)(m); }
int mysql_next_result(MYSQL* m) { LEDVIK_PROC(mysql_next_result)(m); }
int mysql_set_server_option(MYSQL* m, enum enum_mysql_set_option o) { LEDVIK_PROC(mysql_set_server_option)(m, o); }

#undef LEDVIK_PROC
}  // namespace client

}  // namespace ledvik
