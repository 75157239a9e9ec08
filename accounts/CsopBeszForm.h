#pragma once
// "Csoportos beszedési megbízások": the group direct-debit batches with their
// items and states, and the bank order file of selected batches written again
// (every item not yet collected, or only those the bank's answer marked for
// re-submission). Batches that are fully paid are hidden until asked for.
// An item row takes the focus, and its double click opens the account at the
// item's invoice; the export works on the selected batch rows only. Nothing
// is written to the database; the order files are the data handler's. One
// instance (CsopBeszForm()).
#include <QColor>
#include <QDate>
#include <QFont>
#include <QString>

#include <functional>
#include <vector>

#include "data/payments/CollectionBatches.h"
#include "ui/NormalForm.h"
#include "ui/models/RowTableModel.h"
#include "ui/models/RowTableProxy.h"

class QCheckBox;
class QModelIndex;
class QPushButton;
class QTreeView;

namespace ledvik {

class TMySQLHandler;

// The row texts of a batch and of an item.
QString BatchRowText(const TCsoportosBefizGRP& batch);
QString BatchItemText(const TCsoportosBefizItem& item);

// A row's state colour: 0 window text, 1 green, 2 red, 3 grey; and its weight.
struct TRowStyle {
  int colour = 0;
  bool bold = false;
};
TRowStyle BatchRowStyle(const TCsoportosBefizGRP& batch);
TRowStyle BatchItemStyle(const TCsoportosBefizItem& item);

class TCsopBeszForm : public TAncientNormalForm {
  Q_OBJECT
 public:
  explicit TCsopBeszForm(TMySQLHandler& handler, QWidget* parent = nullptr);
  ~TCsopBeszForm() override;

  void LoadBatches();
  void chkShowKiegyenlitettClick() { LoadBatches(); }
  // reSubmittedOnly: "Exportálás: Újrafeladottak" (mode 2), else mode 0.
  void btnExportAllClick(bool reSubmittedOnly);
  void vstListHeaderClick(int column);
  void vstListDblClick(const QModelIndex& node);

  // The batch of a top-level node of the list, the item of a child node (null otherwise).
  TCsoportosBefizGRP* BatchOf(const QModelIndex& node) const;
  TCsoportosBefizItem* ItemOf(const QModelIndex& node) const;

  TCollectionBatchList FBatches;
  bool FDescending = true;

  // The save dialog: the chosen path from the proposed one and the filter
  // index, empty when cancelled (tests stand in).
  std::function<QString(const QString& proposed, int filterIndex)> FChooseFile;
  std::function<void(int, int, const QDate&)> FLocateInvoice;

  QCheckBox* chkShowKiegyenlitett;
  QTreeView* vstList;
  QPushButton* btnExportBuggedOnly;
  QPushButton* btnExportAll;

 protected:
  void FormShow() override;

 private:
  void Sort();
  QVariant RowLook(const TObjectRow& row, int role) const;
  TMySQLHandler& FHandler;
  TRowTableModel FModel;
  TRowTableProxy FProxy{&FModel};
  QString FInitialDir;
};

TCsopBeszForm* CsopBeszForm();

}  // namespace ledvik
