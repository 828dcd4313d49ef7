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

#include <memory>
#include <string>

#include "platform/component/Component.h"
#include "platform/variant/Variant.h"

namespace tv {

class RemoteChannel;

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

    void Loaded() override;

private:
    void Connect();

    std::string address_, serverName_, serverGuid_, user_, password_, token_, tlsCaFile_;
    int port_ = 211;
    bool tls_ = false;
    int timeoutMs_ = 600000;
    bool connectWhenLoaded_ = false;
    std::shared_ptr<RemoteChannel> channel_;
    Variant appServer_;
};

// Makes TSocketConnection known to resources by class name.
void RegisterNetClasses();

}  // namespace tv
