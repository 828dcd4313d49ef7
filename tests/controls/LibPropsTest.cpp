/*
 * Exercises the property helpers, the field-driven colouring and enabling of controls, the
 * list-box copy, and the holding and restoring of data-set and data-source events. LibPropsTest
 * builds a form with three TBoundEdit controls named edTK001 to edTK003 and bound to those fields.
 * It adds one TBoundCombo, registered as taking only the key colour and bound to lower-case tk001,
 * and a plain TEdit with no DataField. Each test calls the helpers on that form and reads the
 * controls back. DataSetEventsTest gives every named data-set event a handler that logs its name,
 * so a test can see which events a hold silenced and which a restore brought back.
 */
#include "controls/LibProps.h"

#include <gtest/gtest.h>

#include "platform/component/ClassBuilder.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Application.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"
#include "platform/ui/ListBox.h"

namespace tv {
namespace {

// A control bound to a field, as the data-aware edits are.
class TBoundEdit : public TEdit {
public:
    using TEdit::TEdit;
    // Builds the class description once, on first call, with TEdit's description as parent and
    // DataField published as a text property read by DataField and written by SetDataField; the
    // property helpers find DataField only through such a description, which is why the plain
    // TEdit answers empty for it.
    static const TClassInfo& StaticClass() {
        static const TClassInfo info = ClassBuilder<TBoundEdit>("TBoundEdit", &TEdit::StaticClass())
                                           .Text("DataField", &TBoundEdit::DataField, &TBoundEdit::SetDataField)
                                           .Build();
        return info;
    }
    // Overriding ClassType lets the helpers, given only a base pointer, reach this class's
    // description and so the published DataField.
    const TClassInfo& ClassType() const override { return StaticClass(); }
    const std::string& DataField() const { return field; }
    void SetDataField(const std::string& f) { field = f; }
    // Holds the bound field name that the field-list helpers compare against; the combo bound to
    // tk001 still matches TK001, so the comparison ignores case.
    std::string field;
};

// A bound control that takes only the key colour, as the look-up combo boxes do.
class TBoundCombo : public TBoundEdit {
public:
    using TBoundEdit::TBoundEdit;
    static const TClassInfo& StaticClass() {
        // Adds no properties: DataField is found through the TBoundEdit description named as
        // parent, while this description of its own is what SetUp registers as key-colour-only.
        static const TClassInfo info = ClassBuilder<TBoundCombo>("TBoundCombo", &TBoundEdit::StaticClass()).Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
};

class LibPropsTest : public ::testing::Test {
protected:
    // The key-colour-only registration comes before the controls are built; every control is owned
    // by the form, so the single Free(form) in TearDown releases them all.
    void SetUp() override {
        EnsureApplication();
        RegisterKeyColorOnlyClass(TBoundCombo::StaticClass());
        form = Construct<TForm>(nullptr);
        for (const char* f : {"TK001", "TK002", "TK003"}) {
            auto* e = new TBoundEdit(form);
            e->SetName(std::string("ed") + f);
            e->SetDataField(f);
        }
        combo = new TBoundCombo(form);
        combo->SetDataField("tk001");
        plain = new TEdit(form);
    }
    void TearDown() override { Free(form); }
    // Only the bound edits get names in SetUp, so the combo and the plain edit are read through
    // their own pointers instead.
    TColor ColorOf(const char* name) { return form->Find<TControl>(name)->Color(); }

