/*
 * Exercises TClientDataSet, an in-memory data set, on a fixture of three records. The tests cover
 * cursor movement with Bof and Eof, and the order of Before and After events for each operation.
 * They also cover Abort in handlers, required fields, where inserts land, Modified, Locate and
 * Lookup, bookmarks across re-sorting, cloned cursors that share records and change log,
 * calculated and lookup fields, and aggregates.
 */
#include "platform/data/ClientDataSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DataTestUtil.h"
#include "platform/data/AggregateField.h"

namespace tv {
namespace {

using test::Column;
using test::MakeItems;

class ClientDataSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fields are CODE, NAME, QTY and PRICE, as the tests read them, and the records are A01,
        // B02 and C03 in that order. The cursor starts on A01.
        MakeItems(cds, {{"A01", "apple", 3, 1.5}, {"B02", "Banana", 1, 0.25}, {"C03", "cherry", 7, 9.0}});
    }
    // Records every data-set event by name.
    void Trace() {
        // Each event that EventNames lists gets a handler appending its name, so a test sees the
        // full firing sequence.
        for (const std::string& name : TDataSet::EventNames())
            *cds.EventByName(name) = [this, name](TDataSet&) { events.push_back(name); };
    }
    TClientDataSet cds{"cdsItems"};
    std::vector<std::string> events;
};

TEST_F(ClientDataSetTest, NavigationSetsBofEofAndRecNo) {
    EXPECT_TRUE(cds.Bof());
    EXPECT_FALSE(cds.Eof());
    EXPECT_EQ(cds.RecNo(), 1);
    cds.Next();
    cds.Next();
    EXPECT_EQ(cds.FieldByName("CODE").AsString(), "C03");
    EXPECT_FALSE(cds.Eof());
    // Next on the last record does not move; it sets Eof and RecNo stays 3.
    cds.Next();  // at the last record: stays, Eof becomes true
    EXPECT_TRUE(cds.Eof());
    EXPECT_EQ(cds.RecNo(), 3);
    // MoveBy returns how far it actually moved. From record 3, -2 reaches record 1; the next -1
    // cannot move, so it returns 0 and sets Bof.
    EXPECT_EQ(cds.MoveBy(-2), -2);
    EXPECT_EQ(cds.FieldByName("CODE").AsString(), "A01");
    EXPECT_EQ(cds.MoveBy(-1), 0);
    EXPECT_TRUE(cds.Bof());
    cds.SetRecNo(2);
    EXPECT_EQ(cds.FieldByName("NAME").AsString(), "Banana");
    cds.Last();
    EXPECT_TRUE(cds.Eof());
    EXPECT_EQ(cds.RecordCount(), 3);
}

