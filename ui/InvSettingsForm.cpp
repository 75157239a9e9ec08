/*
 * Runs the invoicing settings window, most of which is generated from one table of fields.
 * BuildPages makes a control for each table entry, and LoadField and SaveField carry the values
 * between these controls and the settings store by the entry's key and kind. The special fees and
 * VoIP items live in the item catalogue instead, and the cheque print profiles in a working copy,
 * so they have load and save steps of their own. Edits enable btnSave unless FLoading is set, and
 * btnSaveClick checks the texts before anything is written. The source accounts stand apart: their
 * buttons write at once, without btnSave.
 */
#include "ui/InvSettingsForm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "core/Basics.h"
#include "core/Dates.h"
#include "core/FontInstaller.h"
#include "core/InterestFormula.h"
#include "core/MessageBoxes.h"
#include "core/Numbers.h"
#include "core/PrintStatus.h"
#include "core/ProgramLogs.h"
#include "core/ReportTemplateStore.h"
#include "core/Constants.h"
#include "core/SqlResources.h"
#include "core/SystemSettings.h"
#include "core/db/RowAccess.h"
#include "data/MySQLHandler.h"
#include "data/Tetelek.h"
#include "data/admin/NoticeText.h"
#include "data/invoices/IncomingInvoice.h"
#include "ui/PrintFailures.h"
#include "ui/ReportPictures.h"
#include "ui/ReportPrinting.h"
#include "ui/VclCompat.h"

