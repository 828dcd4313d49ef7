/*
 * Runs the daemon's network side: an acceptor giving each connection its own strand and Session,
 * which reads length-prefixed frames, logs in through AuthGate, creates the root server object
 * with the factory and answers calls on objects kept in its ObjectTable. Impl holds what sessions
 * share: the set of open sessions and the per-address queues of connections waiting to log in,
 * both under sessionsMutex, which Admit uses to push idle ones out. Calls run on the CallRunner
 * and post their answers back to the strand, and a session reads its next header only after
 * answering. The destructor runs Stop, then Wait.
 */
#include "HubDaemon.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "AuthGate.h"
#include "CallRunner.h"
#include "DaemonLog.h"
#include "platform/automation/AfterAnswer.h"
#include "platform/automation/Automation.h"
#include "platform/base/Exceptions.h"
#include "platform/net/Frame.h"
#include "platform/net/NetStream.h"
#include "platform/net/ObjectTable.h"
#include "platform/text/Strings.h"

namespace tv {

namespace {

// Codes sent in Error frames: kDispException when a call or the creation of the root object fails,
// kAccessDenied for refused logins, unknown classes and a Connect for another user.
constexpr long kDispException = 0x80020009L;
constexpr long kAccessDenied = 0x80070005L;
constexpr const char* kServerVersion = "9.0";
constexpr auto kRefusalDelay = std::chrono::milliseconds(300);
// A login frame holds a user (64), a secret (1024) and two names (256 each) with their lengths.
constexpr std::uint32_t kMaxLoginFrame = 4096;
// Decoded call arguments may take this many times the frame's bytes (plus a little).
constexpr std::size_t kDecodedPerFrameByte = 4;
// A connection waiting for its login may be pushed out by a newer one only once it has been
// idle this long: under load a real client's login can sit unread for a moment.
constexpr auto kEvictableAfter = std::chrono::seconds(2);
// Payloads are read in pieces, so memory follows the bytes that arrived, not the announced length.
constexpr std::size_t kReadChunk = 64 * 1024;
// TLS 1.2 suites with forward secrecy and authenticated encryption only; TLS 1.3 keeps its own.
constexpr const char* kTls12Ciphers =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";

class Session;

// Whom failures and waiting logins are counted against: the IPv4 address, or the /64 an IPv6
// address belongs to (one machine easily has a whole /64).
std::string AddressKey(const asio::ip::address& a) {
    if (a.is_v6()) {
        const auto v6 = a.to_v6();
        if (v6.is_v4_mapped()) return asio::ip::make_address_v4(asio::ip::v4_mapped, v6).to_string();
        auto bytes = v6.to_bytes();
        std::fill(bytes.begin() + 8, bytes.end(), 0);
        return asio::ip::address_v6(bytes).to_string() + "/64";
    }
    return a.to_string();
}

}  // namespace

// State shared by the acceptor and every session, held by shared_ptr from each handler so it
// outlives them; pendingCount is the sum of the sizes of all queues in pending.
struct HubDaemon::Impl : std::enable_shared_from_this<HubDaemon::Impl> {
    NetworkSettings settings;
    std::unique_ptr<AuthGate> auth;
    ServerObjectFactory factory;
    DaemonLog& log;
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor{io};
    std::unique_ptr<asio::ssl::context> tls;
    std::vector<std::thread> threads;
    std::mutex sessionsMutex;
    std::set<std::shared_ptr<Session>> sessions;
    // Sessions that have not logged in, oldest first, by AddressKey; under sessionsMutex.
    std::map<std::string, std::deque<std::shared_ptr<Session>>> pending;
    std::size_t pendingCount = 0;
    std::atomic<bool> stopping{false};
    FrameLimits limits, loginLimits;
    CallRunner calls;  // the calls themselves, off the network threads

