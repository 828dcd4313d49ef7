// hubsrvd as a separate process serving the real server objects over each back end: a daemon
// killed during a save, two clients saving one document, and many clients entering documents
// at once, and sessions that name another user than their own. What the clients were told must
// match what the database holds. Item documents come only from the session's company.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "../StorageBackends.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetField.h"
#include "platform/data/ReconcileError.h"
#include "platform/net/Frame.h"
#include "platform/net/RemoteChannel.h"
#include "platform/net/SocketConnection.h"
#include "platform/text/Strings.h"
#include "schema/DemoData.h"
#include "services/AuthService.h"

namespace tv {
namespace {

using namespace std::chrono_literals;
constexpr const char* kPassword = "fault-test-password";

// Stands between clients and the daemon and passes frames on, except that it can drop the
// daemon's answer to the next save and cut that connection (the save committed, the client
// never heard), and can refuse new connections for a while (the server out of reach).
class AnswerCutter {
public:
    explicit AnswerCutter(int upstream) : upstream_(upstream) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener_, 16);
        socklen_t len = sizeof a;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        acceptor_ = std::thread([this] { Accept(); });
    }
    ~AnswerCutter() {
        stopping_ = true;
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        acceptor_.join();
        std::lock_guard lock(mutex_);
        for (auto& [client, server] : pairs_) {
            shutdown(client, SHUT_RDWR);
            shutdown(server, SHUT_RDWR);
        }
        for (auto& t : pumps_) t.join();
    }
    int Port() const { return port_; }
    void SetUpstream(int port) { upstream_ = port; }
    void CutNextSaveAnswer() { armed_ = true; }
    void SetReachable(bool on) { reachable_ = on; }
    int Cuts() const { return cuts_; }

private:
    static bool ReadAll(int fd, std::string& out, std::size_t n) {
        out.resize(n);
        std::size_t got = 0;
        while (got < n) {
            const ssize_t r = recv(fd, out.data() + got, n - got, 0);
            if (r <= 0) return false;
            got += static_cast<std::size_t>(r);
        }
        return true;
    }
    static bool ReadFrame(int fd, FrameHeader& h, std::string& frame) {
        std::string header, payload;
        if (!ReadAll(fd, header, kFrameHeaderSize)) return false;
        h = DecodeFrameHeader(header, FrameLimits{256u << 20, {}});
        if (!ReadAll(fd, payload, h.length)) return false;
        frame = header + payload;
        return true;
    }
    static void Cut(int a, int b) {
        shutdown(a, SHUT_RDWR);
        shutdown(b, SHUT_RDWR);
    }
    void Accept() {
        while (!stopping_) {
            const int client = accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            if (!reachable_) {
                close(client);
                continue;
            }
            const int server = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(static_cast<std::uint16_t>(upstream_.load()));
            if (connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                close(client);
                close(server);
                continue;
            }
            auto save = std::make_shared<std::atomic<std::uint32_t>>(0);  // call id of a save to cut
            std::lock_guard lock(mutex_);
            pairs_.emplace_back(client, server);
            pumps_.emplace_back([this, client, server, save] {
                FrameHeader h;
                std::string frame;
                while (ReadFrame(client, h, frame)) {
                    if (h.type == FrameType::Call && armed_ && frame.find("AS_ApplyUpdates") != std::string::npos) {
                        armed_ = false;
                        *save = h.callId;
                    }
                    if (send(server, frame.data(), frame.size(), MSG_NOSIGNAL) < 0) break;
                }
                Cut(client, server);
            });
            pumps_.emplace_back([this, client, server, save] {
                FrameHeader h;
                std::string frame;
                while (ReadFrame(server, h, frame)) {
                    if (*save != 0 && h.callId == *save) {
                        ++cuts_;
                        break;  // the save went through; its answer never arrives
                    }
                    if (send(client, frame.data(), frame.size(), MSG_NOSIGNAL) < 0) break;
                }
                Cut(client, server);
            });
        }
    }

    std::atomic<int> upstream_;
    int listener_ = -1, port_ = 0;
    std::atomic<bool> stopping_{false}, armed_{false}, reachable_{true};
    std::atomic<int> cuts_{0};
    std::mutex mutex_;
    std::vector<std::pair<int, int>> pairs_;
    std::vector<std::thread> pumps_;
    std::thread acceptor_;
};

