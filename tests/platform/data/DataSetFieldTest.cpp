/*
 * Tests a nested detail data set bound to a data-set field of its master. The fixture opens main
 * from a memory provider and attaches body to main's qryBody field, so body's rows are always the
 * lines of main's current header. Tests scroll, edit, append, delete, cancel and merge through
 * either side. They then read main's change log back through TDelta, where line changes travel
 * inside their header record, before ApplyUpdates writes them to the provider. Reconcile handlers,
 * cursor clones and posting order are checked on the same master/detail pair.
 */
#include "platform/data/DataSetField.h"

#include <gtest/gtest.h>

#include "DataTestUtil.h"
#include "DocumentFixture.h"
#include "platform/data/Delta.h"
#include "platform/data/ReconcileError.h"

namespace tv {
namespace {

using test::Column;
using Codes = std::vector<std::string>;

// Each test gets a fresh provider and a fresh main/body pair from test::Documents, so edits made
// in one test never reach another.
class NestedTest : public ::testing::Test, protected test::Documents {
protected:
    // Document number of the current header, used to see where main lands after a cancel or a
    // delete.
    std::string Doc() { return main.FieldByName("TK002").AsString(); }
};

TEST_F(NestedTest, LinesFollowTheMasterRow) {
    ASSERT_TRUE(body.Active());  // opened with its master
    // Header 0001 has two lines, in TL003 order.
    EXPECT_EQ(Column(body, "TL003"), (Codes{"0001", "0002"}));
    int scrolls = 0;
    body.AfterScroll = [&](TDataSet&) { ++scrolls; };
    // Moving the master reloads the detail, and body's AfterScroll fires at least once on the way.
    main.Next();
    EXPECT_EQ(Column(body, "TL004"), (Codes{"M-9"}));
    EXPECT_GE(scrolls, 1);
    main.Next();
    // Header 0003 has no lines.
    EXPECT_TRUE(body.IsEmpty());
    main.First();
    EXPECT_EQ(body.RecordCount(), 2);
    // Closing the master closes the detail with it.
    main.Close();
    EXPECT_FALSE(body.Active());
}

TEST_F(NestedTest, LineChangesTravelInTheMasterChangeLog) {
    body.Last();
    body.Edit();
    body.FieldByName("TL008").SetAsFloat(8.5);
    body.Post();
    // Posting a line leaves main in browse, yet the header now counts as one modified record.
    EXPECT_EQ(main.State(), dsBrowse);
    EXPECT_EQ(main.ChangeCount(), 1);
    EXPECT_EQ(main.UpdateStatus(), usModified);

    // Decode the serialized change log: one record per changed header, with line changes nested
    // inside it.
    TDelta delta(main.Delta().Bytes());
    ASSERT_EQ(delta.Records().size(), 1u);
    const TDeltaRecord& head = delta.Records()[0];
    EXPECT_EQ(head.Kind(), TDeltaKind::None);  // the header itself did not change
    EXPECT_EQ(head.Value("TK002").AsString(), "0001");
    // 3 is the index of qryBody in DocumentDefs (TK001, TK002, TK009, qryBody), and 2 below is
    // TL008 among the child fields.
    const auto& lines = head.Lines(3);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Kind(), TDeltaKind::Modify);
    EXPECT_EQ(lines[0].OldValue(2).AsDouble(), 7.0);
    EXPECT_EQ(lines[0].NewValue(2).AsDouble(), 8.5);
    EXPECT_TRUE(lines[0].Changed(2));
    EXPECT_FALSE(lines[0].Changed(0));
    EXPECT_EQ(lines[0].Parent(), &head);