    Impl(NetworkSettings s, std::unique_ptr<AuthGate> a, ServerObjectFactory f, DaemonLog& l)
        : settings(std::move(s)), auth(std::move(a)), factory(std::move(f)), log(l) {
        // The frame length is 32 bits, so MaxFrameBytes is capped at 0xFFFFFFFF; logins use the
        // same limits with the payload capped at 4096 bytes.
        limits.maxPayload = static_cast<std::uint32_t>(std::min<std::size_t>(settings.maxFrameBytes, 0xFFFFFFFFu));
        limits.variant.maxDecodedPerByte = kDecodedPerFrameByte;
        loginLimits = limits;
        loginLimits.maxPayload = std::min(limits.maxPayload, kMaxLoginFrame);
    }
    void Accept();
    void Admit(const std::shared_ptr<Session>& session, const std::string& key);
    void Remove(const std::shared_ptr<Session>& s, const std::string& key) {
        std::lock_guard lock(sessionsMutex);
        sessions.erase(s);
        LeavePendingLocked(s, key);
    }
    void LeavePending(const std::shared_ptr<Session>& s, const std::string& key) {
        std::lock_guard lock(sessionsMutex);
        LeavePendingLocked(s, key);
    }
    // Does nothing for a session that is not waiting; an address whose queue empties is erased, so
    // pending holds only addresses with waiting connections.
    void LeavePendingLocked(const std::shared_ptr<Session>& s, const std::string& key) {
        auto it = pending.find(key);
        if (it == pending.end()) return;
        auto& q = it->second;
        if (auto pos = std::find(q.begin(), q.end(), s); pos != q.end()) {
            q.erase(pos);
            --pendingCount;
        }
        if (q.empty()) pending.erase(it);
    }
};

namespace {

// One connection. Every handler runs on the session's strand and holds a shared_ptr to it, so it
// lives until End has removed it from Impl::sessions and the last handler has run.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(std::shared_ptr<HubDaemon::Impl> daemon, asio::any_io_executor strand)
        : daemon_(std::move(daemon)), strand_(strand), stream_(strand, daemon_->tls.get()), timer_(strand),
          objects_(100000) {}

    NetStream& stream() { return stream_; }
    // Whether a newer connection may push this one out: not yet logging in (no login header
    // arrived) and idle for long enough.
    bool Evictable(std::chrono::steady_clock::time_point now) const {
        // acceptedAt_ is set by Identify before Admit sees the session; loggingIn_ is atomic
        // because Admit reads it from another connection's thread.
        return !loggingIn_ && now - acceptedAt_ >= kEvictableAfter;
    }

    // Before Start, on the accepting thread: the peer's address and its key.
    void Identify() {
        asio::error_code ec;
        auto ep = stream_.socket().remote_endpoint(ec);
        address_ = ec ? std::string("?") : ep.address().to_string();
        key_ = ec ? address_ : AddressKey(ep.address());
        acceptedAt_ = std::chrono::steady_clock::now();
    }
    const std::string& Key() const { return key_; }

    // Pushed out by newer connections while still idle before its login.
    void Evict() {
        // Checks again on the strand, since a login header may have arrived between Admit's choice
        // and this handler.
        asio::post(strand_, [self = shared_from_this()] {
            if (self->user_.empty() && !self->loggingIn_) self->End("pushed out by newer connections waiting to log in");
        });
    }

    void Start() {
        asio::error_code ec;
        stream_.socket().set_option(asio::ip::tcp::no_delay(true), ec);
        Arm(daemon_->settings.authTimeoutSeconds);
        if (auto* tls = stream_.tls()) {
            tls->async_handshake(asio::ssl::stream_base::server,
                                 [self = shared_from_this()](const asio::error_code& e) {
                                     if (e) return self->End("TLS handshake failed: " + e.message());
                                     self->ReadHeader();
                                 });
        } else {
            ReadHeader();
        }
    }

    // From Stop(): ends the session now when it waits for a frame, else after its answer.
    void Shutdown() {
        // A busy session only gets stopping_ set and ends in Answer's handler once its answer is
        // written.
        asio::post(strand_, [self = shared_from_this()] {
            self->stopping_ = true;
            if (!self->busy_) self->End({});
        });
    }

private:
    void Arm(int seconds) {
        // 0 or less leaves the timer off. A new expiry cancels the earlier wait, whose handler
        // then sees an error and returns; a timer that fires while a call runs or after End does
        // nothing.
        if (seconds <= 0) return;
        timer_.expires_after(std::chrono::seconds(seconds));
        timer_.async_wait([self = shared_from_this()](const asio::error_code& e) {
            if (e || self->busy_ || self->closed_) return;
            self->End(self->user_.empty() ? "no login in time" : "idle for too long");
        });
    }

