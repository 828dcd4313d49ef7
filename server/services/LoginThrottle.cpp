/*
 * Counts failed logins in three maps (by account, by address, by account and address together),
 * all guarded by one mutex. Begin takes the longest wait any of the three counts imposes; when
 * there is none, it reserves the attempt by raising each count's in-flight number. Each allowed
 * ticket must be passed to Finish, which drops that reservation, records a failure if there was
 * one, and wakes the threads waiting in Begin.
 */
#include "LoginThrottle.h"

#include <algorithm>

#include "platform/text/Strings.h"

namespace tv {

// Example with the default policy and freeFailures 5: at 7 failures there are 2 doublings, so the
// delay is 1 s → 4 s, counted from the last failure. The loop stops once the delay reaches the
// ceiling, and the cap of 30 doublings also bounds it.
LoginThrottle::Clock::duration LoginThrottle::Wait(Count& c, int freeFailures, Clock::time_point now) const {
    // Stale counts are cleared here, on the next look, so no timer is needed.
    if (c.failures > 0 && now - c.last > policy_.quietWindow) c.failures = 0;
    if (c.failures < freeFailures) return {};
    const int doublings = std::min(c.failures - freeFailures, 30);
    auto delay = policy_.firstDelay;
    for (int i = 0; i < doublings && delay < policy_.maxDelay; ++i) delay *= 2;
    delay = std::min(delay, policy_.maxDelay);
    const auto until = c.last + delay;
    return until > now ? until - now : Clock::duration{};
}

// Prune runs at most once per quiet window. It keeps entries with attempts in flight, because
// erasing one would lose the reservation that Finish will release.
void LoginThrottle::Prune(Clock::time_point now) {
    if (now - lastPrune_ < policy_.quietWindow) return;
    lastPrune_ = now;
    for (auto* m : {&accounts_, &addresses_, &pairs_})
        std::erase_if(*m, [&](const auto& e) { return e.second.inFlight == 0 && now - e.second.last > policy_.quietWindow; });
}

LoginThrottle::Ticket LoginThrottle::Begin(const std::string& account, const std::string& address, Clock::time_point now) {
    Ticket t;
    // Names the database would take as the same account count as one.
    t.account = UpperCase(Trim(account));
    t.address = address;
    t.at = now;
    const std::string pair = t.account + '\n' + t.address;
    // The queue limit uses the real clock, not the caller's `now`, so it measures actual waiting.
    const auto giveUp = std::chrono::steady_clock::now() + policy_.maxQueue;
    std::unique_lock lock(mutex_);
    // After each wake-up the counts are read again, because attempts that finished may have added
    // failures.
    for (;;) {
        Prune(now);
        Count& a = accounts_[t.account];
        Count& d = addresses_[t.address];
        Count& p = pairs_[pair];
        t.retryAfter = std::max({Wait(a, policy_.freePerAccount, now), Wait(d, policy_.freePerAddress, now),
                                 Wait(p, policy_.freePerPair, now)});
        if (t.retryAfter > Clock::duration{}) return t;
        // Attempts still being checked may yet fail: past the free ones, one at a time.
        auto full = [](const Count& c, int freeFailures) { return c.inFlight > 0 && c.failures + c.inFlight >= freeFailures; };
        // Example with freePerPair 5: 3 failures and 2 in flight make the pair full, so this
        // attempt waits. 4 failures with none in flight is not full: Wait has already allowed that
        // attempt.
        if (!full(a, policy_.freePerAccount) && !full(d, policy_.freePerAddress) && !full(p, policy_.freePerPair)) {
            for (Count* c : {&a, &d, &p}) ++c->inFlight;
            t.allowed = true;
            return t;
        }
        // If no attempt finishes in time, the attempt is refused with the first delay as its retry
        // hint.
        if (finished_.wait_until(lock, giveUp) == std::cv_status::timeout) {
            t.retryAfter = policy_.firstDelay;
            return t;
        }
    }
}

void LoginThrottle::Finish(const Ticket& t, bool success) {
    // A refused ticket reserved nothing, so there is nothing to undo.
    if (!t.allowed) return;
    {
        std::lock_guard lock(mutex_);
        const std::string pair = t.account + '\n' + t.address;
        for (auto [m, key] : {std::pair{&accounts_, &t.account}, std::pair{&addresses_, &t.address}, std::pair{&pairs_, &pair}}) {
            Count& c = (*m)[*key];
            if (c.inFlight > 0) --c.inFlight;
            if (!success) {
                ++c.failures;
                // The max keeps `last` from moving back when an attempt that started earlier
                // finishes later.
                c.last = std::max(c.last, t.at);
            }
        }
        // A success clears its own pair; the account's and the address's failures stay.
        if (success) pairs_[pair].failures = 0;
    }
    // The notification is sent after the lock is released, so woken threads can take it at once.
    finished_.notify_all();
}

}  // namespace tv
