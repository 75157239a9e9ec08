// The connect sequence: a full connect through a real tunnel (loopback sshd)
// into the test database with the schema steps and the settings, the server
// version gate, and the update offer installed or discarded.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/Constants.h"
#include "core/InstallConfig.h"
#include "data/MySQLHandler.h"
#include "core/SystemSettings.h"
#include "core/db/ClientLibrary.h"
#include "core/db/MySQLConnection.h"
#include "core/net/SelfUpdate.h"
#include "core/net/TAgentClient.h"
#include "core/net/TPLinkConnection.h"
#include "tests/support/AgentStandIn.h"
#include "tests/support/LoopbackSshd.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/Schema.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/WebStandIn.h"

namespace ledvik {
namespace {

using test::TestServer;

// An unopenable file gives the same empty array as an empty one, so comparing against non-empty
// content also catches a missing file.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Version parts compare as numbers, not as text: "6.10" passes because 10 is above 5, and "10.0"
// passes though it sorts before "6.5" as a string. A bare "6" falls below 6.5, and text without a
// number fails.
TEST(ServerVersion, GateAtSixFive) {
  const std::pair<const char*, bool> cases[] = {{"6.5", true},  {"6.10", true}, {"7.0", true}, {"10.0", true},
                                                {"6.4", false}, {"5.9", false}, {"6", false},  {"abc", false}};
  for (const auto& [v, ok] : cases) EXPECT_EQ(VersionAtLeast(QString::fromLatin1(v), "6.5"), ok) << v;
  // The version is what follows the first equals sign, without its quotes and line end. A second
  // equals sign stays in the value, and a text with none gives a null string.
  EXPECT_EQ(ServerVersionFromFile("nodrel_version = \"7.0\"\n"), QStringLiteral("7.0"));
  EXPECT_EQ(ServerVersionFromFile("v=6.5=x"), QStringLiteral("6.5=x"));
  EXPECT_EQ(ServerVersionFromFile("no equals sign"), QString());
}

// Builds a handler over a fresh database and a connection that is not yet open, so each test
// decides what Connect meets: a real tunnel, no tunnel or a changed configuration. Program values,
// data folder, install configuration and tunnel are shared by the whole process, hence set on the
// way in and put back on the way out.
class ConnectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LEDVIK_REQUIRE_TEST_SERVER();
    ResetProgramValues();
    SetDataFolder(tmp.filePath(QStringLiteral("Nodrel")));
    QDir().mkpath(DataFolder());
    InstallConfig::SetCurrent(InstallConfig());
    if (!ClientLibraryLoaded()) LoadClientLibrary();
    db = std::make_unique<test::TestDatabase>("connect");
    test::CreateBaseSchema(*db);
    // Connect takes neither the database name nor the database's own port, so both must be on the
    // connection before a test calls it.
    connection.SetDatabaseName(db->name());
    connection.SetDirectPort(TestServer().port);
    settings = std::make_unique<TSystemSettings>(&connection);
    handler = std::make_unique<TMySQLHandler>(&connection, settings.get());
    // A generous upper limit for a tunnel that really has to come up; tests in which nothing will
    // answer cut it to a fraction of a second.
    handler->FTunnelWaitMs = 30000;
  }
  void TearDown() override {
    // The handler goes first because it was given plain pointers to the connection and the
    // settings. The program's tunnel pointer is cleared before the tunnel itself is destroyed, so
    // nothing can reach a dead object through it.
    handler.reset();
    SetProgramTunnel(nullptr);
    tunnel.reset();
    SetDataFolder(QString());
    InstallConfig::SetCurrent(InstallConfig());
    ResetProgramValues();
  }
  // The program's tunnel to the loopback sshd, whose far ends are the test
  // database and the agent stand-in.
  void UseRealTunnel() {
    ASSERT_TRUE(sshd.Available()) << sshd.Error().toStdString();
    tunnel = std::make_unique<TPLinkConnection>(sshd.ProgramTunnelTo(TestServer().port, agent.Port()));
    SetProgramTunnel(tunnel.get());
  }
  // The port passed here is the sshd's, not the database's, even in the tests that start no
  // tunnel.
  bool Connect() {
    return handler->Connect(QStringLiteral("127.0.0.1"), TestServer().user, true, sshd.Port(), TestServer().password);
  }