    void ReadHeader() {
        if (stopping_) return End({});
        stream_.AsyncRead(asio::buffer(header_), [self = shared_from_this()](const asio::error_code& e, std::size_t) {
            if (e) return self->End(e == asio::error::eof || e == asio::error::operation_aborted ? std::string()
                                                                                                 : "read failed: " + e.message());
            self->OnHeader();
        });
    }

    void OnHeader() {
        // Before the login only a login frame of a login's size is taken.
        const bool loggedIn = !user_.empty();
        try {
            // Before the login the smaller loginLimits apply, so an unknown client cannot announce
            // a large payload.
            frame_ = DecodeFrameHeader(std::string_view(header_.data(), header_.size()),
                                       loggedIn ? daemon_->limits : daemon_->loginLimits);
        } catch (const EDecodeError& e) {
            return End(std::string("malformed frame: ") + e.what());
        }
        if (!loggedIn && frame_.type != FrameType::Auth) return End("a call before the login");
        if (!loggedIn) loggingIn_ = true;
        // Dropping the last payload's memory keeps one large call from holding its buffer while
        // the session idles.
        payload_.clear();
        payload_.shrink_to_fit();
        ReadPayload();
    }

    // Grows the payload by what arrives, never beyond what has arrived plus one piece.
    void ReadPayload() {
        const std::size_t have = payload_.size();
        if (have == frame_.length) return Handle();
        const std::size_t piece = std::min<std::size_t>(kReadChunk, frame_.length - have);
        if (have + piece > payload_.capacity())
            payload_.reserve(std::min<std::size_t>(frame_.length, std::max(have + piece, payload_.capacity() * 2)));
        payload_.resize(have + piece);
        stream_.AsyncRead(asio::buffer(payload_.data() + have, piece), [self = shared_from_this()](const asio::error_code& e, std::size_t) {
            if (e) return self->End("read failed: " + e.message());
            self->ReadPayload();
        });
    }

    void Handle() {
        // busy_ makes the timers and Shutdown leave the session alone until its answer is written.
        busy_ = true;
        try {
            if (user_.empty()) {
                if (frame_.type != FrameType::Auth) return End("a call before the login");
                return Login(DecodeAuth(payload_, daemon_->loginLimits));
            }
            switch (frame_.type) {
            case FrameType::Call: {
                // Over the rate the call waits its turn: the client is slowed, never failed.
                const auto wait = TakeCallToken();
                if (wait.count() <= 0) return RunCall();
                timer_.expires_after(wait);
                timer_.async_wait([self = shared_from_this()](const asio::error_code& e) {
                    if (!e && !self->closed_) self->RunCall();
                });
                return;
            }
            case FrameType::Release:
                // A Release frame gets no answer: the objects are dropped, the idle timer restarts
                // and the next header is read.
                objects_.Release(DecodeRelease(payload_, daemon_->limits));
                busy_ = false;
                Arm(daemon_->settings.idleTimeoutSeconds);
                return ReadHeader();
            case FrameType::Close:
                return End({});
            default:
                return End("unexpected frame type");
            }
        } catch (const EDecodeError& e) {
            return End(std::string("malformed frame: ") + e.what());
        } catch (const std::exception& e) {
            return End(std::string("session failed: ") + e.what());
        }
    }

