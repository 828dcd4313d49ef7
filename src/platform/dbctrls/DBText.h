/*
 * Declares TDBText, a label bound to one field that writes nothing back: it holds a
 * TFieldDataLink, reports the link's data set and field through IDataControl, and passes component
 * removals to the link so a freed data source is dropped.
 */
#pragma once
// TDBText: a label showing one field's display text.

#include "platform/component/DataControl.h"
#include "platform/dbctrls/FieldDataLink.h"
#include "platform/ui/Label.h"

namespace tv {

class TDBText : public TLabel, public IDataControl {
public:
    explicit TDBText(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TFieldDataLink& DataLink() noexcept { return link_; }
    const TFieldDataLink& DataLink() const noexcept { return link_; }

    TDataSet* DataControlDataSet() const override { return link_.DataSet(); }
    TField* DataControlField() const override { return link_.Field(); }
    void Notification(TComponent* component, TOperation operation) override;

private:
    TFieldDataLink link_{this};
};

}  // namespace tv
