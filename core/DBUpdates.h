#pragma once
// Keeps the shared database at this program's version. ApplyAll, run once per
// connection right after it opens, re-creates the reporting views, applies the
// numbered schema steps this database has not seen (each marked in settings as
// "ledvik_sql_" + number before its statements run, so it runs once), writes
// the default e-invoice text, makes sure the special extra items exist and asks
// the invoice-year question. A failing statement is logged by the connection
// and the run goes on; only two answers end the program (see ApplyAll).
#include <QDate>
#include <QString>
#include <functional>

namespace ledvik {

class TMySQLConnection;
class TSql;

// Whether an invoice (header alias header, its extra row extra) counts in
// its payer's overdue debt, and the sum the debt must pass to count at all:
// the overdue views' own rules.
TSql OverdueInvoiceCondition(const char* header, const char* extra);
TSql OverdueLimitValue();

// The rows of the view location_tartozas_lejart_client (client_id and
// tartozas: each payer's overdue debt above the notice limit) of the payers
// payerCondition (on imh.befiz_azon) names, read without the whole view.
TSql ClientOverdueSelect(const TSql& payerCondition);

struct TDBUpdateOptions {
  bool localMode = false;   // the database server was given as "localhost"
  QString keyPhrase;        // the installation's password key phrase (step 27)
  QString supportPhone;     // the maker-support telephone number shown by step 23
  std::function<QDate()> today;  // the computer's calendar; tests inject their own
};

class TDBUpdates {
 public:
  static constexpr int kStepCount = 77;

  explicit TDBUpdates(TMySQLConnection& connection, TDBUpdateOptions options = {});

  // The whole run. true: the start-up goes on. false: the program is to end
  // with ExitCode() (1 when the server refused the stored functions, 0 when the
  // operator declined the invoice-year rollover); nothing after that point ran.
  bool ApplyAll();
  int ExitCode() const { return FExitCode; }

  // The e-invoice notice text for this run: the database's tavszamla_text, or
  // the program's own text when the database had none.
  const QString& TavszamlaText() const { return FTavszamlaText; }

  static QString MarkerName(int step);
  bool IsStepPending(const QString& marker);
  void MarkStepDone(const QString& marker);
  // One step by number (its own pending test and marker); false when the step
  // ended the program.
  bool RunStep(int step);

  void ExecSQL(const TSql& statement);
  // Asked of the server's catalogue, so a missing column is no failed
  // statement in the log; false also when the catalogue cannot be read.
  bool HasColumn(const QString& table, const QString& column);
  int QueryRowCount(const TSql& query);

  void CreateViews();
  void CreateIspViews();  // the two views that restrict lists to one provider
  void ApplyTavszamlaText();
  void EnsureSpecialExtraItems();
  int NewExtraItemId(int afakulcs);
  int GetInvoiceYear();
  // false when the operator declined the rollover (the program ends).
  bool CheckInvoiceYear();
  // The counters back to the start of year Y; false when another client had
  // already moved inv_year to Y (nothing is reset a second time).
  bool ResetInvoiceCounters(int year);

 private:
  // Statement helpers of the steps.
  void Exec(const TSql& statement);
  void AddColumns(const char* table, std::initializer_list<const char*> definitions);
  void Indexes(const char* table, std::initializer_list<const char*> columns);
  void DefaultSetting(const QString& name, const QString& value);
  int SettingInt(const QString& name);
  void FillInvoiceNumberTexts(const QString& onlyTypes);
  // The column as definition (a TEXT type) unless it holds texts already.
  void TextColumn(const char* table, const char* column, const char* definition);

  void Update1();
  void Update2();
  void Update3();
  void Update4();
  void Update5();
  void Update6();
  void Update7();
  void Update8();
  void Update9();
  void Update10();
  void Update11();
  void Update12();
  void Update13();
  void Update14();
  void Update15();
  void Update16();
  void Update17();
  void Update18();
  void Update19();
  void Update20();
  void Update21();
  void Update22();
  void Update23();
  void Update24();
  void Update25();
  void Update26();
  void Update27();
  void Update28();
  void Update29();
  void Update30();
  void Update31();
  void Update32();
  void Update33();
  void Update34();
  void Update35();
  void Update36();
  void Update37();
  void Update38();
  void Update39();
  void Update40();
  void Update41();
  void Update42();
  void Update43();
  void Update44();
  void Update45();
  void Update46();
  void Update47();
  void Update48();
  void Update49();
  void Update50();
  void Update51();
  void Update52();
  void Update53();
  void Update54();
  void Update55();
  void Update56();
  void Update57();
  void Update58();
  void Update59();
  void Update60();
  void Update61();
  void Update62();
  void Update63();
  void Update64();
  void Update65();
  void Update66();
  void Update67();
  void Update68();
  void Update69();
  void Update70();
  void Update71();
  void Update72();
  void Update73();
  void Update74();
  void Update75();
  void Update76();
  void Update77();

  void Log(const QString& text) const;

  TMySQLConnection& FConnection;
  TDBUpdateOptions FOptions;
  QString FTavszamlaText;
  int FExitCode = 0;
  bool FStopped = false;  // a step or the rollover ended the program
};

// The version gate, run by the start-up after a successful login.
QString GetProgramVersion();
QString GetDatabaseVersion(TMySQLConnection& connection);
// The dotted numeric part (after any description) in base 100, padded to three
// parts: "8.46.0" and "8.46" give 84600, "8.5" gives 80500; a part that is not a
// number counts 0.
qint64 VersionToNumber(const QString& version);
int CompareVersions(const QString& a, const QString& b);
void StoreProgramVersion(TMySQLConnection& connection, const QString& version);
// true when the program may work on this database; a newer program records
// its version first. programVersion defaults to GetProgramVersion().
bool TestLoginVersion(TMySQLConnection& connection, const QString& programVersion = QString());

}  // namespace ledvik
