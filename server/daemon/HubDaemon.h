#pragma once
// The application server daemon's core: listens on TCP (optionally TLS), one session per
// connection, any number of sessions served by a pool of network threads; the calls themselves
// run on threads of their own (CallRunner.h), so a long call never holds up logins or the calls
// of other sessions.
//
// A session must authenticate first (AuthGate); its first frame that is not a valid login ends
// it. It then gets the server object it asked for (one of the allowed classes, created by the
// factory for the session's user: ServerObjectsFor binds each object to it) and carries calls on
// that object and on every object the calls hand out. "Connect" on the server object is
// refused for any user but the authenticated one. Calls beyond the rate per second wait their
// turn; a session that stays idle is closed; a malformed or oversized frame closes the connection and nothing else.
// What a client announces costs nothing until it arrives: before the login only a login-sized
// frame is taken, connections waiting for their login are capped per address and in all (the
// oldest idle one makes room), payloads grow as they are read and decoded values are bounded by
// their frame's size.
//
//   HubDaemon d(settings.network, std::move(gate), ServerObjectsFor(settings.database), log);
//   d.Start();            // binds; Port() tells the port when 0 was asked for
//   ...
//   d.Stop(); d.Wait();   // sessions end after the call they are running

#include <functional>
#include <memory>
#include <string>

#include "config/ServerSettings.h"
#include "platform/automation/Dispatch.h"

namespace tv {

class AuthGate;
class DaemonLog;

struct SessionInfo {
    std::string user;
    std::string address;
};

using ServerObjectFactory = std::function<DispatchPtr(const std::string& className, const SessionInfo& session)>;

class HubDaemon {
public:
    HubDaemon(NetworkSettings settings, std::unique_ptr<AuthGate> auth, ServerObjectFactory factory, DaemonLog& log);
    ~HubDaemon();
    HubDaemon(const HubDaemon&) = delete;
    HubDaemon& operator=(const HubDaemon&) = delete;

    // Binds and starts the threads; raises std::system_error when the address cannot be bound
    // and EInOutError for unreadable TLS files.
    void Start();
    unsigned short Port() const;
    // Stops accepting and ends every session once its current call is answered. Safe to call
    // from a signal watcher or any thread, more than once.
    void Stop();
    void Wait();

    std::size_t SessionCount() const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace tv
