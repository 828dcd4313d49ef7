/*
 * Tests client data set indexes over five MakeItems rows whose QTY values and mixed-case names
 * produce ties. Covered are named indexes with descending and case-insensitive options, ad-hoc
 * orders by field names, keeping the current record across index switches and edits, and Locate
 * with and without index support. It also covers refusing unknown or duplicate names. A randomized
 * test checks that sorting a loaded data set and placing rows one by one into an active index give
 * the same order. Column reads an order and then returns to the record it started on.
 */
#include "platform/data/IndexDefs.h"

#include <gtest/gtest.h>

#include "DataTestUtil.h"

namespace tv {
namespace {

using test::Column;
using Codes = std::vector<std::string>;

class IndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Ties on QTY keep their load order; names differ in case only for "b"/"B".
        test::MakeItems(cds, {{"R1", "b", 2, 1.0},
                              {"R2", "A", 1, 2.0},
                              {"R3", "B", 2, 3.0},
                              {"R4", "c", 1, 4.0},
                              {"R5", "a", 2, 5.0}});
    }
    TClientDataSet cds{"cds"};
};

TEST_F(IndexTest, OrdersByDefinitionsAndFieldNames) {
    // The fourth argument lists the fields sorted descending, here QTY only, so CODE stays
    // ascending.
    cds.AddIndex("qtyDesc", "QTY;CODE", 0, "QTY");
    // ixDescending reverses every field of the index.
    cds.AddIndex("allDesc", "QTY;CODE", ixDescending);
    cds.AddIndex("nameCi", "NAME", ixCaseInsensitive);
    cds.AddIndex("nameCs", "NAME");
    struct Case {
        const char* name;  // index name, or field names after "fields:"
        Codes expected;
    };
    // nameCi ties A/a and b/B and keeps load order: R2, R5, R1, R3, R4; nameCs puts A and B before
    // a, b and c. Empty field names fall back to load order.
    const std::vector<Case> cases = {
        {"fields:QTY", {"R2", "R4", "R1", "R3", "R5"}},  // stable: ties in load order
        {"qtyDesc", {"R1", "R3", "R5", "R2", "R4"}},     // QTY descending, CODE ascending
        {"allDesc", {"R5", "R3", "R1", "R4", "R2"}},
        {"nameCi", {"R2", "R5", "R1", "R3", "R4"}},
        {"nameCs", {"R2", "R3", "R5", "R1", "R4"}},      // upper case sorts first by byte
        {"fields:", {"R1", "R2", "R3", "R4", "R5"}},
    };
    for (const Case& c : cases) {
        std::string n = c.name;
        // Names starting with "fields:" set IndexFieldNames from the rest; any other name selects
        // a named index.
        if (n.rfind("fields:", 0) == 0) cds.SetIndexFieldNames(n.substr(7));
        else cds.SetIndexName(n);
        EXPECT_EQ(Column(cds, "CODE"), c.expected) << c.name;
    }
}

TEST_F(IndexTest, SwitchingKeepsTheCurrentRecord) {
    cds.Locate("CODE", "R3");
    cds.SetIndexFieldNames("PRICE");
    EXPECT_EQ(cds.FieldByName("CODE").AsString(), "R3");
    cds.AddIndex("desc", "PRICE", ixDescending);
    cds.SetIndexName("desc");
    EXPECT_EQ(cds.FieldByName("CODE").AsString(), "R3");
    // In descending price order R3 (price 3.0) is third of five.
    EXPECT_EQ(cds.RecNo(), 3);
    ASSERT_NE(cds.IndexFields(0), nullptr);
    EXPECT_EQ(cds.IndexFields(0)->FieldName(), "PRICE");
    EXPECT_EQ(cds.IndexFieldCount(), 1);
}

TEST_F(IndexTest, ChangesTakeTheirPlaceInTheOrder) {
    cds.AddIndex("desc", "PRICE", ixDescending);
    cds.SetIndexName("desc");
    cds.AppendRecord({"R6", "x", 0, 3.5});
    // R6 at price 3.5 goes between R4 (4.0) and R3 (3.0).
    EXPECT_EQ(Column(cds, "CODE"), (Codes{"R5", "R4", "R6", "R3", "R2", "R1"}));
    EXPECT_EQ(cds.FieldByName("CODE").AsString(), "R6");  // stays on the posted record
    cds.Locate("CODE", "R1");
    cds.Edit();
    cds.FieldByName("PRICE").SetAsFloat(9);
    cds.Post();
    // Raising R1 to price 9 moves it to the top, and the cursor follows it to record 1.
    EXPECT_EQ(cds.RecNo(), 1);
    EXPECT_EQ(Column(cds, "CODE"), (Codes{"R1", "R5", "R4", "R6", "R3", "R2"}));
}

