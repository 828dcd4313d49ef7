/*
 * Checks that checking a radio button clears only the buttons that share its parent. Also checks
 * the table that turns a font size into the check box's caption box width.
 */
#include "controls/KlRadioButton.h"

#include <gtest/gtest.h>

#include "ControlsFixture_p.h"
#include "controls/KLCheckBox.h"
#include "platform/ui/GroupBox.h"
#include "platform/ui/SendInput.h"

namespace tv::test {
namespace {

class KlRadioButtonTest : public ControlsTest {
protected:
    TKlRadioButton* Radio(TWinControl* parent, int top) {
        auto* r = Construct<TKlRadioButton>(form);
        r->SetParent(parent);
        r->SetBounds(8, top, 113, 17);
        return r;
    }
};

TEST_F(KlRadioButtonTest, CheckingOneUnchecksItsSiblingsOnly) {
    auto* left = Construct<TGroupBox>(form);
    left->SetParent(form);
    left->SetBounds(0, 0, 200, 120);
    auto* right = Construct<TGroupBox>(form);
    right->SetParent(form);
    right->SetBounds(210, 0, 200, 120);
    TKlRadioButton* a = Radio(left, 20);
    TKlRadioButton* b = Radio(left, 45);
    TKlRadioButton* c = Radio(right, 20);
    EXPECT_EQ(a->Width(), 113);
    EXPECT_EQ(a->Alignment(), taRightJustify);
    int clicks = 0;
    b->OnClick = [&](TObject*) { ++clicks; };
    a->SetChecked(true);
    c->SetChecked(true);
    // Checking b clears a, in the same group box, but not c in the other one. Only b's own check
    // fires its click handler, once.
    b->SetChecked(true);
    EXPECT_FALSE(a->Checked());
    EXPECT_TRUE(b->Checked());
    EXPECT_TRUE(c->Checked());
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(b->TabStop());  // the checked button is the group's tab stop
    EXPECT_FALSE(a->TabStop());
    ShowForm();
    // A real mouse click at (6, 8) inside a checks it in the same way.
    SendClick(*a, mbLeft, {}, 6, 8);
    EXPECT_TRUE(a->Checked());
    EXPECT_FALSE(b->Checked());
    EXPECT_TRUE(c->Checked());
}

TEST(KLCheckBoxCaption, BoxWidthByFontSize) {
    struct Case {
        int size, width;
    };
    // Each pair of rows brackets the edges of a band, so 8 gives 17 and 9 gives 19. The sizes 81,
    // 0 and -3 all give 44.
    const Case cases[] = {{1, 17},  {8, 17},  {9, 19},  {15, 19}, {16, 20}, {17, 20}, {18, 21}, {23, 21}, {24, 23},
                          {29, 23}, {30, 25}, {35, 25}, {36, 27}, {41, 27}, {42, 29}, {43, 29}, {44, 31}, {60, 31},
                          {61, 39}, {80, 39}, {81, 44}, {0, 44},  {-3, 44}};
    for (const Case& c : cases) EXPECT_EQ(CaptionBoxWidth(c.size), c.width) << c.size;
}

}  // namespace
}  // namespace tv::test
