/*
 * Binds one control to one named field of the data set behind a data source. A new source, a new
 * field name and changes of the data set's activity or layout all lead to UpdateField, which looks
 * the field up again and refreshes the control through DataChanged. modified_ marks an unwritten
 * change in the control, which UpdateData writes through OnUpdateData.
 */
#include "platform/dbctrls/FieldDataLink.h"

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/ui/WinControl.h"

namespace tv {

TFieldDataLink::~TFieldDataLink() {
    if (sourceComponent_ && control_) sourceComponent_->RemoveFreeNotification(control_);
}

void TFieldDataLink::SetDataSourceComponent(TComponent* source) {
    if (source == sourceComponent_) return;
    auto* typed = dynamic_cast<TDataSource*>(source);
    // A component that is not a TDataSource is refused before any state changes.
    if (source && !typed) throw EInvalidCast("Invalid class typecast");
    if (sourceComponent_ && control_) sourceComponent_->RemoveFreeNotification(control_);
    sourceComponent_ = source;
    // Free notification lets the control's Notification, and so this link's, hear when the source
    // is freed.
    if (source && control_) source->FreeNotification(control_);
    SetDataSource(typed);
    UpdateField();
}

void TFieldDataLink::Notification(TComponent* component, TOperation operation) {
    if (operation == TOperation::opRemove && component && component == sourceComponent_) {
        sourceComponent_ = nullptr;
        SetDataSource(nullptr);
        UpdateField();
    }
}

void TFieldDataLink::SetFieldName(const std::string& name) {
    if (name == fieldName_) return;
    fieldName_ = name;
    UpdateField();
}

bool TFieldDataLink::CanModify() const { return !ReadOnly() && field_ && field_->CanModify(); }

bool TFieldDataLink::Edit() {
    if (CanModify()) TDataLink::Edit();
    return Editing();
}

void TFieldDataLink::Reset() {
    DataChanged();
}

void TFieldDataLink::UpdateField() {
    TField* found = nullptr;
    // No field is found while the link is inactive or the name is empty.
    if (Active() && !fieldName_.empty() && DataSet()) found = DataSet()->FindField(fieldName_);
    field_ = found;
    DataChanged();
}

void TFieldDataLink::DataChanged() {
    modified_ = false;
    if (OnDataChange) OnDataChange();
}

void TFieldDataLink::ActiveChanged() {
    UpdateField();
    if (OnActiveChange) OnActiveChange();
}

void TFieldDataLink::EditingChanged() {
    if (OnEditingChange) OnEditingChange();
}

void TFieldDataLink::LayoutChanged() { UpdateField(); }

void TFieldDataLink::RecordChanged(TField* field) {
    // A null field means the whole record changed.
    if (field == nullptr || field == field_) DataChanged();
}

void TFieldDataLink::UpdateData() {
    if (!modified_) return;
    if (field_ && OnUpdateData) OnUpdateData();  // a refusal raises here, still modified
    modified_ = false;
}

void TFieldDataLink::FocusControl(TField*& field) {
    // Focus goes only to a focusable control bound to the asked field; nulling field tells the
    // caller the focus was taken.
    if (!field || field != field_) return;
    if (auto* w = dynamic_cast<TWinControl*>(control_); w && w->CanFocus()) {
        w->SetFocus();
        field = nullptr;
    }
}

}  // namespace tv
