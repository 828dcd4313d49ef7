/*
 * Checks the labelled data edits. PlaceLabel is first tested alone, as pure arithmetic. Then real
 * edits on the fixture form check that the label follows the edit's moves, parent, state and
 * caption. They also cover the button edit's look-up button and its click path, and labels taken
 * from the bound field.
 */
#include "controls/KlbEdit.h"

#include <gtest/gtest.h>

#include "ControlsFixture_p.h"
#include "platform/component/TypInfo.h"
#include "platform/ui/Panel.h"
#include "platform/ui/SendInput.h"

namespace tv::test {
namespace {

class KlbEditTest : public ControlsTest {};

TEST(KlbEditPlacement, LabelStandsByPositionAndSpacing) {
    struct Case {
        TLabelPosition position;
        int spacing;
        int left, top;
    };
    // Control at (100, 50) 121 x 21; label 40 x 14.
    const Case cases[] = {
        {lpAbove, 4, 100, 32}, {lpBelow, 4, 100, 75}, {lpLeft, 4, 56, 53},  {lpRight, 4, 225, 53},
        {lpAbove, 0, 100, 36}, {lpLeft, 10, 50, 53},  {lpRight, 0, 221, 53},
    };
    for (const Case& c : cases) {
        // Above gives 50 - 14 - 4 = 32, below gives 50 + 21 + 4 = 75, and right gives 100 + 121 +
        // 4 = 225. Left gives 100 - 40 - 4 = 56 with top 50 + (21 - 14) / 2 = 53. In the
        // taller-label check, 10 + (20 - 25) / 2 is 10 - 2 = 8, since -5 / 2 truncates to -2.
        LabelPlace at = PlaceLabel(c.position, c.spacing, 100, 50, 121, 21, 40, 14);
        EXPECT_EQ(at.left, c.left) << c.position << " " << c.spacing;
        EXPECT_EQ(at.top, c.top) << c.position << " " << c.spacing;
    }
    // Halves truncate toward zero: a label taller than the control.
    EXPECT_EQ(PlaceLabel(lpLeft, 4, 0, 10, 50, 20, 30, 25).top, 8);
}

TEST_F(KlbEditTest, LabelFollowsTheControl) {
    auto* edit = Construct<TKlDBEdit>(form);
    edit->SetParent(form);
    edit->SetBounds(100, 50, 121, 21);
    edit->SetLabelCaption("Document");
    TLabel* label = edit->EditLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Name(), "EditLabel");
    EXPECT_EQ(label->Parent(), form);
    // By default the label sits on the left, 4 pixels away, centred on the edit's height.
    EXPECT_EQ(label->Left(), 100 - label->Width() - 4);
    EXPECT_EQ(label->Top(), 50 + (21 - label->Height()) / 2);
    edit->SetLabelPosition(lpAbove);
    EXPECT_EQ(label->Top(), 50 - label->Height() - 4);
    EXPECT_EQ(label->Left(), 100);
    edit->SetLabelSpacing(-1);  // ignored
    // The rejected -1 leaves the spacing at 4, so the label does not move.
    EXPECT_EQ(edit->LabelSpacing(), 4);
    EXPECT_EQ(label->Top(), 50 - label->Height() - 4);
    edit->SetBounds(30, 120, 121, 21);
    // Moving the edit carries the label with it.
    EXPECT_EQ(label->Left(), 30);
    EXPECT_EQ(label->Top(), 120 - label->Height() - 4);
    // Moving to a panel takes the label along; Caption reads the label.
    auto* panel = Construct<TPanel>(form);
    panel->SetParent(form);
    edit->SetParent(panel);
    EXPECT_EQ(label->Parent(), panel);
    // The label is reparented along with the edit, and the edit's Caption property reads the
    // label's text.
    EXPECT_EQ(GetStrProp(edit, "Caption"), "Document");
}

TEST_F(KlbEditTest, ButtonEditCarriesStateToItsLabelAndButton) {
    auto* edit = Construct<TKlBtnDBEdit>(form);
    edit->SetParent(form);
    edit->SetBounds(100, 50, 121, 21);
    TGSpeedButton* button = edit->Button();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Name(), "F2Button");
    // The button shows picture 8, the number that loads a picture in the glyph test. It is a flat
    // 21-pixel square at the default 2-pixel spacing.
    EXPECT_EQ(button->GlyphIndex(), 8);
    EXPECT_TRUE(button->Flat());
    EXPECT_EQ(button->Left(), 100 + 121 + 2);
    EXPECT_EQ(button->Top(), 50);
    EXPECT_EQ(button->Width(), 21);
    EXPECT_EQ(button->Height(), 21);
    edit->SetButtonSpacing(6);
    EXPECT_EQ(button->Left(), 100 + 121 + 6);
    // Enabled and Visible pass on to both the label and the button.
    edit->SetEnabled(false);
    EXPECT_FALSE(edit->EditLabel()->Enabled());
    EXPECT_FALSE(button->Enabled());
    edit->SetVisible(false);
    EXPECT_FALSE(edit->EditLabel()->Visible());
    EXPECT_FALSE(button->Visible());
}

