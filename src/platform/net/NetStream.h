#pragma once
// A TCP connection that may run TLS: both sides of the socket protocol read and write frames
// through it without caring which. The one header of the project that brings in asio.

#include <asio.hpp>
#include <asio/ssl.hpp>

#include <memory>

namespace tv {

class NetStream {
public:
    using Socket = asio::ip::tcp::socket;
    using TlsStream = asio::ssl::stream<Socket>;

    // tls: a context for TLS, or nullptr for plain TCP.
    NetStream(asio::any_io_executor executor, asio::ssl::context* tls)
        : tls_(tls ? std::make_unique<TlsStream>(Socket(executor), *tls) : nullptr),
          plain_(tls ? nullptr : std::make_unique<Socket>(executor)) {}

    Socket& socket() { return tls_ ? tls_->next_layer() : *plain_; }
    bool secure() const { return tls_ != nullptr; }
    TlsStream* tls() { return tls_.get(); }

    template <class Buffers, class Handler>
    void AsyncRead(const Buffers& buffers, Handler&& handler) {
        if (tls_)
            asio::async_read(*tls_, buffers, std::forward<Handler>(handler));
        else
            asio::async_read(*plain_, buffers, std::forward<Handler>(handler));
    }

    template <class Buffers, class Handler>
    void AsyncWrite(const Buffers& buffers, Handler&& handler) {
        if (tls_)
            asio::async_write(*tls_, buffers, std::forward<Handler>(handler));
        else
            asio::async_write(*plain_, buffers, std::forward<Handler>(handler));
    }

    // Closes the socket at once; pending operations end with operation_aborted.
    void Close() {
        asio::error_code ec;
        socket().shutdown(Socket::shutdown_both, ec);
        socket().close(ec);
    }

private:
    std::unique_ptr<TlsStream> tls_;
    std::unique_ptr<Socket> plain_;
};

}  // namespace tv
