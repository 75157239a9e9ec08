/*
 * Decides whether a downloaded program may replace the running one, and carries out the
 * replacement. VerifyUpdate goes from the cheap checks to the signature and answers with the first
 * that fails; it changes nothing on disk. InstallUpdate does no checking of its own, so it must
 * only be given a body that VerifyUpdate has accepted. It writes a staged file, renames it over
 * the program and leaves a detached shell behind that starts the new program once the old process
 * is gone.
 */
#include "core/net/SelfUpdate.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <memory>

namespace ledvik {
namespace {

// ELF identification and machine: magic, class, byte order, then e_machine at 18.
constexpr int kElfHeaderBytes = 20;

QByteArray ElfIdentity(const QByteArray& head) {
  // Shorter input or a missing magic gives an empty identity, which IsExecutableOfThisPlatform
  // treats as no match.
  if (head.size() < kElfHeaderBytes || !head.startsWith("\x7f" "ELF")) return {};
  return head.mid(4, 2) + head.mid(18, 2);
}

QByteArray OwnElfIdentity() {
  // Read once and kept for the life of the process; it is empty if the program's own file could
  // not be read.
  static const QByteArray identity = [] {
    QFile self(QStringLiteral("/proc/self/exe"));
    return self.open(QIODevice::ReadOnly) ? ElfIdentity(self.read(kElfHeaderBytes)) : QByteArray();
  }();
  return identity;
}

bool SignatureValid(const QByteArray& statement, const QByteArray& signature, const QByteArray& publicKeyPem) {
  // The BIO reads straight from publicKeyPem without copying it, so the array has to outlive the
  // BIO.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(publicKeyPem.constData(), publicKeyPem.size()), BIO_free);
  if (!bio) return false;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr),
                                                          EVP_PKEY_free);
  if (!key) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // Ed25519 and Ed448 hash inside; the other key types sign a SHA-256 digest.
  const int type = EVP_PKEY_get_base_id(key.get());
  const EVP_MD* md = (type == EVP_PKEY_ED25519 || type == EVP_PKEY_ED448) ? nullptr : EVP_sha256();
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, key.get()) != 1) return false;
  // Only 1 means a valid signature; 0 and negative values both count as failure.
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                          static_cast<size_t>(signature.size()),
                          reinterpret_cast<const unsigned char*>(statement.constData()),
                          static_cast<size_t>(statement.size())) == 1;
}

bool WriteDurably(const QString& path, const QByteArray& body, mode_t mode) {
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  qint64 written = 0;
  while (written < body.size()) {
    const ssize_t n = ::write(fd, body.constData() + written, static_cast<size_t>(body.size() - written));
    // A short write just continues the loop; an error or a write of nothing ends it, and the
    // length test below then fails.
    if (n <= 0) break;
    written += n;
  }
  // The mode given to open is cut by the umask and ignored for a file that already exists, hence
  // fchmod. The fsync puts the content on disk before InstallUpdate renames the file.
  const bool ok = written == body.size() && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  // close stands first so that it runs even when ok is false.
  return ::close(fd) == 0 && ok;
}

// Makes the rename itself durable, as it is an entry of the folder; a failure here is not
// reported.
void SyncFolder(const QString& folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Waits for the old process, then starts the new program; the arguments
// travel only as arguments.
const char kRestartScript[] =
    "pid=$1; shift; while kill -0 \"$pid\" 2>/dev/null; do sleep 0.2; done; exec \"$@\"";

}  // namespace

QString UpdateSignaturePath(const QString& programPath) { return programPath + QStringLiteral(".sig"); }

QByteArray UpdateStatement(int build, const QByteArray& body) {
  return "ledvik " + QByteArray::number(build) + " sha256:" +
         QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
}

bool IsExecutableOfThisPlatform(const QByteArray& body) {
  const QByteArray identity = ElfIdentity(body.left(kElfHeaderBytes));
  // The empty test keeps a body that is no ELF file from matching when the own identity is empty
  // too.
  return !identity.isEmpty() && identity == OwnElfIdentity();
}

UpdateVerdict VerifyUpdate(const DownloadedUpdate& update, int ownBuild, const QByteArray& publicKeyPem) {
  if (update.httpStatus != 200 || update.contentLength <= 0 || update.body.size() != update.contentLength)
    return UpdateVerdict::Incomplete;
  if (!IsExecutableOfThisPlatform(update.body)) return UpdateVerdict::NotExecutable;
  if (update.offeredBuild <= ownBuild) return UpdateVerdict::NotNewer;
  // Surrounding white space, such as a final line break, is tolerated; any other invalid character
  // makes the decoded signature empty and so BadSignature.
  const QByteArray signature = QByteArray::fromBase64(update.signature.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
  if (signature.isEmpty() || publicKeyPem.isEmpty() ||
      !SignatureValid(UpdateStatement(update.offeredBuild, update.body), signature, publicKeyPem))
    return UpdateVerdict::BadSignature;
  return UpdateVerdict::Accepted;
}

bool InstallUpdate(const QByteArray& body, const QString& programPath, const QStringList& arguments, qint64 waitPid,
                   QString* error) {
  const QFileInfo program(programPath);
  // In the program's own folder, because rename replaces a file atomically only within one file
  // system.
  const QString staged = programPath + QStringLiteral(".upg");
  auto fail = [&](const QString& why) {
    QFile::remove(staged);
    if (error) *error = why;
    return false;
  };
  struct stat st {};
  // Keeps the old file's mode without write permission for group and others: 0775 becomes 0755.
  const mode_t mode = ::stat(QFile::encodeName(programPath).constData(), &st) == 0 ? (st.st_mode & 07755) : 0755;
  if (!WriteDurably(staged, body, mode)) return fail(QStringLiteral("Cannot write ") + staged);
  if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(programPath).constData()) != 0)
    return fail(QStringLiteral("Cannot replace ") + programPath);
  SyncFolder(program.absolutePath());
  // After -c and the script, the shell takes the next word as $0. The pid is then $1, and after
  // the shift "$@" holds the program path and its arguments.
  QStringList shell{QStringLiteral("-c"), QString::fromLatin1(kRestartScript), QStringLiteral("ledvik-restart"),
                    QString::number(waitPid), program.absoluteFilePath()};
  shell += arguments;
  // The staged file has already become the program, so there is nothing left for fail to remove.
  if (!QProcess::startDetached(QStringLiteral("/bin/sh"), shell, program.absolutePath())) {
    if (error) *error = QStringLiteral("Cannot start the restart");
    return false;
  }
  return true;
}

}  // namespace ledvik
