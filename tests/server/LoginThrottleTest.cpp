#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "services/LoginThrottle.h"

namespace tv {
namespace {

using namespace std::chrono_literals;
using Clock = LoginThrottle::Clock;

LoginThrottle::Policy SmallPolicy() {
    LoginThrottle::Policy p;
    p.freePerPair = 3;
    p.freePerAccount = 6;
    p.freePerAddress = 10;
    p.firstDelay = 1s;
    p.maxDelay = 8s;
    p.quietWindow = 10min;
    return p;
}

// One attempt: true when it was let through to the password check.
bool Try(LoginThrottle& t, const std::string& user, const std::string& address, Clock::time_point now, bool success) {
    auto ticket = t.Begin(user, address, now);
    if (ticket.allowed) t.Finish(ticket, success);
    return ticket.allowed;
}

// Logging in to one's own account between guesses at another must not wipe the guesses out.
TEST(LoginThrottle, ASuccessClearsOnlyItsOwnAccountAndAddress) {
    LoginThrottle t(SmallPolicy());
    const auto now = Clock::now();
    int checked = 0;
    for (int round = 0; round < 54; ++round) {
        if (Try(t, "admin", "10.0.0.1", now, false)) ++checked;
        if (round % 2 == 1) {
            EXPECT_TRUE(Try(t, "mallory", "10.0.0.1", now, true));
        }
    }
    EXPECT_EQ(checked, SmallPolicy().freePerPair);
    // Other accounts and addresses are not held up by those guesses.
    EXPECT_TRUE(Try(t, "clerk", "10.0.0.1", now, true));
    EXPECT_TRUE(Try(t, "admin", "10.0.0.9", now, true));
}

// Names the database takes as one account count as one: case and surrounding blanks.
TEST(LoginThrottle, SpellingsOfOneAccountShareItsCount) {
    LoginThrottle t(SmallPolicy());
    const auto now = Clock::now();
    int checked = 0;
    for (const char* user : {"admin", "ADMIN", " admin", "admin ", "Admin\t", "aDmIn"})
        if (Try(t, user, "10.0.0.1", now, false)) ++checked;
    EXPECT_EQ(checked, SmallPolicy().freePerPair);
}

// No attempt is refused for good: each wait is twice the one before, up to the ceiling, and the
// counts end after a quiet window.
TEST(LoginThrottle, WaitsGrowAndEnd) {
    const auto policy = SmallPolicy();
    LoginThrottle t(policy);
    auto now = Clock::now();
    for (int i = 0; i < policy.freePerPair; ++i) ASSERT_TRUE(Try(t, "admin", "a", now, false));
    std::vector<Clock::duration> waits;
    for (int i = 0; i < 6; ++i) {
        auto refused = t.Begin("admin", "a", now);
        ASSERT_FALSE(refused.allowed);
        waits.push_back(refused.retryAfter);
        now += refused.retryAfter;
        ASSERT_TRUE(Try(t, "admin", "a", now, false)) << "attempt " << i << " after its wait";
    }
    const std::vector<Clock::duration> expected = {1s, 2s, 4s, 8s, 8s, 8s};
    EXPECT_EQ(waits, expected);
    EXPECT_FALSE(t.Begin("admin", "a", now + 7s).allowed);
    EXPECT_TRUE(Try(t, "admin", "a", now + policy.quietWindow + 1s, false));
}

// Guessing many accounts from one address slows that address, and guessing one account from
// many addresses slows that account; others go on.
TEST(LoginThrottle, AccountsAndAddressesAreCountedAcrossEachOther) {
    const auto policy = SmallPolicy();
    LoginThrottle spray(policy);
    const auto now = Clock::now();
    int checked = 0;
    for (int i = 0; i < 40; ++i)
        if (Try(spray, "user" + std::to_string(i), "10.0.0.1", now, false)) ++checked;
    EXPECT_EQ(checked, policy.freePerAddress);
    EXPECT_TRUE(Try(spray, "user0", "10.0.0.2", now, true));

    LoginThrottle distributed(policy);
    checked = 0;
    for (int i = 0; i < 40; ++i)
        if (Try(distributed, "admin", "10.0.1." + std::to_string(i), now, false)) ++checked;
    EXPECT_EQ(checked, policy.freePerAccount);
    EXPECT_TRUE(Try(distributed, "clerk", "10.0.1.1", now, true));
    // The account's own user waits too, but only for a while.
    auto owner = distributed.Begin("admin", "10.0.2.1", now);
    EXPECT_FALSE(owner.allowed);
    EXPECT_LE(owner.retryAfter, policy.maxDelay);
    EXPECT_TRUE(Try(distributed, "admin", "10.0.2.1", now + owner.retryAfter, true));
}

// Attempts are counted when they begin, so parallel guesses cannot all pass before one fails.
TEST(LoginThrottle, ParallelGuessesAreCountedBeforeTheyAreChecked) {
    const auto policy = SmallPolicy();
    LoginThrottle t(policy);
    std::atomic<int> checked{0};
    std::vector<std::thread> guessers;
    const auto now = Clock::now();
    for (int i = 0; i < 40; ++i)
        guessers.emplace_back([&] {
            auto ticket = t.Begin("admin", "10.0.0.1", now);
            if (!ticket.allowed) return;
            ++checked;
            std::this_thread::sleep_for(20ms);  // the password check
            t.Finish(ticket, false);
        });
    for (auto& g : guessers) g.join();
    EXPECT_EQ(checked, policy.freePerPair);
}

// Many logins to one account at once (a shared account, a room of clients starting together)
// wait for each other past the free ones instead of being refused.
TEST(LoginThrottle, ParallelLoginsThatSucceedAreNotRefused) {
    LoginThrottle t(SmallPolicy());
    std::atomic<int> allowed{0};
    std::vector<std::thread> clients;
    const auto now = Clock::now();
    for (int i = 0; i < 20; ++i)
        clients.emplace_back([&] {
            auto ticket = t.Begin("kiosk", "10.0.0.1", now);
            if (!ticket.allowed) return;
            ++allowed;
            std::this_thread::sleep_for(10ms);
            t.Finish(ticket, true);
        });
    for (auto& c : clients) c.join();
    EXPECT_EQ(allowed, 20);
}

}  // namespace
}  // namespace tv
