/*
 * Tests the label that attaches itself to a control. It covers the label's default GB caption,
 * where it stands for each position and gap, and taking the field's display label as its caption.
 * It also covers moving when its control moves, refusing a second label on the same control with
 * an error box, and letting go of a control that is freed.
 */
#include "controls/DBLabel.h"

#include <gtest/gtest.h>

#include "ControlsFixture_p.h"
#include "platform/dbctrls/DBEdit.h"
#include "platform/text/CodePage.h"
#include "platform/ui/Panel.h"

namespace tv::test {
namespace {

class DBLabelTest : public ControlsTest {
protected:
    TDBEdit* Box(int left, int top, int height) {
        auto* box = Construct<TDBEdit>(form);
        box->SetParent(form);
        box->SetBounds(left, top, 120, height);
        return box;
    }
};

TEST_F(DBLabelTest, StandsBesideItsControl) {
    auto* label = Construct<TDBLabel>(form);
    label->SetParent(form);
    EXPECT_EQ(label->Caption(), FromUtf8("挂靠标签", CP_GB));
    label->SetAutoSize(false);
    // Auto size is off so the label stays 40 by 13 and the expected positions can be worked out.
    label->SetBounds(0, 0, 40, 13);
    struct Case {
        TPos pos;
        int gap;
        int boxLeft, boxTop, boxHeight;
        int left, top;
    };
    // The 120-wide box sets the numbers. Left gives 100 - 4 - 40 = 56, with a top centred on the
    // box at 50 + (21 - 13) / 2 = 54; right gives 100 + 120 + 4 = 224; top gives 50 - 4 - 13 = 33;
    // bottom gives 50 + 21 + 4 = 75.
    const Case cases[] = {
        {psLeft, 4, 100, 50, 21, 56, 50 + 10 - 6},
        {psRight, 4, 100, 50, 21, 224, 54},
        {psTop, 4, 100, 50, 21, 100, 33},
        {psBottom, 4, 100, 50, 21, 100, 75},
        {psLeft, 4, 100, 50, 13, 56, 50},     // same height: same top
        {psTop, 4, 100, 0, 21, 100, 0},       // at the top edge it stays at 0
        {psLeft, 4, 10, 50, 21, 0, 54},       // never left of 0
        {psRight, 0, 100, 50, 21, 220, 54},
    };
    // Positions that would fall below zero, such as 0 - 4 - 13 for a box at the top edge or 10 - 4
    // - 40 at the left, are held at 0.
    for (const Case& c : cases) {
        TDBEdit* box = Box(c.boxLeft, c.boxTop, c.boxHeight);
        label->SetFocusControl(box);
        label->SetGap(c.gap);
        label->SetPos(c.pos);
        EXPECT_EQ(label->Left(), c.left) << c.pos << " top " << c.boxTop;
        EXPECT_EQ(label->Top(), c.top) << c.pos << " top " << c.boxTop;
        // The label lets go of each box before the box is freed, so the next case starts with a
        // fresh box.
        label->SetFocusControl(nullptr);
        Free(box);
    }
}

TEST_F(DBLabelTest, TakesTheFieldLabelAndFollowsTheControl) {
    TDBEdit* box = Box(100, 50, 21);
    box->DataLink().SetDataSourceComponent(source);
    box->DataLink().SetFieldName("TK001");
    auto* label = Construct<TDBLabel>(form);
    label->SetParent(form);
    label->SetFocusControl(box);
    EXPECT_EQ(label->Caption(), "Type");
    // The field's label "Type" sets the width, and the right edge sits the default gap of 4 before
    // the box.
    EXPECT_EQ(label->Left() + label->Width() + 4, 100);
    box->SetBounds(200, 80, 120, 21);
    EXPECT_EQ(label->Left() + label->Width() + 4, 200);
    // A second label for the same control is refused with the error box.
    auto* second = Construct<TDBLabel>(form);
    second->SetParent(form);
    // The answer is queued before the call that shows the error box.
    modal.Answer(mrOk);
    second->SetFocusControl(box);
    EXPECT_EQ(second->FocusControl(), nullptr);
    EXPECT_EQ(modal.Shown().size(), 1u);
    label->SetFocusControl(box);  // its own control again: nothing shown
    EXPECT_EQ(modal.Shown().size(), 1u);
    // A freed control is let go.
    Free(box);
    EXPECT_EQ(label->FocusControl(), nullptr);
}

}  // namespace
}  // namespace tv::test
