#pragma once
// The e-mail account of a contract as the partners window edits it, the
// folder its mail lives in, and the contract state a debtor restriction sets.
#include <QString>

namespace ledvik {

class TEmailObj {
 public:
  int FId = 0;  // email.email_id; set by AddMailbox
  QString FAddress;
  QString FPassword;
  QString FComment;
  QString FForward;  // aliases.rcpt of the address; empty: no forwarding
  bool FActive = true;
};

// domain + "/" + local part + "/Maildir". Only an address with exactly one
// "@", both parts filled and no "/", "\" or ".." gives a folder; false else.
bool MailboxDir(const QString& address, QString& dir);

// The status of notice_outdate_todo: 1 "notice2", 2 "notice", 3 "disabled";
// any other mode names none (empty).
QString RestrictionStatus(int mode);

}  // namespace ledvik
