/*
 * Holds the settings table, the company values and the session values in memory as named texts,
 * and writes back what was changed here. Load builds an element for each key, fills it from the
 * table and lets ApplyDefaults complete the empty ones; the user id and the company name have to
 * be set before it, as both are used there. Readers then go through GetSetting and the typed
 * conversions. Each element also remembers the value it was loaded with: Save uses that to find
 * changes, and SaveOne to notice that somebody else has changed the row meanwhile.
 */
#include "core/SystemSettings.h"

#include <QSet>

#include "core/Basics.h"
#include "core/Log.h"
#include "core/Numbers.h"
#include "core/ReportTemplateStore.h"
#include "core/Rights.h"
#include "core/TextUtils.h"
#include "core/db/MySQLConnection.h"
#include "core/db/SqlBuilder.h"

namespace ledvik {
namespace {

// Not owned: nothing here deletes it, so whoever sets it must keep the object alive until the
// pointer is set anew. Null before the first SetSharedSettings.
TSystemSettings* g_shared = nullptr;

// The only source of the keys Load reads and Save writes, in their order.
const char* const kKeys[] = {
    "SzolgCim1", "SzolgCim2", "SzolgTel", "SzolgAdoszam", "SzolgBank", "SzolgBankszamla", "SzolgFizHat",
    "SzolgAFA", "SzolgCount", "SzolgCsekk", "SzolgNormal", "SzolgSumText", "SzolgSzerzText",
    "SzolgSuspendKind", "SzolgSuspendValue", "SzolgStaticIPKind", "SzolgStaticIPValue", "SzolgKivonatText",
    "SzolgIgnoreChanges", "SzolgCsekkShiftX", "SzolgPostShiftX", "SzolgPostShiftY", "SzolgFizMod",
    "default_access_type", "ctr_durs_array", "ctr_durs_price_array", "SzolgKesedelmiKamat",
    "SzolgKesedelmiNap", "SzolgSumTextTulfiz", "SzolgCsekkShift", "SzolgKamatKeplet", "SzolgKamatSzorzo",
    "SzolgAutoPayIn", "SzolgPostAddrOnInvoice", "FeherCsekk", "SendMailMode", "EmailOnlyComEmail",
    "PackageOnSuspend", "InstallPlaceOnInvoice", "SzolgCHQToday", "SzolgTelephelyID", "SzolgNoPB",
    "SzolgCsekkNoRound", "notice_outdate_todo", "notice_outdate_inv", "notice_outdate_workmode",
    "SzolgSumTextLejart", "regram_enabled", "regram_fok", "regram_efok", "regram_eafafok", "regram_eafaanal",
    "regram_naplo", "regram_eanal", "regram_fok_befiz", "regram_naplo_befiz", "regram_kfok", "regram_kfokt",
    "regram_export_kp", "regram_fok_befiz_kp", "SzolgCsekkShiftMB", "SzolgCsekkShiftMBY", "cip_hostname",
    "force_https", "force_https_cip", "HideBarcodes", "HideBefizDatum", "egyenleg_fizhat",
    "need_chq_extra_info", "SzolgEInvoiceEmailSend", "SzolgVoipInvoice", "tulfiz_mas_vallalat",
    "SzolgTVInvoice", "SzolgVoipInvoiceURL", "SzolgTVInvoiceURL", "KesedelmiKamatDatum",
    "notice_outdate_workmode", "notice_outdate_todo", "notice_outdate_inv", "payin_filter_old_invoices",
    "voip_invoice_url", "voip_tax_person", "voip_tax_company", "voip_tax_person_max", "voip_tax_company_max",
    "SzolgVoipTax", "VOIPDetailsText", "print_out_of_paper_ok", "print_vonalkodos_szamla_lista",
    "printer_no_wait_for_jobs", "MultipleFizFelsz", "tripleplay_osszesito_header",
    "tripleplay_osszesito_normal_text", "maintenance_active", "maintenance_time", "maintenance_duration",
    "isp_name_id", "isp_client_filter", "storno_days", "inv_item_client_phone_numbers", "balfaszotp",
    "balfaszsberbank", "csopbeszdays", "rollback_payments_exported", "fizmodprice0", "fizmodprice1",
    "fizmodprice2", "fizmodprice3", "szlamodprice0", "szlamodprice1", "szlamodprice2", "invtermprice3",
    "invtermprice6", "invtermprice12", "SzolgCsekkUj", "eszamla", "jelszo_a_szamlan", "hide_auth_on_inv",
    "csop_besz_vallalati_kod", "csop_besz_import_sberbank", "SzolgCsekkShiftXNyomda",
    "SzolgCsekkShiftYNyomda", "SzolgCsekkShiftMBNyomda", "SzolgCsekkShiftMBYNyomda", "SzolgPostShiftXNyomda",
    "SzolgPostShiftYNyomda", "SzolgPostShiftCsekkXNyomda", "SzolgPostShiftCsekkYNyomda",
    "SzolgCsekkShiftMegbizoNevX", "SzolgCsekkShiftMegbizoNevY", "SzolgCsekkShiftMegbizoNevXNyomda",
    "SzolgCsekkShiftMegbizoNevYNyomda", "SzolgNormalBinNyomda", "SzolgCsekkBinNyomda", "SzolgOrderNyomda",
    "storno_invoice_exported", "csop_besz_client_id", "fiz_mod_discount_once", "szla_mod_discount_once",
    "disable_ledvik_notice", "csop_besz_web", "login_reject_counter", "eula_active", "login_reject_inactive",
    "login_password_validation_days", "pbtulfiz", "nodrelcsopbesz", "tc51_enabled", "tc51_oc_code",
    "tc51_nyomda", "tc51_counter", "tc51_rsakey", "SzolgCsekkShowFM", "SzolgCsekkTC51QRCodeX",
    "SzolgCsekkTC51QRCodeY", "SzolgCsekkTC51FVX", "SzolgCsekkTC51FVY", "SzolgCsekkTC51OCRX",
    "SzolgCsekkTC51OCRY", "SzolgCsekkTC51OCR2X", "SzolgCsekkTC51OCR2Y", "SzolgCsekkTC51FMCodeX",
    "SzolgCsekkTC51FMCodeY", "SzolgTeljKalkulacio2016", "navexporturl", "clients_table",
    "default_bejovo_adatok", "SzolgCsekkPrintProfiles", "client_view_url", "cache_noload_debits",
    "storno_cache", "hide_payin_out_option", "leirt_permissions", "last_success_nav_test",
    "transaction_id_required", "semafor_finalyzeIsActive", "finalize_batch_size", "server_mysql_charcode",
};

// The answer for a key that is not in the store, made once; being unwritable
// it is the same to every caller on every thread.
TSettingElement& MissingElement() {
  static TSettingElement missing = TSettingElement::Missing();
  return missing;
}

// Adds the quotes and escapes nothing. In SQL it therefore serves only for the fixed names of
// kKeys; its other use is in log texts.
QString Quoted(const QString& text) { return u'"' + text + u'"'; }

}  // namespace

TSystemSettings* SharedSettings() { return g_shared; }
void SetSharedSettings(TSystemSettings* settings) { g_shared = settings; }

TSettingElement TSettingElement::Missing() {
  TSettingElement e;
  e.FMissing = true;
  return e;
}

// An empty or unreadable text counts as 0, so a caller cannot tell it from a stored "0".
int TSettingElement::AsInteger() const { return StrToIntDef(FValue, 0); }

// True only for a text that parses to 1: "2", "0", "true" and an empty text are all false.
bool TSettingElement::AsBoolean() const {
  int v = 0;
  return TryStrToInt(FValue, v) && v == 1;
}

// The check comes first, so a malformed amount gives 0 and does not reach the conversion.
double TSettingElement::AsAmount() const { return IsValidAmountText(FValue) ? AmountTextToFloat(FValue) : 0; }

// The named company and session elements exist from the start, so looking one of them up before
// Load gives an element and not null. The lists hold unique_ptrs, hence a pointer to an element
// survives the growth of its list.
TSystemSettings::TSystemSettings(TMySQLConnection* connection) : FConnection(connection) {
  FCompanyValues.push_back(std::make_unique<TSettingElement>(QStringLiteral("CompanyName")));
  for (const char* name : {"UserID", "UserName", "UserFullName", "userrights", "vpass", "cip_hostname", "force_https",
                           "force_https_cip"})
    FSessionValues.push_back(std::make_unique<TSettingElement>(QString::fromLatin1(name)));
}

// The store's own connection goes before the shared one. The shared one is asked for at each call,
// so one that is set after construction is still found.
TMySQLConnection* TSystemSettings::Connection() const { return FConnection ? FConnection : SharedConnection(); }

void TSystemSettings::Log(const QString& text) const { ledvik::Log(text); }

// The list may name a key twice, as it does "notice_outdate_todo". Load then makes two elements,
// but Find stops at the first, so the second is not used, and Save skips the repeat.
QStringList TSystemSettings::SettingKeys() {
  QStringList keys;
  for (const char* k : kKeys) keys << QString::fromLatin1(k);
  return keys;
}

// Gives "SzolgCim1","SzolgCim2" and so on for an IN list. MySQL reads double quotes as text quotes
// only while its ANSI_QUOTES mode is off.
QString TSystemSettings::KeyListSQL() {
  QStringList quoted;
  for (const QString& k : SettingKeys()) quoted << Quoted(k);
  return quoted.join(u',');
}

// Decides which values are masked in logs and written through SqlSecret. The test is broad on
// purpose of the substring: "login_password_validation_days" contains "password" and is masked
// too, though it holds a number of days.
bool TSystemSettings::IsSecretKey(const QString& key) {
  const QString k = key.toLower();
  return k == QLatin1String("tc51_rsakey") || k == QLatin1String("vpass") || k.contains(QLatin1String("password")) ||
         k.contains(QLatin1String("passwd"));
}

// A linear search in which the first element of that name wins; null when there is none.
TSettingElement* TSystemSettings::Find(std::vector<std::unique_ptr<TSettingElement>>& list, const QString& name) {
  // Names equal in any letter case are of one length: the length sorts out
  // nearly every other key before the slower comparison.
  for (auto& e : list)
    if (e->Name().size() == name.size() && e->Name().compare(name, Qt::CaseInsensitive) == 0) return e.get();
  return nullptr;
}

TSettingElement& TSystemSettings::GetSetting(const QString& key) {
  TSettingElement* e = Find(FSettings, key);
  return e ? *e : MissingElement();
}

TSettingElement* TSystemSettings::GetCompanyValue(const QString& name) { return Find(FCompanyValues, name); }
TSettingElement* TSystemSettings::GetSessionValue(const QString& name) { return Find(FSessionValues, name); }
const TSettingElement* TSystemSettings::GetSessionValue(const QString& name) const {
  // Find takes a list that is not const but changes nothing in it, and the element goes out as
  // const, so the cast does not open the store to writing.
  return Find(const_cast<std::vector<std::unique_ptr<TSettingElement>>&>(FSessionValues), name);
}

// Without update the value is appended even if the name is already there. As Find answers with the
// first of a name, the older element then goes on being the one that is read.
void TSystemSettings::SetValueIn(std::vector<std::unique_ptr<TSettingElement>>& list, const QString& name,
                                 const QString& value, bool update) {
  TSettingElement* e = update ? Find(list, name) : nullptr;
  if (e)
    e->SetValue(value);
  else
    list.push_back(std::make_unique<TSettingElement>(name, value));
}

void TSystemSettings::SetCompanyValue(const QString& name, const QString& value, bool update) {
  SetValueIn(FCompanyValues, name, value, update);
}

void TSystemSettings::SetSessionValue(const QString& name, const QString& value, bool update) {
  SetValueIn(FSessionValues, name, value, update);
}

void TSystemSettings::RegisterNewValue(const QString& key, const QString& value, bool update) {
  // Asked before SetValueIn, after which the key would be found in either case and the log could
  // not tell ADD from UPDATE.
  const bool existing = update && Find(FSettings, key);
  // An empty secret is shown as empty, so the log still tells clearing it from setting it.
  const QString shown = IsSecretKey(key) && !value.isEmpty() ? QStringLiteral("***") : value;
  Log(QStringLiteral("RegisterNewValue, %1: %2 = %3").arg(existing ? "UPDATE" : "ADD", key, shown));
  SetValueIn(FSettings, key, value, update);
}

// Gives 0 when no user id is set or it is not a number; Load then asks for the rights of user 0.
int TSystemSettings::UserId() const {
  const TSettingElement* e = GetSessionValue(QStringLiteral("UserID"));
  return e ? e->AsInteger() : 0;
}

QString TSystemSettings::UserName() const {
  const TSettingElement* e = GetSessionValue(QStringLiteral("UserName"));
  return e ? e->AsString() : QString();
}

// Replaces all elements of FSettings, so references that GetSetting gave out before are no longer
// valid afterwards. The elements are made before the connection is looked at: without one, the
// store still has its keys and gets its defaults.
void TSystemSettings::Load() {
  FSettings.clear();
  FInvRights.clear();
  for (const QString& key : SettingKeys()) FSettings.push_back(std::make_unique<TSettingElement>(key));
  TMySQLConnection* conn = Connection();
  if (conn) {
    if (auto data = conn->Select("SELECT param_value FROM settings WHERE param_name = 'server_mysql_charcode'")) {
      FServerCharCode = data->RowCount() > 0 ? data->GetRow(0)->GetField(0)->AsString() : QString();
      // Comes ahead of the large read below, so that the texts fetched there already pass through
      // the switched session.
      if (FServerCharCode == QLatin1String("utf8")) conn->SwitchSessionToLatin2();
    }
    // ORDER BY id settles which row is the first: with "A" in row 4 and "B" in row 9 for one key,
    // "A" counts. SaveOne picks its row by the same order, and the two must agree, or it would
    // take a duplicate row for another client's change.
    if (auto data = conn->Select(
            Sql("SELECT param_name, param_value FROM settings WHERE param_name IN (%1) ORDER BY id", {TSql::Trusted(KeyListSQL())}))) {
      for (const auto& row : data->Rows()) {
        TSettingElement* e = Find(FSettings, row->GetField(0)->AsString());
        if (!e || e->LoadedFromTable()) continue;  // the first row of a key counts
        e->SetValue(row->GetField(1)->AsString());
        // Records the text as it was read. A later SetValue makes the two differ, and that
        // difference is what Save looks for.
        e->MarkLoaded(true, e->AsString());
      }
    }
    const int user = UserId();
    // An answer without a row empties the value, so that of an earlier user does not stay in the
    // session; a failed query leaves it as it was.
    if (auto data = conn->Select(Sql("SELECT param_value FROM user_pref WHERE user_id = %1 AND param_name = 'vpass'",
                                     {user})))
      SetSessionValue(QStringLiteral("vpass"), data->RowCount() > 0 ? data->GetRow(0)->GetField(0)->AsString() : QString(), true);
    for (const char* name : {"cip_hostname", "force_https", "force_https_cip"})
      SetSessionValue(QString::fromLatin1(name), GetSetting(QString::fromLatin1(name)).AsString(), true);
    if (auto data = conn->Select(Sql("SELECT inv_right FROM inv_rights WHERE user_id = %1", {user})))
      for (const auto& row : data->Rows()) FInvRights << row->GetField(0)->AsString();
  }
  ApplyDefaults();
  // Done on each load, connected or not, to keep the template store in step with the setting: 1
  // picks the white paper pair, any other value the normal one.
  ReportTemplates().ChooseChequeTemplates(GetSetting(QStringLiteral("FeherCsekk")).AsBoolean());
}

// Fills only elements that are empty, and only in memory: nothing here marks them as loaded. The
// next Save therefore treats a default as a change made here and may write it to the table.
void TSystemSettings::ApplyDefaults() {
  auto byDefault = [this](const char* key, const QString& value) {
    TSettingElement& e = GetSetting(QString::fromLatin1(key));
    // An element without a name belongs to no key of the store and is passed over.
    if (e.IsEmpty() && !e.Name().isEmpty()) e.SetValue(value);
  };
  // Going through AsInteger makes the result a number in any case: "12" stays "12", while an empty
  // or unreadable source gives "0".
  auto integerOf = [this](const char* key) { return QString::number(GetSetting(QString::fromLatin1(key)).AsInteger()); };
  const TSettingElement* company = GetCompanyValue(QStringLiteral("CompanyName"));
  const struct {
    const char* key;
    const char* value;
  } plain[] = {
      {"SzolgCount", "2"}, {"semafor_finalyzeIsActive", "999"},
      {"SzolgSumTextTulfiz", "Túlfizetés mértéke: "}, {"SzolgSumText", "E számlán kívül fennálló tartozás: "},
      {"SzolgSumTextLejart", "Lejárt tartozás: "}, {"KesedelmiKamatDatum", "2012-01-01"}, {"SzolgKamatSzorzo", "10"},
      {"FeherCsekk", "0"}, {"voip_tax_person", "2"}, {"voip_tax_company", "2"}, {"voip_tax_person_max", "700"},
      {"voip_tax_company_max", "2500"}, {"maintenance_active", "0"}, {"isp_name_id", "0"}, {"isp_client_filter", "0"},
      {"fizmodprice0", "0.0"}, {"fizmodprice1", "0.0"}, {"fizmodprice2", "0.0"}, {"fizmodprice3", "0.0"},
      {"szlamodprice0", "0.0"}, {"szlamodprice1", "0.0"}, {"szlamodprice2", "0.0"}, {"storno_days", "15"},
      {"inv_item_client_phone_numbers", "0"}, {"SzolgPostShiftX", "0"}, {"SzolgPostShiftY", "0"},
      {"csopbeszdays", "10"}, {"eszamla", "0"}, {"SzolgCsekkShiftMBYNyomda", "0"}, {"SzolgNormalBinNyomda", "0"},
      {"SzolgCsekkBinNyomda", "0"}, {"SzolgOrderNyomda", "0"}, {"login_reject_counter", "3"}, {"eula_active", "0"},
      {"login_reject_inactive", "0"}, {"login_password_validation_days", "0"}, {"pbtulfiz", "1"},
      {"tc51_enabled", "0"}, {"tc51_counter", "0"}, {"SzolgCsekkTC51QRCodeX", "0"}, {"SzolgCsekkTC51QRCodeY", "0"},
      {"SzolgCsekkTC51FVX", "0"}, {"SzolgCsekkTC51FVY", "0"}, {"SzolgCsekkTC51OCRX", "0"},
      {"SzolgCsekkTC51OCRY", "0"}, {"SzolgCsekkTC51OCR2X", "0"}, {"SzolgCsekkTC51OCR2Y", "0"},
      {"SzolgCsekkTC51FMCodeX", "0"}, {"SzolgCsekkTC51FMCodeY", "0"}, {"SzolgTeljKalkulacio2016", "0"},
      {"storno_cache", "0"}, {"clients_table", "clients"}, {"hide_payin_out_option", "0"},
      {"transaction_id_required", "0"},
  };
  // The values contain accented letters in UTF-8, which fromLatin1, good enough for the keys,
  // would garble.
  for (const auto& d : plain) byDefault(d.key, QString::fromUtf8(d.value));
  // The company name goes into the sentence now. A SetCompanyValue after Load does not change it,
  // and with no name set the sentence keeps a gap.
  byDefault("SzolgSzerzText", QStringLiteral("A számlát a %1 állította ki.").arg(company ? company->AsString() : QString()));
  // Unlike the defaults above, this also replaces two filled forms: "0.0" and "0,0" both become
  // "0". Other texts, "0.00" among them, stay.
  for (const char* key : {"invtermprice3", "invtermprice6", "invtermprice12"}) {
    TSettingElement& e = GetSetting(QString::fromLatin1(key));
    if (e.IsEmpty() || e.AsString() == QLatin1String("0.0") || e.AsString() == QLatin1String("0,0"))
      e.SetValue(QStringLiteral("0"));
  }
  const struct {
    const char* key;
    const char* from;
  } derived[] = {
      {"SzolgCsekkShiftXNyomda", "SzolgCsekkShiftX"}, {"SzolgCsekkShiftYNyomda", "SzolgCsekkShift"},
      {"SzolgCsekkShiftMBNyomda", "SzolgCsekkShiftMB"}, {"SzolgPostShiftXNyomda", "SzolgPostShiftX"},
      {"SzolgPostShiftCsekkXNyomda", "SzolgPostShiftX"}, {"SzolgPostShiftYNyomda", "SzolgPostShiftY"},
      {"SzolgPostShiftCsekkYNyomda", "SzolgPostShiftY"},
      {"SzolgCsekkShiftMegbizoNevXNyomda", "SzolgCsekkShiftMegbizoNevX"},
      {"SzolgCsekkShiftMegbizoNevYNyomda", "SzolgCsekkShiftMegbizoNevY"},
  };
  // With "SzolgPostShiftX" at 5, both "SzolgPostShiftXNyomda" and "SzolgPostShiftCsekkXNyomda"
  // become "5" if they were empty. This is a copy taken once: a later change of the source does
  // not follow into a key that already has a value.
  for (const auto& d : derived) byDefault(d.key, integerOf(d.from));
}

namespace {

// A value as a read gives it back: reads decode HTML entities, so "a &amp; b"
// written is "a & b" read.
QString AsRead(const QString& value) {
  // Only a text with "&" can hold an entity, so the others are spared the decoding.
  return value.contains(u'&') ? DecodeHtmlEntities(value) : value;
}

// Whether value, written, reads as read does: the two are the same setting
// to every copy that loads it.
bool ReadsAs(const QString& value, const QString& read) { return value == read || AsRead(value) == read; }

}  // namespace

// The filter is a part of the key name, letter case included: "storno" takes "storno_days" and
// "storno_cache" among others, and an empty filter takes all keys. A key that SaveOne could not
// write does not stop the rest; it stays marked as changed and is tried again at the next Save.
void TSystemSettings::Save(const QString& filter) {
  TMySQLConnection* conn = Connection();
  QSet<QString> done;
  for (const QString& key : SettingKeys()) {
    if (!filter.isEmpty() && !key.contains(filter)) continue;
    if (done.contains(key)) continue;
    done.insert(key);
    TSettingElement* e = Find(FSettings, key);
    // The connection is tested here for SaveOne too, which follows the pointer without a test of
    // its own.
    if (!e || !e->GetPersist() || !conn || !conn->Connected()) continue;
    if (e->LoadedFromTable() && ReadsAs(e->AsString(), e->LoadedValue())) continue;  // not changed here
    SaveOne(*e);
  }
}

// Answers true when the table holds the element's value at the end, whether written now or found
// there. It reads the row afresh, compares it with what Load saw, and writes only if the row is
// still the same.
bool TSystemSettings::SaveOne(TSettingElement& e) {
  TMySQLConnection& conn = *Connection();
  const QString key = e.Name();
  const bool secret = IsSecretKey(key);
  // The old value's hexadecimal digits also go through this, because they spell out the same
  // secret.
  auto literal = [&](const QString& text) { return secret ? SqlSecret(text) : SqlText(text); };
  auto current = conn.Select(Sql("SELECT param_value, HEX(param_value) FROM settings WHERE param_name = %1 "
                                 "ORDER BY id LIMIT 1",
                                 {SqlText(key)}));
  // Without the current row there is nothing to compare against, so nothing is written.
  if (!current) return false;
  const bool exists = current->RowCount() > 0;
  // Reads decode HTML entities ("a &amp; b" reads "a & b"): the row's stored
  // form, as its hexadecimal digits, is kept beside the decoded value for the
  // guarded write to compare.
  const QString old = exists ? current->GetRow(0)->GetField(0)->AsString() : QString();
  const QString oldRaw = exists ? current->GetRow(0)->GetField(1)->AsString() : QString();
  // The row already has this value, perhaps from another client: only the loaded value is brought
  // up to date, with no write and no log row.
  if (exists && ReadsAs(e.AsString(), old)) {
    e.MarkLoaded(true, old);
    return true;
  }
  // Another operator's change since Load wins: it is left alone.
  if (exists && (!e.LoadedFromTable() || old != e.LoadedValue())) {
    // Loaded "5", set to "6" here, now "7" in the table: the row stays "7". The loaded value stays
    // "5" as well, so later saves end here too until a Load or until both sides agree.
    Log(QStringLiteral("Settings: %1 changed by another client, not saved").arg(key));
    return false;
  }
  bool written = false;
  if (exists) {
    // The HEX condition covers the time between the read above and this write: a row changed in
    // between no longer matches and is left alone. Comparing digits is exact, where comparing the
    // texts would follow the column's collation, which may take "a" for "A".
    written = conn.Execute(Sql("UPDATE settings SET param_value = %1 WHERE param_name = %2 AND HEX(param_value) = %3",
                               {literal(e.AsString()), SqlText(key), literal(oldRaw)})) &&
              conn.AffectedRows() > 0;
  } else {
    // No second row for a key, whether or not the table has a unique key on it.
    written = conn.Execute(Sql("INSERT INTO settings (param_name, param_value) SELECT %1, %2 FROM DUAL "
                               "WHERE NOT EXISTS (SELECT 1 FROM settings WHERE param_name = %1)",
                               {SqlText(key), literal(e.AsString())})) &&
              conn.AffectedRows() > 0;
  }
  // No affected row means that the row was changed or added by someone else after the read. The
  // loaded value stays as it was, and no history row is written.
  if (!written) return false;
  const QString shownOld = secret ? QStringLiteral("***") : old;
  const QString shownNew = secret ? QStringLiteral("***") : e.AsString();
  // Follows only a write that took effect. Its own result is not looked at, so a failed history
  // row does not turn the saved setting into a failure.
  WriteOperatorLog(conn, *this,
                   exists ? QStringLiteral("Számlázási beállítás módosítva [%1], eredeti: %2, új: %3 (LedVIK)")
                                .arg(key, Quoted(shownOld), Quoted(shownNew))
                          : QStringLiteral("Számlázási beállítás felrögzítve [%1], érték: %2 (LedVIK)").arg(key, Quoted(shownNew)),
                   QStringLiteral("chng_inv_settings"));
  // Kept as a load would read it, so the next save compares like with like.
  e.MarkLoaded(true, AsRead(e.AsString()));
  return true;
}

std::vector<TCsekkPrintProfile> TSystemSettings::GetChequePrintProfiles() {
  std::vector<TCsekkPrintProfile> profiles;
  const QString text = GetSetting(QStringLiteral("SzolgCsekkPrintProfiles")).AsString();
  // An empty setting means no profiles; without this it would depend on how SplitCommaText treats
  // an empty text.
  if (text.isEmpty()) return profiles;
  for (const QString& item : SplitCommaText(text)) profiles.push_back(TCsekkPrintProfile::CreateFromText(item));
  return profiles;
}

// Changes the element in memory only; the table follows at the next Save. A null pointer and an
// empty list both store an empty text, which GetChequePrintProfiles reads back as no profiles. The
// order of the profiles is kept, and ToText has to stay readable for CreateFromText.
void TSystemSettings::SetChequePrintProfiles(const std::vector<TCsekkPrintProfile>* profiles) {
  QStringList items;
  if (profiles)
    for (const TCsekkPrintProfile& p : *profiles) items << p.ToText();
  GetSetting(QStringLiteral("SzolgCsekkPrintProfiles")).SetValue(profiles && !profiles->empty() ? JoinCommaText(items) : QString());
}

}  // namespace ledvik
