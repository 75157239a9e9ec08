#pragma once
// Checking and installing a program version offered by the update endpoint.
// A download is taken only when it is complete, an executable of this
// platform, and carries a detached signature, checked against the
// installation's public key, over the text that binds the offered build and
// the SHA-256 of the body. Anything else is discarded. Installing replaces the
// program file atomically and restarts it with its original arguments once
// this process has gone; no argument is ever written into a file.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ledvik {

enum class UpdateVerdict { Accepted, Incomplete, NotExecutable, NotNewer, BadSignature };

struct DownloadedUpdate {
  int offeredBuild = 0;       // what the update check answered
  QByteArray body;            // the downloaded program
  qint64 contentLength = -1;  // as the response announced it
  int httpStatus = 0;
  QByteArray signature;       // the signature file's body: Base64 of the raw signature
};

// Where the signature of the program file lies on the update host.
QString UpdateSignaturePath(const QString& programPath);

// The text the maker signs for a build: "ledvik <build> sha256:<hex of body>".
QByteArray UpdateStatement(int build, const QByteArray& body);

// True when the bytes begin an ELF executable of the class, byte order and
// machine of the running program.
bool IsExecutableOfThisPlatform(const QByteArray& body);

UpdateVerdict VerifyUpdate(const DownloadedUpdate& update, int ownBuild, const QByteArray& publicKeyPem);

// Writes the body next to programPath, makes it durable and renames it over
// the program, then starts a fixed shell loop that waits for process waitPid
// to end and starts programPath with arguments. False (with the reason) when
// any step fails; the program file is then untouched.
bool InstallUpdate(const QByteArray& body, const QString& programPath, const QStringList& arguments, qint64 waitPid,
                   QString* error);

}  // namespace ledvik