class RemoteFaultTest : public test::StorageTestBase {
protected:
    void SetUp() override {
        if (GetParam() == "sqlite-memory") GTEST_SKIP() << "the daemon is another process";
        StorageTestBase::SetUp();
        if (IsSkipped()) return;
        LoadDemoData(*db);
        AuthService(*db).SetPassword("admin", kPassword);
        AuthService(*db).SetPassword("clerk", kPassword);
        db->OpenCompany("DEMO");
        db->SetCodePage(kUtf8CodePage);
        ini_ = (dir.path() / "VeltraneS.ini").string();
        WriteSettings();
    }
    // The daemon's settings file; `database` adds lines to the database section.
    void WriteSettings(const std::string& database = {}, int threads = 8) {
        std::ofstream out(ini_);
        out << "[DBE Setting]\n" << database;
        if (GetParam() == "postgres")
            out << "MainDBType=POSTGRESQL\nMainConnectString=" << dir.pg->Dsn() << "\n";
        else
            out << "MainDBType=SQLITE\nDataDir=" << dir.path().string() << "\n";
        out << "[Network]\nListenAddress=127.0.0.1\nThreads=" << threads << "\nCallsPerSecond=0\nLogFile="
            << (dir.path() / "hubsrvd.log").string() << "\n";
    }
    void TearDown() override { StopDaemon(SIGTERM); }

