#pragma once
// The e-invoice notice text the settings table keeps (tavszamla_text). A unit
// of the data handler (h.NoticeText()).
#include <QString>

#include "data/DataContext.h"

namespace ledvik {

class TNoticeText : public TDataUnit {
 public:
  explicit TNoticeText(TDataContext& context) : TDataUnit(context) {}

  // The stored text as it stands; empty when there is none. False when the read failed.
  bool ReadStoredNoticeText(QString& text);
};

}  // namespace ledvik