TEST_F(KlbEditTest, ButtonClickSendsTheLookUpRequestOrRunsOnDialog) {
    auto* edit = Construct<TKlBtnDBEdit>(form);
    edit->SetName("edTK001");
    edit->SetParent(form);
    edit->SetBounds(100, 50, 121, 21);
    auto* other = Construct<TKlDBEdit>(form);
    other->SetParent(form);
    other->SetBounds(100, 90, 121, 21);
    ShowForm();
    other->SetFocus();
    // The click moves focus to the edit and asks the form for its look-up window, passing the
    // edit.
    SendClick(*edit->Button(), mbLeft, {}, 5, 5);
    EXPECT_TRUE(edit->Focused());
    ASSERT_EQ(form->requests.size(), 1u);
    EXPECT_EQ(form->requests[0], edit);
    // OnDialog replaces the request.
    TObject* dialogSender = nullptr;
    // With OnDialog set, the handler gets the edit as sender, no request is added and focus stays
    // on the other edit.
    edit->OnDialog = [&](TObject* s) { dialogSender = s; };
    other->SetFocus();
    SendClick(*edit->Button(), mbLeft, {}, 5, 5);
    EXPECT_EQ(dialogSender, edit);
    EXPECT_EQ(form->requests.size(), 1u);
    EXPECT_TRUE(other->Focused());
}

// The look-up button is no stop of the keyboard: Tab goes from the box to the next edit.
TEST_F(KlbEditTest, TabPassesOverTheLookUpButton) {
    auto* edit = Construct<TKlBtnDBEdit>(form);
    edit->SetParent(form);
    edit->SetBounds(100, 50, 121, 21);
    auto* other = Construct<TKlDBEdit>(form);
    other->SetParent(form);
    other->SetBounds(100, 90, 121, 21);
    ShowForm();
    edit->SetFocus();
    ASSERT_TRUE(edit->Focused());
    // Tab goes straight to the next edit and never gives the button focus.
    SendKey(*form, VK_TAB);
    EXPECT_TRUE(other->Focused());
    EXPECT_FALSE(edit->Button()->Widget()->hasFocus());
}

TEST_F(KlbEditTest, DataFieldTakesTheDisplayLabel) {
    auto* edit = Construct<TKlDBEdit>(form);
    edit->SetParent(form);
    edit->DataLink().SetDataSourceComponent(source);
    edit->SetDataField("TK001");
    EXPECT_EQ(edit->LabelCaption(), "Type");
    EXPECT_EQ(edit->Text(), "RV01");
    auto* combo = Construct<TKlDBComboBox>(form);
    combo->SetParent(form);
    // Each map item has two parts split by a tab, and items are split by CRLF. The expected text
    // is the first part of the Y item.
    combo->MapItems()->SetText("Y:Approved\tY\r\nN:Open\tN");
    combo->DataLink().SetDataSourceComponent(source);
    combo->SetDataField("TK004");
    EXPECT_EQ(combo->LabelCaption(), "Approved");
    EXPECT_EQ(combo->Text(), "Y:Approved");
}

}  // namespace
}  // namespace tv::test