    void StartDaemon() {
        const std::string portFile = (dir.path() / "port").string();
        std::filesystem::remove(portFile);
        pid_ = fork();
        if (pid_ == 0) {
            execl(TV_HUBSRVD, TV_HUBSRVD, "--config", ini_.c_str(), "--port", "0", "--port-file", portFile.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 200 && !std::filesystem::exists(portFile); ++i) std::this_thread::sleep_for(50ms);
        std::ifstream in(portFile);
        ASSERT_TRUE(in >> port_) << "hubsrvd did not start";
    }
    void StopDaemon(int sig) {
        if (pid_ <= 0) return;
        kill(pid_, sig);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
    }

    // The root object of a session of `user` on the server class.
    Variant Session(const std::string& user, const std::string& serverName) {
        ClientOptions o;
        o.address = "127.0.0.1";
        o.port = port_;
        o.serverName = serverName;
        o.user = user;
        o.password = kPassword;
        auto ch = RemoteChannel::Open(o);
        channels_.push_back(ch);
        return ch->ServerObject();
    }
    Variant Server(const std::string& user = "admin") {
        Variant server = Session(user, "HubSrv1.Class1");
        const int rc = server.Call("Connect", {Variant::ArrayOf({Variant("RVMI32"), Variant(user), Variant("DEMO"),
                                                                 Variant("DEMO"), Variant(true), Variant(false)})})
                           .AsInteger();
        if (rc != 0) throw std::runtime_error("Connect refused");
        return server;
    }

    struct Document {
        TClientDataSet main{"cdsMain"};
        TClientDataSet body{"cdsBody1"};
    };
    static std::unique_ptr<Document> Open(const Variant& server, const std::string& condition) {
        auto d = std::make_unique<Document>();
        d->main.SetRemoteServer(server.AsDispatch());
        d->main.ProviderName = "pvdMain";
        d->main.FetchOnDemand = false;
        d->main.DataRequest(Variant::ArrayOf({Variant(condition), Variant("")}));
        d->main.Open();
        d->body.SetDataSetField(static_cast<TDataSetField*>(&d->main.FieldByName("qryBody")));
        return d;
    }
    // A new document of manual numbering, as the form posts it.
    static void Add(Document& d, const std::string& number, int lines) {
        d.main.Append();
        d.main.FieldByName("TK001").SetAsString("R502");
        d.main.FieldByName("TK002").SetAsString(number);
        d.main.FieldByName("TK003").SetAsString("20240115");
        d.main.FieldByName("TK004").SetAsString("N");
        d.main.FieldByName("CREATOR").SetAsString("admin");
        d.main.FieldByName("FLAG").SetAsFloat(1);
        for (int i = 1; i <= lines; ++i) {
            char line[8];
            std::snprintf(line, sizeof line, "%04d", i);
            d.body.Append();
            d.body.FieldByName("TL001").SetAsString("~~~~");
            d.body.FieldByName("TL002").SetAsString("~~~~~~~~~~~");
            d.body.FieldByName("TL003").SetAsString(line);
            d.body.FieldByName("TL004").SetAsString("EQ-002");
            d.body.FieldByName("TL008").SetAsFloat(i * 0.5);
            d.body.FieldByName("TL014").SetAsString("N");
            d.body.Post();
        }
        d.main.Post();
    }
    // The host's connection as the administrator logs it in, through the cutter.
    static void AdminThrough(const AnswerCutter& cutter, TSocketConnection& connection) {
        connection.SetAddress("127.0.0.1");
        connection.SetPort(cutter.Port());
        connection.SetServerName("HubSrv1.Class1");
        connection.SetUserName("admin");
        connection.SetPassword(kPassword);
    }
    int Count(const std::string& sql, const SqlParams& params = {}) { return db->Query(sql, params).rows[0][0].AsInteger(); }
    int Headers(const std::string& number) { return Count("SELECT COUNT(*) FROM $$EQTTK WHERE TK001 = 'R502' AND TK002 = ?", {number}); }
    int Lines(const std::string& number) { return Count("SELECT COUNT(*) FROM $$EQTTL WHERE TL001 = 'R502' AND TL002 = ?", {number}); }

    std::string ini_;
    pid_t pid_ = 0;
    int port_ = 0;
    std::vector<std::shared_ptr<RemoteChannel>> channels_;
};

TEST_P(RemoteFaultTest, DaemonKilledDuringASaveLeavesNoPartialDocument) {
    constexpr int kLines = 3000;
    StartDaemon();
    // How long one save takes here, to aim the kill at the middle of the next ones.
    auto timing = Open(Server(), "1=2");
    Add(*timing, "K0", kLines);
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(timing->main.ApplyUpdates(0), 0);
    const auto saveTime = std::chrono::steady_clock::now() - t0;
    ASSERT_EQ(Lines("K0"), kLines);
    int interrupted = 0;
    for (int attempt = 1; attempt <= 4; ++attempt) {
        const std::string number = "K" + std::to_string(attempt);
        if (attempt > 1) StartDaemon();
        auto doc = Open(Server(), "1=2");
        Add(*doc, number, kLines);
        std::atomic<int> outcome{-1};  // 0 saved, 1 failed
        std::thread saver([&] {
            try {
                outcome = doc->main.ApplyUpdates(0) == 0 ? 0 : 1;
            } catch (const std::exception&) {
                outcome = 1;
            }
        });
        std::this_thread::sleep_for(saveTime * attempt / 5);
        StopDaemon(SIGKILL);
        saver.join();
        SCOPED_TRACE(number);
        const int headers = Headers(number), lines = Lines(number);
        // All of the document or nothing of it; and a save the client was told of is there.
        EXPECT_TRUE((headers == 1 && lines == kLines) || (headers == 0 && lines == 0)) << headers << " " << lines;
        if (outcome == 0) {
            EXPECT_EQ(headers, 1);
        } else {
            ++interrupted;
        }
        channels_.clear();
    }
    EXPECT_GT(interrupted, 0) << "no kill landed during a save";
}

TEST_P(RemoteFaultTest, TwoClientsSavingOneDocumentGiveOneReconcileErrorAndLoseNothing) {
    StartDaemon();
    const std::string key = "EQTTK.TK002 = '20240112001'";
    const int flagBefore = Count("SELECT FLAG FROM $$EQTTK WHERE TK002 = '20240112001'");
    auto a = Open(Server(), key), b = Open(Server(), key);
    ASSERT_EQ(a->main.RecordCount(), 1);
    std::vector<std::string> messages;
    std::mutex m;
    auto edit = [&](Document& d, const char* remark) {
        d.main.Edit();
        d.main.FieldByName("TK009").SetAsString(remark);
        d.main.FieldByName("FLAG").SetAsFloat(flagBefore + 1);
        d.main.Post();
        d.main.OnReconcileError = [&](TDataSet&, EReconcileError& e, TUpdateKind, TReconcileAction&) {
            std::lock_guard lock(m);
            messages.push_back(e.Message());
        };
    };
    edit(*a, "saved by A");
    edit(*b, "saved by B");
    int errorsA = -1, errorsB = -1;
    std::thread ta([&] { errorsA = a->main.ApplyUpdates(0); });
    std::thread tb([&] { errorsB = b->main.ApplyUpdates(0); });
    ta.join();
    tb.join();
    EXPECT_EQ(errorsA + errorsB, 1);
    EXPECT_EQ(messages.size(), 1u);
    const std::string stored = db->Query("SELECT TK009 FROM $$EQTTK WHERE TK002 = '20240112001'").rows[0][0].AsString();
    EXPECT_EQ(stored, errorsA == 0 ? "saved by A" : "saved by B");
    EXPECT_EQ(Count("SELECT FLAG FROM $$EQTTK WHERE TK002 = '20240112001'"), flagBefore + 1);
}

TEST_P(RemoteFaultTest, TwentyClientsEnteringDocumentsAtOnceLoseNothing) {
    const char* env = std::getenv("TV_SOAK_SECONDS");
    const auto duration = std::chrono::seconds(env ? std::atoi(env) : 60);
    constexpr int kClients = 20, kLines = 5;
    StartDaemon();
    std::atomic<int> saved{0}, failed{0};
    std::vector<std::vector<std::string>> reported(kClients);
    std::vector<std::thread> clients;
    const auto deadline = std::chrono::steady_clock::now() + duration;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            try {
                Variant server = Server();
                for (int n = 1; std::chrono::steady_clock::now() < deadline; ++n) {
                    char number[32];
                    std::snprintf(number, sizeof number, "S%02d%06d", c % 100, n % 1000000);
                    auto doc = Open(server, "1=2");
                    Add(*doc, number, kLines);
                    if (doc->main.ApplyUpdates(0) == 0) {
                        reported[c].push_back(number);
                        ++saved;
                    } else {
                        ++failed;
                    }
                }
            } catch (const std::exception& e) {
                ++failed;
                ADD_FAILURE() << "client " << c << ": " << e.what();
            }
        });
    for (auto& t : clients) t.join();
    std::printf("[ MEASURE  ] %d clients saved %d documents of %d lines in %lld s through hubsrvd (%s): %.1f saves/s\n",
                kClients, saved.load(), kLines, static_cast<long long>(duration.count()), GetParam().c_str(),
                saved.load() / static_cast<double>(duration.count()));
    EXPECT_EQ(failed, 0);
    EXPECT_GT(saved, kClients);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM $$EQTTK WHERE TK001 = 'R502' AND TK002 LIKE 'S%'"), saved.load());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM $$EQTTL WHERE TL001 = 'R502' AND TL002 LIKE 'S%'"), saved.load() * kLines);
    for (int c = 0; c < kClients; ++c)
        for (const auto& number : reported[c]) ASSERT_EQ(Lines(number), kLines) << number;
}

