#pragma once
// The setting values the invoice model reads, gathered in one plain struct so
// the model can be used (and tested) without the settings store; the store
// fills it with InvoiceSettingsFrom once it is loaded. Nothing is cached here
// beyond the caller's copy.
#include <QString>

namespace ledvik {

class TSystemSettings;

struct InvoiceSettings {
  int SzolgAFA = 27;                // the standard VAT rate in percent
  bool SzolgCsekkNoRound = false;   // cheque totals are not cash-rounded
  double SzolgStaticIPValue = 0;    // monthly price of a static IP address
  double SzolgSuspendValue = 0;     // daily price of a kept suspended service
  bool jelszo_a_szamlan = false;    // the login text carries the password
  int SzolgFizMod = 0;              // the system's default pay mode
};

// The values as the loaded settings store holds them.
InvoiceSettings InvoiceSettingsFrom(TSystemSettings& settings);

}  // namespace ledvik