namespace ledvik {
namespace {

using K = TSettingControl;

// Tabs and sub-tabs in their order; ">" separates a tab from its sub-tab.
const char* const kPages[] = {
    "Szolgáltató",
    "Nyomtatás>Általános", "Nyomtatás>Csekk - Alapértelmezett", "Nyomtatás>Csekk - Továbbiak",
    "Nyomtatás>Feliratozás", "Nyomtatás>TC51 csekk beállítások",
    "Számla feliratok>Általános információ", "Számla feliratok>Folyószámla egyenleg (tartozás)",
    "Számla feliratok>Folyószámla egyenleg (túlfizetés)", "Számla feliratok>Lejárt tartozás",
    "Számla feliratok>Folyószámla kivonat", "Számla feliratok>VOIP részletező",
    "Számla feliratok>TriplePlay számla kiegészítő",
    "Számlázási/befizetési szabályok",
    "Speciális tételek>Visszakapcsolási díj", "Speciális tételek>Késedelmi kamat",
    "Speciális tételek>Szolgáltatás szüneteltetés", "Speciális tételek>Statikus IP-cím",
    "Speciális tételek>Fiz. felszólítás díja", "Speciális tételek>VOIP", "Speciális tételek>Fizetési/számlázási módok",
    "Exportok", "Importok", "Kintlévőségek", "Távszámla", "Bejövő számlák", "Egyéb"};

// Compared with the current text of the SzolgSuspendKind combo, so it must stay identical to that
// item in the field table. A difference in one letter would show the wrong unit and save a
// percentage as free text.
const QString kSuspendPercent = QStringLiteral("Havidíj százaléka");

// The four suspension items and the stored values they write; a stored 2 is
// the old code of "Havi költsége van".
constexpr std::array<int, 4> kSuspendCodes = {0, 1, 3, 4};
// Turns the stored code into a position in the SzolgSuspendKind combo; kSuspendCodes is the way
// back. A stored 3 selects item 2 and is saved as 3 again, while a stored 2 selects item 3 and is
// saved as 4. An unknown code selects item 0, no separate cost.
int SuspendItemOf(int stored) {
  switch (stored) {
    case 1: return 1;
    case 3: return 2;
    case 2:
    case 4: return 3;
    default: return 0;
  }
}

// Expands the items text of a field. The two words with "@" generate number lists, other texts are
// split at "|", and an empty text gives no items, as for the printer combos that LoadField fills.
QStringList ComboItems(const char* items) {
  const QString text = QString::fromUtf8(items);
  QStringList list;
  if (text == QLatin1String("@szorzo")) {
    // Counts in whole tenths, so the item's index is ten times its value: index 15 reads "1.5".
    // The index is what gets stored, and InterestTestLines divides it by 10 again for display.
    for (int i = 0; i <= 20; ++i) list << QString::number(i / 10.0, 'f', 1);
  } else if (text == QLatin1String("@napok")) {
    // The index equals the number of days, so the stored index 3 means "3 nap". Starting the list
    // at another day would shift the meaning of stored values.
    for (int i = 0; i <= 14; ++i) list << QString::number(i) + QStringLiteral(" nap");
  } else if (!text.isEmpty()) {
    list = text.split(QLatin1Char('|'));
  }
  return list;
}

// Fields that are visible only when the form was made with noRules. Hidden or not, they are built,
// loaded and saved like the others.
bool IsNoRulesKey(const QString& key) { return key == u"SzolgAutoPayIn" || key == u"SzolgNoPB"; }
// Fields whose controls are hidden in both modes. They stay in the table, so LoadField and
// SaveField still handle them.
bool IsHiddenKey(const QString& key) {
  return key == u"SzolgCsekk" || key == u"SzolgNormal" || key == u"print_out_of_paper_ok";
}
// Fees and discounts per payment and invoicing mode. SaveField writes these as a number in SQL
// form instead of the typed text.
bool IsPriceKey(const QString& key) { return key.startsWith(u"fizmodprice") || key.startsWith(u"szlamodprice"); }
// Fees per invoicing period, which are whole numbers: LoadField and SaveField treat them as
// integers, and btnSaveClick checks them as integers too.
bool IsTermKey(const QString& key) { return key.startsWith(u"invtermprice"); }

// Text that is no valid amount counts as 0, so the save methods can convert without a test of
// their own. btnSaveClick has to refuse bad text beforehand, otherwise a typing error would be
// stored as 0.
double AmountOrZero(const QString& text) { return IsValidAmountText(text) ? AmountTextToFloat(text) : 0; }

// The memo separates its lines with a bare line feed, the stored MemoLines texts with CR LF: "a",
// line feed, "b" is stored with both characters between a and b. Plain Memo fields skip this step.
QString JoinedLines(const QPlainTextEdit* memo) {
  return memo->toPlainText().split(QLatin1Char('\n')).join(QStringLiteral("\r\n"));
}

}  // namespace

// The one list behind building, loading and saving, made on the first call. A page must match an
// entry of kPages letter for letter, because the build uses the looked-up form without testing it.
// The order of entries is the order of rows on a page. For most combos the position of an item is
// the stored value, so items may be added at the end but not reordered.
const std::vector<TSettingField>& InvSettingsFields() {
  static const std::vector<TSettingField> fields = {
      {"Szolgáltató", "SzolgCim1", K::Edit, "Szolgáltató címe (irányítószám, település):", ""},
      {"Szolgáltató", "SzolgCim2", K::Edit, "Szolgáltató címe (utca, hsz.):", ""},
      {"Szolgáltató", "SzolgTel", K::Edit, "Szolgáltató telefonszáma:", ""},
      {"Szolgáltató", "SzolgAdoszam", K::Edit, "Szolgáltató adószáma:", ""},
      {"Szolgáltató", "SzolgBank", K::Edit, "Szolgáltató bankja:", ""},
      {"Szolgáltató", "SzolgBankSzamla", K::Edit, "Szolgáltató bankszámlaszáma:", ""},
      {"Szolgáltató", "SzolgTelephelyID", K::Edit, "Telephely azonosító:", ""},
      {"Nyomtatás>Általános", "SzolgCount", K::Spin, "Számla példányszám:", ""},
      {"Nyomtatás>Általános", "SzolgPostShiftX", K::Spin, "Postázási cím eltolás (vízszintes):", ""},
      {"Nyomtatás>Általános", "SzolgPostShiftY", K::Spin, "Postázási cím eltolás (függőleges):", ""},
      {"Nyomtatás>Általános", "print_out_of_paper_ok", K::Check, "", ""},
      {"Nyomtatás>Általános", "print_vonalkodos_szamla_lista", K::Check,
       "Vonalkódos számla lista nyomtatható a Számlák/kintlévőségek ablakból", ""},
      {"Nyomtatás>Általános", "printer_no_wait_for_jobs", K::Check,
       "Nyomtatás után NE VÁRAKOZZON a nyomtató visszajelzésére", ""},
      {"Nyomtatás>Csekk - Alapértelmezett", "FeherCsekk", K::Check, "Fehér csekk használata", ""},
      {"Nyomtatás>Csekk - Alapértelmezett", "SzolgCsekkShift", K::Spin, "Csekk felirat eltolás (függőleges):", ""},
      {"Nyomtatás>Csekk - Alapértelmezett", "SzolgCsekkShiftX", K::Spin, "Csekk felirat eltolás (vízszintes):", ""},
      {"Nyomtatás>Csekk - Alapértelmezett", "SzolgCsekkShiftMB", K::Spin,
       "Csekk megbízóazonosító eltolás (vízszintes):", ""},
      {"Nyomtatás>Csekk - Alapértelmezett", "SzolgCsekkShiftMBY", K::Spin,
       "Csekk megbízóazonosító eltolás (függőleges):", ""},
      {"Nyomtatás>Csekk - Alapértelmezett", "SzolgCsekkShiftMegbizoNevX", K::Spin,
       "Csekk megbízó adatai eltolás (vízszintes):", ""},
      {"Nyomtatás>Csekk - Alapértelmezett", "SzolgCsekkShiftMegbizoNevY", K::Spin,
       "Csekk megbízó adatai eltolás (függőleges):", ""},
      {"Nyomtatás>Csekk - Alapértelmezett", "SzolgCsekkUj", K::Check, "Postai kódolás helye a csekken", ""},
      {"Nyomtatás>Feliratozás", "SzolgPostAddrOnInvoice", K::Check, "Postázási cím feltüntetése a számlán:", ""},
      {"Nyomtatás>Feliratozás", "InstallPlaceOnInvoice", K::Check, "Telepítési cím feltüntetése a számlán:", ""},
      {"Nyomtatás>Feliratozás", "HideBarcodes", K::Check, "Vonalkódok elrejtése a számlán:", ""},
      {"Nyomtatás>Feliratozás", "jelszo_a_szamlan", K::Check, "Jelszavak feltüntetése a számlán:", ""},
      {"Nyomtatás>Feliratozás", "hide_auth_on_inv", K::Check, "Authentikációs adatok elrejtése a számlán:", ""},
      {"Nyomtatás>Feliratozás", "HideBefizDatum", K::Check,
       "Befizetés dátumok elrejtése a folyószámla és kintlévőség kivonatokon:", ""},
      {"Nyomtatás>Feliratozás", "SzolgCsekk", K::PrinterCombo, "Csekkel ellátott papírok:", ""},
      {"Nyomtatás>Feliratozás", "SzolgNormal", K::PrinterCombo, "Normál számla és fedőlap:", ""},
      {"Nyomtatás>Feliratozás", "egyenleg_fizhat", K::Check,
       "Folyószámla/kintlévőség kivonaton fizetési határidők feltüntetése:", ""},
      {"Nyomtatás>TC51 csekk beállítások", "tc51_enabled", K::Check, "TC51 csekk nyomtatás", ""},
      {"Nyomtatás>TC51 csekk beállítások", "tc51_oc_code", K::Edit, "OC kód:", ""},
      {"Nyomtatás>TC51 csekk beállítások", "tc51_nyomda", K::Edit, "Nyomda kód:", ""},
      {"Nyomtatás>TC51 csekk beállítások", "tc51_counter", K::Edit, "Következő sorszám:", ""},
      {"Nyomtatás>TC51 csekk beállítások", "tc51_rsakey", K::Memo, "RSA publikus kulcs:", ""},
      {"Nyomtatás>TC51 csekk beállítások", "SzolgCsekkShowFM", K::Check, "FM jelzés nyomtatása a csekkre", ""},
      {"Számla feliratok>Általános információ", "SzolgSzerzText", K::MemoLines, "", ""},
      {"Számla feliratok>Folyószámla kivonat", "SzolgKivonatText", K::MemoLines, "", ""},
      {"Számla feliratok>Folyószámla egyenleg (tartozás)", "SzolgSumText", K::Memo, "", ""},
      {"Számla feliratok>Folyószámla egyenleg (túlfizetés)", "SzolgSumTextTulfiz", K::Memo, "", ""},
      {"Számla feliratok>Lejárt tartozás", "SzolgSumTextLejart", K::Memo, "", ""},
      {"Számla feliratok>VOIP részletező", "VOIPDetailsText", K::Memo, "", ""},
      {"Számla feliratok>TriplePlay számla kiegészítő", "tripleplay_osszesito_header", K::MemoLines, "Fej sor:", ""},
      {"Számla feliratok>TriplePlay számla kiegészítő", "tripleplay_osszesito_normal_text", K::MemoLines,
       "Hosszú leírás:", ""},
      {"Számlázási/befizetési szabályok", "SendMailMode", K::Combo, "Befizetéskor üzenetküldés:",
       "Ügyfeleknek és adminisztrátoroknak|Csak ügyfeleknek|Csak adminisztrátoroknak|Senkinek"},
      {"Számlázási/befizetési szabályok", "EmailOnlyComEmail", K::Check, "Ügyfeleknek csak a kapcsolattartói címre", ""},
      {"Számlázási/befizetési szabályok", "SzolgFizHat", K::Spin, "Fizetési határidő:", ""},
      {"Számlázási/befizetési szabályok", "storno_days", K::Spin, "Stornózható a keltezés után:", ""},
      {"Számlázási/befizetési szabályok", "SzolgAFA", K::Spin, "ÁFA kulcs:", ""},
      {"Számlázási/befizetési szabályok", "SzolgFizMod", K::Combo, "Alapértelmezett fizetési mód:",
       "Átutalás|Csekk|Készpénz|Csop. beszedés"},
      {"Számlázási/befizetési szabályok", "SzolgAutoPayIn", K::Combo, "Készpénzes számla kiállításkor:",
       "Azonnali befizetés és pénztárbizonylat nyomtatása|Befizetés/pénztárbizonylat későbbi időpontban"},
      {"Számlázási/befizetési szabályok", "SzolgIgnoreChanges", K::Check,
       "Hónap közbeni változások figyelmen kívül hagyása:", ""},
      {"Számlázási/befizetési szabályok", "SzolgCHQToday", K::Check,
       "CHQ/UJF feldolgozáskor a befizetés időpontja a mai nap legyen", ""},
      {"Számlázási/befizetési szabályok", "SzolgNoPB", K::Check, "Ne készítsen bizonylatokat", ""},
      {"Számlázási/befizetési szabályok", "SzolgCsekkNoRound", K::Check, "Csekkes számlákon nincs kerekítés 5Ft-ra", ""},
      {"Számlázási/befizetési szabályok", "pbtulfiz", K::Check, "Túlfizetés pénztárbizonylattal", ""},
      {"Számlázási/befizetési szabályok", "rollback_payments_exported", K::Check,
       "Befizetések visszavonhatók könyvelési export után", ""},
      {"Számlázási/befizetési szabályok", "tulfiz_mas_vallalat", K::Check,
       "Túlfizetések szétosztása más vállalat által kiállított számlara is", ""},
      {"Számlázási/befizetési szabályok", "storno_invoice_exported", K::Check,
       "Számlák stornózhatok könyvelési export után", ""},
      {"Speciális tételek>Szolgáltatás szüneteltetés", "PackageOnSuspend", K::Check, "Díjcsomag szerepel 0Ft-tal", ""},
      {"Speciális tételek>Szolgáltatás szüneteltetés", "SzolgSuspendKind", K::Combo, "Költség:",
       "Nincs külön költsége|Napi költsége van|Havidíj százaléka|Havi költsége van"},
      {"Speciális tételek>Szolgáltatás szüneteltetés", "SzolgSuspendValue", K::Edit, "Mértéke:", ""},
      {"Speciális tételek>Késedelmi kamat", "SzolgKesedelmiKamat", K::Edit, "Kamat (X):", ""},
      {"Speciális tételek>Késedelmi kamat", "SzolgKesedelmiNap", K::Spin, "Türelmi idő (T):", ""},
      {"Speciális tételek>Késedelmi kamat", "SzolgKamatSzorzo", K::Combo, "Szorzó (Y):", "@szorzo"},
      {"Speciális tételek>Késedelmi kamat", "SzolgKamatKeplet", K::Edit, "Képlet:", ""},
      {"Speciális tételek>Késedelmi kamat", "KesedelmiKamatDatum", K::Date, "Kezdő dátum:", ""},
      {"Speciális tételek>Statikus IP-cím", "SzolgStaticIPKind", K::Combo, "Költség:", "Nincs külön költsége|Havidíj"},
      {"Speciális tételek>Statikus IP-cím", "SzolgStaticIPValue", K::Edit, "Havidíj:", ""},
      {"Speciális tételek>Fiz. felszólítás díja", "MultipleFizFelsz", K::Check,
       "Többször is szerepelhet, ha többször került fizetési felszólításba", ""},
      {"Speciális tételek>VOIP", "voip_tax_person", K::Edit, "Magánszemélyeknek:", ""},
      {"Speciális tételek>VOIP", "voip_tax_person_max", K::Edit, "Max.:", ""},
      {"Speciális tételek>VOIP", "voip_tax_company", K::Edit, "Vállalatoknak:", ""},
      {"Speciális tételek>VOIP", "voip_tax_company_max", K::Edit, "Max.:", ""},
      {"Speciális tételek>VOIP", "SzolgVoipTax", K::Check, "Adó feltüntetése/felszámítása", ""},
      {"Speciális tételek>Fizetési/számlázási módok", "fizmodprice0", K::Edit, "Átutalás", ""},
      {"Speciális tételek>Fizetési/számlázási módok", "fizmodprice1", K::Edit, "Csekk", ""},
      {"Speciális tételek>Fizetési/számlázási módok", "fizmodprice2", K::Edit, "Készpénz", ""},
      {"Speciális tételek>Fizetési/számlázási módok", "fizmodprice3", K::Edit, "Csoportos beszedés", ""},
      {"Speciális tételek>Fizetési/számlázási módok", "szlamodprice0", K::Edit, "Normál számla", ""},
      {"Speciális tételek>Fizetési/számlázási módok", "szlamodprice1", K::Edit, "Távszámla", ""},
      {"Speciális tételek>Fizetési/számlázási módok", "szlamodprice2", K::Edit, "E-számla", ""},
      {"Speciális tételek>Fizetési/számlázási módok", "invtermprice3", K::Edit, "3 hónap", ""},
      {"Speciális tételek>Fizetési/számlázási módok", "invtermprice6", K::Edit, "6 hónap", ""},
      {"Speciális tételek>Fizetési/számlázási módok", "invtermprice12", K::Edit, "1 év", ""},
      {"Speciális tételek>Fizetési/számlázási módok", "fiz_mod_discount_once", K::Check,
       "A fizetési mód díja/kedvezménye számlánként egyszer szerepelhet", ""},
      {"Speciális tételek>Fizetési/számlázási módok", "szla_mod_discount_once", K::Check,
       "A számlázási mód díja/kedvezménye számlánként egyszer szerepelhet", ""},
      {"Exportok", "regram_naplo", K::Edit, "NAPLO:", ""},
      {"Exportok", "regram_fok", K::Edit, "FOK:", ""},
      {"Exportok", "regram_efok", K::Edit, "EFOK:", ""},
      {"Exportok", "regram_eanal", K::Edit, "EANAL:", ""},
      {"Exportok", "regram_eafafok", K::Edit, "ÁFA FOK:", ""},
      {"Exportok", "regram_eafaanal", K::Edit, "ÁFA ANAL:", ""},
      {"Exportok", "regram_naplo_befiz", K::Edit, "NAPLO BEF:", ""},
      {"Exportok", "regram_kfok", K::Edit, "Kerekítés FOK (követel):", ""},
      {"Exportok", "regram_kfokt", K::Edit, "Kerekítés FOK (tartozik):", ""},
      {"Exportok", "regram_fok_befiz", K::Edit, "FOK BEF:", ""},
      {"Exportok", "regram_fok_befiz_kp", K::Edit, "KP:", ""},
      {"Exportok", "regram_enabled", K::Check, "Engedélyezve", ""},
      {"Exportok", "regram_export_kp", K::Check, "Készpénzes befizetések exportja", ""},
      {"Exportok", "nodrelcsopbesz", K::Check, "Csoportos beszedési megbízások kezelése NodREL webes felületről", ""},
      {"Exportok", "balfaszotp", K::Check,
       "Csoportos beszedési megbízások feladásában a bankszámlaszám utolsó 8 karaktere szóközökkel szerepeljen, ha "
       "00000000",
       ""},
      {"Exportok", "balfaszsberbank", K::Check, "Csoportos beszedési megbízások dátumai a Sberbank formátuma szerint",
       ""},
      {"Exportok", "csopbeszdays", K::Combo,
       "Csoportos beszedési megbízásoknál a napok száma a beszedésig a feladástól számítva:", "@napok"},
      {"Exportok", "csop_besz_vallalati_kod", K::Edit,
       "Csoportos beszedési megbízások feladásánál a vállalati azonosító felülírása ezzel:", ""},
      {"Exportok", "csop_besz_client_id", K::Check,
       "Csoportos beszedési megbízásoknál a megbízási kód mindig az ügyfél belső azonosítója", ""},
      {"Importok", "csop_besz_import_sberbank", K::Check,
       "Csoportos beszedés állományok importálása Sberbank formátuma szerint", ""},
      {"Importok", "SzolgVoipInvoice", K::Check, "VOIP számlázás funkció engedélyezve", ""},
      {"Importok", "SzolgTVInvoice", K::Check, "TV számlázás funkció engedélyezve", ""},
      {"Importok", "SzolgVoipInvoiceURL", K::Edit, "VOIP számlázó URL:", ""},
      {"Importok", "SzolgTVInvoiceURL", K::Edit, "TV számlázó URL:", ""},
      {"Importok", "need_chq_extra_info", K::Check,
       "\"Beérkezés dátuma\" és \"bizonylatszám\" mezők megadása kötelező CHQ állományok feldolgozásakor (OC31 "
       "csekkes befizetések)",
       ""},
      {"Kintlévőségek", "payin_filter_old_invoices", K::Check,
       "Befizetésekre szűrés során a 2013.01.01 előtti teljesítésű számlákat is vegye figyelembe", ""},
      {"Kintlévőségek", "cache_noload_debits", K::Check,
       "Számla generáló, Előnézeti lista és Számla végelegesítés ablakok megnyitásakor ne töltse be az előfizetők "
       "tartozását / lejárt tartozását",
       ""},
      {"Egyéb", "client_view_url", K::Edit, "NodREL ügyfél adatlap URL:", ""},
  };
  return fields;
}

// The prefix is picked by the numeric value of the kind, so this array must follow the order of
// TSettingControl. The key keeps its case: tc51_counter becomes "edtc51_counter", the very name
// btnSaveClick looks up. A field that changes its kind changes its object name as well.
QString SettingControlName(const TSettingField& field) {
  static const char* const prefixes[] = {"ed", "me", "me", "chk", "se", "cb", "cb", "dt"};
  return QLatin1String(prefixes[static_cast<int>(field.kind)]) + QLatin1String(field.key);
}

// Works out the late interest on a sample invoice of 1000 Ft for several delays. An empty list is
// the sign that the formula could not be evaluated.
QStringList InterestTestLines(double baseRate, int multiplierIndex, int graceDays, const QString& formula) {
  constexpr int kAmount = 1000;
  // A trial run with seven days of delay: a negative result is taken as a faulty formula, and no
  // lines are made.
  if (EvaluateInterestFormula(kAmount, multiplierIndex, graceDays, formula, 7, baseRate) < 0) return {};
  QStringList lines = {QStringLiteral("Kalkuláció:"), QString(),
                       QString::asprintf("  Számla bruttó végösszege: %d Ft", kAmount),
                       QString::asprintf("  Jegybanki alapkamat: %1.2f %%", baseRate),
                       QString::asprintf("  Kamatra vonatkozó szorzó: %1.1fx", multiplierIndex / 10.0),
                       QString::asprintf("  Türelmi idő: %d nap", graceDays),
                       QStringLiteral("- - - - - - - - - - - - - - - - - - - - - - - - - -")};
  // The same formula is evaluated for each delay, so the operator sees where the grace period ends
  // and how the interest grows. The amounts are printed without decimals: 12.6 appears as 13.
  for (int days : {1, 3, 5, 7, 10, 14, 21}) {
    const double interest = EvaluateInterestFormula(kAmount, multiplierIndex, graceDays, formula, days, baseRate);
    lines << QString::asprintf("%3d nap késedelem: %-6.0f Ft", days, interest);
  }
  return lines;
}

// ---------------------------------------------------------------- building

TInvSettingsForm::TInvSettingsForm(TMySQLHandler& handler, bool noRules, QWidget* parent)
    : TAncientNormalForm(QStringLiteral("InvSettingsForm"), parent), FHandler(handler), FNoRules(noRules) {
  setWindowTitle(QStringLiteral("Számlázó beállítások"));
  setMinimumSize(700, 420);
  resize(859, 420);
  // Kept as a callable member, so the button handler depends only on getting a text back and not
  // on where the font is installed.
  FInstallFont = [] { return InstallOcrBFont(TFontInstallPaths::Default()); };
  pcMain = new QTabWidget(this);
  pcMain->setObjectName(QStringLiteral("pcMain"));
  layout()->addWidget(pcMain);
  // btnSave does not exist yet at this point. The pages must therefore not change a control after
  // Watch has connected it, since edSzolgCim1Change would then reach for the missing button. For
  // this reason combos get their items and spin boxes their range before Watch.
  BuildPages();

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnSave = new QPushButton(QStringLiteral("Ment"), this);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  btnClose = new QPushButton(QStringLiteral("Bezár"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  buttons->addWidget(btnSave);
  buttons->addWidget(btnClose);
  // The button row goes below the tabs, which relies on the base form's layout being a vertical
  // box.
  static_cast<QVBoxLayout*>(layout())->addLayout(buttons);
  connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
  connect(btnClose, &QPushButton::clicked, this, &TInvSettingsForm::btnCloseClick);
  btnSave->setEnabled(false);
}

QWidget* TInvSettingsForm::Page(const QString& path) { return FPages.value(path); }

// Finds the page's form layout by its object name. It yields null for an unknown path, yet the
// callers use the result directly, so paths have to be spelled as in kPages.
QFormLayout* TInvSettingsForm::Form(const QString& path) {
  QWidget* page = Page(path);
  return page ? page->findChild<QFormLayout*>(QStringLiteral("form")) : nullptr;
}

// The order of the steps matters. The pages come first because the rows are looked up by path,
// then the table's fields, and only then BuildSpecialItemFields, which moves VoIP rows the table
// loop has already placed. Rows that belong at the bottom of a page, such as the test print
// buttons, are added last.
void TInvSettingsForm::BuildPages() {
  for (const char* p : kPages) {
    const QString path = QString::fromUtf8(p);
    const QStringList parts = path.split(QLatin1Char('>'));
    QTabWidget* tabs = pcMain;
    // "Nyomtatás>Általános" has two parts: the first names the main tab, the second the sub-tab.
    // The first path of a group creates its inner tab widget and later ones reuse it through
    // FSubTabs. A path with one part goes straight into pcMain.
    if (parts.size() == 2) {
      tabs = FSubTabs.value(parts[0]);
      if (!tabs) {
        tabs = new QTabWidget(pcMain);
        // The number is taken before the new widget is inserted, so the groups are named pc1, pc2
        // and so on in the order kPages first mentions them.
        tabs->setObjectName(QStringLiteral("pc") + QString::number(FSubTabs.size() + 1));
        pcMain->addTab(tabs, parts[0]);
        FSubTabs.insert(parts[0], tabs);
      }
    }
    auto* scroll = new QScrollArea(tabs);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // the fields narrow instead
    auto* page = new QWidget(scroll);
    auto* form = new QFormLayout(page);
    form->setObjectName(QStringLiteral("form"));
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    scroll->setWidget(page);
    tabs->addTab(scroll, parts.last());
    // The map holds the inner page and not the scroll area that the tab shows. Code that needs the
    // tab itself has to climb from the page through the viewport to the scroll area, as
    // BuildSourceAccountsPage does.
    FPages.insert(path, page);
  }

  // The company name is shown as a label because it is not edited here; LoadSettings fills it from
  // the company values.
  lbCompanyName = new QLabel(Page(QStringLiteral("Szolgáltató")));
  lbCompanyName->setObjectName(QStringLiteral("lbCompanyName"));
  QFont bold = lbCompanyName->font();
  bold.setBold(true);
  lbCompanyName->setFont(bold);
  Form(QStringLiteral("Szolgáltató"))->addRow(lbCompanyName);

  for (const TSettingField& f : InvSettingsFields()) {
    const QString path = QString::fromUtf8(f.page);
    QWidget* page = Page(path);
    QFormLayout* form = Form(path);
    const QString caption = QString::fromUtf8(f.caption);
    const QString key = QString::fromLatin1(f.key);
    QWidget* control = nullptr;
    switch (f.kind) {
      case K::Edit: {
        auto* e = new QLineEdit(page);
        // Limits typing to digits and hyphens, at most 26 characters: three groups of eight digits
        // and two hyphens make 24 + 2 = 26.
        if (key == u"SzolgBankSzamla")
          e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9-]{0,26}")), e));
        control = e;
        break;
      }
      case K::Memo:
      case K::MemoLines: control = new QPlainTextEdit(page); break;
      case K::Check: control = new QCheckBox(caption, page); break;
      case K::Spin: {
        auto* s = new QSpinBox(page);
        // A QSpinBox allows 0 to 99 by default and clamps what it is given. Without the wide range
        // a negative print shift or a larger stored number would be altered on loading and then
        // saved in that altered form.
        s->setRange(-1000000, 100000000);
        control = s;
        break;
      }
      case K::Combo:
      case K::PrinterCombo: {
        auto* c = new QComboBox(page);
        // A printer combo stays empty here, because its items text is empty; LoadField lists the
        // printers.
        c->addItems(ComboItems(f.items));
        control = c;
        break;
      }
      case K::Date: {
        auto* d = new QDateEdit(page);
        d->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
        d->setCalendarPopup(true);
        control = d;
        break;
      }
    }
    control->setObjectName(SettingControlName(f));
    // The controls are registered under the lower-case key, while the object name keeps the key's
    // own case. Two keys that differ only in case would replace each other here.
    FControls.insert(key.toLower(), control);
    QLabel* label = nullptr;
    // A check box carries its caption itself, and a field without a caption is explained by its
    // tab. Both take the full width of the row and have no label.
    if (f.kind == K::Check || caption.isEmpty()) {
      form->addRow(control);
    } else {
      label = new QLabel(caption, page);
      // BuildSpecialItemFields finds the labels of the VoIP tax fields by this name when it moves
      // their rows.
      label->setObjectName(QStringLiteral("lb") + QLatin1String(f.key));
      form->addRow(label, control);
    }
    // The unit depends on the chosen kind of cost, so cbSzolgSuspendKindChange rewrites this
    // label.
    if (key == u"SzolgSuspendValue") {
      lbSuspendUnit = new QLabel(QStringLiteral("Ft (nettó)"), page);
      lbSuspendUnit->setObjectName(QStringLiteral("lbSuspendUnit"));
      form->addRow(QString(), lbSuspendUnit);
    }
    // Decides whether the changed cheque counter is to persist: SaveField passes the tick to
    // SetPersist. LoadSettings clears it, so the operator has to ask for it again after each load
    // of the form.
    if (key == u"tc51_counter") {
      chkTc51CounterUpdate = new QCheckBox(QStringLiteral("Frissítem!"), page);
      chkTc51CounterUpdate->setObjectName(QStringLiteral("chkTc51CounterUpdate"));
      form->addRow(QString(), chkTc51CounterUpdate);
    }
    // The label must be hidden together with the control, or its caption would remain on the page
    // beside an empty space.
    if (IsHiddenKey(key) || (IsNoRulesKey(key) && !FNoRules)) {
      control->hide();
      if (label) label->hide();
    }
    // Connected last, after the items and ranges are set, so that building does not count as an
    // edit.
    Watch(control);
  }
  // Comes on top of the connection made by Watch: one enables btnSave, this one adapts the unit.
  // The cast relies on the table declaring this key as a combo.
  connect(static_cast<QComboBox*>(Control(QStringLiteral("SzolgSuspendKind"))), &QComboBox::currentIndexChanged, this,
          &TInvSettingsForm::cbSzolgSuspendKindChange);

  // Needs the finished table rows, since it takes the VoIP tax settings out of their place and
  // puts them back further down.
  BuildSpecialItemFields();

  // The two labels explain the variables S and N of the formula; the captions of the fields above
  // name X, T and Y.
  const QString interest = QStringLiteral("Speciális tételek>Késedelmi kamat");
  Form(interest)->addRow(new QLabel(QStringLiteral("S: számla bruttó végösszege"), Page(interest)));
  Form(interest)->addRow(new QLabel(QStringLiteral("N: Fizetési határidő óta eltelt napok"), Page(interest)));
  btnCalcTest = new QPushButton(QStringLiteral("Teszt!"), Page(interest));
  btnCalcTest->setObjectName(QStringLiteral("btnCalcTest"));
  Form(interest)->addRow(btnCalcTest);
  connect(btnCalcTest, &QPushButton::clicked, this, &TInvSettingsForm::btnCalcTestClick);

  const QString tc51 = QStringLiteral("Nyomtatás>TC51 csekk beállítások");
  btnInstallTC51Font = new QPushButton(QStringLiteral("OcrB karakterkészlet telepítése"), Page(tc51));
  btnInstallTC51Font->setObjectName(QStringLiteral("btnInstallTC51Font"));
  Form(tc51)->addRow(btnInstallTC51Font);
  connect(btnInstallTC51Font, &QPushButton::clicked, this, &TInvSettingsForm::btnInstallTC51FontClick);

  const QString remote = QStringLiteral("Távszámla");
  meTavszamla = new QPlainTextEdit(Page(remote));
  meTavszamla->setObjectName(QStringLiteral("meTavszamla"));
  // Display only: LoadSettings fills it and SaveSettings does not write it back, which is also why
  // it is not watched.
  meTavszamla->setReadOnly(true);
  Form(remote)->addRow(new QLabel(QStringLiteral("Távszámla értesítő e-mail szövege:"), Page(remote)));
  Form(remote)->addRow(meTavszamla);
  Form(remote)->addRow(new QLabel(QStringLiteral("(A szöveget, valamint a speciális kódok magyarázatát a NodREL "
                                                 "felületén szerkesztheti/tekintheti meg.)"),
                                  Page(remote)));

  BuildProfilePage();
  BuildSourceAccountsPage();
  BuildTestPrintButtons();
}

// Adds a tray choice and a print button to each of three pages. The table holds the addresses of
// the members, so one loop can make the widgets and still set btnTestPrint, cbTestTray and the
// others. Neither widget is watched, since choosing a tray for a test is no change of the
// settings.
void TInvSettingsForm::BuildTestPrintButtons() {
  struct Button {
    const char* page;
    const char* name;
    const char* caption;
    const char* tray;
    QPushButton** button;
    QComboBox** trayBox;
  };
  const Button buttons[] = {
      {"Nyomtatás>Általános", "btnTestPrint", "Próbanyomtatás (általános)", "cbTestTray", &btnTestPrint, &cbTestTray},
      {"Nyomtatás>Csekk - Alapértelmezett", "btnCsekkTesztPrint", "Próbanyomtatás (csekkes számla)", "cbCsekkTray",
       &btnCsekkTesztPrint, &cbCsekkTray},
      {"Nyomtatás>Csekk - Továbbiak", "btnCsekktesztPrintProfile", "Próbanyomtatás (csekkes számla profil)",
       "cbProfileTray", &btnCsekktesztPrintProfile, &cbProfileTray}};
  for (const Button& b : buttons) {
    const QString path = QString::fromUtf8(b.page);
    auto* tray = new QComboBox(Page(path));
    tray->setObjectName(QLatin1String(b.tray));
    // The texts equal their positions, so the index handed to SetPrinterPaperSource is the number
    // the operator sees.
    tray->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    Form(path)->addRow(QStringLiteral("Tálca:"), tray);
    auto* button = new QPushButton(QString::fromUtf8(b.caption), Page(path));
    button->setObjectName(QLatin1String(b.name));
    Form(path)->addRow(button);
    *b.button = button;
    *b.trayBox = tray;
  }
  connect(btnTestPrint, &QPushButton::clicked, this, &TInvSettingsForm::btnTestPrintClick);
  connect(btnCsekkTesztPrint, &QPushButton::clicked, this, &TInvSettingsForm::btnCsekkTesztPrintClick);
  connect(btnCsekktesztPrintProfile, &QPushButton::clicked, this, &TInvSettingsForm::btnCsekktesztPrintProfileClick);
}

// Appends a named line edit with its caption to a page. The edit is not watched here: callers that
// want its changes to enable btnSave wrap the call in Watch, while the profile and source account
// fields have handlers of their own or none.
QLineEdit* TInvSettingsForm::AddEdit(const QString& path, const QString& name, const QString& caption, bool readOnly) {
  auto* e = new QLineEdit(Page(path));
  e->setObjectName(name);
  e->setReadOnly(readOnly);
  Form(path)->addRow(caption, e);
  return e;
}

// Looks an edit up by its exact object name and gives null if there is none. LoadVoipFields and
// SaveVoipFields rely on this, because two of the VoIP groups have no price field.
QLineEdit* TInvSettingsForm::Edit(const QString& objectName) const { return findChild<QLineEdit*>(objectName); }

// Makes the fields whose values are items of the catalogue and not settings. The object names
// given here are the ones the load and save methods of the fees and VoIP items look up, so both
// sides must change together.
void TInvSettingsForm::BuildSpecialItemFields() {
  const QString recon = QStringLiteral("Speciális tételek>Visszakapcsolási díj");
  for (auto [name, caption] : {std::pair{"edReconName", "Megnevezés:"}, {"edReconCode", "Kód:"},
                               {"edReconPrice", "Ár (nettó):"}, {"edReconVat", "ÁFA (%):"},
                               {"edReconUnit", "Mértéke.:"}})
    Watch(AddEdit(recon, QLatin1String(name), QString::fromUtf8(caption)));
  const QString remind = QStringLiteral("Speciális tételek>Fiz. felszólítás díja");
  for (auto [name, caption] :
       {std::pair{"edRemindName", "Megnevezés:"}, {"edRemindCode", "Kód:"}, {"edRemindPrice", "Ár (nettó):"}})
    Watch(AddEdit(remind, QLatin1String(name), QString::fromUtf8(caption)));
  const QString voip = QStringLiteral("Speciális tételek>VOIP");
  const char* const groups[] = {"Szolgáltatás díja", "Telefon adó", "Telefon díj", "Normál szám használati díja"};
  // The group number is also the index into TVoipItems: edVoip0Code to edVoip3Code belong to items
  // 0 to 3. A group can only be moved together with that order.
  for (int i = 0; i < 4; ++i) {
    Form(voip)->addRow(new QLabel(QStringLiteral("<b>") + QString::fromUtf8(groups[i]) + QStringLiteral("</b>"),
                                  Page(voip)));
    const QString n = QString::number(i);
    Watch(AddEdit(voip, QStringLiteral("edVoip") + n + QStringLiteral("Code"), QStringLiteral("Kód:")));
    Watch(AddEdit(voip, QStringLiteral("edVoip") + n + QStringLiteral("Vat"), QStringLiteral("ÁFA (%):")));
    Watch(AddEdit(voip, QStringLiteral("edVoip") + n + QStringLiteral("Unit"), QStringLiteral("Mértéke.:")));
    // The two middle groups have no unit price to edit. Their edVoip1Price and edVoip2Price do not
    // exist, and saving leaves the price of those items as it was read.
    if (i == 0 || i == 3)
      Watch(AddEdit(voip, QStringLiteral("edVoip") + n + QStringLiteral("Price"), QStringLiteral("Ár (nettó):")));
  }
  // The tax settings belong to the "Telefon adó" group: move them after its fields.
  QFormLayout* form = Form(voip);
  // The keys stand in the order in which they should appear, since each one is placed directly
  // before the same title and thus after the one moved before it.
  for (const char* key : {"voip_tax_person", "voip_tax_person_max", "voip_tax_company", "voip_tax_company_max",
                          "SzolgVoipTax"}) {
    QWidget* c = Control(QLatin1String(key));
    // Null for SzolgVoipTax, a check box that carries its own caption; it is put back as a row
    // without a label.
    QWidget* label = Page(voip)->findChild<QLabel*>(QStringLiteral("lb") + QLatin1String(key));
    // The row's layout items are handed over with the widgets: freed here,
    // the widgets go into the new row.
    const QFormLayout::TakeRowResult row = form->takeRow(c);
    delete row.labelItem;
    delete row.fieldItem;
    // The position is searched again for each key, because takeRow has just shifted the rows. At
    // first the five tax rows are rows 0 to 4 and edVoip2Code is row 15. Taking row 0 moves that
    // edit to row 14, so the target is 13, its title. The next key takes row 0 again and finds 13
    // once more, now just behind the first moved row.
    int insertAt = form->rowCount();
    for (int r = 0; r < form->rowCount(); ++r)
      if (auto* item = form->itemAt(r, QFormLayout::FieldRole); item && item->widget() == Edit("edVoip2Code"))
        insertAt = r - 1;  // before the call-fee group's title
    if (label)
      form->insertRow(insertAt, label, c);
    else
      form->insertRow(insertAt, c);
  }
}

// Builds the editor for further cheque print profiles: a list, a name and six shifts. The fields
// show the current row of FPrintProfiles and write into it while the operator types; the settings
// store is reached only through StorePrintProfiles.
void TInvSettingsForm::BuildProfilePage() {
  const QString path = QStringLiteral("Nyomtatás>Csekk - Továbbiak");
  QWidget* page = Page(path);
  lbCsekkPrintProfiles = new QListWidget(page);
  lbCsekkPrintProfiles->setObjectName(QStringLiteral("lbCsekkPrintProfiles"));
  // Needed for customContextMenuRequested to be emitted, and that menu is the way to add or delete
  // a profile.
  lbCsekkPrintProfiles->setContextMenuPolicy(Qt::CustomContextMenu);
  lbCsekkPrintProfiles->setMaximumHeight(90);
  Form(path)->addRow(lbCsekkPrintProfiles);
  edCsekkProfileName = AddEdit(path, QStringLiteral("edCsekkProfileName"), QStringLiteral("Profil neve:"));
  const char* const captions[] = {"Csekk felirat eltolás (vízszintes):",         "Csekk felirat eltolás (függőleges):",
                                  "Csekk megbízóazonosító eltolás (vízszintes):", "Csekk megbízóazonosító eltolás (függ.):",
                                  "Csekk megbízó adatai eltolás (vízszintes):",   "Csekk megbízó adatai eltolás (függőleges):"};
  // The order of the six edits is a contract: horizontal and vertical for the cheque text, the
  // client identifier and the payer's data in turn. Shifts and PrintChequeTest address the edits
  // by the same indexes, 0 to 5.
  for (int i = 0; i < 6; ++i)
    FProfileShiftEdits.push_back(
        AddEdit(path, QStringLiteral("edCsekkProfileShift") + QString::number(i), QString::fromUtf8(captions[i])));
  // A click on the row that is already current does not change the row, so it is handled
  // separately from currentRowChanged. It puts the profile's values back into the fields, for
  // example after a shift was left as text that is no number.
  connect(lbCsekkPrintProfiles, &QListWidget::itemClicked, this, [this] { ShowPrintProfile(); });
  connect(lbCsekkPrintProfiles, &QListWidget::currentRowChanged, this, [this] { ShowPrintProfile(); });
  // textEdited comes only from typing and not from setText. With textChanged, ShowPrintProfile
  // would set off this handler while the fields still hold a mixture of the old and the new
  // profile, and would write that into the new one.
  connect(edCsekkProfileName, &QLineEdit::textEdited, this, &TInvSettingsForm::ProfileFieldChanged);
  for (QLineEdit* e : FProfileShiftEdits) connect(e, &QLineEdit::textEdited, this, &TInvSettingsForm::ProfileFieldChanged);
  connect(lbCsekkPrintProfiles, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("Új profil hozzáadása..."), this, &TInvSettingsForm::miAddPrintProfileClick);
    menu.addAction(QStringLiteral("Profil törlése"), this, &TInvSettingsForm::miDelPrintProfileClick);
    menu.exec(lbCsekkPrintProfiles->mapToGlobal(at));
  });
}

