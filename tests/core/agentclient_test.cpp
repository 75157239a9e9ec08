// The server-agent client against the agent and web stand-ins: the wire
// format, the transfers with their misbehaving peers, the time limits, local
// mode and the plain web requests.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <atomic>
#include <memory>

#include "core/net/TAgentClient.h"
#include "core/net/TPLinkConnection.h"
#include "tests/support/AgentStandIn.h"
#include "tests/support/WebStandIn.h"

namespace ledvik {
namespace {

using test::AgentStandIn;
using test::WebStandIn;
using M = AgentStandIn::Misbehaviour;

// Since 7 and 251 share no factor, each run of 251 bytes holds the values 0 to 250 once: index 0
// gives 3 and index 143 gives 0 (1004 is 4 times 251). So the body carries NUL bytes that a
// text-minded reader would stop at. A piece of 10240 bytes is 200 more than 40 runs, so one lost,
// doubled or swapped shifts the pattern and the comparison fails.
QByteArray Pattern(int size) {
  QByteArray b(size, '\0');
  for (int i = 0; i < size; ++i) b[i] = static_cast<char>((i * 7 + 3) % 251);
  return b;
}

// Each test gets its own agent, port and folder, so command lists and connection counts start from
// nothing. Clients are made inside the tests and are gone before the agent they talk to.
class AgentClientTest : public ::testing::Test {
 protected:
  // The switch is static, so one test's setting would carry over into the next. With it on, a
  // socket failure comes back as a result and an error code; with it off it is thrown as
  // AgentSocketError.
  void SetUp() override { TAgentClient::SetIgnoreSocketError(true); }

  // The last argument is local mode; it has to be false here, or no request would reach the agent.
  std::unique_ptr<TAgentClient> Client() {
    return std::make_unique<TAgentClient>(QStringLiteral("127.0.0.1"), agent.Port(), false);
  }
  // Shortened limits, so the waits of the time-limit cases stay short.
  static TAgentClient::Limits Short() {
    // Limits not set here keep their defaults.
    TAgentClient::Limits l;
    l.commitReplyMs = 200;
    l.updateCheckMs = 200;
    l.longMs = 300;
    l.drainMs = 100;
    l.restorePollMs = 10;
    return l;
  }
  QString Local(const QString& name) const { return tmp.filePath(name); }

