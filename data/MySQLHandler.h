#pragma once
// The data handler: the one object through which the windows ask the database
// for domain data. Its core (queries, login, connect, application log) is
// TMySQLHandlerCore; the domain methods below are defined in data/, one file
// per domain. No method raises: each answers a boolean, or an id or count of
// -1 on failure, with the error text kept by the connection.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "core/MySQLHandlerCore.h"

namespace ledvik {

class TSystemSettings;
class TAgentClient;

// Billing model types (data/).
class TCachedInvoice;
class TInvItem;
class TInvoice;
class TBillingRun;

class TMySQLHandler : public TMySQLHandlerCore {
 public:
  explicit TMySQLHandler(TMySQLConnection* connection = nullptr, TSystemSettings* settings = nullptr);
  ~TMySQLHandler() override;

  // Administration data (restore points, news, bugs, bulk deletion).
  bool AddRestorePoint(const QString& comment);
  bool RestoreToPoint(int restorePointId);
  bool LoadRestorePoints(TRowList* list);  // datum, num, uname, comment, created, id
  bool IsRestorePointDone(int restorePointId);
  void InitReleaseNews() override;
  void InsertNews(const QString& resourceName, const QString& header, const QString& version);
  TRowList LoadNews(int userId, bool& somethingNew);  // news_id, data, header, status
  void FormatNewsList(const TRowList& list, QString& html) const;
  bool SetNewsState(bool closed, const TRowList& list);
  bool LoadBugs(TRowList* list, bool all);  // bug_id, bug_username, bug_date, bug_status, bug_msg
  int NewBug();
  bool UpdateBug(int statusCode, const QString& message, int bugId);
  bool LoadCoreFileNames(QStringList& list);
  bool DeleteAllInvoices();
  // How long a restore-point order waits for the agent (tests shorten it).
  int FRestorePointWaitMs = 60000;


