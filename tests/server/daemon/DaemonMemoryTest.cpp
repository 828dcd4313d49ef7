// hubsrvd as a separate process over each back end, its memory read from /proc: what a client
// announces must not cost memory before it is sent, before or after the login, and decoded
// arguments stay within a bound of the frame they came in. Also where the daemon listens when
// the settings do not say.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "../StorageBackends.h"
#include "config/ServerSettings.h"
#include "platform/net/Frame.h"
#include "platform/net/NetStream.h"
#include "schema/DemoData.h"
#include "services/AuthService.h"

namespace tv {
namespace {

using namespace std::chrono_literals;
using Socket = asio::ip::tcp::socket;
constexpr const char* kPassword = "memory-test-password";
constexpr long kMiB = 1024 * 1024;

class DaemonMemoryTest : public test::StorageTestBase {
protected:
    void SetUp() override {
        if (GetParam() == "sqlite-memory") GTEST_SKIP() << "the daemon is another process";
        StorageTestBase::SetUp();
        if (IsSkipped()) return;
        LoadDemoData(*db);
        AuthService(*db).SetPassword("admin", kPassword);
        ini_ = (dir.path() / "VeltraneS.ini").string();
        log_ = (dir.path() / "hubsrvd.log").string();
    }
    void TearDown() override {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

    // `network`: lines of the [Network] section.
    void StartDaemon(const std::string& network = "ListenAddress=127.0.0.1\n") {
        {
            std::ofstream out(ini_);
            out << "[DBE Setting]\n";
            if (GetParam() == "postgres")
                out << "MainDBType=POSTGRESQL\nMainConnectString=" << dir.pg->Dsn() << "\n";
            else
                out << "MainDBType=SQLITE\nDataDir=" << dir.path().string() << "\n";
            out << "[Network]\nThreads=4\nLogFile=" << log_ << "\n" << network;
        }
        const std::string portFile = (dir.path() / "port").string();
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

    // VmRSS or VmHWM (the peak) of the daemon, in bytes.
    long Memory(const char* field) const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field) + 1)) * 1024;
        ADD_FAILURE() << "no " << field;
        return 0;
    }

    std::unique_ptr<Socket> Connect(const std::string& from = "127.0.0.1") {
        auto s = std::make_unique<Socket>(io_);
        s->open(asio::ip::tcp::v4());
        s->bind({asio::ip::make_address(from), 0});
        s->connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)});
        return s;
    }

    static FrameType Login(Socket& s) {
        asio::write(s, asio::buffer(EncodeFrame(FrameType::Auth, 0, EncodeAuth({AuthMethod::Password, "admin", kPassword, "HubSrv1.Class1", ""}))));
        std::string header(kFrameHeaderSize, '\0');
        asio::error_code ec;
        asio::read(s, asio::buffer(header), ec);
        if (ec) return FrameType::Close;
        const FrameHeader h = DecodeFrameHeader(header, FrameLimits{});
        std::string payload(h.length, '\0');
        asio::read(s, asio::buffer(payload), ec);
        return ec ? FrameType::Close : h.type;
    }

    // Waits until the daemon has taken what was sent (its memory stops growing).
    void Settle() const {
        long last = -1;
        for (int i = 0; i < 40; ++i) {
            std::this_thread::sleep_for(100ms);
            const long now = Memory("VmRSS:");
            if (now == last) return;
            last = now;
        }
    }

    std::string ini_, log_;
    pid_t pid_ = 0;
    int port_ = 0;
    asio::io_context io_;
};

// Sixteen clients that never log in each announce a large frame of every type: a login-sized
// frame is all the daemon takes before a login, so none of it is allocated.
TEST_P(DaemonMemoryTest, AnnouncedFramesCostNothingBeforeTheLogin) {
    StartDaemon();
    const long before = Memory("VmRSS:");
    std::vector<std::unique_ptr<Socket>> clients;
    const FrameType types[] = {FrameType::Auth, FrameType::Call, FrameType::Release, FrameType::Auth};
    for (int i = 0; i < 16; ++i) {
        clients.push_back(Connect("127.0.0." + std::to_string(2 + i / 4)));
        asio::write(*clients.back(), asio::buffer(EncodeFrameHeader({types[i % 4], 1, (64u << 20) - static_cast<unsigned>(i)})));
    }
    Settle();
    const long growth = Memory("VmHWM:") - before;
    std::printf("[ MEASURE  ] hubsrvd (%s) after 16 announced 64 MiB frames before login: RSS peak +%ld MiB\n",
                GetParam().c_str(), growth / kMiB);
    EXPECT_LT(growth, 64 * kMiB);
    auto user = Connect();
    EXPECT_EQ(Login(*user), FrameType::AuthOk);
}

