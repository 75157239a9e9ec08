/*
 * Cleans text into usable file names, finds a mail type from a file's extension, tells which
 * documents may be opened, and writes a document to disk. The functions can be called in any
 * order; what they share is fixed data, and the mail type table is built on the first lookup and
 * only read afterwards. WriteDocumentFile does not repair a name as MakeSafeFileName does: it
 * refuses one it could not store exactly.
 */
#include "data/DocumentFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QRegularExpression>

#include "core/TextUtils.h"

namespace ledvik {

namespace {

// The extensions the program knows a mail type for, in the order of the
// table it was first written with.
const char* const kExtensions[] = {
    ".3dm", ".3dmf", ".a", ".aab", ".aam", ".aas", ".abc", ".acgi", ".afl", ".ai", ".aif", ".aifc", ".aiff", ".aim",
    ".aip", ".ani", ".aos", ".aps", ".arc", ".arj", ".art", ".asf", ".asm", ".asp", ".asx", ".au", ".avi", ".avs",
    ".bcpio", ".bin", ".bm", ".bmp", ".boo", ".book", ".boz", ".bsh", ".bz", ".bz2", ".c", ".c++", ".cat", ".cc",
    ".ccad", ".cco", ".cdf", ".cer", ".cha", ".chat", ".class", ".com", ".conf", ".cpio", ".cpp", ".cpt", ".crl",
    ".crt", ".csh", ".css", ".cxx", ".dcr", ".deepv", ".def", ".der", ".dif", ".dir", ".dl", ".doc", ".dot", ".dp",
    ".drw", ".dump", ".dv", ".dvi", ".dwf", ".dwg", ".dxf", ".dxr", ".el", ".elc", ".env", ".eps", ".es", ".etx",
    ".evy", ".exe", ".f", ".f77", ".f90", ".fdf", ".fif", ".fli", ".flo", ".flx", ".fmf", ".for", ".fpx", ".frl",
    ".funk", ".g", ".g3", ".gif", ".gl", ".gsd", ".gsm", ".gsp", ".gss", ".gtar", ".gz", ".gzip", ".h", ".hdf",
    ".help", ".hgl", ".hh", ".hlb", ".hlp", ".hpg", ".hpgl", ".hqx", ".hta", ".htc", ".htm", ".html", ".htmls",
    ".htt", ".htx", ".ice", ".ico", ".idc", ".ief", ".iefs", ".iges", ".igs", ".ima", ".imap", ".inf", ".ins", ".ip",
    ".isu", ".it", ".iv", ".ivr", ".ivy", ".jam", ".jav", ".java", ".jcm", ".jfif", ".jpe", ".jpeg", ".jpg", ".jps",
    ".js", ".jut", ".kar", ".ksh", ".la", ".lam", ".latex", ".lha", ".lhx", ".list", ".lma", ".log", ".lsp", ".lst",
    ".lsx", ".ltx", ".lzh", ".lzx", ".m", ".m1v", ".m2a", ".m2v", ".m3u", ".man", ".map", ".mar", ".mbd", ".mc$",
    ".mcd", ".mcf", ".mcp", ".me", ".mht", ".mhtml", ".mid", ".midi", ".mif", ".mime", ".mjf", ".mjpg", ".mm",
    ".mme", ".mod", ".moov", ".mov", ".movie", ".mp2", ".mp3", ".mpa", ".mpc", ".mpe", ".mpeg", ".mpg", ".mpga",
    ".mpp", ".mpt", ".mpv", ".mpx", ".mrc", ".ms", ".mv", ".my", ".mzz", ".nap", ".naplps", ".nc", ".ncm", ".nif",
    ".niff", ".nix", ".nsc", ".nvd", ".o", ".oda", ".omc", ".omcd", ".omcr", ".p", ".p10", ".p12", ".p7a", ".p7c",
    ".p7m", ".p7r", ".p7s", ".part", ".pas", ".pbm", ".pcl", ".pct", ".pcx", ".pdb", ".pdf", ".pfunk", ".pgm",
    ".pic", ".pict", ".pkg", ".pko", ".pl", ".plx", ".pm", ".pm4", ".pm5", ".png", ".pnm", ".pot", ".pov", ".ppa",
    ".ppm", ".pps", ".ppt", ".ppz", ".pre", ".prt", ".ps", ".psd", ".pvu", ".pwz", ".py", ".pyc", ".qcp", ".qd3",
    ".qd3d", ".qif", ".qt", ".qtc", ".qti", ".qtif", ".ra", ".ram", ".ras", ".rast", ".rexx", ".rf", ".rgb", ".rm",
    ".rmi", ".rmm", ".rmp", ".rng", ".rnx", ".roff", ".rp", ".rpm", ".rt", ".rtf", ".rtx", ".rv", ".s", ".s3m",
    ".saveme", ".sbk", ".scm", ".sdml", ".sdp", ".sdr", ".sea", ".set", ".sgm", ".sgml", ".sh", ".shar", ".shtml",
    ".sid", ".sit", ".skd", ".skm", ".skp", ".skt", ".sl", ".smi", ".smil", ".snd", ".sol", ".spc", ".spl", ".spr",
    ".sprite", ".src", ".ssi", ".ssm", ".sst", ".step", ".stl", ".stp", ".sv4cpio", ".sv4crc", ".svf", ".svr",
    ".swf", ".t", ".talk", ".tar", ".tbk", ".tcl", ".tcsh", ".tex", ".texi", ".texinfo", ".text", ".tgz", ".tif",
    ".tiff", ".tr", ".tsi", ".tsp", ".tsv", ".turbot", ".txt", ".uil", ".uni", ".unis", ".unv", ".uri", ".uris",
    ".ustar", ".uu", ".uue", ".vcd", ".vcs", ".vda", ".vdo", ".vew", ".viv", ".vivo", ".vmd", ".vmf", ".voc", ".vos",
    ".vox", ".vqe", ".vqf", ".vql", ".vrml", ".vrt", ".vsd", ".vst", ".vsw", ".w60", ".w61", ".w6w", ".wav", ".wb1",
    ".wbmp", ".web", ".wiz", ".wk1", ".wmf", ".wml", ".wmlc", ".wmls", ".wmlsc", ".word", ".wp", ".wp5", ".wp6",
    ".wpd", ".wq1", ".wri", ".wrl", ".wrz", ".wsc", ".wsrc", ".wtk", ".xbm", ".xdr", ".xgz", ".xif", ".xl", ".xla",
    ".xlb", ".xlc", ".xld", ".xlk", ".xll", ".xlm", ".xls", ".xlt", ".xlv", ".xlw", ".xm", ".xml", ".xmz", ".xpix",
    ".xpm", ".x", ".xsr", ".xwd", ".xyz", ".z", ".zip", ".zoo", ".zsh"
};

// The types the program has always given, kept as they were written
// (".jfif" and ".x" included); the rest come from the system's database.
const QHash<QString, QString>& FixedTypes() {
  // An entry works only if its extension is also in kExtensions, since MimeTable walks that list
  // and looks here for each item. Keys are lower case and start with the dot.
  static const QHash<QString, QString> types = {
      {".pdf", "application/pdf"},         {".doc", "application/msword"},
      {".xls", "application/x-msexcel"},   {".ppt", "application/x-mspowerpoint"},
      {".rtf", "text/richtext"},           {".txt", "text/plain"},
      {".htm", "text/html"},               {".html", "text/html"},
      {".xml", "text/xml"},                {".jpg", "image/pjpeg"},
      {".jpeg", "image/pjpeg"},            {".png", "image/png"},
      {".gif", "image/gif"},               {".bmp", "image/x-windows-bmp"},
      {".tif", "image/x-tiff"},            {".tiff", "image/x-tiff"},
      {".zip", "multipart/x-zip"},         {".gz", "application/x-gzip"},
      {".mp3", "video/x-mpeg"},            {".wav", "audio/x-wav"},
      {".avi", "video/x-msvideo"},         {".exe", "application/octet-stream"},
      {".jfif", "tbnl=image/jpeg"},        {".x", "png=image/png"},
  };
  return types;
}

const QHash<QString, QString>& MimeTable() {
  // The lambda runs once, on the first call, so the several hundred lookups in the system's
  // database are paid for a single time.
  static const QHash<QString, QString> table = [] {
    QHash<QString, QString> t;
    const QMimeDatabase db;
    for (const char* e : kExtensions) {
      const QString ext = QString::fromLatin1(e);
      const auto fixed = FixedTypes().constFind(ext);
      // A fixed type wins over the system's. Otherwise a made-up name such as "x.css" is matched
      // by extension alone, so no file needs to exist; an extension the database doesn't know gets
      // its default type, application/octet-stream.
      t.insert(ext, fixed != FixedTypes().constEnd()
                        ? *fixed
                        : db.mimeTypeForFile(QStringLiteral("x") + ext, QMimeDatabase::MatchExtension).name());
    }
    return t;
  }();
  return table;
}

}  // namespace

std::optional<QString> MakeSafeFileName(const QString& input) {
  static const QRegularExpression special(QStringLiteral("[ \"*/:<>?\\\\|]+"));
  // Control characters go first, so the blanks they leave are merged with their neighbours by the
  // replacement below.
  QString safe = ControlsAsBlanks(input);
  safe.replace(special, QStringLiteral(" "));
  safe = safe.trimmed();
  if (safe.isEmpty()) return std::nullopt;
  return safe;
}

// Quotes the input as it came, before any cleaning, so the message shows what led to the empty
// name.
QString EmptySafeFileNameText(const QString& input) {
  return QStringLiteral("Resulting FileName was empty Input string was: ") + input;
}

// Only the last extension counts: a.tar.gz is looked up as .gz and gives application/x-gzip. An
// empty string means no type, which is also the answer for an extension missing from kExtensions,
// such as .docx.
QString MimeTypeOf(const QString& path) {
  // Dropping the folders first keeps a dot in a folder's name from being taken for the start of an
  // extension.
  const QString name = QFileInfo(path).fileName();
  const int dot = name.lastIndexOf(u'.');
  if (dot < 0) return QString();
  const QString ext = name.mid(dot);
  // The table is lower case: an extension in capitals finds no type.
  if (ext != ext.toLower()) return QString();
  return MimeTable().value(ext);
}

// Goes by the last suffix in any letter case, so SCAN.PDF is accepted here although MimeTypeOf
// finds no type for it, and letter.pdf.exe is not. The list is separate from the mail type table:
// docx is in this one only.
bool IsOpenableDocumentType(const QString& path) {
  static const QStringList documents = {"pdf",  "jpg", "jpeg", "png",  "gif", "bmp", "tif", "tiff", "doc", "docx",
                                        "xls",  "xlsx", "ppt", "pptx", "odt", "ods", "odp", "rtf",  "txt"};
  return documents.contains(QFileInfo(path).suffix().toLower());
}

// Returns true only if the content was written, the permissions were set and the folder lists the
// file under exactly the name asked for. An existing file at the path is overwritten, and its old
// content is lost even when a later step fails.
bool WriteDocumentFile(const QString& path, const QByteArray& content) {
  const QFileInfo target(path);
  const QString name = target.fileName();
  // A NUL would end the name the system sees, and a character its encoding
  // lacks would become another: either way a file of another name.
  if (name.isEmpty() || ControlsAsBlanks(name) != name || QFile::decodeName(QFile::encodeName(name)) != name)
    return false;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // A short write counts as a failure, as does the -1 that write returns on an error.
  const bool written = file.write(content) == content.size();
  file.close();
  // Owner may read and write, everyone else may only read. Setting this explicitly also takes away
  // an execute bit left from an overwritten file, which truncating would keep.
  const bool plain = file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                         QFileDevice::ReadOther);
  // Reads the folder back because a file system may store a name differently from how it was
  // given, for instance without a trailing dot. The Hidden and System filters are needed, or a
  // file such as .notes would not be listed and would count as misnamed.
  const bool named = QDir(target.absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::System).contains(name);
  // Removes a partial or misnamed file. If only the permissions failed, the complete file stays on
  // disk although the result is false.
  if (!written || !named) QFile::remove(path);
  return written && plain && named;
}

}  // namespace ledvik
