#include "appserver/ClientFragment.h"

#include <gtest/gtest.h>

#include "services/ServerSession.h"
#include "storage/Storage.h"
#include "platform/text/CodePage.h"
#include "platform/variant/Variant.h"

namespace tv {
namespace {

TEST(ClientFragmentTest, OnlyClosedExpressionsPass) {
    struct Case {
        std::string fragment;
        bool accepted;
    } cases[] = {
        {"EQTTK.TK001 = 'R501'", true},
        {"(a = 1) and ((b = 2) or (c = 3))", true},
        {"EQTTK.TK009 = 'a ) b ( c ; d'", true},             // inside a literal
        {"EQTTK.TK009 = 'it''s'", true},
        {"[a]]b] = 1", true},                                // a doubled ] inside a bracketed name
        {"x.\"a\"\"b\" = 1", true},
        {"a = 1 -- trailing comment ; ) (", false},          // comments: the back ends end them differently
        {"a = 1 /* closed ) */", false},
        {"a = 1 /* /* */ ) OR 1=1 OR ( */", false},            // nested on PostgreSQL only
        {"a = 1 --\r) OR 1=1 OR (\n", false},                // PostgreSQL ends the comment at \r
        {"`(` ) OR 1=1 OR ( `)`", false},                     // a quoted name on SQLite only
        {"a = `x`", false},
        {"$a(() OR 1=1", false},                              // a variable on SQLite
        {"a = @x", false},
        {"a = #x", false},
        {"a::text = 'x'", false},
        {"a = E'\\'' OR 1=1 OR ''", false},                   // escapes on PostgreSQL
        {"a = $1", false},
        {"a = $$x$$", false},                                 // a dollar quote
        {"a = 1 \\ 2", false},
        {std::string("a = 1\0) OR (1=1", 15), false},
        {"a = 1\x01", false},
        {"a = 1) or (1 = 1", false},
        {")(", false},
        {"((a = 1)", false},
        {"a = 1; DROP TABLE EQTTK", false},
        {"a = 'open", false},
        {"a = \"open", false},
        {"a = [open", false},
        {"a = 1 /* open", false},
        {"a = ?", false},
        {"a = :name", false},
    };
    for (const Case& c : cases) {
        if (c.accepted) EXPECT_NO_THROW(CheckedFragment(c.fragment, "Condition", kUtf8CodePage)) << c.fragment;
        else EXPECT_THROW(CheckedFragment(c.fragment, "Condition", kUtf8CodePage), EServerError) << c.fragment;
    }
}

TEST(ClientFragmentTest, TheFormsDialectIsTranslated) {
    EXPECT_EQ(CheckedFragment("SUBSTRING(EQTTK.TK003,1,6) = '202401'", "Condition", 936), "SUBSTR(EQTTK.TK003,1,6) = '202401'");
    EXPECT_EQ(CheckedFragment("ISNULL(TK009,'') <> ''", "Condition", 936), "COALESCE(TK009,'') <> ''");
    EXPECT_EQ(CheckedFragment("[TK009] = N'x'", "Condition", 936), "\"TK009\" = 'x'");
}

// In code page 936 the second byte of a character may be "[", "]", "`" or "\\": the check reads
// the characters, not the bytes, and hands back the same bytes.
TEST(ClientFragmentTest, SecondBytesOfCodePageCharactersAreNotSyntax) {
    const std::string bracket = FromUtf8("乕", 936), close = FromUtf8("乚", 936), tick = FromUtf8("乣", 936);
    ASSERT_EQ(bracket, "\x81[");
    const std::string names[] = {"TK009 = '" + bracket + ")'", "TK009 = " + bracket + " OR (" + close + ")",
                                 tick + " = " + tick, "TK009 LIKE '%" + FromUtf8("乗", 936) + "%'"};
    for (const auto& n : names) EXPECT_EQ(CheckedFragment(n, "Condition", 936), n) << ToUtf8(n, 936);
    // Seen as bytes, this would be one bracketed name hiding the parentheses.
    EXPECT_THROW(CheckedFragment("TK009 = " + bracket + ") OR 1=1 OR (" + close, "Condition", 936), EServerError);
    EXPECT_THROW(CheckedFragment("TK009 = '\x81", "Condition", 936), EServerError);  // a lone first byte
}

TEST(ClientFragmentTest, ConditionRequestsReadThePairAndAll) {
    std::string condition = "x", order = "y";
    ReadConditionRequest(Variant::ArrayOf({Variant("All"), Variant("")}), 936, condition, order);
    EXPECT_EQ(condition, "");
    EXPECT_EQ(order, "");
    ReadConditionRequest(Variant::ArrayOf({Variant("TK001 = 'A'"), Variant("TK002 desc")}), 936, condition, order);
    EXPECT_EQ(condition, "TK001 = 'A'");
    EXPECT_EQ(order, "TK002 desc");
    ReadConditionRequest(Variant("TK001 = 'B'"), 936, condition, order);
    EXPECT_EQ(condition, "TK001 = 'B'");
    EXPECT_EQ(order, "");
    EXPECT_THROW(ReadConditionRequest(Variant::ArrayOf({Variant("1=1"), Variant("TK001) x (")}), 936, condition, order),
                 EServerError);
}

}  // namespace
}  // namespace tv
