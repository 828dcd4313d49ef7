/*
 * Builds a selection-criterion panel from a group box and child controls. The user enters either a
 * start/end range in two masked edits or a list of values in a list view. A check box can switch
 * between the two modes in the user-choice style. Property setters change shared fields and then
 * call UpdatePanes, ApplyWords and Layout, which choose the visible pane and place every part. A
 * global focus watcher calls LeavePanel when focus moves from a part to a widget outside the
 * panel; LeavePanel may swap the range ends by ValueType. The list can be sorted by a chosen
 * column, and neighbouring duplicates can be removed.
 */
#include "controls/SelectPnl.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>

#include "platform/component/ClassBuilder.h"
#include "platform/dbctrls/Pictures.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"
#include "platform/ui/Application.h"

namespace tv {

namespace {

// Names are listed in the same order as the header's enums, so each name's position is its enum
// value.
const TEnumInfo kStyles{{"sp_Range", "sp_Discrete", "sp_UserChoice"}};
const TEnumInfo kValueTypes{{"vt_String", "vt_Number", "vt_Date", "vt_Time", "vt_Float", "vt_OtherMask"}};
const TEnumInfo kDateTypes{{"dt_NoneCare", "dt_YYYYMMDD", "dt_MMDDYYYY", "dt_DDMMYYYY", "dt_YYMMDD", "dt_YYYMMDD"}};
const TEnumInfo kDuplicates{{"cd_None", "cd_CheckCase", "cd_CaseInsensitive"}};

// Converts a UTF-8 literal to text in the CP_GB code page, the form the captions and hints below
// are stored in.
std::string Gb(const char* utf8) { return FromUtf8(utf8, CP_GB); }

// Returns 0 for any text that is not entirely one integer after trimming: "12" gives 12, while
// "12a", "" and values too large for long long give 0.
long long WholeNumber(const std::string& text) {
    try {
        std::size_t used = 0;
        long long v = std::stoll(Trim(text), &used);
        return used == Trim(text).size() ? v : 0;
    } catch (...) {
        return 0;
    }
}

// "12.50" -> whole part and fraction read as whole numbers and joined again.
double FloatValue(const std::string& text) {
    std::string t = Trim(text);
    auto dot = t.find('.');
    // Without a dot the fraction is "0", so "3" becomes "3.0". An empty fraction, as in "3.", also
    // becomes "0".
    std::string whole = t.substr(0, dot), frac = dot == std::string::npos ? "0" : t.substr(dot + 1);
    try {
        return std::stod(std::to_string(WholeNumber(whole)) + "." + (frac.empty() ? "0" : frac));
    } catch (...) {
        return 0;
    }
}

// Sets the enabled state of every descendant control, recursing through nested window controls,
// not just direct children.
void SetEnabledDeep(TWinControl* c, bool enabled) {
    for (int i = 0; i < c->ControlCount(); ++i) {
        TControl* child = c->Controls(i);
        child->SetEnabled(enabled);
        if (auto* w = dynamic_cast<TWinControl*>(child)) SetEnabledDeep(w, enabled);
    }
}

}  // namespace

// --- parts ---

const TClassInfo& TPikCheckBox::StaticClass() {
    // Registers the box under its own class name with no properties beyond those of TBitCheckBox.
    static const TClassInfo info = ClassBuilder<TPikCheckBox>("TPikCheckBox", &TBitCheckBox::StaticClass()).Build();
    return info;
}

const TClassInfo& TPikMaskEdit::StaticClass() {
    // Publishes EditMask so a stored mask goes through SetEditMask and reaches the line edit.
    static const TClassInfo info = ClassBuilder<TPikMaskEdit>("TPikMaskEdit", &TEdit::StaticClass())
                                       .Text("EditMask", &TPikMaskEdit::EditMask, &TPikMaskEdit::SetEditMask)
                                       .Build();
    return info;
}

TPikMaskEdit::TPikMaskEdit(TComponent* owner) : TEdit(owner) { SetHeight(24); }

// The current text is read before the mask changes and written back afterwards. HoldChange
// suppresses the Change events that both steps raise, so handlers see no edit while the mask is
// swapped.
void TPikMaskEdit::SetEditMask(const std::string& mask) {
    mask_ = mask;
    const std::string kept = Text();
    HoldChange = true;
    // The system's masks are the class library's; Qt reads the same characters for the common
    // cases (0 9 A a L l and literals); the part after ";" is not Qt's and is left out.
    Edit()->setInputMask(Decode(mask.substr(0, mask.find(';'))));
    SetText(kept);
    HoldChange = false;
}

// Clears a throwaway QLineEdit that has the same mask, so the result is the empty-edit display
// with '_' turned into spaces. With no mask the result is "".
std::string TPikMaskEdit::BlankText() const {
    if (mask_.empty()) return "";
    QLineEdit probe;
    probe.setInputMask(Decode(mask_.substr(0, mask_.find(';'))));
    probe.clear();
    return Encode(probe.displayText().replace('_', ' '));
}

void TPikMaskEdit::Change() {
    if (!HoldChange) TEdit::Change();
}

// Registers the list under its own class name with no extra properties.
const TClassInfo& TPikListView::StaticClass() {
    static const TClassInfo info = ClassBuilder<TPikListView>("TPikListView", &TListView::StaticClass()).Build();
    return info;
}

// Starts with hidden headers, a selection that stays visible, auto-sized columns, and the single
// default "Data" column from SetColumnCaptions({}).
TPikListView::TPikListView(TComponent* owner) : TListView(owner) {
    SetShowColumnHeaders(false);
    SetHideSelection(false);
    SetColumnsAutoSize(true);
    SetColumnCaptions({});
}

void TPikListView::Add(const std::string& caption, const std::vector<std::string>& subItems) {
    // The sub-items are assigned before the caption is set.
    auto* item = static_cast<TListItem*>(Items()->Add());
    TStringList subs;
    for (const std::string& s : subItems) subs.Add(s);
    item->SubItems()->Assign(subs);
    item->SetCaption(caption);
}

// Out-of-range indices return an empty string instead of failing. SubItem and Delete guard their
// indices the same way.
std::string TPikListView::Caption(int index) const {
    return index >= 0 && index < Count() ? Item(index)->Caption() : std::string();
}

std::string TPikListView::SubItem(int index, int sub) const {
    if (index < 0 || index >= Count() || sub < 0 || sub >= Item(index)->SubItems()->Count()) return {};
    return Item(index)->SubItems()->Strings(sub);
}

void TPikListView::Delete(int index) {
    if (index >= 0 && index < Count()) Items()->Delete(index);
}

void TPikListView::Clear() { Items()->Clear(); }

void TPikListView::SetColumnCaptions(const std::vector<std::string>& captions) {
    TCollection* columns = Columns();
    // Always rebuilds from scratch. An empty caption list still produces one column, so the list
    // view never ends up with no columns.
    columns->Clear();
    for (const std::string& c : captions.empty() ? std::vector<std::string>{"Data"} : captions)
        static_cast<TListColumn*>(columns->Add())->SetCaption(c);
}

std::vector<std::string> TPikListView::ColumnCaptions() const {
    std::vector<std::string> captions;
    // Columns() is not const, so it is reached through a const_cast.
    auto* self = const_cast<TPikListView*>(this);
    for (int c = 0; c < self->Columns()->Count(); ++c) captions.push_back(Column(c)->Caption());
    return captions;
}

void TPikListView::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // A left click takes the focus before the base handling runs.
    if (button == mbLeft && CanFocus()) SetFocus();
    TWinControl::MouseDown(button, shift, x, y);
}

