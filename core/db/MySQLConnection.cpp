#include "core/db/MySQLConnection.h"

#include <QFile>

#include <cstring>

#include <QDateTime>
#include <QHostAddress>

#include "core/Basics.h"
#include "core/Codec.h"
#include "core/db/SqlBuilder.h"
#include "core/Constants.h"
#include "core/Dates.h"
#include "core/InstallConfig.h"
#include "core/MessageBoxes.h"
#include "core/TextUtils.h"
#include "core/WaitWindows.h"
#include "core/Numbers.h"
#include "core/Log.h"
#include "core/db/ClientLibrary.h"

namespace ledvik {
namespace {

const QString kNotConnected = QStringLiteral("Error: MySQLConn object not assigned!");
// Strict: a value its column cannot hold is refused, not cut or bent to fit;
// with the engine substitution the older clients set, which stays.
const char* const kSessionMode = "SET SESSION sql_mode = 'STRICT_ALL_TABLES,NO_ENGINE_SUBSTITUTION'";
constexpr unsigned int kDataTooLong = 1406;
// What the audit row's TEXT column holds (the session is strict: more fails).
constexpr qsizetype kAuditedTextBytes = 65535;
// A statement of a schema step that runs on every start and is not worth a row.
const QString kUnauditedSchemaStatement = QStringLiteral("UPDATE PACKAGE_TYPE SET DURATION = -1 WHERE DURATION = 9999");

// Decoded straight from the library's buffer; only a value with an '&' can
// hold an entity, so the others skip that pass.
QString FieldText(const TFetchedRow& row, int i) {
  if (!row.values || !row.values[i]) return QString();
  const char* bytes = row.values[i];
  const int n = row.lengths ? static_cast<int>(row.lengths[i]) : static_cast<int>(std::strlen(bytes));
  QString text = Decode(CodePage::Latin2, bytes, n);
  return std::memchr(bytes, '&', size_t(n)) ? DecodeHtmlEntities(text) : text;
}

// The audit rows and the log rows are not audited themselves; the statement's
// own head tells, never its values.
bool IsLogInsert(const QString& statement) {
  const QString verb = StatementVerb(statement);
  if (verb != u"INSERT" && verb != u"REPLACE") return false;
  const QString target = StatementTarget(statement);
  return target == u"ledvik_logs" || target == u"logs";
}

// A session that is gone: the client's "server has gone away", "lost
// connection during query" and its extended form, and the server's own
// answers for a killed connection, a shutdown and an idle session it closed.
bool IsLostSessionCode(unsigned int code) {
  switch (code) {
    case 2006: case 2013: case 2055: case 1927: case 1053: case 4031:
      return true;
    default:
      return false;
  }
}

// The column in "Data too long for column 'x' at row 1".
QString QuotedColumn(const QString& message) {
  const QString head = QStringLiteral("column '");
  const qsizetype start = message.indexOf(head);
  if (start < 0) return QString();
  const qsizetype from = start + head.size();
  const qsizetype end = message.indexOf(u'\'', from);
  return end < 0 ? QString() : message.mid(from, end - from);
}

}  // namespace

QString FetchedText(const TFetchedRow& row, int i) { return FieldText(row, i); }

int FetchedInt(const TFetchedRow& row, int i) {
  const char* bytes = row.values ? row.values[i] : nullptr;
  if (!bytes) return 0;
  const size_t n = row.lengths ? size_t(row.lengths[i]) : std::strlen(bytes);
  // The server's plain decimals of up to nine digits read here; any other
  // text as AsInteger reads it.
  const size_t sign = bytes[0] == '-' ? 1 : 0;
  if (n > sign && n - sign <= 9) {
    int value = 0;
    size_t j = sign;
    for (; j < n && bytes[j] >= '0' && bytes[j] <= '9'; ++j) value = value * 10 + (bytes[j] - '0');
    if (j == n) return sign ? -value : value;
  }
  return StrToIntDef(FieldText(row, i), 0);
}

const QString kConnectionLostText = QStringLiteral("Az adatbázis kiszolgálóval megszakadt a kapcsolat");

// --- Field ---------------------------------------------------------------

int TMySQLField::AsInteger() const { return StrToIntDef(FValue, 0); }

double TMySQLField::AsFloat() const { return ParseAmountText(FValue, u'.'); }

double TMySQLField::AsMoney() const { return RoundToCents(AsFloat()); }

double TMySQLField::AsDateTime() const {
  return DateTimeToDayNumber(DecodeMySQLDateTime(FValue));
}

QString TMySQLField::AsDateTimeText() const { return DateTimeToDisplay(DayNumberToDateTime(AsDateTime())); }

QString TMySQLField::AsDateText() const { return DateToDisplay(DayNumberToDate(AsDateTime())); }

QString TMySQLField::AsMoneyText() const { return FormatMoney(AsMoney()); }

QString TMySQLField::AsFloatText() const { return FloatToAmountText(AsMoney()); }

// --- Row -----------------------------------------------------------------

int MySQLFieldKind(int code) {
  switch (code) {
    case 0: case 1: case 2: case 3: case 8: case 9: case 13: case 246:
      return kExactNumber;
    case 4: case 5:
      return kFloatNumber;
    case 7: case 10: case 11: case 12: case 14:
      return kDateTime;
    default:
      return kOtherKind;
  }
}

namespace {

// Texts packed from QStrings (values made by the program, not fetched).
void PackTexts(TPackedTexts& packed, const QStringList& values, int count) {
  QStringList texts = values.mid(0, count);
  while (texts.size() < count) texts << QString();
  packed.Assign(texts);
}

void PackFields(TPackedTexts& packed, const std::vector<TMySQLField>& fields) {
  QStringList values;
  values.reserve(qsizetype(fields.size()));
  for (const TMySQLField& f : fields) values << f.AsString();
  packed.Assign(values);
}

// The whole number of a plain decimal text of up to nine digits, as
// AsInteger reads it; false for any other text (then AsInteger decides).
bool PlainInt(QByteArrayView text, int& value) {
  const qsizetype sign = !text.isEmpty() && text[0] == '-' ? 1 : 0;
  const qsizetype n = text.size();
  if (n <= sign || n - sign > 9) return false;
  int v = 0;
  for (qsizetype j = sign; j < n; ++j) {
    const char c = text[j];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  value = sign ? -v : v;
  return true;
}

}  // namespace

TMySQLRow::TMySQLRow(const TFetchedRow& row, const TFieldNames& names) : FNames(names) { LoadValues(row); }

TMySQLRow::TMySQLRow(const TFetchedRow& row, const QStringList& names) {
  FNames.reserve(names.size());
  for (const QString& n : names) FNames.append({n, kExactNumber});
  LoadValues(row);
}

TMySQLRow::TMySQLRow(const QStringList& values, const QStringList& names) {
  FNames.reserve(names.size());
  for (const QString& n : names) FNames.append({n, kExactNumber});
  PackTexts(FPacked, values, int(FNames.size()));
}

TMySQLRow::TMySQLRow(const QStringList& values, const TFieldNames& names) : FNames(names) {
  PackTexts(FPacked, values, int(FNames.size()));
}

void TMySQLRow::LoadValues(const TFetchedRow& row) {
  FFields.reset();
  // One scratch buffer for every row a list fetches.
  thread_local QByteArray bytes;
  thread_local std::vector<quint32> ends;
  const int count = int(FNames.size());
  bytes.resize(0);
  ends.resize(size_t(count));
  for (int i = 0; i < count; ++i) {
    if (row.values && row.values[i]) {
      const char* value = row.values[i];
      const int n = row.lengths ? static_cast<int>(row.lengths[i]) : static_cast<int>(std::strlen(value));
      // Only a value with an '&' can hold an entity.
      if (std::memchr(value, '&', size_t(n))) {
        const QString text = FieldText(row, i);
        if (!text.isValidUtf16()) {
          // An entity of half a surrogate pair: the row is kept as UTF-16.
          QStringList texts;
          for (int j = 0; j < count; ++j) texts << FieldText(row, j);
          FPacked.Assign(texts);
          return;
        }
        bytes += text.toUtf8();
      } else {
        AppendAsUtf8(CodePage::Latin2, value, n, bytes);
      }
    }
    ends[size_t(i)] = quint32(bytes.size());
  }
  FPacked.AssignUtf8(bytes, ends.data(), count);
}

std::vector<TMySQLField>& TMySQLRow::Unpacked() const {
  if (!FFields) {
    FFields = std::make_unique<std::vector<TMySQLField>>();
    const int count = FieldCount();
    FFields->reserve(size_t(count));
    for (int i = 0; i < count; ++i) FFields->emplace_back(i < FPacked.Count() ? FPacked.Text(i) : QString());
    FPacked.Clear();
  }
  return *FFields;
}

QString TMySQLRow::Text(int index) const {
  if (index < 0 || index >= FieldCount()) return QString();
  if (FFields) return (*FFields)[size_t(index)].AsString();
  return index < FPacked.Count() ? FPacked.Text(index) : QString();
}

int TMySQLRow::Int(int index) const {
  if (index < 0 || index >= FieldCount()) return 0;
  if (FFields) return (*FFields)[size_t(index)].AsInteger();
  int value = 0;
  if (index < FPacked.Count() && FPacked.Utf8() && PlainInt(FPacked.Bytes(index), value)) return value;
  return TMySQLField(Text(index)).AsInteger();
}

void TMySQLRow::AppendUtf8(int index, QByteArray& out) const {
  if (!FFields && index >= 0 && index < FieldCount() && index < FPacked.Count() && FPacked.Utf8())
    out += FPacked.Bytes(index);
  else
    out += Text(index).toUtf8();
}

std::unique_ptr<TMySQLRow> TMySQLRow::Clone() const {
  auto copy = std::make_unique<TMySQLRow>();
  copy->Assign(*this);
  for (TFieldName& n : copy->FNames) n.name = n.name.toUpper();
  copy->FTags = FTags;
  return copy;
}

void TMySQLRow::Assign(const TMySQLRow& other) {
  FNames.clear();
  for (int i = 0; i < other.FieldCount(); ++i) FNames.append({other.FNames.value(i).name, kExactNumber});
  if (FFields) {
    // Handed-out fields stay where they are and take the new values.
    FFields->resize(size_t(other.FieldCount()));
    for (int i = 0; i < other.FieldCount(); ++i) (*FFields)[size_t(i)].SetValue(other.Text(i));
  } else if (other.FFields) {
    PackFields(FPacked, *other.FFields);
  } else {
    FPacked = other.FPacked;
  }
}

bool TMySQLRow::BadIndex(int index) const {
  if (index >= 0 && index < FieldCount()) return false;
  Log(QStringLiteral("ERROR: Ervenytelen index [%1] [Count = %2]").arg(index).arg(FieldCount()));
  return true;
}

TMySQLField* TMySQLRow::GetField(int index) const { return BadIndex(index) ? nullptr : &Unpacked()[size_t(index)]; }

int TMySQLRow::FieldIndex(const QString& name) const {
  const QString upper = name.toUpper();
  for (int i = 0; i < FNames.size(); ++i)
    if (FNames[i].name.compare(upper, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

TMySQLField* TMySQLRow::FieldByName(const QString& name) const { return GetField(FieldIndex(name)); }

QString TMySQLRow::FieldName(int index) const { return BadIndex(index) ? QString() : FNames[index].name; }

int TMySQLRow::FieldKind(int index) const { return BadIndex(index) ? kOtherKind : FNames[index].kind; }

void TMySQLRow::AddField(const QString& name, const QString& value) {
  FNames.append({name.toUpper(), kExactNumber});
  if (FFields)
    FFields->emplace_back(value);
  else
    FPacked.Append(value);
}

void TMySQLRow::AddTags(const QStringList& tags) { FTags.Append(tags); }

QString TMySQLRow::GetTag(int index) const {
  return index >= 0 && index < FTags.Count() ? FTags.Text(index) : QStringLiteral(" ");
}

QStringList TMySQLRow::Tags() const {
  QStringList tags;
  tags.reserve(FTags.Count());
  for (int i = 0; i < FTags.Count(); ++i) tags << FTags.Text(i);
  return tags;
}

QString TMySQLRow::TagsText() const { return JoinCommaText(Tags()); }

void TMySQLRow::Log(const QString& text) const { ledvik::Log(QStringLiteral("<AncientDataObject>: ") + text); }

// --- Data set --------------------------------------------------------------

TMySQLDataSet::TMySQLDataSet(MYSQL_RES* result) {
  TFieldNames names;
  const unsigned int n = client::mysql_num_fields(result);
  MYSQL_FIELD* fields = result ? result->fields : nullptr;
  for (unsigned int i = 0; i < n; ++i) names.append({fields ? QString::fromLatin1(fields[i].name) : QString(), kExactNumber});
  while (MYSQL_ROW row = client::mysql_fetch_row(result))
    FRows.push_back(std::make_unique<TMySQLRow>(TFetchedRow{row, client::mysql_fetch_lengths(result)}, names));
}

TMySQLRow* TMySQLDataSet::GetRow(int index) const {
  if (index >= 0 && index < RowCount()) return FRows[index].get();
  ShowErrorMessage(QStringLiteral("ERROR: Invalid index in TMySQLDataSet.GetRow (%1 of %2)").arg(index).arg(RowCount()));
  return nullptr;
}

// --- Connection -------------------------------------------------------------

namespace {
TMySQLConnection* g_sharedConnection = nullptr;
}

TMySQLConnection* SharedConnection() { return g_sharedConnection; }
void SetSharedConnection(TMySQLConnection* connection) { g_sharedConnection = connection; }

TMySQLConnection::TMySQLConnection() { Log(QStringLiteral("Create")); }

TMySQLConnection::~TMySQLConnection() {
  Log(QStringLiteral("Destroyed."));
  try {
    DoDisconnect();
  } catch (const ClientLibraryError& e) {
    Log(QStringLiteral("EXCEPTION: ") + e.message());
  }
}

void TMySQLConnection::Log(const QString& text) const { ledvik::Log(QStringLiteral("<MySQLConnection>: ") + text); }

void TMySQLConnection::ErrorBox(const QString& text) const { ShowPrefixedError(text); }

void TMySQLConnection::WaitText(const QString& text) const { ShowWait(text); }

int TMySQLConnection::DirectPort() const { return FDirectPort > 0 ? FDirectPort : Program().databasePort; }
QString TMySQLConnection::DatabaseName() const { return FDatabase.isEmpty() ? Program().databaseName : FDatabase; }
bool TMySQLConnection::LocalMode() const { return Program().localMode; }

bool TMySQLConnection::WriteClientOptionsFile(const QString& path) const {
  QFile file(path);
  file.remove();
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
    return false;
  // An option file's value is quoted, with backslash and quote escaped.
  const auto quoted = [](const QString& v) {
    QString t = v;
    t.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + t + u'"';
  };
  const QString host = FUseTunnel ? QStringLiteral("127.0.0.1") : FHost;
  const int port = FUseTunnel ? Program().tunnelDatabasePort : DirectPort();
  const QString text = QStringLiteral("[client]\nprotocol=TCP\nhost=") + quoted(host) + QStringLiteral("\nport=") +
                       QString::number(port) + QStringLiteral("\nuser=") + quoted(FUser) + QStringLiteral("\npassword=") +
                       quoted(FPassword) + QStringLiteral("\n");
  return file.write(text.toUtf8()) >= 0 && file.flush();
}

TCompression CompressionFromText(const QString& text) {
  const QString t = text.trimmed().toLower();
  if (t == u"on") return TCompression::On;
  if (t == u"off") return TCompression::Off;
  return TCompression::Auto;
}

bool UsesCompression(TCompression mode, const QString& host, bool throughTunnel) {
  if (mode != TCompression::Auto) return mode == TCompression::On;
  if (throughTunnel) return true;
  const QString h = host.trimmed().toLower();
  if (h == u"localhost" || h == u"::1") return false;
  QHostAddress address;
  return !(address.setAddress(h) && address.isLoopback());
}

QString TMySQLConnection::ClientError() const {
  if (!FHandle) return QString();
  try {
    return FromLatin2(QByteArray(client::mysql_error(FHandle)));
  } catch (const ClientLibraryError& e) {
    return e.message();
  }
}

void TMySQLConnection::CloseHandle() {
  if (FHandle) {
    MYSQL* h = FHandle;
    FHandle = nullptr;
    client::mysql_close(h);
  }
  FConnected = false;
  // The server rolled back an open transaction, and its audit rows with it.
  if (FTransactionDepth > 0) DropDeferredAudit();
  DropHeld();
  // A new session takes one statement a packet until it is switched on again.
  FWriteBehind = false;
  FTransactionDepth = 0;
  FTransactionFailed = false;
}

bool TMySQLConnection::Connect(const QString& host, const QString& user, const QString& password, int port,
                               bool useTunnel) {
  DoDisconnect();
  FConnectionLost = false;
  FRowsInARow = -1;
  FLostHooksDue = false;
  FHost = host;
  FPort = port;
  FUser = user;
  FPassword = password;
  FUseTunnel = useTunnel;
  // Local mode has no tunnel and its own port; the session keeps that to
  // itself (DirectPort()), and the caller stores what it needs of it.
  if (LocalMode()) {
    FUseTunnel = false;
    FDirectPort = Program().localModeDatabasePort;
  }
  Log(QStringLiteral("FiMySQLPort = %1").arg(port));
  try {
    FHandle = client::mysql_init(nullptr);
    if (!FHandle) {
      ErrorBox(QStringLiteral("NodREL-Server nem elérhető!"));
      Log(QStringLiteral("ERROR: nem tudom inicializalni a mysql klienst"));
      return false;
    }
    WaitText(QStringLiteral("Kapcsolódás a NodREL-Server-hez..."));
    FCompressed = UsesCompression(FCompression, FHost, FUseTunnel);
    if (FCompressed) client::mysql_options(FHandle, MYSQL_OPT_COMPRESS, nullptr);
    if (client::mysql_options(FHandle, MYSQL_OPT_CONNECT_TIMEOUT, &FConnectTimeout) != 0) {
      Log(QStringLiteral("ERROR: Kapcsolodas idotullepes (%1 sec)").arg(FConnectTimeout));
      ErrorBox(QStringLiteral("Időtúllépés a NodREL-Server-hez történő kapcsolódás során (%1)").arg(ClientError()));
      CloseHandle();
      return false;
    }
    // "localhost" would mean the Unix socket with the port ignored; the
    // tunnel and local mode listen on TCP ports.
    const unsigned int protocol = MYSQL_PROTOCOL_TCP;
    client::mysql_options(FHandle, MYSQL_OPT_PROTOCOL, &protocol);
    // A stalled link fails the statement as a lost session instead of
    // blocking the program for as long as the stall lasts.
    const int ioTimeout = IoTimeout();
    if (ioTimeout > 0) {
      const unsigned int seconds = static_cast<unsigned int>(ioTimeout);
      client::mysql_options(FHandle, MYSQL_OPT_READ_TIMEOUT, &seconds);
      client::mysql_options(FHandle, MYSQL_OPT_WRITE_TIMEOUT, &seconds);
    }
    // A silent reconnect would drop table locks and session settings.
    const my_bool reconnect = 0;
    client::mysql_options(FHandle, MYSQL_OPT_RECONNECT, &reconnect);
    // The wire carries Latin-2 bytes, as earlier clients wrote them.
    client::mysql_options(FHandle, MYSQL_SET_CHARSET_NAME, "latin1");
    client::mysql_options(FHandle, MYSQL_INIT_COMMAND, kSessionMode);

    WaitText(QStringLiteral("Felhasználó ellenőrzése..."));
    const QByteArray h = FUseTunnel ? QByteArray("localhost") : ToLatin2(FHost);
    const unsigned int p = static_cast<unsigned int>(FUseTunnel ? Program().tunnelDatabasePort : DirectPort());
    const QByteArray u = ToLatin2(FUser), pw = ToLatin2(FPassword), db = ToLatin2(DatabaseName());
    if (!client::mysql_real_connect(FHandle, h.constData(), u.constData(), pw.constData(), db.constData(), p,
                                    nullptr, FClientFlags | (FCompressed ? CLIENT_COMPRESS : 0))) {
      Log(QStringLiteral("ERROR: Sikertelen authentikacio vagy rossz adatbazis nev (%1)").arg(ClientError()));
      ErrorBox(JoinLines({QStringLiteral("Sikertelen a kapcsolódás a NodREL-Server-hez "),
                          QStringLiteral("(fizikailag nem elérhető a szolgáltatas, vagy nem engedélyezett a kapcsolódás)")}));
      CloseHandle();
      return false;
    }
    ++FStatementCount;  // the session's sql_mode
    if (client::mysql_select_db(FHandle, db.constData()) != 0) {
      Log(QStringLiteral("ERROR: Nem jo az adatbazis neve!"));
      ErrorBox(QStringLiteral("A NodREL-Server-hez sikeres a kapcsolódás, viszont nem található adatbázis!"));
      CloseHandle();
      return false;
    }
    FConnected = true;
    return true;
  } catch (const ClientLibraryError& e) {
    Log(QStringLiteral("EXCEPTION: %1, MySQL error: %2").arg(e.message(), ClientError()));
    ErrorBox(QStringLiteral("Hiba a szerverhez történő kapcsolódás során! (%1)").arg(e.message()));
    try {
      CloseHandle();
    } catch (const ClientLibraryError&) {
      FHandle = nullptr;
    }
    return false;
  }
}

bool TMySQLConnection::OpenTwin(TMySQLConnection& twin) const {
  twin.FDirectPort = FDirectPort;
  twin.FDatabase = FDatabase;
  twin.FIoTimeout = FIoTimeout;
  twin.FCompression = FCompression;
  return twin.Connect(FHost, FUser, FPassword, FPort, FUseTunnel);
}

void TMySQLConnection::DoDisconnect() {
  Log(QStringLiteral("DoDisconnect"));
  if (!FHandle) {
    FConnected = false;
    return;
  }
  if (FTablesLocked) {
    // Rows held back under the lock are written before the session ends.
    SendRaw("UNLOCK TABLES");
    FTablesLocked = false;
    FAuditTableLocked = false;
    FlushDeferredAudit();
  }
  CloseHandle();
}

void TMySQLConnection::StartTimer() {
  FTimer.start();
  FStartTick = 0;
}

bool TMySQLConnection::CheckConnected() {
  StartTimer();
  return FConnected && FHandle;
}

int TMySQLConnection::AddConnectionLostHook(std::function<void()> hook) {
  const int id = FNextHookId++;
  FLostHooks.append({id, std::move(hook)});
  return id;
}

void TMySQLConnection::RemoveConnectionLostHook(int id) {
  FLostHooks.removeIf([id](const auto& h) { return h.first == id; });
}

void TMySQLConnection::CheckLost() {
  if (!FConnected || !FHandle) return;
  unsigned int code = 0;
  try {
    code = client::mysql_errno(FHandle);
  } catch (const ClientLibraryError&) {
    return;
  }
  if (!IsLostSessionCode(code)) return;
  Log(QStringLiteral("ERROR: connection lost (") + QString::number(code) + QStringLiteral("): ") + ClientError());
  FConnected = false;
  FConnectionLost = true;
  FLostHooksDue = true;
  FTransactionDepth = 0;
  FTransactionFailed = false;
  FTablesLocked = false;
  FAuditTableLocked = false;
  FWriteBehind = false;
  // The server dropped the session's locks; the rows held back for them can
  // no longer be written and stay only in the log.
  for (const QByteArray& rows : std::exchange(FDeferredAudit, {})) Log(QStringLiteral("audit rows lost: ") + FromLatin2(rows));
  DropHeld();
}

void TMySQLConnection::FireLostHooks() {
  if (!FLostHooksDue) return;
  FLostHooksDue = false;
  // A hook may add or remove hooks.
  const auto hooks = FLostHooks;
  for (const auto& h : hooks)
    if (h.second) h.second();
}

void TMySQLConnection::BeginUnit() {
  if (FUnitDepth++ == 0) {
    FUnitError.clear();
    FUnitErrorCode = 0;
  }
}

void TMySQLConnection::EndUnit(bool failed) {
  if (FUnitDepth == 0) return;
  if (failed && !FUnitError.isEmpty()) {
    FLastError = FUnitError;
    FLastErrorCode = FUnitErrorCode;
  }
  if (--FUnitDepth == 0) {
    FUnitError.clear();
    FUnitErrorCode = 0;
  }
}

bool TMySQLConnection::SendRaw(const QByteArray& bytes) {
  if (!FHeld.empty()) return SendWithHeld(bytes);
  ++FStatementCount;
  ++FRoundTrips;
  return client::mysql_real_query(FHandle, bytes.constData(), static_cast<unsigned long>(bytes.size())) == 0;
}

// --- Write-behind ------------------------------------------------------------

namespace {

bool IsIdentifierChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// Whether text names the table: the name not part of a longer identifier.
bool NamesTable(const QString& text, const QString& table) {
  for (qsizetype at = text.indexOf(table); at >= 0; at = text.indexOf(table, at + 1)) {
    const qsizetype end = at + table.size();
    if ((at == 0 || !IsIdentifierChar(text[at - 1])) && (end >= text.size() || !IsIdentifierChar(text[end])))
      return true;
  }
  return false;
}

// The head "INSERT INTO table (columns) VALUES" of an insert of rows whose
// rows another held insert of the same head may take: nothing after VALUES
// but rows, no secret, no ON DUPLICATE; empty for any other statement.
QStringView JoinableHead(const TSql& statement, QStringView& table) {
  static const QLatin1String kInsert("INSERT INTO "), kValues(" VALUES (");
  const QString& text = statement.text();
  if (!text.startsWith(kInsert) || statement.masked()) return {};
  const qsizetype values = text.indexOf(kValues);
  const qsizetype tableEnd = text.indexOf(u' ', kInsert.size());
  if (values < 0 || tableEnd < 0 || tableEnd > values || !text.endsWith(u')')) return {};
  const QStringView head = QStringView(text).left(values + kValues.size() - 1);
  const QStringView columns = QStringView(text).mid(tableEnd, values - tableEnd);
  if (!columns.startsWith(QLatin1String(" (")) || !columns.endsWith(u')') ||
      columns.mid(2, columns.size() - 3).contains(u'(') || columns.mid(2, columns.size() - 3).contains(u')') ||
      head.contains(u'\'') || head.contains(u'"') || head.contains(u'`') ||
      text.contains(QLatin1String(" ON DUPLICATE "), Qt::CaseInsensitive))
    return {};
  table = QStringView(text).mid(kInsert.size(), tableEnd - kInsert.size());
  return head;
}

}  // namespace

bool TMySQLConnection::ExecuteLater(const TSql& statement) {
  // Only a plain write is held: a lock or transaction statement changes
  // what the held ones run under.
  const TStatementHead head = HeadOf(statement.text());
  if (!Holding() || !statement.ok() || !FConnected || !FHandle || !head.writes) return Execute(statement);
  FAffectedRows = 0;
  if (!Hold(statement, head)) return false;
  FLastError.clear();
  FLastErrorCode = 0;
  return true;
}

bool TMySQLConnection::Hold(const TSql& statement, const TStatementHead& head) {
  // Encoded once: for the server, and for its audit row.
  const QByteArray bytes = ToLatin2(statement.text());
  bool auditedLater = false;
  if (!Keep(statement, head, bytes, auditedLater)) return false;
  Log(QStringLiteral("Executing DB Query (held): ") + statement.shown());
  if (FAuditEnabled && !auditedLater) AuditRowOf(statement, head, &bytes);
  return true;
}

bool TMySQLConnection::Keep(const TSql& statement, const TStatementHead& head, const QByteArray& bytes,
                            bool& auditedLater) {
  // Far below the server's packet limit, whatever the held rows hold; a
  // failure of what went ahead is the transaction's, and this one is not held.
  constexpr qsizetype kHeldBytes = 512 * 1024;
  const QString& text = statement.text();
  if (FHeldBytes + text.size() > kHeldBytes && !SendHeld()) return false;
  FHeldBytes += text.size();
  // A held insert of rows into the columns an earlier held insert names
  // alike gives its rows to that one when no statement held after it names
  // the table: the server writes a batch's rows of a table in one
  // statement, in the order held, numbering them as it would one by one.
  // The earlier inserts open to rows are indexed by their heads, and a
  // statement naming one's table closes it, so that each statement is
  // looked at once, not every held one again for each new one.
  //
  // An audited insert open to rows gets one audit row, the statement as the
  // server runs it, once it takes no more rows (closed, sent, or the
  // transaction's audit rows written): a batch's rows of a table then cost
  // a few audit rows, not one with the whole head again for each row. Its
  // rows stay within what the audit row's column holds.
  QStringView table;
  const QStringView joinHead = FJoinHeldInserts ? JoinableHead(statement, table) : QStringView();
  auditedLater = FAuditEnabled && !joinHead.isEmpty() && head.writes && !head.logInsert;
  qsizetype joinedInto = -1;
  if (!joinHead.isEmpty())
    for (qsizetype i = 0; i < qsizetype(FJoinable.size()); ++i)
      if (FJoinable[size_t(i)].head == joinHead) {
        THeld& earlier = FHeld[FJoinable[size_t(i)].held];
        const QByteArrayView rows = QByteArrayView(bytes).sliced(joinHead.size());  // the head is ASCII: a byte a character
        if (earlier.auditDue != auditedLater ||
            (auditedLater && earlier.bytes.size() + 2 + rows.size() > kAuditedTextBytes))
          break;  // closed below: this statement names its table
        joinedInto = i;
        earlier.bytes += ", ";
        earlier.bytes += rows;
        earlier.joined = true;
        break;
      }
  // Every statement on a table an earlier insert is open to closes it (one
  // naming the table anywhere, a value included, is taken to).
  for (qsizetype i = qsizetype(FJoinable.size()) - 1; i >= 0; --i)
    if (i != joinedInto && NamesTable(text, FJoinable[size_t(i)].table)) {
      AuditHeldInsert(FHeld[FJoinable[size_t(i)].held]);
      FJoinable.erase(FJoinable.begin() + i);
    }
  if (joinedInto >= 0) return true;
  FHeld.push_back({bytes, statement, false, head.insertsId, auditedLater});
  if (!joinHead.isEmpty()) FJoinable.push_back({joinHead.toString(), table.toString(), FHeld.size() - 1});
  return true;
}

void TMySQLConnection::AuditHeldInsert(THeld& held) {
  if (!std::exchange(held.auditDue, false)) return;
  static const TStatementHead kInsert{true, true, false};
  // A joined insert carries no secret: its bytes are its text.
  AuditRowOf(held.statement, kInsert, &held.bytes);
}

void TMySQLConnection::AuditHeldInserts() {
  // Their audit rows taken, they take no more rows.
  std::erase_if(FJoinable, [&](const TJoinable& j) { return FHeld[j.held].auditDue; });
  for (THeld& h : FHeld) AuditHeldInsert(h);
}

TSql TMySQLConnection::HeldStatement(const THeld& held) {
  // A joined insert carries no secret: its text is the one sent.
  return held.joined ? TSql::Trusted(FromLatin2(held.bytes)) : held.statement;
}

bool TMySQLConnection::SendWithHeld(const QByteArray& bytes) {
  AuditHeldInserts();
  const std::vector<THeld> held = std::exchange(FHeld, {});
  FJoinable.clear();
  FHeldBytes = 0;
  FHeldError.clear();
  QByteArray packet;
  qsizetype size = bytes.size();
  for (const THeld& h : held) size += h.bytes.size() + 2;
  packet.reserve(size);
  for (const THeld& h : held) {
    packet += h.bytes;
    packet += ";\n";
  }
  packet += bytes;
  FStatementCount += qint64(held.size()) + 1;
  ++FRoundTrips;
  // The server answers the statements one by one and stops at the first
  // that fails: the rest, and bytes, do not run.
  int status = client::mysql_real_query(FHandle, packet.constData(), static_cast<unsigned long>(packet.size()));
  for (const THeld& h : held) {
    if (status != 0) {
      const TSql failed = HeldStatement(h);
      FHeldError = failed.Redact(status > 0 ? QueryError(failed)
                                            : QStringLiteral("ERROR: Cannot execute query [") + failed.shown() +
                                                  QStringLiteral("] \nMySQL message: the server answered none of what "
                                                                 "followed it"));
      FTransactionFailed = true;
      return false;
    }
    if (MYSQL_RES* rows = client::mysql_store_result(FHandle)) client::mysql_free_result(rows);
    if (h.insertsId) NoteInsertId();
    status = client::mysql_next_result(FHandle);  // 0: the next one's answer, > 0: it failed, -1: none came
  }
  return status == 0;
}

bool TMySQLConnection::SendHeld() {
  if (FHeld.empty()) return true;
  AuditHeldInserts();
  const THeld last = FHeld.back();
  FHeld.pop_back();
  // Whatever was open to rows goes with it.
  FJoinable.clear();
  const TSql lastStatement = HeldStatement(last);
  QString error;
  try {
    if (SendRaw(last.bytes)) {
      if (MYSQL_RES* rows = client::mysql_store_result(FHandle)) client::mysql_free_result(rows);
      if (last.insertsId) NoteInsertId();
    } else {
      error = FHeldError.isEmpty() ? QueryError(lastStatement) : std::exchange(FHeldError, {});
    }
  } catch (const ClientLibraryError& e) {
    error = QStringLiteral("EXCEPTION: ") + e.message();
  }
  if (error.isEmpty()) return true;
  FTransactionFailed = true;
  SetLastError(lastStatement.Redact(error));
  CheckLost();
  FireLostHooks();
  return false;
}

void TMySQLConnection::DropHeld() {
  for (const THeld& h : std::exchange(FHeld, {}))
    Log(QStringLiteral("held query dropped: ") + h.statement.shown() + (h.joined ? QStringLiteral(" (and rows joined to it)") : QString()));
  FJoinable.clear();
  FHeldBytes = 0;
}

bool TMySQLConnection::SetWriteBehind(bool on) {
  if (on == FWriteBehind) return true;
  // What is held goes before the switch; its failure is its transaction's.
  if (!on) (void)SendHeld();
  if (!FConnected || !FHandle) {
    FWriteBehind = false;
    return !on;
  }
  bool ok = false;
  try {
    ++FRoundTrips;
    ok = client::mysql_set_server_option(FHandle, on ? MYSQL_OPTION_MULTI_STATEMENTS_ON
                                                     : MYSQL_OPTION_MULTI_STATEMENTS_OFF) == 0;
    if (!ok) {
      Log(QStringLiteral("ERROR: write-behind not switched: ") + ClientError());
      CheckLost();
      FireLostHooks();
    }
  } catch (const ClientLibraryError& e) {
    Log(QStringLiteral("EXCEPTION: ") + e.message());
  }
  FWriteBehind = on && ok;
  return ok;
}

QString TMySQLConnection::QueryError(const TSql& statement) const {
  const QString message = ClientError();
  const QString error = QStringLiteral("ERROR: Cannot execute query [") + statement.shown() +
                        QStringLiteral("] \nMySQL message: ") + message;
  unsigned int code = 0;
  try {
    code = FHandle ? client::mysql_errno(FHandle) : 0;
  } catch (const ClientLibraryError&) {
  }
  FPendingErrorCode = code;
  // The operator reads the first line; the statement and the server's words follow for the log.
  if (code == kDataTooLong) {
    const QString column = QuotedColumn(message);
    return (column.isEmpty() ? QStringLiteral("A szöveg") : QStringLiteral("A(z) \"") + column + QStringLiteral("\" mező szövege")) +
           QStringLiteral(" túl hosszú, az adatbázis nem tudja tárolni.\n") + error;
  }
  if (IsLostSessionCode(code)) return kConnectionLostText + QStringLiteral(".\n") + error;
  return error;
}

bool TMySQLConnection::Send(const TSql& statement, QString& error) {
  if (!statement.ok()) {
    StartTimer();
    error = statement.error();
    return false;
  }
  if (!CheckConnected()) {
    error = FConnectionLost ? kConnectionLostText : kNotConnected;
    return false;
  }
  if (!RunQuery(statement)) {
    error = FHeldError.isEmpty() ? QueryError(statement) : std::exchange(FHeldError, {});
    CheckLost();
    return false;
  }
  return true;
}

namespace {
bool StartsWithWords(QStringView text, QLatin1StringView words) {
  return text.startsWith(words, Qt::CaseInsensitive);
}
}  // namespace

bool TMySQLConnection::LocksAuditTable(QStringView text) const {
  // Under LOCK TABLES only the locked tables can be written: while auditing,
  // the audit table is locked with them, so each statement's row is written
  // at once and a session that dies before its UNLOCK loses none of them.
  return FAuditEnabled && StartsWithWords(text, QLatin1StringView("LOCK TABLE")) &&
         !text.contains(QLatin1StringView("LEDVIK_LOGS"), Qt::CaseInsensitive);
}

bool TMySQLConnection::RunQuery(const TSql& statement) {
  const bool lockAudit = LocksAuditTable(statement.text());
  const TSql sent = lockAudit ? statement + TSql(", ledvik_logs WRITE") : statement;
  Log(QStringLiteral("Executing DB Query: ") + sent.shown());
  if (!SendRaw(ToLatin2(sent.text()))) return false;
  TrackTableLocks(statement.text(), lockAudit);
  return true;
}

void TMySQLConnection::TrackTableLocks(QStringView text, bool auditTableLocked) {
  if (StartsWithWords(text, QLatin1StringView("LOCK TABLE"))) {
    FTablesLocked = true;
    FAuditTableLocked = auditTableLocked;
  } else if (FTablesLocked && (StartsWithWords(text, QLatin1StringView("UNLOCK TABLE")) ||
                               StartsWithWords(text, QLatin1StringView("START TRANSACTION")) ||
                               StartsWithWords(text, QLatin1StringView("BEGIN")))) {
    FTablesLocked = false;
    FAuditTableLocked = false;
    FlushDeferredAudit();
  }
}

void TMySQLConnection::SetLastError(const QString& text) {
  FLastError = text;
  FLastErrorCode = text.isEmpty() ? 0 : FPendingErrorCode;
  FPendingErrorCode = 0;
  if (text.isEmpty()) return;
  Log(text);
  if (FUnitDepth > 0 && FUnitError.isEmpty()) {
    FUnitError = text;
    FUnitErrorCode = FLastErrorCode;
  }
}

TMySQLConnection::TStatementHead TMySQLConnection::HeadOf(const QString& statement) {
  TStatementHead head;
  const QString verb = StatementVerb(statement);
  const bool inserts = verb == u"INSERT" || verb == u"REPLACE";
  head.writes = inserts || verb == u"UPDATE" || verb == u"DELETE";
  head.logInsert = inserts && IsLogInsert(statement);
  head.insertsId = inserts && !head.logInsert;
  return head;
}

void TMySQLConnection::FinishQuery(const TSql& statement, const QString& error) {
  SetLastError(statement.Redact(error));
  const TStatementHead head = HeadOf(statement.text());
  // The id is read from this statement's own answer, whether or not it is
  // audited, and before its audit row (an insert of its own) could replace it.
  if (error.isEmpty() && head.insertsId) try {
      NoteInsertId();
    } catch (const ClientLibraryError& e) {
      Log(QStringLiteral("EXCEPTION: ") + e.message());
    }
  AuditQuery(statement, head);
  FireLostHooks();
}

void TMySQLConnection::AuditQuery(const TSql& statement, const TStatementHead& head) {
  FStartTick = FTimer.isValid() ? static_cast<int>(FTimer.elapsed()) : 0;
  if (!FAuditEnabled) return;
  Log(QStringLiteral("<sql>: QUERY=") + statement.shown());
  try {
    AuditRowOf(statement, head);
  } catch (const ClientLibraryError& e) {
    Log(QStringLiteral("EXCEPTION: ") + e.message());
  }
  Log(QStringLiteral("<sql>: Takes %1 msec").arg(FStartTick));
}

void TMySQLConnection::NoteInsertId() {
  if (!FHandle) return;
  const my_ulonglong id = client::mysql_insert_id(FHandle);
  if (id != 0) FLastInsertId = static_cast<int>(id);
}

void TMySQLConnection::AuditRowOf(const TSql& statement, const TStatementHead& head, const QByteArray* bytes) {
  if (!head.writes || head.logInsert || !FConnected) return;
  const QString& text = statement.text();
  if (text.size() == kUnauditedSchemaStatement.size() &&
      text.compare(kUnauditedSchemaStatement, Qt::CaseInsensitive) == 0)
    return;
  // The row shows the twin; the statement's own bytes serve when there is
  // no secret to mask. A text Latin-2 cannot hold is left out.
  QByteArray encoded;
  if (!bytes || statement.masked()) {
    if (!CanEncode(CodePage::Latin2, statement.shown())) return;
    encoded = ToLatin2(statement.shown());
    bytes = &encoded;
  }
  const qint64 second = QDateTime::currentSecsSinceEpoch();
  if (second != FAuditSecond) {
    FAuditSecond = second;
    FAuditMoment = QDateTime::fromSecsSinceEpoch(second).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
  }
  // Under LOCK TABLES no other table can be written: hold the row back.
  // In a transaction the rows go with its commit, in a few statements (and
  // with its rollback, as written ones would). Each row is built once, here.
  const bool deferred = (FTablesLocked && !FAuditTableLocked) || FTransactionDepth > 0;
  // Several rows a statement, well below the server's packet limit.
  constexpr qsizetype kBatchBytes = 256 * 1024;
  if (deferred && (FDeferredAudit.empty() || FDeferredAudit.back().size() + bytes->size() > kBatchBytes))
    FDeferredAudit.emplace_back();
  QByteArray single;
  QByteArray& values = deferred ? FDeferredAudit.back() : single;
  values.reserve(values.size() + bytes->size() + 48);
  if (!values.isEmpty()) values += ", ";
  values += "('sql', ";
  values += QByteArray::number(FUserId);
  values += ", '";
  values += FAuditMoment;
  values += "', '";
  AppendEscapedSqlText(values, *bytes);
  values += "')";
  if (!deferred) WriteAuditRows(values);
}

namespace {
const char kAuditInsert[] = "INSERT INTO ledvik_logs (kind, user_id, idopont, data) VALUES ";
}

void TMySQLConnection::WriteAuditRows(const QByteArray& values) {
  // With the held writes they belong to, before the commit (a failure on
  // the way is the transaction's); joined to held rows of the same head.
  if (Holding()) {
    const QLatin1StringView head(kAuditInsert);
    for (const TJoinable& j : FJoinable)
      if (j.head == head) {
        THeld& earlier = FHeld[j.held];
        earlier.bytes += ", ";
        earlier.bytes += values;
        earlier.joined = true;
        FHeldBytes += values.size();
        return;
      }
    FHeld.push_back({QByteArray(kAuditInsert) + values, TSql(), true, false});
    FHeldBytes += FHeld.back().bytes.size();
    return;
  }
  if (!SendRaw(QByteArray(kAuditInsert) + values)) CheckLost();
}

void TMySQLConnection::FlushDeferredAudit() {
  AuditHeldInserts();
  const auto rows = std::exchange(FDeferredAudit, {});
  if (!FHandle) return;
  for (const QByteArray& values : rows)
    if (!values.isEmpty()) WriteAuditRows(values);
}

void TMySQLConnection::DropDeferredAudit() { FDeferredAudit.clear(); }

TFieldNames TMySQLConnection::FieldKinds(MYSQL_RES* result) const {
  TFieldNames names;
  while (MYSQL_FIELD* f = client::mysql_fetch_field(result))
    names.append({QString::fromLatin1(f->name).toUpper(), MySQLFieldKind(static_cast<int>(f->type))});
  return names;
}

bool TMySQLConnection::Run(const TSql& statement, const std::function<void(QString& error)>& fetch) {
  QString error;
  try {
    if (Send(statement, error) && fetch) {
      fetch(error);
      if (!error.isEmpty()) CheckLost();
    }
  } catch (const ClientLibraryError& e) {
    error = QStringLiteral("EXCEPTION: ") + e.message();
  }
  FinishQuery(statement, error);
  return error.isEmpty();
}

void TMySQLConnection::LogFetchTime(const QElapsedTimer& fetch) const {
  if (fetch.elapsed() > 0) Log(QStringLiteral("<sql>: Adatok betoltese a result setbol: %1 msec").arg(fetch.elapsed()));
}

std::unique_ptr<TMySQLDataSet> TMySQLConnection::Select(const TSql& statement) {
  std::unique_ptr<TMySQLDataSet> data;
  const bool ok = Run(statement, [&](QString& error) {
    QElapsedTimer fetch;
    fetch.start();
    if (MYSQL_RES* result = client::mysql_store_result(FHandle)) {
      data = std::make_unique<TMySQLDataSet>(result);
      client::mysql_free_result(result);
    } else if (client::mysql_errno(FHandle) != 0) {
      error = QueryError(statement);
    } else {
      data = std::make_unique<TMySQLDataSet>();  // a statement without a result set
    }
    LogFetchTime(fetch);
  });
  if (!ok) data.reset();
  return data;
}

bool TMySQLConnection::SelectInt(int& value, const TSql& statement) {
  value = -1;
  bool found = false;
  const bool ok = Run(statement, [&](QString& error) {
    MYSQL_RES* result = client::mysql_use_result(FHandle);
    if (!result) {
      if (client::mysql_errno(FHandle) != 0) error = QueryError(statement);
      return;
    }
    MYSQL_ROW row = client::mysql_fetch_row(result);
    if (row && client::mysql_num_fields(result) > 0 && row[0]) {
      found = true;
      value = StrToIntDef(FieldText(TFetchedRow{row, client::mysql_fetch_lengths(result)}, 0), -1);
    }
    client::mysql_free_result(result);  // reads what is left of an unbuffered result
  });
  return ok && found;
}

bool TMySQLConnection::Execute(const TSql& statement) {
  FAffectedRows = 0;
  return Run(statement, [&](QString&) {
    FAffectedRows = static_cast<qint64>(client::mysql_affected_rows(FHandle));
    if (MYSQL_RES* result = client::mysql_store_result(FHandle)) client::mysql_free_result(result);
  });
}

bool TMySQLConnection::StreamRows(const TSql& statement, const std::function<void(st_mysql_res*)>& begin,
                                  const std::function<void(const TFetchedRow&)>& visit) {
  return Run(statement, [&](QString& error) {
    MYSQL_RES* result = client::mysql_use_result(FHandle);
    if (!result) {
      if (client::mysql_errno(FHandle) != 0) error = QueryError(statement);
      return;
    }
    QElapsedTimer fetch;
    fetch.start();
    if (begin) begin(result);
    while (MYSQL_ROW row = client::mysql_fetch_row(result))
      visit(TFetchedRow{row, client::mysql_fetch_lengths(result)});
    if (client::mysql_errno(FHandle) != 0) error = QueryError(statement);
    client::mysql_free_result(result);
    LogFetchTime(fetch);
  });
}

bool TMySQLConnection::SelectEach(const TSql& statement, const std::function<void(const TFetchedRow&)>& visit) {
  return StreamRows(statement, {}, visit);
}

bool TMySQLConnection::SelectObjects(TRowList* list, const TSql& statement, const TRowClass& rowClass) {
  if (!list) {
    StartTimer();
    FinishQuery(statement, QStringLiteral("ERROR: ObjectList parameter not assigned!"));
    return false;
  }
  list->clear();
  TFieldNames names;
  return StreamRows(
      statement, [&](st_mysql_res* result) { names = FieldKinds(result); },
      [&](const TFetchedRow& row) { list->push_back(rowClass(row, names)); });
}

int TMySQLConnection::InsertGetId(const TSql& insert, const TSql& idQuery) {
  my_ulonglong generated = 0;
  QString error;
  try {
    if (Send(insert, error)) generated = client::mysql_insert_id(FHandle);
  } catch (const ClientLibraryError& e) {
    error = QStringLiteral("EXCEPTION: ") + e.message();
  }
  // Finished under a label: such an insert is not audited and leaves
  // LastInsertId alone.
  FinishQuery(TSql::Trusted(QStringLiteral("Get unique ID")), insert.Redact(error));
  if (!error.isEmpty()) return -1;
  if (generated != 0) return static_cast<int>(generated);
  // The caller's id query answers only for an insert that generated no id:
  // the largest id may be another client's row.
  int id = -1;
  if (!idQuery.isEmpty()) (void)SelectInt(id, idQuery);  // -1 when it gives nothing
  return id;
}

bool TMySQLConnection::NumbersRowsInARow(bool& yes) {
  if (FRowsInARow < 0) {
    const auto rows = Select(TSql("SELECT @@innodb_autoinc_lock_mode, @@auto_increment_increment"));
    if (!rows || rows->RowCount() != 1) return false;
    FRowsInARow = rows->GetRow(0)->GetField(0)->AsInteger() <= 1 && rows->GetRow(0)->GetField(1)->AsInteger() == 1;
  }
  yes = FRowsInARow == 1;
  return true;
}

int TMySQLConnection::ExecAffected(const TSql& statement) {
  Log(QStringLiteral("Executing DB Query: ") + statement.shown());
  if (!statement.ok()) {
    SetLastError(statement.error());
    return -1;
  }
  if (!FHandle || !FConnected) return -1;
  try {
    if (!SendHeld()) return -1;
    ++FStatementCount;
    ++FRoundTrips;
    const bool lockAudit = LocksAuditTable(statement.text());
    const int n = QueryAffectedRows(FHandle, ToLatin2(statement.text() + (lockAudit ? ", ledvik_logs WRITE" : "")));
    if (n >= 0) {
      TrackTableLocks(statement.text(), lockAudit);
    } else {
      CheckLost();
      FireLostHooks();
    }
    return n;
  } catch (const ClientLibraryError& e) {
    Log(QStringLiteral("EXCEPTION: ") + e.message());
    return -1;
  }
}

int TMySQLConnection::IoTimeout() const {
  return FIoTimeout >= 0 ? FIoTimeout : InstallConfig::Current().DatabaseIoTimeout();
}

bool TMySQLConnection::TestConnection() {
  int ignored = -1;
  return SelectInt(ignored, TSql("SELECT param_value FROM settings WHERE param_name = 'company' OR param_name = 'company_name'")) ||
         false;
}

bool TMySQLConnection::EnsureIndex(const QString& table, const QString& column) {
  Log(QStringLiteral("Searching for index exists on field: %1.%2").arg(table, column));
  std::unique_ptr<TMySQLDataSet> rows = Select(Sql("SHOW INDEX FROM %1", {TSql::Trusted(table)}));
  if (!rows) return false;
  for (int i = 0; i < rows->RowCount(); ++i) {
    TMySQLField* f = rows->GetRow(i)->GetField(4);
    if (f && f->AsString().compare(column, Qt::CaseInsensitive) == 0) return true;
  }
  // The names are the schema steps' own constants, never typed text.
  return Execute(Sql("ALTER TABLE %1 ADD INDEX (%2)", {TSql::Trusted(table), TSql::Trusted(column)}));
}

void TMySQLConnection::SwitchSessionToLatin2() {
  for (const char* s : {"SET NAMES latin2", "SET CHARACTER_SET utf8", "SET character_set_client = latin2",
                        "SET character_set_results = latin2", "SET collation_connection = latin2_hungarian_ci"})
    (void)Execute(TSql::Trusted(s));  // a refused switch leaves the server's set, and the log says so
}

}  // namespace ledvik