// Builds the page for the accounts that outgoing transfers are paid from: a choice, the details of
// the chosen account, the one in use and the form for a new one. Nothing here is watched, since
// these entries are stored by their own buttons.
void TInvSettingsForm::BuildSourceAccountsPage() {
  const QString path = QStringLiteral("Bejövő számlák");
  QWidget* page = Page(path);
  QFormLayout* form = Form(path);
  form->addRow(new QLabel(QStringLiteral("<b>Kimenő utalások forrásai</b>"), page));
  cbTorzsAdatok = new QComboBox(page);
  cbTorzsAdatok->setObjectName(QStringLiteral("cbTorzsAdatok"));
  form->addRow(QStringLiteral("Megnevezés:"), cbTorzsAdatok);
  auto* row = new QHBoxLayout;
  Button1 = new QPushButton(QStringLiteral("Beállít"), page);
  Button1->setObjectName(QStringLiteral("Button1"));
  btRemove = new QPushButton(QStringLiteral("Eltávolít"), page);
  btRemove->setObjectName(QStringLiteral("btRemove"));
  row->addWidget(Button1);
  row->addWidget(btRemove);
  row->addStretch(1);
  form->addRow(row);
  const char* const captions[] = {"Megnevezés:", "Bankszámlaszám", "IBAN számlaszám", "SWIFT Kód", "Cím: "};
  const char* const suffixes[] = {"Name", "Account", "Iban", "Swift", "Address"};
  // Each group gets the same five suffixes, which gives names such as edDetIban and edNewIban. The
  // suffixes repeat kSupplierSuffixes, through which the boxes are filled and cleared.
  for (const auto& [group, prefix, readOnly] :
       {std::tuple{"Részletek", "edDet", true}, {"Jelenleg használt", "edCur", true},
        {"Új forrás számla rögzítése", "edNew", false}}) {
    form->addRow(new QLabel(QStringLiteral("<b>") + QString::fromUtf8(group) + QStringLiteral("</b>"), page));
    for (int i = 0; i < 5; ++i)
      AddEdit(path, QLatin1String(prefix) + QLatin1String(suffixes[i]), QString::fromUtf8(captions[i]), readOnly);
  }
  // In the mask 9 asks for a digit and 0 allows one, so the last eight digits may be left out. The
  // hyphens are part of the text even when nothing is typed, which saveSupplierDataClick has to
  // take into account.
  Edit(QStringLiteral("edNewAccount"))->setInputMask(QStringLiteral("99999999-99999999-00000000;_"));
  // H is a mask character of its own, for a hexadecimal digit, so it is escaped to stand as the
  // letter. The 18 digits after HU are required by the mask and the last eight are optional.
  Edit(QStringLiteral("edNewIban"))->setInputMask(QStringLiteral("\\HU99 9999 9999 9999 9999 0000 0000;_"));
  saveSupplierData = new QPushButton(QStringLiteral("Rögzít"), page);
  saveSupplierData->setObjectName(QStringLiteral("saveSupplierData"));
  form->addRow(saveSupplierData);
  connect(cbTorzsAdatok, &QComboBox::currentIndexChanged, this, &TInvSettingsForm::cbTorzsAdatokChange);
  connect(Button1, &QPushButton::clicked, this, &TInvSettingsForm::Button1Click);
  connect(btRemove, &QPushButton::clicked, this, &TInvSettingsForm::btRemoveClick);
  connect(saveSupplierData, &QPushButton::clicked, this, &TInvSettingsForm::saveSupplierDataClick);
  // The accounts are read from the database when their tab is opened and not with the other
  // settings. The tab widget knows the scroll area and not the page, hence the two steps up: page,
  // viewport, scroll area.
  connect(pcMain, &QTabWidget::currentChanged, this, [this, scroll = page->parentWidget()->parentWidget()] {
    if (pcMain->currentWidget() == scroll) TabSheet31Show();
  });
}

