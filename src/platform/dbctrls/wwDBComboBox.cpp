#include "platform/dbctrls/wwDBComboBox.h"

#include "platform/component/ClassBuilder.h"

namespace tv {

namespace {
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
    TStrings* shown = Items();
    shown->BeginUpdate();
    shown->Clear();
    for (int i = 0; i < mapItems_.Count(); ++i)
        shown->Add(mapList_ ? TextPart(mapItems_.Strings(i)) : mapItems_.Strings(i));
    shown->EndUpdate();
    DataChange();
}

std::string TwwDBComboBox::DisplayOf(const std::string& code) const {
    if (!mapList_) return code;
    for (int i = 0; i < mapItems_.Count(); ++i)
        if (CodePart(mapItems_.Strings(i)) == code) return TextPart(mapItems_.Strings(i));
    return code;
}

std::string TwwDBComboBox::CodeOf(const std::string& text) const {
    if (!mapList_) return text;
    for (int i = 0; i < mapItems_.Count(); ++i)
        if (TextPart(mapItems_.Strings(i)) == text) return CodePart(mapItems_.Strings(i));
    return text;
}

std::string TwwDBComboBox::StoredValue() const {
    int index = ItemIndex();
    if (mapList_ && index >= 0 && index < mapItems_.Count()) return CodePart(mapItems_.Strings(index));
    return CodeOf(Text());
}

void TwwDBComboBox::ShowValue(const std::string& fieldText) {
    if (mapList_) {
        for (int i = 0; i < mapItems_.Count(); ++i)
            if (CodePart(mapItems_.Strings(i)) == fieldText) {
                SetItemIndex(i);
                return;
            }
    }
    int index = Items()->IndexOf(fieldText);
    if (index >= 0 || Style() == csDropDownList) {
        SetItemIndex(index);
        if (index < 0 && !fieldText.empty()) SetText(fieldText);
    } else {
        SetText(fieldText);
    }
}

}  // namespace tv
