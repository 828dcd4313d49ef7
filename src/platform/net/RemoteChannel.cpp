/*
 * Implements the client end of the socket protocol. Open connects, over TLS if asked, and
 * Authenticate exchanges Auth for AuthOk. Each later Call first sends the ids that destroyed
 * proxies queued as one Release frame, then writes one Call frame and blocks on one answer, all
 * under the channel's recursive mutex. All I/O runs on a private io_context that Impl::Run drives
 * from the calling thread while it enforces the timeout. ProxyTable turns received ids into
 * RemoteObject proxies and refuses to encode anything but this channel's own proxies.
 */
#include "RemoteChannel.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "platform/base/Exceptions.h"
#include "platform/net/NetStream.h"

namespace tv {

namespace {

class RemoteObject;

// The client's side of object references: proxies by id, one per id while anyone holds it.
class ProxyTable : public ObjectMarshaller {
public:
    explicit ProxyTable(RemoteChannel* channel) : channel_(channel) {}
    std::uint64_t encode(const DispatchPtr& object) override;
    DispatchPtr decode(std::uint64_t id) override;

private:
    RemoteChannel* channel_;
    // Entries are weak: once the last holder drops a proxy, the next decode of that id builds a
    // new one. Expired entries are never erased.
    std::map<std::uint64_t, std::weak_ptr<IDispatch>> proxies_;
};

class RemoteObject : public IDispatch {
public:
    // The weak channel keeps a proxy from holding the connection alive; owner is only compared by
    // ProxyTable::encode to tell this channel's proxies from another channel's.
    RemoteObject(std::weak_ptr<RemoteChannel> channel, RemoteChannel* owner, std::uint64_t id)
        : channel_(std::move(channel)), owner_(owner), id_(id) {}
    ~RemoteObject() override {
        // The id is only queued and reaches the server with the next Call; if the channel is
        // already gone the id is dropped.
        if (auto c = channel_.lock()) c->QueueRelease(id_);
    }
    Variant Invoke(std::string_view name, InvokeKind kind, std::vector<Variant>& args) override {
        auto c = channel_.lock();
        if (!c) throw EOleSysError("The connection to the application server is closed", kServerUnavailable);
        return c->Call(id_, name, kind, args);
    }
    std::uint64_t Id() const { return id_; }
    const RemoteChannel* Owner() const { return owner_; }

private:
    std::weak_ptr<RemoteChannel> channel_;
    RemoteChannel* owner_;
    std::uint64_t id_;
};

std::uint64_t ProxyTable::encode(const DispatchPtr& object) {
    // Only a proxy of this same channel can go back as an id; a local object or another channel's
    // proxy raises EVariantError.
    auto* remote = dynamic_cast<RemoteObject*>(object.get());
    if (!remote || remote->Owner() != channel_)
        throw EVariantError("A local object cannot be passed to the application server (call-backs are off)");
    return remote->Id();
}

DispatchPtr ProxyTable::decode(std::uint64_t id) {
    // operator[] inserts an empty weak_ptr for a new id, so lock() yields null and a proxy is made
    // below.
    if (auto existing = proxies_[id].lock()) return existing;
    // weak_from_this needs the channel to be owned by a shared_ptr already, which is why Open
    // builds that pointer before Authenticate decodes the server object.
    auto proxy = std::make_shared<RemoteObject>(channel_->weak_from_this(), channel_, id);
    proxies_[id] = proxy;
    return proxy;
}

[[noreturn]] void Unavailable(const std::string& what) {
    throw EOleSysError("Application server unavailable: " + what, kServerUnavailable);
}

}  // namespace

struct RemoteChannel::Impl {
    asio::io_context io;
    std::unique_ptr<asio::ssl::context> tlsContext;
    std::unique_ptr<NetStream> stream;
    ProxyTable proxies;
    // Ids queued by destroyed proxies, sent as one Release frame at the start of the next Call.
    std::vector<std::uint64_t> releases;
    bool open = false;

    explicit Impl(RemoteChannel* owner) : proxies(owner) {}

    // Runs one asynchronous operation to its end or to the timeout; a timeout closes the stream.
    template <class Start>
    void Run(Start start, int timeoutMs, const char* what) {
        bool done = false;
        asio::error_code result;
        // The handler accepts any completion whose first argument is an error code, so the same
        // Run serves reads, writes, async_connect (which also passes the endpoint) and the TLS
        // handshake.
        start([&](const asio::error_code& ec, auto&&...) {
            result = ec;
            done = true;
        });
        // An io_context that ran out of work is stopped, and run_for would then return at once, so
        // every run is preceded by restart.
        io.restart();
        io.run_for(std::chrono::milliseconds(timeoutMs));
        if (!done) {
            // Closing makes the pending operation finish with operation_aborted. run() then lets
            // its handler fire now, because the handler writes to locals of this frame that are
            // gone once Run returns.
            stream->Close();
            io.restart();
            io.run();
            open = false;
            Unavailable(std::string(what) + " timed out");
        }
        if (result) {
            stream->Close();
            open = false;
            Unavailable(std::string(what) + ": " + result.message());
        }
    }