// Ties a control to the form in two ways: the event filter colours it while it has the focus, and
// its change signal enables btnSave. A kind of control not listed here would get the colour but
// would not enable saving.
void TInvSettingsForm::Watch(QWidget* control) {
  control->installEventFilter(this);
  auto changed = [this] { edSzolgCim1Change(); };
  // These signals also fire when the program sets a value. FLoading is what keeps a load from
  // looking like an edit, so code that fills watched controls has to set it.
  if (auto* e = qobject_cast<QLineEdit*>(control)) connect(e, &QLineEdit::textChanged, this, changed);
  else if (auto* m = qobject_cast<QPlainTextEdit*>(control)) connect(m, &QPlainTextEdit::textChanged, this, changed);
  else if (auto* c = qobject_cast<QCheckBox*>(control)) connect(c, &QCheckBox::toggled, this, changed);
  else if (auto* s = qobject_cast<QSpinBox*>(control)) connect(s, &QSpinBox::valueChanged, this, changed);
  else if (auto* b = qobject_cast<QComboBox*>(control)) connect(b, &QComboBox::currentIndexChanged, this, changed);
  else if (auto* d = qobject_cast<QDateEdit*>(control)) connect(d, &QDateEdit::dateChanged, this, changed);
}

// Highlights the watched control that has the focus, check boxes excepted. On leaving, an invalid
// QColor is passed in place of a colour. The event is handed on to the base class and not
// consumed, so the control still reacts to it.
bool TInvSettingsForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
    if (auto* w = qobject_cast<QWidget*>(watched); w && !qobject_cast<QCheckBox*>(w)) {
      SetBackground(w, event->type() == QEvent::FocusIn ? VclColor(clSkyBlue) : QColor());
    }
  return TAncientNormalForm::eventFilter(watched, event);
}

