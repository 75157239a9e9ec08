// The local side of incoming documents: the number check, safe file names,
// the mail types with their old quirks (lower case only, ".jfif" and ".x"
// as they always were, none for the newer office and archive types), and
// document files written without the execute bit.
#include "data/DocumentFiles.h"

#include <gtest/gtest.h>

#include <QFile>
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

  for (const char* launcher : {"a.exe", "a.sh", "a.desktop", "a.BAT", "a.cmd", "a.jar", "a.py"})
    EXPECT_TRUE(IsLauncherType(launcher)) << launcher;
  for (const char* document : {"a.pdf", "a.jpg", "a", "a.sh.pdf"}) EXPECT_FALSE(IsLauncherType(document)) << document;
}