// --- TSelectPanel ---

const TClassInfo& TSelectPanel::StaticClass() {
    using T = TSelectPanel;
    // Object properties copy from the given list with Assign and ignore null. Columns and Items
    // have no setter, so they are only read through the list.
    static const TClassInfo info =
        ClassBuilder<T>("TSelectPanel", &TGroupBox::StaticClass())
            .Creatable()
            .Enum("Style", kStyles, &T::Style, &T::SetStyle)
            .Bool("UserChoice", &T::UserChoice, &T::SetUserChoice)
            .Text("HintWord", &T::HintWord, &T::SetHintWord)
            .Object<TStrings>("BeginWords", [](const T& p) { return const_cast<T&>(p).BeginWords(); },
                              [](T& p, TStrings* s) { if (s) p.BeginWords()->Assign(*s); })
            .Object<TStrings>("FinalWords", [](const T& p) { return const_cast<T&>(p).FinalWords(); },
                              [](T& p, TStrings* s) { if (s) p.FinalWords()->Assign(*s); })
            .Object<TStrings>("ChildHints", [](const T& p) { return const_cast<T&>(p).ChildHints(); },
                              [](T& p, TStrings* s) { if (s) p.ChildHints()->Assign(*s); })
            .Bool("UseVertical", &T::UseVertical, &T::SetUseVertical)
            .Int("OtherWidth", &T::OtherWidth, &T::SetOtherWidth)
            .Int("OtherHeight", &T::OtherHeight, &T::SetOtherHeight)
            .Bool("CanOpenWin", &T::CanOpenWin, &T::SetCanOpenWin)
            .Int("GlyphIndex", &T::GlyphIndex, &T::SetGlyphIndex)
            .Text("EditMask", &T::EditMask, &T::SetEditMask)
            .Enum("ValueType", kValueTypes, &T::ValueType, &T::SetValueType)
            .Bool("AutoChangeDateSite", &T::AutoChangeDateSite, &T::SetAutoChangeDateSite)
            .Enum("DateType", kDateTypes, &T::DateType, &T::SetDateType)
            .Text("DateSign", &T::DateSign, &T::SetDateSign)
            .Text("Discard", &T::Discard, &T::SetDiscard)
            .Bool("UseDiscard", &T::UseDiscard, &T::SetUseDiscard)
            .Enum("CheckDuplicate", kDuplicates, &T::CheckDuplicate, &T::SetCheckDuplicate)
            .Bool("SortListBox", &T::SortListBox, &T::SetSortListBox)
            .Event("OnStyleChanging", &T::OnStyleChanging)
            .Event("OnStyleChange", &T::OnStyleChange)
            .Event("OnDeleteClick", &T::OnDeleteClick)
            .Event("OnClearClick", &T::OnClearClick)
            .Event("OnOpenWinClick", &T::OnOpenWinClick)
            .Object<TStrings>("ColumnCaptions", [](const T& p) { return const_cast<T&>(p).ColumnCaptions(); },
                              [](T& p, TStrings* s) { if (s) p.ColumnCaptions()->Assign(*s); })
            .Object<TCollection>("Columns", [](const T& p) { return p.List()->Columns(); }, nullptr)
            .Object<TCollection>("Items", [](const T& p) { return p.List()->Items(); }, nullptr)
            .Bool("ShowColumnHeader", &T::ShowColumnHeader, &T::SetShowColumnHeader)
            .Bool("HideSelection", &T::HideSelection, &T::SetHideSelection)
            .Bool("ColumnsAutoSize", &T::ColumnsAutoSize, &T::SetColumnsAutoSize)
            .Event("OnTypeClick", &T::OnTypeClick)
            .Event("OnItemSelect", &T::OnItemSelect)
            .Build();
    return info;
}