// Serves all watched controls, not just the one in its name.
void TInvSettingsForm::edSzolgCim1Change() {
  if (!FLoading) btnSave->setEnabled(true);
}

// Goes by the text of the item and not by its index. The percentage item shows "% (nettó)", the
// other three a net amount in Ft. LoadSettings calls it directly as well.
void TInvSettingsForm::cbSzolgSuspendKindChange() {
  auto* kind = static_cast<QComboBox*>(Control(QStringLiteral("SzolgSuspendKind")));
  lbSuspendUnit->setText(kind->currentText() == kSuspendPercent ? QStringLiteral("% (nettó)")
                                                                : QStringLiteral("Ft (nettó)"));
}

// ---------------------------------------------------------------- loading

void TInvSettingsForm::FormShow() {
  TAncientNormalForm::FormShow();
  // Only the first showing centres the window; after that it stays where the operator moved it.
  if (!FPlaced) {
    FPlaced = true;
    // At the main window's centre, once the work area has placed the frame.
    QTimer::singleShot(0, this, [this] {
      auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
      // Outside a work area there is no frame to place, and the window is left as it is.
      if (!frame || !frame->mdiArea()) return;
      const QRect area = frame->mdiArea()->viewport()->rect();
      // The lower bound of 0 keeps the title bar and left edge reachable when the window is larger
      // than the area. In an area 800 wide the centre is 399; a frame of 860 would start at 399 -
      // 430 = -31 and is put at 0.
      frame->move(std::max(0, area.center().x() - frame->width() / 2),
                  std::max(0, area.center().y() - frame->height() / 2));
    });
  }
  // Each showing reads the settings afresh, so edits left unsaved at an earlier closing are
  // replaced by the stored values. btnSave may still be enabled from then and is switched off
  // afterwards.
  LoadSettings();
  btnSave->setEnabled(false);
}

// Shows one stored setting in its control. Keys with a form of their own are handled first, the
// rest by kind. SaveField is its mirror image: a key treated specially in one usually needs the
// same in the other.
void TInvSettingsForm::LoadField(const TSettingField& f) {
  const QString key = QString::fromLatin1(f.key);
  const TSettingElement& e = FHandler.Settings().GetSetting(key);
  QWidget* c = Control(key);
  if (key == u"SzolgSuspendKind") {
    static_cast<QComboBox*>(c)->setCurrentIndex(SuspendItemOf(e.AsInteger()));
  } else if (IsTermKey(key)) {
    // An empty or unreadable value is shown as 0. This matters for saving, since btnSaveClick
    // refuses a period fee that is not an integer, and an unset one would block every save.
    static_cast<QLineEdit*>(c)->setText(QString::number(StrToIntDef(e.AsString(), 0)));
  } else if (key == u"tc51_counter") {
    static_cast<QLineEdit*>(c)->setText(QString::number(e.AsInteger()));
  } else {
    switch (f.kind) {
      case K::Edit: static_cast<QLineEdit*>(c)->setText(e.AsString()); break;
      case K::Memo:
      case K::MemoLines: static_cast<QPlainTextEdit*>(c)->setPlainText(e.AsString()); break;
      case K::Check: static_cast<QCheckBox*>(c)->setChecked(e.AsBoolean()); break;
      case K::Spin: static_cast<QSpinBox*>(c)->setValue(e.AsInteger()); break;
      case K::PrinterCombo: {
        auto* box = static_cast<QComboBox*>(c);
        // The printers are listed anew at each load, so a printer installed meanwhile appears.
        // Clearing and filling emit change signals, which FLoading absorbs.
        box->clear();
        box->addItems(QPrinterInfo::availablePrinterNames());
        [[fallthrough]];
      }
      case K::Combo: {
        auto* box = static_cast<QComboBox*>(c);
        // A stored position beyond the end selects nothing: with three printers, a stored 4 gives
        // -1. This can happen because the list of printers varies between loads.
        box->setCurrentIndex(e.AsInteger() < box->count() ? e.AsInteger() : -1);
        break;
      }
      case K::Date: {
        const QDateTime d = DecodeMySQLDateTime(e.AsString());
        // A date edit cannot be empty, so a fixed old date is shown when the stored text holds no
        // valid one.
        static_cast<QDateEdit*>(c)->setDate(d.isValid() ? d.date() : QDate(1899, 12, 30));
        break;
      }
    }
  }
}

// Fills the whole form from the stores. FLoading is raised before the first control is touched and
// lowered after the last, otherwise the form would open with btnSave enabled.
void TInvSettingsForm::LoadSettings() {
  FLoading = true;
  TSystemSettings& s = FHandler.Settings();
  s.Load();
  const TSettingElement* company = s.GetCompanyValue(QStringLiteral("CompanyName"));
  lbCompanyName->setText(company ? company->AsString() : QString());
  for (const TSettingField& f : InvSettingsFields()) LoadField(f);
  // Called directly because the combo sends no signal when the loaded index equals the one it
  // already shows.
  cbSzolgSuspendKindChange();
  chkTc51CounterUpdate->setChecked(false);
  QString stored;
  (void)FHandler.NoticeText().ReadStoredNoticeText(stored);  // unread: the program's own text
  meTavszamla->setPlainText(stored.isEmpty() ? TextResource(QStringLiteral("TAVSZAMLAKIALL")) : stored);
  // From here on the values come from the item catalogue and the profiles, not from the fields of
  // the table.
  LoadReconnectionFee();
  LoadReminderFee();
  LoadVoipFields();
  LoadPrintProfiles();
  FLoading = false;
}

