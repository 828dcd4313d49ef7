#include "LoginThrottle.h"

#include <algorithm>

#include "platform/text/Strings.h"

namespace tv {

LoginThrottle::Clock::duration LoginThrottle::Wait(Count& c, int freeFailures, Clock::time_point now) const {
    if (c.failures > 0 && now - c.last > policy_.quietWindow) c.failures = 0;
    if (c.failures < freeFailures) return {};
    const int doublings = std::min(c.failures - freeFailures, 30);
    auto delay = policy_.firstDelay;
    for (int i = 0; i < doublings && delay < policy_.maxDelay; ++i) delay *= 2;
    delay = std::min(delay, policy_.maxDelay);
    const auto until = c.last + delay;
    return until > now ? until - now : Clock::duration{};
}

void LoginThrottle::Prune(Clock::time_point now) {
    if (now - lastPrune_ < policy_.quietWindow) return;
    lastPrune_ = now;
    for (auto* m : {&accounts_, &addresses_, &pairs_})
        std::erase_if(*m, [&](const auto& e) { return now - e.second.last > policy_.quietWindow; });
}

LoginThrottle::Ticket LoginThrottle::Begin(const std::string& account, const std::string& address, Clock::time_point now) {
    Ticket t;
    // Names the database would take as the same account count as one.
    t.account = UpperCase(Trim(account));
    t.address = address;
    const std::string pair = t.account + '\n' + t.address;
    std::lock_guard lock(mutex_);
    Prune(now);
    Count& a = accounts_[t.account];
    Count& d = addresses_[t.address];
    Count& p = pairs_[pair];
    t.retryAfter = std::max({Wait(a, policy_.freePerAccount, now), Wait(d, policy_.freePerAddress, now),
                             Wait(p, policy_.freePerPair, now)});
    if (t.retryAfter > Clock::duration{}) return t;
    for (Count* c : {&a, &d, &p}) {
        ++c->failures;
        c->last = now;
    }
    t.allowed = true;
    return t;
}

void LoginThrottle::Finish(const Ticket& t, bool success) {
    if (!t.allowed || !success) return;
    std::lock_guard lock(mutex_);
    pairs_.erase(t.account + '\n' + t.address);
    // The attempt was counted in advance; earlier failures of the account and the address stay.
    for (auto* m : {&accounts_, &addresses_}) {
        auto it = m->find(m == &accounts_ ? t.account : t.address);
        if (it != m->end() && it->second.failures > 0) --it->second.failures;
    }
}

}  // namespace tv
