/*
 * Decides whether a login request may open a session: password logins pass through LoginThrottle,
 * are checked against the stored hash in KLBMA and get a new random token, while token logins are
 * looked up in an in-memory map keyed by the token's SHA-256. storageMutex_ guards the storage and
 * mutex_ the token map.
 */
#include "AuthGate.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "services/AuthService.h"
#include "storage/Storage.h"

namespace tv {

namespace {

std::string Hex(const unsigned char* p, std::size_t n) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += d[p[i] >> 4];
        out += d[p[i] & 15];
    }
    return out;
}

std::string Sha256(std::string_view s) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(s.data(), s.size(), md, &len, EVP_sha256(), nullptr);
    return Hex(md, len);
}

// Computed once; an unknown user's password is still verified against it, so a missing account
// takes about as long to refuse as a wrong password. The constructor builds it up front so the
// first such login pays no extra.
const std::string& DummyHash() {
    static const std::string h = HashPassword("no-such-user-password");
    return h;
}

}  // namespace

AuthGate::AuthGate(std::unique_ptr<Storage> storage, std::chrono::seconds tokenLifetime, LoginThrottle::Policy throttle)
    : storage_(std::move(storage)), tokenLifetime_(tokenLifetime), throttle_(throttle) {
    DummyHash();
}

AuthGate::~AuthGate() = default;

bool AuthGate::CheckPassword(const std::string& user, const std::string& password) {
    std::string stored, active;
    {
        // Only the look-up holds the storage; the slow hash runs outside the lock.
        std::lock_guard lock(storageMutex_);
        CodePageScope utf8(*storage_, kUtf8CodePage);
        SqlRows r = storage_->Query("SELECT MA005, MA007 FROM KLBMA WHERE MA001 = ?", {user});
        if (!r.empty()) {
            stored = r.rows[0][0].AsString();
            active = r.rows[0][1].AsString();
        }
    }
    // An empty stored hash is handled like a missing user; the active flag ("Y") is checked only
    // after the hash, so an inactive account costs the same time.
    if (stored.empty()) {
        VerifyPassword(password, DummyHash());
        return false;
    }
    return VerifyPassword(password, stored) && active == "Y";
}

std::string AuthGate::IssueToken(const std::string& user) {
    unsigned char raw[32];
    // 32 random bytes give a 64-digit token; only its SHA-256 is kept, and expired entries are
    // dropped each time a token is issued.
    if (RAND_bytes(raw, sizeof raw) != 1) throw EServerError("No random numbers for a session token");
    std::string token = Hex(raw, sizeof raw);
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    for (auto it = tokens_.begin(); it != tokens_.end();)
        it = it->second.expires <= now ? tokens_.erase(it) : std::next(it);
    tokens_[Sha256(token)] = {user, now + tokenLifetime_};
    return token;
}

AuthGate::Outcome AuthGate::Check(const AuthRequest& request, const std::string& address, std::string& token,
                                  Clock::duration* retryAfter) {
    const auto now = Clock::now();
    if (request.user.empty()) return Outcome::Refused;
    if (request.method == AuthMethod::Token) {
        std::lock_guard lock(mutex_);
        auto it = tokens_.find(Sha256(request.secret));
        // A token passes only before it expires and only for the user it was issued to; the same
        // token is handed back.
        if (it == tokens_.end() || it->second.expires <= now || it->second.user != request.user) return Outcome::Refused;
        token = request.secret;
        return Outcome::Ok;
    }
    const LoginThrottle::Ticket ticket = throttle_.Begin(request.user, address, now);
    if (!ticket.allowed) {
        if (retryAfter) *retryAfter = ticket.retryAfter;
        return Outcome::Throttled;
    }
    bool ok = false;
    try {
        ok = CheckPassword(request.user, request.secret);
    } catch (const std::exception&) {
        ok = false;
    }
    throttle_.Finish(ticket, ok);
    if (!ok) return Outcome::Refused;
    token = IssueToken(request.user);
    return Outcome::Ok;
}

}  // namespace tv