TEST_F(ClientDataSetTest, EventOrderOfEachOperation) {
    Trace();
    struct Case {
        const char* what;
        std::function<void(TClientDataSet&)> run;
        std::vector<std::string> expected;
    };
    // The cases share one data set and run in order, each relying on the state the previous one
    // left. Edit leaves dsEdit for post, append leaves an insert for cancel, and close comes last.
    // Append scrolls because it moves to a new record at the end.
    const std::vector<Case> cases = {
        {"next", [](TClientDataSet& d) { d.Next(); }, {"BeforeScroll", "AfterScroll"}},
        {"edit", [](TClientDataSet& d) { d.Edit(); }, {"BeforeEdit", "AfterEdit"}},
        {"post", [](TClientDataSet& d) { d.FieldByName("QTY").SetAsInteger(5); d.Post(); },
         {"BeforePost", "AfterPost"}},
        {"append", [](TClientDataSet& d) { d.Append(); },
         {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}},
        {"cancel", [](TClientDataSet& d) { d.Cancel(); }, {"BeforeCancel", "AfterCancel"}},
        {"delete", [](TClientDataSet& d) { d.Delete(); },
         {"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}},
        {"scroll while editing posts first",
         [](TClientDataSet& d) { d.Edit(); d.FieldByName("QTY").SetAsInteger(9); d.First(); },
         {"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"}},
        {"close", [](TClientDataSet& d) { d.Close(); }, {"BeforeClose", "AfterClose"}},
    };
    for (const Case& c : cases) {
        events.clear();
        c.run(cds);
        EXPECT_EQ(events, c.expected) << c.what;
    }
}

TEST_F(ClientDataSetTest, SilentAbortInBeforeHandlersLeavesStateUnchanged) {
    struct Case {
        const char* what;
        TDataSet::TDataSetNotifyEvent TDataSet::*event;
        std::function<void(TClientDataSet&)> prepare, run;
        TDataSetState state;
    };
    const std::vector<Case> cases = {
        {"edit", &TDataSet::BeforeEdit, [](auto&) {}, [](auto& d) { d.Edit(); }, dsBrowse},
        {"insert", &TDataSet::BeforeInsert, [](auto&) {}, [](auto& d) { d.Insert(); }, dsBrowse},
        {"post", &TDataSet::BeforePost, [](auto& d) { d.Edit(); d.FieldByName("QTY").SetAsInteger(4); },
         [](auto& d) { d.Post(); }, dsEdit},
        {"delete", &TDataSet::BeforeDelete, [](auto&) {}, [](auto& d) { d.Delete(); }, dsBrowse},
        {"cancel", &TDataSet::BeforeCancel, [](auto& d) { d.Edit(); }, [](auto& d) { d.Cancel(); }, dsEdit},
    };
    // The Before handler calls Abort, so EAbort propagates and the state and record count stay
    // unchanged. For post and cancel that means still dsEdit. Clearing the handler and calling
    // Cancel resets the data set for the next case.
    for (const Case& c : cases) {
        c.prepare(cds);
        const int count = cds.RecordCount();
        cds.*c.event = [](TDataSet&) { Abort(); };
        EXPECT_THROW(c.run(cds), EAbort) << c.what;
        EXPECT_EQ(cds.State(), c.state) << c.what;
        EXPECT_EQ(cds.RecordCount(), count) << c.what;
        cds.*c.event = nullptr;
        cds.Cancel();
    }
}

TEST_F(ClientDataSetTest, AbortInNewRecordCancelsTheInsert) {
    cds.Next();
    cds.OnNewRecord = [](TDataSet&) { Abort(); };
    EXPECT_THROW(cds.Append(), EAbort);
    EXPECT_EQ(cds.State(), dsBrowse);
    EXPECT_EQ(cds.RecordCount(), 3);
    // The aborted append leaves the cursor on B02, where it stood.
    EXPECT_EQ(cds.FieldByName("CODE").AsString(), "B02");
}

TEST_F(ClientDataSetTest, RequiredFieldIsRefusedWithTheLibraryMessage) {
    cds.FieldByName("CODE").SetDisplayLabel("Item code");
    cds.Append();
    cds.FieldByName("NAME").SetAsString("x");
    try {
        cds.Post();
        FAIL() << "posted without a required value";
    } catch (const EDatabaseError& e) {
        // The message uses the display label rather than the field name. The state stays dsInsert
        // so the record can be completed.
        EXPECT_STREQ(e.what(), "Field 'Item code' must have a value");
    }
    EXPECT_EQ(cds.State(), dsInsert);
    // BeforePost may still fill it: the check runs after BeforePost.
    cds.BeforePost = [](TDataSet& d) { d.FieldByName("CODE").SetAsString("Z99"); };
    cds.Post();
    EXPECT_EQ(cds.RecordCount(), 4);
}

TEST_F(ClientDataSetTest, InsertGoesBeforeTheCurrentRecordAppendAtTheEnd) {
    cds.Next();
    // InsertRecord on B02 puts I00 before it, which becomes RecNo 2. AppendRecord always adds at
    // the end.
    cds.InsertRecord({"I00", "inserted"});
    EXPECT_EQ(cds.RecNo(), 2);
    cds.AppendRecord({"Z00", "appended"});
    EXPECT_EQ(Column(cds, "CODE"), (std::vector<std::string>{"A01", "I00", "B02", "C03", "Z00"}));
    // Cancelling an insert returns to where the cursor stood.
    cds.SetRecNo(3);
    cds.Insert();
    cds.Cancel();
    EXPECT_EQ(cds.FieldByName("CODE").AsString(), "B02");
}

TEST_F(ClientDataSetTest, ModifiedFollowsFieldWritesNotDefaults) {
    cds.OnNewRecord = [](TDataSet& d) { d.FieldByName("QTY").SetAsInteger(1); };
    cds.Append();
    EXPECT_FALSE(cds.Modified());  // defaults from OnNewRecord do not count
    EXPECT_EQ(cds.FieldByName("QTY").AsInteger(), 1);
    cds.FieldByName("CODE").SetAsString("N1");
    EXPECT_TRUE(cds.Modified());
    cds.Post();
    EXPECT_FALSE(cds.Modified());
}

TEST_F(ClientDataSetTest, WritingOutsideEditModeIsRefused) {
    // In browse state a write throws and the stored value is unchanged.
    EXPECT_THROW(cds.FieldByName("NAME").SetAsString("x"), EDatabaseError);
    EXPECT_EQ(cds.FieldByName("NAME").AsString(), "apple");
}

TEST_F(ClientDataSetTest, EmptyDataSetRefusesDeleteAndEditBecomesInsert) {
    cds.EmptyDataSet();
    EXPECT_TRUE(cds.IsEmpty());
    EXPECT_TRUE(cds.Bof() && cds.Eof());
    EXPECT_THROW(cds.Delete(), EDatabaseError);
    // Edit on an empty data set switches to insert.
    cds.Edit();
    EXPECT_EQ(cds.State(), dsInsert);
}

TEST_F(ClientDataSetTest, LocateOptions) {
    struct Case {
        const char* fields;
        Variant keys;
        TLocateOptions options;
        const char* found;  // nullptr: not found
    };
    // Matching is exact and case-sensitive by default, and loPartialKey matches a prefix: "Ban"
    // finds Banana, "ban" needs loCaseInsensitive as well. A QTY key "7" converts to 7, while
    // "seven" just fails to match. Semicolon-separated fields take an ArrayOf key in the same
    // order.
    const std::vector<Case> cases = {
        {"CODE", Variant("B02"), 0, "B02"},
        {"CODE", Variant("b02"), 0, nullptr},
        {"CODE", Variant("b02"), loCaseInsensitive, "B02"},
        {"NAME", Variant("ban"), loPartialKey, nullptr},
        {"NAME", Variant("ban"), loPartialKey | loCaseInsensitive, "B02"},
        {"NAME", Variant("Ban"), loPartialKey, "B02"},
        {"QTY", Variant(7), 0, "C03"},
        {"QTY", Variant("7"), 0, "C03"},
        {"QTY", Variant("seven"), 0, nullptr},
        {"CODE;QTY", Variant::ArrayOf({"A01", 3}), 0, "A01"},
        {"CODE;QTY", Variant::ArrayOf({"A01", 4}), 0, nullptr},
        {"PRICE", Variant(0.25), 0, "B02"},
    };
    for (const Case& c : cases) {
        // Each case starts on the last record, so a failed Locate is visible as staying on C03.
        cds.Last();
        const bool ok = cds.Locate(c.fields, c.keys, c.options);
        EXPECT_EQ(ok, c.found != nullptr) << c.fields << " " << VarToStr(c.keys);
        const std::string want = ok ? c.found : "C03";  // a failed locate does not move
        EXPECT_EQ(cds.FieldByName("CODE").AsString(), want) << c.fields;
    }
}

TEST_F(ClientDataSetTest, LocateMatchesNullKeysAndLookupDoesNotMove) {
    // Values not given stay null, and a Null key matches the null NAME.
    cds.AppendRecord({"D04"});  // NAME null
    cds.First();
    EXPECT_TRUE(cds.Locate("NAME", Variant::Null()));
    EXPECT_EQ(cds.FieldByName("CODE").AsString(), "D04");
    cds.First();
    // A multi-field result comes back as an array in the order requested, and the cursor does not
    // move. A missing key gives Null.
    Variant v = cds.Lookup("CODE", "C03", "NAME;QTY");
    ASSERT_TRUE(v.IsArray());
    EXPECT_EQ(v[0].AsString(), "cherry");
    EXPECT_EQ(v[1].AsInteger(), 7);
    EXPECT_EQ(cds.RecNo(), 1);
    EXPECT_TRUE(cds.Lookup("CODE", "nope", "NAME").IsNull());
}

TEST_F(ClientDataSetTest, BookmarksSurviveResortingAndDeletes) {
    cds.Locate("CODE", "B02");
    TBookmark b = cds.GetBookmark();
    // Sorting by PRICE gives 0.25, 1.5, 9.0, so B02 comes first. The bookmark still finds it, now
    // at RecNo 1.
    cds.SetIndexFieldNames("PRICE");
    cds.First();
    ASSERT_TRUE(cds.BookmarkValid(b));
    cds.GotoBookmark(b);
    EXPECT_EQ(cds.FieldByName("CODE").AsString(), "B02");
    EXPECT_EQ(cds.RecNo(), 1);  // cheapest
    cds.Delete();
    // After its record is deleted the bookmark is invalid, and GotoBookmark throws.
    EXPECT_FALSE(cds.BookmarkValid(b));
    EXPECT_THROW(cds.GotoBookmark(b), EDatabaseError);
}

TEST_F(ClientDataSetTest, ClonesShareRecordsAndChangeLogWithTheirOwnPosition) {
    TClientDataSet clone("clone");
    cds.Last();
    // The false argument keeps the source's index; ResetIndex in CloneCursorTest shows true.
    clone.CloneCursor(cds, false);
    EXPECT_EQ(clone.FieldByName("CODE").AsString(), "C03");  // starts where the source stands
    clone.First();
    EXPECT_EQ(clone.FieldByName("CODE").AsString(), "A01");
    EXPECT_EQ(cds.FieldByName("CODE").AsString(), "C03");  // the source did not move

    clone.Edit();
    clone.FieldByName("NAME").SetAsString("apricot");
    clone.Post();
    cds.First();
    EXPECT_EQ(cds.FieldByName("NAME").AsString(), "apricot");
    // The clone's post is recorded in the change log it shares with cds.
    EXPECT_EQ(cds.ChangeCount(), 1);
    EXPECT_EQ(cds.UpdateStatus(), usModified);

    cds.AppendRecord({"E05", "elder"});
    EXPECT_EQ(clone.RecordCount(), 4);
    cds.Locate("CODE", "B02");
    clone.Locate("CODE", "B02");
    // Deleting through the clone removes B02 from the shared records, and cds, which stood on it,
    // moves to another record.
    clone.Delete();
    EXPECT_EQ(cds.RecordCount(), 3);
    EXPECT_NE(cds.FieldByName("CODE").AsString(), "B02");  // moved off the deleted record

    // CancelUpdates undoes the logged edit, append and delete for both cursors, restoring the
    // original three records.
    clone.CancelUpdates();
    EXPECT_EQ(Column(cds, "CODE"), (std::vector<std::string>{"A01", "B02", "C03"}));
    EXPECT_EQ(cds.ChangeCount(), 0);
}

TEST_F(ClientDataSetTest, CloneKeepsTheSourceIndexUnlessReset) {
    // Descending QTY is 7, 3, 1, which gives C03, A01, B02. The clone with reset returns to the
    // default order.
    cds.AddIndex("byQtyDesc", "QTY", ixDescending);
    cds.SetIndexName("byQtyDesc");
    TClientDataSet kept, reset;
    kept.CloneCursor(cds, false);
    reset.CloneCursor(cds, true);
    EXPECT_EQ(Column(kept, "CODE"), (std::vector<std::string>{"C03", "A01", "B02"}));
    EXPECT_EQ(Column(reset, "CODE"), (std::vector<std::string>{"A01", "B02", "C03"}));
}

TEST_F(ClientDataSetTest, CalculatedAndLookupFields) {
    TClientDataSet names("names");
    names.FieldDefs().Add("K", ftString, 6);
    names.FieldDefs().Add("LABEL", ftString, 20);
    names.CreateDataSet();
    names.AppendRecord({"A01", "first"});
    names.AppendRecord({"C03", "third"});

    TClientDataSet items("items");
    AddField(items, "CODE", ftString, 6);
    AddField(items, "QTY", ftInteger);
    AddField(items, "PRICE", ftFloat);
    // TOTAL is filled by OnCalcFields. LABEL matches CODE against names.K and shows names.LABEL;
    // only A01 and C03 have entries.
    AddField(items, "TOTAL", ftFloat, 0, fkCalculated);
    TField& label = AddField(items, "LABEL", ftString, 20, fkLookup);
    label.LookupDataSet = &names;
    label.KeyFields = "CODE";
    label.LookupKeyFields = "K";
    label.LookupResultField = "LABEL";
    // TOTAL = QTY × PRICE: 2 × 1.5 = 3.0 for A01 and 4 × 0.5 = 2.0 for B02.
    items.OnCalcFields = [](TDataSet& d) {
        d.FieldByName("TOTAL").SetAsFloat(d.FieldByName("QTY").AsInteger() * d.FieldByName("PRICE").AsFloat());
    };
    items.CreateDataSet();
    items.AppendRecord({"A01", 2, 1.5});
    items.AppendRecord({"B02", 4, 0.5});
    items.First();
    EXPECT_DOUBLE_EQ(items.FieldByName("TOTAL").AsFloat(), 3.0);
    EXPECT_EQ(items.FieldByName("LABEL").AsString(), "first");
    items.Next();
    EXPECT_DOUBLE_EQ(items.FieldByName("TOTAL").AsFloat(), 2.0);
    // B02 has no entry in names, so its lookup is null.
    EXPECT_TRUE(items.FieldByName("LABEL").IsNull());
    // Recalculated while editing, and refused outside the calculation.
    items.Edit();
    items.FieldByName("QTY").SetAsInteger(10);
    // Writing QTY during the edit recalculates at once: 10 × 0.5 = 5.0.
    EXPECT_DOUBLE_EQ(items.FieldByName("TOTAL").AsFloat(), 5.0);
    EXPECT_THROW(items.FieldByName("TOTAL").SetAsFloat(1), EDatabaseError);
    items.Cancel();
    // Reading another record without moving shows that record's calculated values.
    double other = 0;
    // The callback sees record 1, A01, with its calculated TOTAL. Afterwards the current record's
    // values (B02, 2.0) are back.
    items.ReadRecord(1, [&] { other = items.FieldByName("TOTAL").AsFloat(); });
    EXPECT_DOUBLE_EQ(other, 3.0);
    EXPECT_DOUBLE_EQ(items.FieldByName("TOTAL").AsFloat(), 2.0);
}

// SUM of nothing is Null while COUNT is 0, and COUNT skips the null QTY, giving 2 of 3. Function
// names are case-insensitive ("max"). Delete removes the current record, the last appended 5, so
// the maximum falls to 2.
TEST(ClientDataSetAggregates, FollowEveryChange) {
    TClientDataSet cds;
    AddField(cds, "QTY", ftInteger);
    auto& sum = static_cast<TAggregateField&>(AddField(cds, "SUMQ", ftUnknown, 0, fkAggregate));
    sum.Expression = "SUM(QTY)";
    auto& count = static_cast<TAggregateField&>(AddField(cds, "N", ftUnknown, 0, fkAggregate));
    count.Expression = "COUNT(QTY)";
    auto& most = static_cast<TAggregateField&>(AddField(cds, "TOP", ftUnknown, 0, fkAggregate));
    most.Expression = "max(QTY)";
    cds.CreateDataSet();
    EXPECT_TRUE(sum.Value().IsNull());
    EXPECT_EQ(count.AsInteger(), 0);
    cds.AppendRecord({2});
    cds.AppendRecord({Variant::Null()});
    cds.AppendRecord({5});
    EXPECT_DOUBLE_EQ(sum.AsFloat(), 7.0);
    EXPECT_EQ(count.AsInteger(), 2);
    EXPECT_EQ(most.AsInteger(), 5);
    cds.Delete();
    EXPECT_EQ(most.AsInteger(), 2);
    // An unknown field in the expression is reported when the value is read, not when the
    // expression is assigned.
    sum.Expression = "SUM(NOPE)";
    EXPECT_THROW(sum.Value(), EDatabaseError);
}

}  // namespace
}  // namespace tv
