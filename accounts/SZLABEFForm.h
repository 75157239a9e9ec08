#pragma once
// A small modal dialog of the current-accounts window; the caller creates,
// fills and shows it and reads its controls after OK. It writes nothing to
// the database.
#include <QDialog>

class QPushButton;
class QTableWidget;

namespace ledvik {

// An empty three-column grid the caller fills (invoice against payment).
class TSZLABEFForm : public QDialog {
  Q_OBJECT
 public:
  explicit TSZLABEFForm(QWidget* parent = nullptr);
  QTableWidget* sgData;
  QPushButton* btnClose;
};

}  // namespace ledvik