    TForm* form = nullptr;
    TBoundCombo* combo = nullptr;
    TEdit* plain = nullptr;
};

// Each helper answers empty, zero or an empty method instead of failing when the object is null,
// the name is empty or unpublished, or the property is of another kind; names match without regard
// to case, as datafield and DATAFIELD show.
TEST_F(LibPropsTest, PropertyHelpersAnswerEmptyForWhatIsNotPublished) {
    EXPECT_EQ(GetPropText(plain, "DataField"), "");  // such controls never match a field
    EXPECT_EQ(GetPropText(nullptr, "Caption"), "");
    EXPECT_EQ(GetPropText(form->FindComponent("edTK002"), ""), "");
    EXPECT_EQ(GetPropText(form->FindComponent("edTK002"), "datafield"), "TK002");
    EXPECT_EQ(GetPropText(plain, "Color"), "");  // not a text property
    SetPropText(plain, "NoSuch", "x");           // nothing happens
    SetPropText(plain, "ImeName", "ime");
    EXPECT_EQ(plain->ImeName(), "ime");
    EXPECT_FALSE(HasProperty(plain, "DataField"));
    EXPECT_FALSE(HasProperty(nullptr, "Caption"));
    EXPECT_TRUE(HasProperty(combo, "DATAFIELD"));

    // Ordinal properties: the colour round-trips through the ordinal helpers, a text property read
    // as ordinal gives 0, and CharCase 1 maps to ecUpperCase.
    SetPropOrd(plain, "Color", clRed);
    EXPECT_EQ(GetPropOrd(plain, "color"), clRed);
    EXPECT_EQ(GetPropOrd(plain, "CharCase"), 0);
    SetPropOrd(plain, "CharCase", 1);
    EXPECT_EQ(plain->CharCase(), ecUpperCase);
    EXPECT_EQ(GetPropOrd(plain, "Missing"), 0);
    EXPECT_EQ(GetPropOrd(plain, "Caption"), 0);

    // Method properties: the handler is read out and cleared, so the change to a is not counted,
    // then put back under a lower-case name, so only the change to b raises changes to 1.
    EXPECT_TRUE(GetPropMethod(plain, "OnNothing").IsEmpty());
    int changes = 0;
    plain->OnChange = [&](TObject*) { ++changes; };
    TMethod held = GetPropMethod(plain, "OnChange");
    SetPropMethod(plain, "OnChange", TMethod());
    plain->SetText("a");
    SetPropMethod(plain, "onchange", held);
    plain->SetText("b");
    EXPECT_EQ(changes, 1);
}

// Colouring takes the names in order and stops at the first one that is empty after trimming, so
// the blank between the separators leaves TK003 uncoloured. The combo bound to TK001 changes only
// when the colour passed is kKeyFieldColor, and the blanks and case in " tk001 " do not stop the
// match.
TEST_F(LibPropsTest, ColoringStopsAtTheFirstEmptyNameAndSparesKeyOnlyControls) {
    const TColor required = RGB(255, 255, 175);
    ColorControlsByFields(*form, "TK001; ;TK003", ';', required);
    EXPECT_EQ(ColorOf("edTK001"), required);
    EXPECT_NE(ColorOf("edTK003"), required);
    EXPECT_NE(combo->Color(), required);  // bound to TK001, but takes the key colour only
    ColorControlsByFields(*form, " tk001 ,TK002", ',', kKeyFieldColor);
    EXPECT_EQ(combo->Color(), kKeyFieldColor);
    EXPECT_EQ(ColorOf("edTK002"), kKeyFieldColor);
    EXPECT_NE(plain->Color(), kKeyFieldColor);
}

// Each name is cut at its first blank, so "TK001 desc" disables the TK001 edit and the combo
// alike; the second call starts with an empty name and so changes nothing, leaving TK003 enabled.
TEST_F(LibPropsTest, EnablingCutsEachNameAtItsFirstBlank) {
    EnableControlsByFields(*form, "TK001 desc;TK002", ';', false);
    EXPECT_FALSE(form->Find<TControl>("edTK001")->Enabled());
    EXPECT_FALSE(combo->Enabled());
    EXPECT_FALSE(form->Find<TControl>("edTK002")->Enabled());
    EXPECT_TRUE(form->Find<TControl>("edTK003")->Enabled());
    EnableControlsByFields(*form, ";TK003", ';', false);
    EXPECT_TRUE(form->Find<TControl>("edTK003")->Enabled());
}

// The selected TK002, TK003 and TK004 are appended in source order, but TK003 is skipped because
// the target already holds it, giving TK003, TK002, TK004.
TEST_F(LibPropsTest, AddSelectedItemsAppendsOnlyWhatTheTargetLacks) {
    auto* source = new TListBox(form);
    auto* target = new TListBox(form);
    source->SetMultiSelect(true);
    source->Items()->SetVector({"TK001", "TK002", "TK003", "TK004"});
    target->Items()->SetVector({"TK003"});
    source->SetSelected(1, true);
    source->SetSelected(2, true);
    source->SetSelected(3, true);
    AddSelectedItems(*source, *target);
    EXPECT_EQ(target->Items()->ToVector(), (std::vector<std::string>{"TK003", "TK002", "TK004"}));
}

class DataSetEventsTest : public ::testing::Test {
protected:
    // One string field is defined so CreateDataSet can build the table. Each event from
    // TDataSet::EventNames then gets a logging handler that captures name by value, because the
    // loop variable does not outlive the loop.
    void SetUp() override {
        cds.FieldDefs().Add("TK001", TFieldType::ftString, 10);
        for (const std::string& name : TDataSet::EventNames())
            *cds.EventByName(name) = [this, name](TDataSet&) { fired.push_back(name); };
    }
    TClientDataSet cds;
    std::vector<std::string> fired;
};

// HoldDataSetEvents takes the handlers out and returns them for RestoreDataSetEvents; the log is
// cleared after restoring, so BeforeEdit and AfterEdit from the edit are all that is seen.
TEST_F(DataSetEventsTest, HeldHandlersStayQuietUntilRestored) {
    DataSetEvents held = HoldDataSetEvents(cds);
    cds.CreateDataSet();
    cds.AppendRecord({"A"});
    // Only the events outside the ten fired while held.
    for (const std::string& e : fired)
        EXPECT_TRUE(e != "AfterOpen" && e != "BeforeInsert" && e != "AfterPost" && e != "AfterScroll") << e;
    RestoreDataSetEvents(cds, held);
    fired.clear();
    cds.Edit();
    EXPECT_EQ(fired, (std::vector<std::string>{"BeforeEdit", "AfterEdit"}));
}

// HoldNamedEvents returns one entry per requested name, in order, and matches without regard to
// case, so afterclose holds AfterClose. A name the data set lacks gives an entry with an empty
// first, which RestoreNamedEvents passes over. Events not named, such as AfterOpen, keep firing
// during the hold.
TEST_F(DataSetEventsTest, NamedEventsSkipNamesTheDataSetDoesNotHave) {
    NamedEvents held = HoldNamedEvents(cds, {"BeforeOpen", "OnNoSuchEvent", "afterclose"});
    ASSERT_EQ(held.size(), 3u);
    EXPECT_EQ(held[1].first, "");
    cds.CreateDataSet();
    cds.Close();
    EXPECT_EQ(std::count(fired.begin(), fired.end(), "BeforeOpen"), 0);
    EXPECT_EQ(std::count(fired.begin(), fired.end(), "AfterClose"), 0);
    EXPECT_EQ(std::count(fired.begin(), fired.end(), "AfterOpen"), 1);
    RestoreNamedEvents(cds, held);
    fired.clear();
    cds.CreateDataSet();
    cds.Close();
    EXPECT_EQ(std::count(fired.begin(), fired.end(), "BeforeOpen"), 1);
    EXPECT_EQ(std::count(fired.begin(), fired.end(), "AfterClose"), 1);
}

// HoldSourceEvents silences both the source's own state and data change handlers and the events of
// its data set; restoring brings both back, so the later edit reaches the source handlers and
// AfterEdit.
TEST_F(DataSetEventsTest, SourceEventsHoldTheDataSetsAndTheSourcesOwn) {
    TDataSource ds;
    ds.SetDataSet(&cds);
    int sourceCalls = 0;
    ds.OnStateChange = [&](TDataSource&) { ++sourceCalls; };
    ds.OnDataChange = [&](TDataSource&, TField*) { ++sourceCalls; };
    SourceEvents held = HoldSourceEvents(ds);
    cds.CreateDataSet();
    cds.AppendRecord({"A"});
    EXPECT_EQ(sourceCalls, 0);
    EXPECT_EQ(std::count(fired.begin(), fired.end(), "AfterPost"), 0);
    RestoreSourceEvents(ds, held);
    cds.Edit();
    EXPECT_GT(sourceCalls, 0);
    EXPECT_EQ(std::count(fired.begin(), fired.end(), "AfterEdit"), 1);
}

// True only for an open data set in browse state with at least one record: null, closed, empty and
// editing all give false.
TEST_F(DataSetEventsTest, BrowsingWithRecordsNeedsAnOpenBrowsingDataSetWithARecord) {
    EXPECT_FALSE(IsBrowsingWithRecords(nullptr));
    EXPECT_FALSE(IsBrowsingWithRecords(&cds));  // closed
    cds.CreateDataSet();
    EXPECT_FALSE(IsBrowsingWithRecords(&cds));  // empty
    cds.AppendRecord({"A"});
    EXPECT_TRUE(IsBrowsingWithRecords(&cds));
    cds.Edit();
    EXPECT_FALSE(IsBrowsingWithRecords(&cds));
}

}  // namespace
}  // namespace tv
