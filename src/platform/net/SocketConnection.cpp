/*
 * Implements TSocketConnection, whose server object is a LinkedServer that forwards every Invoke
 * to a shared ServerLink. The link owns the current RemoteChannel and reopens it when the socket
 * is lost or the host logged in again, then replays the recorded session calls so that the new
 * server session reaches the same state. Connect builds the options from the component's
 * properties or, when no user is set, from the host session in the environment.
 * SetConnected(false) marks the link closed, so later calls through any copy of the server object
 * fail instead of reconnecting.
 */
#include "SocketConnection.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/component/ClassBuilder.h"
#include "platform/base/Exceptions.h"
#include "platform/net/RemoteChannel.h"
#include "platform/text/Strings.h"

namespace tv {

namespace {

// An unset variable reads as an empty string, so unset and empty are treated alike.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// A save that names its change log (AS_ApplyUpdates with a request id): the server answers a
// repeat of a committed one without applying it again.
bool RepeatableSave(std::string_view name, const std::vector<Variant>& args) {
    // The request id sits at args[5]. For example, AS_ApplyUpdates with six args whose sixth is
    // "R17" is repeatable; with five args, or a blank sixth, it is not.
    return SameText(name, "AS_ApplyUpdates") && args.size() > 5 && !args[5].IsBlank() && !VarToStr(args[5]).empty();
}

}  // namespace

// The socket behind a connection's server object, made anew when it is lost or the host's
// login changed.
struct ServerLink {
    // Recursive because Invoke holds the lock while it calls Reopen and Record.
    std::recursive_mutex mutex;
    ClientOptions options;
    bool fromHost = false;  // logs in with the host's session, not a password of its own
    std::shared_ptr<RemoteChannel> channel;
    // Calls worth replaying on a new socket; the first is the login call, and recording it starts
    // the list over.
    std::vector<std::string> sessionNames;
    struct Recorded {
        std::string key, name;
        InvokeKind kind;
        std::vector<Variant> args;
    };
    std::vector<Recorded> recorded;
    // Counts only the Reopens that succeeded.
    int reconnections = 0;
    bool closed = false;

    Variant Invoke(std::string_view name, InvokeKind kind, std::vector<Variant>& args) {
        std::lock_guard lock(mutex);
        if (closed) throw EOleSysError("The connection to the application server is closed", kServerUnavailable);
        // Nothing of this call has gone out yet, so any call may go over a new socket.
        if (!channel || !channel->Connected() || HostLoggedInAgain()) Reopen();
        // Out parameters may change args, so the values as sent are kept for recording and for a
        // retry.
        const std::vector<Variant> sent = args;
        try {
            Variant answer = Call(name, kind, args);
            // Only calls that succeeded are recorded.
            Record(name, kind, sent);
            return answer;
        } catch (const EOleSysError& lost) {
            // Only a lost connection during a repeatable save is retried; server errors and other
            // failures propagate unchanged.
            if (lost.ErrorCode() != kServerUnavailable || !RepeatableSave(name, sent)) throw;
            try {
                Reopen();
            } catch (const std::exception&) {
                throw lost;  // the save's outcome stays unknown; its id goes with the next attempt
            }
            // Restores the arguments as first sent, undoing any change from the failed attempt.
            args = sent;
            return Call(name, kind, args);
        }
    }

    Variant Call(std::string_view name, InvokeKind kind, std::vector<Variant>& args) {
        // Goes through the channel's server proxy, so this ends in RemoteChannel::Call.
        return channel->ServerObject().AsDispatch()->Invoke(name, kind, args);
    }

    // True when the host's current token differs from the one this link last logged in with.
    bool HostLoggedInAgain() const { return fromHost && Env("TV_SESSION_TOKEN") != options.token; }

    void Record(std::string_view name, InvokeKind kind, const std::vector<Variant>& args) {
        auto named = std::find_if(sessionNames.begin(), sessionNames.end(),
                                  [&](const std::string& n) { return SameText(n, name); });
        if (named == sessionNames.end()) return;
        // A new login drops the calls recorded for the old session.
        if (named == sessionNames.begin()) recorded.clear();
        std::string key = UpperCase(name);
        // For example, AS_GetRecords with args[0] "Orders" keys as "AS_GETRECORDS|ORDERS", and any
        // other name keys on itself. A repeat with the same key replaces the args in place, so
        // replay keeps the order of first appearance.
        if (key.rfind("AS_", 0) == 0 && !args.empty()) key += "|" + UpperCase(VarToStr(args[0]));
        for (auto& r : recorded)
            if (r.key == key) {
                r.args = args;
                return;
            }
        recorded.push_back({key, std::string(name), kind, args});
    }

