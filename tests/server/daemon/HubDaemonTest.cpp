#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <poll.h>

#include <atomic>
#include <cstring>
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

using Socket = asio::ip::tcp::socket;

// A raw connection from a loopback address of its own (all of 127/8 reaches the daemon), so
// tests can stand for clients on several machines.
std::unique_ptr<Socket> RawConnect(asio::io_context& io, unsigned short port, const std::string& from = "127.0.0.1") {
    auto s = std::make_unique<Socket>(io);
    s->open(asio::ip::tcp::v4());
    s->bind({asio::ip::make_address(from), 0});
    s->connect({asio::ip::make_address("127.0.0.1"), port});
    return s;
}

// True when the daemon closes the connection within `ms` (whatever it sent before).
bool ClosedWithin(Socket& s, int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    char sink[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        pollfd p{s.native_handle(), POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
        const auto n = ::recv(s.native_handle(), sink, sizeof sink, 0);
        if (n <= 0) return true;
    }
}

// Logs in over a raw connection; the type of the daemon's answer (Close when it hung up).
FrameType RawLogin(Socket& s, const std::string& user = "admin", const std::string& password = kPassword) {
    asio::write(s, asio::buffer(EncodeFrame(FrameType::Auth, 0, EncodeAuth({AuthMethod::Password, user, password, "TvTest.Echo", ""}))));
    std::string header(kFrameHeaderSize, '\0');
    asio::error_code ec;
    asio::read(s, asio::buffer(header), ec);
    if (ec) return FrameType::Close;
    const FrameHeader h = DecodeFrameHeader(header, FrameLimits{});
    std::string payload(h.length, '\0');
    asio::read(s, asio::buffer(payload), ec);
    return ec ? FrameType::Close : h.type;
}

// Before the login a connection may send a login and nothing else, of a login's size: any other
// header ends it at once, without waiting for a payload the daemon would have to hold.
TEST_P(DaemonTest, BeforeTheLoginOnlyALoginSizedFrameIsTaken) {
    net.authTimeoutSeconds = 30;
    StartDaemon();
    const std::pair<FrameType, std::uint32_t> headers[] = {
        {FrameType::Auth, 4097},      {FrameType::Auth, 64u << 20}, {FrameType::Auth, 0xFFFFFFFFu},
        {FrameType::Call, 16},        {FrameType::Call, 64u << 20}, {FrameType::Release, 8},
        {FrameType::Result, 100},     {FrameType::AuthOk, 10},      {FrameType::Error, 10},
    };
    asio::io_context io;
    for (const auto& [type, length] : headers) {
        SCOPED_TRACE(std::to_string(static_cast<int>(type)) + " of " + std::to_string(length));
        auto s = RawConnect(io, daemon->Port());
        asio::write(*s, asio::buffer(EncodeFrameHeader({type, 1, length})));
        EXPECT_TRUE(ClosedWithin(*s, 3000));
    }
    // A real login of the largest size the fields allow still gets in.
    auto s = RawConnect(io, daemon->Port());
    EXPECT_EQ(RawLogin(*s, "admin", kPassword + std::string(1024 - std::strlen(kPassword), ' ')), FrameType::Error);
    EXPECT_EQ(RemoteChannel::Open(Client())->ServerObject().Call("Whoami", {}).AsString(), "admin");
}

// Sockets left open without a login, from one machine or from many, cannot keep a real user out:
// the oldest idle ones make room, and one address never holds more than its share.
TEST_P(DaemonTest, IdleConnectionsCannotKeepUsersFromLoggingIn) {
    net.maxConnections = 10;
    net.maxPendingLogins = 6;
    net.maxPendingLoginsPerAddress = 3;
    net.authTimeoutSeconds = 60;
    StartDaemon();
    asio::io_context io;
    std::vector<std::unique_ptr<Socket>> idle;
    const char* addresses[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6"};
    for (int round = 0; round < 2; ++round) {
        for (const char* from : addresses)
            for (int i = 0; i < 3; ++i) idle.push_back(RawConnect(io, daemon->Port(), from));
        // Only connections idle for a while make room (a real client's login may be late), so
        // the second round pushes out the first.
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    }
    EXPECT_LE(daemon->SessionCount(), 6u);
    // Users from a fresh address and from an address full of idle sockets log in.
    auto user = RemoteChannel::Open(Client());
    EXPECT_EQ(user->ServerObject().Call("Whoami", {}).AsString(), "admin");
    auto neighbour = RawConnect(io, daemon->Port(), "127.0.0.2");
    EXPECT_EQ(RawLogin(*neighbour), FrameType::AuthOk);
    int open = 0;
    for (auto& s : idle) open += ClosedWithin(*s, 50) ? 0 : 1;
    EXPECT_LE(open, 6);
    // Logged-in sessions are never pushed out by newcomers.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    for (int i = 0; i < 10; ++i) idle.push_back(RawConnect(io, daemon->Port(), "127.0.0.7"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(user->ServerObject().Call("Echo", {Variant("still here")}).AsString(), "still here");
    EXPECT_FALSE(ClosedWithin(*neighbour, 50));
}

// Guessing is throttled per account and per address, atomically, and the daemon says so; other
// users behind the guessing address still log in.
TEST_P(DaemonTest, PasswordGuessesAreThrottledWithoutLockingOutOthers) {
    LoginThrottle::Policy policy;
    policy.freePerPair = 4;
    policy.freePerAccount = 8;
    policy.freePerAddress = 30;
    policy.firstDelay = std::chrono::minutes(1);
    AuthGate gate(SecondConnection(), std::chrono::hours(1), policy);
    auto attempt = [&](const std::string& user, const std::string& password, const std::string& address) {
        std::string token;
        return gate.Check({AuthMethod::Password, user, password, "TvTest.Echo", ""}, address, token);
    };
    // A success from the guessing address between guesses does not reset the count.
    int checked = 0;
    for (int round = 0; round < 54; ++round) {
        if (attempt("admin", "guess-" + std::to_string(round), "10.0.0.1") == AuthGate::Outcome::Refused) ++checked;
        if (round % 9 == 8) {
            EXPECT_EQ(attempt("clerk", kPassword, "10.0.0.1"), AuthGate::Outcome::Ok);
        }
    }
    EXPECT_EQ(checked, policy.freePerPair);
    // Parallel guesses from another address: only the free ones left to the account are checked.
    std::atomic<int> parallel{0};
    std::vector<std::thread> guessers;
    for (int i = 0; i < 40; ++i)
        guessers.emplace_back([&, i] {
            if (attempt("admin", "parallel-" + std::to_string(i), "10.0.0.2") == AuthGate::Outcome::Refused) ++parallel;
        });
    for (auto& g : guessers) g.join();
    EXPECT_EQ(parallel, policy.freePerAccount - policy.freePerPair);
    EXPECT_EQ(attempt("admin", kPassword, "10.0.0.3"), AuthGate::Outcome::Throttled);
    EXPECT_EQ(attempt("clerk", kPassword, "10.0.0.2"), AuthGate::Outcome::Ok);

    // Through the daemon: the client learns it must wait, and the next user behind the address
    // gets in.
    StartDaemon();
    int toldToWait = 0;
    for (int i = 0; i < 12; ++i) {
        try {
            RemoteChannel::Open(Client("admin", "wrong-password"));
            ADD_FAILURE() << "a wrong password was taken";
        } catch (const EOleException& e) {
            if (std::string(e.what()).find("try again in") != std::string::npos) ++toldToWait;
        }
    }
    EXPECT_GE(toldToWait, 5);
    EXPECT_EQ(RemoteChannel::Open(Client("clerk"))->ServerObject().Call("Whoami", {}).AsString(), "clerk");
}

// Whatever a client puts in a user name reaches the log as text on one line.
TEST_P(DaemonTest, ControlBytesOfClientsReachTheLogEscaped) {
    for (int b = 0; b < 256; ++b) {
        const std::string in = "a" + std::string(1, static_cast<char>(b)) + "z";
        const std::string out = DaemonLog::Escape(in);
        const bool control = b < 0x20 || b == 0x7F;
        EXPECT_EQ(out, control ? "a\\x" + std::string(1, "0123456789ABCDEF"[b >> 4]) + "0123456789ABCDEF"[b & 15] + "z" : in) << b;
    }
    for (int b = 0x80; b <= 0x9F; ++b) {  // C1 controls as UTF-8
        const std::string out = DaemonLog::Escape(std::string("\xC2") + static_cast<char>(b));
        EXPECT_EQ(out.find('\xC2'), std::string::npos) << b;
    }
    EXPECT_EQ(DaemonLog::Escape("设备 \xC2\xA0 admin"), "设备 \xC2\xA0 admin");

    const auto file = std::filesystem::temp_directory_path() / "tv-daemon-test.log";
    std::filesystem::remove(file);
    StartDaemon();
    const std::string forged = "x\n[2026/01/01 00:00:00:000] Session of admin\r\x1b[2K\x1b]0;t\x07\x7F";
    asio::io_context io;
    auto s = RawConnect(io, daemon->Port());
    EXPECT_EQ(RawLogin(*s, forged, "wrong-password"), FrameType::Error);
    daemon->Stop();
    daemon->Wait();
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("Login refused for user x\\x0A[2026/01/01"), std::string::npos) << text;
    for (char c : text) EXPECT_TRUE(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)) << int(c);
    EXPECT_EQ(text.find("\n[2026/01/01 00:00:00:000] Session of admin"), std::string::npos);
}