TSelectPanel::TSelectPanel(TComponent* owner) : TGroupBox(owner) {
    // laying_ stays true while the parts are built, so any Layout call made before every part
    // exists does nothing.
    laying_ = true;
    Widget()->resize(353, 45);
    hintWord_ = Gb("区间选择");
    choice_ = new TPikCheckBox(this);
    choice_->SetParent(this);
    choice_->SetCaption(hintWord_);
    choice_->SetChecked(true);
    // Clicks matter only in user-choice style. The new checked state is stored in userChoice_, the
    // panes are laid out and switched, and then OnTypeClick fires.
    choice_->OnClick = TNotifyEvent([this](TObject*) {
        if (style_ != sp_UserChoice) return;
        userChoice_ = choice_->Checked();
        Layout();
        UpdatePanes();
        OnTypeClick(this);
    });
    auto pane = [this] {
        auto* p = new TPanel(this);
        p->SetParent(this);
        p->SetBevelOuter(bvNone);
        p->SetCaption(" ");
        return p;
    };
    rangePane_ = pane();
    listPane_ = pane();
    auto label = [this] {
        auto* l = new TLabel(this);
        l->SetParent(rangePane_);
        return l;
    };
    startLabel_ = label();
    endLabel_ = label();
    auto edit = [this] {
        auto* e = new TPikMaskEdit(this);
        e->SetParent(rangePane_);
        return e;
    };
    startEdit_ = edit();
    endEdit_ = edit();
    // Creates a look-up button bound to target. After its request, OnOpenWinClick receives that
    // edit or the list as its second argument.
    auto lookup = [this](TWinControl* parent, TWinControl* target, bool autoAlign) {
        auto* b = new TF2Button(this);
        b->SetParent(parent);
        b->SetAutoAlign(autoAlign);
        b->SetF2Control(target);
        b->AfterRequest = [this, target] { OnOpenWinClick(this, target); };
        return b;
    };
    startButton_ = lookup(rangePane_, startEdit_, true);
    endButton_ = lookup(rangePane_, endEdit_, true);
    list_ = new TPikListView(this);
    list_->SetParent(listPane_);
    // The list's selection event is re-raised with the item's index added, or -1 when there is no
    // item.
    list_->OnSelectItem = TLVSelectItemEvent([this](TObject* sender, TListItem* item, bool on) {
        OnItemSelect(sender, item, item ? item->Index() : -1, on);
    });
    // Any change to the published captions rebuilds the list's columns from all lines.
    columnCaptions_.OnChange = [this](TObject*) {
        std::vector<std::string> captions;
        for (int i = 0; i < columnCaptions_.Count(); ++i) captions.push_back(columnCaptions_.Strings(i));
        list_->SetColumnCaptions(captions);
    };
    // The parts' keys are the panel's, the part being the sender.
    for (TWinControl* part : std::initializer_list<TWinControl*>{startEdit_, endEdit_, list_}) {
        part->OnKeyDown = TKeyEvent([this](TObject* sender, Word& key, TShiftState shift) { OnKeyDown(sender, key, shift); });
        part->OnKeyUp = TKeyEvent([this](TObject* sender, Word& key, TShiftState shift) { OnKeyUp(sender, key, shift); });
        part->OnKeyPress = TKeyPressEvent([this](TObject* sender, char& key) { OnKeyPress(sender, key); });
    }
    // The list's look-up button is not auto-aligned; LayoutList places it at the top of the button
    // column.
    listButton_ = lookup(listPane_, list_, false);
    listButton_->SetBounds(0, 0, 23, 23);
    auto flat = [this](int glyph) {
        auto* b = new TGSpeedButton(this);
        b->SetParent(listPane_);
        b->SetFlat(true);
        b->SetBounds(0, 0, 23, 23);
        b->SetGlyphIndex(glyph);
        return b;
    };
    removeButton_ = flat(47);
    removeButton_->SetNumGlyphs(1);
    clearButton_ = flat(4);
    clearButton_->SetNumGlyphs(2);
    removeButton_->OnClick = TNotifyEvent([this](TObject*) { RemoveSelected(); });
    clearButton_->OnClick = TNotifyEvent([this](TObject*) { ClearList(); });

    beginWords_.SetText(Gb("起") + "\r\n" + Gb("起"));
    finalWords_.SetText(Gb("止") + "\r\n" + Gb("止"));
    beginWords_.OnChange = [this](TObject*) {
        while (beginWords_.Count() > 2) beginWords_.Delete(beginWords_.Count() - 1);
        ApplyWords();
        Layout();
    };
    finalWords_.OnChange = [this](TObject*) {
        while (finalWords_.Count() > 2) finalWords_.Delete(finalWords_.Count() - 1);
        ApplyWords();
        Layout();
    };
    // There are nine default hints, one for each part in the order that ApplyHints uses.
    childHints_.SetText(Gb("用户自定输入方式\r\n区间选择-起始信息\r\n区间选择-起始信息开窗\r\n区间选择-截止信息\r\n"
                           "区间选择-截止信息开窗\r\n多选-己选择的信息\r\n多选-信息开窗\r\n多选-删除一笔信息\r\n"
                           "多选-删除己选信息"));
    childHints_.OnChange = [this](TObject*) { ApplyHints(); };

    // Leaving the panel (the focus going from one of its parts to a widget outside it) puts
    // the range in order.
    QObject::connect(qApp, &QApplication::focusChanged, Widget(), [this](QWidget* old, QWidget* now) {
        QWidget* self = Widget();
        // The watcher acts only when the previous focus widget was inside the panel and the new
        // one is null or outside it. Moves between parts, or to the panel itself, are ignored. It
        // also does nothing while the panel is being destroyed.
        if (Destroying() || !self || !old || !self->isAncestorOf(old) || (now && (now == self || self->isAncestorOf(now)))) return;
        RunGuarded([this] { LeavePanel(); });
    });
    // From here on Layout may run. The final four calls bring captions, hints, pane visibility and
    // geometry in line with the defaults.
    laying_ = false;
    ApplyWords();
    ApplyHints();
    UpdatePanes();
    Layout();
}

