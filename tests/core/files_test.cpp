/*
 * Runs the file, process, resource and instance-lock helpers against the real system: temporary
 * folders, /bin/sh and a forked second process. The last two tests work on the shared values
 * behind Program(), so each resets them before it starts and again at its end. The lock test also
 * sets an environment variable, which it removes last.
 */
#include "core/Constants.h"
#include "core/Files.h"
#include "core/InstanceGuard.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ledvik;

TEST(Files, TextFileRoundTripAndMissingFile) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/a.txt";
  // \xF5 and \xE1 are single bytes that do not form valid UTF-8 here, so a load or save that
  // recoded the text would change them; the \r\n pairs likewise show that line ends are kept.
  const QByteArray content("els\xF5 sor\r\nm\xE1sodik\r\n");
  ASSERT_TRUE(SaveTextFile(path, content));
  EXPECT_EQ(LoadTextFile(path), content);
  // The folder "none" does not exist: saving reports this by returning false, while loading raises
  // FileError.
  EXPECT_FALSE(SaveTextFile(dir.path() + "/none/a.txt", content));
  try {
    LoadTextFile(dir.path() + "/none.txt");
    FAIL() << "a missing file must raise";
  } catch (const FileError& error) {
    EXPECT_EQ(QString::fromStdString(error.what()),
              "Nem lehet megnyitni a fájlt: " + dir.path() + "/none.txt");
  }
}

TEST(Files, DeleteFolderTreeRemovesEverythingAndIgnoresMissing) {
  QTemporaryDir dir;
  const QString root = dir.path() + "/tmp";
  QDir().mkpath(root + "/a/b");
  SaveTextFile(root + "/a/b/x.txt", "x");
  QFile::setPermissions(root + "/a/b/x.txt", QFileDevice::ReadOwner);  // read-only goes too
  DeleteFolderTree(root);
  EXPECT_FALSE(QDir(root).exists());
  DeleteFolderTree(root);  // nothing there: no harm
}

TEST(Files, RunProgramAnswersExitCodeOrMinusOne) {
  // The exit code comes back only with kRunWait. A program that cannot start gives -1 with or
  // without it, and so does a shell that kills itself, since a process ended by a signal has no
  // exit code.
  const struct { QString program; QStringList arguments; int flags, result; } cases[] = {
      {"/bin/sh", {"-c", "exit 3"}, kRunHidden | kRunWait | kRunElevated, 3},
      {"/bin/sh", {"-c", "exit 0"}, kRunWait, 0},
      {"/bin/true", {}, kRunHidden, 0},  // not waiting: 0 once started
      {"/no/such/program", {}, kRunWait, -1},
      {"/no/such/program", {}, 0, -1},
      {"/bin/sh", {"-c", "kill -9 $$"}, kRunWait, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RunProgram(c.program, c.arguments, c.flags), c.result) << c.arguments.join(' ').toStdString();
  EXPECT_FALSE(IsUacEnabled());
}

TEST(Files, HtmlSkeletonsAreEmbedded) {
  ResetProgramValues();
  LoadHtmlSkeletons();
  const ProgramValues& v = Program();
  EXPECT_TRUE(v.befizEmailSkeleton.startsWith("<b>Tisztelt %s!</b><br><br>\r\n"));
  EXPECT_EQ(v.befizEmailSkeleton.count("%s"), 5);
  EXPECT_EQ(v.befizEmailSkeleton.count("%d"), 3);
  EXPECT_TRUE(v.folyoEmailSkeleton.contains("aktuális folyószámla kivonatát"));
  EXPECT_TRUE(v.kintlEmailSkeleton.contains("fennálló tartozásairól"));
  for (const char* name : {"[szamlaszam]", "[vegosszeg]", "[penzugyileg_rendezendo]",
                           "[kiallitas_datuma]", "[fizetesi_hatarido]", "[szamla_egyenleg]",
                           "[bankszamlaszam]", "[ugyfelkapu_cim]", "[tavszamla_token]",
                           "[tavszamla_letoltheto]", "[cegnev]"})
    EXPECT_TRUE(v.tavszamlaKiall.contains(name)) << name;
  EXPECT_EQ(v.newsSkeleton.count("%s"), 1);
  // The skeleton is still unformatted here: printf-style formatting would turn %% into a single
  // percent sign.
  EXPECT_TRUE(v.newsSkeleton.contains("98%%"));
  EXPECT_EQ(v.newsBoxSkeleton.count("%s"), 2);
  EXPECT_THROW(ResourceToBytes("NOSUCHRESOURCE"), FileError);
  ResetProgramValues();
}

TEST(InstanceGuard, SecondCopyWithSameNumberIsRefusedUntilHolderDies) {
  QTemporaryDir dir;
  qputenv("LEDVIK_RUNTIME_FOLDER", dir.path().toUtf8());
  ResetProgramValues();
  Program().instanceNumber = 41;
  // Made before the fork so both processes share it. The read below blocks until the child has
  // tried the lock, so the parent cannot get there first.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {  // the other copy: takes the lock, says so, waits to be killed
    // AcquireInstanceMutex returns true when the number is already taken, so 'y' means the child
    // holds the lock.
    const char answer = AcquireInstanceMutex() ? 'n' : 'y';
    [[maybe_unused]] ssize_t written = ::write(ready[1], &answer, 1);
    ::pause();
    ::_exit(0);
  }
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  EXPECT_EQ(answer, 'y');

  EXPECT_TRUE(AcquireInstanceMutex()) << "same number while the holder runs";
  Program().instanceNumber = 42;
  EXPECT_FALSE(AcquireInstanceMutex()) << "another number runs";
  ReleaseInstanceMutex();

  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  // kill only sends the signal; waitpid returns once the holder has ended, so 41 is tried again
  // only after that.
  Program().instanceNumber = 41;
  EXPECT_FALSE(AcquireInstanceMutex()) << "the lock is free once its holder died";
  ReleaseInstanceMutex();
  ::close(ready[0]);
  ::close(ready[1]);
  ResetProgramValues();
  qunsetenv("LEDVIK_RUNTIME_FOLDER");
}
