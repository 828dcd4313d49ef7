// A data module whose client settings name another machine: it logs in over the socket to
// hubsrvd (a process of its own over the same installation) with the host's session, opens
// its main data there in packets and saves through it.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "DataTestSupport_p.h"

namespace tv::test {
namespace {

using namespace std::chrono_literals;

class RemoteConnectTest : public DemoInstallationTest {
protected:
    RemoteConnectTest() { address_ = "127.0.0.2"; }  // a loopback address other than the local one

    void SetUp() override {
        DemoInstallationTest::SetUp();
        const fs::path config = dir_ / "VeltraneS.ini";
        WriteFile(config, "[DBE Setting]\nMainDBType=SQLITE\nDataDir=" + dir_.string() +
                              "\n[Network]\nListenAddress=127.0.0.2\nThreads=2\nCallsPerSecond=0\nLogFile=" +
                              (dir_ / "hubsrvd.log").string() + "\n");
        const std::string portFile = (dir_ / "port").string();
        pid_ = fork();
        if (pid_ == 0) {
            execl(TV_HUBSRVD, TV_HUBSRVD, "--config", config.c_str(), "--port", "0", "--port-file", portFile.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 200 && !fs::exists(portFile); ++i) std::this_thread::sleep_for(50ms);
        std::ifstream in(portFile);
        ASSERT_TRUE(in >> port_) << "hubsrvd did not start";
        // The client settings are written before the port is known: write them again.
        WriteFile(dir_ / "client" / "VeltraneC.ini",
                  "[Server Information]\r\nComputerName=127.0.0.2\r\nServerPort=" + std::to_string(port_) + "\r\n");
        // The host logged in with the user's password; the module uses the host's session.
        TSocketConnection login(nullptr);
        login.SetAddress("127.0.0.2");
        login.SetPort(port_);
        login.SetServerName("HubSrv1.Class1");
        login.SetUserName("admin");
        login.SetPassword("secret-admin");
        login.SetConnected(true);
        token_ = login.IssuedToken();
        ASSERT_FALSE(token_.empty());
        setenv("TV_SESSION_USER", "admin", 1);
        setenv("TV_SESSION_TOKEN", token_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TV_SESSION_USER");
        unsetenv("TV_SESSION_TOKEN");
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        DemoInstallationTest::TearDown();
    }

    pid_t pid_ = 0;
    std::string token_;
};

TEST_F(RemoteConnectTest, LogsInOverTheSocketAndSavesThere) {
    Session s;
    auto* dm = s.Connected<TdmBase>();
    EXPECT_FALSE(dm->IsLocalServer());
    EXPECT_EQ(dm->MIDAS->Address(), "127.0.0.2");
    EXPECT_EQ(dm->MIDAS->Port(), port_);
    EXPECT_TRUE(dm->MIDAS->Connected());
    EXPECT_TRUE(dm->scLookUpData->Connected());  // the daemon serves the lookup-window server too
    EXPECT_EQ(s.broker->GetServerValue("M11_TABLE"), "EQTTK");
    ASSERT_TRUE(dm->cdsMain->Active());
    EXPECT_EQ(dm->TotalRecords, std::stoi(One("SELECT COUNT(*) FROM EQTTK")));

    s.form->mode = fmEdit;
    TClientDataSet& main = *dm->cdsMain;
    ASSERT_TRUE(main.Locate("TK001;TK002", Variant::ArrayOf({Variant("R501"), Variant("20240112001")})));
    main.Edit();
    main.FieldByName("TK009").SetAsString("over the socket");
    main.Post();
    ASSERT_TRUE(dm->ApplyChanges(main));
    EXPECT_EQ(One("SELECT TK009 FROM EQTTK WHERE TK002 = '20240112001'"), "over the socket");
    EXPECT_EQ(One("SELECT FLAG FROM EQTTK WHERE TK002 = '20240112001'"), "2");
}

TEST_F(RemoteConnectTest, WithoutTheHostsSessionTheLoginIsRefused) {
    setenv("TV_SESSION_TOKEN", "not-a-token", 1);
    Session s;
    auto* dm = Construct<TdmBase>(s.form);
    dm->Brokers = s.broker;
    dm->cdsMain->ProviderName = "pvdMain";
    EXPECT_THROW(dm->ConnectServer(), Exception);
    EXPECT_FALSE(dm->cdsMain->Active());
}

}  // namespace
}  // namespace tv::test
