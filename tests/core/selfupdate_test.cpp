// The self-update: what verification lets through and what it discards, the
// download through the update-endpoint stand-in with a key pair made here, and
// the installation that replaces the program and restarts it.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

#include "core/net/SelfUpdate.h"
#include "core/net/TAgentClient.h"
#include "tests/support/WebStandIn.h"

namespace ledvik {
namespace {

// The build the tests claim to be running: 47 counts as newer, while 46 itself must be refused.
constexpr int kOwnBuild = 46;

// A signing key of the maker's kind, made for this test run only.
struct Signer {
  // Each Signer generates its own key, so the signatures of two of them never stand in for each
  // other. The pointer frees the key with the struct.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free};

  QByteArray PublicPem() const {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_PUBKEY(bio.get(), key.get());
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    // The data pointer leads into memory the BIO owns, so the bytes are copied before the BIO is
    // freed on return.
    return QByteArray(data, static_cast<int>(n));
  }
  QByteArray Sign(const QByteArray& text) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // No digest is named because Ed25519 does its own hashing and OpenSSL refuses one here.
    EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get());
    size_t len = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(text.constData());
    // The call without a buffer only asks for the length; the second call fills the array sized
    // from it. Ed25519 takes the whole text in one call, so there is no update step.
    EVP_DigestSign(ctx.get(), nullptr, &len, in, static_cast<size_t>(text.size()));
    QByteArray sig(static_cast<int>(len), '\0');
    EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len, in, static_cast<size_t>(text.size()));
    return sig.toBase64();
  }
};

// A file that cannot be opened reads as empty, so callers that need content have to check for it.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The system shell is a real executable for this machine, so it passes the program check and can
// also be started by the install test.
QByteArray ThisPlatformsProgram() { return ReadAll(QStringLiteral("/bin/sh")); }

TEST(SelfUpdate, VerificationTakesOnlyACompleteSignedNewerProgram) {
  const Signer maker;
  const Signer stranger;
  const QByteArray program = ThisPlatformsProgram();
  ASSERT_FALSE(program.isEmpty());
  QByteArray changed = program;
  // One flipped bit in the middle keeps the length and the header, so only the signature can give
  // the change away.
  changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 1);
  QByteArray otherMachine = program;
  // An ELF header keeps its machine type from offset 18 on, so the file still looks like a
  // program, but for another processor.
  otherMachine[18] = static_cast<char>(otherMachine[18] ^ 0x7f);

  // Builds an update whose download is complete, with status 200 and a length that matches the
  // body. Each case then spoils what it is about.
  auto offer = [&](int build, const QByteArray& body, const QByteArray& signature) {
    DownloadedUpdate u;
    u.offeredBuild = build;
    u.body = body;
    u.contentLength = body.size();
    u.httpStatus = 200;
    u.signature = signature;
    return u;
  };
  // The signed statement covers the build number as well as the program, which is why a signature
  // made for build 48 does not serve for 47.
  const QByteArray good = maker.Sign(UpdateStatement(47, program));
  struct Case {
    const char* what;
    DownloadedUpdate update;
    UpdateVerdict verdict;
  };
  // The verdicts also fix the order of the checks. The Windows program carries a signature that
  // does not fit its body, yet the answer is NotExecutable, so the kind of file is judged before
  // the signature. The refused build 46 and the other machine's program are signed correctly, so
  // nothing but their own fault can reject them.
  std::vector<Case> cases = {
      {"signed and newer", offer(47, program, good), UpdateVerdict::Accepted},
      {"body changed", offer(47, changed, good), UpdateVerdict::BadSignature},
      {"signed for another build", offer(47, program, maker.Sign(UpdateStatement(48, program))),
       UpdateVerdict::BadSignature},
      {"signed by someone else", offer(47, program, stranger.Sign(UpdateStatement(47, program))),
       UpdateVerdict::BadSignature},
      {"signature no Base64", offer(47, program, "!!not base64!!"), UpdateVerdict::BadSignature},
      {"no signature", offer(47, program, QByteArray()), UpdateVerdict::BadSignature},
      {"not newer", offer(kOwnBuild, program, maker.Sign(UpdateStatement(kOwnBuild, program))), UpdateVerdict::NotNewer},
      {"old Windows program", offer(47, "MZP\x00\x02" + program, good), UpdateVerdict::NotExecutable},
      {"other machine", offer(47, otherMachine, maker.Sign(UpdateStatement(47, otherMachine))),
       UpdateVerdict::NotExecutable},
  };
  Case shortBody{"short body", offer(47, program.left(program.size() - 1), good), UpdateVerdict::Incomplete};
  // The announced length is that of the full program, one byte more than the body holds.
  shortBody.update.contentLength = program.size();
  cases.push_back(shortBody);
  Case notFound{"error page", offer(47, program, good), UpdateVerdict::Incomplete};
  notFound.update.httpStatus = 404;
  cases.push_back(notFound);
  Case unannounced{"no Content-Length", offer(47, program, good), UpdateVerdict::Incomplete};
  // Minus one stands for a length the server did not give; without it a cut download could not be
  // noticed, so the update counts as incomplete.
  unannounced.update.contentLength = -1;
  cases.push_back(unannounced);

  for (const Case& c : cases) EXPECT_EQ(VerifyUpdate(c.update, kOwnBuild, maker.PublicPem()), c.verdict) << c.what;
  // The update accepted above is refused when the key cannot be read: a broken key must not switch
  // the check off.
  EXPECT_EQ(VerifyUpdate(cases[0].update, kOwnBuild, "no key"), UpdateVerdict::BadSignature);
}

