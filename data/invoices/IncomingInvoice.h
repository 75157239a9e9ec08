#pragma once
// Invoices received from suppliers: recording one with its lines, the stock
// they bring and, for a cash invoice, its pay-out ("K") voucher; the list,
// payments, approval and deletion; the suppliers' master data; and the
// documents of an invoice, whose bytes the server agent stores on the
// database server (in local mode the program keeps them in the data folder,
// data/LocalDocuments.h) while the database keeps their paths and links; an
// upload that fails leaves no file row behind and says why.
// Everything that books money runs in one transaction and answers false with
// nothing left behind when any of it fails (LastError() says why); a K serial
// is drawn inside that transaction under the counter's row lock. A document
// whose file extension could change its server path is refused.
#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QString>

#include "core/net/TAgentClient.h"
#include "data/DataContext.h"

class QObject;

namespace ledvik {

class TCachedInvoice;
class TCashReceipts;
class TClientData;

// A document of an incoming invoice as the invoice window lists it.
class TIncomingDocument {
 public:
  virtual ~TIncomingDocument() = default;
  int FLinkId = 0;     // inv_files_bejovo.id; 0 before the first upload
  int FInvoiceId = 0;  // the incoming invoice (inv_files_bejovo.inv_id)
  int FFileId = 0;     // core_files.file_id; 0 while not stored
  QString FCaption;    // inv_files_bejovo.comment
  QString FInvoiceNumber;  // the supplier's invoice number
};
// A scanned page (stored as JPEG) and any other document file.
class TPicObj : public TIncomingDocument {};
class TFileObj : public TIncomingDocument {};

using TTransferProgress = TAgentClient::ProgressHandler;

// Columns of the rows of TIncomingInvoice::LoadIncomingInvoices.
namespace incoming_col {
enum : int {
  kId = 0, kClientName, kClientAddr1, kClientAddr2, kPayMode, kIssueDate, kPerformanceDate, kDueDate, kSum,
  kNumber, kPaidIn, kSupplierId, kDocuments, kLastPaymentDate, kSupplierAccount, kSupplierTaxNumber, kApproved,
  kModifiedBy, kCreatedBy, kCreatedAt, kColumnCount
};
}

// The columns of LoadIncomingInvoiceFiles' rows.
namespace incoming_file_col {
enum : int { kLinkId = 0, kFileId = 1, kComment = 2, kInvoiceNumber = 3 };
}

// The columns of LoadIncomingInvoicePayments' rows.
namespace incoming_payment_col {
enum : int { kId = 0, kAmount = 1, kDate = 2, kComment = 3 };
}
// The columns of LoadSuppliers' and LoadSupplierByName's rows.
namespace supplier_col {
enum : int { kId = 0, kName = 1, kAccount = 2, kIban = 3, kSwift = 4, kAddress = 5 };
}

// The supplier is a client row read through TClientData::LoadClients.
// Its K serials come from TCashReceipts::NextCashOutReceiptNumber, the one
// draw of the counter that payments' pay-out vouchers share.
class TIncomingInvoice : public TDataUnit {
 public:
  TIncomingInvoice(TDataContext& context, TClientData& clients, TCashReceipts& cashReceipts)
      : TDataUnit(context), FClients(clients), FCashReceipts(cashReceipts) {}