// Shows the catalogue item flagged as reconnection fee; without such an item the price and VAT
// fields are emptied. SaveReconnectionFee writes the same five fields back.
void TInvSettingsForm::LoadReconnectionFee() {
  auto item = FHandler.ItemCatalogue().GetExtraItemByFlag(kItemReconnectionFee);
  const TMySQLRow* r = item.get();
  Edit(QStringLiteral("edReconName"))->setText(TextAt(r, item_col::kFlagName));
  Edit(QStringLiteral("edReconCode"))->setText(TextAt(r, item_col::kFlagCode));
  // Fifteen significant digits, because the default of six would show 1234567 as 1.23457e+06 and
  // saving would then work on the shortened text.
  Edit(QStringLiteral("edReconPrice"))->setText(r ? QString::number(FloatAt(r, item_col::kFlagPrice), 'g', 15) : QString());
  Edit(QStringLiteral("edReconVat"))->setText(r ? QString::number(IntAt(r, item_col::kFlagVat)) : QString());
  Edit(QStringLiteral("edReconUnit"))->setText(TextAt(r, item_col::kFlagUnit));
}

// Offers name, code and price only. VAT and unit of this item are not editable and are set by
// SaveReminderFee.
void TInvSettingsForm::LoadReminderFee() {
  auto item = FHandler.ItemCatalogue().GetExtraItemByFlag(kItemReminderFee);
  const TMySQLRow* r = item.get();
  Edit(QStringLiteral("edRemindName"))->setText(TextAt(r, item_col::kFlagName));
  Edit(QStringLiteral("edRemindCode"))->setText(TextAt(r, item_col::kFlagCode));
  Edit(QStringLiteral("edRemindPrice"))->setText(r ? QString::number(FloatAt(r, item_col::kFlagPrice), 'g', 15) : QString());
}

// Fills the four VoIP groups by item index. An item that does not exist leaves its fields empty,
// and the price is set only where the group has a price field.
void TInvSettingsForm::LoadVoipFields() {
  TVoipItems items = FHandler.ItemCatalogue().LoadVoipItems();
  for (int i = 0; i < 4; ++i) {
    const TInvItem* item = items[i].get();
    const QString n = QStringLiteral("edVoip") + QString::number(i);
    Edit(n + QStringLiteral("Code"))->setText(item ? item->FCode : QString());
    Edit(n + QStringLiteral("Vat"))->setText(item ? QString::number(item->FVatRate) : QString());
    Edit(n + QStringLiteral("Unit"))->setText(item ? item->FUnit : QString());
    if (QLineEdit* price = Edit(n + QStringLiteral("Price")))
      price->setText(item ? FloatToAmountText(item->FUnitPrice) : QString());
  }
}

// ---------------------------------------------------------------- saving

bool TInvSettingsForm::btnSaveClick() {
  // Two kinds of test: Amount takes what IsValidAmountText accepts, Integer only whole numbers.
  // Each must fit the way SaveField or the fee methods convert the text afterwards.
  enum Test { Amount, Integer };
  struct Check {
    QString control;
    Test test;
    const char* message;
  };
  // The controls are named by object name, prefix included and in the key's own case. The list is
  // worked through from the top, and the first bad text ends the save with its message, before
  // anything has been written.
  const std::vector<Check> checks = {
      {"edReconPrice", Amount, "A visszakapcsolás díja helytelenül van megadva!"},
      {"edSzolgSuspendValue", Amount, "A szüneteltetés díja helytelenül van megadva!"},
      {"edRemindPrice", Amount, "A fizetési felszólítás díja helytelenül van megadva!"},
      {"edSzolgStaticIPValue", Amount, "A statikus ip-cím díja helytelenül van megadva!"},
      {"edVoip0Price", Amount, "A VOIP szolgáltatás díja helytelenül van megadva!"},
      {"edVoip3Price", Amount, "A VOIP normál szám használat díja helytelenül van megadva!"},
      {"edvoip_tax_person", Amount, "A VOIP telefon adó, magánszemélyeknek helytelenül van megadva!"},
      {"edvoip_tax_company", Amount, "A VOIP telefon adó, vállalatoknak helytelenül van megadva!"},
      {"edvoip_tax_person_max", Amount, "A VOIP telefon adó maximuma, magánszemélyeknek helytelenül van megadva!"},
      {"edvoip_tax_company_max", Amount, "A VOIP telefon adó maximuma, vállalatoknak helytelenül van megadva!"},
      {"edfizmodprice0", Amount, "Az \"Átutalás\" fizetési módra vonatkozó kedvezmény/díj értéke hibás!"},
      {"edfizmodprice1", Amount, "A \"Csekk\" fizetési módra vonatkozó kedvezmény/díj értéke hibás!"},
      {"edfizmodprice2", Amount, "A \"Készpénz\" fizetési módra vonatkozó kedvezmény/díj értéke hibás!"},
      {"edfizmodprice3", Amount, "A \"Csoportos beszedés\" fizetési módra vonatkozó kedvezmény/díj értéke hibás!"},
      {"edszlamodprice0", Amount, "A \"Normál\" számlázási módra vonatkozó kedvezmény/díj értéke hibás!"},
      {"edszlamodprice1", Amount, "A \"Távszámla\" számlázási módra vonatkozó kedvezmény/díj értéke hibás!"},
      {"edszlamodprice2", Amount, "Az \"E-számla\" számlázási módra vonatkozó kedvezmény/díj értéke hibás!"},
      {"edinvtermprice3", Integer, "A \"3 hónapos\" számlázási időszakra vonatkozó kedvezmény/díj értéke hibás!"},
      {"edinvtermprice6", Integer, "A \"6 hónapos\" számlázási időszakra vonatkozó kedvezmény/díj értéke hibás!"},
      {"edinvtermprice12", Integer, "Az \"1 éves\" számlázási időszakra vonatkozó kedvezmény/díj értéke hibás!"},
  };
  int dummy = 0;
  for (const Check& c : checks) {
    const QString text = Edit(c.control)->text();
    if (c.test == Amount ? !IsValidAmountText(text) : !TryStrToInt(text, dummy)) {
      ShowErrorMessage(QString::fromUtf8(c.message));
      return false;
    }
  }
  // The next cheque number has to be a number only while TC51 printing is switched on. With it
  // off, SaveField keeps the stored counter if the text cannot be read.
  if (static_cast<QCheckBox*>(Control(QStringLiteral("tc51_enabled")))->isChecked() &&
      !TryStrToInt(Edit(QStringLiteral("edtc51_counter"))->text(), dummy)) {
    ShowErrorMessage(QStringLiteral("A TC51-es csekk következő sorszáma helytelenül van megadva!"));
    return false;
  }
  SaveSettings();
  AddAppLog(QStringLiteral("settings changed"), 2);
  // Switched off after saving, so closing the window does not ask about changes that are already
  // stored.
  btnSave->setEnabled(false);
  // closeEvent reads this result: false means a text was refused and the window must stay open.
  return true;
}

// Takes one control's value into the settings in memory; SaveSettings writes them out afterwards.
// Keys with a stored form of their own come first, the others go by kind.
void TInvSettingsForm::SaveField(const TSettingField& f) {
  const QString key = QString::fromLatin1(f.key);
  TSettingElement& e = FHandler.Settings().GetSetting(key);
  QWidget* c = Control(key);
  // Empty for controls that are not line edits; the branches that use it all belong to Edit
  // fields.
  const QString text = qobject_cast<QLineEdit*>(c) ? static_cast<QLineEdit*>(c)->text() : QString();
  if (key == u"SzolgSuspendKind") {
    const int item = static_cast<QComboBox*>(c)->currentIndex();
    // A combo without a selection has index -1, which qBound turns into 0, so the array is not
    // read outside its four codes. Item 3 is stored as 4.
    e.SetInteger(kSuspendCodes[qBound(0, item, 3)]);
  } else if (key == u"SzolgSuspendValue") {
    // The unit is taken from the combo as it stands on the screen. As a percentage the value is
    // stored as a whole number, with decimals cut off: 12.7 gives 12. For the other kinds the text
    // is stored as typed.
    const bool percent =
        static_cast<QComboBox*>(Control(QStringLiteral("SzolgSuspendKind")))->currentText() == kSuspendPercent;
    if (percent)
      e.SetInteger(static_cast<int>(AmountOrZero(text)));
    else
      e.SetValue(text);
  } else if (IsPriceKey(key)) {
    // Stored in SQL number form whatever way the operator typed the amount. Text that is no amount
    // would become 0, but btnSaveClick has turned it away by then.
    e.SetValue(FloatToSQLText(AmountOrZero(text)));
  } else if (IsTermKey(key)) {
    e.SetInteger(StrToIntDef(text, 0));
  } else if (key == u"tc51_counter") {
    int counter = 0;
    if (TryStrToInt(text, counter)) e.SetInteger(counter);  // not a number while TC51 is off: left as it is
    // Set at each save, so a tick given for one save does not carry over once it is removed.
    e.SetPersist(chkTc51CounterUpdate->isChecked());
  } else {
    switch (f.kind) {
      case K::Edit: e.SetValue(text); break;
      case K::Memo: e.SetValue(static_cast<QPlainTextEdit*>(c)->toPlainText()); break;
      case K::MemoLines: e.SetValue(JoinedLines(static_cast<QPlainTextEdit*>(c))); break;
      case K::Check: e.SetBoolean(static_cast<QCheckBox*>(c)->isChecked()); break;
      case K::Spin: e.SetInteger(static_cast<QSpinBox*>(c)->value()); break;
      case K::Combo:
      case K::PrinterCombo: e.SetInteger(static_cast<QComboBox*>(c)->currentIndex()); break;
      // Stored with hyphens, the form of a MySQL date, and not as displayed: 2020.03.01 on the
      // screen is saved as 2020-03-01.
      case K::Date: e.SetValue(static_cast<QDateEdit*>(c)->date().toString(QStringLiteral("yyyy-MM-dd"))); break;
    }
  }
}

// Writes the checked form to the stores. The table's fields go first because the fees take their
// default VAT from the SzolgAFA setting and should get the rate just entered. The profiles are
// handed over before Save, so that they are part of what it writes.
void TInvSettingsForm::SaveSettings() {
  // The reloads below set watched fields, which would otherwise count as new edits.
  FLoading = true;
  for (const TSettingField& f : InvSettingsFields()) SaveField(f);
  StorePrintProfiles();
  TSystemSettings& s = FHandler.Settings();
  s.Save();
  SaveReconnectionFee();
  // Reading back each group after saving shows the operator what the catalogue holds, including a
  // VAT rate filled in by default.
  LoadReconnectionFee();
  SaveReminderFee();
  LoadReminderFee();
  SaveVoipFields();
  LoadVoipFields();
  s.Load();
  FLoading = false;
}

// Writes the reconnection fee to the catalogue item with that flag. A failure is logged and the
// rest of the save goes on.
void TInvSettingsForm::SaveReconnectionFee() {
  int vat = 0;
  // A VAT field that is empty or no whole number falls back on the general rate of the settings.
  if (!TryStrToInt(Edit(QStringLiteral("edReconVat"))->text(), vat))
    vat = FHandler.Settings().GetSetting(QStringLiteral("SzolgAFA")).AsInteger();
  if (!FHandler.ItemCatalogue()
           .UpdateSpecialItem(kItemReconnectionFee, Edit(QStringLiteral("edReconName"))->text(),
                              AmountOrZero(Edit(QStringLiteral("edReconPrice"))->text()), vat,
                              Edit(QStringLiteral("edReconCode"))->text(), Edit(QStringLiteral("edReconUnit"))->text(),
                              QString()))
    Log(QStringLiteral("reconnection fee not saved"));
}