  QTemporaryDir tmp;
  test::MessageBoxRecorder boxes;
  test::LoopbackSshd sshd;
  test::AgentStandIn agent;
  std::unique_ptr<test::TestDatabase> db;
  // Declared before the settings and the handler, which keep its address: members are destroyed in
  // reverse order, so both are gone before the connection.
  TMySQLConnection connection;
  std::unique_ptr<TSystemSettings> settings;
  std::unique_ptr<TMySQLHandler> handler;
  std::unique_ptr<TPLinkConnection> tunnel;
};

TEST_F(ConnectTest, ThroughTheTunnelWithSchemaStepsAndSettings) {
  UseRealTunnel();
  // Must be in place before Connect, which fetches this file from the agent and passes its version
  // through the gate.
  agent.WriteFile(QStringLiteral("version"), "nodrel_version=\"7.0\"\n");
  db->Exec("UPDATE settings SET param_value = 'Példa Kft.' WHERE param_name = 'company_name'");
  InstallConfig config;  // loaded after the handler was made
  config.SetValue("database", "key_phrase", "telepitesi frazis");
  InstallConfig::SetCurrent(config);
  ASSERT_TRUE(Connect()) << boxes.Texts().join('|').toStdString();
  // -1 means that no exit was asked for; a refused server or an installed update gives 1.
  EXPECT_EQ(handler->ExitRequested(), -1);
  EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('|').toStdString();
  EXPECT_TRUE(tunnel->Running());
  // Schema steps ran, the release news is in, the server version file came.
  EXPECT_EQ(db->Scalar("SELECT count(*) FROM news WHERE application = 'ledvik'"), QStringLiteral("47"));
  // The count comes back as decimal text, so a first character of '0' means zero rows: "10" would
  // pass, "0" would not.
  EXPECT_FALSE(db->Scalar("SELECT count(*) FROM settings WHERE param_name LIKE 'ledvik_sql_%'").startsWith('0'));
  // The fetched file is stored byte for byte under a name ending in the instance text, and it is
  // fetched just once per connect.
  EXPECT_EQ(ReadAll(DataFolder() + QStringLiteral("/version") + InstanceText()), "nodrel_version=\"7.0\"\n");
  EXPECT_EQ(settings->GetCompanyValue(QStringLiteral("CompanyName"))->AsString(), QStringLiteral("Példa Kft."));
  EXPECT_EQ(settings->FServerAddress, QStringLiteral("127.0.0.1"));  // the handler's store, from the session
  EXPECT_EQ(agent.Commands().count(QStringLiteral("getfile version")), 1);
  // The per-instance key copy is gone once the connection stands.
  EXPECT_FALSE(QFile::exists(TunnelKeyPath(tunnel->Settings())));
  EXPECT_TRUE(QFile::exists(sshd.UserKeyFile()));
  // A later local-mode login compares under the configured key phrase.
  db->Exec("INSERT INTO users (username, password, encoded_pass, group_id, status) VALUES"
           " ('helyi', AES_ENCRYPT('Helyi jelszo', SHA2('telepitesi frazis', 512)), 1, 0, 'active')");
  // The row above is encrypted under the same phrase that the configuration received at the top of
  // the test; change one and the other must follow. Login answers 0 on success.
  Program().localMode = true;
  EXPECT_EQ(handler->Login(QStringLiteral("helyi"), QStringLiteral("Helyi jelszo")), 0);
  EXPECT_EQ(settings->UserName(), QStringLiteral("helyi"));
}

// 6.4 is just under the gate. Unlike a failed tunnel wait, this refusal asks the program to end,
// shows one box naming the version found, and leaves no database connection open.
TEST_F(ConnectTest, AnOldServerEndsTheProgram) {
  UseRealTunnel();
  agent.WriteFile(QStringLiteral("version"), "nodrel_version=\"6.4\"\n");
  EXPECT_FALSE(Connect());
  EXPECT_EQ(handler->ExitRequested(), 1);
  ASSERT_EQ(boxes.Texts().size(), 1);
  EXPECT_TRUE(boxes.Texts()[0].contains(QStringLiteral("A NodREL szerver verziója: 6.4.")));
  EXPECT_FALSE(connection.Connected());
}

