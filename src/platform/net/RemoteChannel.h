#pragma once
// The client end of one socket connection to the application server: connects, authenticates,
// and carries calls on the server's objects. Objects the server hands out arrive as proxies
// (IDispatch) that forward Invoke over this channel, so code holding a Variant cannot tell a
// remote server object from an in-process one.
//
//   ClientOptions o;  o.address = "srv1";  o.port = 211;  o.serverName = "HubSrv1.Class1";
//   o.user = "admin";  o.token = tokenFromLogin;
//   auto channel = RemoteChannel::Open(o);
//   Variant server = channel->ServerObject();
//   server.Call("Connect", {...});
//
// Calls are synchronous, one at a time per channel. A server error arrives as EOleException
// with the server's message, code and source; a lost or timed-out connection raises
// EOleSysError(kServerUnavailable) and leaves the channel closed.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/automation/Dispatch.h"
#include "platform/net/Frame.h"

namespace tv {

inline constexpr long kServerUnavailable = 0x800706BAL;  // RPC_S_SERVER_UNAVAILABLE

struct ClientOptions {
    std::string address = "127.0.0.1";
    int port = 211;
    std::string serverName = "HubSrv1.Class1";
    std::string serverGuid;
    std::string user;
    std::string password;        // either a password ...
    std::string token;           // ... or a session token issued at an earlier login
    bool tls = false;
    std::string tlsCaFile;       // trusted certificates; empty: the system's
    bool tlsVerifyPeer = true;
    int connectTimeoutMs = 15000;
    int callTimeoutMs = 600000;
    FrameLimits limits{256u << 20, {}};
};

class RemoteChannel : public std::enable_shared_from_this<RemoteChannel> {
public:
    // Connects and authenticates; raises EOleSysError (kServerUnavailable) when the server
    // cannot be reached and EOleException with the server's message when it refuses.
    static std::shared_ptr<RemoteChannel> Open(const ClientOptions& options);
    ~RemoteChannel();

    Variant ServerObject() const { return server_; }
    const std::string& SessionToken() const { return token_; }
    const std::string& ServerVersion() const { return version_; }
    bool Connected() const;
    void Close() noexcept;

    // Used by the proxies.
    Variant Call(std::uint64_t objectId, std::string_view name, InvokeKind kind, std::vector<Variant>& args);
    void QueueRelease(std::uint64_t objectId);

    struct Impl;

private:
    explicit RemoteChannel(const ClientOptions& options);
    void Authenticate();

    ClientOptions options_;
    std::unique_ptr<Impl> impl_;
    std::recursive_mutex mutex_;
    Variant server_;
    std::string token_, version_;
    std::uint32_t nextCall_ = 1;
};

}  // namespace tv
