#include "platform/postal/RsaQrLibrary.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <cstring>

namespace ledvik::postal {

namespace {
RsaQrLibrary* g_library = nullptr;
}

int StandInRsaQrLibrary::rsaQRInitCrypto(const char*) {
  ++initCalls;
  return 0;
}

const char* StandInRsaQrLibrary::rsaQREncryptCsvInvoice(const char* csvLine) {
  const QByteArray digest =
      QCryptographicHash::hash(QByteArray(csvLine ? csvLine : ""), QCryptographicHash::Sha256).toHex().toUpper();
  const QByteArray text = QByteArray(kStandInQrPrefix) + digest;
  // Fills answer_ exactly: 19 prefix characters, 64 hex digits and the closing zero make 84 bytes.
  std::memcpy(answer_, text.constData(), size_t(text.size()) + 1);
  return answer_;
}

RsaQrLibrary& CurrentRsaQrLibrary() {
  static StandInRsaQrLibrary standIn;
  return g_library ? *g_library : standIn;
}

void SetRsaQrLibrary(RsaQrLibrary* library) { g_library = library; }

}  // namespace ledvik::postal
