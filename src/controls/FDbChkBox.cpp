/*
 * Binds the self-painted check box to one field through a field data link. The link's data-change
 * callback reads the field into the box state, and its update-data callback writes the state back
 * as the checked or unchecked text. Values supplies those texts: the box's own texts once either
 * setter has run, otherwise the field control type's. Clicks and keys go through the link, so the
 * data set must enter edit state before the box changes.
 */
#include "controls/FDbChkBox.h"

#include "platform/data/Field.h"
#include "platform/dbctrls/DBCheckBox.h"
#include "platform/dbctrls/DataControlSupport.h"

namespace tv {

const TClassInfo& TFDbCheckBox::StaticClass() {
    static const TClassInfo info = [] {
        ClassBuilder<TFDbCheckBox> b("TFDbCheckBox", &TBitCheckBox::StaticClass());
        b.Creatable()
            .Bool("ReadOnly", &TFDbCheckBox::ReadOnly, &TFDbCheckBox::SetReadOnly)
            .Text("ValueChecked", &TFDbCheckBox::ValueChecked, &TFDbCheckBox::SetValueChecked)
            .Text("ValueUnchecked", &TFDbCheckBox::ValueUnchecked, &TFDbCheckBox::SetValueUnchecked)
            .Bool("AutoCaption", &TFDbCheckBox::AutoCaption, &TFDbCheckBox::SetAutoCaption);
        PublishDataLink(b);
        return b.Build();
    }();
    return info;
}

TFDbCheckBox::TFDbCheckBox(TComponent* owner) : TBitCheckBox(owner) {
    link_.OnDataChange = [this] { DataChange(); };
    link_.OnUpdateData = [this] {
        std::string on, off;
        Values(on, off);
        // Writes only when a field is linked; otherwise leaving the box changes nothing.
        if (TField* f = link_.Field()) WriteFieldCheckState(*f, State(), on, off);
    };
    WatchFocus(*this, link_, nullptr, nullptr);
}

void TFDbCheckBox::Values(std::string& checked, std::string& unchecked) const {
    checked = valueChecked_;
    unchecked = valueUnchecked_;
    // Setting either text freezes both, so the other keeps its own default rather than the control
    // type's.
    if (!ownValues_) ControlTypeCheckValues(link_, checked, unchecked);
}

void TFDbCheckBox::DataChange() {
    std::string on, off;
    Values(on, off);
    SetState(FieldCheckState(link_.Field(), on, off));
}

void TFDbCheckBox::SetValueChecked(const std::string& v) {
    ownValues_ = true;
    valueChecked_ = v;
    // Re-reads the field so the state reflects the new texts at once.
    DataChange();
}

void TFDbCheckBox::SetValueUnchecked(const std::string& v) {
    ownValues_ = true;
    valueUnchecked_ = v;
    DataChange();
}

void TFDbCheckBox::SetAutoCaption(bool v) {
    autoCaption_ = v;
    // The caption is copied only when turning the option on with a field already linked.
    if (v && link_.Field()) SetCaption(link_.Field()->DisplayLabel());
}

void TFDbCheckBox::Toggle() {
    // If the data set cannot enter edit state, the box is left unchanged; otherwise the link is
    // marked modified after the toggle.
    if (!link_.Edit()) return;
    TBitCheckBox::Toggle();
    link_.Modify();
}

void TFDbCheckBox::KeyPress(char& key) {
    // The key is saved first because the base may change it. Backspace puts the data set in edit
    // state, and Escape restores the field's value and consumes the key.
    const char k = key;
    TBitCheckBox::KeyPress(key);
    if (k == 8) {
        link_.Edit();
    } else if (k == 27) {
        link_.Reset();
        key = 0;
    }
}

void TFDbCheckBox::Notification(TComponent* component, TOperation operation) {
    TBitCheckBox::Notification(component, operation);
    link_.Notification(component, operation);
}

}  // namespace tv
