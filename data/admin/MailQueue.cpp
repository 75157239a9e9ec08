#include "data/admin/MailQueue.h"

#include <QSet>

#include <limits>

#include "core/Basics.h"
#include "core/Rights.h"
#include "core/SqlResources.h"
#include "core/SystemSettings.h"
#include "core/TextUtils.h"
#include "core/db/DbGuards.h"
#include "core/db/RowAccess.h"
#include "core/db/SqlBuilder.h"
#include "data/MoneyRules.h"
#include "data/ErrorReport.h"
#include "data/Folyoszamla.h"
#include "data/Invoice.h"

namespace ledvik {
namespace {

// Sample data of the test notice; the login is an address no mailbox has.
constexpr int kSampleYear = 2016;
constexpr int kSampleSerial = 1;
const QString kSampleLogin = QStringLiteral("teszt.ugyfel@example.com");
const QString kSamplePassword = QStringLiteral("PuoRtmWe");
// How long the portal keeps an e-invoice for download.
constexpr int kDownloadDays = 21;

QString DottedDate(const QDate& date) { return date.toString(QStringLiteral("yyyy.MM.dd.")); }
QString Forints(qint64 amount) { return QString::number(amount) + QStringLiteral(" Ft"); }

// The first column of every row, empty values skipped; split: each value's
// pieces between "," as addresses of their own. distinct: a value equal to an
// earlier row's as the server's UNION compares them (case and trailing
// blanks aside) is left out, as a UNION would leave it out.
void CollectValues(const QStringList& values, bool split, QStringList& list, bool distinct) {
  QSet<QString> seen;
  for (const QString& value : values) {
    if (distinct) {
      QString key = value;
      while (key.endsWith(u' ')) key.chop(1);
      key = key.toCaseFolded();
      if (seen.contains(key)) continue;
      seen.insert(key);
    }
    for (const QString& piece : split ? value.split(u',') : QStringList{value})
      if (!Trim(piece).isEmpty()) list << Trim(piece);
  }
}

bool CollectAddresses(const TDataContext& context, const TSql& sql, bool split, QStringList& list,
                      bool distinct = false) {
  TRowList rows;
  if (!context.Connection().SelectObjects(&rows, sql, RowClass<TAncientDataObject>())) return false;
  QStringList values;
  for (const auto& row : rows) values << TextAt(row.get(), kOnlyColumn);
  CollectValues(values, split, list, distinct);
  return true;
}

TSql ComEmailOf(int clientId) { return Sql("SELECT com_email FROM clients WHERE id = %1", {clientId}); }

struct TNoticeData {
  QString number;  // year/serial
  qint64 sum = 0, toSettle = 0, balance = 0;
  QDate issue, due;
  QString link;
};

QList<QPair<QString, QString>> NoticeValues(const TDataContext& context, const TNoticeData& d) {
  const TSettingElement* company = context.Settings().GetCompanyValue(QStringLiteral("CompanyName"));
  return {{QStringLiteral("[szamlaszam]"), d.number},
          {QStringLiteral("[vegosszeg]"), Forints(d.sum)},
          {QStringLiteral("[penzugyileg_rendezendo]"), Forints(d.toSettle)},
          {QStringLiteral("[kiallitas_datuma]"), DottedDate(d.issue)},
          {QStringLiteral("[fizetesi_hatarido]"), DottedDate(d.due)},
          {QStringLiteral("[szamla_egyenleg]"), Forints(d.balance)},
          {QStringLiteral("[bankszamlaszam]"),
           context.Settings().GetSetting(QStringLiteral("SzolgBankSzamla")).AsString()},
          {QStringLiteral("[ugyfelkapu_cim]"), PortalBaseUrl()},
          {QStringLiteral("[tavszamla_token]"), d.link},
          {QStringLiteral("[tavszamla_letoltheto]"), DottedDate(d.issue.addDays(kDownloadDays))},
          {QStringLiteral("[cegnev]"), company ? company->AsString() : QString()}};
}

QString PortalLink(int year, int serial, const QString& login, const QString& password) {
  return PortalBaseUrl() + QStringLiteral("/szamla/") + EInvoiceToken(year, serial, login, password);
}

// What every notice takes from the settings, read in one statement: the
// sender (setting default_email, else the installation's fallback sender) and
// the text (setting tavszamla_text, which an older copy wrote quoted, else
// the program's own). A failed read gives the fallback and the program's text.
struct TNoticeSettings {
  QString sender, text;
};
TNoticeSettings ReadNoticeSettings(const TDataContext& context) {
  TRowList rows;
  std::optional<QString> sender, text;
  enum : int { kName = 0, kValue, kCount };
  if (context.Connection().SelectObjects(&rows,
                                         TSql("SELECT param_name, param_value FROM settings "
                                              "WHERE param_name IN ('default_email', 'tavszamla_text')"),
                                         RowClass<TAncientDataObject>()))
    for (const auto& row : rows) {
      const QString name = TextAt(row.get(), kName);
      if (name == u"default_email" && !sender) sender = TextAt(row.get(), kValue);
      if (name == u"tavszamla_text" && !text) text = DequotedText(TextAt(row.get(), kValue));
    }
  return {sender ? *sender : context.Config().FallbackSenderAddress(),
          text ? *text : TextResource(QStringLiteral("TAVSZAMLAKIALL"))};
}

bool QueueNotice(TMailQueue& h, const TDataContext& context, const TNoticeSettings& settings,
                 const QString& recipients, const QString& subject, const TNoticeData& data) {
  TErrorReport mail;
  mail.FSender = settings.sender;
  mail.FRecipients = QString(recipients).remove(u'"');
  mail.FSubject = subject;
  mail.FBody = FillMailTemplate(settings.text, NoticeValues(context, data));
  mail.FType = QStringLiteral("einvoice");
  return h.QueueMail(mail);
}

// An invoice a notice or an address read names: the payer's kind-0 invoices
// of that serial and year, up to the row upToId (0: all of them).
struct TPayersInvoice {
  int payerId = 0, serial = 0, year = 0, upToId = 0;
};

// The invoices as a table (tag: the place in the list, payer, serial, year,
// up_to), for reads that join it: one plan for all of them, where a part per
// invoice had the server weigh the header's many indexes once a part.
TSql PayersInvoiceRows(const std::vector<TPayersInvoice>& invoices) {
  TSql rows;
  for (size_t k = 0; k < invoices.size(); ++k) {
    const TPayersInvoice& i = invoices[k];
    const int upTo = i.upToId > 0 ? i.upToId : std::numeric_limits<int>::max();
    rows += Sql(k == 0   ? "(SELECT %1 AS tag, %2 AS payer, %3 AS serial, %4 AS year, %5 AS up_to"
                : k == 1 ? " UNION ALL VALUES (%1, %2, %3, %4, %5)"
                         : ", (%1, %2, %3, %4, %5)",
                {int(k), i.payerId, i.serial, i.year, upTo});
  }
  return rows + TSql(")");
}

// The header rows h of the invoice of row k of PayersInvoiceRows.
TSql OfPayersInvoice() {
  return Sql("%1 AND h.befiz_azon = k.payer AND h.inv_id <= k.up_to",
             {InvoiceOfNumber("h", TSql("k.serial"), TSql("k.year"))});
}

// Each invoice's recipients, in the order of invoices: the addresses of the
// contracts of its rows, a contract's in the order of their rows and the
// contracts in the order of their first row among the invoice's (as the
// server gave them when it read the contracts' addresses by contract), then
// the payer's; each value split at ","; a value equal to an earlier one is
// left out, as a UNION of the two reads would. Only the payer's with onlyCom.
// The payer's too: the serial alone may also number another company's invoice.
bool ReadInvoiceRecipients(const TDataContext& context, const std::vector<TPayersInvoice>& invoices, bool onlyCom,
                           std::vector<QStringList>& lists) {
  lists.assign(invoices.size(), QStringList());
  if (invoices.empty()) return true;
  const TSql table = PayersInvoiceRows(invoices);
  const TSql payers =
      Sql("SELECT k.tag, 1, 0, 0, c.com_email FROM %1 k STRAIGHT_JOIN clients c ON c.id = k.payer", {table});
  TRowList rows;
  if (!context.Connection().SelectObjects(
          &rows,
          onlyCom ? payers
                  : Sql("SELECT k.tag, 0, MIN(h.inv_id), e.email_id, e.email_address FROM %1 k "
                        "STRAIGHT_JOIN inv_main_header h ON %2 AND h.location_id > 0 "
                        "STRAIGHT_JOIN email e ON e.location_id = h.location_id GROUP BY k.tag, e.email_id, e.email_address "
                        "UNION ALL %3 ORDER BY 1, 2, 3, 4",
                        {table, OfPayersInvoice(), payers}),
          RowClass<TAncientDataObject>()))
    return false;
  // The invoice's place, whose address (0 a contract's, 1 the payer's), the
  // contract's first row, the address's row, the address.
  enum : int { kTag = 0, kOwnerKind, kFirstRow, kAddressRow, kAddress, kCount };
  std::vector<QStringList> values(invoices.size());
  for (const auto& row : rows) values[size_t(IntAt(row.get(), kTag))] << TextAt(row.get(), kAddress);
  for (size_t k = 0; k < invoices.size(); ++k) CollectValues(values[k], true, lists[k], !onlyCom);
  return true;
}

// Each invoice's portal login: that of the contract of the first of its rows
// that is live (empty when none is).
bool ReadPortalLogins(const TDataContext& context, const std::vector<TPayersInvoice>& invoices,
                      std::vector<QPair<QString, QString>>& logins) {
  logins.assign(invoices.size(), {});
  if (invoices.empty()) return true;
  TRowList rows;
  if (!context.Connection().SelectObjects(
          &rows,
          Sql("SELECT k.tag, l.username, l.password FROM %1 k STRAIGHT_JOIN inv_main_header h "
              "ON %2 AND h.storno = 0 AND h.stornozott = 0 AND h.korrekcios = 0 "
              "STRAIGHT_JOIN locations l ON l.location_id = h.location_id ORDER BY k.tag, h.inv_id",
              {PayersInvoiceRows(invoices), OfPayersInvoice()}),
          RowClass<TAncientDataObject>()))
    return false;
  enum : int { kTag = 0, kLogin, kPassword, kCount };
  std::vector<bool> found(invoices.size(), false);
  for (const auto& row : rows) {
    const size_t k = size_t(IntAt(row.get(), kTag));
    if (found[k]) continue;
    found[k] = true;
    logins[k] = {TextAt(row.get(), kLogin), TextAt(row.get(), kPassword)};
  }
  return true;
}

}  // namespace

QString EInvoiceToken(int year, int serial, const QString& login, const QString& password) {
  const QString head = QString::number(year) + u',' + QString::number(serial) + u',';
  return Base64EncodeText(head + MD5Print(MD5String(head + login + u',' + password)));
}

QString FillMailTemplate(const QString& text, const QList<QPair<QString, QString>>& values) {
  QString source = text;
  source.replace(QStringLiteral("\r\n"), QStringLiteral("<br/>")).replace(u'\n', QStringLiteral("<br/>"));
  QString out;
  out.reserve(source.size());
  for (qsizetype i = 0; i < source.size();) {
    const QPair<QString, QString>* hit = nullptr;
    if (source[i] == u'[')
      for (const auto& v : values)
        if (QStringView(source).mid(i).startsWith(v.first)) {
          hit = &v;
          break;
        }
    if (hit) {
      out += hit->second;
      i += hit->first.size();
    } else {
      out += source[i++];
    }
  }
  return EncodeDoubleAcute(out);
}

bool TMailQueue::QueueMail(const TErrorReport& report) {
  TTransaction transaction(Connection());
  if (!transaction.Ok()) return false;
  // A message of one row is whole as it is written: marked for sending at
  // once, it needs no answer (inside a run it goes with the next statement).
  if (report.AttachmentCount() == 0)
    return ExecuteLater(Sql("INSERT INTO email_outbox (email_to, email_from, subject, text, type, status) "
                            "VALUES (%1, %2, %3, %4, %5, 'send')",
                            {SqlText(report.FRecipients), SqlText(report.FSender), SqlText(report.FSubject),
                             SqlText(report.FBody), SqlText(report.FType)})) &&
           transaction.Commit();
  const int id = InsertGetId(Sql("INSERT INTO email_outbox (email_to, email_from, subject, text, type) "
                                 "VALUES (%1, %2, %3, %4, %5)",
                                 {SqlText(report.FRecipients), SqlText(report.FSender), SqlText(report.FSubject),
                                  SqlText(report.FBody), SqlText(report.FType)}),
                             TSql());
  if (id <= 0) return false;
  for (int i = 0; i < report.AttachmentCount(); ++i)
    if (!ExecuteLater(Sql("INSERT INTO email_outbox_attachment (outbox_id, filename, type, data) "
                          "VALUES (%1, %2, %3, %4)",
                          {id, SqlText(report.GetAttachmentName(i)), SqlText(report.GetAttachmentType(i)),
                           SqlText(report.GetAttachmentData(i))})))
      return false;
  return ExecuteLater(Sql("UPDATE email_outbox SET status = 'send' WHERE id = %1", {id})) && transaction.Commit();
}

bool TMailQueue::GetDefaultSender(QString& address) {
  TRowList rows;
  const bool ran = QueryList(&rows, TSql("SELECT param_value FROM settings WHERE param_name = 'default_email'"));
  address =
      ran && !rows.empty() ? TextAt(rows.front().get(), kOnlyColumn) : FContext.Config().FallbackSenderAddress();
  return ran;
}

bool TMailQueue::GetUserEmail(QString& address) {
  TRowList rows;
  if (!QueryList(&rows, Sql("SELECT email FROM users WHERE user_id = %1", {Settings().UserId()}))) return false;
  if (rows.empty()) return GetDefaultSender(address);
  address = TextAt(rows.front().get(), kOnlyColumn);
  return true;
}

bool TMailQueue::LoadInvoiceEmails(int payerId, int serial, int year, QStringList& list) {
  list.clear();
  std::vector<QStringList> lists;
  if (!ReadInvoiceRecipients(FContext, {{payerId, serial, year, 0}},
                             Settings().GetSetting(QStringLiteral("EmailOnlyComEmail")).AsBoolean(), lists))
    return false;
  list = lists.front();
  return true;
}

bool TMailQueue::LoadInvoiceEmailsOf(int payerId, int locationId, QStringList& list) {
  list.clear();
  if (locationId <= 0 || Settings().GetSetting(QStringLiteral("EmailOnlyComEmail")).AsBoolean())
    return CollectAddresses(FContext, ComEmailOf(payerId), true, list);
  // Every payment notice of a run reads this: the duplicates are dropped
  // here rather than in a temporary table of the server's.
  return CollectAddresses(FContext,
                          Sql("SELECT email_address FROM email WHERE location_id = %1 UNION ALL %2",
                              {locationId, ComEmailOf(payerId)}),
                          true, list, true);
}

bool TMailQueue::LoadInvoiceEmailsOfMany(const QList<QPair<int, int>>& payerLocations,
                                         QHash<QPair<int, int>, QStringList>& lists) {
  lists.clear();
  if (payerLocations.isEmpty()) return true;
  const bool onlyCom = Settings().GetSetting(QStringLiteral("EmailOnlyComEmail")).AsBoolean();
  QList<int> payers, locations;
  for (const auto& [payer, location] : payerLocations) {
    payers << payer;
    if (location > 0 && !onlyCom) locations << location;
  }
  // Each contract's rows in the order its own read gives them, then the payer's.
  const TSql com = Sql("SELECT 1, id, com_email FROM clients WHERE id IN (%1)", {SqlIntList(payers)});
  TRowList rows;
  if (!QueryList(&rows, locations.isEmpty()
                            ? com
                            : Sql("SELECT 0, location_id, email_address FROM email WHERE location_id IN (%1) "
                                  "UNION ALL %2",
                                  {SqlIntList(locations), com})))
    return false;
  // The columns of both statements: whose address (0 a contract's, 1 a payer's), its id, the address.
  enum : int { kOwnerKind = 0, kOwnerId, kAddress, kCount };
  QHash<int, QStringList> ofLocation, ofPayer;
  for (const auto& row : rows)
    (IntAt(row.get(), kOwnerKind) == 0 ? ofLocation : ofPayer)[IntAt(row.get(), kOwnerId)]
        << TextAt(row.get(), kAddress);
  for (const auto& pair : payerLocations) {
    const bool own = pair.second <= 0 || onlyCom;
    QStringList& list = lists[pair];
    list.clear();
    CollectValues((own ? QStringList() : ofLocation.value(pair.second)) + ofPayer.value(pair.first), true, list,
                  !own);
  }
  return true;
}

bool TMailQueue::LoadLocationEmails(int clientId, int locationId, QStringList& list) {
  list.clear();
  if (Settings().GetSetting(QStringLiteral("EmailOnlyComEmail")).AsBoolean())
    return CollectAddresses(FContext, ComEmailOf(clientId), false, list);
  return CollectAddresses(
      FContext, Sql("SELECT email_address FROM email WHERE location_id = %1 UNION %2", {locationId, ComEmailOf(clientId)}),
      false, list);
}

bool TMailQueue::LoadClientEmails(int clientId, QStringList& list) {
  list.clear();
  return CollectAddresses(FContext,
                          Sql("SELECT e.email_address FROM email e JOIN locations l ON l.location_id = e.location_id "
                              "WHERE l.client_id = %1 UNION %2",
                              {clientId, ComEmailOf(clientId)}),
                          false, list);
}

bool TMailQueue::LoadAdminEmails(QStringList& list) {
  list.clear();
  return CollectAddresses(FContext,
                          TSql("SELECT u.email FROM users u JOIN groups g ON g.group_id = u.group_id "
                               "WHERE u.status = 'active' AND LOWER(g.group_rights) LIKE '%x%'"),
                          false, list);
}

bool TMailQueue::SetClientEmail(int clientId, const QString& address) {
  return Execute(Sql("UPDATE clients SET com_email = %1 WHERE id = %2", {SqlText(address), clientId}));
}

bool TMailQueue::GetPortalLogin(int year, int serial, int payerId, QString& login, QString& password) {
  login.clear();
  password.clear();
  std::vector<QPair<QString, QString>> logins;
  if (!ReadPortalLogins(FContext, {{payerId, serial, year, 0}}, logins)) return false;
  login = logins.front().first;
  password = logins.front().second;
  return true;
}

bool TMailQueue::SendEInvoiceNotice(int payerId, int serial, int year, int sum, int amountToSettle,
                                    const QDate& issueDate, const QDate& dueDate) {
  return SendEInvoiceNotices({{payerId, serial, year, sum, amountToSettle, issueDate, dueDate, 0, std::nullopt}});
}

bool TMailQueue::SendEInvoiceNotices(const std::vector<TEInvoiceNotice>& notices) {
  if (notices.empty()) return true;
  const bool onlyCom = Settings().GetSetting(QStringLiteral("EmailOnlyComEmail")).AsBoolean();
  std::vector<TPayersInvoice> invoices;
  invoices.reserve(notices.size());
  for (const TEInvoiceNotice& n : notices) invoices.push_back({n.payerId, n.serial, n.year, n.invoiceId});
  std::vector<QStringList> recipientLists;
  std::vector<QPair<QString, QString>> logins;
  const bool recipientsRead = ReadInvoiceRecipients(FContext, invoices, onlyCom, recipientLists);
  const bool loginsRead = ReadPortalLogins(FContext, invoices, logins);
  const TNoticeSettings settings = ReadNoticeSettings(FContext);
  for (size_t k = 0; k < notices.size(); ++k) {
    const TEInvoiceNotice& n = notices[k];
    const QStringList& recipients = recipientLists[k];
    if (!recipientsRead) Log(QStringLiteral("HIBA: a távszámla címzettjei nem olvashatók"));
    if (!loginsRead) Log(QStringLiteral("HIBA: a távszámla belépési adatai nem olvashatók"));
    TNoticeData data;
    data.number = YearSerialText(n.year, n.serial);
    data.sum = n.sum;
    data.toSettle = n.amountToSettle;
    // Unread, the notice would tell the customer a balance of 0 Ft: the
    // invoice it belongs to is not issued either.
    int balance = n.balance.value_or(0);
    if (!n.balance && !Folyoszamlak::ReadBalance(Connection(), n.payerId, balance)) {
      Connection().NoteError(QStringLiteral("HIBA: a távszámla értesítőjének egyenlege nem olvasható"));
      return false;
    }
    data.balance = balance;
    data.issue = n.issueDate;
    data.due = n.dueDate;
    data.link = PortalLink(n.year, n.serial, logins[k].first, logins[k].second);
    if (!QueueNotice(*this, FContext, settings, recipients.join(u','),
                     QStringLiteral("Távszámla kiállítva (") + data.number + QStringLiteral(")"), data))
      return false;
  }
  return true;
}

bool TMailQueue::SendEInvoiceTestMail() {
  TNoticeData data;
  data.number = YearSerialText(2014, 1);
  data.sum = data.toSettle = 11111;
  data.balance = 12345;
  data.issue = data.due = FContext.Today();
  data.link = PortalLink(kSampleYear, kSampleSerial, kSampleLogin, kSamplePassword);
  return QueueNotice(*this, FContext, ReadNoticeSettings(FContext), FContext.Config().MakerTestAddress(),
                     QStringLiteral("Távszámla kiállítva (2014/000001) - teszt"), data);
}

}  // namespace ledvik
