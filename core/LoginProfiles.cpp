/*
 * Turns the profile list into one comma text and back, sealing passwords on the way out and
 * opening them on the way in. FormatUserProfiles and ParseUserProfiles must keep the same five
 * items in the same order. Both password directions fetch the key through ProfileKey at the time
 * of the call, so no key is held between calls. A password that cannot be sealed or opened becomes
 * an empty string, while the rest of its profile is kept.
 */
#include "core/LoginProfiles.h"

#include "core/Basics.h"
#include "core/Codec.h"
#include "core/Constants.h"
#include "core/Log.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace ledvik {

namespace {

constexpr int kKeyBytes = 32;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;
// Neither "v" nor ":" is a hexadecimal digit, so a value in the older form cannot begin with this
// mark.
const QString kProtectedMark = QStringLiteral("v2:");
// Only for reading profiles saved by older versions.
constexpr unsigned char kScrambleKey[8] = {0x4C, 0x9E, 0x21, 0xB7, 0x5A, 0x03, 0xE8, 0x6D};

// XOR undoes itself, so this one function both scrambles and unscrambles; the byte at index 9
// meets key byte 1.
QByteArray XorScramble(QByteArray bytes) {
  for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char(bytes[i] ^ kScrambleKey[i % 8]);
  return bytes;
}

// The user's key, made on first use in an owner-only file.
QByteArray ProfileKey() {
  const QString path = EnsureDataFolder() + QStringLiteral("/.profilekey");
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray key = file.readAll();
    // A file of another length counts as no key and is replaced below; values sealed under an
    // earlier key then fail their tag check.
    if (key.size() == kKeyBytes) return key;
  }
  QByteArray key(kKeyBytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeyBytes) != 1) return {};
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly)) return {};
  out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  out.write(key);
  // The key is handed out only once it is on disk; otherwise a password would be sealed under a
  // key that cannot be loaded again.
  return out.commit() ? key : QByteArray();
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

}  // namespace

QString ScrambleSavedPassword(const QString& password) {
  return QString::fromLatin1(XorScramble(ToLatin2(password)).toHex().toUpper());
}

// The sealed value is nonce, ciphertext and tag in that order: a password of 5 bytes gives 12 + 5
// + 16 = 33 bytes, which is 44 Base64 characters, or 47 with the mark.
QString ProtectProfilePassword(const QString& password) {
  if (password.isEmpty()) return QString();
  const QByteArray key = ProfileKey();
  if (key.isEmpty()) return QString();  // never the clear text
  const QByteArray plain = password.toUtf8();
  QByteArray nonce(kNonceBytes, '\0');
  RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), kNonceBytes);
  QByteArray sealed(plain.size() + kTagBytes, '\0');
  CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int length = 0;
  auto* out = reinterpret_cast<unsigned char*>(sealed.data());
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                                 reinterpret_cast<const unsigned char*>(key.constData()),
                                 reinterpret_cast<const unsigned char*>(nonce.constData())) != 1 ||
      EVP_EncryptUpdate(ctx.get(), out, &length,
                        reinterpret_cast<const unsigned char*>(plain.constData()),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), out + length, &length) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, out + plain.size()) != 1)
    return QString();
  return kProtectedMark + QString::fromLatin1((nonce + sealed).toBase64());
}

QString UnprotectProfilePassword(const QString& stored) {
  if (stored.isEmpty()) return QString();
  if (!stored.startsWith(kProtectedMark)) {
    const QByteArray hex = stored.toLatin1();
    const QByteArray bytes = QByteArray::fromHex(hex);
    // fromHex skips characters that are not hexadecimal digits instead of failing, so the sizes
    // are compared: "4C9" gives 2 bytes, and 4 against 3 is refused.
    if (bytes.size() * 2 != hex.size()) return QString();
    return FromLatin2(XorScramble(bytes));
  }
  const QByteArray data = QByteArray::fromBase64(stored.mid(kProtectedMark.size()).toLatin1());
  const QByteArray key = ProfileKey();
  // Anything under 28 bytes would make textBytes negative.
  if (key.isEmpty() || data.size() < kNonceBytes + kTagBytes) return QString();
  const qsizetype textBytes = data.size() - kNonceBytes - kTagBytes;
  QByteArray plain(textBytes, '\0');
  QByteArray tag = data.right(kTagBytes);
  CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int length = 0;
  auto* out = reinterpret_cast<unsigned char*>(plain.data());
  // DecryptUpdate already fills plain, but the text counts only after DecryptFinal has checked the
  // tag, which therefore has to be set before it.
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                                 reinterpret_cast<const unsigned char*>(key.constData()),
                                 reinterpret_cast<const unsigned char*>(data.constData())) != 1 ||
      EVP_DecryptUpdate(ctx.get(), out, &length,
                        reinterpret_cast<const unsigned char*>(data.constData() + kNonceBytes),
                        static_cast<int>(textBytes)) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), out + length, &length) != 1) {
    Log(QStringLiteral("<loginform>: a saved password cannot be read (other user or key)"));
    return QString();
  }
  return QString::fromUtf8(plain);
}

std::vector<TUserObject> ParseUserProfiles(const QString& text) {
  const QStringList items = SplitCommaText(text);
  std::vector<TUserObject> profiles;
  // Only whole groups of five are read: with 12 items the loop takes those at 0 and 5, and the
  // last two are ignored.
  for (qsizetype i = 0; i + 5 <= items.size(); i += 5) {
    TUserObject profile;
    profile.userName = items[i];
    profile.password = UnprotectProfilePassword(items[i + 1]);
    profile.server = items[i + 2];
    profile.comment = DequotedText(items[i + 3]);
    profile.port = StrToIntDef(items[i + 4], 3306);
    profiles.push_back(profile);
  }
  return profiles;
}

QString FormatUserProfiles(const std::vector<TUserObject>& profiles) {
  QStringList items;
  for (const TUserObject& profile : profiles) {
    items << profile.userName << ProtectProfilePassword(profile.password) << profile.server
          << QuotedStr(profile.comment, u'"') << QString::number(profile.port);
  }
  return JoinCommaText(items);
}

}  // namespace ledvik
