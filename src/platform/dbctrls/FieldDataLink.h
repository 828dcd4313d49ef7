#pragma once
// TFieldDataLink: the tie between one control and one field of a data source's data set.
//
// The control tells the link when its user changed the value (Modify) and hands it the
// callbacks that show the field (OnDataChange), follow edit state (OnEditingChange), follow
// the data set opening and closing (OnActiveChange) and write the value back (OnUpdateData,
// called only when the control was modified, from UpdateRecord: on leaving the control and
// before a post). A field handler that refuses the value raises out of UpdateRecord with the
// control still modified, so the typed text stays and the control keeps the focus.
//
// The data source is a component of the form or data module (a TDataSource that is also a
// TComponent); the link forgets it when it is freed (the control passes Notification on).

#include <functional>
#include <string>

#include "platform/component/Component.h"
#include "platform/data/DataLink.h"

namespace tv {

class TDataSource;
class TField;

class TFieldDataLink : public TDataLink {
public:
    explicit TFieldDataLink(TComponent* control) : control_(control) {}
    ~TFieldDataLink() override;

    TComponent* Control() const noexcept { return control_; }
    // The data source as a component; raises EInvalidCast for a component that is no source.
    TComponent* DataSourceComponent() const noexcept { return sourceComponent_; }
    void SetDataSourceComponent(TComponent* source);
    const std::string& FieldName() const noexcept { return fieldName_; }
    void SetFieldName(const std::string& name);
    TField* Field() const noexcept { return field_; }

    // Not read-only, bound to a field that can be modified.
    bool CanModify() const;
    // Puts the data set into edit state when it can; true when the control may change.
    bool Edit();
    bool Modified() const noexcept { return modified_; }
    void Modify() { modified_ = true; }
    // Shows the field's stored value again and forgets the change.
    void Reset();
    // The control's Notification: forgets a freed data source.
    void Notification(TComponent* component, TOperation operation);

    std::function<void()> OnDataChange;
    std::function<void()> OnEditingChange;
    std::function<void()> OnActiveChange;
    std::function<void()> OnUpdateData;

protected:
    void ActiveChanged() override;
    void EditingChanged() override;
    void LayoutChanged() override;
    void RecordChanged(TField* field) override;
    void UpdateData() override;
    void FocusControl(TField*& field) override;

private:
    void UpdateField();
    void DataChanged();

    TComponent* control_;
    TComponent* sourceComponent_ = nullptr;
    std::string fieldName_;
    TField* field_ = nullptr;
    bool modified_ = false;
};

}  // namespace tv