TEST_F(ConnectTest, AnAgentThatNeverAnswersIsReported) {
  handler->FTunnelWaitMs = 300;  // no tunnel at all: nothing listens on the agent port
  // A port that was free a moment ago has no listener, so the socket is refused at once. On Linux
  // that is error 111, the code expected in the box below.
  Program().tunnelAgentPort = FindFreeLocalPort(31000);
  EXPECT_FALSE(Connect());
  ASSERT_EQ(boxes.Texts().size(), 1);
  EXPECT_TRUE(boxes.Texts()[0].startsWith(QStringLiteral("Adatok betöltése sikertelen, próbálja meg később! ")));
  EXPECT_TRUE(boxes.Texts()[0].contains(QStringLiteral("Hibakód: 111")));
}

// A signing key of the maker's, made for this run.
struct Maker {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free};
  // BIO_get_mem_data hands out a pointer into the BIO's own buffer, so the bytes have to be
  // written to the file while the BIO is still alive.
  void WritePublicKey(const QString& path) const {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_PUBKEY(bio.get(), key.get());
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(data, n);
  }
  // Gives the signature as base64 text, the form in which the update host serves it.
  QByteArray Sign(const QByteArray& text) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Ed25519 hashes internally: the digest argument must be null and the whole text goes through
    // one EVP_DigestSign call, not through updates.
    EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get());
    // On entry the room in the buffer, on return the length written; an Ed25519 signature is 64
    // bytes.
    size_t len = 64;
    QByteArray sig(64, '\0');
    EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len,
                   reinterpret_cast<const unsigned char*>(text.constData()), static_cast<size_t>(text.size()));
    return sig.left(static_cast<int>(len)).toBase64();
  }
};

class UpdateOfferTest : public ConnectTest {
 protected:
  void SetUp() override {
    ConnectTest::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function. Without this
    // check the code below would use a handler that was never made.
    if (IsSkipped() || HasFatalFailure()) return;
    maker.WritePublicKey(tmp.filePath(QStringLiteral("update.pem")));
    InstallConfig config;
    config.SetValue("update", "host", "127.0.0.1");
    config.SetValue("update", "public_key_file", tmp.filePath(QStringLiteral("update.pem")));
    config.SetValue("maker", "company_name", "Példa Szoftver");
    InstallConfig::SetCurrent(config);
    handler->FWebPort = web.Port();
    // The update replaces the file at this path, so it points to a throwaway file in the temporary
    // folder instead of the running test binary.
    handler->FProgramPath = tmp.filePath(QStringLiteral("ledvik"));
    QFile program(handler->FProgramPath);
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("the running program");
    handler->FTunnelWaitMs = 200;  // the sequence goes on to an absent agent
    Program().tunnelAgentPort = FindFreeLocalPort(31000);
    TAgentClient::SetIgnoreSocketError(true);
  }
  // What is served and what is signed are given separately, so a test can break the match in the
  // build number or in the body alone. The signature covers both through UpdateStatement.
  void Offer(int build, const QByteArray& body, int signedBuild, const QByteArray& signedBody) {
    web.SetPage(QStringLiteral("/actver.php?sw=ledvik&mainver=8"), {QByteArray::number(build)});
    web.SetPage(QStringLiteral("/releases/ledvik.exe"), {body});
    web.SetPage(QStringLiteral("/releases/ledvik.exe.sig"), {maker.Sign(UpdateStatement(signedBuild, signedBody))});
  }
  // A real executable of this system, needed because a correctly signed body is still refused when
  // it is not a program of this platform.
  QByteArray NewProgram() const { return ReadAll(QStringLiteral("/bin/true")); }

  Maker maker;
  test::WebStandIn web;
};

