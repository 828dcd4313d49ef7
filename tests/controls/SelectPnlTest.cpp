/*
 * Checks TSelectPanel, a panel for picking either a range through start and end edits or discrete
 * values through a list. Each test builds a panel with Panel(), which names it, parents it on the
 * fixture's form and makes it 353 by 45 pixels. The test then drives it through setters,
 * LeavePanel, style changes and simulated clicks and keys. Pixel offsets check the range layout,
 * value and date types check the ordering of the two ends, and the sizes swapped between layouts
 * check the style switch. The list is checked for sorting, duplicates and removal, and its
 * properties and events are reached by published name on the panel.
 */
#include "controls/SelectPnl.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTreeWidget>

#include "ControlsFixture_p.h"
#include "platform/dbctrls/Pictures.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"
#include "platform/component/TypInfo.h"
#include "platform/ui/Edit.h"
#include "platform/ui/SendInput.h"

namespace tv::test {
namespace {

class SelectPnlTest : public ControlsTest {
protected:
    // The 353 width is what the style test later expects OtherWidth to keep once the panel moves
    // to the list layout.
    TSelectPanel* Panel() {
        auto* p = Construct<TSelectPanel>(form);
        p->SetName("spCode");
        p->SetParent(form);
        p->SetBounds(10, 10, 353, 45);
        return p;
    }
    // The ends are put in order only on leaving, so every case must call LeavePanel before reading
    // the edits back.
    void Range(TSelectPanel* p, const std::string& start, const std::string& end) {
        p->StartEdit()->SetText(start);
        p->EndEdit()->SetText(end);
        p->LeavePanel();
    }
};

// A fresh panel is in range style with the range pane shown and the choice box hidden. The hint
// word and label captions are compared after conversion from UTF-8 in the GB code page, so the
// expected text depends on that conversion.
TEST_F(SelectPnlTest, DefaultsAndRangeLayout) {
    TSelectPanel* p = Panel();
    EXPECT_EQ(p->Style(), sp_Range);
    EXPECT_EQ(p->HintWord(), FromUtf8("区间选择", CP_GB));
    EXPECT_EQ(p->ChildHints()->Count(), 9);
    EXPECT_EQ(p->StartLabel()->Caption(), FromUtf8("起", CP_GB));
    EXPECT_EQ(p->EndLabel()->Caption(), FromUtf8("止", CP_GB));
    EXPECT_TRUE(p->RangeActive());
    EXPECT_FALSE(p->ChoiceBox()->Visible());
    EXPECT_TRUE(p->RangePane()->Visible());
    EXPECT_FALSE(p->ListPane()->Visible());
    EXPECT_EQ(p->StartEdit()->Height(), 24);
    // One row: the edits share the width, each button 2 pixels right of its edit.
    EXPECT_EQ(p->StartEdit()->Width(), p->EndEdit()->Width());
    // The start edit sits after a 2-pixel margin, the start label and one more pixel; the end
    // pieces follow with 2-pixel gaps, and the end button's right edge must land within one pixel
    // of the pane's width.
    EXPECT_EQ(p->StartEdit()->Left(), 2 + p->StartLabel()->Width() + 1);
    EXPECT_EQ(p->StartButton()->Left(), p->StartEdit()->Left() + p->StartEdit()->Width() + 2);
    EXPECT_EQ(p->EndLabel()->Left(), p->StartButton()->Left() + p->StartButton()->Width() + 2);
    EXPECT_EQ(p->EndEdit()->Left(), p->EndLabel()->Left() + p->EndLabel()->Width() + 2);
    EXPECT_LE(p->EndButton()->Left() + p->EndButton()->Width(), p->RangePane()->Width());
    EXPECT_GE(p->EndButton()->Left() + p->EndButton()->Width(), p->RangePane()->Width() - 1);
    // Without look-up buttons the edits widen.
    const int narrow = p->StartEdit()->Width();
    // Turning the look-up buttons off hides them and gives their room to the edits; the end label
    // then sits 4 pixels after the start edit, and the end edit reaches the pane's right edge
    // within one pixel.
    p->SetCanOpenWin(false);
    EXPECT_GT(p->StartEdit()->Width(), narrow);
    EXPECT_FALSE(p->StartButton()->Visible());
    EXPECT_EQ(p->EndLabel()->Left(), p->StartEdit()->Left() + p->StartEdit()->Width() + 4);
    EXPECT_LE(p->EndEdit()->Left() + p->EndEdit()->Width(), p->RangePane()->Width());
    EXPECT_GE(p->EndEdit()->Left() + p->EndEdit()->Width(), p->RangePane()->Width() - 1);
}

// On leaving, the ends are swapped when the start compares above the end by the value type.
// Numbers compare numerically and strings after trimming. Dates compare by the date type, where
// text that is no valid date counts as the earliest and so moves to the start. vt_OtherMask is
// never reordered, and an empty end stays where it is.
TEST_F(SelectPnlTest, RangeIsPutInOrderOnLeaving) {
    TSelectPanel* p = Panel();
    struct Case {
        TValueType type;
        TDateType date;
        std::string start, end;
        std::string wantStart, wantEnd;
    };
    // Each row gives the types, the typed ends and the ends expected after leaving: for example,
    // 20 and 3 as numbers become 3 and 20, while x and 5 stay because x counts as 0 and 0 is below
    // 5.
    const Case cases[] = {
        {vt_Number, dt_NoneCare, "20", "3", "3", "20"},
        {vt_Number, dt_NoneCare, "3", "", "3", ""},
        {vt_Number, dt_NoneCare, "x", "5", "x", "5"},      // no number counts 0
        {vt_String, dt_NoneCare, "B01", "A01", "A01", "B01"},
        {vt_String, dt_NoneCare, " A ", " B ", "A", "B"},  // trimmed
        {vt_Date, dt_YYYMMDD, "095/01", "094/12/31", "094/12/31", "095/01"},
        {vt_Date, dt_YYYYMMDD, "2024/01/05", "bad", "bad", "2024/01/05"},  // no date is the earliest
        {vt_Date, dt_YYYYMMDD, "2024/01/05", "2024/02/30", "2024/02/30", "2024/01/05"},
        {vt_Date, dt_MMDDYYYY, "12/31/2024", "01/02/2024", "01/02/2024", "12/31/2024"},
        {vt_Float, dt_NoneCare, "12.5", "3.75", "3.75", "12.5"},
        {vt_OtherMask, dt_NoneCare, "B", "A", "B", "A"},
    };
    // One panel serves all rows, so each row sets both types again before typing.
    for (const Case& c : cases) {
        p->SetValueType(c.type);
        p->SetDateType(c.date);
        Range(p, c.start, c.end);
        EXPECT_EQ(p->StartEdit()->Text(), c.wantStart) << c.start << " .. " << c.end;
        EXPECT_EQ(p->EndEdit()->Text(), c.wantEnd) << c.start << " .. " << c.end;
    }
    // A marker for an open end keeps the range as it is.
    p->SetValueType(vt_String);
    // With the discard marker in use, "*" at either end keeps the typed order, even for B and "*",
    // where a plain string comparison would put "*" first.
    p->SetUseDiscard(true);
    p->SetDiscard("*");
    Range(p, "*", "A");
    EXPECT_EQ(p->StartEdit()->Text(), "*");
    Range(p, "B", "*");
    EXPECT_EQ(p->StartEdit()->Text(), "B");
    // OnExit fires after the order is put right.
    int exits = 0;
    // Calling LeavePanel directly counts exactly one OnExit.
    p->OnExit = [&](TObject*) { ++exits; };
    p->LeavePanel();
    EXPECT_EQ(exits, 1);
}

// OnStyleChanging can refuse a change by clearing accept, and a refused change leaves the style,
// size and change log untouched. An accepted change between the range style and another swaps the
// panel size with the one kept for the other layout. So 353 wide becomes 200 by 105 and OtherWidth
// holds 353, while OnStyleChange reports the old and new styles.
TEST_F(SelectPnlTest, StylesSwitchPanesAndSizes) {
    TSelectPanel* p = Panel();
    std::vector<std::pair<TSelectStyle, TSelectStyle>> changes;
    p->OnStyleChange = [&](TObject*, TSelectStyle from, TSelectStyle to) { changes.push_back({from, to}); };
    p->OnStyleChanging = [](TObject*, TSelectStyle, TSelectStyle& to, bool& accept) { accept = to != sp_UserChoice; };
    p->SetStyle(sp_UserChoice);  // refused: nothing changes
    EXPECT_EQ(p->Style(), sp_Range);
    EXPECT_EQ(p->Width(), 353);
    EXPECT_TRUE(changes.empty());
    p->SetStyle(sp_Discrete);
    EXPECT_EQ(p->Style(), sp_Discrete);
    EXPECT_EQ(p->Width(), 200);  // the size kept for the other layout
    EXPECT_EQ(p->Height(), 105);
    EXPECT_EQ(p->OtherWidth(), 353);
    EXPECT_FALSE(p->RangeActive());
    EXPECT_TRUE(p->ListPane()->Visible());
    EXPECT_FALSE(p->RangePane()->Visible());
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], std::make_pair(sp_Range, sp_Discrete));
    // The list pane: list, then the look-up, remove and clear buttons one under the other.
    EXPECT_EQ(p->ListButton()->Left(), p->List()->Width() + 2);
    EXPECT_EQ(p->RemoveButton()->Top(), p->ListButton()->Height());
    EXPECT_EQ(p->ClearButton()->Top(), p->RemoveButton()->Top() + 23);
    p->OnStyleChanging = nullptr;
    p->SetStyle(sp_UserChoice);  // neither is the range style: no swap
    EXPECT_EQ(p->Width(), 200);
    // In sp_UserChoice the choice box is shown and its check picks the pane: checked shows the
    // range, unchecked the list.
    EXPECT_TRUE(p->ChoiceBox()->Visible());
    EXPECT_TRUE(p->RangeActive());  // the box starts checked
    int typeClicks = 0;
    // OnTypeClick counts once for SetUserChoice and once for the simulated click, giving 2; the
    // form is shown first so the box can take the click.
    p->OnTypeClick = [&](TObject*) { ++typeClicks; };
    p->SetUserChoice(false);
    EXPECT_FALSE(p->ChoiceBox()->Checked());
    EXPECT_FALSE(p->RangeActive());
    EXPECT_TRUE(p->ListPane()->Visible());
    ShowForm();
    SendClick(*p->ChoiceBox(), mbLeft, {}, 4, 4);
    EXPECT_TRUE(p->UserChoice());
    EXPECT_TRUE(p->RangePane()->Visible());
    EXPECT_EQ(typeClicks, 2);
}