// A session on the transaction manager approves as the user who logged in, with that user's
// rights, whoever the request names; a session on the application server opens connections
// only for its own user.
// Through the daemon the packet after each answer is built while the client takes the answer
// in. It is handed out as built when the session did nothing else, read again when the session
// wrote meanwhile (a saved query), and given back when the client asks for another size; every
// document arrives once, with its own lines.
TEST_P(RemoteFaultTest, APacketBuiltAfterTheAnswerIsReadAgainWhenTheSessionWrites) {
    {
        Transaction tx(*db);
        for (int i = 1; i <= 12; ++i) {
            char no[16];
            std::snprintf(no, sizeof no, "20230505%03d", i);
            db->Exec("INSERT INTO $$EQTTK (TK001, TK002, TK003, TK004, CREATOR, USR_GROUP, FLAG)"
                     " VALUES ('R502', ?, '20230505', 'N', 'admin', 'ADMIN', 1)", {std::string(no)});
            for (int l = 1; l <= 2; ++l)
                db->Exec("INSERT INTO $$EQTTL (TL001, TL002, TL003, TL004, TL008, FLAG) VALUES ('R502', ?, ?, 'EQ-002', ?, 1)",
                         {std::string(no), "000" + std::to_string(l), i * 10.0 + l});
        }
        tx.Commit();
    }
    StartDaemon();
    Variant server = Server();
    struct Case {
        const char* what;
        bool sessionWrites;
        int second;    // the size of the packet asked for after the open's 4
        double line6;  // the first line of document 6 as the client gets it
    };
    const std::vector<Case> cases = {
        {"nothing meanwhile", false, 4, 61},  // as built after the first answer, before the change
        {"a saved query meanwhile", true, 4, 1061},
        {"another size asked for", false, 7, 1061},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db->Exec("UPDATE $$EQTTL SET TL008 = 61 WHERE TL002 = '20230505006' AND TL003 = '0001'");
        TClientDataSet main("cdsMain"), body("cdsBody1");
        main.SetRemoteServer(server.AsDispatch());
        main.ProviderName = "pvdMain";
        main.PacketRecords = 4;
        main.FetchOnDemand = false;
        main.DataRequest(Variant::ArrayOf({Variant("EQTTK.TK003 = '20230505'"), Variant("")}));
        main.Open();
        body.SetDataSetField(static_cast<TDataSetField*>(&main.FieldByName("qryBody")));
        ASSERT_EQ(main.RecordCount(), 4);
        // The session's next call waits for the packet being built.
        ASSERT_EQ(server.Call("GetRecCount").AsInteger(), 12);
        db->Exec("UPDATE $$EQTTL SET TL008 = TL008 + 1000 WHERE TL002 = '20230505006' AND TL003 = '0001'");
        if (c.sessionWrites) {
            ASSERT_EQ(server.Call("InsertConTable", {Variant("ahead"), Variant("admin"), Variant(""), Variant("RVMI32"),
                                                     Variant("<query/>"), Variant(0), Variant(true)})
                          .AsString(),
                      "");
        }
        main.PacketRecords = c.second;
        ASSERT_EQ(main.GetNextPacket(), c.second);
        main.PacketRecords = -1;
        main.GetNextPacket();
        ASSERT_EQ(main.RecordCount(), 12);
        std::set<std::string> seen;
        for (main.First(); !main.Eof(); main.Next()) {
            const std::string no = main.FieldByName("TK002").AsString();
            seen.insert(no);
            ASSERT_EQ(body.RecordCount(), 2) << no;
            body.First();
            EXPECT_EQ(body.FieldByName("TL002").AsString(), no);
            const int n = std::stoi(no.substr(8));
            EXPECT_DOUBLE_EQ(body.FieldByName("TL008").AsFloat(), n == 6 ? c.line6 : n * 10.0 + 1) << no;
        }
        EXPECT_EQ(seen.size(), 12u);
    }
}

