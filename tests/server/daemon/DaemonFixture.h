/*
 * Each test configures `net` first, then calls StartDaemon, and only after that builds client
 * options with Client, because Client reads the daemon's port. The daemon checks logins through
 * its own storage connection, separate from the test's `db`. For "TvTest.Echo" it creates one
 * TEchoServer per session, bound to that session's user. TearDown stops the daemon before
 * destroying it.
 */
#pragma once
// A daemon in the test process on a free loopback port, over the demo installation on one back
// end, serving a small test server class ("TvTest.Echo") that shows how values, out
// parameters, objects and errors travel. The demo administrator's password is kPassword.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../StorageBackends.h"
#include "config/ServerSettings.h"
#include "daemon/AuthGate.h"
#include "daemon/DaemonLog.h"
#include "daemon/HubDaemon.h"
#include "platform/automation/AutoObject.h"
#include "platform/net/RemoteChannel.h"
#include "schema/DemoData.h"
#include "services/AuthService.h"

namespace tv::test {

// SetUp gives both admin and clerk this password.
inline constexpr const char* kPassword = "daemon-test-password";

class TEchoServer : public TAutoObject {
public:
    explicit TEchoServer(std::string user) : TAutoObject("TvTest.Echo"), user_(std::move(user)) {
        AddMethod("Echo", [](Args& a) { return a.at(0); }, 1);
        AddMethod("Twice", [](Args& a) {
            // Writing the doubled string into the first argument is what the caller receives back
            // as an out parameter.
            a.at(0) = Variant(a.at(0).AsString() + a.at(0).AsString());  // out parameter
            return Variant(true);
        }, 2);
        // Always throws, so a client sees this message with the class as its source.
        AddMethod("Fail", [](Args&) -> Variant { throw EServerError("Document 0001 was changed by another user"); }, 0);
        // The child's user is "child", so Whoami tells it apart from the session object.
        AddMethod("Child", [](Args&) { return Variant(DispatchPtr(std::make_shared<TEchoServer>("child"))); }, 0);
        AddMethod("Whoami", [this](Args&) { return Variant(user_); }, 0);
        AddMethod("Sleep", [](Args& a) {
            std::this_thread::sleep_for(std::chrono::milliseconds(a.at(0).AsInteger()));
            return Variant("slept");
        }, 1);
        // Always answers 0, so any refusal of a Connect call that a client sees comes from outside
        // this object.
        AddMethod("Connect", [](Args&) { return Variant(0); }, 1);
    }

private:
    std::string user_;
};

class DaemonTest : public StorageTestBase {
protected:
    void SetUp() override {
        // Skips before the base SetUp, so nothing is created for this back end.
        if (GetParam() == "sqlite-memory") GTEST_SKIP() << "the daemon needs a second connection to the installation";
        StorageTestBase::SetUp();
        // The base class may have skipped, for example when no PostgreSQL DSN is set. Loading data
        // then would fail.
        if (IsSkipped()) return;
        LoadDemoData(*db);
        AuthService(*db).SetPassword("admin", kPassword);
        AuthService(*db).SetPassword("clerk", kPassword);
        net.listenAddress = "127.0.0.1";
        // Port 0 lets the system pick a free port, which Client reads back through daemon->Port().
        net.port = 0;
        net.threads = 4;
        // Only this class may be served, so a login that names any other server is refused.
        net.allowedServers = {"TvTest.Echo"};
    }
    void TearDown() override {
        if (daemon) daemon->Stop();
        daemon.reset();
    }

    // The AuthGate takes ownership of this connection, which leaves the test's own `db` free to
    // use.
    std::unique_ptr<Storage> SecondConnection() {
        if (GetParam() == "postgres") return PostgresStorage::Open(dir.pg->Dsn());
        return SqliteStorage::Open(dir.path());
    }

    void StartDaemon() {
        auto gate = std::make_unique<AuthGate>(SecondConnection(), std::chrono::hours(1));
        daemon = std::make_unique<HubDaemon>(net, std::move(gate), [](const std::string& cls, const SessionInfo& s) -> DispatchPtr {
            if (cls == "TvTest.Echo") return std::make_shared<TEchoServer>(s.user);
            return nullptr;
        }, log);
        daemon->Start();
    }

    ClientOptions Client(const std::string& user = "admin", const std::string& password = kPassword) const {
        ClientOptions o;
        o.address = "127.0.0.1";
        o.port = daemon->Port();
        o.serverName = "TvTest.Echo";
        o.user = user;
        o.password = password;
        // Twenty seconds covers the long Sleep calls the tests make.
        o.callTimeoutMs = 20000;
        return o;
    }

    NetworkSettings net;
    // Every test writes to this same fixed path. Tests that read the log remove the file before
    // they start the daemon.
    DaemonLog log{(std::filesystem::temp_directory_path() / "tv-daemon-test.log").string()};
    std::unique_ptr<HubDaemon> daemon;
};

}  // namespace tv::test