// Height of the panel font's lines, used as the offset that places the contents below the group
// box caption.
int TSelectPanel::CaptionHeight() const { return QFontMetrics(Widget()->font()).height(); }

bool TSelectPanel::RangeActive() const {
    return style_ == sp_Range || (style_ == sp_UserChoice && choice_->Checked());
}

void TSelectPanel::UpdatePanes() {
    // Both panes share one rectangle (see Layout), so exactly one is shown and raised above the
    // other.
    choice_->SetVisible(style_ == sp_UserChoice);
    const bool range = RangeActive();
    rangePane_->SetVisible(range);
    listPane_->SetVisible(!range);
    (range ? rangePane_ : listPane_)->BringToFront();
}

void TSelectPanel::SetStyle(TSelectStyle style) {
    if (style == style_) return;
    // OnStyleChanging may veto the change or redirect it to another style. It is skipped while
    // loading, and a redirect back to the current style cancels the change.
    TSelectStyle wanted = style;
    bool accept = true;
    if (!Loading()) OnStyleChanging(this, style_, wanted, accept);
    if (!accept || wanted == style_) return;
    const TSelectStyle old = style_;
    style_ = wanted;
    UpdatePanes();
    // Crossing between range and non-range style swaps the panel's size with the stored other
    // size. For example, 353x45 with other 200x105 becomes 200x105, and 353x45 is stored. Moves
    // between discrete and user choice keep the size. No swap happens in vertical mode or while
    // the panel or its parent is loading.
    if ((old == sp_Range) != (wanted == sp_Range) && !useVertical_ && !Loading() &&
        !(Parent() && Parent()->Loading())) {
        const int w = Width(), h = Height();
        SetBounds(Left(), Top(), otherWidth_, otherHeight_);
        otherWidth_ = w;
        otherHeight_ = h;
    }
    ApplyWords();
    Layout();
    if (!Loading()) OnStyleChange(this, old, wanted);
}