TEST_F(UpdateOfferTest, AVerifiedUpdateIsInstalledAndEndsTheProgram) {
  Offer(47, NewProgram(), 47, NewProgram());
  // Answers yes to the update question.
  boxes.Script({true});
  // False even though the update succeeded: the sequence stops here so that the program can end
  // and the new file be started.
  EXPECT_FALSE(Connect());
  EXPECT_EQ(handler->ExitRequested(), 1);
  EXPECT_EQ(boxes.Texts().value(0),
            QStringLiteral("A Példa Szoftver szerverén elérhető frissítés a programhoz! Szeretne frissíteni?"));
  EXPECT_EQ(ReadAll(handler->FProgramPath), NewProgram());
}

TEST_F(UpdateOfferTest, AnythingUnverifiedIsDiscardedAndTheSequenceGoesOn) {
  QByteArray other = NewProgram();
  // Flips the lowest bit of the last byte. Size and header stay as they were, so only the
  // signature can tell this body from the signed one.
  other[other.size() - 1] = static_cast<char>(other[other.size() - 1] ^ 1);
  struct Case {
    const char* what;
    int signedBuild;
    QByteArray served, signedBody;
  };
  // Each case fails for one reason only. In the last, the signature fits the body and the build,
  // so the body's format alone causes the refusal.
  const Case cases[] = {
      {"body not the signed one", 47, other, NewProgram()},
      {"signed for another build", 48, NewProgram(), NewProgram()},
      {"not a program of this platform", 47, "MZP program", "MZP program"},
  };
  for (const Case& c : cases) {
    Offer(47, c.served, c.signedBuild, c.signedBody);
    // Emptied for each case, so that text 0 is this case's question and text 1 the box of the
    // tunnel wait.
    boxes.Clear();
    boxes.Script({true});
    EXPECT_FALSE(Connect()) << c.what;
    EXPECT_EQ(handler->ExitRequested(), -1) << c.what;
    EXPECT_EQ(ReadAll(handler->FProgramPath), "the running program") << c.what;
    // The sequence went on to the tunnel wait.
    EXPECT_TRUE(boxes.Texts().value(1).startsWith(QStringLiteral("Adatok betöltése sikertelen"))) << c.what;
  }
  // A bad signature file.
  Offer(47, NewProgram(), 47, NewProgram());
  // Has to come after Offer, which sets a good signature on the same page. The text is valid
  // base64 but decodes to three bytes, far short of a signature.
  web.SetPage(QStringLiteral("/releases/ledvik.exe.sig"), {"AAAA"});
  boxes.Script({true});
  EXPECT_FALSE(Connect());
  EXPECT_EQ(ReadAll(handler->FProgramPath), "the running program");
}

TEST_F(UpdateOfferTest, NoOfferAtTheOwnBuildAndNoRequestInLocalMode) {
  Offer(46, NewProgram(), 46, NewProgram());
  EXPECT_FALSE(Connect());
  EXPECT_EQ(boxes.Texts().size(), 1);  // only the tunnel wait's box: no question
  // Only the build number was asked for: neither the program nor its signature is fetched without
  // an offer.
  EXPECT_EQ(web.Requests().size(), 1);

  Program().localMode = true;
  // Taken after the first Connect, so the comparison covers the local-mode call alone. Counting
  // connections also catches one that is opened without sending a request.
  const int before = web.Connections();
  handler->Connect(QStringLiteral("localhost"), TestServer().user, true, 5012, TestServer().password);
  EXPECT_EQ(web.Connections(), before);
  EXPECT_EQ(agent.Connections(), 0);
}

TEST_F(UpdateOfferTest, AnUnreachableUpdateHostIsReportedAndTheSequenceGoesOn) {
  handler->FWebPort = FindFreeLocalPort(32000);
  TAgentClient::SetIgnoreSocketError(false);  // as before the first tunnel wait
  EXPECT_FALSE(Connect());
  // Two boxes in order: the failed update check is reported first, and the tunnel wait still runs
  // and reports its own failure.
  ASSERT_GE(boxes.Texts().size(), 2);
  EXPECT_EQ(boxes.Texts()[0], QStringLiteral("Hiba történt a frissítések keresése vagy telepítése közben!\n"));
  EXPECT_TRUE(boxes.Texts()[1].startsWith(QStringLiteral("Adatok betöltése sikertelen")));
}

}  // namespace
}  // namespace ledvik
