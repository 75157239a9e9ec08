#pragma once
// The item window: the extra-item catalogue (changes written at once through
// Tetelek) and, with a bound cached invoice, that invoice's catalogue lines
// and special lines, changed in memory only; storing the invoice is the
// caller's work. After OK the invoice holds appended lines, removed lines
// flagged FRemoved and quantities 0 for lines to drop, and SpecialItems()
// the special lines as the window left them. A catalogue statement that
// fails leaves the list empty; both close buttons first mark catalogue items
// still named "-" deleted.
#include <QDialog>

#include <memory>
#include <vector>

#include "data/Tetelek.h"
#include "ui/models/RowTableModel.h"
#include "ui/models/RowTableProxy.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class QToolButton;
class QAction;

namespace ledvik {

class TMySQLHandler;
class TCachedInvoice;
class TInvItem;

class TInvTetelForm : public QDialog {
  Q_OBJECT
 public:
  explicit TInvTetelForm(TMySQLHandler& handler, QWidget* parent = nullptr);
  ~TInvTetelForm() override;

  // Binds the invoice (not owned): only the main company's catalogue, the
  // invoice panel, and the special panel when withSpecials.
  void SetInvoice(TCachedInvoice* invoice, bool withSpecials);
  void ShowCatalogueOnly();
  // Set before showing: a new catalogue item is made at show.
  bool StartWithNewItem = false;

  void LoadCatalogue();
  // totalsOnly: recomputes the sums and leaves the lists alone.
  void FillInvoiceLists(bool totalsOnly = false);
  void ApplyControlRules();  // the 100 ms rules, callable at once

  void NewTetelClick();
  void DelTetelClick();
  void btnSaveClick();
  void btnCancelClick();
  void btnAddToListClick();
  void DeleteSelectedInvoiceItem();
  void AddSpecial(int kind);
  void btnCloseClick();
  void btnCancelAllClick();

  // The special lines in list order, owned by the window.
  std::vector<TInvItem*> SpecialItems() const;
  int SelectedCatalogueId() const;
  TInvItem* SelectedInvoiceItem() const;
  TInvItem* SelectedSpecialItem() const;
  double NetTotal() const { return FNetTotal; }
  double GrossTotal() const { return FGrossTotal; }
  // The list name of a special kind (-1 to -7), empty for another.
  static QString SpecialKindName(int kind);
  // "%2dx %-40s [%.2f Ft/%s]" of a catalogue line.
  static QString InvoiceEntryText(const TInvItem& item);

  QGroupBox* Panel1;
  QListView* lbItems;
  QMenu* pmItems;
  QAction* pmNewTetel;
  QAction* pmDelTetel;
  QLabel *lName, *lPrice, *lAFA, *lKod, *lMertekegyseg, *lComment, *lTipus, *lDarab, *lFokonyviKod, *lNote;
  QLineEdit* edName;
  QLineEdit* edPrice;
  QLineEdit* edAFA;
  QLineEdit* edKod;
  QLineEdit* edMertekegyseg;
  QPlainTextEdit* meTetelComment;
  QCheckBox* chkTipus;
  QLineEdit* edDarab;
  QComboBox* cbFokonyviKod;
  QPushButton* btnSave;
  QPushButton* btnCancel;
  QPushButton* btnAddToList;

  QGroupBox* GroupBox2;
  QListView* lbInvItems;
  QObject* FInvItemsViewport = nullptr;  // lbInvItems's, watched by eventFilter
  QLineEdit* edPriceOnTheFly;
  QLineEdit* edAFAOnTheFly;
  QLineEdit* edMEOnTheFly;
  QSpinBox* edCountOnTheFly;
  QPlainTextEdit* meCommentOnTheFly;
  QLineEdit* edMennyStr;
  QLineEdit* edEgysStr;
  QLabel* lSum;
  QLabel* lSumBrutto;

  QGroupBox* Panel3;
  QListView* lbSpecial;
  QLineEdit* edSpecialErtek;
  QPlainTextEdit* meComment;
  QToolButton* btnAddSpecial;
  QAction *miStaticIP, *miSuspend, *miCorrection, *miBekotes, *miDiscount, *miKesedelmiDij;

  QPushButton* btnClose;
  QPushButton* btnCancelAll;
  QTimer* tControlHandler;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const TMySQLRow* CatalogueRow(int itemId) const;
  void FillCatalogueFields();
  void CatalogueFieldChanged();
  void InvoiceItemEdited();
  void InvoiceCountChanged(int count);
  void SpecialEdited();
  void ShowSpecial();
  void SelectCatalogueItem(int itemId);
  void SelectInvoiceEntry(int linkId);
  void StoreBounds();
  TInvItem* ItemByLink(int linkId) const;
  // The three lists: a row's first field is its text, its second the number
  // the window finds it by (catalogue id, line link, index into FSpecials),
  // a catalogue row's third whether it is shown bold.
  struct TTextList {
    TRowTableModel model;
    TRowTableProxy proxy{&model};
  };
  QListView* MakeList(QWidget* parent, const char* name, TTextList& list, bool sorted);
  // The number of a shown row (its second field), 0 for none.
  static int NumberOf(const QListView* list, const QModelIndex& node);
  void SetCurrentRow(QListView* list, int row);
  // Changes the focused row's text in place.
  void SetCurrentText(QListView* list, TTextList& rows, const QString& text);
  void Close(bool ok);

  TMySQLHandler& FHandler;
  TTextList FCatalogueList;
  TTextList FInvoiceList;
  TTextList FSpecialList;
  Tetelek& FTetelek;
  TCachedInvoice* FInvoice = nullptr;
  std::unique_ptr<TMySQLDataSet> FCatalogue;
  std::vector<std::unique_ptr<TInvItem>> FSpecials;
  bool FAllCompanies = true;
  bool FChanged = false;
  bool FLoading = false;
  TInvItem* FShownItem = nullptr;
  double FNetTotal = 0;
  double FGrossTotal = 0;
  bool FClosing = false;
};

}  // namespace ledvik
