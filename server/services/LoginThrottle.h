#pragma once
// Slows password guessing. Failed logins are counted per account, per source address and per
// pair of both; past a few free failures each key makes the next attempt wait, twice as long
// after every further failure, up to a ceiling. Nothing is blocked for good: once the wait is
// over one more attempt is checked. A success clears only its own pair, so logging in to one's
// own account between guesses at another buys nothing, and counts fade after a quiet window.
//
// Begin reserves the attempt before the password is checked: while a key's free failures are
// taken by earlier failures and attempts still being checked, a further attempt waits for those
// to finish (at most a few seconds) instead of going ahead, so parallel guesses cannot all pass
// before any is counted, and parallel logins that succeed are not refused.
//
//   LoginThrottle throttle;
//   auto t = throttle.Begin(user, address, now);
//   if (!t.allowed) refuse("try again in " + seconds(t.retryAfter));
//   throttle.Finish(t, passwordMatched);

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

namespace tv {

class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;

    struct Policy {
        int freePerPair = 5;       // failures of one account from one address before waits start
        int freePerAccount = 10;   // ... of one account from anywhere
        int freePerAddress = 30;   // ... from one address at any account
        std::chrono::milliseconds firstDelay{1000};
        std::chrono::milliseconds maxDelay{5 * 60 * 1000};
        std::chrono::milliseconds quietWindow{15 * 60 * 1000};  // counts end this long after the last failure
        std::chrono::milliseconds maxQueue{5000};  // longest wait for attempts in flight to finish
    };

    struct Ticket {
        bool allowed = false;
        Clock::duration retryAfter{};  // when refused: how long until an attempt is checked again
        std::string account, address;
        Clock::time_point at;
    };

    LoginThrottle() : LoginThrottle(Policy{}) {}
    explicit LoginThrottle(Policy policy) : policy_(policy) {}

    Ticket Begin(const std::string& account, const std::string& address, Clock::time_point now);
    void Finish(const Ticket& ticket, bool success);

private:
    struct Count {
        int failures = 0;
        int inFlight = 0;
        Clock::time_point last;
    };
    Clock::duration Wait(Count& c, int freeFailures, Clock::time_point now) const;
    void Prune(Clock::time_point now);

    Policy policy_;
    std::mutex mutex_;
    std::condition_variable finished_;
    std::map<std::string, Count> accounts_, addresses_, pairs_;
    Clock::time_point lastPrune_;
};

}  // namespace tv
