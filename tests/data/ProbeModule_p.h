#pragma once
// A data module of the tests: the base module with a local data set whose fields bind the
// root module's handlers by name in its resource (ProbeCD.tres).

#include "data/BaseCD.h"
#include "platform/component/ClassBuilder.h"
#include "res/ProbeCD.h"

namespace tv::test {

class TdmProbe : public TdmBase {
public:
    explicit TdmProbe(TComponent* owner) : TdmBase(owner) {}
    static const TClassInfo& StaticClass() {
        static const TClassInfo info = ClassBuilder<TdmProbe>("TdmProbe", &TdmBase::StaticClass())
                                           .Creatable()
                                           .Resource(res::ProbeCD)
                                           .Field("cdsProbe", &TdmProbe::cdsProbe)
                                           .Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TClientDataSetComponent* cdsProbe = nullptr;

    // A fresh record of the local data set in insert state.
    TClientDataSet& NewRecord() {
        if (!cdsProbe->Active()) cdsProbe->CreateDataSet();
        cdsProbe->Append();
        return *cdsProbe;
    }
    TField& F(const char* name) { return cdsProbe->FieldByName(name); }
};

}  // namespace tv::test
