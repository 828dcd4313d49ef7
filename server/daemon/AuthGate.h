#pragma once
// Who may open a session on the daemon: a user whose password matches the stored hash, or who
// presents a session token issued to that user at an earlier login (the host logs in once and
// hands the token to the modules it loads). Tokens are random, kept only as hashes, in memory,
// and expire. Password guessing is slowed per account and per address (LoginThrottle); tokens
// are too long to guess and are not throttled, so a user's own modules still connect while
// someone else guesses from behind the same address.

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/net/Frame.h"
#include "services/LoginThrottle.h"

namespace tv {

class Storage;

class AuthGate {
public:
    using Clock = std::chrono::steady_clock;

    AuthGate(std::unique_ptr<Storage> storage, std::chrono::seconds tokenLifetime,
             LoginThrottle::Policy throttle = {});
    ~AuthGate();

    // Throttled: not checked at all; `retryAfter` says when an attempt will be.
    enum class Outcome { Ok, Refused, Throttled };
    // `address` is the peer, for counting failures. On Ok, `token` is the session token to hand
    // back (a new one after a password login, the same one after a token login).
    Outcome Check(const AuthRequest& request, const std::string& address, std::string& token,
                  Clock::duration* retryAfter = nullptr);

private:
    bool CheckPassword(const std::string& user, const std::string& password);
    std::string IssueToken(const std::string& user);

    std::unique_ptr<Storage> storage_;
    std::mutex storageMutex_;
    std::chrono::seconds tokenLifetime_;
    std::mutex mutex_;
    struct TokenEntry {
        std::string user;
        Clock::time_point expires;
    };
    std::map<std::string, TokenEntry> tokens_;  // by SHA-256 of the token
    LoginThrottle throttle_;
};

}  // namespace tv
