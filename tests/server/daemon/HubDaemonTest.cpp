#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "DaemonFixture.h"
#include "platform/net/NetStream.h"
#include "platform/net/ObjectTable.h"
#include "platform/net/SocketConnection.h"
#include "platform/text/CodePage.h"

namespace tv {
namespace {

using test::DaemonTest;
using test::kPassword;

// A remote call must give what the same call on the object in-process gives.
TEST_P(DaemonTest, RemoteCallsAnswerAsTheObjectDoesInProcess) {
    StartDaemon();
    auto ch = RemoteChannel::Open(Client());
    Variant remote = ch->ServerObject();
    ASSERT_TRUE(remote.IsObject());
    auto local = std::make_shared<test::TEchoServer>("admin");
    Variant matrix = Variant::CreateArray({{1, 2}, {0, 2}});
    matrix.PutElement({2, 1}, Variant("设备"));
    const Variant values[] = {Variant(), Variant::Null(), Variant(-7), Variant(2.5), Variant(std::string("\x95\x5C'x", 4)),
                              Variant(Utf8ToWide("宽字符")), Variant::ArrayOf({1, "a", Variant::ArrayOf({2.5})}), matrix,
                              Variant::FromBytes(std::string(100000, '\xFF')), Variant(true)};
    for (std::size_t i = 0; i < std::size(values); ++i) {
        const Variant& v = values[i];
        SCOPED_TRACE(i);
        std::vector<Variant> a{v}, b{v};
        const Variant r = remote.AsDispatch()->Invoke("Echo", InvokeKind::Method, a);
        const Variant l = local->Invoke("Echo", InvokeKind::Method, b);
        EXPECT_EQ(r.Type(), l.Type());
        EXPECT_TRUE(r == l);
    }
    // Out parameters come back; objects handed out answer calls themselves.
    std::vector<Variant> args{Variant("ab"), Variant(1)};
    EXPECT_TRUE(remote.AsDispatch()->Invoke("Twice", InvokeKind::Method, args).AsBoolean());
    EXPECT_EQ(args[0].AsString(), "abab");
    Variant child = remote.Call("Child", {});
    EXPECT_EQ(child.Call("Whoami", {}).AsString(), "child");
    EXPECT_EQ(remote.Call("Whoami", {}).AsString(), "admin");
}

TEST_P(DaemonTest, ServerErrorsArriveWithTheServersMessage) {
    StartDaemon();
    auto ch = RemoteChannel::Open(Client());
    try {
        ch->ServerObject().Call("Fail", {});
        FAIL() << "no error";
    } catch (const EOleException& e) {
        EXPECT_STREQ(e.what(), "Document 0001 was changed by another user");
        EXPECT_EQ(e.Source(), "TvTest.Echo");
    }
    EXPECT_THROW(ch->ServerObject().Call("NoSuchMember", {}), EOleException);
    EXPECT_EQ(ch->ServerObject().Call("Echo", {Variant(5)}).AsInteger(), 5);  // the session goes on
}

TEST_P(DaemonTest, OnlyVerifiedUsersGetASessionAndConnectOnlyAsThemselves) {
    StartDaemon();
    struct Case {
        const char* user;
        const char* password;
        const char* server;
    };
    const Case refused[] = {{"admin", "wrong-password", "TvTest.Echo"}, {"nobody", kPassword, "TvTest.Echo"},
                            {"", "", "TvTest.Echo"}, {"admin", kPassword, "HubSrv1.Class2"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.server);
        ClientOptions o = Client(c.user, c.password);
        o.serverName = c.server;
        EXPECT_THROW(RemoteChannel::Open(o), EOleException);
    }
    auto admin = RemoteChannel::Open(Client());
    ASSERT_FALSE(admin->SessionToken().empty());
    // The token stands for the password, for its own user only.
    ClientOptions byToken = Client("admin", "");
    byToken.token = admin->SessionToken();
    auto again = RemoteChannel::Open(byToken);
    EXPECT_EQ(again->ServerObject().Call("Whoami", {}).AsString(), "admin");
    byToken.user = "clerk";
    EXPECT_THROW(RemoteChannel::Open(byToken), EOleException);
    byToken.user = "admin";
    byToken.token = std::string(64, 'a');
    EXPECT_THROW(RemoteChannel::Open(byToken), EOleException);

    Variant server = admin->ServerObject();
    auto connect = [&](const char* user) {
        return server.Call("Connect", {Variant::ArrayOf({"RVMI32", user, "DEMO", "DEMO", true, false})});
    };
    EXPECT_EQ(connect("admin").AsInteger(), 0);
    try {
        connect("clerk");
        FAIL() << "Connect for another user accepted";
    } catch (const EOleException& e) {
        EXPECT_NE(std::string(e.what()).find("admin"), std::string::npos);
    }
    EXPECT_THROW(server.Call("Connect", {Variant("not an array")}), EOleException);
}

// Bytes that are not a frame of the protocol end the connection, and only that connection.
TEST_P(DaemonTest, MalformedFramesCloseTheConnectionAndTheDaemonGoesOn) {
    net.maxFrameBytes = 4096;
    StartDaemon();
    auto authed = RemoteChannel::Open(Client());
    ObjectTable none;
    const std::string validAuth = EncodeFrame(FrameType::Auth, 0, EncodeAuth({AuthMethod::Password, "admin", kPassword, "TvTest.Echo", ""}));
    const std::pair<const char*, std::string> cases[] = {
        {"garbage", std::string(64, '\xAB')},
        {"HTTP", "GET / HTTP/1.1\r\nHost: x\r\n\r\n"},
        {"call before login", EncodeFrame(FrameType::Call, 1, EncodeCall({1, "Echo", InvokeKind::Method, {}}, none))},
        {"frame over the limit", EncodeFrameHeader({FrameType::Auth, 0, 5000})},
        {"login that does not decode", EncodeFrame(FrameType::Auth, 0, "\x01\x7F")},
        {"login then garbage", validAuth + std::string(12, '\0')},
    };
    for (const auto& [why, bytes] : cases) {
        SCOPED_TRACE(why);
        asio::io_context io;
        asio::ip::tcp::socket s(io);
        s.connect({asio::ip::make_address("127.0.0.1"), daemon->Port()});
        asio::write(s, asio::buffer(bytes));
        // The daemon closes: reading ends in EOF (after at most the answers it owed).
        asio::error_code ec;
        std::string sink(1 << 16, '\0');
        std::size_t total = 0;
        for (int i = 0; i < 100 && !ec; ++i) total += s.read_some(asio::buffer(sink), ec);
        EXPECT_EQ(ec, asio::error::eof) << ec.message();
        EXPECT_LT(total, 4096u);
    }
    EXPECT_EQ(authed->ServerObject().Call("Echo", {Variant("still here")}).AsString(), "still here");
    EXPECT_EQ(RemoteChannel::Open(Client())->ServerObject().Call("Whoami", {}).AsString(), "admin");
}

TEST_P(DaemonTest, CallsPerSecondAndIdleTimeAreLimited) {
    net.callsPerSecond = 20;
    net.idleTimeoutSeconds = 1;
    StartDaemon();
    auto ch = RemoteChannel::Open(Client());
    // A burst of 60 against 20 a second: the first 20 at once, the rest paced, none failed.
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 60; ++i) EXPECT_EQ(ch->ServerObject().Call("Echo", {Variant(i)}).AsInteger(), i);
    const auto elapsed = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(elapsed, std::chrono::milliseconds(1800));
    EXPECT_LT(elapsed, std::chrono::seconds(6));
    EXPECT_TRUE(ch->Connected());
    std::this_thread::sleep_for(std::chrono::milliseconds(1800));
    EXPECT_THROW(ch->ServerObject().Call("Echo", {Variant(1)}), EOleSysError);
    EXPECT_FALSE(ch->Connected());
}

TEST_P(DaemonTest, StopLetsTheRunningCallFinishThenEndsTheSessions) {
    StartDaemon();
    auto ch = RemoteChannel::Open(Client());
    Variant server = ch->ServerObject();
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        daemon->Stop();
    });
    EXPECT_EQ(server.Call("Sleep", {Variant(600)}).AsString(), "slept");
    stopper.join();
    daemon->Wait();
    EXPECT_EQ(daemon->SessionCount(), 0u);
    EXPECT_THROW(server.Call("Echo", {Variant(1)}), EOleSysError);
    EXPECT_THROW(RemoteChannel::Open(Client()), EOleSysError);
}