    void Reopen() {
        // Works on a copy: options change only after the reopen succeeds, so a failed one leaves
        // them as they were.
        ClientOptions o = options;
        if (fromHost) {
            const std::string user = Env("TV_SESSION_USER");
            o.token = Env("TV_SESSION_TOKEN");
            // The user check comes first, so another user's token is never used for this link.
            if (user != options.user)
                throw EOleException("This window belongs to user " + options.user + ", but " +
                                        (user.empty() ? std::string("nobody") : user) +
                                        " is logged in now: it cannot reach the application server any more",
                                    kDispException, "TSocketConnection");
            if (o.token.empty())
                throw EOleSysError("Application server unavailable: the host is not logged in", kServerUnavailable);
        }
        // The old channel is dropped first; if Open then throws, channel stays null and the next
        // Invoke tries to reopen again.
        if (channel) channel->Close();
        channel.reset();
        auto fresh = RemoteChannel::Open(o);
        Variant server = fresh->ServerObject();
        for (auto& r : recorded) {
            // Replays in recorded order on a copy, so the recorded args stay as they were
            // recorded.
            std::vector<Variant> a = r.args;
            const Variant answer = server.AsDispatch()->Invoke(r.name, r.kind, a);
            // Only the login call's answer is checked: a non-zero number, say 3, is taken as a
            // refusal and raises "refused ... (3)". If any replay throws, fresh is dropped without
            // being stored.
            if (&r == &recorded.front() && !sessionNames.empty() && SameText(r.name, sessionNames.front()) &&
                answer.IsNumeric() && answer.AsInteger() != 0) {
                fresh->Close();
                throw EOleException("The application server refused the connection again (" + VarToStr(answer) + ")",
                                    kDispException, "TSocketConnection");
            }
        }
        channel = std::move(fresh);
        options = o;
        ++reconnections;
    }
};

namespace {

// Holds the link by shared_ptr, so a server Variant copied out of the component keeps reaching the
// link after the component resets link_, and it then fails because the link is closed.
class LinkedServer : public IDispatch {
public:
    explicit LinkedServer(std::shared_ptr<ServerLink> link) : link_(std::move(link)) {}
    Variant Invoke(std::string_view name, InvokeKind kind, std::vector<Variant>& args) override {
        return link_->Invoke(name, kind, args);
    }

private:
    std::shared_ptr<ServerLink> link_;
};

}  // namespace

// Publishes the component's properties with their getters and setters.
const TClassInfo& TSocketConnection::StaticClass() {
    static const TClassInfo info = ClassBuilder<TSocketConnection>("TSocketConnection", &TComponent::StaticClass())
                                       .Creatable()
                                       .Text("Address", &TSocketConnection::Address, &TSocketConnection::SetAddress)
                                       .Int("Port", &TSocketConnection::Port, &TSocketConnection::SetPort)
                                       .Text("ServerName", &TSocketConnection::ServerName, &TSocketConnection::SetServerName)
                                       .Text("ServerGUID", &TSocketConnection::ServerGUID, &TSocketConnection::SetServerGUID)
                                       .Bool("SupportCallbacks", &TSocketConnection::SupportCallbacks,
                                             &TSocketConnection::SetSupportCallbacks)
                                       .Bool("Connected", &TSocketConnection::Connected, &TSocketConnection::SetConnected)
                                       .Build();
    return info;
}

void RegisterNetClasses() { RegisterClass(TSocketConnection::StaticClass()); }

TSocketConnection::TSocketConnection(TComponent* owner) : TComponent(owner) {}

// The destructor swallows any failure from disconnecting.
TSocketConnection::~TSocketConnection() {
    try {
        SetConnected(false);
    } catch (...) {
    }
}

void TSocketConnection::SetAddress(const std::string& v) {
    // The same value keeps the connection; a new one calls Close before it is stored.
    if (v == address_) return;
    Close();
    address_ = v;
}

void TSocketConnection::SetPort(int v) {
    if (v == port_) return;
    Close();
    port_ = v;
}

void TSocketConnection::SetServerName(const std::string& v) {
    if (v == serverName_) return;
    Close();
    serverName_ = v;
}

void TSocketConnection::SetServerGUID(const std::string& v) {
    if (v == serverGuid_) return;
    Close();
    serverGuid_ = v;
}

std::string TSocketConnection::IssuedToken() const {
    if (!link_) return {};
    // Locked because Reopen may replace the channel from a call on another thread.
    std::lock_guard lock(link_->mutex);
    return link_->channel ? link_->channel->SessionToken() : std::string();
}

bool TSocketConnection::Connected() const {
    // A socket connection is open until closed: a lost socket is made anew by the next call.
    if (link_) return !link_->closed;
    // With no link, the component counts as connected only when SetServerObject gave it a server
    // object.
    return !appServer_.IsEmpty();
}

int TSocketConnection::Reconnections() const { return link_ ? link_->reconnections : 0; }

void TSocketConnection::SetSessionCalls(std::vector<std::string> names) {
    sessionCalls_ = std::move(names);
    if (link_) {
        std::lock_guard lock(link_->mutex);
        // Copied into the live link under its lock so that the next Record uses the new names.
        link_->sessionNames = sessionCalls_;
    }
}

void TSocketConnection::SetServerObject(DispatchPtr server) {
    Close();
    appServer_ = Variant(std::move(server));
}

void TSocketConnection::SetConnected(bool on) {
    // While loading, only the requested state is remembered; Loaded applies it afterwards.
    if (Loading()) {
        connectWhenLoaded_ = on;
        return;
    }
    if (!on) {
        appServer_ = Variant();
        if (link_) {
            std::lock_guard lock(link_->mutex);
            // Marked closed under the lock, so a LinkedServer that outlives this component raises
            // instead of reconnecting.
            link_->closed = true;
            if (link_->channel) link_->channel->Close();
            link_->channel.reset();
        }
        link_.reset();
        return;
    }
    // Already connected: no new socket is opened.
    if (!Connected()) Connect();
}

void TSocketConnection::Loaded() {
    TComponent::Loaded();
    if (connectWhenLoaded_) SetConnected(true);
}

void TSocketConnection::Connect() {
    ClientOptions o;
    o.address = address_;
    o.port = port_;
    o.serverName = serverName_;
    o.serverGuid = serverGuid_;
    o.user = user_;
    o.password = password_;
    o.token = token_;
    // No user of its own: logs in with the host's session from the environment.
    const bool fromHost = o.user.empty();
    if (fromHost) {
        o.user = Env("TV_SESSION_USER");
        o.token = Env("TV_SESSION_TOKEN");
    }
    // TLS is on when the property is set or TV_SERVER_TLS is "1".
    o.tls = tls_ || Env("TV_SERVER_TLS") == "1";
    o.tlsCaFile = tlsCaFile_.empty() ? Env("TV_SERVER_TLS_CA") : tlsCaFile_;
    o.callTimeoutMs = timeoutMs_;
    // Dropped before opening, so if Open throws the component is left without a link or server
    // object and Connected() is false.
    link_.reset();
    appServer_ = Variant();
    auto link = std::make_shared<ServerLink>();
    link->channel = RemoteChannel::Open(o);
    // A new socket logs in with the session the password opened, never the password again: the
    // password is not kept, and a restarted server (whose sessions are gone) asks for a login.
    if (!o.password.empty()) {
        std::fill(o.password.begin(), o.password.end(), '\0');
        o.password.clear();
        // The token issued at this login takes the password's place for later reopens.
        o.token = link->channel->SessionToken();
    }
    link->options = o;
    link->fromHost = fromHost;
    link->sessionNames = sessionCalls_;
    link_ = link;
    // The component hands out the LinkedServer, never the channel's own proxy, so callers keep one
    // object across reconnections.
    appServer_ = Variant(DispatchPtr(std::make_shared<LinkedServer>(link)));
}

}  // namespace tv