// The three captions differ only by case. With case-sensitive checking all three survive sorting,
// but switching to case-insensitive checking drops one of ab and AB, which is why the first
// caption is compared upper-cased.
TEST_F(SelectPnlTest, ListSortsRemovesAndClears) {
    TSelectPanel* p = Panel();
    p->SetStyle(sp_Discrete);
    for (const char* s : {"ab", "b", "AB"}) p->List()->Add(s, {std::string("x") + s});
    p->SetCheckDuplicate(cd_CheckCase);
    EXPECT_TRUE(p->SortListBox());
    EXPECT_EQ(p->List()->Count(), 3);
    p->SetCheckDuplicate(cd_CaseInsensitive);
    ASSERT_EQ(p->List()->Count(), 2);
    EXPECT_EQ(UpperCase(p->List()->Caption(0)), "AB");
    EXPECT_EQ(p->List()->Caption(1), "b");
    p->ColumnClick(0);  // the same column again: descending
    EXPECT_EQ(p->List()->Caption(0), "b");
    p->ColumnClick(1);  // a new column: ascending by the sub-items "xab" and "xb"
    EXPECT_EQ(UpperCase(p->List()->Caption(0)), "AB");
    // Remove deletes the selected entries unless OnDeleteClick refuses.
    p->List()->SetSelected(0, true);
    // Refusing in OnDeleteClick keeps the selected entry; with no handler set, RemoveSelected
    // deletes it.
    p->OnDeleteClick = [](TObject*, bool& accept) { accept = false; };
    p->RemoveSelected();
    EXPECT_EQ(p->List()->Count(), 2);
    p->OnDeleteClick = nullptr;
    p->List()->SetSelected(0, true);
    p->RemoveSelected();
    EXPECT_EQ(p->List()->Count(), 1);
    int clears = 0;
    p->OnClearClick = [&](TObject*) { ++clears; };
    // ClearList empties the list and fires OnClearClick once.
    p->ClearList();
    EXPECT_EQ(p->List()->Count(), 0);
    EXPECT_EQ(clears, 1);
}