void TSelectPanel::SetUserChoice(bool v) {
    // The value is always stored, but the check box and panes follow it only in user-choice style.
    userChoice_ = v;
    if (style_ != sp_UserChoice) return;
    choice_->SetChecked(v);
    Layout();
    UpdatePanes();
    if (!Loading()) OnTypeClick(this);
}

void TSelectPanel::SetHintWord(const std::string& v) {
    hintWord_ = v;
    choice_->SetCaption(v);
    Layout();
}

void TSelectPanel::SetUseVertical(bool v) {
    // Changes are accepted only in range style. Outside loading, toggling swaps the panel's size
    // with the stored other size, as SetStyle does.
    if (v == useVertical_ || style_ != sp_Range) return;
    useVertical_ = v;
    if (!Loading()) {
        const int w = Width(), h = Height();
        SetBounds(Left(), Top(), otherWidth_, otherHeight_);
        otherWidth_ = w;
        otherHeight_ = h;
    }
    Layout();
}

void TSelectPanel::SetCanOpenWin(bool v) {
    canOpenWin_ = v;
    // The start, end and list look-up buttons are shown or hidden together. Layout then gives the
    // freed width to the edits.
    for (TF2Button* b : {startButton_, endButton_, listButton_}) b->SetVisible(v);
    Layout();
}

void TSelectPanel::SetGlyphIndex(int v) {
    if (v == glyphIndex_) return;
    QPixmap probe;
    // Index 0 is always accepted, and a positive index is accepted when its bitmap loads.
    // Otherwise every button falls back to glyph 0 and the stored index stays unchanged.
    const bool ok = v == 0 || (v > 0 && LoadBmp(probe, v));
    for (TF2Button* b : {startButton_, endButton_, listButton_}) b->SetGlyphIndex(ok ? v : 0);
    if (ok) glyphIndex_ = v;
}

void TSelectPanel::SetEditMask(const std::string& mask) {
    editMask_ = mask;
    startEdit_->SetEditMask(mask);
    endEdit_->SetEditMask(mask);
    Layout();
}

void TSelectPanel::SetCheckDuplicate(TCheckDuplicate v) {
    // Removing only neighbouring duplicates needs a sorted list, so any mode other than cd_None
    // turns sorting on. Duplicates are removed only while the list pane is active.
    checkDuplicate_ = v;
    if (v == cd_None) return;
    SetSortListBox(true);
    if (!RangeActive()) RemoveDuplicates();
}

void TSelectPanel::SetSortListBox(bool v) {
    sortListBox_ = v;
    if (v) SortList();
}

void TSelectPanel::ApplyWords() {
    auto word = [this](const TStringList& words) {
        if (words.Count() == 0) return std::string();
        // A single-line list always gives its first line. An empty list gives an empty caption.
        const int line = style_ == sp_UserChoice && words.Count() > 1 ? 1 : 0;
        return words.Strings(line);
    };
    startLabel_->SetCaption(word(beginWords_));
    endLabel_->SetCaption(word(finalWords_));
}

void TSelectPanel::ApplyHints() {
    // Hint line i goes to part i in this order. Missing lines leave the remaining parts' hints
    // untouched, and lines after the ninth are ignored.
    TControl* parts[] = {choice_, startEdit_, startButton_, endEdit_, endButton_, list_, listButton_, removeButton_, clearButton_};
    for (int i = 0; i < 9 && i < childHints_.Count(); ++i) {
        parts[i]->SetHint(childHints_.Strings(i));
        parts[i]->SetShowHint(true);
    }
}

