#include "program/RVMI32CF.h"

#include "controls/ControlClasses.h"
#include "controls/FDBGrid.h"
#include "platform/base/Exceptions.h"
#include "platform/component/ClassBuilder.h"
#include "program/RVMI32CD.h"
#include "res/RVMI32CF.h"

namespace tv {

const TClassInfo& TfrmRVMI32::StaticClass() {
    using T = TfrmRVMI32;
    static const TClassInfo info = ClassBuilder<T>("TfrmRVMI32", &TfrmBase::StaticClass())
                                       .Creatable()
                                       .Resource(res::RVMI32CF)
                                       .Field("gdHead", &T::gdHead)
                                       .Build();
    return info;
}

TfrmRVMI32::TfrmRVMI32(TComponent* owner) : TfrmBase(owner) { RegisterControlClasses(); }

const TClassInfo* TfrmRVMI32::DataModuleClass() const { return &TdmRVMI32::StaticClass(); }

TdmRVMI32* TfrmRVMI32::Module() const { return dynamic_cast<TdmRVMI32*>(DataModule); }

void TfrmRVMI32::AfterConstruction() {
    TfrmBase::AfterConstruction();
    if (gdHead && Module()) gdHead->SetDataSourceComponent(Module()->dsMain);
}

bool TfrmRVMI32::DoSave() {
    TdmRVMI32* dm = Module();
    if (!dm || !dm->cdsMain) return false;
    TClientDataSet& ds = *dm->cdsMain;
    try {
        if (ds.State() != dsBrowse) ds.Post();
        if (!dm->ApplyChanges(ds)) {
            LastSaveFailed = true;
            return false;
        }
    } catch (const EAbort&) {
        return false;
    }
    LastSaveFailed = false;
    SetFormMode(fmBrowse);
    return true;
}

void TfrmRVMI32::DoShow() {
    if (!shown_) {
        shown_ = true;
        if (!PassCondition.empty() && Module() && Module()->cdsMain)
            RunQuery(*Module()->cdsMain, PassCondition, "TK001,TK002");
    }
    TfrmBase::DoShow();
}

}  // namespace tv