TEST(SelfUpdate, DownloadedThroughTheEndpointAndVerified) {
  TAgentClient::SetIgnoreSocketError(true);
  const Signer maker;
  const QByteArray program = ThisPlatformsProgram();
  test::WebStandIn web;
  web.SetPage(QStringLiteral("/actver.php?sw=ledvik&mainver=8"), {"47"});
  web.SetPage(QStringLiteral("/releases/ledvik.exe"), {program});
  // The signature is a page of its own, at a path derived from the program's path.
  web.SetPage(UpdateSignaturePath(QStringLiteral("/releases/ledvik.exe")), {maker.Sign(UpdateStatement(47, program))});

  TAgentClient check(QStringLiteral("127.0.0.1"), web.Port(), false);
  ASSERT_TRUE(check.CheckUpdateVersion());
  TAgentClient download(QStringLiteral("127.0.0.1"), web.Port(), false);
  ASSERT_TRUE(download.DownloadUpdate());
  DownloadedUpdate u;
  u.offeredBuild = check.UpdateBuild();
  u.body = download.Content();
  u.contentLength = download.ContentLength();
  u.httpStatus = download.HttpStatus();
  // The same client fetches the signature, and Content() then answers that page. Body, length and
  // status of the program therefore have to be taken before this call.
  ASSERT_TRUE(download.DownloadUpdate(UpdateSignaturePath(QStringLiteral("/releases/ledvik.exe"))));
  u.signature = download.Content();
  EXPECT_EQ(VerifyUpdate(u, kOwnBuild, maker.PublicPem()), UpdateVerdict::Accepted);
}

TEST(SelfUpdate, InstallReplacesTheProgramAndRestartsItWithItsArguments) {
  QTemporaryDir dir;
  const QString target = dir.filePath(QStringLiteral("ledvik"));
  QFile old(target);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old program");
  old.close();
  old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  // The running copy the restart waits for.
  QProcess running;
  // A sleeping process plays the old copy; its 300 seconds outlast the test, so it ends only when
  // killed below.
  running.start(QStringLiteral("/bin/sleep"), {QStringLiteral("300")});
  ASSERT_TRUE(running.waitForStarted());

  // The new "program" is a shell that writes down how it was restarted.
  const QString out = dir.filePath(QStringLiteral("restarted.txt"));
  // The installed program is a shell, so "-c" and the script come first. The login argument then
  // becomes $0 and "/NOSSL" becomes $@, and printf repeats its format to write each on a line of
  // its own.
  const QStringList arguments = {QStringLiteral("-c"), QStringLiteral("printf '%s\\n' \"$0\" \"$@\" > ") + out,
                                 QStringLiteral("/LOGIN:admin:titok@srv.example"), QStringLiteral("/NOSSL")};
  QString error;
  ASSERT_TRUE(InstallUpdate(ThisPlatformsProgram(), target, arguments, running.processId(), &error)) << error.toStdString();
  EXPECT_EQ(ReadAll(target), ThisPlatformsProgram());
  // No file with the .upg ending may stay beside the program once it is replaced.
  EXPECT_FALSE(QFile::exists(target + QStringLiteral(".upg")));
  EXPECT_FALSE(QFile::exists(out));  // not before the old copy has gone

  running.kill();
  // Waiting also collects the ended child; until then its process id would still exist for anyone
  // watching it.
  running.waitForFinished();
  // The restart happens in another process at its own time, so the test looks for the file for up
  // to 20 seconds.
  const QDeadlineTimer deadline(20000);
  while (!QFile::exists(out) && !deadline.hasExpired()) QThread::msleep(20);
  EXPECT_EQ(ReadAll(out), "/LOGIN:admin:titok@srv.example\n/NOSSL\n");
  // Nothing but the restarted program itself wrote the password anywhere.
  for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
    if (name != QLatin1String("restarted.txt")) {
      // The target in this folder has been replaced by the shell and is searched too, along with
      // whatever else the installation left there.
      EXPECT_FALSE(ReadAll(dir.filePath(name)).contains("titok")) << name.toStdString();
    }
}

TEST(SelfUpdate, FailedInstallLeavesTheProgramAlone) {
  QString error;
  // The folder does not exist, so the new program cannot be put in place; the answer must be
  // false, with a reason in the error text.
  EXPECT_FALSE(InstallUpdate("new", QStringLiteral("/nonexistent-folder/ledvik"), {}, 1, &error));
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace ledvik
