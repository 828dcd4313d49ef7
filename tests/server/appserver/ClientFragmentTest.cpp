#include "appserver/ClientFragment.h"

#include <gtest/gtest.h>

#include "services/ServerSession.h"
#include "platform/variant/Variant.h"

namespace tv {
namespace {

TEST(ClientFragmentTest, OnlyClosedExpressionsPass) {
    struct Case {
        const char* fragment;
        bool accepted;
    } cases[] = {
        {"EQTTK.TK001 = 'R501'", true},
        {"(a = 1) and ((b = 2) or (c = 3))", true},
        {"EQTTK.TK009 = 'a ) b ( c ; d'", true},             // inside a literal
        {"EQTTK.TK009 = 'it''s'", true},
        {"a = 1 -- trailing comment ; ) (", true},           // a comment ends at the line the server adds
        {"a = 1 /* closed ) */", true},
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
        if (c.accepted) EXPECT_NO_THROW(CheckedFragment(c.fragment, "Condition")) << c.fragment;
        else EXPECT_THROW(CheckedFragment(c.fragment, "Condition"), EServerError) << c.fragment;
    }
}

TEST(ClientFragmentTest, TheFormsDialectIsTranslated) {
    EXPECT_EQ(CheckedFragment("SUBSTRING(EQTTK.TK003,1,6) = '202401'", "Condition"), "SUBSTR(EQTTK.TK003,1,6) = '202401'");
    EXPECT_EQ(CheckedFragment("ISNULL(TK009,'') <> ''", "Condition"), "COALESCE(TK009,'') <> ''");
}

TEST(ClientFragmentTest, ConditionRequestsReadThePairAndAll) {
    std::string condition = "x", order = "y";
    ReadConditionRequest(Variant::ArrayOf({Variant("All"), Variant("")}), condition, order);
    EXPECT_EQ(condition, "");
    EXPECT_EQ(order, "");
    ReadConditionRequest(Variant::ArrayOf({Variant("TK001 = 'A'"), Variant("TK002 desc")}), condition, order);
    EXPECT_EQ(condition, "TK001 = 'A'");
    EXPECT_EQ(order, "TK002 desc");
    ReadConditionRequest(Variant("TK001 = 'B'"), condition, order);
    EXPECT_EQ(condition, "TK001 = 'B'");
    EXPECT_EQ(order, "");
    EXPECT_THROW(ReadConditionRequest(Variant::ArrayOf({Variant("1=1"), Variant("TK001) x (")}), condition, order),
                 EServerError);
}

}  // namespace
}  // namespace tv
