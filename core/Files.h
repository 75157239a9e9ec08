#pragma once
// Files, resources and processes of the utility unit: whole-file text reads and
// writes, owner-only folders and files for secrets, the program's embedded
// texts (Qt resources under ":/html"), folder removal, starting a program, and
// the tunnel files written before the login.
// Failures answer by result, except LoadTextFile's missing file (FileError)
// and a missing resource (a fault of the build: FileError too).
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace ledvik {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A missing file throws "Nem lehet megnyitni a fájlt: " + path; a failed read
// shows an error box and answers what was read.
QByteArray LoadTextFile(const QString& path);
// Creates or overwrites the file with the bytes; false when that fails.
bool SaveTextFile(const QString& path, const QByteArray& content);

// The folder as the user's own that no one else can reach: made 0700 (parents
// as usual) when missing, narrowed to its owner's bits when wider. False when
// it cannot be made or narrowed, or belongs to someone else.
bool EnsureOwnerOnlyFolder(const QString& folder);
// Creates the file with the bytes, mode 0600 from the moment it exists (the
// umask can only narrow it), in its folder made owner-only first; never through
// a link and never over a file already there. False, with nothing left behind,
// when a step fails.
bool WriteOwnerOnlyFile(const QString& path, const QByteArray& content);
// A regular file of the user's (not a link) that no one else can read or write.
bool IsOwnerOnlyFile(const QString& path);

// A file of a tree the program keeps below a folder of its own (base, taken
// as it stands; the data folder): each folder of the path below base is
// opened from the one above it without following a link, and so is the
// file, so a link planted anywhere below base leads nowhere. Each answers 0,
// or why not as an errno value: ELOOP a link on the way or in the file's
// place, EPERM a folder or file of another user, EINVAL a name that is not
// one plain name or a file that is not a regular one (a folder, a FIFO),
// ENOENT nothing there; else the system's own.
// Writes the file owner-only, its folders made 0700 when missing and
// narrowed to their owner when wider; an earlier file of the name is
// replaced at once (a reader sees the old bytes or the new, never a part).
int WriteOwnerOnlyFileBelow(const QString& base, const QStringList& folders, const QString& name,
                            const QByteArray& content);
int ReadFileBelow(const QString& base, const QStringList& folders, const QString& name, QByteArray& content);
// Removes the file (or whatever stands under its name but a folder); 0 also
// when nothing was there.
int RemoveFileBelow(const QString& base, const QStringList& folders, const QString& name);

// The embedded resource by its name ("BEFIZEMAILSKELETON", ...).
QByteArray ResourceToBytes(const QString& name);
QString ResourceToString(const QString& name);  // UTF-8
bool ResourceToFile(const QString& name, const QString& path);
// Reads the six HTML skeletons into Program().
void LoadHtmlSkeletons();

// Deletes the folder's files and subfolders, then the folder; failures ignored.
void DeleteFolderTree(const QString& folder);

enum RunFlags { kRunHidden = 1, kRunWait = 2, kRunElevated = 4 };
// Starts the program with its arguments (never through a shell). With kRunWait
// answers its exit code, else 0 once started; -1 when it cannot start or
// crashes. kRunElevated is ignored: this platform has no elevation prompt,
// and the program never asks for more rights than it has.
int RunProgram(const QString& program, const QStringList& arguments, int flags);
bool IsUacEnabled();  // always false here

// The link to the system's ssh and the owner-only copy of the installation's
// key in the data folder, each made only when missing. False when either fails.
bool ExtractTunnelFiles();

}  // namespace ledvik