void TSelectPanel::Layout() {
    // Returns early when a layout is already running, or when the constructor has not yet created
    // the panes, so bounds changes made here cannot start a nested pass.
    if (laying_ || !rangePane_) return;
    laying_ = true;
    const int ch = CaptionHeight();
    QFontMetrics fm(choice_->Widget()->font());
    // The check box sits below the group caption and is as wide as its text plus 24 pixels.
    choice_->SetBounds(16, ch + 1, fm.horizontalAdvance(choice_->Decode(choice_->Caption())) + 24, fm.height() + 2);
    const int bevel = 1;
    // In user-choice style both panes start below the check box and are always laid out in two
    // rows. The other styles start just under the caption and keep a 1-pixel bevel on the right
    // and bottom.
    if (style_ == sp_UserChoice) {
        const int top = choice_->Top() + fm.height() + 2;
        const QRect r(2, top, Width() - 4, std::max(0, Height() - top - 2));
        rangePane_->SetBounds(r.x(), r.y(), r.width(), r.height());
        listPane_->SetBounds(r.x(), r.y(), r.width(), r.height());
        LayoutTwoRows();
        LayoutList();
    } else {
        const int top = ch + 3;
        const QRect r(2, top, Width() - 4 - bevel, std::max(0, Height() - top - 2 - bevel));
        rangePane_->SetBounds(r.x(), r.y(), r.width(), r.height());
        listPane_->SetBounds(r.x(), r.y(), r.width(), r.height());
        if (style_ == sp_Range) {
            useVertical_ ? LayoutTwoRows() : LayoutOneRow();
        } else {
            LayoutList();
        }
    }
    laying_ = false;
}

void TSelectPanel::LayoutOneRow() {
    const int ph = rangePane_->Height(), pw = rangePane_->Width();
    const int eh = startEdit_->Height();
    // The edits are centred vertically. In one-row mode each look-up button is as wide as an edit
    // is high.
    const int top = (ph - eh) / 2;
    const int bw = canOpenWin_ ? eh : 0;
    startLabel_->SetBounds(2, top, startLabel_->Width(), startLabel_->Height());
    const int sl = 2 + startLabel_->Width();
    // The gaps of the row add up to 9 pixels with buttons and 7 without; the edits share what
    // is left, so the end button (or edit) ends inside the pane.
    const int ew = canOpenWin_ ? (pw - sl - endLabel_->Width() - 2 * bw - 9) / 2 : (pw - sl - endLabel_->Width() - 7) / 2;
    // Example without buttons: pane width 300 and label widths 20 give sl 22 and ew
    // (300-22-20-7)/2 = 125. The start edit covers 23..148, the end label starts at 152, and the
    // end edit covers 174..299.
    startEdit_->SetBounds(sl + 1, top, std::max(0, ew), eh);
    for (TF2Button* b : {startButton_, endButton_}) b->SetGap(2);
    startButton_->Align();
    const int endLabelLeft = canOpenWin_ ? startButton_->Left() + bw + 2 : startEdit_->Left() + startEdit_->Width() + 4;
    endLabel_->SetBounds(endLabelLeft, top, endLabel_->Width(), endLabel_->Height());
    endEdit_->SetBounds(endLabelLeft + endLabel_->Width() + 2, top, std::max(0, ew), eh);
    endButton_->Align();
}

void TSelectPanel::LayoutTwoRows() {
    const int ph = rangePane_->Height(), pw = rangePane_->Width();
    const int eh = startEdit_->Height();
    // Three equal gaps split the height the two edits leave free. With pane height 80 and edit
    // height 24, g is 10, the start row is at 10 and the end row is at 44.
    const int g = (ph - 2 * eh) / 3;
    const int bw = canOpenWin_ ? eh : 0;
    startLabel_->SetBounds(2, g, startLabel_->Width(), startLabel_->Height());
    endLabel_->SetBounds(2, 2 * g + eh, endLabel_->Width(), endLabel_->Height());
    const int sl = 2 + startLabel_->Width();
    const int ew = canOpenWin_ ? pw - sl - bw - 4 : pw - sl - 2;
    startEdit_->SetBounds(sl + 2, g, std::max(0, ew), eh);
    endEdit_->SetBounds(sl + 2, 2 * g + eh, std::max(0, ew), eh);
    for (TF2Button* b : {startButton_, endButton_}) {
        b->SetGap(1);
        b->Align();
    }
}

void TSelectPanel::LayoutList() {
    const int ph = listPane_->Height(), pw = listPane_->Width();
    const int bw = listButton_->Width();
    // The list fills the pane except a column on the right for the buttons. That column holds the
    // look-up button, then the remove button and the clear button, each 23 pixels high.
    list_->SetBounds(0, 0, std::max(0, pw - bw - 3), ph);
    const int bl = list_->Width() + 2;
    listButton_->SetBounds(bl, 0, bw, listButton_->Height());
    removeButton_->SetBounds(bl, listButton_->Height(), 23, 23);
    clearButton_->SetBounds(bl, listButton_->Height() + 23, 23, 23);
}

