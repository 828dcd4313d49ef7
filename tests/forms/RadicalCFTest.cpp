// The root document form's rules that need no window: the user's rights from the power record,
// the program identifier from the module's file, the help key; and the browse form's field
// specs and user options.

#include <gtest/gtest.h>

#include "forms/BaseCF.h"
#include "forms/RadicalCF.h"

namespace tv {
namespace {

// Lists the set positions among the first 64 in ascending order, so a rights set can be compared
// with a sorted vector such as the ones Range builds.
std::vector<int> Members(const TUserRights& r) {
    std::vector<int> out;
    for (int i = 0; i < 64; ++i)
        if (r.test(i)) out.push_back(i);
    return out;
}

// Builds from..to inclusive plus the extra values, sorted to match Members; Range(0, 2, {5}) gives
// {0, 1, 2, 5}. Duplicates are kept, so the extras must not overlap the span.
std::vector<int> Range(int from, int to, std::vector<int> more = {}) {
    std::vector<int> out;
    for (int i = from; i <= to; ++i) out.push_back(i);
    out.insert(out.end(), more.begin(), more.end());
    std::sort(out.begin(), out.end());
    return out;
}

// Each case gives a power string, the rights it must yield and whether it counts as empty. A blank
// or all-space string yields 15..29 and sets the empty flag; every non-empty case here yields
// 0..14 plus what its later elements add.
TEST(RadicalCFTest, PowerDataGivesTheRightsSet) {
    struct Case {
        std::string power;
        std::vector<int> rights;
        bool empty;
    };
    for (const Case& c : std::vector<Case>{
             {"A,Y,n,XYYNNNRYYNNN,N,NNNNNNN", Range(0, 14, {30, 33, 34, 36, 37, 38, 39}), false},
             {"", Range(15, 29), true},
             {"  ", Range(15, 29), true},
             // Missing elements add nothing.
             {"A,y", Range(0, 14, {30, 37}), false},
             {"A,N,Y,NYYYYYYYYYYY", Range(0, 14, {31, 32, 33, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45}), false},
             {"A,N,N,NNNNNNRRNNNN,YYYYYYY,YYYYYYY", Range(0, 14, Range(46, 59, {34, 35, 37})), false},
             // Only "Y" counts in the character positions; a short element stops early.
             {"A,N,N,NyY,yNNNNNY", Range(0, 14, {37, 39, 52}), false}}) {
        // Starts false, so a case expecting true passes only if ParsePowerData sets the flag.
        bool empty = false;
        EXPECT_EQ(Members(ParsePowerData(c.power, empty)), c.rights) << c.power;
        EXPECT_EQ(empty, c.empty) << c.power;
    }
}

// Expected ids drop the directory, a leading "lib", a trailing "C" and any extension or version
// suffix (".so.9"). An empty path gives an empty id and help key.
TEST(RadicalCFTest, ProgramIdentifierAndHelpKeyFromTheModuleFile) {
    struct Case {
        std::string path, id, help;
    };
    for (const Case& c : std::vector<Case>{{"C:\\Tarvo\\C_PKG\\RVMI32C.dll", "RVMI32", "1132"},
                                           {"/opt/tarvo/lib/libRVMI32C.so", "RVMI32", "1132"},
                                           {"PRG01X.dll", "PRG01", ""},
                                           {"/x/libEQTA05C.so.9", "EQTA05", "6405"},
                                           {"/x/libEQTQ17.so", "EQTQ17", "1417"},
                                           {"/x/ABCM9.so", "ABCM9", "84M9"},
                                           {"", "", ""}}) {
        EXPECT_EQ(ProgramIDFromPath(c.path), c.id) << c.path;
        // The help key is taken from the expected id, so a wrong id fails only its own check.
        EXPECT_EQ(HelpKeyOf(c.id), c.help) << c.id;
    }
}

// Per the cases, data set names match whatever their case, spaces and empty items are dropped, a
// repeated field is dropped whatever its case, and entries missing a data set or fields ("x:",
// ":TK001", "cdsBody1:") add nothing.
TEST(RadicalCFTest, RequiredFieldSpecsMergeByDataSet) {
    struct Case {
        std::string current, added, merged;
    };
    for (const Case& c : std::vector<Case>{
             {"cdsMain:TK003", "CdsMain:TK003, TK010", "CdsMain:TK003,TK010"},
             {"", " cdsMain : TK009 ,, ", "cdsMain:TK009"},
             {"cdsBody1:TL004;cdsMain:TK003", "cdsMain:TK010;cdsBody1:", "cdsBody1:TL004;cdsMain:TK003,TK010"},
             {"cdsMain:TK003,tk003", "x:;:TK001", "cdsMain:TK003"}}) {
        EXPECT_EQ(MergeFieldSpecs(c.current, c.added), c.merged) << c.current << " + " << c.added;
    }
    // The data set is found whatever its case; one not listed gives an empty string.
    EXPECT_EQ(FieldSpecFields("cdsBody1:TL004;cdsMain:TK003,TK010", "CDSMAIN"), "TK003,TK010");
    EXPECT_EQ(FieldSpecFields("cdsMain:TK003", "cdsBody1"), "");
}

// Only the exact text "True" reads as true, and a present but empty element reads as false. A
// missing element, cut-off XML or empty text gives the default.
TEST(RadicalCFTest, UserOptionsReadTheirElementOrTheDefault) {
    struct Case {
        std::string xml;
        bool defaultValue, result;
    };
    for (const Case& c : std::vector<Case>{{"<S><IsKeepOnAdd>True</IsKeepOnAdd></S>", false, true},
                                           {"<S><IsKeepOnAdd>true</IsKeepOnAdd></S>", true, false},
                                           {"<S><IsKeepOnAdd/></S>", true, false},
                                           {"<S><Other>True</Other></S>", false, false},
                                           {"<S><Other>True</Other></S>", true, true},
                                           {"<S><IsKeepOnAdd>True", true, true},
                                           {"", true, true}}) {
        EXPECT_EQ(UserOptionFromXml(c.xml, "IsKeepOnAdd", c.defaultValue), c.result) << c.xml;
    }
}

}  // namespace
}  // namespace tv
