// Change log, packets from a provider, and the reconcile flow.

#include <gtest/gtest.h>

#include <functional>

#include "DataTestUtil.h"
#include "DocumentFixture.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Delta.h"
#include "platform/data/MemoryProvider.h"
#include "platform/data/ReconcileError.h"

namespace tv {
namespace {

using test::Column;
using Codes = std::vector<std::string>;

// Three fields in a fixed order, so in provider rows and in CurrentValues index 0 is CODE, 1 is
// NAME and 2 is QTY.
TFieldDefs ItemDefs() {
    TFieldDefs d;
    d.Add("CODE", ftString, 6, true);
    d.Add("NAME", ftString, 10);
    d.Add("QTY", ftInteger);
    return d;
}

// Builds a provider keyed on CODE with rows Ci / ni / i for i from 1 to n. For n = 3 the rows are
// C1/n1/1, C2/n2/2 and C3/n3/3, so Rows()[1] is C2 and its original NAME is "n2", which the
// reconcile tests rely on.
std::shared_ptr<TMemoryProvider> Items(int n) {
    auto p = std::make_shared<TMemoryProvider>(ItemDefs(), std::vector<std::string>{"CODE"});
    for (int i = 1; i <= n; ++i) p->AddRow({"C" + std::to_string(i), "n" + std::to_string(i), i});
    return p;
}

// The steps run in order against one data set, each checked on ChangeCount and the current
// record's status. Editing A twice keeps one log entry. Posting B without a change adds none.
// Appending D makes 2. Deleting the just-inserted D cancels its insert and drops back to 1.
// Deleting B makes 2, and the record the cursor lands on is unmodified.
TEST(ChangeLog, CountsStatusesAndUndo) {
    TClientDataSet cds;
    test::MakeItems(cds, {{"A"}, {"B"}, {"C"}});
    struct Step {
        const char* what;
        std::function<void()> run;
        int count;
        TUpdateStatus status;  // of the current record afterwards
    };
    const std::vector<Step> steps = {
        {"edit A", [&] { cds.Edit(); cds.FieldByName("QTY").SetAsInteger(1); cds.Post(); }, 1, usModified},
        {"edit A again", [&] { cds.Edit(); cds.FieldByName("QTY").SetAsInteger(2); cds.Post(); }, 1, usModified},
        {"edit without change", [&] { cds.Next(); cds.Edit(); cds.Post(); }, 1, usUnmodified},
        {"insert D", [&] { cds.AppendRecord({"D"}); }, 2, usInserted},
        {"delete D", [&] { cds.Delete(); }, 1, usUnmodified},
        {"delete B", [&] { cds.Locate("CODE", "B"); cds.Delete(); }, 2, usUnmodified},
    };
    for (const Step& s : steps) {
        s.run();
        EXPECT_EQ(cds.ChangeCount(), s.count) << s.what;
        EXPECT_EQ(cds.UpdateStatus(), s.status) << s.what;
    }
    // Undoes every logged change at once, so B's delete, D's insert and A's QTY edits are all
    // gone.
    cds.CancelUpdates();
    EXPECT_EQ(cds.ChangeCount(), 0);
    EXPECT_EQ(Column(cds, "CODE"), (Codes{"A", "B", "C"}));  // B back in its place
    cds.First();
    EXPECT_TRUE(cds.FieldByName("QTY").IsNull());

    // RevertRecord undoes only the current record's change and removes its log entry.
    cds.Edit();
    cds.FieldByName("NAME").SetAsString("x");
    cds.Post();
    cds.RevertRecord();
    EXPECT_TRUE(cds.FieldByName("NAME").IsNull());
    EXPECT_EQ(cds.ChangeCount(), 0);

    // After the merge, E is part of the base data, so CancelUpdates leaves 3 + 1 = 4 records.
    cds.AppendRecord({"E"});
    cds.MergeChangeLog();
    EXPECT_EQ(cds.ChangeCount(), 0);
    cds.CancelUpdates();
    EXPECT_EQ(cds.RecordCount(), 4);  // merged changes are no longer undone

    // With logging off, the append still changes the data but adds no log entry.
    cds.SetLogChanges(false);
    cds.AppendRecord({"F"});
    EXPECT_EQ(cds.ChangeCount(), 0);
}

TEST(Packets, FetchOnDemandAndByHand) {
    auto provider = Items(5);
    TClientDataSet cds;
    cds.SetProvider(provider);
    // With two records per packet, Open reads only C1 and C2 of the five rows, and HasMoreData
    // reports the rest.
    cds.PacketRecords = 2;
    cds.Open();
    EXPECT_EQ(cds.RecordCount(), 2);
    EXPECT_TRUE(cds.HasMoreData());
    cds.Last();  // fetch on demand: Last fetches everything
    EXPECT_EQ(cds.RecordCount(), 5);
    EXPECT_EQ(cds.FieldByName("CODE").AsString(), "C5");
    EXPECT_FALSE(cds.HasMoreData());

    // Without fetch on demand, a handler fetches from BeforeScroll at the end, as the base
    // data module does, and the second Next moves onto the new records.
    TClientDataSet byHand;
    byHand.SetProvider(provider);
    byHand.PacketRecords = 2;
    byHand.FetchOnDemand = false;
    // Fetches only while browsing at Eof. Trace: Open is on C1 and Next moves to C2. The next Next
    // finds no further record and sets Eof with 2 records. The third Next fires the handler, which
    // fetches C3 and C4, and then moves onto C3.
    byHand.BeforeScroll = [](TDataSet& d) {
        auto& c = static_cast<TClientDataSet&>(d);
        if (c.State() == dsBrowse && c.Eof()) c.GetNextPacket();
    };
    byHand.Open();
    byHand.Next();
    byHand.Next();
    EXPECT_TRUE(byHand.Eof());
    EXPECT_EQ(byHand.RecordCount(), 2);
    byHand.Next();
    EXPECT_EQ(byHand.RecordCount(), 4);
    EXPECT_EQ(byHand.FieldByName("CODE").AsString(), "C3");
    // FetchAll reads the remaining C5, after which a further packet has no records to return.
    byHand.FetchAll();
    EXPECT_EQ(byHand.RecordCount(), 5);
    EXPECT_EQ(byHand.GetNextPacket(), 0);

    byHand.Close();
    // With zero packet records, Open gets the field definitions but no rows.
    byHand.PacketRecords = 0;
    byHand.Open();
    EXPECT_TRUE(byHand.IsEmpty());
    EXPECT_EQ(byHand.FieldCount(), 3);
}

TEST(Packets, RefreshFetchesAgainButNotOverPendingChanges) {
    auto provider = Items(3);
    TClientDataSet cds;
    cds.SetProvider(provider);
    cds.Open();
    cds.Locate("CODE", "C2");
    // Renames C2 and adds C4 on the provider behind the data set's back.
    provider->Rows()[1].values[1] = Variant("renamed");
    provider->AddRow({"C4", "n4", 4});
    std::vector<std::string> events;
    cds.BeforeRefresh = [&](TDataSet&) { events.push_back("before"); };
    cds.AfterRefresh = [&](TDataSet&) { events.push_back("after"); };
    // Refresh rereads all rows: 4 records, with the cursor still on C2 and showing its new NAME.
    cds.Refresh();
    EXPECT_EQ(events, (Codes{"before", "after"}));
    EXPECT_EQ(cds.RecordCount(), 4);
    EXPECT_EQ(cds.FieldByName("NAME").AsString(), "renamed");  // same place, new values
    cds.Edit();
    cds.FieldByName("QTY").SetAsInteger(0);
    cds.Post();
    // Once a change is pending, Refresh throws and leaves the change log as it was.
    EXPECT_THROW(cds.Refresh(), EDatabaseError);
    EXPECT_EQ(cds.ChangeCount(), 1);
}

// The variant array reaches the provider unchanged, and LastRequest returns what it last received.
TEST(Packets, DataRequestReachesTheProvider) {
    auto provider = Items(1);
    TClientDataSet cds;
    cds.SetProvider(provider);
    cds.DataRequest(Variant::ArrayOf({"CODE = 'C1'", "CODE"}));
    ASSERT_TRUE(provider->LastRequest().IsArray());
    EXPECT_EQ(provider->LastRequest()[0].AsString(), "CODE = 'C1'");
}

// Each test starts with the three-row provider opened in the client.
class ReconcileTest : public ::testing::Test {
protected:
    void SetUp() override {
        cds.SetProvider(provider);
        cds.Open();
    }
    // Someone else changes C2 on the server after we read it; we change it too.
    void Conflict() {
        // The server's C2 no longer matches the "n2" the client read. Applying the client's edit
        // therefore meets a record-changed conflict.
        provider->Rows()[1].values[1] = Variant("theirs");
        cds.Locate("CODE", "C2");
        cds.Edit();
        cds.FieldByName("NAME").SetAsString("ours");
        cds.Post();
    }
    std::shared_ptr<TMemoryProvider> provider = Items(3);
    TClientDataSet cds{"cds"};
};

TEST_F(ReconcileTest, ErrorReachesTheHandlerWithEverythingItNeeds) {
    Conflict();
    cds.Locate("CODE", "C3");
    cds.Edit();
    cds.FieldByName("QTY").SetAsInteger(30);
    cds.Post();
    int calls = 0;
    // No action is set here, so the default raSkip stays in force.
    cds.OnReconcileError = [&](TDataSet& rec, EReconcileError& e, TUpdateKind kind, TReconcileAction& action) {
        ++calls;
        EXPECT_EQ(e.Message(), "Record changed by another user");
        EXPECT_EQ(e.Context(), "NAME");
        EXPECT_EQ(e.ErrorCode(), kErrRecordChanged);
        // The second apply reports the first attempt's code as the previous error, so that code
        // carries over between applies.
        EXPECT_EQ(e.PreviousError(), calls == 1 ? 0 : kErrRecordChanged);
        EXPECT_EQ(kind, ukModify);
        EXPECT_EQ(action, raSkip);
        EXPECT_EQ(rec.FieldByName("NAME").AsString(), "ours");
        EXPECT_EQ(rec.FieldByName("NAME").OldValue().AsString(), "n2");
        ASSERT_EQ(e.CurrentValues().size(), 3u);
        EXPECT_EQ(e.CurrentValues()[1].AsString(), "theirs");
    };
    // With -1, C3's change is still applied despite C2's error. The result is the error count, 1.
    EXPECT_EQ(cds.ApplyUpdates(-1), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(provider->Rows()[2].values[2].AsInteger(), 30);  // the other record went through
    EXPECT_EQ(cds.ChangeCount(), 1);                           // and left the change log
    EXPECT_EQ(cds.ApplyUpdates(-1), 1);                        // skipped: refused again
    EXPECT_EQ(calls, 2);
}

// raSkip keeps the change pending. raCancel restores the original "n2". raRefresh takes the
// server's "theirs". raMerge keeps "ours" and clears the log. raCorrect edits the record in the
// handler, and the corrected change stays logged.
TEST_F(ReconcileTest, ActionsDecideWhatBecomesOfTheRecord) {
    struct Case {
        TReconcileAction action;
        const char* name;  // the client's NAME of C2 afterwards
        int changes;       // change log afterwards
    };
    const std::vector<Case> cases = {
        {raSkip, "ours", 1},
        {raCancel, "n2", 0},
        {raRefresh, "theirs", 0},
        {raMerge, "ours", 0},
        {raCorrect, "fixed", 1},
    };
    for (const Case& c : cases) {
        // Each case rebuilds the provider and reopens, so server rows changed by an earlier case
        // do not carry over.
        provider = Items(3);
        cds.Close();
        cds.SetProvider(provider);
        cds.Open();
        Conflict();
        cds.OnReconcileError = [&](TDataSet& rec, EReconcileError&, TUpdateKind, TReconcileAction& action) {
            action = c.action;
            if (c.action == raCorrect) {
                rec.Edit();
                rec.FieldByName("NAME").SetAsString("fixed");
                rec.Post();
            }
        };
        cds.ApplyUpdates(-1);
        cds.Locate("CODE", "C2");
        EXPECT_EQ(cds.FieldByName("NAME").AsString(), c.name) << static_cast<int>(c.action);
        EXPECT_EQ(cds.ChangeCount(), c.changes) << static_cast<int>(c.action);
    }
}

TEST_F(ReconcileTest, TooManyErrorsRollEverythingBack) {
    cds.AppendRecord({"C9", "new"});
    Conflict();
    int calls = 0;
    cds.OnReconcileError = [&](TDataSet&, EReconcileError&, TUpdateKind, TReconcileAction&) { ++calls; };
    // With a limit of 0, the first error rolls the whole apply back, including the insert of C9
    // that had no error of its own.
    EXPECT_EQ(cds.ApplyUpdates(0), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(provider->Rows().size(), 3u);  // the insert was rolled back on the server
    EXPECT_EQ(cds.ChangeCount(), 2);         // so the client keeps both changes
    // Restoring the server's NAME removes the conflict, so the same two logged changes now go
    // through: 4 rows and an empty log.
    provider->Rows()[1].values[1] = Variant("n2");
    EXPECT_EQ(cds.ApplyUpdates(0), 0);
    EXPECT_EQ(provider->Rows().size(), 4u);
    EXPECT_EQ(cds.ChangeCount(), 0);
}

TEST_F(ReconcileTest, InsertOfAnExistingKeyIsAKeyViolation) {
    // C1 already exists on the provider, so applying this insert fails as a key violation.
    // raCancel then removes the inserted record from the client.
    cds.AppendRecord({"C1", "dup"});
    TUpdateKind seen = ukModify;
    int code = 0;
    cds.OnReconcileError = [&](TDataSet&, EReconcileError& e, TUpdateKind kind, TReconcileAction& action) {
        seen = kind;
        code = e.ErrorCode();
        action = raCancel;
    };
    EXPECT_EQ(cds.ApplyUpdates(-1), 1);
    EXPECT_EQ(seen, ukInsert);
    EXPECT_EQ(code, kErrKeyViolation);
    EXPECT_EQ(cds.RecordCount(), 3);  // cancelled: the inserted record is gone
}

// A record saved once and changed again must reach the server once per save: the row that left
// the change log on the first save must not be sent a second time (the server refuses the copy
// whose originals are stale and rolls the whole save back).
TEST(SavingAgain, EveryChangedRowGoesOncePerSave) {
    struct Case {
        const char* what;
        std::function<void(TClientDataSet&)> first;  // saved, then NAME becomes "again" and saved
    };
    // The third case reverts its edit before the first save, so that save sends nothing. The later
    // edits start from an unlogged row.
    const std::vector<Case> cases = {
        {"edit", [](TClientDataSet& c) { c.Locate("CODE", "C2"); c.Edit(); c.FieldByName("NAME").SetAsString("once"); c.Post(); }},
        {"insert", [](TClientDataSet& c) { c.AppendRecord({"C9", "once"}); }},
        {"edit, revert", [](TClientDataSet& c) {
             c.Locate("CODE", "C2");
             c.Edit();
             c.FieldByName("NAME").SetAsString("dropped");
             c.Post();
             c.RevertRecord();
         }},
    };
    for (const Case& k : cases) {
        auto provider = Items(3);
        TClientDataSet cds;
        cds.SetProvider(provider);
        cds.Open();
        k.first(cds);
        EXPECT_EQ(cds.ApplyUpdates(0), 0) << k.what;
        // The key of the record the following edits target: C2, C9 or C2.
        const std::string code = cds.FieldByName("CODE").AsString();
        for (const char* name : {"again", "third"}) {
            cds.Edit();
            cds.FieldByName("NAME").SetAsString(name);
            cds.Post();
            // Only the record just edited is in the delta, not a second copy left over from the
            // earlier save.
            EXPECT_EQ(TDelta(cds.Delta().Bytes()).Records().size(), 1u) << k.what << " " << name;
            EXPECT_EQ(cds.ApplyUpdates(0), 0) << k.what << " " << name;
            EXPECT_EQ(cds.ChangeCount(), 0) << k.what << " " << name;
            bool found = false;
            for (const auto& row : provider->Rows())
                if (row.values[0].AsString() == code) {
                    found = true;
                    EXPECT_EQ(row.values[1].AsString(), name) << k.what;
                }
            EXPECT_TRUE(found) << k.what;
        }
        // Undoing a change to a row saved before puts it back once, not once per save.
        cds.Delete();
        cds.CancelUpdates();
        EXPECT_EQ(cds.RecordCount(), static_cast<int>(provider->Rows().size())) << k.what;
    }
}

// Each pass changes TL008 on the first body line and saves through the main data set. The log must
// empty every time.
TEST(SavingAgain, ABodyLineEditedTwice) {
    test::Documents d;
    for (double qty : {11.0, 12.0, 13.0}) {
        d.body.First();
        d.body.Edit();
        d.body.FieldByName("TL008").SetAsFloat(qty);
        d.body.Post();
        EXPECT_EQ(d.main.ApplyUpdates(0), 0) << qty;
        EXPECT_EQ(d.main.ChangeCount(), 0) << qty;
        // The test expects the first nested line under field 3 of the first provider row to hold
        // the quantity just saved at value index 2.
        EXPECT_EQ(d.provider->Rows()[0].lines[3][0].values[2].AsDouble(), qty);
    }
}

// The provider is reached by its registered name through the server rather than set directly.
// Fetching, applying and data requests must behave as with a local provider.
TEST(RemoteProvider, TheSameFlowThroughAutomationCalls) {
    auto server = std::make_shared<TProviderServer>();
    auto provider = Items(4);
    server->Registry().Register("pvdMain", provider);
    TClientDataSet cds;
    cds.SetRemoteServer(server);
    cds.ProviderName = "pvdMain";
    cds.PacketRecords = 3;
    cds.Open();
    EXPECT_EQ(cds.RecordCount(), 3);
    cds.Last();
    EXPECT_EQ(cds.RecordCount(), 4);
    cds.Edit();
    cds.FieldByName("QTY").SetAsInteger(44);
    cds.Post();
    EXPECT_EQ(cds.ApplyUpdates(0), 0);
    EXPECT_EQ(provider->Rows()[3].values[2].AsInteger(), 44);
    cds.DataRequest(Variant("hello"));
    EXPECT_EQ(provider->LastRequest().AsString(), "hello");

    TClientDataSet wrong;
    wrong.SetRemoteServer(server);
    wrong.ProviderName = "nope";
    // An unregistered provider name raises EOleException and leaves the data set closed. With
    // neither a provider nor a server, Open raises EDatabaseError.
    EXPECT_THROW(wrong.Open(), EOleException);
    EXPECT_FALSE(wrong.Active());
    TClientDataSet none;
    EXPECT_THROW(none.Open(), EDatabaseError);
}

}  // namespace
}  // namespace tv
