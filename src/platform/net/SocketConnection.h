#pragma once
// TSocketConnection: a data module's connection to the application server.
//
// Either a socket connection to the server named by Address and Port, or, when the data module
// creates the server object on the local machine, a holder for that object (SetServerObject):
// AppServer answers the same automation calls in both cases.
//
//   conn->SetAddress("srv1");  conn->SetPort(211);  conn->SetServerName("HubSrv1.Class1");
//   conn->SetConnected(true);                       // connects and logs in
//   Variant server = conn->AppServer();             // a proxy answering Invoke
//
// Login: UserName with Password or SessionToken; when neither is set, the session of the host
// is used (environment TV_SESSION_USER and TV_SESSION_TOKEN, which the host sets after its own
// login), so a module never needs the user's password. Errors of the server arrive as
// EOleException with the server's message; an unreachable server as EOleSysError.
//
// A socket connection outlives its socket: AppServer is one object for the connection's life.
// When the socket is gone, or the host has logged in again since (its session token changed),
// the next call opens a new socket first and makes the session calls again (SetSessionCalls:
// the last call of each, e.g. Connect and the providers' conditions), so the windows go on
// over the new login. A host now logged in as another user is refused: the window's data stays
// with its own user. A call whose answer was lost is repeated only when it is a save that
// carries a request id (AS_ApplyUpdates' sixth argument), which the server answers once.

#include <memory>
#include <string>
#include <vector>

#include "platform/component/Component.h"
#include "platform/variant/Variant.h"

namespace tv {

class RemoteChannel;
struct ServerLink;

class TSocketConnection : public TComponent {
public:
    explicit TSocketConnection(TComponent* owner);
    ~TSocketConnection() override;

    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    const std::string& Address() const { return address_; }
    void SetAddress(const std::string& v);
    int Port() const { return port_; }
    void SetPort(int v);
    const std::string& ServerName() const { return serverName_; }
    void SetServerName(const std::string& v);
    const std::string& ServerGUID() const { return serverGuid_; }
    void SetServerGUID(const std::string& v);
    bool SupportCallbacks() const { return false; }
    void SetSupportCallbacks(bool) {}  // the server never calls back; accepted for resources

    const std::string& UserName() const { return user_; }
    void SetUserName(const std::string& v) { user_ = v; }
    void SetPassword(const std::string& v) { password_ = v; }
    void SetSessionToken(const std::string& v) { token_ = v; }
    // The token the server issued at this connection's login, for the next connection.
    std::string IssuedToken() const;

    bool UseTls() const { return tls_; }
    void SetUseTls(bool v) { tls_ = v; }
    const std::string& TlsCaFile() const { return tlsCaFile_; }
    void SetTlsCaFile(const std::string& v) { tlsCaFile_ = v; }
    int Timeout() const { return timeoutMs_; }        // milliseconds per call
    void SetTimeout(int ms) { timeoutMs_ = ms; }

    bool Connected() const;
    void SetConnected(bool on);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }

    // The server object: a proxy for a socket connection, the object itself for a local one;
    // empty while not connected.
    Variant AppServer() const { return appServer_; }
    // Hands a server object created on the local machine to the connection; no socket opens.
    void SetServerObject(DispatchPtr server);
    // Calls that set up the server object's state, remembered (the last of each name, of each
    // provider for AS_ calls) and made again, in order, on a new socket. The first name starts
    // the state over (Connect): calls recorded before it are forgotten, and a new socket whose
    // repeat of it answers a number other than 0 is refused.
    void SetSessionCalls(std::vector<std::string> names);
    // New sockets opened for this connection since it connected.
    int Reconnections() const;

    void Loaded() override;

private:
    void Connect();

    std::string address_, serverName_, serverGuid_, user_, password_, token_, tlsCaFile_;
    int port_ = 211;
    bool tls_ = false;
    int timeoutMs_ = 600000;
    bool connectWhenLoaded_ = false;
    std::vector<std::string> sessionCalls_;
    std::shared_ptr<ServerLink> link_;
    Variant appServer_;
};

// Makes TSocketConnection known to resources by class name.
void RegisterNetClasses();

}  // namespace tv