    // ApplyUpdates returns the number of errors, here none, and empties the log.
    EXPECT_EQ(main.ApplyUpdates(0), 0);
    EXPECT_EQ(main.ChangeCount(), 0);
    EXPECT_DOUBLE_EQ(provider->Rows()[0].lines[3][1].values[2].AsDouble(), 8.5);
}

// Undoing and merging the master's change log reaches the lines of every header.
TEST_F(NestedTest, CancelAndMergeOfTheMasterLogReachTheLines) {
    // Writes TL004 on every line of every header; header 0003 has no lines, so only two headers
    // change.
    auto changeLines = [&] {
        for (main.First(); !main.Eof(); main.Next())
            for (body.First(); !body.Eof(); body.Next()) {
                body.Edit();
                body.FieldByName("TL004").SetAsString("changed");
                body.Post();
            }
    };
    changeLines();
    EXPECT_EQ(main.ChangeCount(), 2);  // the two headers that have lines
    // Cancelling the master log undoes the line edits too.
    main.CancelUpdates();
    EXPECT_EQ(main.ChangeCount(), 0);
    main.First();
    EXPECT_EQ(Column(body, "TL004")[0], "M-1");
    main.Next();
    EXPECT_EQ(Column(body, "TL004"), (Codes{"M-9"}));

    changeLines();
    // Merging makes the changed values the new base and leaves nothing to apply.
    main.MergeChangeLog();
    EXPECT_EQ(main.ChangeCount(), 0);
    main.First();
    main.Next();
    EXPECT_EQ(Column(body, "TL004"), (Codes{"changed"}));
    body.Edit();
    body.FieldByName("TL004").SetAsString("again");
    body.Post();
    main.CancelUpdates();  // back to the merged value, not to the original
    main.First();
    main.Next();
    EXPECT_EQ(Column(body, "TL004"), (Codes{"changed"}));
}

TEST_F(NestedTest, NewDocumentWithLinesIsOneInsertWithNestedInserts) {
    main.Append();
    main.FieldByName("TK001").SetAsString("EQ01");
    main.FieldByName("TK002").SetAsString("0009");
    EXPECT_TRUE(body.IsEmpty());  // a new header starts with no lines
    // Values go in child field order: TL003, TL004, TL008.
    body.AppendRecord({"0001", "M-5", 2.0});
    body.AppendRecord({"0002", "M-6", 3.0});
    // Posting the header carries the lines appended while it was being inserted.
    main.Post();
    EXPECT_EQ(Column(body, "TL003"), (Codes{"0001", "0002"}));

    TDelta delta(main.Delta().Bytes());
    ASSERT_EQ(delta.Records().size(), 1u);
    // The new header is a single Insert with its two lines nested as Inserts, not separate
    // records.
    EXPECT_EQ(delta.Records()[0].Kind(), TDeltaKind::Insert);
    ASSERT_EQ(delta.Records()[0].Lines(3).size(), 2u);
    EXPECT_EQ(delta.Records()[0].Lines(3)[1].Kind(), TDeltaKind::Insert);

    EXPECT_EQ(main.ApplyUpdates(0), 0);
    // The provider held three headers; the applied insert makes four, the new one with two lines
    // under field 3.
    ASSERT_EQ(provider->Rows().size(), 4u);
    EXPECT_EQ(provider->Rows()[3].lines[3].size(), 2u);
}

TEST_F(NestedTest, CancellingANewHeaderDropsItsLines) {
    main.Next();
    main.Append();
    body.AppendRecord({"0001", "X", 1.0});
    // Cancelling the unposted header drops the line appended under it and returns to header 0002,
    // with nothing logged.
    main.Cancel();
    EXPECT_EQ(Doc(), "0002");
    EXPECT_EQ(Column(body, "TL004"), (Codes{"M-9"}));
    EXPECT_EQ(main.ChangeCount(), 0);
}

TEST_F(NestedTest, DeletingAHeaderDeletesItsLines) {
    // Deletes header 0001, which has two lines.
    main.Delete();
    TDelta delta(main.Delta().Bytes());
    ASSERT_EQ(delta.Records().size(), 1u);
    EXPECT_EQ(delta.Records()[0].Kind(), TDeltaKind::Delete);
    // The Delete record carries both lines of the deleted header.
    EXPECT_EQ(delta.Records()[0].Lines(3).size(), 2u);
    EXPECT_EQ(main.ApplyUpdates(0), 0);
    EXPECT_EQ(provider->Rows().size(), 2u);
    // After the delete the cursor rests on the next header.
    EXPECT_EQ(Doc(), "0002");
}

TEST_F(NestedTest, PostingTheHeaderPostsTheLineBeingEdited) {
    main.Edit();
    body.Edit();
    body.FieldByName("TL004").SetAsString("changed");
    // Posting the header while a line is still in edit posts that line first.
    main.Post();
    EXPECT_EQ(body.State(), dsBrowse);
    EXPECT_EQ(body.FieldByName("TL004").AsString(), "changed");
    // Scrolling the header posts it too, with the line inside.
    body.Edit();
    body.FieldByName("TL004").SetAsString("again");
    main.Next();
    main.Prior();
    EXPECT_EQ(Column(body, "TL004"), (Codes{"again", "M-2"}));
}

TEST_F(NestedTest, LinesNeedAMasterRow) {
    // With no header rows, the detail has no master row to belong to.
    main.EmptyDataSet();
    // Append is refused and body stays in browse.
    EXPECT_THROW(body.Append(), EDatabaseError);
    EXPECT_EQ(body.State(), dsBrowse);
}

TEST_F(NestedTest, LineErrorsReachTheDetailHandler) {
    // The provider refuses only detail rows (those with a Parent) whose TL003 is 0002, naming
    // TL003 as the context.
    provider->OnApply = [](const TDeltaRecord& r) {
        if (r.Parent() && r.Value("TL003").AsString() == "0002") throw EUpdateError("line refused", 77, "TL003");
    };
    std::vector<std::string> mainErrors, bodyErrors;
    main.OnReconcileError = [&](TDataSet&, EReconcileError& e, TUpdateKind, TReconcileAction&) {
        mainErrors.push_back(e.Message());
    };
    body.OnReconcileError = [&](TDataSet& rec, EReconcileError& e, TUpdateKind kind, TReconcileAction&) {
        // rec is the detail data set positioned on the failing line, so its TL003 names the
        // refused line.
        bodyErrors.push_back(e.Message() + "/" + e.Context() + "/" + rec.FieldByName("TL003").AsString());
        EXPECT_EQ(kind, ukModify);
    };
    for (body.First(); !body.Eof(); body.Next()) {
        body.Edit();
        body.FieldByName("TL008").SetAsFloat(1.0);
        body.Post();
    }
    // One line fails; the master handler never hears of it because the error belongs to a line.
    EXPECT_EQ(main.ApplyUpdates(-1), 1);
    EXPECT_TRUE(mainErrors.empty());
    EXPECT_EQ(bodyErrors, (Codes{"line refused/TL003/0002"}));
    EXPECT_EQ(main.ChangeCount(), 1);  // the refused line stays, the other one went through
    TDelta left(main.Delta().Bytes());
    // What is left in the log is the refused line alone, still under its header.
    ASSERT_EQ(left.Records()[0].Lines(3).size(), 1u);
    EXPECT_EQ(left.Records()[0].Lines(3)[0].Value(0).AsString(), "0002");
}

TEST_F(NestedTest, ACloneOfTheLinesFollowsTheSameMaster) {
    TClientDataSet cursor("BodyCursor");
    // The clone shares body's rows and its link to the master.
    cursor.CloneCursor(body, false);
    EXPECT_EQ(cursor.RecordCount(), 2);
    main.Next();
    // Scrolling main moves the clone to header 0002's single line as well.
    EXPECT_EQ(Column(cursor, "TL004"), (Codes{"M-9"}));
    cursor.Edit();
    cursor.FieldByName("TL004").SetAsString("via clone");
    cursor.Post();
    // An edit through the clone shows in body, which sits on the same line.
    EXPECT_EQ(body.FieldByName("TL004").AsString(), "via clone");
}

}  // namespace
}  // namespace tv
