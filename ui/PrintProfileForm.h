#pragma once
// The cheque print positions a cheque invoice or statement prints with: the
// stored default offsets, or a named profile (TCsekkPrintProfile) the
// operator picks in the small chooser "Pozíció profilok". A run of prints
// asks at most once: the first print passes -1, later ones the answer.
#include <QDialog>

#include "platform/report/ReportTemplate.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace ledvik {

class TPrintProfileForm : public QDialog {
  Q_OBJECT
 public:
  explicit TPrintProfileForm(QWidget* parent = nullptr);

  // Closes with OK when an entry is chosen, else warns.
  void btnProfileSelectClick();

  QLabel* lblText;
  QComboBox* cbProfiles;
  QPushButton* btnDefaultProfile;
  QPushButton* btnProfileSelect;
};

// Moves the report's cheque objects (ShiftInvoiceLayout) by the defaults or
// by a profile and answers the profile number used (0: the defaults). With
// no profiles, another pay mode than 1 or useDefaults: the defaults. Else
// profileIndex above 0 takes that profile without asking (a number past the
// list: the defaults), 0 the defaults, below 0 shows the chooser (Cancel or
// "Alapértelmezett": the defaults).
int ApplyCsekkPrintProfile(report::ReportTemplate& report, int payMode, bool useDefaults, int profileIndex);

}  // namespace ledvik
