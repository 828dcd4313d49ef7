#pragma once
// A diagnostic root document form that lets a host check its wiring to the module without an
// application server. The library uses it instead of the program's form when the environment
// variable TV_RVMI32C_PROBE is set.
//
// The host's extra parameter (element 4 of the parameter array) is a directive text:
//   "init=false"   Initialize answers false
//   "code=7"       the return code the host reads once the form is gone
//   "close=free"   closing frees the form (as the document forms do); "close=none" refuses
//   "modal=ok"     a modal show ends at once with that result ("ok" or "cancel")
// Each of the form's own show, hide, close and destroy handlers calls the host object's
// "ProbeEvent" with the event's name, so a host can see the order of the form's handlers
// against its notifications. When the form closes and before it is destroyed its return value
// becomes its state: [run mode, run mode parameter, pass condition, pass value, rights,
// module path].

#include "module/DocumentForm.h"
#include "platform/ui/Form.h"

namespace tv {

class TProbeBroker : public TBrokerLink {
public:
    std::string GetProgramName() override { return ProgramID + " module probe"; }
};

class TfrmModuleProbe : public TForm, public TDocumentForm {
public:
    explicit TfrmModuleProbe(TComponent* owner) : TForm(owner) {}
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TForm& AsForm() override { return *this; }
    TBrokerLink& Broker() override { return broker_; }
    bool Initialize(const Variant& params) override;
    void UpdateCommandState() override;
    void SetModulePath(const std::string& path) override;

    void FormShow(TObject* sender);
    void FormHide(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    void FormDestroy(TObject* sender);
    void BeforeDestruction() override;

private:
    void Snapshot();
    void Report(const std::string& event);
    std::string Directive(const std::string& name) const;

    TProbeBroker broker_;
    std::string directives_;
};

}  // namespace tv