TEST_P(RemoteFaultTest, ASessionActsOnlyAsItsOwnUser) {
    StartDaemon();
    auto request = [](const char* action, const char* number, int flag, const Variant& user) {
        Variant p = Variant::ArrayOf({Variant(""), Variant("N"), Variant(action), Variant("R501"), Variant(number),
                                      Variant(flag), Variant(""), Variant("20240113"), Variant("RVMI32")});
        return Variant::ArrayOf({Variant("TXNRVMI32"), Variant("DEMO"), Variant("S"), user, Variant(""), p,
                                 Variant("936"), Variant("936"), Variant(false), Variant()});
    };
    const Variant pair = Variant::ArrayOf({Variant("TxnCoord.TxnManager"), Variant("RVMI32")});
    auto state = [&](const char* number) {
        SqlRows r = db->Query("SELECT TK004, TK005, EQTTK.FLAG, MJ022, MJ023 FROM $$EQTTK JOIN $$EQTTL ON TL001 = TK001 AND"
                              " TL002 = TK002 JOIN $$EQTMJ ON MJ002 = TL004 WHERE TK002 = ?",
                              {Variant(number)});
        std::string s;
        for (const auto& v : r.rows.at(0)) s += VarToStr(v) + "|";
        return s;
    };
    const std::string unapproved = state("20240112001"), approved = state("20240110001");

    Variant clerk = Session("clerk", "TxnCoordC.Class1");  // no right to approve or cancel
    for (const Variant& user : {Variant("admin"), Variant("manager"), Variant("ADMIN"), Variant("admin "), Variant(""),
                                Variant()}) {
        const std::string name = VarToStr(user);
        EXPECT_FALSE(clerk.Call("DoIt2", {request("DO", "20240112001", 1, user), pair}).AsBoolean()) << name;
        EXPECT_FALSE(clerk.Call("DoIt2", {request("UNDO", "20240110001", 1, user), pair}).AsBoolean()) << name;
        EXPECT_EQ(state("20240112001"), unapproved) << name;
        EXPECT_EQ(state("20240110001"), approved) << name;
    }
    EXPECT_FALSE(clerk.Call("DoIt2", {request("DO", "20240112001", 1, Variant("clerk")), pair}).AsBoolean());
    EXPECT_EQ(clerk.Get("ErrorCode").AsString(), "200905");
    EXPECT_EQ(state("20240112001"), unapproved);

    Variant admin = Session("admin", "TxnCoordC.Class1");
    EXPECT_FALSE(admin.Call("DoIt2", {request("DO", "20240112001", 1, Variant("clerk")), pair}).AsBoolean());
    ASSERT_TRUE(admin.Call("DoIt2", {request("DO", "20240112001", 1, Variant("admin")), pair}).AsBoolean())
        << admin.Get("ErrorDescript").AsString();
    EXPECT_EQ(state("20240112001").substr(0, 8), "Y|admin|");

    Variant server = Session("clerk", "HubSrv1.Class1");
    for (const char* user : {"admin", "ADMIN", "clerk ", " clerk"}) {
        try {
            server.Call("Connect", {Variant::ArrayOf({"RVMI32", user, "DEMO", "DEMO", true, false})});
            ADD_FAILURE() << "Connect as [" << user << "] accepted in clerk's session";
        } catch (const EOleException&) {
        }
    }
    EXPECT_EQ(server.Call("Connect", {Variant::ArrayOf({"RVMI32", "clerk", "DEMO", "DEMO", true, false})}).AsInteger(), 0);
}