  AgentStandIn agent;
  QTemporaryDir tmp;
};

// The first byte of a little-endian double holds the lowest 8 of its 52 fraction bits. A whole
// number below 2^45 needs at most 44 of them, so that byte stays zero. The last case is the
// largest such number; 2^45 + 1 would already start with 0x80. The reader relies on this NUL to
// find the header behind junk.
TEST(SizeHeader, IsALittleEndianDoubleWhoseFirstByteIsNul) {
  struct Case {
    qint64 size;
    QByteArray bytes;
  };
  const Case cases[] = {
      {0, QByteArray(8, '\0')},
      {1, QByteArray::fromHex("000000000000f03f")},
      {25000, QByteArray::fromHex("00000000006ad840")},
      {(qint64(1) << 45) - 1, QByteArray::fromHex("00ffffffffffbf42")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeSizeHeader(c.size), c.bytes) << c.size;
    EXPECT_EQ(DecodeSizeHeader(c.bytes), c.size) << c.size;
    EXPECT_EQ(c.bytes[0], '\0') << c.size;
  }
  // A fractional count gives its whole part; no count at all gives -1.
  EXPECT_EQ(DecodeSizeHeader(QByteArray::fromHex("000000000000f83f")), 1);   // 1.5
  EXPECT_EQ(DecodeSizeHeader(QByteArray::fromHex("000000000000f0bf")), -1);  // -1.0
  // NaN needs a case of its own: it compares false with everything, so a plain test for "below
  // zero" lets it through, and converting it to an integer is undefined.
  EXPECT_EQ(DecodeSizeHeader(QByteArray::fromHex("000000000000f87f")), -1);  // NaN
}

TEST(BuildNumber, OnlyADecimalNumberCounts) {
  // Leading blanks and a sign are accepted, but anything after the digits, even a line break,
  // makes the whole text 0. The last value does not fit an int and gives 0 too, not a cut-off
  // number. A result of 0 therefore cannot be told from a real build 0.
  const std::pair<QByteArray, int> cases[] = {
      {"47", 47}, {"  47", 47}, {"+47", 47}, {"-3", -3}, {"abc", 0}, {"47\n", 0}, {"47 ", 0}, {"", 0}, {"99999999999", 0},
  };
  for (const auto& [text, build] : cases) EXPECT_EQ(ParseBuildNumber(text), build) << text.constData();
}

TEST_F(AgentClientTest, GetFileIntoFileAndMemory) {
  const QByteArray body = Pattern(70000);
  agent.WriteFile(QStringLiteral("szamla.bin"), body);
  agent.WriteFile(QStringLiteral("empty"), QByteArray());

  auto c = Client();
  // Each pair is the announced total, then the bytes done so far.
  QList<std::pair<qint64, qint64>> progress;
  ASSERT_TRUE(c->GetFile(QStringLiteral("szamla.bin"), Local(QStringLiteral("a")),
                        [&](qint64 t, qint64 d) { progress.append({t, d}); }));
  QFile f(Local(QStringLiteral("a")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), body);
  ASSERT_FALSE(progress.isEmpty());
  EXPECT_EQ(progress.last(), std::make_pair(qint64(70000), qint64(70000)));

  // The same object runs the next operation; a file of 0 bytes ends at once.
  QByteArray memory = "stale";
  EXPECT_TRUE(c->GetFileToMemory(QStringLiteral("empty"), memory));
  // The old content must go even when no byte arrives, or a caller would take "stale" for the
  // file.
  EXPECT_TRUE(memory.isEmpty());
  EXPECT_TRUE(c->GetFileToMemory(QStringLiteral("szamla.bin"), memory));
  EXPECT_EQ(memory, body);
  // Only the agent's name for the file goes over the wire, not the local target.
  EXPECT_EQ(agent.Commands().first(), QStringLiteral("getfile szamla.bin"));
}

TEST_F(AgentClientTest, MisbehavingTransfersAnswerAsTheyDeserve) {
  const QByteArray body = Pattern(30000);
  struct Case {
    M misbehaviour;
    bool answer;
    QByteArray kept;  // what reaches the target
  };
  // A failed transfer keeps what had arrived: half of the 30000 bytes for the short body, an empty
  // file when no header came. The target exists either way, so callers must go by the returned
  // answer, not by the file being there.
  const Case cases[] = {
      {M::JunkBeforeHeader, true, body},     // dropped up to the header's NUL
      {M::ExtraBytes, true, body},           // never more than announced
      {M::ShortBody, false, body.left(15000)},
      {M::NoHeader, false, QByteArray()},
  };
  int n = 0;
  for (const Case& c : cases) {
    const QString name = QStringLiteral("file%1").arg(n++);
    agent.WriteFile(name, body);
    agent.SetMisbehaviour(name, c.misbehaviour);
    auto client = Client();
    EXPECT_EQ(client->GetFile(name, Local(name)), c.answer) << name.toStdString();
    QFile f(Local(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), c.kept) << name.toStdString();
    // The second fetch uses the same client and name, so the memory path meets the same
    // misbehaviour, after a failed transfer too.
    QByteArray memory;
    EXPECT_EQ(client->GetFileToMemory(name, memory), c.answer) << name.toStdString();
    EXPECT_EQ(memory, c.kept) << name.toStdString();
  }
}

TEST_F(AgentClientTest, NamesLeavingTheAgentsFolderAreRefused) {
  agent.WriteFile(QStringLiteral("inside"), "x");
  auto c = Client();
  for (const QString& name : {QStringLiteral("../inside"), QStringLiteral("/etc/passwd"), QStringLiteral("a/b")}) {
    QByteArray memory;
    EXPECT_FALSE(c->GetFileToMemory(name, memory)) << name.toStdString();
    c->PutFileFromMemory(name, "data");  // the agent says no; the client cannot tell
  }
  // An upload gets no reply, so it can return before the agent has dealt with it; looking at the
  // folder earlier could miss a file written late.
  agent.WaitIdle();
  EXPECT_EQ(QDir(agent.Folder()).entryList(QDir::Files), QStringList{QStringLiteral("inside")});
  // This name points beside the agent's folder, where the upload would have landed had it been
  // obeyed.
  EXPECT_NE(agent.ReadFile(QStringLiteral("../inside")), "data");
}

TEST_F(AgentClientTest, PutGoesOutInPiecesWithProgress) {
  const QByteArray body = Pattern(25000);
  QFile f(Local(QStringLiteral("up")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(body);
  f.close();

  auto c = Client();
  QList<std::pair<qint64, qint64>> progress;
  ASSERT_TRUE(c->PutFile(QStringLiteral("up.bin"), Local(QStringLiteral("up")),
                        [&](qint64 t, qint64 d) { progress.append({t, d}); }));
  // Pieces are 10240 bytes and the second number is cumulative: two full pieces, then the
  // remaining 4520.
  const QList<std::pair<qint64, qint64>> expected = {{25000, 10240}, {25000, 20480}, {25000, 25000}};
  EXPECT_EQ(progress, expected);
  agent.WaitIdle();
  EXPECT_EQ(agent.ReadFile(QStringLiteral("up.bin")), body);

  progress.clear();
  ASSERT_TRUE(c->PutFileFromMemory(QStringLiteral("mem.bin"), body, [&](qint64 t, qint64 d) { progress.append({t, d}); }));
  EXPECT_EQ(progress, expected);
  // With no bytes to send, the header alone must still create the file.
  ASSERT_TRUE(c->PutFileFromMemory(QStringLiteral("zero.bin"), QByteArray()));
  agent.WaitIdle();
  EXPECT_EQ(agent.ReadFile(QStringLiteral("mem.bin")), body);
  EXPECT_TRUE(QFile::exists(agent.Folder() + QStringLiteral("/zero.bin")));
}

// What is uploaded is a document: the log names its file and length, never
// a byte of it, whether it goes from a file or from memory.
TEST_F(AgentClientTest, UploadsLogLengthAndNameNeverContent) {
  // The text in front is 23 bytes, so the body is 12023 long and goes out as 10240 and then 1783
  // bytes; the two log lines expected at the end name one piece each.
  const QByteArray body = QByteArray("%PDF-1.4 titkos szamla ") + Pattern(12000);
  QFile f(Local(QStringLiteral("scan")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(body);
  f.close();
  auto c = Client();
  QStringList lines;
  QObject::connect(c.get(), &TAgentClient::LogLine, c.get(), [&](const QString& line) { lines << line; });
  ASSERT_TRUE(c->PutFileFromMemory(QStringLiteral("inv_scan_17.pdf"), body));
  ASSERT_TRUE(c->PutFile(QStringLiteral("inv_scan_18.pdf"), Local(QStringLiteral("scan"))));
  const QString log = lines.join(u'\n');
  // The start is looked for as text and as hex, and 16 bytes from further in as hex, since a log
  // could dump binary either way. Ignoring case catches hex in capitals.
  for (const QByteArray& content : {body.left(8), body.left(8).toHex(), body.mid(100, 16).toHex()})
    EXPECT_FALSE(log.contains(QString::fromLatin1(content), Qt::CaseInsensitive)) << content.constData();
  EXPECT_TRUE(lines.contains(QStringLiteral("SENDING: 10240 bytes of inv_scan_17.pdf")));
  EXPECT_TRUE(lines.contains(QStringLiteral("SENDING: %1 bytes of inv_scan_18.pdf").arg(body.size() - 10240)));
}

TEST_F(AgentClientTest, CommandsAndNotices) {
  agent.SetCommandOutput(QStringLiteral("uptime"), "up 3 days");
  auto c = Client();
  ASSERT_TRUE(c->Exec(QStringLiteral("uptime")));
  // The text is that of the latest operation; each one replaces the answer before it.
  EXPECT_EQ(c->ReceivedText(), QStringLiteral("up 3 days"));
  ASSERT_TRUE(c->Reindex());
  EXPECT_EQ(c->ReceivedText(), QStringLiteral("reindex done"));
  ASSERT_TRUE(c->Commit(QStringLiteral("locations 12")));
  EXPECT_EQ(c->ReceivedText(), QStringLiteral("OK"));
  // Latin-2 on the wire.
  ASSERT_TRUE(c->Exec(QStringLiteral("echo árvíztűrő")));
  EXPECT_EQ(c->ReceivedText(), QStringLiteral("exec: echo árvíztűrő"));

  // NotifyServerCommit takes a context instead of a client and makes its own connection, yet must
  // send the same "commit" line as Commit does.
  CommitContext context;
  context.agentPort = agent.Port();
  EXPECT_TRUE(NotifyServerCommit(QStringLiteral("package_type 7"), context));
  const QStringList expected = {QStringLiteral("locations 12"), QStringLiteral("package_type 7")};
  // Notices hold only the text after "commit", while Commands hold whole lines in the order they
  // came.
  EXPECT_EQ(agent.Notices(), expected);
  EXPECT_EQ(agent.Commands(), (QStringList{QStringLiteral("exec uptime"), QStringLiteral("reindex"),
                                           QStringLiteral("commit locations 12"), QStringLiteral("exec echo árvíztűrő"),
                                           QStringLiteral("commit package_type 7")}));
}

// Skipping counts as success, so callers need not know the mode. Both contexts carry the live
// agent's port, so a notice sent by mistake would show up as a connection.
TEST_F(AgentClientTest, NoticesAreSkippedInLocalModeAndWithNoCommit) {
  CommitContext local;
  local.localMode = true;
  local.agentPort = agent.Port();
  CommitContext noCommit;
  noCommit.noCommit = true;
  noCommit.agentPort = agent.Port();
  EXPECT_TRUE(NotifyServerCommit(QStringLiteral("email 3"), local));
  EXPECT_TRUE(NotifyServerCommit(QStringLiteral("email 3"), noCommit));
  EXPECT_EQ(agent.Connections(), 0);
}

TEST_F(AgentClientTest, SilentAgentEndsTheTimedWaits) {
  agent.SetMisbehaviour(QStringLiteral("locations 1"), M::NeverClose);
  auto c = Client();
  c->SetLimits(Short());
  // A notice without a reply still counts as sent.
  EXPECT_TRUE(c->Commit(QStringLiteral("locations 1")));
  // True here means only that the notice went out; it does not prove that the agent acted on it.
  EXPECT_EQ(c->ErrorCode(), 0);

  // A restore-point order the agent never finishes: false with -1.
  agent.SetMisbehaviour(QStringLiteral("invbackup 5"), M::NeverClose);
  int asked = 0;
  // The condition counts its calls and is never true, so only the time limit can end the wait. The
  // count then shows that it was really asked.
  EXPECT_FALSE(c->CommitInvoice(5, QStringLiteral("backup"), [&] { return ++asked < 0; }));
  EXPECT_EQ(c->ErrorCode(), -1);
  EXPECT_GT(asked, 0);
}

TEST_F(AgentClientTest, RestorePointOrderWaitsUntilDone) {
  // Atomic, so the hook may set it on another thread than the one asking the condition.
  std::atomic<int> doneId{0};
  agent.SetRestoreHook([&](const QString& action, int id) {
    if (action == QLatin1String("restore")) doneId = id;
  });
  auto c = Client();
  EXPECT_TRUE(c->CommitInvoice(9, QStringLiteral("restore"), [&] { return doneId == 9; }));
  EXPECT_EQ(agent.Notices(), QStringList{QStringLiteral("invrestore 9")});
  // An action word that is not known fails even though the condition says done at once.
  EXPECT_FALSE(c->CommitInvoice(9, QStringLiteral("drop"), [] { return true; }));
}

TEST_F(AgentClientTest, AbortFromInsideTheWaitEndsACommand) {
  agent.SetMisbehaviour(QStringLiteral("tail -f log"), M::NeverClose);
  auto c = Client();
  // The log line is the cue that the connection stands, so its wording matters to this test. Abort
  // is queued rather than called, so it runs from the event loop while Exec is waiting and not
  // inside the signal. An aborted command still answers true.
  QObject::connect(c.get(), &TAgentClient::LogLine, c.get(), [&](const QString& line) {
    if (line.startsWith(QLatin1String("Socket connected")))
      QMetaObject::invokeMethod(c.get(), [&] { c->Abort(); }, Qt::QueuedConnection);
  });
  EXPECT_TRUE(c->Exec(QStringLiteral("tail -f log")));
}

TEST_F(AgentClientTest, ServesConnectionsConcurrently) {
  agent.SetMisbehaviour(QStringLiteral("hang"), M::NeverClose);
  QTcpSocket held;
  held.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(agent.Port()));
  ASSERT_TRUE(held.waitForConnected(5000));
  // A command ends with a NUL byte, which is added by hand because this socket bypasses the
  // client. The socket stays open to the end of the test, so an agent serving one peer at a time
  // would leave the download below waiting.
  held.write(QByteArray("exec hang") + '\0');
  ASSERT_TRUE(held.waitForBytesWritten(5000));
  agent.WriteFile(QStringLiteral("f"), "abc");
  QByteArray memory;
  auto c = Client();
  EXPECT_TRUE(c->GetFileToMemory(QStringLiteral("f"), memory));
  EXPECT_EQ(memory, "abc");
}

TEST_F(AgentClientTest, RefusedConnectionAndProbe) {
  const int port = agent.Port();
  TAgentClient up(QStringLiteral("127.0.0.1"), port, false);
  EXPECT_TRUE(up.Probe());

  // A port nobody listens on refuses.
  const int closedPort = FindFreeLocalPort(30000);
  TAgentClient down(QStringLiteral("127.0.0.1"), closedPort, false);
  EXPECT_FALSE(down.Probe());
  EXPECT_NE(down.ErrorCode(), 0);
  QByteArray memory;
  EXPECT_FALSE(down.GetFileToMemory(QStringLiteral("x"), memory));

  // Before the tunnel wait switches errors to codes, a refused connection raises.
  TAgentClient::SetIgnoreSocketError(false);
  EXPECT_THROW(down.CheckUpdateVersion(), AgentSocketError);
  TAgentClient::SetIgnoreSocketError(true);
  // With errors as codes, the version check answers true even when refused; only the build of 0
  // tells that there is nothing to offer.
  EXPECT_TRUE(down.CheckUpdateVersion());
  EXPECT_EQ(down.UpdateBuild(), 0);
}

// Both clients get ports where a server really listens, so the zero connection counts at the end
// prove that nothing was tried. Probe alone answers true, the other calls false.
TEST_F(AgentClientTest, LocalModeMakesNoRequestAtAll) {
  WebStandIn web;
  TAgentClient a(QStringLiteral("127.0.0.1"), agent.Port(), true);
  TAgentClient w(QStringLiteral("127.0.0.1"), web.Port(), true);
  QByteArray memory;
  EXPECT_FALSE(a.GetFile(QStringLiteral("f"), Local(QStringLiteral("f"))));
  EXPECT_FALSE(a.GetFileToMemory(QStringLiteral("f"), memory));
  EXPECT_FALSE(a.PutFileFromMemory(QStringLiteral("f"), "x"));
  EXPECT_FALSE(a.Exec(QStringLiteral("ls")));
  EXPECT_FALSE(a.Reindex());
  EXPECT_FALSE(a.CommitInvoice(1, QStringLiteral("backup"), [] { return true; }));
  EXPECT_TRUE(a.Probe());
  EXPECT_FALSE(w.CheckUpdateVersion());
  EXPECT_FALSE(w.DownloadUpdate());
  EXPECT_FALSE(w.GetContractPdf(5, Local(QStringLiteral("c.pdf"))));
  EXPECT_FALSE(w.GetTxtExport(QStringLiteral("normal"), Local(QStringLiteral("t.txt"))));
  EXPECT_EQ(agent.Connections(), 0);
  EXPECT_EQ(web.Connections(), 0);
}

TEST_F(AgentClientTest, WebRequests) {
  WebStandIn web;
  web.SetPage(QStringLiteral("/actver.php?sw=ledvik&mainver=8"), {"47"});
  web.SetPage(QStringLiteral("/releases/ledvik.exe"), {Pattern(50000)});
  web.SetPage(QStringLiteral("/releases/nolength"), {"body until close", false});
  web.SetPage(QStringLiteral("/ctr_fill.php?id=5&getfilenow=1"), {"%PDF-1.4 contract %%EOF", true, -1, true});
  web.SetPage(QStringLiteral("/txt_export.php?kind=csekk"), {"line1\r\nline2\r\n%%EOF"});
  TAgentClient c(QStringLiteral("127.0.0.1"), web.Port(), false);
  c.SetLimits(Short());

  ASSERT_TRUE(c.CheckUpdateVersion());
  EXPECT_EQ(c.UpdateBuild(), 47);
  ASSERT_TRUE(c.DownloadUpdate());
  EXPECT_EQ(c.HttpStatus(), 200);
  EXPECT_EQ(c.ContentLength(), 50000);
  EXPECT_EQ(c.Content(), Pattern(50000));
  // Without a Content-Length the body ends with the connection.
  ASSERT_TRUE(c.DownloadUpdate(QStringLiteral("/releases/nolength")));
  EXPECT_EQ(c.ContentLength(), -1);
  EXPECT_EQ(c.Content(), "body until close");
  // The contract ends at "%%EOF" although the server keeps the line open.
  ASSERT_TRUE(c.GetContractPdf(5, Local(QStringLiteral("c.pdf"))));
  QFile pdf(Local(QStringLiteral("c.pdf")));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  // The contract keeps its "%%EOF", which belongs to the PDF; in the text export below it is only
  // an end mark and is cut off.
  EXPECT_EQ(pdf.readAll(), "%PDF-1.4 contract %%EOF");
  ASSERT_TRUE(c.GetTxtExport(QStringLiteral("csekk"), Local(QStringLiteral("t.txt"))));
  QFile txt(Local(QStringLiteral("t.txt")));
  ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
  EXPECT_EQ(txt.readAll(), "line1\r\nline2\r\n");
  // A line break in the kind would split the request line and add a header of its own, so the call
  // fails without sending; the list below has no entry for it.
  EXPECT_FALSE(c.GetTxtExport(QStringLiteral("x\r\nHost: evil"), Local(QStringLiteral("u.txt"))));

  const QString host = QStringLiteral("http://127.0.0.1");
  // The lists must match exactly. Downloads send a bare path with the HTTP version, while the
  // version check and the two exports send a full address without one.
  const QStringList expected = {
      QStringLiteral("GET ") + host + QStringLiteral("/actver.php?sw=ledvik&mainver=8"),
      QStringLiteral("GET /releases/ledvik.exe HTTP/1.1"),
      QStringLiteral("GET /releases/nolength HTTP/1.1"),
      QStringLiteral("GET http://localhost/ctr_fill.php?id=5&getfilenow=1"),
      QStringLiteral("GET http://localhost/txt_export.php?kind=csekk"),
  };
  EXPECT_EQ(web.Requests(), expected);
}

TEST_F(AgentClientTest, UpdateAnswerThatIsNoNumberOffersNothing) {
  WebStandIn web;
  web.SetPage(QStringLiteral("/actver.php?sw=ledvik&mainver=8"), {"abc"});
  TAgentClient c(QStringLiteral("127.0.0.1"), web.Port(), false);
  ASSERT_TRUE(c.CheckUpdateVersion());
  // The same 0 as for a refused connection, so callers handle both alike.
  EXPECT_EQ(c.UpdateBuild(), 0);
}

}  // namespace
}  // namespace ledvik
