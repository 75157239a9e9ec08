/*
 * Turns an invoice, or a pair of invoices paid together, into the encrypted QR content of a postal
 * cheque and stores it. The two Make...Qr methods check the setting, get the postal library ready,
 * open a transaction and draw a serial; the free functions then build the fourteen-field line, the
 * library encrypts it, and both texts go into the database. The invoice object is changed last,
 * after the commit, so it does not carry a code the tables lack. The one state shared across
 * objects is the note of which library was set up.
 */
#include "data/ChequeCodes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/CheckDigits.h"
#include "core/Codec.h"
#include "core/Constants.h"
#include "core/Files.h"
#include "core/Numbers.h"
#include "core/SystemSettings.h"
#include "core/db/DbGuards.h"
#include "core/db/LockedCounter.h"
#include "core/db/MySQLConnection.h"
#include "core/db/SqlBuilder.h"
#include "data/DataContext.h"
#include "data/Invoice.h"
#include "platform/postal/RsaQrLibrary.h"

namespace ledvik {

namespace {

// Combined cheques are paid by this reference plus their id.
constexpr int kCombinedChequeBase = 9000000;
// The id a combined cheque's serial is recorded with: its print group's
// reference plus this.
constexpr int kCombinedSerialRecordBase = 10000000;

QString DotDate(const QDate& d) { return d.toString(QStringLiteral("yyyy.MM.dd")); }

// Takes the field by value because replace() edits it in place. For example a"b comes out as
// "a""b".
QString Quoted(QString field) { return u'"' + field.replace(u'"', QStringLiteral("\"\"")) + u'"'; }

// The instance text sits between stem and suffix, so each program instance has its own key,
// properties and log names.
QString InstancePath(const QString& stem, const QString& suffix) {
  return QDir(DataFolder()).filePath(stem + InstanceText() + suffix);
}

// The library has been set up in this run (for this library).
const postal::RsaQrLibrary* g_initialised = nullptr;

}  // namespace

// The check digit is appended before padding, so the zeros stay in front of the reference.
// Reference 9000012 has Luhn digit 6 and becomes sixteen zeros followed by 90000126.
QString CheckedReference(const QString& reference) {
  return StrPadLeftFixed(reference + QString::number(LuhnCheckDigit(reference)), 24, u'0');
}

// Separators are dropped, so a number such as 2024/000123 is checked as 2024000123. Numbers that
// differ only in their non-digits share a reference.
QString ChequePaymentReference(const QString& text) {
  QString digits;
  for (QChar ch : text)
    if (ch.isDigit()) digits += ch;
  return CheckedReference(digits);
}

// The check digit is worked out over the padded text, so the leading zeros hold their places in
// the weighting: serial 123 is checked as 0000123.
QString ChequeSerialText(int serial) {
  const QString padded = IntToStrPadLeft(serial, 7, u'0');
  return padded + QString::number(Mod10Weighted31(padded));
}

// Empty fields are written as a pair of quotes, which keeps the number and position of the fields
// fixed.
QString ChequeCsvLine(const QStringList& fields) {
  QStringList quoted;
  for (const QString& f : fields) quoted << Quoted(f);
  return quoted.join(u';');
}

// Fields 8 to 14, the same on every cheque.
static QStringList CommonTail(const TChequeLineValues& v) {
  // The account is copied first because remove() changes the string it is called on. The last,
  // empty field must stay: it makes this tail seven fields long and the whole line fourteen.
  return {QStringLiteral("348"), QString(v.bankAccount).remove(u'-').trimmed(), QStringLiteral("51"), v.printery,
          ChequeSerialText(v.serial), QStringLiteral("31"), QString()};
}

// The first field is the database id while the payment reference comes from the printed number;
// the amount is what is left to settle.
QStringList InvoiceChequeFields(const TInvoice& invoice, const TChequeLineValues& values) {
  const QString number = invoice.GetNumberText();
  return QStringList{QString::number(invoice.FInvoiceId), QStringLiteral("P1"), number, DotDate(invoice.FIssueDate),
                     DotDate(invoice.FDueDate), ChequePaymentReference(number), QString::number(invoice.FToSettle)} +
         CommonTail(values);
}

// The combined id is lifted by 9000000 to form the reference, so id 12 is paid as 9000012. The
// issue date is the given day, and the due date is taken from the first invoice alone.
QStringList CombinedChequeFields(const TInvoice& first, int combinedId, int groupReference, int amount,
                                 const QDate& today, const TChequeLineValues& values) {
  const QString reference = QString::number(combinedId + kCombinedChequeBase);
  return QStringList{QString::number(groupReference), QStringLiteral("P1"), reference, DotDate(today),
                     DotDate(first.FDueDate), ChequePaymentReference(reference), QString::number(amount)} +
         CommonTail(values);
}

QString Tc51PropertiesPath() { return InstancePath(QStringLiteral("RsaQRGen"), QStringLiteral(".properties")); }
QString Tc51KeyPath() { return InstancePath(QStringLiteral("MP00_"), QStringLiteral(".pem")); }
QString Tc51LogPath() { return InstancePath(QStringLiteral("RsaQRGen"), QStringLiteral(".log")); }

// The key is settled before the properties file, which names its path. Files already in place are
// kept, so a changed setting reaches them only once the old file is gone.
bool TChequeCodes::WriteTc51Files() {
  if (EnsureDataFolder().isEmpty()) {
    Log(QStringLiteral("TC51: no data folder for the postal library's files"));
    return false;
  }
  const QString key = Tc51KeyPath();
  if (!IsOwnerOnlyFile(key)) {
    // A key others can read, or a link, is not the key: it is written anew.
    if (QFileInfo::exists(key) || QFileInfo(key).isSymLink()) QFile::remove(key);
    const QString text = Settings().GetSetting(QStringLiteral("tc51_rsakey")).AsString();
    if (text.isEmpty()) {
      Log(QStringLiteral("TC51: setting tc51_rsakey is empty, no key file written"));
      return false;
    }
    if (!WriteOwnerOnlyFile(key, ToLatin2(text))) {
      Log(QStringLiteral("TC51: cannot write the key file ") + key);
      return false;
    }
  }
  const QString properties = Tc51PropertiesPath();
  if (QFileInfo::exists(properties)) return true;
  const QStringList lines = {
      QStringLiteral("[rsaqrgen]"),
      QStringLiteral("generateQRImgData=false"),
      QStringLiteral("generateQRImgFile=false"),
      QStringLiteral("keyAlias=MP00"),
      QStringLiteral("keyFileName=") + key,
      QStringLiteral("urlPrefix=") + FContext.Config().Value(QStringLiteral("tc51"), QStringLiteral("qr_url_prefix")),
      QStringLiteral("logFileName=") + Tc51LogPath(),
  };
  if (!WriteOwnerOnlyFile(properties, ToLatin2(lines.join(u'\n') + u'\n'))) {
    Log(QStringLiteral("TC51: cannot write the properties file ") + properties);
    return false;
  }
  return true;
}

// The files must exist before the library is initialised, since it is handed the properties path.
// Comparing addresses means one initialisation per library, and another if the current library is
// replaced.
bool TChequeCodes::PrepareTc51Library() {
  if (!WriteTc51Files()) return false;
  postal::RsaQrLibrary& library = postal::CurrentRsaQrLibrary();
  if (g_initialised != &library) {
    (void)library.rsaQRInitCrypto(ToLatin2(Tc51PropertiesPath()).constData());  // its answer says nothing we use
    g_initialised = &library;
  }
  return true;
}

// The answer is copied into a QByteArray at once, so no pointer into the library is kept. A null
// answer gives an empty text.
QString TChequeCodes::EncryptChequeLine(const QString& line) {
  const char* answer = postal::CurrentRsaQrLibrary().rsaQREncryptCsvInvoice(ToLatin2(line).constData());
  return answer ? FromLatin2(QByteArray(answer)) : QString();
}

TChequeLineValues TChequeCodes::LineValues(int serial) {
  return {Settings().GetSetting(QStringLiteral("SzolgBankszamla")).AsString(),
          Settings().GetSetting(QStringLiteral("tc51_nyomda")).AsString(), serial};
}

// Both callers in this class already hold a transaction when they come here. The commit is tried
// only after the record is inserted, and the setting in memory moves only after that commit.
int TChequeCodes::NextTC51Counter(int recordedId) {
  TTransaction transaction(Connection());
  const int serial = DrawLockedCounter(Connection(), TCounter::Tc51);
  if (serial < 0) return -1;
  if (!Connection().Execute(Sql("INSERT INTO inv_tc51_numbers (user_id, inv_id, idopont, sorszam) VALUES (%1, %2, NOW(), %3)",
                   {Settings().UserId(), recordedId, serial})) ||
      !transaction.Commit())
    return -1;
  // The copy in memory follows the table, and a later save of the settings
  // must not write this copy's serial back over other copies' draws.
  TSettingElement& counter = Settings().GetSetting(QStringLiteral("tc51_counter"));
  counter.SetInteger(serial);
  counter.MarkLoaded(true, counter.AsString());
  return serial;
}

bool TChequeCodes::MakeInvoiceQrCode(TInvoice& invoice) {
  if (!Settings().GetSetting(QStringLiteral("tc51_enabled")).AsBoolean() || invoice.FInvoiceId < 1 ||
      invoice.FPayMode != 1)
    return true;
  // Done before the serial is drawn, so a missing key or properties file costs no number.
  if (!PrepareTc51Library()) return false;
  TTransaction transaction(Connection());
  const int serial = NextTC51Counter(invoice.FInvoiceId);
  if (serial < 0) return false;
  const QString line = ChequeCsvLine(InvoiceChequeFields(invoice, LineValues(serial)));
  const QString content = EncryptChequeLine(line);
  if (!Connection().Execute(Sql("UPDATE inv_main_header SET qrcode = %1, qrcode_src = %2 WHERE inv_id = %3",
                   {SqlText(content), SqlText(line), invoice.FInvoiceId})) ||
      !transaction.Commit())
    return false;
  invoice.FTC51Counter = serial;
  invoice.FQrCode = content;
  return true;
}

// Ids that are not positive are turned into 0, the failure value the combined cheque methods
// return.
int TChequeCodes::InsertCombinedCheque(int amount) {
  const int id = Connection().InsertGetId(Sql("INSERT INTO multichq (sum, create_time, user_id, kind, type) "
                                 "VALUES (%1, NOW(), %2, 'auto', 'tripleplay')",
                                 {amount, Settings().UserId()}),
                             "SELECT MAX(multichq_id) FROM multichq");
  return id > 0 ? id : 0;
}

// Both links go in with one statement, using the combined id twice, so there is no state with only
// one invoice linked.
bool TChequeCodes::InsertCombinedInvoices(int combinedId, const TInvoice& first, const TInvoice& second) {
  return Connection().Execute(Sql("INSERT INTO multichq_invs (multichq_id, inv_id) VALUES (%1, %2), (%1, %3)",
                     {combinedId, first.FInvoiceId, second.FInvoiceId}));
}

int TChequeCodes::MakeCombinedChequeQr(TInvoice* first, TInvoice* second, int groupReference, int amount) {
  if (!Settings().GetSetting(QStringLiteral("tc51_enabled")).AsBoolean() || !first || !second) return 0;
  if (!PrepareTc51Library()) return 0;
  TTransaction transaction(Connection());
  // The cheque row comes first because its id becomes the payment reference in the line.
  const int id = InsertCombinedCheque(amount);
  if (id < 1) return 0;
  // The offset marks the record as a combined cheque's: print group 42 is recorded as 10000042.
  const int serial = NextTC51Counter(groupReference + kCombinedSerialRecordBase);
  if (serial < 0) return 0;
  const QString line =
      ChequeCsvLine(CombinedChequeFields(*first, id, groupReference, amount, FContext.Today(), LineValues(serial)));
  const QString content = EncryptChequeLine(line);
  if (!InsertCombinedInvoices(id, *first, *second) ||
      !Connection().Execute(Sql("UPDATE multichq SET qrcode = %1, qrcode_src = %2 WHERE multichq_id = %3",
                   {SqlText(content), SqlText(line), id})) ||
      !transaction.Commit())
    return 0;
  // Only the first invoice carries the serial and QR content; the second is left unchanged.
  first->FTC51Counter = serial;
  first->FQrCode = content;
  return id;
}

// Works without the tc51_enabled setting, a serial or the postal library, so it leaves the QR
// columns of the row unset and both invoices untouched.
int TChequeCodes::MakeCombinedCheque(const TInvoice* first, const TInvoice* second, int, int amount) {
  if (!first || !second) return 0;
  TTransaction transaction(Connection());
  const int id = InsertCombinedCheque(amount);
  if (id < 1 || !InsertCombinedInvoices(id, *first, *second) || !transaction.Commit()) return 0;
  return id;
}

}  // namespace ledvik
