#pragma once
// A month's generation run of the automatic-invoicing window for every
// client group, driven tick by tick as its timer would (at most 500 ticks).
#include <QComboBox>
#include <QDate>
#include <QTimer>

#include "invoicing/AutoInvForm.h"

namespace ledvik::test {

inline void GenerateMonth(TAutoInvForm& form, const QDate& month) {
  form.show();
  form.cbYear->setCurrentIndex(form.cbYear->findText(QString::number(month.year())));
  form.cbMonth->setCurrentIndex(month.month() - 1);
  form.cbClientGroups->setCurrentIndex(1);
  form.btnStartClick();
  for (int t = 0; form.GenerateTimer->isActive() && t < 500; ++t) {
    form.GenerateTimer->stop();
    form.GenerateTimerTimer();
  }
}

}  // namespace ledvik::test