    // key_, not the bare address, goes to the throttle, so an IPv6 /64 counts as one address. A
    // refused login is answered once, after kRefusalDelay, and the connection then ends, so each
    // attempt needs a new connection.
    void Login(const AuthRequest& request) {
        std::string token;
        AuthGate::Clock::duration retryAfter{};
        const auto outcome = daemon_->auth->Check(request, key_, token, &retryAfter);
        if (outcome != AuthGate::Outcome::Ok) {
            const bool throttled = outcome == AuthGate::Outcome::Throttled;
            const auto seconds = std::chrono::ceil<std::chrono::seconds>(retryAfter).count();
            daemon_->log.Write("Login refused for user " + request.user + " from " + address_ +
                               (throttled ? " (too many failures; not checked)" : ""));
            const std::string message = throttled ? "Too many failed logins; try again in " + std::to_string(seconds) + " s"
                                                  : "Wrong user or password";
            // The answer waits a little, so that guessing costs time even with many connections.
            timer_.expires_after(kRefusalDelay);
            timer_.async_wait([self = shared_from_this(), message](const asio::error_code&) {
                self->AnswerAndEnd(EncodeError({message, static_cast<std::int32_t>(kAccessDenied), "HubSrv"}));
            });
            return;
        }
        const auto& allowed = daemon_->settings.allowedServers;
        const bool known = std::any_of(allowed.begin(), allowed.end(),
                                       [&](const std::string& a) { return SameText(a, request.serverName); });
        if (!known) {
            daemon_->log.Write("Unknown server class " + request.serverName + " asked for by " + request.user);
            return AnswerAndEnd(EncodeError({"Server class " + request.serverName + " is not served here",
                                             static_cast<std::int32_t>(kAccessDenied), "HubSrv"}));
        }
        DispatchPtr root;
        try {
            root = daemon_->factory(request.serverName, SessionInfo{request.user, address_});
        } catch (const std::exception& e) {
            daemon_->log.Write("Cannot create " + request.serverName + ": " + e.what());
            return AnswerAndEnd(EncodeError({e.what(), static_cast<std::int32_t>(kDispException), request.serverName}));
        }
        if (!root) return AnswerAndEnd(EncodeError({"Server class not available", static_cast<std::int32_t>(kDispException), request.serverName}));
        // Only now does the session count as logged in: it leaves the waiting queue, and its call
        // bucket starts full, so it may at once send CallsPerSecond calls without waiting.
        user_ = request.user;
        root_ = root;
        daemon_->LeavePending(shared_from_this(), key_);
        daemon_->log.Write("Session of " + user_ + " from " + address_ + " on " + request.serverName +
                           (request.method == AuthMethod::Token ? " (token)" : " (password)"));
        lastRefill_ = std::chrono::steady_clock::now();
        tokens_ = daemon_->settings.callsPerSecond;
        Answer(FrameType::AuthOk, EncodeAuthOk({Variant(root), token, kServerVersion}, objects_));
    }

    // A bucket of one second's calls; the time this call must wait for its place.
    std::chrono::microseconds TakeCallToken() {
        const int rate = daemon_->settings.callsPerSecond;
        if (rate <= 0) return {};
        const auto now = std::chrono::steady_clock::now();
        tokens_ = std::min<double>(rate, tokens_ + rate * std::chrono::duration<double>(now - lastRefill_).count());
        lastRefill_ = now;
        tokens_ -= 1;
        if (tokens_ >= 0) return {};
        return std::chrono::microseconds(static_cast<long long>(-tokens_ / rate * 1e6));
    }

    // The call runs on a thread of the call runner, so that a long one holds up only this
    // session; the answer goes back through the session's strand. Nothing else touches the
    // session meanwhile: it reads no frame until it has answered. What the call left for after
    // its answer runs next, while the answer travels; a call that comes meanwhile is taken by
    // the same thread once that work is done, so the session's calls never run side by side
    // and its work stays on one thread.
    void RunCall() {
        // The work guard keeps io.run from returning until the answer has been handled on the
        // strand. When an earlier call's thread still runs that call's after-answer work, the new
        // call is only parked in queued_, and that thread takes it up.
        auto work = std::make_shared<asio::executor_work_guard<asio::io_context::executor_type>>(daemon_->io.get_executor());
        {
            std::lock_guard<std::mutex> lock(turn_);
            if (calling_) {
                queued_ = std::move(work);
                return;
            }
            calling_ = true;
        }
        daemon_->calls.Post([self = shared_from_this(), work]() mutable {
            while (work) {
                self->CallOnce(std::move(work));
                std::lock_guard<std::mutex> lock(self->turn_);
                // calling_ is cleared under turn_ in the same step that finds no queued call, so a
                // racing RunCall is either taken here or posts anew.
                work = std::move(self->queued_);
                if (!work) self->calling_ = false;
            }
        });
    }

    void CallOnce(std::shared_ptr<asio::executor_work_guard<asio::io_context::executor_type>> work) {
        // Collects work the call leaves for after its answer; it runs only once the answer is
        // posted, and only when the call did not fail, since a failure ends the session.
        AfterAnswer::Scope after;
        DispatchPtr target;  // kept for the work after the answer
        std::string payload, failure;
        try {
            payload = OnCall(target);
        } catch (const EDecodeError& e) {
            failure = std::string("malformed frame: ") + e.what();
        } catch (const std::exception& e) {
            failure = std::string("session failed: ") + e.what();
        }
        const bool failed = !failure.empty();
        asio::post(strand_, [self = shared_from_this(), work, payload = std::move(payload), failure = std::move(failure)] {
            if (!failure.empty()) self->End(failure);
            else self->Answer(FrameType::Result, payload);
            work->reset();
        });
        if (!failed) after.Run();
    }