// TLS 1.2 offers forward-secret AEAD suites only; every other suite the library knows is refused.
TEST_P(DaemonTest, TlsRefusesEverySuiteWithoutForwardSecrecyOrAead) {
    test::TempDir certs;
    const auto crt = (certs.path() / "server.crt").string(), key = (certs.path() / "server.key").string();
    const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext "
                            "subjectAltName=IP:127.0.0.1 -keyout " + key + " -out " + crt + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "openssl cannot make a test certificate";
    net.tlsCertificate = crt;
    net.tlsKey = key;
    StartDaemon();
    // The suites this library can offer over TLS 1.2, weak ones included.
    SSL_CTX* all = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_security_level(all, 0);
    SSL_CTX_set_cipher_list(all, "ALL:COMPLEMENTOFALL:@SECLEVEL=0");
    SSL* probe = SSL_new(all);
    std::vector<std::string> suites;
    STACK_OF(SSL_CIPHER)* list = SSL_get1_supported_ciphers(probe);
    for (int i = 0; list && i < sk_SSL_CIPHER_num(list); ++i) {
        const SSL_CIPHER* c = sk_SSL_CIPHER_value(list, i);
        if (SSL_CIPHER_get_kx_nid(c) != NID_kx_any) suites.push_back(SSL_CIPHER_get_name(c));  // not TLS 1.3's
    }
    sk_SSL_CIPHER_free(list);
    SSL_free(probe);
    SSL_CTX_free(all);
    ASSERT_GT(suites.size(), 10u);
    int accepted = 0, weakAccepted = 0;
    for (const auto& suite : suites) {
        asio::ssl::context ctx(asio::ssl::context::tls_client);
        SSL_CTX_set_security_level(ctx.native_handle(), 0);
        SSL_CTX_set_max_proto_version(ctx.native_handle(), TLS1_2_VERSION);
        SSL_CTX_set_cipher_list(ctx.native_handle(), (suite + ":@SECLEVEL=0").c_str());
        ctx.set_verify_mode(asio::ssl::verify_none);
        asio::io_context io;
        asio::ssl::stream<Socket> tls(io, ctx);
        tls.next_layer().connect({asio::ip::make_address("127.0.0.1"), daemon->Port()});
        asio::error_code ec;
        tls.handshake(asio::ssl::stream_base::client, ec);
        if (ec) continue;
        ++accepted;
        const SSL_CIPHER* c = SSL_get_current_cipher(tls.native_handle());
        const bool strong = SSL_CIPHER_is_aead(c) && SSL_CIPHER_get_kx_nid(c) == NID_kx_ecdhe;
        if (!strong) {
            ++weakAccepted;
            ADD_FAILURE() << "accepted " << suite;
        }
    }
    EXPECT_GT(accepted, 0);
    EXPECT_EQ(weakAccepted, 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, DaemonTest, ::testing::ValuesIn(test::StorageBackends()), test::BackendName);

}  // namespace
}  // namespace tv
