/*
 * Translates between a field's stored code and the text the combo shows. Map() picks the items in
 * use: the combo's own items, or else the items of the owner's combo that a client data set's
 * control type names for the field. Mapped() tells whether items are read as "text<TAB>code".
 * ShowItems keeps the visible list equal to the items' text parts. StoredValue, ShowValue,
 * DisplayOf and CodeOf match codes and texts against Map() by position or content. Changing the
 * own items or MapList refills the list and shows the field again.
 */
#include "platform/dbctrls/wwDBComboBox.h"

#include "platform/component/ClassBuilder.h"
#include "platform/component/TypInfo.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"

namespace tv {

namespace {
// Both helpers split at the first tab: "Open\tO" gives text "Open" and code "O"; an item without a
// tab, such as "Open", is its own text and code.
std::string TextPart(const std::string& item) { return item.substr(0, item.find('\t')); }
std::string CodePart(const std::string& item) {
    auto tab = item.find('\t');
    return tab == std::string::npos ? item : item.substr(tab + 1);
}
}  // namespace

const TClassInfo& TwwDBComboBox::StaticClass() {
    static const TClassInfo info =
        ClassBuilder<TwwDBComboBox>("TwwDBComboBox", &TDBComboBox::StaticClass())
            .Creatable()
            .Object<TStrings>("Items", [](const TwwDBComboBox& c) { return const_cast<TwwDBComboBox&>(c).MapItems(); },
                              [](TwwDBComboBox& c, TStrings* s) {
                                  if (s) c.MapItems()->Assign(*s);
                              })
            .Bool("MapList", &TwwDBComboBox::MapList, &TwwDBComboBox::SetMapList)
            .Build();
    return info;
}

TwwDBComboBox::TwwDBComboBox(TComponent* owner) : TDBComboBox(owner) {
    SetStyle(csDropDownList);
    mapItems_.OnChange = [this](TObject*) { FillShownItems(); };
}

void TwwDBComboBox::SetMapList(bool v) {
    mapList_ = v;
    FillShownItems();
}

void TwwDBComboBox::FillShownItems() {
    ShowItems();
    DataChange();
}

void TwwDBComboBox::ShowItems() {
    const TStrings& map = Map();
    const bool mapped = Mapped();
    TStrings* shown = Items();
    // When the list already matches, the clear and refill are skipped. ShowValue calls this on
    // every field change while items are borrowed.
    if (shown->Count() == map.Count()) {
        bool same = true;
        for (int i = 0; same && i < map.Count(); ++i)
            same = shown->Strings(i) == (mapped ? TextPart(map.Strings(i)) : map.Strings(i));
        if (same) return;
    }
    shown->BeginUpdate();
    shown->Clear();
    for (int i = 0; i < map.Count(); ++i) shown->Add(mapped ? TextPart(map.Strings(i)) : map.Strings(i));
    shown->EndUpdate();
}

const TStrings& TwwDBComboBox::Map() const {
    // Own items always win; without a field there is no control type to consult.
    if (mapItems_.Count() > 0 || !Field()) return mapItems_;
    auto* cds = dynamic_cast<const TClientDataSet*>(DataLink().DataSet());
    if (!cds) return mapItems_;
    const auto control = cds->FieldControl(Field()->FieldName());
    // Only a Combo control kind borrows items. The search below climbs from the owner through its
    // owners and takes the first component of that name, other than this one, whose Items is a
    // TStrings.
    if (control.kind != TClientDataSet::TFieldControl::Combo) return mapItems_;
    // The combo named is the owner's, as the grid finds it.
    for (TComponent* o = Owner(); o; o = o->Owner())
        if (TComponent* found = o->FindComponent(control.combo); found && found != this)
            if (auto* items = dynamic_cast<TStrings*>(GetObjectProp(found, "Items"))) return *items;
    return mapItems_;
}

// Borrowed items are always read as "text<TAB>code", even with MapList off.
bool TwwDBComboBox::Mapped() const { return mapList_ || &Map() != &mapItems_; }

std::string TwwDBComboBox::DisplayOf(const std::string& code) const {
    const TStrings& map = Map();
    const bool mapped = Mapped();
    // An unmapped combo stores what it shows; a code that no item has is shown as itself.
    if (!mapped) return code;
    for (int i = 0; i < map.Count(); ++i)
        if (CodePart(map.Strings(i)) == code) return TextPart(map.Strings(i));
    return code;
}

std::string TwwDBComboBox::CodeOf(const std::string& text) const {
    const TStrings& map = Map();
    const bool mapped = Mapped();
    if (!mapped) return text;
    for (int i = 0; i < map.Count(); ++i)
        if (TextPart(map.Strings(i)) == text) return CodePart(map.Strings(i));
    return text;
}

std::string TwwDBComboBox::StoredValue() const {
    const TStrings& map = Map();
    const bool mapped = Mapped();
    int index = ItemIndex();
    // The code is taken from the item at the picked index, which relies on ShowItems keeping the
    // shown list in map order. With no pick, the shown text is translated back, or kept whole.
    if (mapped && index >= 0 && index < map.Count()) return CodePart(map.Strings(index));
    return CodeOf(Text());
}

void TwwDBComboBox::ShowValue(const std::string& fieldText) {
    const TStrings& map = Map();
    // Borrowed items can change when the field's control type does, so the list is refreshed
    // before matching.
    if (&map != &mapItems_) ShowItems();  // the control type's, which may change with the field
    const bool mapped = Mapped();
    // A field holding "O" with item 2 being "Open\tO" picks index 2.
    if (mapped) {
        for (int i = 0; i < map.Count(); ++i)
            if (CodePart(map.Strings(i)) == fieldText) {
                SetItemIndex(i);
                return;
            }
    }
    int index = Items()->IndexOf(fieldText);
    // A drop-down list can show only listed items, so an unlisted value gets index -1, and then
    // its text is set when it is not empty. Other styles simply show the text.
    if (index >= 0 || Style() == csDropDownList) {
        SetItemIndex(index);
        if (index < 0 && !fieldText.empty()) SetText(fieldText);
    } else {
        SetText(fieldText);
    }
}

}  // namespace tv
