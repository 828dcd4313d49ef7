#include "SocketConnection.h"

#include <cstdlib>

#include "platform/component/ClassBuilder.h"
#include "platform/net/RemoteChannel.h"

namespace tv {

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

}  // namespace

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

TSocketConnection::~TSocketConnection() {
    try {
        SetConnected(false);
    } catch (...) {
    }
}

void TSocketConnection::SetAddress(const std::string& v) {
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

std::string TSocketConnection::IssuedToken() const { return channel_ ? channel_->SessionToken() : std::string(); }

bool TSocketConnection::Connected() const {
    if (channel_) return channel_->Connected();
    return !appServer_.IsEmpty();
}

void TSocketConnection::SetServerObject(DispatchPtr server) {
    Close();
    appServer_ = Variant(std::move(server));
}

void TSocketConnection::SetConnected(bool on) {
    if (Loading()) {
        connectWhenLoaded_ = on;
        return;
    }
    if (!on) {
        appServer_ = Variant();
        if (channel_) channel_->Close();
        channel_.reset();
        return;
    }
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
    if (o.user.empty()) {
        o.user = Env("TV_SESSION_USER");
        o.token = Env("TV_SESSION_TOKEN");
    }
    o.tls = tls_ || Env("TV_SERVER_TLS") == "1";
    o.tlsCaFile = tlsCaFile_.empty() ? Env("TV_SERVER_TLS_CA") : tlsCaFile_;
    o.callTimeoutMs = timeoutMs_;
    channel_.reset();
    appServer_ = Variant();
    channel_ = RemoteChannel::Open(o);
    appServer_ = channel_->ServerObject();
}

}  // namespace tv
