#pragma once
// TSelectPanel: one selection criterion, entered as a range (start and end edits, each with a
// look-up button) or as a list of values (a list with look-up, remove and clear buttons), or
// either, chosen by the user with a check box (sp_UserChoice). Leaving the panel puts a range
// in order by ValueType; the list can sort by a column and drop duplicates.

#include <functional>
#include <string>
#include <vector>

#include "controls/BtChkBox.h"
#include "controls/F2Button.h"
#include "controls/GSpdBtn.h"
#include "platform/component/StringList.h"
#include "platform/ui/Edit.h"
#include "platform/ui/GroupBox.h"
#include "platform/ui/Label.h"
#include "platform/ui/ListView.h"
#include "platform/ui/Panel.h"

namespace tv {

enum TSelectStyle { sp_Range, sp_Discrete, sp_UserChoice };
enum TValueType { vt_String, vt_Number, vt_Date, vt_Time, vt_Float, vt_OtherMask };
enum TDateType { dt_NoneCare, dt_YYYYMMDD, dt_MMDDYYYY, dt_DDMMYYYY, dt_YYMMDD, dt_YYYMMDD };
enum TCheckDuplicate { cd_None, cd_CheckCase, cd_CaseInsensitive };

// The choice box: a TBitCheckBox with nothing added.
class TPikCheckBox : public TBitCheckBox {
public:
    using TBitCheckBox::TBitCheckBox;
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }
};

// The range edits: an edit with an input mask, whose change notification the panel holds back
// while it switches the mask.
class TPikMaskEdit : public TEdit {
public:
    explicit TPikMaskEdit(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }
    const std::string& EditMask() const noexcept { return mask_; }
    void SetEditMask(const std::string& mask);
    // The text an empty edit shows under the mask.
    std::string BlankText() const;
    bool HoldChange = false;

protected:
    void Change() override;

private:
    std::string mask_;
};

// The value list: a list view in report style, one column per caption ("Data" when none),
// entries a caption and sub-items; columns sized to their texts unless ColumnsAutoSize is off.
class TPikListView : public TListView {
public:
    explicit TPikListView(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }
    int Count() const { return const_cast<TPikListView*>(this)->Items()->Count(); }
    void Add(const std::string& caption, const std::vector<std::string>& subItems = {});
    std::string Caption(int index) const;
    std::string SubItem(int index, int sub) const;  // empty when missing
    void Delete(int index);
    void Clear();
    void SetColumnCaptions(const std::vector<std::string>& captions);
    std::vector<std::string> ColumnCaptions() const;

protected:
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
};

using TStyleChangingEvent = TEvent<TObject*, TSelectStyle, TSelectStyle&, bool&>;
using TStyleChangeEvent = TEvent<TObject*, TSelectStyle, TSelectStyle>;
using TAcceptEvent = TEvent<TObject*, bool&>;
using TOpenWinEvent = TEvent<TObject*, TObject*>;
using TItemSelectEvent = TEvent<TObject*, TListItem*, int, bool>;  // list, item, index, selected