    // Runs the call; the answer is a Result payload, or an Error payload with type switched.
    std::string OnCall(DispatchPtr& target) {
        CallRequest call = DecodeCall(payload_, objects_, daemon_->limits);
        auto fail = [&](const std::string& message, long code, const std::string& source) {
            answerType_ = FrameType::Error;
            return EncodeError({message, static_cast<std::int32_t>(code), source});
        };
        answerType_ = FrameType::Result;
        target = objects_.decode(call.objectId);
        if (!target) return fail("The server object no longer exists", kDispException, "HubSrv");
        // Connect on the root object passes only when its first argument names the session's own
        // user.
        if (target == root_ && SameText(call.name, "Connect") && !ConnectIsForSessionUser(call.args)) {
            daemon_->log.Write("Connect for another user refused in the session of " + user_ + " from " + address_);
            return fail("Connect refused: this session belongs to user " + user_, kAccessDenied, "HubSrv");
        }
        // Arguments are copied before the call so that changed ones go back as out-arguments: with
        // args [1, "x"] and a call setting the second to "y", outArgs holds only (1, "y"). A
        // change of type alone also counts.
        const std::vector<Variant> before = call.args;
        CallResult result;
        try {
            result.value = target->Invoke(call.name, call.kind, call.args);
        } catch (const EOleException& e) {
            return fail(e.what(), e.ErrorCode(), e.Source());
        } catch (const EOleSysError& e) {
            return fail(e.what(), e.ErrorCode(), {});
        } catch (const std::exception& e) {
            return fail(e.what(), kDispException, {});
        }
        for (std::size_t i = 0; i < call.args.size() && i < before.size(); ++i)
            if (call.args[i].Type() != before[i].Type() || !(call.args[i] == before[i]))
                result.outArgs.emplace_back(i, call.args[i]);
        try {
            return EncodeResult(result, objects_);
        } catch (const std::exception& e) {
            return fail(std::string("The answer cannot be sent: ") + e.what(), kDispException, "HubSrv");
        }
    }

    // The first argument must be a one-dimensional array of at least two elements whose element at
    // LowBound+1 (index 1 for a bound of 0) equals the user once both are trimmed; any error
    // reading it refuses.
    bool ConnectIsForSessionUser(const std::vector<Variant>& args) const {
        if (args.empty() || !args[0].IsArray() || args[0].DimCount() != 1) return false;
        const int low = args[0].LowBound(1);
        if (args[0].HighBound(1) < low + 1) return false;
        try {
            return Trim(args[0][low + 1].AsString()) == Trim(user_);
        } catch (const std::exception&) {
            return false;
        }
    }

    void Answer(FrameType type, const std::string& payload) {
        // A Result takes the type OnCall chose, so a failed call goes out as an Error frame; the
        // frame carries the call id of the frame it answers.
        if (type == FrameType::Result) type = answerType_;
        auto frame = std::make_shared<std::string>(EncodeFrame(type, frame_.callId, payload));
        // The handler owns the frame, so the buffer lives until the write completes.
        stream_.AsyncWrite(asio::buffer(*frame), [self = shared_from_this(), frame](const asio::error_code& e, std::size_t) {
            self->busy_ = false;
            if (e) return self->End("write failed: " + e.message());
            if (self->stopping_) return self->End({});
            self->Arm(self->daemon_->settings.idleTimeoutSeconds);
            self->ReadHeader();
        });
    }

    void AnswerAndEnd(const std::string& errorPayload) {
        auto frame = std::make_shared<std::string>(EncodeFrame(FrameType::Error, frame_.callId, errorPayload));
        stream_.AsyncWrite(asio::buffer(*frame), [self = shared_from_this(), frame](const asio::error_code&, std::size_t) {
            self->End({});
        });
    }

