#pragma once
// The postal service's closed library that turns the payment line of a TC51
// postal cheque into the encrypted content of its QR code, behind its three
// calls. The program carries no such library: what it has is a stand-in that
// answers a clearly marked test value ("TESZT NEM ERVENYES " and a digest of
// the line), which no post office accepts. A real installation binds the
// postal service's library (README, "Postal cheque codes") and sets it here.
// The texts are zero-terminated bytes; an answer stays valid until the next
// call on the same library.
namespace ledvik::postal {

class RsaQrLibrary {
 public:
  virtual ~RsaQrLibrary() = default;
  // settingsFile: the library's properties file. The answer is not used.
  virtual int rsaQRInitCrypto(const char* settingsFile) = 0;
  virtual const char* rsaQREncryptCsvInvoice(const char* csvLine) = 0;
  virtual const char* rsaQRGetError() = 0;
};

inline constexpr char kStandInQrPrefix[] = "TESZT NEM ERVENYES ";

class StandInRsaQrLibrary final : public RsaQrLibrary {
 public:
  int rsaQRInitCrypto(const char* settingsFile) override;
  // kStandInQrPrefix and the SHA-256 of the line in upper-case hex: only
  // characters of the QR code's alphanumeric mode.
  const char* rsaQREncryptCsvInvoice(const char* csvLine) override;
  const char* rsaQRGetError() override { return ""; }

  int initCalls = 0;

 private:
  char answer_[sizeof(kStandInQrPrefix) + 64] = {};
};

// The library the cheque codes use: the stand-in unless one was set.
RsaQrLibrary& CurrentRsaQrLibrary();
// Not owned; nullptr goes back to the stand-in.
void SetRsaQrLibrary(RsaQrLibrary* library);

}  // namespace ledvik::postal