  int NewIncomingInvoiceId();
  int NewIncomingInvoiceItemId();
  // invoice: the short layout (issue, due and performance dates, the
  // supplier's client id in column 4) with IncomingPayMode, IncomingNumber
  // and one line per item (quantity in FDays, the unit price, rate, code,
  // name, comment, unit, catalogue item). true when the invoice, its lines,
  // its stock change and (pay modes 2 and 4 unless SzolgAutoPayIn) its
  // payment and voucher were all stored; otherwise nothing is, and both ids
  // are 0. voucherId is 0 when no voucher was made.
  bool SaveIncomingInvoice(const TCachedInvoice& invoice, int& invoiceId, int& voucherId);
  // dateField 0 issue date, 1 due date; approval 0 all, 1 approved, 2 not.
  // Rows in incoming_col order (the modifier's and creator's names "N/A"
  // when there is none), by szamlaszam.
  bool LoadIncomingInvoices(TRowList* list, int dateField, const QDate& start, const QDate& end, bool all,
                            int approval);
  bool LoadIncomingInvoiceItems(TCachedInvoice& invoice, int invoiceId);
  bool IncreaseIncomingInvoicePaid(int invoiceId, int amount);
  bool LoadIncomingInvoicePayments(TRowList* list, int invoiceId);  // incoming_payment_col
  bool AddIncomingInvoicePayment(int invoiceId, int amount, const QDate& date, const QString& comment);
  // Lowers the paid amount by the payment's and deletes it, both or neither.
  bool DeleteIncomingInvoicePayment(int invoiceId, int paymentId);
  // Also true when the look-up failed: a caller that records an invoice only
  // when this says false never records one twice.
  bool IncomingInvoiceExists(const QString& number, int supplierId);
  // The first day of this month when every incoming invoice is paid.
  QDate GetOldestUnpaidIncomingInvoiceDate();
  bool ApproveIncomingInvoice(int invoiceId, int mark);
  // Header, lines, payments, document links and paid amount, all or nothing.
  bool DeleteIncomingInvoice(int invoiceId);

  // Suppliers' master data (bejovo_torzsadatok, supplier_col) of the rows
  // not deleted.
  bool LoadSuppliers(TRowList* list);
  bool LoadSupplierByName(TRowList* list, const QString& name);
  bool AddSupplier(const QString& name, const QString& account, const QString& iban, const QString& swift,
                   const QString& address);
  bool DeleteSupplier(const QString& name);  // marks one row of that name
  bool SetExtraItemPurchasePrice(int itemId, int price);

  // The pay-out voucher of the incoming invoice invoiceId over amount, with
  // its print row; voucherId 0 and true when SzolgNoPB switches vouchers off.
  // false, with nothing written, when the invoice is missing or no serial
  // could be drawn.
  bool CreateIncomingInvoiceCashReceipt(int invoiceId, int& voucherId, int amount);

  // Documents: "/ftp/ledvik_files/" + upload month "YYYYMM" + "/" + file id +
  // extension. An upload that fails (a refused extension, a statement, the
  // transfer) answers false and links nothing; a stored file keeps its id
  // and path when uploaded again.
  bool LoadIncomingInvoiceFiles(TRowList* list, int invoiceId);  // incoming_file_col
  bool GetStoredFilePath(int fileId, QString& path);
  bool UploadIncomingInvoiceFile(TFileObj& file, const QString& localFileName, const TTransferProgress& progress,
                                 QObject* owner);
  bool UploadIncomingInvoiceScan(TPicObj& picture, const QImage& image, const TTransferProgress& progress,
                                 QObject* owner);
  bool DownloadStoredFile(int fileId, QObject* owner, const TTransferProgress& progress, QByteArray& content);
  // false (target untouched) when the fetch brought nothing that reads as JPEG.
  bool DownloadStoredScanToPicture(int fileId, QObject* owner, const TTransferProgress& progress, QImage& target);
  // A null image when the fetch brought nothing that reads as JPEG.
  QImage DownloadStoredScanAsJpeg(int fileId, QObject* owner, const TTransferProgress& progress);
  bool LinkFileToIncomingInvoice(const TIncomingDocument& document);
  bool DeleteIncomingInvoiceFile(const TIncomingDocument& document);  // marks its link deleted

 private:
  bool StoreDocument(TIncomingDocument& document, const QByteArray& content, const QString& extension,
                     const TTransferProgress& progress, QObject* owner);
  // The document's one live link: its earlier links replaced (none for a
  // file row made by this upload) by a new one, whose id FLinkId takes.
  bool LinkDocument(TIncomingDocument& document, bool newRow);

  TClientData& FClients;
  TCashReceipts& FCashReceipts;
};

// The extension a document's server path gets from the local file's suffix
// (the text after the last "." of its name): "." + suffix when it is 1 to 8
// of [A-Za-z0-9], empty for none; false for any other suffix.
bool DocumentExtension(const QString& suffix, QString& extension);

}  // namespace ledvik