// More long calls than network threads: a login and a short call of another session go through
// at once, and the long calls still end as they should.
TEST_P(DaemonTest, LongCallsHoldUpNeitherLoginsNorOtherSessions) {
    net.threads = 2;
    net.callsPerSecond = 0;
    StartDaemon();
    constexpr int kLong = 4;
    std::vector<std::shared_ptr<RemoteChannel>> channels;
    for (int i = 0; i < kLong; ++i) channels.push_back(RemoteChannel::Open(Client()));
    std::vector<std::thread> sleepers;
    std::atomic<int> slept{0};
    for (auto& ch : channels)
        sleepers.emplace_back([&, ch] {
            if (ch->ServerObject().Call("Sleep", {Variant(2500)}).AsString() == "slept") ++slept;
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = std::chrono::steady_clock::now();
    auto other = RemoteChannel::Open(Client("clerk"));
    EXPECT_EQ(other->ServerObject().Call("Whoami").AsString(), "clerk");
    const auto took = std::chrono::steady_clock::now() - start;
    for (auto& t : sleepers) t.join();
    EXPECT_LT(took, std::chrono::milliseconds(1500))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms behind the long calls";
    EXPECT_EQ(slept, kLong);
}

// The log names users and failures, never a password or a token.
TEST_P(DaemonTest, LogHoldsNoSecrets) {
    std::filesystem::remove(std::filesystem::temp_directory_path() / "tv-daemon-test.log");
    StartDaemon();
    auto ch = RemoteChannel::Open(Client());
    EXPECT_THROW(RemoteChannel::Open(Client("admin", "wrong-password-123")), EOleException);
    daemon->Stop();
    daemon->Wait();
    std::ifstream in(std::filesystem::temp_directory_path() / "tv-daemon-test.log");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("admin"), std::string::npos);
    EXPECT_NE(text.find("Login refused"), std::string::npos);
    for (const std::string& secret : {std::string(kPassword), std::string("wrong-password-123"), ch->SessionToken()})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

TEST_P(DaemonTest, TlsConnectionsVerifyTheServer) {
    test::TempDir certs;
    const auto crt = (certs.path() / "server.crt").string(), key = (certs.path() / "server.key").string();
    const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext "
                            "subjectAltName=IP:127.0.0.1 -keyout " + key + " -out " + crt + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "openssl cannot make a test certificate";
    net.tlsCertificate = crt;
    net.tlsKey = key;
    StartDaemon();
    ClientOptions o = Client();
    o.tls = true;
    o.tlsCaFile = crt;
    auto ch = RemoteChannel::Open(o);
    EXPECT_EQ(ch->ServerObject().Call("Echo", {Variant("over TLS")}).AsString(), "over TLS");
    o.tlsCaFile.clear();  // the system's trusted certificates do not know this one
    EXPECT_THROW(RemoteChannel::Open(o), EOleSysError);
    o.tls = false;        // plain TCP to a TLS port
    o.connectTimeoutMs = 3000;
    EXPECT_THROW(RemoteChannel::Open(o), EOleSysError);
}

TEST_P(DaemonTest, SocketConnectionComponentConnectsAndHoldsLocalServers) {
    StartDaemon();
    auto* conn = Construct<TSocketConnection>(nullptr);
    conn->SetAddress("127.0.0.1");
    conn->SetPort(daemon->Port());
    conn->SetServerName("TvTest.Echo");
    conn->SetServerGUID("{4A6D2E19-3C8B-47F0-A5D2-9E1B7C3F6A08}");
    conn->SetUserName("admin");
    conn->SetPassword(kPassword);
    EXPECT_FALSE(conn->Connected());
    EXPECT_TRUE(conn->AppServer().IsEmpty());
    conn->SetConnected(true);
    EXPECT_TRUE(conn->Connected());
    EXPECT_EQ(conn->AppServer().Call("Whoami", {}).AsString(), "admin");
    EXPECT_FALSE(conn->IssuedToken().empty());
    conn->SetPort(conn->Port() + 1);  // moving the connection closes it
    EXPECT_FALSE(conn->Connected());
    EXPECT_TRUE(conn->AppServer().IsEmpty());
    conn->SetServerObject(std::make_shared<test::TEchoServer>("local"));
    EXPECT_TRUE(conn->Connected());
    EXPECT_EQ(conn->AppServer().Call("Whoami", {}).AsString(), "local");
    conn->SetConnected(false);
    EXPECT_FALSE(conn->Connected());
    Free(conn);
}

INSTANTIATE_TEST_SUITE_P(Backends, DaemonTest, ::testing::ValuesIn(test::StorageBackends()), test::BackendName);

}  // namespace
}  // namespace tv
