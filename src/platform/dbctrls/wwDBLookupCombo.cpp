/*
 * Shows each code the field holds as its meaning in a look-up data set. lookup_ follows the
 * look-up data source. Its data and active changes, changes to Selected and the two setters mark
 * the list stale and ask for the field to be shown again. ShowValue and DisplayOf rebuild the list
 * when it is stale, reading every record of a client data set into Items and into codes_, which
 * run in parallel. StoredValue maps the picked index back through codes_.
 */
#include "platform/dbctrls/wwDBLookupCombo.h"

#include "platform/component/ClassBuilder.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"

namespace tv {

const TClassInfo& TwwDBLookupCombo::StaticClass() {
    using T = TwwDBLookupCombo;
    static const TClassInfo info =
        ClassBuilder<T>("TwwDBLookupCombo", &TDBComboBox::StaticClass())
            .Creatable()
            .Object<TComponent>("LookupTable", &T::LookupTable, &T::SetLookupTable)
            .Text("LookupField", &T::LookupField, &T::SetLookupField)
            .Object<TStrings>("Selected", [](const T& c) { return const_cast<T&>(c).Selected(); },
                              [](T& c, TStrings* s) {
                                  if (s) c.Selected()->Assign(*s);
                              })
            .Build();
    return info;
}

TwwDBLookupCombo::TwwDBLookupCombo(TComponent* owner) : TDBComboBox(owner) {
    SetStyle(csDropDownList);
    lookup_.OnDataChange = [this] { LookupChanged(); };
    lookup_.OnActiveChange = [this] { LookupChanged(); };
    selected_.OnChange = [this](TObject*) { LookupChanged(); };
}

void TwwDBLookupCombo::SetLookupTable(TComponent* source) {
    lookup_.SetDataSourceComponent(source);
    LookupChanged();
}

void TwwDBLookupCombo::SetLookupField(const std::string& name) {
    lookupField_ = name;
    LookupChanged();
}

void TwwDBLookupCombo::Notification(TComponent* component, TOperation operation) {
    TDBComboBox::Notification(component, operation);
    lookup_.Notification(component, operation);
    if (operation == TOperation::opRemove && component && component == LookupTable()) LookupChanged();
}

std::string TwwDBLookupCombo::DisplayFieldName() const {
    // With Selected holding "NAME\t20\tName", the text comes from NAME; with Selected empty, the
    // code field itself is shown.
    if (selected_.Count() == 0) return lookupField_;
    const std::string& first = selected_.Strings(0);
    return first.substr(0, first.find('\t'));
}

// The list is rebuilt while the field is being shown, so that the combo's own index changes
// are not taken for the user's pick.
void TwwDBLookupCombo::LookupChanged() {
    // The rebuild is deferred to the next ShowValue or DisplayOf, so several changes in a row cost
    // a single read.
    stale_ = true;
    DataChange();
}

void TwwDBLookupCombo::Refill() {
    stale_ = false;
    codes_.clear();
    TStrings* items = Items();
    items->BeginUpdate();
    items->Clear();
    // Only an active link to a client data set fills the list; any other data set leaves it empty.
    auto* cds = dynamic_cast<TClientDataSet*>(lookup_.Active() ? lookup_.DataSet() : nullptr);
    TField* code = cds ? cds->FindField(lookupField_) : nullptr;
    TField* shown = cds ? cds->FindField(DisplayFieldName()) : nullptr;
    // Both fields must exist. Records 1 to RecordCount are read through ReadRecord, and each one
    // adds a code and a text together, so codes_[i] always belongs to item i.
    if (code && shown)
        for (int recNo = 1; recNo <= cds->RecordCount(); ++recNo)
            cds->ReadRecord(recNo, [&] {
                codes_.push_back(code->AsString());
                items->Add(shown->DisplayText());
            });
    items->EndUpdate();
}

std::string TwwDBLookupCombo::DisplayOf(const std::string& code) {
    // A code that the look-up data set lacks is returned as it is.
    if (stale_) Refill();
    for (std::size_t i = 0; i < codes_.size(); ++i)
        if (codes_[i] == code) return Items()->Strings(static_cast<int>(i));
    return code;
}

std::string TwwDBLookupCombo::StoredValue() const {
    const int index = ItemIndex();
    // With codes {"A","B"}, index 1 stores "B". With no pick (index -1), the field's own text is
    // stored, so a code that no item matched is kept unchanged.
    if (index >= 0 && static_cast<std::size_t>(index) < codes_.size()) return codes_[static_cast<std::size_t>(index)];
    return Field() ? Field()->Text() : std::string();
}

void TwwDBLookupCombo::ShowValue(const std::string& fieldText) {
    if (stale_) Refill();
    for (std::size_t i = 0; i < codes_.size(); ++i)
        if (codes_[i] == fieldText) {
            SetItemIndex(static_cast<int>(i));
            return;
        }
    // An unknown code picks no item; StoredValue then returns the field's text, so the value
    // survives.
    SetItemIndex(-1);
}

}  // namespace tv
