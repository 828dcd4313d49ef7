#include "platform/automation/AfterAnswer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace tv {
namespace {

// Without a scope nothing is kept; with one, the work runs in order when the scope runs it, a
// failing piece does not stop the rest, and work posted while it runs (there is no answer left
// to wait for) or after the scope is gone is not kept.
TEST(AfterAnswer, WorkRunsOnceAfterTheAnswerAndOnlyWhereAScopeCollects) {
    std::string ran;
    EXPECT_FALSE(AfterAnswer::Post([&] { ran += "lost"; }));
    {
        AfterAnswer::Scope after;
        EXPECT_TRUE(AfterAnswer::Post([&] { ran += "a"; }));
        EXPECT_TRUE(AfterAnswer::Post([] { throw std::runtime_error("the database went away"); }));
        EXPECT_TRUE(AfterAnswer::Post([&] {
            ran += "b";
            EXPECT_FALSE(AfterAnswer::Post([&] { ran += "nested"; }));
        }));
        EXPECT_EQ(ran, "");
        after.Run();
        EXPECT_EQ(ran, "ab");
        after.Run();  // nothing twice
        EXPECT_EQ(ran, "ab");
        EXPECT_TRUE(AfterAnswer::Post([&] { ran += "c"; }));  // the scope collects again for the next call
        after.Run();
    }
    EXPECT_EQ(ran, "abc");
    EXPECT_FALSE(AfterAnswer::Post([&] { ran += "lost"; }));
}

}  // namespace
}  // namespace tv