// Clicking the end button focuses the end edit, sends the form one request naming that edit, and
// passes the same edit to OnOpenWinClick as the target, with the panel as the first argument.
TEST_F(SelectPnlTest, LookUpButtonsAskTheFormAndReportTheTarget) {
    TSelectPanel* p = Panel();
    std::vector<TObject*> opened;
    p->OnOpenWinClick = [&](TObject* panel, TObject* target) {
        EXPECT_EQ(panel, p);
        opened.push_back(target);
    };
    ShowForm();
    SendClick(*p->EndButton(), mbLeft, {}, 3, 3);
    EXPECT_TRUE(p->EndEdit()->Focused());
    ASSERT_EQ(form->requests.size(), 1u);
    EXPECT_EQ(form->requests[0], p->EndEdit());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], p->EndEdit());
    // A picture the table lacks shows picture 0 on all three and keeps the number.
    p->SetGlyphIndex(GetMaxBmpID() + 5);
    EXPECT_EQ(p->GlyphIndex(), 8);
    EXPECT_EQ(p->StartButton()->GlyphIndex(), 0);
    EXPECT_EQ(p->ListButton()->GlyphIndex(), 0);
    // BeginWords with one line labels the start edit in every style.
    p->BeginWords()->SetText("From");
    EXPECT_EQ(p->StartLabel()->Caption(), "From");
    // The one-line caption survives the change to another style.
    p->SetStyle(sp_UserChoice);
    EXPECT_EQ(p->StartLabel()->Caption(), "From");
    // Disabling reaches every part.
    p->SetEnabled(false);
    EXPECT_FALSE(p->StartEdit()->Enabled());
    EXPECT_FALSE(p->ClearButton()->Enabled());
}

