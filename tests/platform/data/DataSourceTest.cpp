/*
 * Tests how TDataSource passes a client data set's events on to attached data links. RecordingLink
 * logs each notification as a short string, and the source's OnStateChange and OnDataChange
 * handlers log into sourceEvents. The fixture wires cds to ds and ds to link, then clears the log
 * so each test sees only its own actions. Tests cover scroll, edit and post sequences, nested
 * DisableControls, disabling the source, UpdateData before a post, AutoEdit, and a data set
 * destroyed while still attached.
 */
#include "platform/data/DataSource.h"

#include <gtest/gtest.h>

#include "DataTestUtil.h"
#include "platform/data/DataLink.h"

namespace tv {
namespace {

// A control that writes down what it hears.
class RecordingLink : public TDataLink {
public:
    // Notifications in arrival order; tests compare whole sequences, so order matters.
    std::vector<std::string> heard;
    std::string pending;  // what the "control" holds, written on UpdateData
    // Field that UpdateData writes pending into; while null nothing is written.
    TField* target = nullptr;

protected:
    void ActiveChanged() override { heard.push_back(Active() ? "active" : "inactive"); }
    void EditingChanged() override { heard.push_back(Editing() ? "editing" : "browsing"); }
    void DataSetChanged() override { heard.push_back("changed"); }
    void DataSetScrolled(int d) override { heard.push_back("scrolled " + std::to_string(d)); }
    // A null field means the whole record changed, logged as "*".
    void RecordChanged(TField* f) override { heard.push_back("record " + (f ? f->FieldName() : std::string("*"))); }
    void LayoutChanged() override { heard.push_back("layout"); }
    // Logs the field the data set asks to focus, such as a required field left empty on post.
    void FocusControl(TField*& f) override { heard.push_back("focus " + f->FieldName()); }
    void UpdateData() override {
        // Writes only when both a target and a non-empty pending value are set, so clearing
        // pending stops the write.
        if (target && !pending.empty()) target->SetAsString(pending);
    }
};

class DataSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::MakeItems(cds, {{"A"}, {"B"}, {"C"}});
        ds.SetDataSet(&cds);
        link.SetDataSource(&ds);
        // State is logged as its integer value, so expected lists compare numbers rather than
        // names.
        ds.OnStateChange = [this](TDataSource& s) { sourceEvents.push_back("state " + std::to_string(int(s.State()))); };
        ds.OnDataChange = [this](TDataSource&, TField* f) { sourceEvents.push_back(f ? "data " + f->FieldName() : "data"); };
        // Drop what the link heard while being connected, so each test starts from an empty log.
        link.heard.clear();
    }
    std::vector<std::string> sourceEvents;
    TClientDataSet cds{"cds"};
    TDataSource ds{"dsItems"};
    RecordingLink link;
};

using Heard = std::vector<std::string>;

TEST_F(DataSourceTest, LinksHearRecordStateAndFieldChanges) {
    // A scroll of one record reaches the link as a scroll and the source as a data change with no
    // field.
    cds.Next();
    EXPECT_EQ(link.heard, (Heard{"scrolled 1"}));
    EXPECT_EQ(sourceEvents, (Heard{"data"}));
    link.heard.clear();
    sourceEvents.clear();
    cds.Edit();
    cds.FieldByName("NAME").SetAsString("n");
    cds.Post();
    // Edit, field write, post: the link hears editing, a whole-record change, the field change,
    // browsing, then a refresh.
    EXPECT_EQ(link.heard, (Heard{"editing", "record *", "record NAME", "browsing", "changed"}));
    EXPECT_EQ(sourceEvents, (Heard{"state 2", "data", "data NAME", "state 1", "data"}));
    link.heard.clear();
    // Changing a display label is a layout change, not a data change.
    cds.FieldByName("CODE").SetDisplayLabel("Code");
    EXPECT_EQ(link.heard, (Heard{"layout"}));
    link.heard.clear();
    cds.Close();
    EXPECT_EQ(link.heard, (Heard{"inactive"}));
}

TEST_F(DataSourceTest, DisabledControlsHearOneRefreshAfterwards) {
    cds.DisableControls();
    for (cds.First(); !cds.Eof(); cds.Next()) {
        cds.Edit();
        cds.FieldByName("QTY").SetAsInteger(1);
        cds.Post();
    }
    cds.Edit();
    // While controls are disabled, nothing reaches either the link or the source handlers.
    EXPECT_TRUE(link.heard.empty());
    EXPECT_TRUE(sourceEvents.empty());
    cds.EnableControls();
    // The state changed meanwhile (now editing), then one refresh.
    EXPECT_EQ(link.heard, (Heard{"editing", "changed"}));
    cds.Cancel();
    link.heard.clear();
    cds.DisableControls();
    // Disable calls nest; each needs its own Enable before events flow again.
    cds.DisableControls();
    cds.Next();
    cds.EnableControls();
    EXPECT_TRUE(link.heard.empty());  // still disabled once
    cds.EnableControls();
    EXPECT_EQ(link.heard, (Heard{"changed"}));
}

TEST_F(DataSourceTest, DisabledSourceShowsAnInactiveDataSet) {
    // Disabling the source shows links an inactive data set and silences later events until it is
    // enabled again.
    ds.SetEnabled(false);
    EXPECT_EQ(link.heard, (Heard{"inactive"}));
    EXPECT_FALSE(link.Active());
    cds.Next();
    EXPECT_EQ(link.heard.size(), 1u);
    ds.SetEnabled(true);
    EXPECT_TRUE(link.Active());
}

TEST_F(DataSourceTest, PostCollectsControlValuesAndFocusesTheMissingField) {
    link.target = &cds.FieldByName("NAME");
    cds.Edit();
    link.pending = "typed";
    // Post first calls UpdateData on the link, so the "typed" value is stored before posting.
    cds.Post();
    EXPECT_EQ(cds.FieldByName("NAME").AsString(), "typed");

    link.pending.clear();
    // The appended row leaves CODE empty, and MakeItems makes CODE required, so Post throws and
    // the link is asked to focus CODE.
    cds.Append();
    link.heard.clear();
    EXPECT_THROW(cds.Post(), EDatabaseError);
    EXPECT_NE(std::find(link.heard.begin(), link.heard.end(), "focus CODE"), link.heard.end());
}

TEST_F(DataSourceTest, AutoEditPutsTheDataSetIntoEditState) {
    // With AutoEdit, asking the link to edit puts the data set into edit state and succeeds.
    EXPECT_TRUE(link.Edit());
    EXPECT_EQ(cds.State(), dsEdit);
    cds.Cancel();
    ds.AutoEdit = false;
    EXPECT_FALSE(link.Edit());
    EXPECT_EQ(cds.State(), dsBrowse);
    // A read-only link refuses to edit even when AutoEdit is back on.
    link.SetReadOnly(true);
    ds.AutoEdit = true;
    EXPECT_FALSE(link.Edit());
}

TEST_F(DataSourceTest, DataSetGoneLeavesTheSourceEmpty) {
    auto other = std::make_unique<TClientDataSet>();
    test::MakeItems(*other, {{"X"}});
    ds.SetDataSet(other.get());
    EXPECT_TRUE(link.Active());
    // Destroying the data set detaches it from the source and the link turns inactive.
    other.reset();
    EXPECT_EQ(ds.DataSet(), nullptr);
    EXPECT_FALSE(link.Active());
}

}  // namespace
}  // namespace tv