// The page has no fields for VAT and unit, so the item gets the general rate and the fixed unit
// "db" at each save.
void TInvSettingsForm::SaveReminderFee() {
  if (!FHandler.ItemCatalogue()
           .UpdateSpecialItem(kItemReminderFee, Edit(QStringLiteral("edRemindName"))->text(),
                              AmountOrZero(Edit(QStringLiteral("edRemindPrice"))->text()),
                              FHandler.Settings().GetSetting(QStringLiteral("SzolgAFA")).AsInteger(),
                              Edit(QStringLiteral("edRemindCode"))->text(), QStringLiteral("db"), QString()))
    Log(QStringLiteral("reminder fee not saved"));
}

// Reads the four items afresh, lays the form's values over them and hands them back. Members that
// the form does not show thus keep the values just read.
void TInvSettingsForm::SaveVoipFields() {
  Tetelek& tetelek = FHandler.ItemCatalogue();
  // Tells whether the items could be read. If not, SaveVoipItems is not called at all, so a failed
  // read does not end in writing incomplete items.
  bool read = false;
  TVoipItems items = tetelek.LoadVoipItems(&read);
  for (int i = 0; i < 4; ++i) {
    // An item missing from the catalogue is skipped and not created, whatever stands in its
    // fields.
    if (!items[i]) continue;
    const QString n = QStringLiteral("edVoip") + QString::number(i);
    items[i]->FCode = Edit(n + QStringLiteral("Code"))->text();
    items[i]->FVatRate = StrToIntDef(Edit(n + QStringLiteral("Vat"))->text(), 0);
    items[i]->FUnit = Edit(n + QStringLiteral("Unit"))->text();
    // Groups 1 and 2 have no price field, and their unit price stays as loaded.
    if (QLineEdit* price = Edit(n + QStringLiteral("Price"))) items[i]->FUnitPrice = AmountOrZero(price->text());
  }
  // The VoIP lines bill calls: one not saved is said, not only logged.
  if (!read || !tetelek.SaveVoipItems(std::move(items))) {
    Log(QStringLiteral("VoIP items not saved"));
    ShowErrorMessage(QStringLiteral("A VOIP tételek nem menthetők: ") + FHandler.LastError());
  }
}

// ---------------------------------------------------------------- closing

void TInvSettingsForm::closeEvent(QCloseEvent* event) {
  // The three conditions are taken in order. Without edits nothing is asked, and a "no" closes the
  // window and drops the edits. After a "yes" btnSaveClick runs, and only if it refuses is the
  // closing called off.
  if (btnSave->isEnabled() && AskYesNo(QStringLiteral("Kívánja menteni a módosításokat?")) && !btnSaveClick()) {
    event->ignore();  // the edits stay for the operator to mend
    return;
  }
  TAncientNormalForm::closeEvent(event);
}

void TInvSettingsForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Goes through close, so Escape asks about unsaved changes just as the button and the window
    // frame do.
    close();
    return;
  }
  TAncientNormalForm::keyPressEvent(event);
}

// ---------------------------------------------------------------- late interest and the font

void TInvSettingsForm::btnCalcTestClick() {
  // Tries the formula with the values now on the screen, so the operator can test before saving.
  TSystemSettings& s = FHandler.Settings();
  double x = 0;
  const QString rate = Edit(QStringLiteral("edSzolgKesedelmiKamat"))->text();
  // A rate that cannot be read as an amount is replaced by the stored one instead of being counted
  // as 0.
  x = IsValidAmountText(rate) ? AmountTextToFloat(rate) : s.GetSetting(QStringLiteral("SzolgKesedelmiKamat")).AsAmount();
  // With nothing selected the index is -1; it counts as 0, a multiplier of 0.0.
  const int y = qMax(0, static_cast<QComboBox*>(Control(QStringLiteral("SzolgKamatSzorzo")))->currentIndex());
  const int t = static_cast<QSpinBox*>(Control(QStringLiteral("SzolgKesedelmiNap")))->value();
  const QStringList lines = InterestTestLines(x, y, t, Edit(QStringLiteral("edSzolgKamatKeplet"))->text());
  if (lines.isEmpty())
    ShowInfoMessage(QStringLiteral("A számítás során hiba lépett fel. A megadott képlet valószínűleg hibás!"));
  else
    ShowInfoMessage(lines.join(QStringLiteral("\r\n")));
}

void TInvSettingsForm::btnInstallTC51FontClick() {
  // No message appears if no installer is set or if it returns an empty text.
  const QString text = FInstallFont ? FInstallFont() : QString();
  if (!text.isEmpty()) ShowInfoMessage(text);
}

// ---------------------------------------------------------------- test prints

void TInvSettingsForm::btnTestPrintClick() {
  // Leaving the print dialog without consent ends the test here. The tray is set after it, so the
  // choice on the page is applied to the printer picked in the dialog.
  if (!ExecutePrintDialog()) return;
  SetPrinterPaperSource(cbTestTray->currentIndex());
  const report::ReportTemplate* layout = ReportTemplates().Template(QStringLiteral("TESZTLAP"));
  if (!layout) {
    Log(QStringLiteral("no TESZTLAP template"));
    return;
  }
  report::Report r(*layout);
  // The bands are put out by hand because there is no data behind the test page; 21 repeated rows
  // stand in for a table.
  r.setManualBuild([](report::ReportRun& run) {
    run.showBand(report::BandType::ReportTitle);
    run.showBand(report::BandType::MasterHeader);
    for (int i = 0; i < 21; ++i) run.showBand(QStringLiteral("MasterData1"));
    run.showBand(report::BandType::MasterFooter);
    run.showBand(report::BandType::ReportSummary);
  });
  const TSettingElement* company = FHandler.Settings().GetCompanyValue(QStringLiteral("CompanyName"));
  const QString companyName = company ? company->AsString() : QString();
  // Takes the report by reference, since the number of pages is asked for only while it runs. The
  // printing call below returns before r goes out of scope. Names without a case of their own
  // print as "N/A", while lawtext is left blank.
  r.setValueResolver([&r, companyName](const QString& name, int) -> QString {
    if (name == u"TOTALPAGES") return QString::number(r.totalPages());
    if (name == u"companyname") return companyName;
    if (name == u"version" || name == u"progver") return VersionText();
    if (name == u"lawtext") return QString();
    return QStringLiteral("N/A");
  });
  const int code = PrintReportWithRetry(r, 0, false, QString());
  if (IsPrintError(code)) ShowPrintFailure(code, QStringLiteral("test page"));
}

void TInvSettingsForm::btnCsekkTesztPrintClick() {
  // -1 stands for the default cheque settings, so PrintChequeTest takes the shifts from the spin
  // boxes.
  FTestProfileIndex = -1;
  PrintChequeTest(cbCsekkTray);
}

void TInvSettingsForm::btnCsekktesztPrintProfileClick() {
  // With no profile selected this is -1 as well, and the test then prints with the default shifts.
  FTestProfileIndex = lbCsekkPrintProfiles->currentRow();
  PrintChequeTest(cbProfileTray);
}

// Prints a sample cheque with the shifts shown on the screen, so they can be adjusted on paper
// before they are saved. FTestProfileIndex, set by the two callers, decides whether the spin boxes
// or the profile's edits supply them.
void TInvSettingsForm::PrintChequeTest(QComboBox* tray) {
  if (!ExecutePrintDialog()) return;
  SetPrinterPaperSource(tray->currentIndex());
  // Has to come before the template is fetched, because ChequeTemplateName depends on the choice
  // made here. It follows the check box on the screen, not the saved setting.
  ReportTemplates().ChooseChequeTemplates(static_cast<QCheckBox*>(Control(QStringLiteral("FeherCsekk")))->isChecked());
  const report::ReportTemplate* stored = ReportTemplates().Template(ReportTemplates().ChequeTemplateName());
  if (!stored) {
    Log(QStringLiteral("no cheque template"));
    return;
  }
  // The shifts as the controls show them, not yet saved; a text that is no number counts 0.
  auto spin = [this](const char* key) { return static_cast<QSpinBox*>(Control(QLatin1String(key)))->value(); };
  TInvoiceLayoutShifts shifts;
  // Each pair is horizontal first, then vertical. The spin box keys do not show this clearly:
  // SzolgCsekkShiftX is the horizontal shift and SzolgCsekkShift, without a letter, the vertical
  // one.
  if (FTestProfileIndex < 0) {
    shifts.cheque = {spin("SzolgCsekkShiftX"), spin("SzolgCsekkShift")};
    shifts.clientId = {spin("SzolgCsekkShiftMB"), spin("SzolgCsekkShiftMBY")};
    shifts.payer = {spin("SzolgCsekkShiftMegbizoNevX"), spin("SzolgCsekkShiftMegbizoNevY")};
  } else {
    auto field = [this](int i) { return StrToIntDef(FProfileShiftEdits[i]->text(), 0); };
    shifts.cheque = {field(0), field(1)};
    shifts.clientId = {field(2), field(3)};
    shifts.payer = {field(4), field(5)};
  }
  // Profiles have no postal shift of their own, so both cases use the general one, for the invoice
  // and the cheque part alike.
  shifts.postal = shifts.chequePostal = {spin("SzolgPostShiftX"), spin("SzolgPostShiftY")};
  // Works on a copy, because the barcode and the shifts change the layout. On the stored template
  // each further test would add its shifts to those of the one before.
  report::ReportTemplate layout = *stored;
  PutBarcodeByName(layout, QStringLiteral("000000"), QStringLiteral("Picture1"), true);
  ShiftInvoiceLayout(layout, shifts, 1, static_cast<QCheckBox*>(Control(QStringLiteral("SzolgCsekkUj")))->isChecked());
  report::Report r(layout);
  r.setManualBuild([](report::ReportRun& run) {
    run.showBand(report::BandType::ReportTitle);
    run.showBand(report::BandType::MasterHeader);
    run.showBand(QStringLiteral("MasterData1"));
    run.showBand(QStringLiteral("DetailData1"));
    run.showBand(report::BandType::MasterFooter);
    run.showBand(report::BandType::ReportSummary);
  });
  // Fills each field with the same marks: the test is about positions, and there is no invoice
  // behind it.
  r.setValueResolver([](const QString&, int) { return QStringLiteral("???????"); });
  const int code = PrintReportWithRetry(r, 0, false, QString());
  if (IsPrintError(code)) ShowPrintFailure(code, QStringLiteral("cheque test page"));
}

// ---------------------------------------------------------------- print profiles

void TInvSettingsForm::LoadPrintProfiles() {
  // FPrintProfiles is the form's working copy. Adding, deleting and typing change only this copy
  // until SaveSettings stores it, so closing without saving leaves the stored profiles alone.
  FPrintProfiles = FHandler.Settings().GetChequePrintProfiles();
  FillPrintProfileList();
}

void TInvSettingsForm::StorePrintProfiles() { FHandler.Settings().SetChequePrintProfiles(&FPrintProfiles); }

