/*
 * Tests the bitmap check box and its data-bound form. The first two tests cover the defaults, the
 * toggle cycle, how the glyph count follows the picture, and which input fires OnClick. The
 * data-bound tests link a box to field TK004 of the fixture's one-record data set, where the field
 * starts at "Y". They check how field text becomes a state through ValueChecked or the data set's
 * ControlType, what a click writes back when the record is posted, and that a read-only data set
 * is left alone.
 */
#include "controls/BtChkBox.h"

#include <gtest/gtest.h>

#include "ControlsFixture_p.h"
#include "controls/FDbChkBox.h"
#include "platform/ui/SendInput.h"

namespace tv::test {
namespace {

class BtChkBoxTest : public ControlsTest {};

TEST_F(BtChkBoxTest, ClickCycleAndDefaults) {
    auto* box = Construct<TBitCheckBox>(form);
    box->SetParent(form);
    EXPECT_EQ(box->Width(), 97);
    EXPECT_EQ(box->Height(), 17);
    EXPECT_EQ(box->Alignment(), taRightJustify);
    EXPECT_EQ(box->Glyph(cbChecked).size(), QSize(19, 14));
    EXPECT_EQ(box->NumGlyphs(cbChecked), 1);  // 19 is no multiple of 14
    struct Case {
        bool allowGrayed;
        TCheckBoxState from, to;
    };
    // With AllowGrayed the cycle runs unchecked, grayed, checked, unchecked. Without it, unchecked
    // goes straight to checked, and grayed still moves on to checked.
    const Case cases[] = {
        {false, cbUnchecked, cbChecked}, {true, cbUnchecked, cbGrayed}, {false, cbChecked, cbUnchecked},
        {true, cbChecked, cbUnchecked},  {true, cbGrayed, cbChecked},   {false, cbGrayed, cbChecked},
    };
    for (const Case& c : cases) {
        box->SetAllowGrayed(c.allowGrayed);
        box->SetState(c.from);
        box->Toggle();
        // A failing case is named by its start state and its AllowGrayed flag.
        EXPECT_EQ(box->State(), c.to) << c.from << " grayed " << c.allowGrayed;
    }
    // Asking for 5 frames on the 19 by 14 picture reads back 2, and asking for 0 reads back 1, so
    // the stored count is not simply the number asked for.
    box->SetNumGlyphs(cbChecked, 5);
    EXPECT_EQ(box->NumGlyphs(cbChecked), 2);
    box->SetNumGlyphs(cbChecked, 0);
    EXPECT_EQ(box->NumGlyphs(cbChecked), 1);
    QPixmap two(28, 14);
    box->SetGlyph(cbChecked, two);
    // 28 is twice the height of 14, and the count read back is 2.
    EXPECT_EQ(box->NumGlyphs(cbChecked), 2);
    box->SetGlyph(cbChecked, QPixmap());  // back to the resource picture
    EXPECT_EQ(box->Glyph(cbChecked).size(), QSize(19, 14));
}

TEST_F(BtChkBoxTest, ClickAndSpaceToggleAndFireOnClick) {
    auto* box = Construct<TBitCheckBox>(form);
    box->SetParent(form);
    // The bounds are the default 97 by 17, so the click at (5, 8) lands inside the box.
    box->SetBounds(10, 10, 97, 17);
    int clicks = 0;
    box->OnClick = [&](TObject*) { ++clicks; };
    ShowForm();
    SendClick(*box, mbLeft, {}, 5, 8);
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(clicks, 1);
    box->SetFocus();
    SendKey(*box, VK_SPACE);
    EXPECT_FALSE(box->Checked());
    EXPECT_EQ(clicks, 2);
    box->SetChecked(true);  // set in code: no click
    EXPECT_EQ(clicks, 2);
    // The accelerator focuses the box and toggles it without OnClick.
    auto* other = Construct<TBitCheckBox>(form);
    other->SetParent(form);
    other->SetBounds(10, 40, 97, 17);
    // The other box takes focus first, so the accelerator has to move focus to box, which the next
    // check confirms.
    other->SetFocus();
    box->SetCaption("&Auto");
    SendKey(*form, 'A', {ssAlt});
    EXPECT_TRUE(box->Focused());
    // The box was checked in code just before, so the toggle leaves it unchecked while the click
    // count stays at 2.
    EXPECT_FALSE(box->Checked());
    EXPECT_EQ(clicks, 2);
    // Disabled, the box ignores the same accelerator; had it toggled, it would read checked.
    box->SetEnabled(false);
    SendKey(*form, 'A', {ssAlt});
    EXPECT_FALSE(box->Checked());
}

class FDbChkBoxTest : public ControlsTest {
protected:
    // Creates a box bound through the fixture's dsMain source to TK004, whose record holds "Y".
    TFDbCheckBox* Bound() {
        auto* box = Construct<TFDbCheckBox>(form);
        box->SetParent(form);
        box->SetBounds(10, 10, 97, 17);
        box->DataLink().SetDataSourceComponent(source);
        box->DataLink().SetFieldName("TK004");
        return box;
    }
    // Each value goes in by a full edit and post, so the box sees it as the record's stored value.
    void SetField(const Variant& v) {
        cds.Edit();
        cds.FieldByName("TK004").SetAsVariant(v);
        cds.Post();
    }
};

TEST_F(FDbChkBoxTest, FieldTextShowsTheState) {
    TFDbCheckBox* box = Bound();
    struct Case {
        Variant value;
        const char* checked;
        TCheckBoxState state;
    };
    // ValueChecked may list alternatives split by ";" and matches them without regard to case. "N"
    // and a null field give unchecked, while "X", matching nothing, gives grayed.
    const Case cases[] = {
        {Variant("Y"), "Y", cbChecked},     {Variant("y"), "Y", cbChecked},   {Variant("N"), "Y", cbUnchecked},
        {Variant("X"), "Y", cbGrayed},      {Variant(), "Y", cbUnchecked},    {Variant("1"), "1;Y", cbChecked},
        {Variant("y"), "1;Y", cbChecked},   {Variant("N"), "1;Y", cbUnchecked},
    };
    for (const Case& c : cases) {
        // ValueChecked is set before the field, so each value is read under its own alternatives.
        box->SetValueChecked(c.checked);
        SetField(c.value);
        EXPECT_EQ(box->State(), c.state) << c.value.AsString() << " / " << c.checked;
    }
}

TEST_F(FDbChkBoxTest, ClickingWritesTheFirstAlternative) {
    TFDbCheckBox* box = Bound();
    SetField(Variant("X"));
    ASSERT_EQ(box->State(), cbGrayed);
    ShowForm();
    SendClick(*box, mbLeft, {}, 5, 8);  // grayed -> checked
    EXPECT_EQ(box->State(), cbChecked);
    cds.Post();  // the post asks the box for its value
    // With a single alternative, the text written back is that alternative, "Y".
    EXPECT_EQ(cds.FieldByName("TK004").AsString(), "Y");
    box->SetValueChecked("1;Y");
    SetField(Variant("N"));
    // The field holds "N", so the box starts unchecked and the click checks it; the post writes
    // "1", the first of "1;Y".
    SendClick(*box, mbLeft, {}, 5, 8);
    cds.Post();
    EXPECT_EQ(cds.FieldByName("TK004").AsString(), "1");
    // Grayed written back clears the field.
    box->SetAllowGrayed(true);
    SetField(Variant("N"));
    // With AllowGrayed on, unchecked steps to grayed.
    SendClick(*box, mbLeft, {}, 5, 8);
    EXPECT_EQ(box->State(), cbGrayed);
    cds.Post();
    EXPECT_TRUE(cds.FieldByName("TK004").IsNull());
}

TEST_F(FDbChkBoxTest, WithoutValuesOfItsOwnTheFieldsControlTypeGivesThem) {
    // The entry names the field and the control kind, then the checked and unchecked texts; these
    // decide the state, so "Y", matching neither, is grayed.
    cds.ControlType = {"TK004;CheckBox;1;0"};
    TFDbCheckBox* box = Bound();
    const std::pair<const char*, TCheckBoxState> cases[] = {{"1", cbChecked}, {"0", cbUnchecked}, {"Y", cbGrayed}};
    for (const auto& [value, state] : cases) {
        SetField(Variant(value));
        EXPECT_EQ(box->State(), state) << value;
    }
    ShowForm();
    SendClick(*box, mbLeft, {}, 5, 8);  // grayed -> checked
    cds.Post();
    // The write-back uses the checked text "1" from the ControlType entry.
    EXPECT_EQ(cds.FieldByName("TK004").AsString(), "1");
}

TEST_F(FDbChkBoxTest, ReadOnlyDataSetKeepsTheBox) {
    TFDbCheckBox* box = Bound();
    // ReadOnly is set before the click, so the click cannot put the data set into edit.
    cds.ReadOnly = true;
    ShowForm();
    SendClick(*box, mbLeft, {}, 5, 8);
    // The field still holds the fixture's "Y", so the box stays checked and the data set stays in
    // browse.
    EXPECT_EQ(box->State(), cbChecked);
    EXPECT_EQ(cds.State(), dsBrowse);
    EXPECT_EQ(cds.FieldByName("TK004").AsString(), "Y");
}

}  // namespace
}  // namespace tv::test