// Resizing, font changes and text changes all move the parts again, because their sizes come from
// the panel's size and font.
void TSelectPanel::Resized() {
    TGroupBox::Resized();
    Layout();
}

void TSelectPanel::FontChanged() {
    TGroupBox::FontChanged();
    Layout();
}

void TSelectPanel::UpdateTexts() {
    TGroupBox::UpdateTexts();
    Layout();
}

// Reapplies the captions, panes and layout after loading, because setters skip events and size
// swaps while the panel loads.
void TSelectPanel::Loaded() {
    TGroupBox::Loaded();
    ApplyWords();
    UpdatePanes();
    Layout();
}

void TSelectPanel::SetEnabled(bool enabled) {
    TGroupBox::SetEnabled(enabled);
    SetEnabledDeep(this, enabled);
}

void TSelectPanel::SetFocus() {
    // In list mode the list gets focus. Otherwise, or when the list cannot take focus, the start
    // edit gets it if it can.
    if (!RangeActive() && list_->CanFocus()) {
        list_->SetFocus();
    } else if (startEdit_->CanFocus()) {
        startEdit_->SetFocus();
    }
}

long long TSelectPanel::ReadDate(const std::string& raw) const {
    const std::string text = Trim(raw);
    // Empty text, the mask's blank text, and an empty separator all give 0, so they sort before
    // every real date.
    if (text.empty() || text == Trim(startEdit_->BlankText()) || dateSign_.empty()) return 0;
    std::size_t seps = 0;
    for (std::size_t at = text.find(dateSign_); at != std::string::npos; at = text.find(dateSign_, at + dateSign_.size())) ++seps;
    std::string t = text;
    // A single separator means the day is missing and day 01 is inserted. With "/" as separator,
    // YYYYMMDD turns "2024/05" into "2024/05/01", MMDDYYYY turns "05/2024" into "05/01/2024", and
    // DDMMYYYY turns "05/2024" into "01/05/2024". Any count other than 1 or 2 gives 0.
    if (seps == 1) {
        switch (dateType_) {
            case dt_MMDDYYYY: t = text.substr(0, 2) + dateSign_ + "01" + text.substr(2); break;
            case dt_DDMMYYYY: t = "01" + dateSign_ + text; break;
            default: t = text + dateSign_ + "01"; break;
        }
    } else if (seps != 2) {
        return 0;
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at = t.find(dateSign_); at != std::string::npos; at = t.find(dateSign_, start)) {
        parts.push_back(t.substr(start, at - start));
        start = at + dateSign_.size();
    }
    parts.push_back(t.substr(start));
    if (parts.size() != 3) return 0;
    long long n[3];
    for (int i = 0; i < 3; ++i) {
        const std::string p = Trim(parts[i]);
        // Each part must consist of digits only, so signs, letters and inner spaces give 0.
        if (p.empty() || !std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
        n[i] = std::stoll(p);
    }
    long long y = 0, m = 0, d = 0;
    switch (dateType_) {
        case dt_MMDDYYYY: m = n[0], d = n[1], y = n[2]; break;
        case dt_DDMMYYYY: d = n[0], m = n[1], y = n[2]; break;
        case dt_YYMMDD:
        // Both short-year types add 1911 to the first field, so "113/05/20" reads as 2024-05-20.
        case dt_YYYMMDD: y = n[0] + 1911, m = n[1], d = n[2]; break;
        default: y = n[0], m = n[1], d = n[2]; break;
    }
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return 0;
    const std::chrono::year_month_day ymd{std::chrono::year(static_cast<int>(y)), std::chrono::month(static_cast<unsigned>(m)),
                                          std::chrono::day(static_cast<unsigned>(d))};
    // ok() rejects days that exceed the month's length, such as 2023-02-29, which then read as 0.
    if (!ymd.ok()) return 0;
    // Days before 1970 are negative. The earliest allowed date, 0001-01-01, is -719162 days, so
    // adding 1000000 keeps every valid date above 0.
    return std::chrono::sys_days(ymd).time_since_epoch().count() + 1000000;  // always above "no date"
}

bool TSelectPanel::NeedsSwap(const std::string& start, const std::string& end) const {
    const std::string blank = startEdit_->BlankText();
    // An end is open when it equals the mask's blank text, or, with UseDiscard set, when its
    // trimmed text is the discard word. Open ends are never swapped for string, time and date
    // values.
    auto openEnd = [&](const std::string& t) {
        return (!blank.empty() && t == blank) || (useDiscard_ && Trim(t) == discard_);
    };
    switch (valueType_) {
        // Numbers compare as whole numbers, and non-numeric text counts as 0.
        case vt_Number: return WholeNumber(end) < WholeNumber(start);
        case vt_String:
        case vt_Time: return !openEnd(start) && !openEnd(end) && start > end;
        case vt_Date:
            if (!autoChangeDateSite_ || openEnd(start) || openEnd(end)) return false;
            if (dateType_ == dt_NoneCare) return start > end;
            // Unreadable dates read as 0, the earliest value, so only a readable start with an
            // unreadable end leads to a swap.
            return ReadDate(start) > ReadDate(end);
        case vt_Float: return FloatValue(end) < FloatValue(start);
        case vt_OtherMask: return false;
    }
    return false;
}

void TSelectPanel::LeavePanel() {
    if (RangeActive()) {
        std::string start = startEdit_->Text(), end = endEdit_->Text();
        // Both texts are trimmed unless the mask starts with '!'.
        if (editMask_.empty() || editMask_[0] != '!') {
            start = Trim(start);
            end = Trim(end);
        }
        // A range is swapped only when both ends are non-empty. Texts are written back only when
        // they changed, so unchanged edits raise no change events. OnExit fires in both modes.
        if (!start.empty() && !end.empty() && NeedsSwap(start, end)) std::swap(start, end);
        if (start != startEdit_->Text()) startEdit_->SetText(start);
        if (end != endEdit_->Text()) endEdit_->SetText(end);
    }
    OnExit(this);
}

void TSelectPanel::SortList() {
    if (!sortListBox_) return;
    struct Entry {
        std::string caption;
        std::vector<std::string> subItems;
    };
    std::vector<Entry> entries;
    // Copies every entry out, sorts the copies, then rebuilds the list from them. Ties fall back
    // to column 0 and then column 1, and stable_sort keeps the original order for full ties.
    for (int i = 0; i < list_->Count(); ++i) {
        Entry e{list_->Caption(i), {}};
        for (int s = 0; s < list_->Item(i)->SubItems()->Count(); ++s) e.subItems.push_back(list_->SubItem(i, s));
        entries.push_back(std::move(e));
    }
    auto text = [](const Entry& e, int column) {
        if (column == 0) return e.caption;
        // Columns beyond an entry's sub-items compare as empty text.
        return column - 1 < static_cast<int>(e.subItems.size()) ? e.subItems[column - 1] : std::string();
    };
    auto compareColumn = [&](const Entry& a, const Entry& b, int column) {
        return CompareText(text(a, column), text(b, column));
    };
    std::stable_sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
        int r = compareColumn(a, b, sortColumn_);
        if (r == 0 && sortColumn_ != 0) r = compareColumn(a, b, 0);
        if (r == 0 && sortColumn_ != 1) r = compareColumn(a, b, 1);
        return sortDescending_ ? r > 0 : r < 0;
    });
    list_->Clear();
    for (const Entry& e : entries) list_->Add(e.caption, e.subItems);
}

