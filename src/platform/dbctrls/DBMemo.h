/*
 * Declares TDBMemo, a memo bound to one field through a TFieldDataLink whose callbacks run the
 * private DataChange and EditingChange; it reports the link's data set and field through
 * IDataControl and passes component removals to the link.
 */
#pragma once
// TDBMemo: a memo over one text or memo field, written on leaving it and before a post.

#include "platform/component/DataControl.h"
#include "platform/dbctrls/FieldDataLink.h"
#include "platform/ui/Memo.h"

namespace tv {

class TDBMemo : public TMemo, public IDataControl {
public:
    explicit TDBMemo(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TFieldDataLink& DataLink() noexcept { return link_; }
    const TFieldDataLink& DataLink() const noexcept { return link_; }
    bool ReadOnly() const noexcept { return link_.ReadOnly(); }
    void SetReadOnly(bool v);

    TDataSet* DataControlDataSet() const override { return link_.DataSet(); }
    TField* DataControlField() const override { return link_.Field(); }
    void Notification(TComponent* component, TOperation operation) override;

protected:
    void KeyPress(char& key) override;

private:
    void DataChange();
    void EditingChange();
    TFieldDataLink link_{this};
    bool showing_ = false;
};

}  // namespace tv