// Captions, the header flag, items and columns are set by property name through GetObjectProp,
// SetOrdProp and SetStrProp on the panel; the test then reads the underlying QTreeWidget to see
// that each reached it.
TEST_F(SelectPnlTest, ListPropertiesAndItemAndKeyEventsArePublishedOnThePanel) {
    TSelectPanel* p = Panel();
    p->SetStyle(sp_Discrete);
    p->SetBounds(10, 10, 300, 120);
    // As a resource or a language package reaches them: by name.
    dynamic_cast<TStrings*>(GetObjectProp(p, "ColumnCaptions"))->SetText("Code\r\nName");
    SetOrdProp(p, "ShowColumnHeader", 1);
    auto* items = dynamic_cast<TCollection*>(GetObjectProp(p, "Items"));
    ASSERT_NE(items, nullptr);
    // Each item gets its code as caption and its name as its one sub-item, which the tree shows in
    // column 1.
    for (const auto& [code, name] : {std::pair{"EQ-1", "Pump"}, {"EQ-2", "Fan"}}) {
        TCollectionItem* item = items->Add();
        SetStrProp(item, "Caption", code);
        dynamic_cast<TStrings*>(GetObjectProp(item, "SubItems"))->Add(name);
    }
    QTreeWidget* tree = p->List()->Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(1)->text(1), "Fan");
    EXPECT_EQ(tree->headerItem()->text(1), "Name");
    EXPECT_FALSE(tree->isHeaderHidden());
    // The two caption lines gave two columns.
    EXPECT_EQ(dynamic_cast<TCollection*>(GetObjectProp(p, "Columns"))->Count(), 2);
    EXPECT_EQ(p->List()->SubItem(0, 0), "Pump");
    // Selecting an item and keys in the list reach the panel's events, the list the sender.
    std::vector<std::tuple<TObject*, int, bool>> selects;
    // The lambdas are wrapped in the event types so they can be assigned to the panel's events;
    // the sender they receive is the list, not the panel.
    p->OnItemSelect = TItemSelectEvent([&](TObject* sender, TListItem*, int index, bool on) {
        selects.emplace_back(sender, index, on);
    });
    std::vector<std::pair<TObject*, Word>> keys;
    p->OnKeyDown = TKeyEvent([&](TObject* sender, Word& key, TShiftState) { keys.emplace_back(sender, key); });
    // The form is shown and events processed so visualItemRect gives a real rectangle; the item's
    // centre is mapped from viewport to tree coordinates because the click is sent to the list
    // control, not to its viewport.
    form->Show();
    QApplication::processEvents();
    const QRect r = tree->visualItemRect(tree->topLevelItem(1));
    const QPoint at = tree->viewport()->mapTo(tree, r.center());
    SendClick(*p->List(), mbLeft, {}, at.x(), at.y());
    ASSERT_EQ(selects.size(), 1u);
    EXPECT_EQ(selects[0], std::make_tuple(static_cast<TObject*>(p->List()), 1, true));
    // The test reads the last recorded key and only requires that some key event was recorded.
    SendKey(*p->List(), VK_F2);
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.back(), std::make_pair(static_cast<TObject*>(p->List()), Word(VK_F2)));
    // HideSelection set on the panel by name reaches the list.
    SetOrdProp(p, "HideSelection", 1);
    EXPECT_TRUE(p->List()->HideSelection());
}

}  // namespace
}  // namespace tv::test