// After the login a frame's payload is held as it arrives: announcing 60 MiB and sending a
// little costs a little.
TEST_P(DaemonMemoryTest, PayloadsAreHeldAsTheyArrive) {
    StartDaemon();
    std::vector<std::unique_ptr<Socket>> clients;
    for (int i = 0; i < 16; ++i) {
        clients.push_back(Connect());
        ASSERT_EQ(Login(*clients.back()), FrameType::AuthOk);
    }
    Settle();
    const long before = Memory("VmRSS:");
    for (auto& c : clients) {
        asio::write(*c, asio::buffer(EncodeFrameHeader({FrameType::Call, 1, 60u << 20})));
        asio::write(*c, asio::buffer(std::string(4096, '\x01')));
    }
    Settle();
    const long growth = Memory("VmHWM:") - before;
    std::printf("[ MEASURE  ] hubsrvd (%s) after 16 logged-in clients announced 60 MiB and sent 4 KiB: RSS peak +%ld MiB\n",
                GetParam().c_str(), growth / kMiB);
    EXPECT_LT(growth, 64 * kMiB);
}

// A 16 MiB call whose argument is an array of millions of empty arrays (five bytes each) is
// refused while decoding, within a small multiple of its size; the daemon goes on.
TEST_P(DaemonMemoryTest, DecodedArgumentsStayWithinABoundOfTheirFrame) {
    StartDaemon();
    auto c = Connect();
    ASSERT_EQ(Login(*c), FrameType::AuthOk);
    std::string payload;
    AppendVarUInt(payload, 1);
    AppendBytes(payload, "Echo");
    payload.push_back(static_cast<char>(InvokeKind::Method));
    AppendVarUInt(payload, 1);
    const std::size_t count = (16u << 20) / 5;
    payload.push_back(0x40);
    AppendVarUInt(payload, 1);
    AppendVarInt(payload, 0);
    AppendVarUInt(payload, count);
    payload.push_back(0x0C);
    payload.reserve(payload.size() + count * 5);
    for (std::size_t i = 0; i < count; ++i) payload.append("\x40\x01\x00\x00\x0C", 5);
    Settle();
    const long before = Memory("VmRSS:");
    asio::write(*c, asio::buffer(EncodeFrame(FrameType::Call, 1, payload)));
    // The daemon closes the connection (an answer instead would mean the call was decoded).
    bool closed = false;
    for (int i = 0; i < 600 && !closed; ++i) {
        pollfd p{c->native_handle(), POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char sink[256];
        closed = ::recv(c->native_handle(), sink, sizeof sink, 0) <= 0;
        if (!closed) break;
    }
    EXPECT_TRUE(closed);
    const long growth = Memory("VmHWM:") - before;
    std::printf("[ MEASURE  ] hubsrvd (%s) decoding a %zu MiB call of empty arrays: RSS peak +%ld MiB\n",
                GetParam().c_str(), payload.size() >> 20, growth / kMiB);
    EXPECT_LT(growth, 200 * kMiB);
    auto next = Connect();
    EXPECT_EQ(Login(*next), FrameType::AuthOk);
}

// Without an address in the settings the daemon listens on the loopback address only.
TEST_P(DaemonMemoryTest, ListensOnLoopbackUnlessTheSettingsNameAnAddress) {
    StartDaemon("");
    std::ifstream in(log_);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("Listening on 127.0.0.1:"), std::string::npos) << text;
    EXPECT_EQ(ServerSettings::Load(ini_).network.listenAddress, "127.0.0.1");
    std::ofstream(ini_, std::ios::app) << "ListenAddress=0.0.0.0\n";
    EXPECT_EQ(ServerSettings::Load(ini_).network.listenAddress, "0.0.0.0");
}

INSTANTIATE_TEST_SUITE_P(Backends, DaemonMemoryTest, ::testing::ValuesIn(test::StorageBackends()), test::BackendName);

}  // namespace
}  // namespace tv
