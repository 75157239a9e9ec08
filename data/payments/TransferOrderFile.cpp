/*
 * Turns payable invoice rows into bank transfer order files, one file with a header and a single
 * item for each accepted row, and a warning for each row left out. The records are built from
 * padded pieces, so the order and width of the pieces are the format. BuildTransferFiles does not
 * judge the own account itself: OwnAccountRefusal has to return an empty text before it is called.
 */
#include "data/payments/TransferOrderFile.h"

#include <QRegularExpression>

#include <algorithm>

#include "core/Codec.h"
#include "core/TextUtils.h"

namespace ledvik {

namespace {

// The largest amount whose forints fit the header's 15 digits.
constexpr int kAmountDigits = 15;

QString Blanks(int n) { return QString(n, u' '); }

// The header record: the order's total, one order, the own bank and name, the file's name.
QString HeaderRecord(qint64 total, const QString& bankCode, const TTransferOwnAccount& own, int counter) {
  // The fixed 00001 agrees with the single item each file holds. The name after :07: is built the
  // same way as the file's name in BuildTransferFiles, so the two must change together. An open
  // amount of 12500 is written as 000000000012500,00.
  return QStringLiteral(":01:") + Blanks(6) + QStringLiteral(":02:") +
         FitLeftFilled(QString::number(total), 15, u'0') + QStringLiteral(",00") + QStringLiteral(":03:") +
         QStringLiteral("00001") + QStringLiteral(":04:") + Blanks(4) + bankCode + QStringLiteral(":05:") +
         FitLeftFilled(own.name, 16) + FitLeftFilled(own.address, 16) + QStringLiteral(":06:") + Blanks(8) +
         QStringLiteral(":07:") + FitLeftFilled(QString::number(counter), 8, u'0') + QStringLiteral(".UNG") +
         QStringLiteral(":08:") + QStringLiteral("1") + Blanks(229);
}

QString ItemRecord(const TTransferRow& row, const QString& part1, const QString& part2, const QString& amount,
                   const QString& bankCode, const QString& tail, const QString& companyName,
                   const QString& companyAddress1, const QDate& today) {
  const QString day = today.toString(QStringLiteral("yyyyMMdd"));
  // Unlike the header there are no tags here: a field is known by its position alone, so a piece
  // added, dropped or resized shifts everything after it.
  return QStringLiteral("02") + QStringLiteral("001") + QStringLiteral("00") + Blanks(4) + bankCode + day +
         QStringLiteral("0000000") + QStringLiteral("00") + part1 + amount + QStringLiteral("HUF") +
         QStringLiteral("2") + day + QStringLiteral("HU") + QStringLiteral("000") + Blanks(8) + Blanks(2) +
         QStringLiteral("00") + Blanks(8) + Blanks(1) + today.toString(QStringLiteral("yyMMdd")) + tail +
         FitLeftFilled(companyName, 16) + FitLeftFilled(companyAddress1, 16) + QStringLiteral("000 ") + part2 +
         FitLeftFilled(row.partnerName, 16) + FitLeftFilled(row.partnerAddress1, 16) + day +
         FitLeftFilled(row.invoiceNumber, 32) + Blanks(32) + Blanks(32) + Blanks(4) + Blanks(4) + Blanks(31) +
         QStringLiteral("HU");
}

}  // namespace

QString FitLeftFilled(const QString& text, int n, QChar fill) {
  // Cleaned before it is measured, so the width counted is that of the text written.
  const QString clean = ControlsAsBlanks(text);
  // Padding goes on the left for names too, and a longer text loses its right end: 12500 at width
  // 8 gives 00012500. A number cut this way would become another amount, so amounts are checked
  // for length before they get here.
  return clean.size() >= n ? clean.left(n) : QString(n - clean.size(), fill) + clean;
}

QString OwnAccountTail(const QString& account) {
  // By position and length, whatever separates the groups (a dash or a blank).
  QString tail;
  // Two groups with a separator take 17 characters, three take 26; the first group and its
  // separator fill positions 0 to 8. Any other length from 18 up leaves the tail empty, which
  // means refused.
  if (account.size() < 18) tail = account.mid(9, 8);
  else if (account.size() == 26) tail = account.mid(9, 8) + account.mid(18, 8);
  // Catches groups that are not where the positions expect them: 16 digits without a separator
  // give only 7 from position 9 and are refused.
  static const QRegularExpression digits(QStringLiteral("^(\\d{8}|\\d{16})$"));
  return digits.match(tail).hasMatch() ? tail : QString();
}

QString OwnAccountRefusal(const TTransferOwnAccount& own) {
  // Both empty means no account was chosen; a name without an account falls through to the next
  // message, which quotes the account.
  if (own.name.trimmed().isEmpty() && own.account.trimmed().isEmpty())
    return QStringLiteral("Nincs kiválasztva terhelendő bankszámlaszám!");
  if (OwnAccountTail(own.account).isEmpty())
    return QStringLiteral("A terhelendő bankszámlaszám hibás: \"") + own.account +
           QStringLiteral("\" (két vagy három, kötőjellel vagy szóközzel elválasztott nyolcjegyű csoport kell).");
  return QString();
}

bool PartnerAccountParts(const QString& account, QString& part1, QString& part2) {
  static const QRegularExpression digits(QStringLiteral("^(\\d{16}|\\d{24})$"));
  QString clean = account;
  clean.remove(u'-').remove(u' ');
  // Separators are already removed, so only the digit count matters here, unlike for the own
  // account.
  if (!digits.match(clean).hasMatch()) {
    part1 = part2 = QStringLiteral("ERROR_BAD_ACCOUNT_NUMBER");
    return false;
  }
  // Both parts have a fixed width, 12 and 16 characters; a 16-digit account gets eight zeros for
  // its absent third group.
  part1 = Blanks(4) + clean.left(8);
  part2 = clean.size() == 16 ? clean.mid(8, 8) + QStringLiteral("00000000") : clean.mid(8, 16);
  return true;
}

QString WithoutAccents(QString text) {
  static const struct {
    char16_t from, to;
  } pairs[] = {{u'é', u'e'}, {u'É', u'E'}, {u'á', u'a'}, {u'Á', u'A'}, {u'ó', u'o'}, {u'Ó', u'O'},
               {u'ö', u'o'}, {u'Ö', u'O'}, {u'ő', u'o'}, {u'Ő', u'O'}, {u'ú', u'u'}, {u'Ú', u'U'},
               {u'ű', u'u'}, {u'Ű', u'U'}, {u'ü', u'u'}, {u'Ü', u'U'}, {u'í', u'i'}, {u'Í', u'I'}};
  // One character replaces one, so the finished records keep their field positions.
  for (const auto& p : pairs) text.replace(QChar(p.from), QChar(p.to));
  return text;
}

TTransferRun BuildTransferFiles(const TTransferOwnAccount& own, const QList<TTransferRow>& rows,
                                const QString& companyName, const QString& companyAddress1, const QDate& today) {
  TTransferRun run;
  const QString tail = OwnAccountTail(own.account);
  const QString bankCode = own.account.left(8);
  // Moves only when a row yields a file, so skipped rows leave no gap in the file numbers.
  int counter = 0;
  for (const TTransferRow& row : rows) {
    const QString& name = row.partnerName;
    if (!row.approved) {
      run.warnings << name + QStringLiteral(" ügyfél nem engedelyezett.");
      continue;
    }
    if (row.partnerAccount.isEmpty() || row.partnerAccount == QStringLiteral("0000000-00000000-00000000")) {
      run.warnings << name + QStringLiteral(" ügyfél nem rendelkezik számlaszámmal, így nem kerül exportálásra.");
      continue;
    }
    // A negative paid amount would order more than the invoice's total.
    if (row.paid < 0) {
      run.warnings << name + QStringLiteral(" ügyfél számláján a kifizetett összeg negatív, így nem kerül exportálásra.");
      continue;
    }
    const qint64 open = std::min(row.gross - row.paid, row.gross);
    // An invoice paid in full or beyond ends here: gross 12700 with 12700 paid leaves 0.
    if (open <= 0) {
      run.warnings << name + QStringLiteral(" ügyfél számláján nincs kifizetendő összeg, így nem kerül exportálásra.");
      continue;
    }
    QString part1, part2;
    const bool accountOk = PartnerAccountParts(row.partnerAccount, part1, part2);
    const QString forints = QString::number(open);
    const bool amountOk = forints.size() <= kAmountDigits;
    if (!accountOk) run.warnings << name + QStringLiteral(" ügyfél ERROR_BAD_ACCOUNT_NUMBER.") << name + QStringLiteral(" ügyfél ERROR_BAD_ACCOUNT_NUMBER.");
    if (!amountOk) run.warnings << name + QStringLiteral(" ügyfél ERROR_TOO_HIGH_SUM.");
    // Both checks have run by now, so a row failing both is warned of each before it is dropped.
    if (!accountOk || !amountOk) continue;
    ++counter;
    // The last two digits stand where the header has its ",00": 10000 becomes 000000000001000000,
    // 18 characters.
    const QString amount = FitLeftFilled(forints, 16, u'0') + QStringLiteral("00");
    const QString item = ItemRecord(row, part1, part2, amount, bankCode, tail, companyName, companyAddress1, today);
    const QString text = HeaderRecord(open, bankCode, own, counter) + item;
    run.files.push_back({FitLeftFilled(QString::number(counter), 8, u'0') + QStringLiteral(".UNG"),
                         ToCp1250(WithoutAccents(text))});
  }
  return run;
}

}  // namespace ledvik