    void End(const std::string& why) {
        // End runs once; an empty reason is a normal close and is not logged. Clearing the table
        // and root drops the session's server objects, and Remove drops the daemon's reference.
        if (closed_) return;
        closed_ = true;
        busy_ = false;
        if (!why.empty()) daemon_->log.Write("Connection from " + address_ + (user_.empty() ? "" : " (" + user_ + ")") + " closed: " + why);
        asio::error_code ec;
        timer_.cancel();
        stream_.Close();
        objects_.Clear();
        root_.reset();
        daemon_->Remove(shared_from_this(), key_);
    }

    std::shared_ptr<HubDaemon::Impl> daemon_;
    asio::any_io_executor strand_;
    // Whether a call (with the work after its answer) runs, and the call that came meanwhile.
    std::mutex turn_;
    // calling_ and queued_ are shared with the call runner's thread and guarded by turn_.
    bool calling_ = false;
    std::shared_ptr<asio::executor_work_guard<asio::io_context::executor_type>> queued_;
    NetStream stream_;
    asio::steady_timer timer_;
    ObjectTable objects_;
    std::array<char, kFrameHeaderSize> header_{};
    FrameHeader frame_;
    std::string payload_;
    std::string address_, key_, user_;
    std::atomic<bool> loggingIn_{false};
    std::chrono::steady_clock::time_point acceptedAt_;
    DispatchPtr root_;
    FrameType answerType_ = FrameType::Result;
    double tokens_ = 0;
    std::chrono::steady_clock::time_point lastRefill_;
    bool busy_ = false, stopping_ = false, closed_ = false;
};

}  // namespace

// Each connection gets a strand of its own, with its socket created on it. After every accept,
// failed or not, the next starts; once stopping is set the chain ends and a connection accepted
// meanwhile is dropped.
void HubDaemon::Impl::Accept() {
    auto strand = asio::make_strand(io);
    auto session = std::make_shared<Session>(shared_from_this(), strand);
    acceptor.async_accept(session->stream().socket(), [self = shared_from_this(), session](const asio::error_code& e) {
        if (self->stopping) return;
        if (!e) {
            session->Identify();
            self->Admit(session, session->Key());
        } else if (e != asio::error::operation_aborted) {
            self->log.Write("Accept failed: " + e.message());
        }
        self->Accept();
    });
}

// A new connection waits for its login among the others of its address and of all addresses;
// where there is no room the oldest idle one of the address (else of the address with the most
// waiting, else of any) makes room for it; when none has been idle long enough the newcomer is
// refused.
void HubDaemon::Impl::Admit(const std::shared_ptr<Session>& session, const std::string& key) {
    // Each limit is at least 1, so a setting of 0 or less still admits one waiting connection.
    const std::size_t perAddress = static_cast<std::size_t>(std::max(1, settings.maxPendingLoginsPerAddress));
    const std::size_t total = static_cast<std::size_t>(std::max(1, settings.maxPendingLogins));
    const std::size_t maxSessions = static_cast<std::size_t>(std::max(1, settings.maxConnections));
    std::shared_ptr<Session> victim;
    std::string why;
    {
        std::lock_guard lock(sessionsMutex);
        const auto now = std::chrono::steady_clock::now();
        auto oldestIdle = [&](const std::deque<std::shared_ptr<Session>>& q) -> std::shared_ptr<Session> {
            for (const auto& s : q)
                if (s->Evictable(now)) return s;
            return nullptr;
        };
        auto& mine = pending[key];
        const bool fullHere = mine.size() >= perAddress;
        // sessions counts logged-in connections too, so reaching MaxConnections also makes a
        // waiting one give way, if one is idle enough.
        const bool fullEverywhere = pendingCount >= total || sessions.size() >= maxSessions;
        // Example with 32 per address: the 33rd connection from one key is fullHere; the oldest of
        // the 32 with no login header for 2 s is pushed out, and if none qualifies the newcomer is
        // refused.
        if (fullHere) {
            victim = oldestIdle(mine);
        } else if (fullEverywhere) {
            const std::deque<std::shared_ptr<Session>>* busiest = nullptr;
            for (const auto& [k, q] : pending)
                if (!busiest || q.size() > busiest->size()) busiest = &q;
            if (busiest) victim = oldestIdle(*busiest);
            for (auto it = pending.begin(); !victim && it != pending.end(); ++it) victim = oldestIdle(it->second);
        }
        if ((fullHere || fullEverywhere) && !victim) {
            why = fullHere ? "already " + std::to_string(mine.size()) + " waiting to log in from " + key
                           : std::to_string(sessions.size()) + " sessions open";
            if (mine.empty()) pending.erase(key);
        } else {
            // The victim leaves the waiting count at once; it leaves sessions only when its End
            // runs.
            if (victim) LeavePendingLocked(victim, victim->Key());
            pending[key].push_back(session);
            ++pendingCount;
            sessions.insert(session);
        }
    }
    if (!why.empty()) {
        log.Write("Connection refused: " + why);
        session->stream().Close();
        return;
    }
    if (victim) victim->Evict();
    asio::post(session->stream().socket().get_executor(), [session] { session->Start(); });
}