class TSelectPanel : public TGroupBox {
public:
    explicit TSelectPanel(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TSelectStyle Style() const noexcept { return style_; }
    void SetStyle(TSelectStyle style);
    bool UserChoice() const noexcept { return userChoice_; }
    void SetUserChoice(bool v);
    const std::string& HintWord() const noexcept { return hintWord_; }
    void SetHintWord(const std::string& v);
    TStrings* BeginWords() noexcept { return &beginWords_; }
    TStrings* FinalWords() noexcept { return &finalWords_; }
    bool UseVertical() const noexcept { return useVertical_; }
    void SetUseVertical(bool v);
    int OtherWidth() const noexcept { return otherWidth_; }
    void SetOtherWidth(int v) { otherWidth_ = v; }
    int OtherHeight() const noexcept { return otherHeight_; }
    void SetOtherHeight(int v) { otherHeight_ = v; }
    bool CanOpenWin() const noexcept { return canOpenWin_; }
    void SetCanOpenWin(bool v);
    int GlyphIndex() const noexcept { return glyphIndex_; }
    void SetGlyphIndex(int v);
    const std::string& EditMask() const noexcept { return editMask_; }
    void SetEditMask(const std::string& mask);
    TValueType ValueType() const noexcept { return valueType_; }
    void SetValueType(TValueType v) { valueType_ = v; }
    bool AutoChangeDateSite() const noexcept { return autoChangeDateSite_; }
    void SetAutoChangeDateSite(bool v) { autoChangeDateSite_ = v; }
    TDateType DateType() const noexcept { return dateType_; }
    void SetDateType(TDateType v) { dateType_ = v; }
    const std::string& DateSign() const noexcept { return dateSign_; }
    void SetDateSign(const std::string& v) { dateSign_ = v; }
    const std::string& Discard() const noexcept { return discard_; }
    void SetDiscard(const std::string& v) { discard_ = v; }
    bool UseDiscard() const noexcept { return useDiscard_; }
    void SetUseDiscard(bool v) { useDiscard_ = v; }
    TCheckDuplicate CheckDuplicate() const noexcept { return checkDuplicate_; }
    void SetCheckDuplicate(TCheckDuplicate v);
    bool SortListBox() const noexcept { return sortListBox_; }
    void SetSortListBox(bool v);
    TStrings* ChildHints() noexcept { return &childHints_; }
    // The list's, published on the panel: setting the captions rebuilds the columns.
    TStrings* ColumnCaptions() noexcept { return &columnCaptions_; }
    bool ShowColumnHeader() const { return list_->ShowColumnHeaders(); }
    void SetShowColumnHeader(bool v) { list_->SetShowColumnHeaders(v); }
    bool HideSelection() const { return list_->HideSelection(); }
    void SetHideSelection(bool v) { list_->SetHideSelection(v); }
    bool ColumnsAutoSize() const { return list_->ColumnsAutoSize(); }
    void SetColumnsAutoSize(bool v) { list_->SetColumnsAutoSize(v); }

    // The parts.
    TPikCheckBox* ChoiceBox() const noexcept { return choice_; }
    TPanel* RangePane() const noexcept { return rangePane_; }
    TPanel* ListPane() const noexcept { return listPane_; }
    TLabel* StartLabel() const noexcept { return startLabel_; }
    TLabel* EndLabel() const noexcept { return endLabel_; }
    TPikMaskEdit* StartEdit() const noexcept { return startEdit_; }
    TPikMaskEdit* EndEdit() const noexcept { return endEdit_; }
    TF2Button* StartButton() const noexcept { return startButton_; }
    TF2Button* EndButton() const noexcept { return endButton_; }
    TPikListView* List() const noexcept { return list_; }
    TF2Button* ListButton() const noexcept { return listButton_; }
    TGSpeedButton* RemoveButton() const noexcept { return removeButton_; }
    TGSpeedButton* ClearButton() const noexcept { return clearButton_; }

    // The range is active when its pane shows, else the list.
    bool RangeActive() const;
    // Puts the range in order as leaving the panel does (then OnExit fires).
    void LeavePanel();
    // Sorts the list by a column header click: the same column again reverses the order.
    void ColumnClick(int column);
    void RemoveSelected();
    void ClearList();
    // A date text of the range as a day number (0: no date, the earliest of all).
    long long ReadDate(const std::string& text) const;

    void SetEnabled(bool enabled) override;
    void SetFocus() override;
    void Loaded() override;

    TStyleChangingEvent OnStyleChanging;
    TStyleChangeEvent OnStyleChange;
    TAcceptEvent OnDeleteClick;
    TNotifyEvent OnClearClick;
    TOpenWinEvent OnOpenWinClick;
    TNotifyEvent OnTypeClick;
    TItemSelectEvent OnItemSelect;

protected:
    void Resized() override;
    void FontChanged() override;
    void UpdateTexts() override;

private:
    void UpdatePanes();
    void Layout();
    void LayoutOneRow();
    void LayoutTwoRows();
    void LayoutList();
    void ApplyWords();
    void ApplyHints();
    void SortList();
    void RemoveDuplicates();
    bool NeedsSwap(const std::string& start, const std::string& end) const;
    int CaptionHeight() const;

    TSelectStyle style_ = sp_Range;
    bool userChoice_ = true;
    std::string hintWord_;
    TStringList beginWords_, finalWords_, childHints_, columnCaptions_;
    bool useVertical_ = false;
    int otherWidth_ = 200, otherHeight_ = 105;
    bool canOpenWin_ = true;
    int glyphIndex_ = 8;
    std::string editMask_;
    TValueType valueType_ = vt_String;
    bool autoChangeDateSite_ = true;
    TDateType dateType_ = dt_NoneCare;
    std::string dateSign_ = "/";
    std::string discard_;
    bool useDiscard_ = false;
    TCheckDuplicate checkDuplicate_ = cd_None;
    bool sortListBox_ = false;
    int sortColumn_ = 0;
    bool sortDescending_ = false;
    bool laying_ = false;

    TPikCheckBox* choice_ = nullptr;
    TPanel* rangePane_ = nullptr;
    TPanel* listPane_ = nullptr;
    TLabel* startLabel_ = nullptr;
    TLabel* endLabel_ = nullptr;
    TPikMaskEdit* startEdit_ = nullptr;
    TPikMaskEdit* endEdit_ = nullptr;
    TF2Button* startButton_ = nullptr;
    TF2Button* endButton_ = nullptr;
    TPikListView* list_ = nullptr;
    TF2Button* listButton_ = nullptr;
    TGSpeedButton* removeButton_ = nullptr;
    TGSpeedButton* clearButton_ = nullptr;
};

}  // namespace tv