// Rebuilds the list after loading, adding or deleting, and keeps btnSave as it was. Callers that
// have really changed something enable the button themselves afterwards.
void TInvSettingsForm::FillPrintProfileList() {
  const bool saveEnabled = btnSave->isEnabled();
  // Read before the list is cleared, which would lose the selection.
  const int previous = lbCsekkPrintProfiles->currentRow();
  {
    // Without the blocker each change of row during the rebuild would call ShowPrintProfile; it is
    // called once when the list is complete.
    const QSignalBlocker block(lbCsekkPrintProfiles);
    lbCsekkPrintProfiles->clear();
    for (const TCsekkPrintProfile& p : FPrintProfiles) lbCsekkPrintProfiles->addItem(p.Name);
    // Keeps the row if it still exists. With row 2 of three selected and deleted, two profiles
    // remain and row 1 is chosen. A former -1 becomes row 0, so a list with profiles has a
    // selection.
    lbCsekkPrintProfiles->setCurrentRow(FPrintProfiles.empty() ? -1
                                                               : qBound(0, previous, int(FPrintProfiles.size()) - 1));
  }
  ShowPrintProfile();
  btnSave->setEnabled(saveEnabled);
}

namespace {
// Gives the six shifts as pointers in the order of FProfileShiftEdits, so one loop can read and
// write them. The pointers lead into the profile itself and must not be kept beyond a change of
// the vector.
std::array<int*, 6> Shifts(TCsekkPrintProfile& p) {
  return {&p.CsekkShiftX, &p.CsekkShiftY, &p.CsekkShiftMB, &p.CsekkShiftMBY, &p.CsekkShiftMegbizoNevX,
          &p.CsekkShiftMegbizoNevY};
}
}  // namespace

// Shows the selected profile, or empties the fields when no valid row is selected. setText does
// not trigger ProfileFieldChanged, so showing a profile writes nothing back.
void TInvSettingsForm::ShowPrintProfile() {
  const int row = lbCsekkPrintProfiles->currentRow();
  const bool has = row >= 0 && row < int(FPrintProfiles.size());
  edCsekkProfileName->setText(has ? FPrintProfiles[row].Name : QString());
  for (int i = 0; i < 6; ++i)
    FProfileShiftEdits[i]->setText(has ? QString::number(*Shifts(FPrintProfiles[row])[i]) : QString());
}

// Takes what was typed into the selected profile at once. Without a valid row there is nothing to
// write to, and the typing has no effect.
void TInvSettingsForm::ProfileFieldChanged() {
  const int row = lbCsekkPrintProfiles->currentRow();
  if (row < 0 || row >= int(FPrintProfiles.size())) return;
  TCsekkPrintProfile& p = FPrintProfiles[row];
  bool changed = false;
  if (edCsekkProfileName->text() != p.Name) {
    p.Name = edCsekkProfileName->text();
    // The list holds its own copy of the name and has to be updated along with the profile.
    lbCsekkPrintProfiles->item(row)->setText(p.Name);
    changed = true;
  }
  for (int i = 0; i < 6; ++i) {
    int value = 0;
    // Text that is no number is passed over and the last valid shift stays. When "-5" is typed,
    // "-" changes nothing yet and the next key stores -5.
    if (TryStrToInt(FProfileShiftEdits[i]->text(), value) && value != *Shifts(p)[i]) {
      *Shifts(p)[i] = value;
      changed = true;
    }
  }
  if (changed) btnSave->setEnabled(true);
}

// Appends an empty profile. The selection stays on the row it was on, so the new one has to be
// picked before it is edited, unless it is the first.
void TInvSettingsForm::miAddPrintProfileClick() {
  FPrintProfiles.emplace_back();
  FillPrintProfileList();
  btnSave->setEnabled(true);
}

void TInvSettingsForm::miDelPrintProfileClick() {
  const int row = lbCsekkPrintProfiles->currentRow();
  if (row < 0 || row >= int(FPrintProfiles.size())) {
    ShowWarningMessage(QStringLiteral("Válasszon ki egy profilt!"));
    return;
  }
  if (!AskYesNo(QStringLiteral("Biztosan törli a profilt?"))) return;
  FPrintProfiles.erase(FPrintProfiles.begin() + row);
  // The rebuild moves the selection to a row that still exists, which is why it follows the erase
  // directly.
  FillPrintProfileList();
  btnSave->setEnabled(true);
}

// ---------------------------------------------------------------- source accounts

namespace {
// The order follows the columns of a supplier row from column 1 on, as FillSupplierFields reads
// them. It also has to match the suffixes used in BuildSourceAccountsPage.
const char* const kSupplierSuffixes[] = {"Name", "Account", "Iban", "Swift", "Address"};
}

void TInvSettingsForm::ResetNewTorzsAdatBoxes() {
  for (const char* s : kSupplierSuffixes) Edit(QStringLiteral("edNew") + QLatin1String(s))->clear();
}
void TInvSettingsForm::ResetShowTorzsAdatBoxes() {
  for (const char* s : kSupplierSuffixes) Edit(QStringLiteral("edDet") + QLatin1String(s))->clear();
}
void TInvSettingsForm::ResetCurrentTorzsAdatBoxes() {
  for (const char* s : kSupplierSuffixes) Edit(QStringLiteral("edCur") + QLatin1String(s))->clear();
}

// Runs each time the tab is opened, so the page shows the present state of the database. The boxes
// are emptied first, so a failed load leaves no old data standing.
void TInvSettingsForm::TabSheet31Show() {
  ResetCurrentTorzsAdatBoxes();
  ReloadBejovoLista();
  ReloadCurrentBejovoTorzsadat();
}

void TInvSettingsForm::ReloadBejovoLista() {
  SourceAccounts.clear();
  // Rows that were read before a failure are dropped as well, so the choice shows either the whole
  // list or nothing.
  if (!FHandler.IncomingInvoice().LoadSuppliers(&SourceAccounts)) SourceAccounts.clear();
  {
    // The first item added to an empty combo becomes current by itself. Unblocked, that would
    // start a database query through cbTorzsAdatokChange.
    const QSignalBlocker block(cbTorzsAdatok);
    cbTorzsAdatok->clear();
    for (const auto& row : SourceAccounts) cbTorzsAdatok->addItem(TextAt(row.get(), supplier_col::kName));
    // Nothing is preselected, so the operator has to choose before Button1 or btRemove does
    // anything.
    cbTorzsAdatok->setCurrentIndex(-1);
  }
  ResetNewTorzsAdatBoxes();
  ResetShowTorzsAdatBoxes();
  ReloadCurrentBejovoTorzsadat();
}

// Looks a supplier up by name and fills the five boxes of the given group, "edDet" or "edCur". If
// the query fails or the name does not lead to exactly one row, it warns and leaves the boxes as
// they were.
void TInvSettingsForm::FillSupplierFields(const QString& name, const QString& prefix) {
  TRowList rows;
  if (!FHandler.IncomingInvoice().LoadSupplierByName(&rows, name)) {
    ShowWarningMessage(
        QStringLiteral("Adatbázishiba történt a beszállítói törzsadatok betöltése közben. Próbálja később!"));
    return;
  }
  if (rows.size() != 1) {
    ShowWarningMessage(QStringLiteral("A tételt nem sikerült betölteni, próbálja később!"));
    return;
  }
  // Column i + 1 belongs to suffix i: column 1 is the name and column 5 the address. Column 0 is
  // not shown.
  for (int i = 0; i < 5; ++i) Edit(prefix + QLatin1String(kSupplierSuffixes[i]))->setText(TextAt(rows[0].get(), i + 1));
}

// The setting holds the account's name and not a key, so the details are looked up by that name.
// With no account set, the boxes show "N/A".
void TInvSettingsForm::ReloadCurrentBejovoTorzsadat() {
  const QString current = FHandler.Settings().GetSetting(QStringLiteral("default_bejovo_adatok")).AsString();
  if (current.isEmpty()) {
    for (const char* s : kSupplierSuffixes) Edit(QStringLiteral("edCur") + QLatin1String(s))->setText(QStringLiteral("N/A"));
    return;
  }
  FillSupplierFields(current, QStringLiteral("edCur"));
}

// An empty result means that nothing is selected, and the callers then do nothing.
QString TInvSettingsForm::SelectedSupplier() const {
  return cbTorzsAdatok->currentIndex() >= 0 ? cbTorzsAdatok->currentText() : QString();
}

void TInvSettingsForm::cbTorzsAdatokChange() {
  const QString name = SelectedSupplier();
  if (!name.isEmpty()) FillSupplierFields(name, QStringLiteral("edDet"));
}

// Makes the selected account the one in use and saves at once, independently of btnSave. The
// current boxes are then cleared and read again, to show what was really found under that name.
void TInvSettingsForm::Button1Click() {
  const QString name = SelectedSupplier();
  if (name.isEmpty()) return;
  FHandler.Settings().GetSetting(QStringLiteral("default_bejovo_adatok")).SetValue(name);
  FHandler.Settings().Save();
  ShowInfoMessage(QStringLiteral("Sikeres rögzítés!"));
  ResetCurrentTorzsAdatBoxes();
  ReloadCurrentBejovoTorzsadat();
}

void TInvSettingsForm::btRemoveClick() {
  const QString name = SelectedSupplier();
  if (name.isEmpty()) return;
  // The account in use cannot be deleted: the setting refers to it by name and would be left
  // pointing at nothing.
  if (name == FHandler.Settings().GetSetting(QStringLiteral("default_bejovo_adatok")).AsString()) {
    ShowWarningMessage(QStringLiteral("A kiválasztott elem jeleneleg használatban van. Válasszon másik törzsadatot, "
                                      "majd utána kísérelje meg a törlést! "));
    return;
  }
  if (!AskYesNo(QStringLiteral("Biztosan eltávolítja a kijelölt elemet? A művelet NEM visszavonható! "))) return;
  if (FHandler.IncomingInvoice().DeleteSupplier(name)) {
    // The reload also clears the details box, which would otherwise still show the deleted
    // account.
    ReloadBejovoLista();
    ShowInfoMessage(QStringLiteral("Sikeres törlés!"));
  } else {
    ShowWarningMessage(QStringLiteral("A törlés nem sikerült! Próbálja később!"));
  }
}

// Stores a new account after checking name, account number and SWIFT code in turn; the first one
// missing ends it with a warning. IBAN and address are not checked.
void TInvSettingsForm::saveSupplierDataClick() {
  const QString name = Edit(QStringLiteral("edNewName"))->text();
  const QString account = Edit(QStringLiteral("edNewAccount"))->text();
  const QString swift = Edit(QStringLiteral("edNewSwift"))->text();
  if (name.trimmed().isEmpty()) {
    ShowWarningMessage(QStringLiteral("A megnevezés kötelezően kitöltendő mező!"));
    return;
  }
  // A test for empty text would not help, because the input mask leaves its two hyphens in an
  // untouched field. At least one digit is what counts as filled in.
  if (!std::any_of(account.begin(), account.end(), [](QChar c) { return c.isDigit(); })) {
    ShowWarningMessage(QStringLiteral("A számlaszám kötelező mező!"));
    return;
  }
  if (swift.trimmed().isEmpty()) {
    ShowWarningMessage(QStringLiteral("SWIFT Kód"));
    return;
  }
  if (FHandler.IncomingInvoice().AddSupplier(name, account, Edit(QStringLiteral("edNewIban"))->text(), swift,
                           Edit(QStringLiteral("edNewAddress"))->text())) {
    ShowInfoMessage(QStringLiteral("Sikeres rögzítés!"));
    // Brings the new account into the choice and empties the entry boxes. After a failure this is
    // left out, so the operator can try again without typing everything anew.
    ReloadBejovoLista();
  } else {
    ShowWarningMessage(QStringLiteral("Sikertelen rögzítés! Próbálja később!"));
  }
}

}  // namespace ledvik
