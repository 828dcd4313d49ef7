#pragma once
// TDBEdit: an edit showing one field. Browsing it shows the field's display text; focused in
// edit state, its edit text. Typing puts the data set into edit state (through the source's
// AutoEdit) or is refused when the field cannot change; Esc shows the stored value again. The
// value is written on leaving the control and before a post.

#include "platform/component/DataControl.h"
#include "platform/dbctrls/FieldDataLink.h"
#include "platform/ui/Edit.h"

namespace tv {

class TDBEdit : public TEdit, public IDataControl {
public:
    explicit TDBEdit(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TFieldDataLink& DataLink() noexcept { return link_; }
    const TFieldDataLink& DataLink() const noexcept { return link_; }
    TField* Field() const noexcept { return link_.Field(); }
    bool ReadOnly() const noexcept { return link_.ReadOnly(); }
    void SetReadOnly(bool v);

    TDataSet* DataControlDataSet() const override { return link_.DataSet(); }
    TField* DataControlField() const override { return link_.Field(); }
    void Notification(TComponent* component, TOperation operation) override;

protected:
    void KeyDown(Word& key, TShiftState shift) override;
    void KeyPress(char& key) override;
    void Change() override;
    // Shows the field (display or edit text by focus and state).
    virtual void DataChange();
    // Writes the control's text into the field.
    virtual void UpdateData();

private:
    void EditingChange();
    // The field's edit mask while the text is edited, none while it is shown.
    void ApplyEditMask(const TField* field);
    TFieldDataLink link_{this};
    std::string mask_;
    bool showing_ = false;
    bool focused_ = false;
};

}  // namespace tv