// Conditions whose statements would run for minutes, more of them than the daemon has network
// threads: each is stopped at the time limit of the settings with a clear message, and
// meanwhile another user logs in and reads documents without waiting for them.
TEST_P(RemoteFaultTest, LongClientStatementsStopAtTheLimitAndHoldUpNoOne) {
    {
        std::vector<SqlParams> rows;
        for (int i = 1; i <= 2000; ++i) rows.push_back({"T" + std::to_string(i), "employee " + std::to_string(i)});
        Transaction tx(*db);
        db->ExecMany("INSERT INTO $$CMSMV (MV001, MV002) VALUES (?, ?)", rows);
        tx.Commit();
    }
    WriteSettings("ClientStatementTimeOut=3\n", 2);
    StartDaemon();
    const std::string endless = "(SELECT COUNT(*) FROM $$CMSMV a, $$CMSMV b, $$CMSMV c) > 0";  // 8e9 rows
    constexpr int kLong = 4;
    std::vector<Variant> servers;
    for (int i = 0; i < kLong; ++i) servers.push_back(Server());
    std::vector<std::string> answers(kLong);
    std::vector<double> seconds(kLong);
    std::vector<std::thread> clients;
    for (int i = 0; i < kLong; ++i)
        clients.emplace_back([&, i] {
            const auto start = std::chrono::steady_clock::now();
            try {
                Open(servers[static_cast<std::size_t>(i)], endless);
                answers[static_cast<std::size_t>(i)] = "opened";
            } catch (const std::exception& e) {
                answers[static_cast<std::size_t>(i)] = e.what();
            }
            seconds[static_cast<std::size_t>(i)] =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
    std::this_thread::sleep_for(500ms);
    const auto start = std::chrono::steady_clock::now();
    const auto d = Open(Server(), "1=1");
    const double shortCall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (auto& t : clients) t.join();
    EXPECT_EQ(d->main.RecordCount(), 2);
    EXPECT_LT(shortCall, 2.0) << "a login and a short query waited for the long statements";
    for (int i = 0; i < kLong; ++i) {
        const auto k = static_cast<std::size_t>(i);
        EXPECT_NE(answers[k].find("may run for 3 s"), std::string::npos) << answers[k];
        EXPECT_GT(seconds[k], 2.5);
        EXPECT_LT(seconds[k], 10.0);
    }
    std::printf("login and query during %d long statements: %.2f s; long statements stopped after %.2f..%.2f s\n", kLong,
                shortCall, *std::min_element(seconds.begin(), seconds.end()), *std::max_element(seconds.begin(), seconds.end()));
}

// Item documents checked out through hubsrvd: the store folder read is the session's company
// whatever company the client names, and a name reaching into another folder is refused.
TEST_P(RemoteFaultTest, CheckOutServesTheSessionsCompanyOnly) {
    const std::filesystem::path store = dir.path() / "docvault";
    std::filesystem::create_directories(store / "DEMO");
    std::filesystem::create_directories(store / "OTHER");
    std::ofstream(store / "DEMO" / "A-100.pdf", std::ios::binary) << std::string("demo\0doc\xff", 10);
    std::ofstream(store / "OTHER" / "A-100.pdf", std::ios::binary) << "other";
    std::ofstream(store / "OTHER" / "secret.pdf", std::ios::binary) << "secret";
    setenv("TV_DOCVAULT_DIR", store.c_str(), 1);
    StartDaemon();
    unsetenv("TV_DOCVAULT_DIR");
    Variant server = Server("clerk");
    EXPECT_EQ(server.Call("CheckOutDocument", {Variant("DEMO"), Variant("A-100.pdf")}).Bytes(),
              std::string("demo\0doc\xff", 10));
    struct Refused {
        const char* company;
        const char* name;
        const char* says;
    };
    for (const Refused& c : {Refused{"OTHER", "A-100.pdf", "not the company"},
                             Refused{"OTHER", "secret.pdf", "not the company"},
                             Refused{"DEMO", "../OTHER/secret.pdf", "no such document"},
                             Refused{"DEMO", "secret.pdf", "no such document"},
                             Refused{"", "A-100.pdf", "not the company"}}) {
        SCOPED_TRACE(std::string(c.company) + " " + c.name);
        try {
            const std::string got = server.Call("CheckOutDocument", {Variant(c.company), Variant(c.name)}).Bytes();
            ADD_FAILURE() << "served " << got;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    // The session goes on after the refusals.
    EXPECT_EQ(server.Call("CheckOutDocument", {Variant("demo"), Variant("A-100.pdf")}).Bytes(),
              std::string("demo\0doc\xff", 10));
}

// A batch of approvals, one transaction each, with the daemon killed halfway: every document is
// either approved with its equipment moved on, or untouched with its equipment where it was.
TEST_P(RemoteFaultTest, DaemonKilledDuringABatchApprovalLeavesEachDocumentWholeOrUntouched) {
    constexpr int kDocuments = 300;
    std::vector<SqlParams> equipment, headers, lines;
    for (int i = 1; i <= kDocuments; ++i) {
        char no[16];
        std::snprintf(no, sizeof no, "2025K%06d", i);
        const std::string eq = std::string("EQK-") + (no + 5);
        equipment.push_back({Variant(eq)});
        headers.push_back({Variant(std::string(no))});
        lines.push_back({Variant(std::string(no)), Variant(eq)});
    }
    {
        Transaction tx(*db);
        db->ExecMany("INSERT INTO $$EQTMJ (MJ001, MJ002, MJ003, MJ005, MJ006, MJ020, MJ021, MJ022, MJ023) VALUES"
                     " ('P1', ?, 'fault', 'C01', 'D01', 8, 'HR', 0, '')",
                     equipment);
        db->ExecMany("INSERT INTO $$EQTTK (TK001, TK002, TK003, TK004, TK005, TK006, TK007, TK008, TK010, TK011, COMPANY,"
                     " CREATOR, USR_GROUP, CREATE_DATE, FLAG) VALUES ('R501', ?, '20250101', 'N', '', 0, 0, 'N', 'E001',"
                     " '20250101', 'DEMO', 'admin', 'ADMIN', '20250101', 1)",
                     headers);
        db->ExecMany("INSERT INTO $$EQTTL (TL001, TL002, TL003, TL004, TL005, TL006, TL007, TL008, TL009, TL010, TL011,"
                     " TL014, TL027, COMPANY, CREATOR, FLAG) VALUES ('R501', ?, '0001', ?, 'fault', '', '20250101080000000',"
                     " 5, 0, 5, 'HR', 'N', 'D01', 'DEMO', 'admin', 1)",
                     lines);
        tx.Commit();
    }
    StartDaemon();
    const Variant pair = Variant::ArrayOf({Variant("TxnCoord.TxnManager"), Variant("RVMI32")});
    Variant txn = Session("admin", "TxnCoordC.Class1");
    std::atomic<int> answered{0};
    std::atomic<bool> lost{false};
    std::thread batch([&] {
        for (const SqlParams& h : headers) {
            const Variant p = Variant::ArrayOf({Variant(""), Variant("N"), Variant("DO"), Variant("R501"), h[0], Variant(1),
                                                Variant(""), Variant("20250101"), Variant("RVMI32")});
            try {
                txn.Call("DoIt2", {Variant::ArrayOf({Variant("TXNRVMI32"), Variant("DEMO"), Variant("S"), Variant("admin"),
                                                     Variant(""), p, Variant("936"), Variant("936"), Variant(false),
                                                     Variant()}),
                                   pair});
                ++answered;
            } catch (const std::exception&) {
                lost = true;
                return;
            }
        }
    });
    for (int i = 0; i < 400 && answered < 20; ++i) std::this_thread::sleep_for(5ms);
    StopDaemon(SIGKILL);
    batch.join();
    ASSERT_TRUE(lost) << "the batch ended before the daemon was killed";
    int approved = 0;
    for (const auto& row : db->Query("SELECT TK004, TK005, MJ022, MJ023, TL014 FROM $$EQTTK JOIN $$EQTTL ON TL001 = TK001"
                                     " AND TL002 = TK002 JOIN $$EQTMJ ON MJ002 = TL004 WHERE TK002 LIKE '2025K%'")
                               .rows) {
        std::string s;
        for (const auto& v : row) s += VarToStr(v) + "|";
        if (VarToStr(row[0]) == "Y") {
            ++approved;
            EXPECT_EQ(s, "Y|admin|5|20250101080000000|Y|");
        } else {
            EXPECT_EQ(s, "N||0||N|");
        }
    }
    // Whatever the client was told is what the database holds.
    EXPECT_GE(approved, answered.load());
    EXPECT_LE(approved, answered.load() + 1);
    EXPECT_LT(approved, kDocuments);
}

// The connection drops after the daemon committed a save and before its answer arrived: the
// save goes out again over a new socket under the same request id, and the document is there
// once. When the server cannot be reached at once the save fails, keeps its id, and the
// user's next save gets the first answer.
TEST_P(RemoteFaultTest, ASaveWhoseAnswerIsLostIsRepeatedAndAppliedOnce) {
    StartDaemon();
    AnswerCutter cutter(port_);
    TSocketConnection connection(nullptr);
    AdminThrough(cutter, connection);
    connection.SetSessionCalls({"Connect", "SetIsSeq", "AS_DataRequest"});
    connection.SetConnected(true);
    Variant server = connection.AppServer();
    ASSERT_EQ(server.Call("Connect", {Variant::ArrayOf({Variant("RVMI32"), Variant("admin"), Variant("DEMO"),
                                                        Variant("DEMO"), Variant(true), Variant(false)})})
                  .AsInteger(),
              0);
    auto doc = Open(server, "1=2");

    // Repeated at once over a new socket.
    Add(*doc, "L1", 3);
    cutter.CutNextSaveAnswer();
    EXPECT_EQ(doc->main.ApplyUpdates(0), 0);
    EXPECT_EQ(cutter.Cuts(), 1);
    EXPECT_EQ(connection.Reconnections(), 1);
    EXPECT_EQ(Headers("L1"), 1);
    EXPECT_EQ(Lines("L1"), 3);
    EXPECT_EQ(doc->main.ChangeCount(), 0);
    EXPECT_TRUE(doc->main.PendingRequestId().empty());

    // Out of reach for a while: the user is told, the change log and its id stay.
    Add(*doc, "L2", 2);
    cutter.CutNextSaveAnswer();
    cutter.SetReachable(false);
    EXPECT_THROW(doc->main.ApplyUpdates(0), EOleSysError);
    EXPECT_EQ(cutter.Cuts(), 2);
    EXPECT_EQ(Headers("L2"), 1) << "the save committed before its answer was lost";
    EXPECT_GT(doc->main.ChangeCount(), 0);
    const std::string pending = doc->main.PendingRequestId();
    EXPECT_FALSE(pending.empty());
    cutter.SetReachable(true);
    EXPECT_EQ(doc->main.ApplyUpdates(0), 0);
    EXPECT_EQ(Headers("L2"), 1);
    EXPECT_EQ(Lines("L2"), 2);
    EXPECT_EQ(doc->main.ChangeCount(), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM $$ADMAR WHERE AR002 = ?", {pending}), 1);

    // The session calls went again on each new socket: the document list is the form's.
    Add(*doc, "L3", 1);
    EXPECT_EQ(doc->main.ApplyUpdates(0), 0);
    EXPECT_EQ(Headers("L3"), 1);
}

// A connection that logged in with a password goes on over a new socket with the session the
// password opened (the lost save above shows it with the same daemon); a restarted daemon, whose
// sessions are gone, refuses it rather than being logged into again with a password kept in
// memory.
TEST_P(RemoteFaultTest, APasswordLoginIsNotRepeatedWhenTheDaemonComesBack) {
    StartDaemon();
    AnswerCutter cutter(port_);
    TSocketConnection connection(nullptr);
    AdminThrough(cutter, connection);
    connection.SetConnected(true);
    Variant server = connection.AppServer();
    const std::vector<Variant> connect{Variant::ArrayOf(
        {Variant("RVMI32"), Variant("admin"), Variant("DEMO"), Variant("DEMO"), Variant(true), Variant(false)})};
    ASSERT_EQ(server.Call("Connect", connect).AsInteger(), 0);

    StopDaemon(SIGKILL);
    channels_.clear();
    StartDaemon();
    cutter.SetUpstream(port_);
    EXPECT_THROW(server.Call("Connect", connect), Exception);
    EXPECT_EQ(connection.Reconnections(), 0);
}

// The daemon restarts; the host logs in again and its new session reaches the module's
// connection, which goes on over a new socket with the window's own state. A host now logged
// in as somebody else does not get the window's connection.
TEST_P(RemoteFaultTest, AfterTheHostLogsInAgainTheModulesConnectionGoesOnWithItsOwnUserOnly) {
    StartDaemon();
    AnswerCutter cutter(port_);
    auto hostLogin = [&](const std::string& user) {
        Session(user, "HubSrv1.Class1");
        setenv("TV_SESSION_USER", user.c_str(), 1);
        setenv("TV_SESSION_TOKEN", channels_.back()->SessionToken().c_str(), 1);
    };
    struct Unset {
        ~Unset() {
            unsetenv("TV_SESSION_USER");
            unsetenv("TV_SESSION_TOKEN");
        }
    } unset;
    const int ownPort = port_;
    port_ = cutter.Port();  // the host and the module reach the daemon through the cutter
    hostLogin("admin");
    TSocketConnection connection(nullptr);
    connection.SetAddress("127.0.0.1");
    connection.SetPort(cutter.Port());
    connection.SetServerName("HubSrv1.Class1");
    connection.SetSessionCalls({"Connect", "SetIsSeq", "AS_DataRequest"});
    connection.SetConnected(true);
    Variant server = connection.AppServer();
    ASSERT_EQ(server.Call("Connect", {Variant::ArrayOf({Variant("RVMI32"), Variant("admin"), Variant("DEMO"),
                                                        Variant("DEMO"), Variant(true), Variant(false)})})
                  .AsInteger(),
              0);
    auto doc = Open(server, "EQTTK.TK001 = 'R502'");
    Add(*doc, "M1", 2);  // typed before the daemon went away

    port_ = ownPort;
    StopDaemon(SIGKILL);
    channels_.clear();
    StartDaemon();
    cutter.SetUpstream(port_);
    port_ = cutter.Port();
    EXPECT_THROW(doc->main.ApplyUpdates(0), Exception) << "the old session is gone with the daemon";
    hostLogin("admin");
    EXPECT_EQ(doc->main.ApplyUpdates(0), 0);
    EXPECT_EQ(Headers("M1"), 1);
    EXPECT_EQ(Lines("M1"), 2);
    EXPECT_GE(connection.Reconnections(), 1);
    // The condition went again with the new socket: a refresh reads the form's documents only
    // (the demo holds others of type R501).
    doc->main.Close();
    doc->main.Open();
    EXPECT_TRUE(doc->main.Locate("TK002", Variant("M1")));
    for (doc->main.First(); !doc->main.Eof(); doc->main.Next())
        EXPECT_EQ(doc->main.FieldByName("TK001").AsString(), "R502");

    doc = Open(server, "1=2");
    Add(*doc, "M2", 1);
    const int before = connection.Reconnections();
    hostLogin("clerk");
    try {
        doc->main.ApplyUpdates(0);
        ADD_FAILURE() << "another user's login carried the window's save";
    } catch (const EOleException& e) {
        EXPECT_NE(std::string(e.what()).find("belongs to user admin"), std::string::npos) << e.what();
    }
    EXPECT_EQ(connection.Reconnections(), before);
    EXPECT_EQ(Headers("M2"), 0);
    EXPECT_GT(doc->main.ChangeCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, RemoteFaultTest, ::testing::ValuesIn(test::StorageBackends()), test::BackendName);

}  // namespace
}  // namespace tv