  // The domain methods below are defined in data/ (one file per domain);
  // their row and model types are declared there too.
  // -- clients, contracts, cities, network lookups, restriction (data/) --
  // Clients (rows of LoadClients are TPartnerDataObject). supplier: the table
  // named by clients_table, refused unless it is a table of this database
  // with the client columns.
  bool LoadClients(TRowList* list, bool all, bool withContracts, bool supplier, const QString& searchText,
                   bool search, int clientId = 0);
  bool LoadActiveClientNames(TRowList* list);  // id, name
  int NewClient();
  // Largest pid + 1 (at least 1); given a client, the pid is stored on it
  // under a table lock, so two operators never draw the same one.
  int NextClientPid(int clientId = 0);
  bool UpdateClient(int clientId, const struct TClientFields& fields);
  bool DeleteClient(int clientId);
  bool CanDeleteClient(int clientId);
  int NewSupplierClient();
  bool SaveSupplierClient(int clientId, const TClientFields& fields);
  bool SaveClientBilling(int clientId, const struct TClientBilling& billing);
  QString FClientTable = QStringLiteral("clients");  // the current client table
  // Contracts: a change of a locations row archives the old state into
  // locations2 and is announced to the agent as "locations " + id.
  bool LoadLocations(TRowList* list, int billingFilter, const QString& searchText, bool search);
  int NewLocation(int clientId);
  bool UpdateLocation(int locationId, const struct TLocationFields& fields);
  bool ArchiveLocation(int locationId);
  bool IsLocationChangedSince(int locationId, double moment);  // moment: day number
  bool SaveLocationBilling(int locationId, const struct TLocationBilling& billing);
  bool LoadClientLocations(TRowList* list, int clientId);  // ctr_nr, status, billing_omit, location_id
  bool LoadClientLocationsForInvoice(TRowList* list, int clientId);
  bool DownloadContractPdf(int locationId, const QString& fileName);
  bool NotifyLocationChange(int locationId);
  bool FNoCommit = false;  // the "/NOCOMMIT" run mode: no change notices
  // Cities.
  bool LoadCities(TRowList* list);  // city_id, city_zip, city_name, creator's fullname
  int NewCity();
  bool UpdateCity(const QString& zip, const QString& name, int cityId);
  bool DeleteCity(int cityId);
  bool CanDeleteCity(int cityId);
  bool CityExists(const QString& name, const QString& zip);
  // Network lookups of the contract page; passwords, secrets and community
  // strings come as empty texts in their columns.
  bool LoadAntennas(TRowList* list, bool all);
  bool LoadFreeDevices(TRowList* list, int deviceId);
  bool SetDeviceStatus(int oldDeviceId, int newDeviceId);
  bool LoadIPPools(TRowList* list);         // ipp_id, ipp_name
  bool LoadStaticIPRanges(TRowList* list);  // ipp_begin, ipp_end
  bool LoadUsedIPs(TRowList* list);         // ip_address, mgmt_ip_address
  bool LoadNASList(TRowList* list, bool all);
  bool GetNASNetwork(TRowList* list, int nasId);
  bool LoadUsers(TRowList* list, bool all, bool invoicingOnly);
  // Mailboxes of a contract and their forwarding; the password stays out of the logs.
  bool LoadMailDomains(QStringList& list);
  bool LoadMailboxes(TRowList* list, int locationId);
  bool IsMailAddressTaken(const QString& address, int ownId);
  bool AddMailbox(int locationId, class TEmailObj& mailbox);
  bool UpdateMailbox(int locationId, TEmailObj& mailbox);
  bool SetMailAlias(const QString& address, const QString& forward);
  bool GetMailboxDir(const TEmailObj& mailbox, QString& dir);
  bool DeleteMailbox(int locationId, int mailboxId);
  // Discounts of a contract; each change goes into the operator log.
  bool LoadLocationDiscounts(TRowList* list, int locationId);
  bool AddLocationDiscount(int locationId, const class TDiscountItem& item);
  bool ClearLocationDiscounts(int locationId);
  bool DeleteLocationDiscount(int discountId);
  // value, type, comment, date, start, flag, end, location_id; null when none.
  std::unique_ptr<TMySQLRow> LoadDiscount(int discountId);
  // Options, grace dates, restriction and reactivation; dates as day numbers.
  bool SetLocationOption(int locationId, const QString& column, const QString& logText, const QString& value);
  bool ExtendGracePeriod(int locationId, double date);
  bool LoadOverdueLocations(TRowList* list);
  bool RestrictLocation(int locationId);
  bool LoadRestrictedLocationsWithoutDebt(TRowList* list);
  bool ReactivateLocations(const QStringList& contractNumbers);
  bool WriteSystemLog(const QString& text, int locationId, const QString& level);
  bool LoadNewsText(QString& html);
  int CountServicesUsingItem(int itemId);
  bool HidePlaceholderExtraItems();
  // -- item catalogue, contract items, export lines (data/) --
  // -- billable contracts, fee builders, invoice item pipeline (data/) --
  // Billable contracts and billing periods (data/BillableLocations.cpp); dates
  // are day numbers like FBillingMonth (0 = not set), row layouts by index in
  // data/BillableLocations.h.
  bool LoadBillableLocations(QList<int>& locations, QList<int>& pastLoyalty, int clientGroupId);
  bool IsContractBillable(int durationMonths, int locationId, double contractStart, bool& pastLoyalty);
  bool CheckBillingRange(const QString& status, int locationId, double start, double end, double contractStart);
  bool CheckBillingRangeForItem(const QString& status, int locationId, double start, double end, double contractStart, double month);
  bool CreateGenTables(int code);
  bool DropGenTables(int code);
  bool LoadInvoicedContractPeriods(TRowList& rows, bool previousMonth);
  bool IsContractInvoiced(const TRowList& rows, int locationId, const QString& contractNumber) const;
  bool LoadLocationStartDates(TRowList& rows);
  bool IsStartBeforeThisMonth(const TRowList& rows, int locationId) const;
  int GetPayRateMonths(int locationId);
  bool GetLocationBillingMode(int locationId, int& payMode, int& monthsPerInvoice, int& einvoiceMode);
  bool LoadContractDurations(QStringList& list);
  double GetLocationDate(int locationId);
  double GetLocationStartDate(int locationId);
  bool LoadInvoicedPeriods(TRowList* rows);   // location_id, szolg_start, szolg_finish
  bool LoadAllLocationsBrief(TRowList* rows);  // id, ctr_nr, name, zip, city, address, client id
  bool IsPeriodInvoiced(int locationId, double start, double end) const;
  double GetLatestInvoiceDate();
  bool IsTodayWithin(double from, double to) const;
  double GetInvoiceIssueDate(int invoiceId);
  // The run the billing methods work in (data/BillingRun.h): its clock,
  // random source, log sink and failures; null outside a run.
  TBillingRun* FBillingRun = nullptr;
  double BillingNow() const;
  void BillingLog(const QString& text) const;
  // Fee, discount and extra-item builders (data/ItemBuilders.cpp).
  void AddReconnectFeeItems(TCachedInvoice& invoice, int count);
  void AddReminderFeeItems(TCachedInvoice& invoice, int count);
  void AddReminderFeeItem(TCachedInvoice& invoice);
  void AddStaticIPItem(TCachedInvoice& invoice);
  bool LocationHasPaidStaticIP(int locationId);
  bool IsPaidStaticIP(const QString& ipAddress);
  void AddExtraServiceItems(TCachedInvoice& invoice);
  void AddOneOffItems(TCachedInvoice& invoice);
  void AddLateFeeItems(TCachedInvoice& invoice);
  void ApplyDiscounts(TCachedInvoice& invoice, bool multiMonth);
  void AddPaymentModeItems(TCachedInvoice& invoice, int payMode, bool standardVat, bool fractionalMonths, int monthsPerInvoice, int einvoiceMode);
  void AddModeItem(TCachedInvoice& invoice, int flag, bool percent, int vatRate, double packagePrice, double months, double amount);
  bool IsModeItemOnce(int flag) const;
  void LimitModeDiscountItems(TCachedInvoice& invoice);
  bool IsDiscountOnceItem(int extraItemId) const;
  void LoadModeItemIds();
  void AddInstallFeeItem(TCachedInvoice& invoice);
  std::unique_ptr<TInvItem> GetInstallFeeItem(int packageId);
  bool IsFirstInvoice(int locationId);
  double GetExtraItemPrice(int extraItemId);
  double GetPackagePrice(int packageId);
  int GetInvoicePackageId(int invoiceId, int defaultPackage, int locationId);
  // The invoice item pipeline (data/ItemPipeline.cpp).
  bool BuildCachedInvoice(std::unique_ptr<TCachedInvoice>& invoice, int locationId, bool installation);
  bool BuildPeriodItems(TCachedInvoice& invoice, int& reconnections, bool installation, int& reminders);
  void AddStartPeriodItem(TCachedInvoice& invoice);
  void ApplyPackageDiscount(TInvItem& item, int locationId);
  bool GetPackageDiscount(int packageId, int& months, int& rate);
  bool IsFirstPackageInvoice(int locationId);
  bool GetLastInvoicedPrice(int locationId, double& price, double month, int& packageId, QString& status);
  bool AdjustOverlappingPeriods(TCachedInvoice& invoice);
  void AddUnbilledPeriodItem(TCachedInvoice& invoice);
  bool MergeItems(TCachedInvoice* invoice);
  bool MergeInvoicesOfPayers(std::vector<std::unique_ptr<TCachedInvoice>>& invoices);
  bool MergeCachedInvoices(std::vector<std::unique_ptr<TCachedInvoice>>& invoices, const QList<int>& locations);
  bool RecalcCachedInvoiceServiceDate(int cacheId);
  bool ClearEuPartnerVat(int cacheId);
  bool UpdateInvoiceServicePeriod(int invoiceId);
  bool LoadIssuerCompany(TInvoice& invoice);
  bool ChangeVatRate(int oldRate, int newRate);
  // -- issued-invoice records, invoice cache, numbering (data/) --
  // Invoice cache (data/InvoiceCache.cpp). A stored invoice is written in one
  // transaction, which also takes the marks of the late fees and one-off
  // items its lines bill; a failed store leaves nothing and answers newId 0.
  // Loading costs three statements for any number of invoices and answers
  // false when one of them fails; userId below 1 = all.
  bool SaveCachedInvoice(const TCachedInvoice& invoice, int& newId, int einvoiceMode = -1);
  bool LoadCachedInvoices(std::vector<std::unique_ptr<TCachedInvoice>>& list, int userId);
  std::unique_ptr<TCachedInvoice> FindCachedInvoice(int cacheId);
  bool LoadCachedInvoiceItems(TCachedInvoice& invoice);
  bool DeleteCachedInvoice(int cacheId);      // after finalisation: header and lines
  bool DeleteCachedInvoiceFull(int cacheId);  // from the preview: releases what its lines took; all or nothing
  bool ClearInvoiceCache(int userId);         // 0 = every user's
  bool CopyInvoiceToCache(int invoiceId, int& newCacheId);  // a cached copy dated today
  bool LoadCachedInvoicesWhere(std::vector<std::unique_ptr<TCachedInvoice>>& list, const TSql& where);
  // Finalisation control (data/Finalisation.cpp). The semaphore is the settings
  // row semafor_finalyzeIsActive (999 switches it off); serials are drawn
  // under table locks (core/db/LockedCounter.h), -1 when none could be drawn.
  int CheckTaxNumber(int clientId);  // 1 may be invoiced, 0 not
  bool LoadBillingOmitLocations(TRowList* list);       // client name, contract number, user name
  bool LoadCompaniesWithoutTaxNumber(TRowList* list);  // the same columns
  bool LoadPreRunList(TRowList* list, const QString& condition);
  bool SavePreparedList(const QList<int>& cacheIds);
  bool ClearPreparedList();
  bool LoadPreparedInvoices(QList<int>& ids, int userId);  // 0 = all users
  void CollectPreparedIds(TRowList& rows, QList<int>& ids);
  bool SetFinalizeFlag();
  bool IsFinalizeIdle();
  bool ClearFinalizeFlag();
  bool SetFinalizeFlagTo(const char* value);
  int NextInvoiceNumber(int companyId);  // 0 = the own company's counter
  // Rows: id, copies left, print_max, client name, year, serial, city, address line 2.
  bool LoadPrintQueue(TRowList* list, bool reprint, int sortKind, int userId, int limit);
  bool DeleteAutoprint(int documentId);
  bool DownloadTextExport(const QString& kind, const QString& localFile);  // "normal" or "csekk"
  int FTextExportWaitMs = 60000;
  // Issued invoices and print bookkeeping (data/IssuedInvoices.cpp). kind of
  // LoadClientInvoices: 0 all, 1 not fully paid, 2 last 6 months, 3 last 12.
  bool LoadInvoice(TInvoice& invoice, int invoiceId);
  bool LoadInvoiceItems(TInvoice& invoice);
  bool LoadClientInvoices(std::vector<std::unique_ptr<TInvoice>>& list, int payerId, int kind);
  bool IncrementInvoicePrintCount(TInvoice& invoice);
  bool CheckPrintCount(const TInvoice& invoice, int expected);
  bool IsInvoiceCorrected(int serial, int year);
  bool SetCoverSheetPrinted(const TInvoice& invoice);
  bool FindInvoiceId(int serial, int year, int& id);
  bool GetReceiptContractNumber(int documentId, QString& text);
  int GetDaysSinceServiceDate(int serial, int year);

  double FBillingMonth = 0;
  int FLastCashReceiptId = 0;
  int FRestorePointScheme = 1;
  std::unique_ptr<TMySQLDataSet> FOnceModeItemIds;

};

// Status texts of the bug list: 1 "working", 2 "finished", 3 "failed", else "noticed".
QString BugStatusName(int statusCode);

// The release-note versions "8.0" .. "8.46" in order.
const QStringList& ReleaseNoteVersions();

// The main window's handler, registered at start-up; null before that.
TMySQLHandler* SharedHandler();
void SetSharedHandler(TMySQLHandler* handler);


}  // namespace ledvik
