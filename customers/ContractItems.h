#pragma once
// The contracts page's two item tabs: "Többletszolgáltatások" (TabSheet2:
// the catalogue of extra services with its editor, and the contract's
// recurring services with their counts) and "Egyszeri tételek" (TabSheet4:
// the contract's one-off items). They share the catalogues read for them.
// Every action writes at once; a write that fails is shown with its reason,
// and the lists are read again either way, so they show what was stored.
#include <QObject>
#include <QPoint>

#include <functional>
#include <memory>
#include <optional>

#include "core/db/MySQLConnection.h"
#include "data/Tetelek.h"
#include "ui/DragObjects.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class QWidget;

namespace ledvik {

class TAddItemOnceForm;
class TContractPage;
class TMySQLHandler;
class TPartnersForm;

class TContractItems : public QObject {
  Q_OBJECT
 public:
  // The two tabs are added to tabs; the owner deletes it before them.
  TContractItems(TPartnersForm& form, TContractPage& page, TMySQLHandler& handler, QTabWidget* tabs);

  void LoadExtraItemCatalogue();
  void LoadContractExtraServices();
  void LoadPendingOneOffItems();
  void lbItemsClick();
  void btnSaveClick();
  void pmNewTetelClick();
  void pmDelTetelClick();
  void AddExtraServiceToContract(int itemId);
  void btnIncClick();
  void btnDecClick();
  void btnRemoveClick();
  void btnDeleteItemOnceClick();
  void btnAddItemOnceClick();
  void tItemsControlHandlerTimer();
  void tEgyszeriTetelekTimer();
  // The payload of a drag from the catalogue: its selected item; none without a selection.
  std::optional<TMyDragObject> lbItemsStartDrag() const;
  // Answers the one-off dialog (tests replace it); null: not confirmed.
  std::function<bool(TAddItemOnceForm& dialog)> FRunItemOnceDialog;

  QWidget* TabSheet2;
  QListWidget* lbItems = nullptr;
  QAction* pmNewTetel;
  QAction* pmDelTetel;
  QLineEdit* edName; QLabel* lName;
  QLineEdit* edPrice; QLabel* lPrice;
  QSpinBox* edAFA; QLabel* lAFA;
  QLineEdit* edKod; QLabel* lKod;
  QLineEdit* edMertekegyseg; QLabel* lMertekegyseg;
  QComboBox* cbFokonyviKod;
  QPlainTextEdit* meTetelComment;
  QPushButton* btnSave;
  QPushButton* btnItemCancel;
  QPushButton* btnAddToList;
  QListWidget* lbInvItems = nullptr;
  QPushButton* btnInc;
  QPushButton* btnDec;
  QPushButton* btnRemove;
  QTimer* tItemsControlHandler;
  QWidget* TabSheet4;
  QListWidget* lbItemsOnce;
  QLabel* lEgyszeriName;
  QLabel* lEgyszeriKod;
  QLabel* lEgyszeriPrice;
  QLabel* lEgyszeriAFA;
  QLabel* lEgyszeriComment;
  QPushButton* btnDeleteItemOnce;
  QPushButton* btnAddItemOnce;
  QTimer* tEgyszeriTetelek;

 protected:
  // The catalogue drag and the drop on the contract's services, the Delete key there.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A write of the item tabs that failed: what and the connection's reason.
  void ShowFailedItemWrite(const QString& what);
  int SelectedItemId(const QListWidget* list) const;
  void SelectItem(QListWidget* list, int itemId);
  // +1, -1 or off for the selected service of the contract, the lists read again.
  using TServiceChange = bool (Tetelek::*)(int locationId, int itemId);
  void ChangeContractService(TServiceChange change, bool keepSelection);

  TPartnersForm& FForm;
  TContractPage& FPage;
  TMySQLHandler& FHandler;
  std::unique_ptr<TMySQLDataSet> FCatalogue;
  std::unique_ptr<TMySQLDataSet> FOneOffCatalogue;
  bool FItemEdited = false;
  bool FItemLoading = false;
  bool FItemDragTracking = false;
  QPoint FItemDragStart;
};

}  // namespace ledvik
