/*
 * Tests the check list box over three items. It checks the default item height, box size and check
 * style, how a larger box size is held to the item height, and where the box and text sit in an
 * item. It also checks how flags change from code, the space key and a click inside the box, with
 * OnCheck fired each time.
 */
#include "controls/ChkList.h"

#include <gtest/gtest.h>

#include <QListWidget>

#include "ControlsFixture_p.h"
#include "platform/ui/SendInput.h"

namespace tv::test {
namespace {

class ChkListTest : public ControlsTest {
protected:
    TFCheckListBox* List() {
        auto* list = Construct<TFCheckListBox>(form);
        list->SetParent(form);
        list->SetBounds(10, 10, 200, 150);
        list->Items()->SetText("TK001\r\nTK002\r\nTK003");
        return list;
    }
};

TEST_F(ChkListTest, SizesAndTextPlaces) {
    TFCheckListBox* list = List();
    EXPECT_EQ(list->ItemHeight(), 24);
    EXPECT_EQ(list->BoxSize(), 18);
    EXPECT_EQ(list->CheckStyle(), 1);
    list->SetBoxSize(30);
    // 30 is more than the item height of 24 and comes back as 24.
    EXPECT_EQ(list->BoxSize(), 24);
    list->SetBoxSize(16);
    const QRect item(0, 48, 200, 24);
    // A 16-pixel box in a 24-pixel item is centred vertically, (24 - 16) / 2 = 4 below the item's
    // top, and sits 4 in from its left.
    EXPECT_EQ(list->BoxRect(item), QRect(4, 48 + 4, 16, 16));
    struct Case {
        int style, textLeft;
    };
    // Styles of 0 and below put the text at 8, leaving no room for a box; styles of 1 and above
    // move it to 24.
    for (Case c : {Case{0, 8}, Case{-1, 8}, Case{1, 24}, Case{5, 24}}) {
        list->SetCheckStyle(c.style);
        EXPECT_EQ(list->TextLeft(item), c.textLeft) << c.style;
    }
}

TEST_F(ChkListTest, FlagsToggleAndAlwaysFireOnCheck) {
    TFCheckListBox* list = List();
    std::vector<int> checks;
    list->OnCheck = [&](TObject*, int index) { checks.push_back(index); };
    EXPECT_FALSE(list->Checked(1));
    list->SetChecked(1, false);  // same value: fires all the same
    EXPECT_EQ(checks, std::vector<int>{1});
    ShowForm();
    list->SetFocus();
    list->SetItemIndex(2);
    SendKey(*list, VK_SPACE);
    EXPECT_TRUE(list->Checked(2));
    // A press inside an item's box toggles it; elsewhere on the item it does not.
    const QRect r = list->List()->visualItemRect(list->List()->item(0));
    // The box centre is in viewport coordinates and is mapped to the list widget, the coordinates
    // SendClick takes.
    const QPoint box = list->List()->viewport()->mapTo(list->List(), list->BoxRect(r).center());
    SendClick(*list, mbLeft, {}, box.x(), box.y());
    EXPECT_TRUE(list->Checked(0));
    SendClick(*list, mbLeft, {}, box.x() + 100, box.y());
    EXPECT_TRUE(list->Checked(0));
    // OnCheck saw the code call, the space key and the box click, in that order; the click outside
    // the box added nothing.
    EXPECT_EQ(checks, (std::vector<int>{1, 2, 0}));
}

}  // namespace
}  // namespace tv::test
