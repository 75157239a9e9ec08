#pragma once
// The outbox and what goes into it: queueing a message with its attachments,
// the sender and recipient lookups, and the notice of a new e-invoice with
// its customer-portal link. A message is written in one transaction, its
// "send" mark last, so the mailer outside never sees half a message: a
// message row or an attachment that cannot be written leaves nothing and
// answers false. The portal login and password of a contract only ever enter
// the token's digest; they reach no log, no audit row and no operator log.
#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "data/DataContext.h"

namespace ledvik {

class TErrorReport;

class TMailQueue : public TDataUnit {
 public:
  explicit TMailQueue(TDataContext& context) : TDataUnit(context) {}

  bool QueueMail(const TErrorReport& report);

  // Setting row default_email, read each time (present but empty: empty);
  // without the row, the installation's fallback sender. false (and the
  // fallback) when the read failed.
  bool GetDefaultSender(QString& address);
  // The logged-in user's users.email, also when empty; the default sender
  // when there is no such user row.
  bool GetUserEmail(QString& address);

  // Recipients; empty values skipped. With setting EmailOnlyComEmail on only
  // the client's com_email. An invoice's addresses are those of its contract
  // (the kind-0 invoice of that payer, serial and issue year) and the payer's
  // own, each value split at ",".
  bool LoadInvoiceEmails(int payerId, int serial, int year, QStringList& list);
  // The same list for an invoice whose contract (locationId, 0 for none) is
  // known: the addresses of that contract and the payer's own.
  bool LoadInvoiceEmailsOf(int payerId, int locationId, QStringList& list);
  // LoadInvoiceEmailsOf for many (payer, contract) pairs in one statement:
  // lists receives each pair's list as the single read gives it.
  bool LoadInvoiceEmailsOfMany(const QList<QPair<int, int>>& payerLocations,
                               QHash<QPair<int, int>, QStringList>& lists);
  bool LoadLocationEmails(int clientId, int locationId, QStringList& list);
  bool LoadClientEmails(int clientId, QStringList& list);
  // Active users whose group rights hold the invoicing letter "x" or "X".
  bool LoadAdminEmails(QStringList& list);
  bool SetClientEmail(int clientId, const QString& address);

  // The portal login of the contract of the kind-0 invoice of that year and
  // serial that is neither storno, stornoed nor a correction; true when the
  // query ran (the texts stay empty without such an invoice).
  bool GetPortalLogin(int year, int serial, int payerId, QString& login, QString& password);

  // Queues the e-invoice notice of an issued invoice to the payer's addresses.
  // Only a message that cannot be queued answers false; a missing template,
  // recipient or contract login gives a message with empty values.
  bool SendEInvoiceNotice(int payerId, int serial, int year, int sum, int amountToSettle, const QDate& issueDate,
                          const QDate& dueDate);
  // The notice as the issue of its invoice knows it: the invoice's own row
  // (recipients and login come from it and rows before it; 0: every row of
  // its serial) and the payer's balance the notice tells, when known.
  struct TEInvoiceNotice {
    int payerId = 0, serial = 0, year = 0, sum = 0, amountToSettle = 0;
    QDate issueDate, dueDate;
    int invoiceId = 0;
    std::optional<int> balance;  // unknown: read when the notice is queued
  };
  // Notices queued in order, as SendEInvoiceNotice queues each, with the
  // recipients, the logins and the settings of all of them read in one
  // statement each (a batch of issues queues its notices before its commit).
  bool SendEInvoiceNotices(const std::vector<TEInvoiceNotice>& notices);
  // The same notice from sample data, to the maker's test address.
  bool SendEInvoiceTestMail();
};

// The portal's e-invoice token: Base64 of year,serial,D where D is the
// upper-case hex MD5 of year,serial,login,password (the portal checks it).
QString EInvoiceToken(int year, int serial, const QString& login, const QString& password);

// A mail template filled: every line break made "<br/>" first, then each
// "[name]" of values replaced at all its places in one pass (a value is never
// scanned again), then ő, ű, Ő, Ű written as character references.
QString FillMailTemplate(const QString& text, const QList<QPair<QString, QString>>& values);

}  // namespace ledvik