void TSelectPanel::ColumnClick(int column) {
    // The same column reverses the direction, and a new column starts ascending. When SortListBox
    // is off the state still changes, but SortList does nothing.
    if (column == sortColumn_) {
        sortDescending_ = !sortDescending_;
    } else {
        sortColumn_ = column;
        sortDescending_ = false;
    }
    SortList();
}

void TSelectPanel::RemoveDuplicates() {
    // Compares each caption with its upper neighbour, working from the bottom so deletions do not
    // shift indices still to be checked. Any mode other than cd_CheckCase compares
    // case-insensitively.
    for (int i = list_->Count() - 1; i >= 1; --i) {
        const std::string a = list_->Caption(i), b = list_->Caption(i - 1);
        const bool same = checkDuplicate_ == cd_CheckCase ? a == b : UpperCase(a) == UpperCase(b);
        if (same) list_->Delete(i);
    }
}

void TSelectPanel::RemoveSelected() {
    bool accept = true;
    // OnDeleteClick can cancel the removal. Deleting from the bottom up keeps the remaining
    // selection indices valid.
    OnDeleteClick(this, accept);
    if (!accept) return;
    for (int i = list_->Count() - 1; i >= 0; --i)
        if (list_->Selected(i)) list_->Delete(i);
}

void TSelectPanel::ClearList() {
    // The list is emptied before focus returns to it and OnClearClick fires, with no chance to
    // cancel.
    list_->Clear();
    if (list_->CanFocus()) list_->SetFocus();
    OnClearClick(this);
}

}  // namespace tv
