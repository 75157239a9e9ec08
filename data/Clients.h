#pragma once
// The editable fields of a client, a contract and their billing rows as the
// partners window hands them to the data handler, and the words Nodrel stores
// for client kinds and states. Plain values: the handler puts every text in
// through the statement builder and writes dates with four-digit years.
#include <QDate>
#include <QString>

namespace ledvik {

// Client kind 1 is "company", any other "person".
QString ClientTypeWord(int clientType);
// 0 "active", 1 "deleted", 3 "not_installable", any other "new".
QString ClientStatusWord(int clientStatus);

// The columns of a clients row (supplier rows use all but bankAccountExt and pid).
struct TClientFields {
  int clientType = 0;
  QString name;
  QString mname;
  QString birthplace;
  QDate birthdate;
  QString address;
  int cityId = 0;
  QString phone;
  QString comPhone;
  QString comEmail;
  QString comContact;
  QString taxNr;
  QString comment;
  int clientStatus = 2;
  QString icNo;
  QString maidenName;
  QString bankAccountNumber;
  QString bankAccountExt;
  int pid = 0;
};

// The client's billing row (inv_locations, one per client).
struct TClientBilling {
  int postAddr = 0;
  QString name;
  QString addr1;
  QString addr2;
  int paymode = -1;
  int mergeInv = 0;
  int payTerm = 0;
  int payRateMonth = 1;
  QString zipcode;
  int szolgIdo = 1;
  int voipDetailsLevel = 0;
  int fedlap = 0;
  QString extraComment;
};

// What the contract page may change of a locations row; the network columns
// are Nodrel's and stay out.
struct TLocationFields {
  QString address;
  int ctrDuration = 0;
  QString status;
  QDate locationDate;
  int packageId = 0;
  QString password;
  QString comment;
  QString locationNick;
  int commentOnInvoice = 0;
  int billingOmit = 0;
};

// The contract's billing row (inv_clients, one per contract).
struct TLocationBilling {
  int defrayerId = 0;
  int postInv = 0;
  int paymode = -1;
  int euPartner = 0;
  QString extraComment;
  int hideLocationInfo = 0;
};

}  // namespace ledvik