TEST_F(IndexTest, LocateThroughAnIndexFindsWhatAScanFinds) {
    // Duplicated keys: both paths must land on the first record in index order.
    for (const char* order : {"", "QTY", "QTY;CODE"}) {
        cds.SetIndexFieldNames(order);
        // Start from the last row so a hit cannot come from staying on the current record.
        cds.Last();
        ASSERT_TRUE(cds.Locate("QTY", 2)) << order;
        const std::string viaIndex = cds.FieldByName("CODE").AsString();
        std::string viaScan;
        for (cds.First(); !cds.Eof(); cds.Next())
            if (cds.FieldByName("QTY").AsInteger() == 2) {
                viaScan = cds.FieldByName("CODE").AsString();
                break;
            }
        EXPECT_EQ(viaIndex, viaScan) << order;
        // No row has QTY 3, with or without an index.
        EXPECT_FALSE(cds.Locate("QTY", 3)) << order;
    }
    cds.AddIndex("nameCi", "NAME", ixCaseInsensitive);
    cds.SetIndexName("nameCi");
    // A case-insensitive search for "C" finds "c" in R4.
    EXPECT_TRUE(cds.Locate("NAME", "C", loCaseInsensitive));
    EXPECT_EQ(cds.FieldByName("CODE").AsString(), "R4");
    EXPECT_FALSE(cds.Locate("NAME", "C"));  // case-sensitive search does not trust the index
}

// Sorting a loaded data set and placing records one by one into a live index must agree,
// whatever the values: long texts sharing a prefix, zero bytes, case, signs, nulls.
TEST(IndexOrder, SortingAndPlacingAgree) {
    const std::vector<Variant> texts = {Variant::Null(), Variant(""), Variant("ab"), Variant(std::string("ab\0", 3)),
                                        Variant("abcdefgh"), Variant("abcdefghi"), Variant("abcdefghZ"),
                                        Variant("ABCDEFGHi"), Variant("abcdefgh\xff"), Variant("\xb0\xa1")};
    const std::vector<Variant> numbers = {Variant::Null(), Variant(0.0), Variant(-0.0), Variant(-1.5), Variant(2.0),
                                          Variant(1e300), Variant(-1e-300)};
    const std::vector<Variant> ints = {Variant::Null(), Variant(0LL), Variant(-1LL), Variant(INT64_MIN),
                                       Variant(INT64_MAX), Variant(7LL)};
    std::vector<std::vector<Variant>> rows;
    // A fixed seed with a linear congruential step makes the 300 rows the same on every run.
    unsigned seed = 1;
    auto pick = [&](const std::vector<Variant>& from) {
        seed = seed * 1103515245u + 12345u;
        return from[(seed >> 16) % from.size()];
    };
    // N holds the row number, so comparing the N columns compares the two orders exactly.
    for (int i = 0; i < 300; ++i) rows.push_back({pick(texts), pick(numbers), pick(ints), Variant(i)});
    for (const char* def : {"T;F;L", "T", "F;T", "L;T", "T;L;F"}) {
        for (TIndexOptions options : {0u, unsigned(ixDescending), unsigned(ixCaseInsensitive)}) {
            auto make = [&](TClientDataSet& cds) {
                cds.FieldDefs().Add("T", ftString, 20);
                cds.FieldDefs().Add("F", ftFloat);
                cds.FieldDefs().Add("L", ftLargeint);
                cds.FieldDefs().Add("N", ftInteger);
                // Both data sets get the same index: fields from def, the options, and F as the
                // descending field.
                cds.AddIndex("ix", def, options, "F");
            };
            TClientDataSet sorted, placed;
            make(sorted);
            sorted.CreateDataSet();
            for (const auto& r : rows) sorted.AppendRecord(r);
            // sorted gets the index after loading; placed gets it before loading, so each append
            // is placed into the live index.
            sorted.SetIndexName("ix");
            make(placed);
            placed.CreateDataSet();
            placed.SetIndexName("ix");
            for (const auto& r : rows) placed.AppendRecord(r);
            EXPECT_EQ(Column(sorted, "N"), Column(placed, "N")) << def << " options " << options;
        }
    }
}

TEST_F(IndexTest, UnknownNamesAreRefused) {
    EXPECT_THROW(cds.SetIndexName("nope"), EDatabaseError);
    EXPECT_THROW(cds.SetIndexFieldNames("NOPE"), EDatabaseError);
    cds.AddIndex("i", "QTY");
    // Index names match without regard to case, so "I" duplicates "i".
    EXPECT_THROW(cds.AddIndex("I", "CODE"), EDatabaseError);
    cds.SetIndexName("i");
    // Deleting the current index clears IndexName and returns to load order.
    cds.DeleteIndex("i");
    EXPECT_EQ(cds.IndexName(), "");
    EXPECT_EQ(Column(cds, "CODE"), (Codes{"R1", "R2", "R3", "R4", "R5"}));
    EXPECT_TRUE(cds.GetIndexNames().empty());
}

}  // namespace
}  // namespace tv
