// The local side of incoming documents: the number check, safe file names,
// the mail types with their old quirks (lower case only, ".jfif" and ".x"
// as they always were, none for the newer office and archive types), and
// document files written without the execute bit.
#include "data/DocumentFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "data/SingleInvoiceRules.h"
#include "tests/support/QtPrinters.h"

using namespace ledvik;

TEST(DocumentFiles, TheNumberCheckRefusesEachOfTheTwelveCharacters) {
  EXPECT_FALSE(IsValidNumberText("A/2024 12"));
  EXPECT_TRUE(IsValidNumberText("2024/0012"));
  EXPECT_TRUE(IsValidNumberText(""));
  EXPECT_TRUE(IsValidNumberText("SZ-2024/Á.1_x"));
  for (const QChar c : QStringLiteral("\\:*?\"<>| \r\n\t"))
    EXPECT_FALSE(IsValidNumberText(QStringLiteral("AB") + c + QStringLiteral("12"))) << int(c.unicode());
}

TEST(DocumentFiles, SafeFileNames) {
  const struct {
    QString input, safe;
  } cases[] = {
      {"ABC 12: számla?.pdf", "ABC 12 számla .pdf"},
      {"2024/0012_dokumentum1.jpg", "2024 0012_dokumentum1.jpg"},
      {"  \"a\"*b<c>|d\\e\t\r\nf  ", "a b c d e f"},
      {"../../etc/passwd", ".. .. etc passwd"},
      {"rendben.pdf", "rendben.pdf"},
      // Control bytes never reach a file name: an escape sequence, a NUL
      // that would hide the rest of the name from the system.
      {"2024/0012_\x1b[31mpiros\x1b[0m.pdf", "2024 0012_ [31mpiros [0m.pdf"},
      {QStringLiteral("2024/0012_x.desktop") + QChar(0) + QStringLiteral(".pdf"), "2024 0012_x.desktop .pdf"},
      {QStringLiteral("a") + QChar(0x85) + QStringLiteral("\x07\x7f") + QStringLiteral("b.txt"), "a b.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(MakeSafeFileName(c.input), std::optional<QString>(c.safe)) << c.input.toStdString();
  for (const QString& empty : {QString(), QStringLiteral(" "), QStringLiteral("/:*?\"<>|\\ \t\r\n")}) {
    EXPECT_EQ(MakeSafeFileName(empty), std::nullopt);
    EXPECT_EQ(EmptySafeFileNameText(empty), "Resulting FileName was empty Input string was: " + empty);
  }
}

TEST(DocumentFiles, MailTypes) {
  const struct {
    const char* path;
    const char* type;
  } cases[] = {
      {"/ftp/ledvik_files/202412/55.pdf", "application/pdf"},
      {"55.PDF", ""},  // capitals find nothing
      {"55.Pdf", ""},
      {"55.jfif", "tbnl=image/jpeg"},
      {"55.x", "png=image/png"},
      {"55.jpg", "image/pjpeg"},
      {"55.jpeg", "image/pjpeg"},
      {"55.doc", "application/msword"},
      {"55.xls", "application/x-msexcel"},
      {"55.bmp", "image/x-windows-bmp"},
      {"55.zip", "multipart/x-zip"},
      {"55.mp3", "video/x-mpeg"},
      {"55.exe", "application/octet-stream"},
      {"55.txt", "text/plain"},
      {"55.docx", ""},
      {"55.xlsx", ""},
      {"55.csv", ""},
      {"55.rar", ""},
      {"55.7z", ""},
      {"55", ""},
      {"/ftp/ledvik_files/202412/55", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MimeTypeOf(c.path), QString::fromLatin1(c.type)) << c.path;
  // The other listed extensions take the system's type; each has one.
  for (const char* listed : {"55.ps", "55.tar", "55.css", "55.sh"}) EXPECT_FALSE(MimeTypeOf(listed).isEmpty()) << listed;
}

TEST(DocumentFiles, WrittenFilesAreNeverExecutable) {
  QTemporaryDir dir;
  const QString path = dir.filePath("futtat.sh");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeOther);
  }
  ASSERT_TRUE(WriteDocumentFile(path, "#!/bin/sh\necho x\n"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("#!/bin/sh\necho x\n"));
  EXPECT_FALSE(f.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup |
                                  QFileDevice::ExeOther));
  EXPECT_FALSE(WriteDocumentFile(dir.filePath("nincs/a.pdf"), "x"));
}

TEST(DocumentFiles, OnlyDocumentTypesAreHandedToTheDesktop) {
  for (const char* document : {"a.pdf", "a.PDF", "a.jpg", "a.jpeg", "a.png", "a.gif", "a.bmp", "a.tif", "a.tiff",
                               "a.doc", "a.docx", "a.xls", "a.xlsx", "a.ppt", "a.pptx", "a.odt", "a.ods", "a.odp",
                               "a.rtf", "a.txt", "a.sh.pdf", "2024 0012_x.desktop .pdf"})
    EXPECT_TRUE(IsOpenableDocumentType(document)) << document;
  for (const char* other : {"a.exe", "a.sh", "a.desktop", "a.BAT", "a.cmd", "a.jar", "a.py", "a.jnlp", "a.AppImage",
                            "a.bash", "a.pl", "a.com", "a.scr", "a.html", "a.svg", "a.docm", "a.xlsm", "a.lnk",
                            "a.pdf.sh", "a", "pdf", ".pdf.desktop"})
    EXPECT_FALSE(IsOpenableDocumentType(other)) << other;
}

// A name the system would read as another is refused before anything is
// written: a NUL ends it early, a control byte, a lone surrogate its
// encoding cannot name.
TEST(DocumentFiles, ANameTheSystemWouldReadAsAnotherWritesNothing) {
  QTemporaryDir dir;
  const QString names[] = {
      QStringLiteral("x.desktop") + QChar(0) + QStringLiteral(".pdf"),
      QStringLiteral("a\x1b[31m.pdf"),
      QStringLiteral("a\nb.pdf"),
      QStringLiteral("a") + QChar(0xd800) + QStringLiteral(".pdf"),
  };
  for (const QString& name : names) {
    EXPECT_FALSE(WriteDocumentFile(dir.filePath(name), "%PDF-1.4")) << name.toStdString();
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << name.toStdString();
  }
  EXPECT_TRUE(WriteDocumentFile(dir.filePath("Árvíztűrő tükörfúrógép.pdf"), "%PDF-1.4"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Árvíztűrő tükörfúrógép.pdf"});
}

// Whatever the stored name and caption hold, the safe name's file lands in
// the folder it is written to.
TEST(DocumentFiles, NoNameLeavesTheFolder) {
  QTemporaryDir root;
  const QString folder = root.filePath("tmp");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString names[] = {
      "../kint.pdf", "..\\kint.pdf", "/etc/kint.pdf", "a/../../kint.pdf", "....//kint.pdf", "..%2fkint.pdf",
      "%2e%2e%2fkint.pdf", "~/kint.pdf", "C:\\kint.pdf", "\\\\szerver\\megosztas\\kint.pdf", ".", "..",
      "kint.pdf/..", "./kint.pdf", " ../kint.pdf", "..\u2215kint.pdf", "..\uff0fkint.pdf",
      QStringLiteral("a") + QChar(0) + QStringLiteral("/../kint.pdf"), "a\r\n../kint.pdf", "..\t/kint.pdf",
  };
  int written = 0;
  for (const QString& name : names) {
    const std::optional<QString> safe = MakeSafeFileName(name);
    if (!safe) continue;
    // "." and ".." name the folder and the one above it: no file is written there.
    const QString target = QDir(folder).filePath(*safe);
    if (!WriteDocumentFile(target, "x")) continue;
    ++written;
    EXPECT_EQ(QFileInfo(target).absolutePath(), QFileInfo(folder).absoluteFilePath()) << name.toStdString();
  }
  EXPECT_EQ(written, 18);
  // Nothing beside the folder, nothing below it.
  EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"tmp"});
  EXPECT_TRUE(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}
