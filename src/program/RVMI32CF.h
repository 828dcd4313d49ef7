#pragma once
// TfrmRVMI32: the running-volume program's document window over TdmRVMI32. For now it is the
// browse layer with the header list; the document pages and the body grid come with the
// master/detail layer.
//
//   auto* form = Construct<TfrmRVMI32>(nullptr);   // creates broker and TdmRVMI32
//   form->Initialize(VarArrayOf({"admin", "DEMO", "DEMO", 0, ""}));

#include "forms/BaseCF.h"

namespace tv {

class TFDBGrid;
class TdmRVMI32;

class TfrmRVMI32 : public TfrmBase {
public:
    explicit TfrmRVMI32(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }
    const TClassInfo* DataModuleClass() const override;
    TdmRVMI32* Module() const;

    TFDBGrid* gdHead = nullptr;

    // Posts the header and applies the change log; false leaves the window in its mode.
    bool DoSave() override;
    void AfterConstruction() override;
    // The condition the host passed is the first query, run at the first show.
    void DoShow() override;

private:
    bool shown_ = false;
};

}  // namespace tv