HubDaemon::HubDaemon(NetworkSettings settings, std::unique_ptr<AuthGate> auth, ServerObjectFactory factory, DaemonLog& log)
    : impl_(std::make_shared<Impl>(std::move(settings), std::move(auth), std::move(factory), log)) {}

HubDaemon::~HubDaemon() {
    Stop();
    Wait();
}

void HubDaemon::Start() {
    Impl& m = *impl_;
    // TLS is set up when either path is given, and an empty or unreadable one makes Start throw.
    // TLS 1.0 and 1.1 are off, renegotiation is refused, and the cipher list governs only TLS 1.2.
    if (!m.settings.tlsCertificate.empty() || !m.settings.tlsKey.empty()) {
        m.tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
        m.tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                           asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1 |
                           asio::ssl::context::no_compression | asio::ssl::context::single_dh_use);
        SSL_CTX_set_min_proto_version(m.tls->native_handle(), TLS1_2_VERSION);
        SSL_CTX_set_options(m.tls->native_handle(), SSL_OP_NO_RENEGOTIATION);
        if (SSL_CTX_set_cipher_list(m.tls->native_handle(), kTls12Ciphers) != 1)
            throw EInOutError("The TLS library offers none of the required cipher suites", 0);
        asio::error_code ec;
        m.tls->use_certificate_chain_file(m.settings.tlsCertificate, ec);
        if (!ec) m.tls->use_private_key_file(m.settings.tlsKey, asio::ssl::context::pem, ec);
        if (ec) throw EInOutError("Cannot load the TLS certificate or key: " + ec.message(), 0);
    }
    asio::ip::tcp::endpoint ep(asio::ip::make_address(m.settings.listenAddress), static_cast<unsigned short>(m.settings.port));
    m.acceptor.open(ep.protocol());
    m.acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true));
    m.acceptor.bind(ep);
    m.acceptor.listen();
    // The first accept is queued before the threads start, so io.run has work and does not return
    // at once.
    m.Accept();
    const int n = std::max(1, m.settings.threads);
    for (int i = 0; i < n; ++i) m.threads.emplace_back([self = impl_] { self->io.run(); });
    m.log.Write("Listening on " + m.settings.listenAddress + ":" + std::to_string(Port()) + (m.tls ? " with TLS" : "") +
                ", " + std::to_string(n) + " threads");
}

unsigned short HubDaemon::Port() const {
    asio::error_code ec;
    auto ep = impl_->acceptor.local_endpoint(ec);
    // 0 when the acceptor is not open.
    return ec ? 0 : ep.port();
}

void HubDaemon::Stop() {
    Impl& m = *impl_;
    // Only the first call acts. The acceptor is closed and sessions are shut down on a network
    // thread; the set is copied under the lock since sessions leave it as they end.
    if (m.stopping.exchange(true)) return;
    asio::post(m.io, [self = impl_] {
        asio::error_code ec;
        self->acceptor.close(ec);
        std::set<std::shared_ptr<Session>> all;
        {
            std::lock_guard lock(self->sessionsMutex);
            all = self->sessions;
        }
        for (auto& s : all) s->Shutdown();
    });
}

void HubDaemon::Wait() {
    // io.run returns once no handler or work guard is left, that is when every session has ended;
    // a thread calling Wait from a handler is skipped. The call runner stops last, as its threads
    // may still run after-answer work.
    for (auto& t : impl_->threads)
        if (t.joinable() && t.get_id() != std::this_thread::get_id()) t.join();
    impl_->threads.clear();
    impl_->calls.Stop();
}

// Includes connections still waiting to log in.
std::size_t HubDaemon::SessionCount() const {
    std::lock_guard lock(impl_->sessionsMutex);
    return impl_->sessions.size();
}

}  // namespace tv