    void Write(const std::string& frame, int timeoutMs) {
        Run([&](auto h) { stream->AsyncWrite(asio::buffer(frame), h); }, timeoutMs, "sending");
    }

    std::pair<FrameHeader, std::string> Read(const FrameLimits& limits, int timeoutMs) {
        // The header has a fixed size and is read exactly. Its length field then sizes the
        // payload, which DecodeFrameHeader has already checked against limits.maxPayload before
        // this allocation.
        std::string header(kFrameHeaderSize, '\0');
        Run([&](auto h) { stream->AsyncRead(asio::buffer(header), h); }, timeoutMs, "receiving");
        FrameHeader h;
        try {
            h = DecodeFrameHeader(header, limits);
        } catch (const EDecodeError& e) {
            stream->Close();
            open = false;
            Unavailable(std::string("bad answer: ") + e.what());
        }
        std::string payload(h.length, '\0');
        // A frame with an empty payload, such as Close, needs no second read.
        if (h.length) Run([&](auto hd) { stream->AsyncRead(asio::buffer(payload), hd); }, timeoutMs, "receiving");
        return {h, std::move(payload)};
    }
};

RemoteChannel::RemoteChannel(const ClientOptions& options) : options_(options), impl_(std::make_unique<Impl>(this)) {}

// Sends a Close frame and closes the socket if the channel is still open.
RemoteChannel::~RemoteChannel() { Close(); }

std::shared_ptr<RemoteChannel> RemoteChannel::Open(const ClientOptions& options) {
    // Plain new because the constructor is private. The shared_ptr has to exist before
    // Authenticate, since decoding the server object calls weak_from_this.
    std::shared_ptr<RemoteChannel> ch(new RemoteChannel(options));
    Impl& m = *ch->impl_;
    if (options.tls) {
        m.tlsContext = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_client);
        // TLS 1.0 and 1.1 are refused, so the handshake needs TLS 1.2 or later.
        m.tlsContext->set_options(asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
        asio::error_code ec;
        if (!options.tlsCaFile.empty())
            m.tlsContext->load_verify_file(options.tlsCaFile, ec);
        else
            m.tlsContext->set_default_verify_paths(ec);
        if (ec) Unavailable("cannot load the trusted certificates: " + ec.message());
        m.tlsContext->set_verify_mode(options.tlsVerifyPeer ? asio::ssl::verify_peer : asio::ssl::verify_none);
    }
    m.stream = std::make_unique<NetStream>(m.io.get_executor(), m.tlsContext.get());
    asio::ip::tcp::resolver resolver(m.io);
    asio::error_code ec;
    auto endpoints = resolver.resolve(options.address, std::to_string(options.port), ec);
    if (ec) Unavailable("cannot resolve " + options.address + ": " + ec.message());
    // async_connect tries the resolved endpoints in turn; connectTimeoutMs bounds the whole
    // attempt.
    m.Run([&](auto h) { asio::async_connect(m.stream->socket(), endpoints, h); }, options.connectTimeoutMs,
          "connecting");
    // Disables Nagle's algorithm so small frames go out at once; ec is not checked after this.
    m.stream->socket().set_option(asio::ip::tcp::no_delay(true), ec);
    if (auto* tls = m.stream->tls()) {
        // Sends the address as the SNI host name; with tlsVerifyPeer, rfc2818_verification also
        // requires the certificate to match that name.
        SSL_set_tlsext_host_name(tls->native_handle(), options.address.c_str());
        if (options.tlsVerifyPeer) tls->set_verify_callback(asio::ssl::rfc2818_verification(options.address));
        m.Run([&](auto h) { tls->async_handshake(asio::ssl::stream_base::client, h); }, options.connectTimeoutMs,
              "TLS handshake");
    }
    // Set before Authenticate so that its failure paths, which call Close, send a Close frame and
    // close the socket.
    m.open = true;
    ch->Authenticate();
    return ch;
}

void RemoteChannel::Authenticate() {
    AuthRequest a;
    // A non-empty token wins: the Token method is used and the token is sent as the secret in
    // place of the password.
    a.method = options_.token.empty() ? AuthMethod::Password : AuthMethod::Token;
    a.user = options_.user;
    a.secret = options_.token.empty() ? options_.password : options_.token;
    a.serverName = options_.serverName;
    a.serverGuid = options_.serverGuid;
    impl_->Write(EncodeFrame(FrameType::Auth, 0, EncodeAuth(a)), options_.connectTimeoutMs);
    auto [h, payload] = impl_->Read(options_.limits, options_.connectTimeoutMs);
    try {
        if (h.type == FrameType::AuthOk) {
            AuthReply r = DecodeAuthOk(payload, impl_->proxies, options_.limits);
            server_ = r.server;
            token_ = r.token;
            std::fill(options_.password.begin(), options_.password.end(), '\0');  // the session goes on by its token
            options_.password.clear();
            version_ = r.serverVersion;
            return;
        }
        if (h.type == FrameType::Error) {
            ErrorReply e = DecodeError(payload, options_.limits);
            // Closed before throwing, so a refused login leaves no open socket.
            Close();
            throw EOleException(e.message, e.code, e.source);
        }
    } catch (const EDecodeError& e) {
        Close();
        Unavailable(std::string("bad answer: ") + e.what());
    }
    // Any other frame type in answer to Auth.
    Close();
    Unavailable("unexpected answer to the login");
}

bool RemoteChannel::Connected() const { return impl_->open; }

// The mutex is recursive because Call invokes Close while it already holds the lock. The Close
// frame is a best-effort blocking write whose errors stay in ec; an open flag that is false makes
// a repeated Close do nothing.
void RemoteChannel::Close() noexcept {
    std::lock_guard lock(mutex_);
    if (!impl_ || !impl_->open) return;
    try {
        const std::string bye = EncodeFrame(FrameType::Close, 0, {});
        asio::error_code ec;
        if (auto* tls = impl_->stream->tls())
            asio::write(*tls, asio::buffer(bye), ec);
        else
            asio::write(impl_->stream->socket(), asio::buffer(bye), ec);
    } catch (...) {
    }
    impl_->stream->Close();
    impl_->open = false;
}

void RemoteChannel::QueueRelease(std::uint64_t objectId) {
    // The lock is recursive, so a proxy released on the calling thread during Call, for example
    // when an out argument replaces it, can queue its id without deadlock.
    std::lock_guard lock(mutex_);
    impl_->releases.push_back(objectId);
}

Variant RemoteChannel::Call(std::uint64_t objectId, std::string_view name, InvokeKind kind, std::vector<Variant>& args) {
    std::lock_guard lock(mutex_);
    Impl& m = *impl_;
    if (!m.open) Unavailable("the connection is closed");
    // Release gets no answer, so nothing is read. The swap empties the queue before the write, so
    // a failed send does not queue the same ids again.
    if (!m.releases.empty()) {
        std::vector<std::uint64_t> ids;
        ids.swap(m.releases);
        m.Write(EncodeFrame(FrameType::Release, 0, EncodeRelease(ids)), options_.callTimeoutMs);
    }
    // Unsigned, so after 2^32 calls the id wraps to 0 without undefined behaviour.
    const std::uint32_t callId = nextCall_++;
    CallRequest c{objectId, std::string(name), kind, args};
    m.Write(EncodeFrame(FrameType::Call, callId, EncodeCall(c, m.proxies)), options_.callTimeoutMs);
    auto [h, payload] = m.Read(options_.limits, options_.callTimeoutMs);
    // An answer has to carry this call's id; a Close frame is accepted whatever its id and handled
    // below.
    if (h.callId != callId && h.type != FrameType::Close) {
        Close();
        Unavailable("an answer to another call arrived");
    }
    try {
        switch (h.type) {
        case FrameType::Result: {
            CallResult r = DecodeResult(payload, m.proxies, options_.limits);
            // Out arguments go back by position. For example, outArgs {(1, 42)} with three args
            // sets args[1] to 42; an index of 3 or more is ignored.
            for (auto& [index, value] : r.outArgs)
                if (index < args.size()) args[index] = std::move(value);
            return r.value;
        }
        case FrameType::Error: {
            ErrorReply e = DecodeError(payload, options_.limits);
            // EOleException is not caught below, so a server error leaves the channel open for
            // later calls.
            throw EOleException(e.message, e.code, e.source);
        }
        case FrameType::Close:
            // The server already ended the connection, so only the socket is closed and no Close
            // frame is sent back.
            m.stream->Close();
            m.open = false;
            Unavailable("the server closed the connection");
        default:
            break;
        }
    } catch (const EDecodeError& e) {
        Close();
        Unavailable(std::string("bad answer: ") + e.what());
    }
    // Reached for a frame type that is not an answer to a call.
    Close();
    Unavailable("unexpected answer to a call");
}

}  // namespace tv
