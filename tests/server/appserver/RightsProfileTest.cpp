#include "appserver/RightsProfile.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

TEST(RightsProfileTest, DocumentRightsAndRightsPerRecord) {
    // Element 2 "Y": rights per record. Element 3: 2 edit, 3 delete, 4 approve, 5 cancel, 9 add, 12 void. Elements 4/5: the same
    // rights on the group's and on other groups' records (1 query ... 7 void).
    const char* own = "A,N,N,YYYYYNNNYNNY,NNNNNNN,NNNNNNN";
    const char* perRecord = "A,N,Y,YYYYYNNNYNNY,YYNNNNN,YNNNNNY";
    struct Case {
        const char* power;
        RecordRight right;
        const char *creator, *group;
        bool expected;
    } cases[] = {
        {own, RecordRight::Edit, "someone", "X", true},          // no rights per record: every record
        {own, RecordRight::Void, "", "", true},
        {"A,N,N,NNNNNNNNNNNN,YYYYYYY,YYYYYYY", RecordRight::Edit, "me", "G", false},
        {perRecord, RecordRight::Edit, "me", "X", true},          // own record
        {perRecord, RecordRight::Edit, "", "X", false},           // no creator: nobody's own record
        {perRecord, RecordRight::Edit, "", "G1", true},           // ... but the group's
        {perRecord, RecordRight::Delete, "", "G1", false},
        {perRecord, RecordRight::Void, "", "", true},             // ... or another group's
        {perRecord, RecordRight::Delete, "", "", false},
        {perRecord, RecordRight::Edit, "other", "G1", true},      // group: element 4 position 2
        {perRecord, RecordRight::Delete, "other", "G1", false},
        {perRecord, RecordRight::Edit, "other", "X", false},      // other groups: element 5 position 2
        {perRecord, RecordRight::Void, "other", "X", true},       // element 5 position 7
        {perRecord, RecordRight::Query, "other", "X", true},
        {"A,N,Y,YYYYYNNNYNNY,NNNNNNN,NNNNNNN", RecordRight::Query, "other", "G1", false},
        {"", RecordRight::Query, "me", "G1", false},              // no power record: nothing
    };
    for (const Case& c : cases) {
        RightsProfile r = RightsProfile::Parse(c.power, "'G1',\"G2\"", "me");
        EXPECT_EQ(r.May(c.right, c.creator, c.group), c.expected)
            << c.power << " right " << static_cast<int>(c.right) << " on " << c.creator << "/" << c.group;
    }
    EXPECT_TRUE(RightsProfile::Parse(own, "", "me").MayAdd());
    EXPECT_FALSE(RightsProfile::Parse("A,N,N,YYYYYNNNNNNY,NNNNNNN,NNNNNNN", "", "me").MayAdd());
    EXPECT_FALSE(RightsProfile::Parse("", "", "me").MayAdd());
}

TEST(RightsProfileTest, QueryFilterNamesOnlyWhatTheUserMaySee) {
    SqlParams params;
    EXPECT_EQ(RightsProfile::Parse("A,N,N,Y,N,N", "", "me").QueryFilter("T", params), "1=1");
    EXPECT_EQ(RightsProfile::Parse("A,N,Y,Y,N,Y", "", "me").QueryFilter("T", params), "1=1");
    EXPECT_EQ(RightsProfile::Parse("", "", "me").QueryFilter("T", params), "1=0");
    EXPECT_TRUE(params.empty());
    EXPECT_EQ(RightsProfile::Parse("A,N,Y,Y,Y,N", "'G1','G2'", "me").QueryFilter("T", params),
              "(T.CREATOR = ? OR T.USR_GROUP IN (?,?))");
    ASSERT_EQ(params.size(), 3u);
    EXPECT_EQ(params[0].AsString(), "me");
    EXPECT_EQ(params[2].AsString(), "G2");
}

}  // namespace
}  // namespace tv
