#include "module/ModuleProbe.h"

#include <QTimer>

#include "platform/component/ClassBuilder.h"
#include "platform/text/Strings.h"
#include "platform/ui/Label.h"
#include "res/ModuleProbe.h"

namespace tv {

const TClassInfo& TfrmModuleProbe::StaticClass() {
    static const TClassInfo info = ClassBuilder<TfrmModuleProbe>("TfrmModuleProbe", &TForm::StaticClass())
                                       .Creatable()
                                       .Resource(res::ModuleProbe)
                                       .Method("FormShow", &TfrmModuleProbe::FormShow)
                                       .Method("FormHide", &TfrmModuleProbe::FormHide)
                                       .Method("FormClose", &TfrmModuleProbe::FormClose)
                                       .Method("FormDestroy", &TfrmModuleProbe::FormDestroy)
                                       .Build();
    return info;
}

void TfrmModuleProbe::SetModulePath(const std::string& path) {
    TDocumentForm::SetModulePath(path);
    // libRVMI32C.so -> RVMI32: the file name without its prefix, extension and client suffix.
    std::string name = path.substr(path.find_last_of('/') + 1);
    if (name.rfind("lib", 0) == 0) name.erase(0, 3);
    name = name.substr(0, name.find('.'));
    if (!name.empty() && (name.back() == 'C' || name.back() == 'c')) name.pop_back();
    broker_.ProgramID = UpperCase(name);
}

bool TfrmModuleProbe::Initialize(const Variant& params) {
    broker_.UserID = VarToStr(params[0]);
    broker_.CompanyID = VarToStr(params[1]);
    // Elements 0 and 1 are read unconditionally; the directive text is read only when the array's
    // upper bound reaches 4.
    directives_ = params.HighBound(1) >= 4 ? VarToStr(params[4]) : std::string();
    // A missing or non-numeric "code" leaves the return code at 0.
    ReturnCode = StrToIntDef(Directive("code"), 0);
    Report("initialize");
    // Only the exact lower-case text "false" declines; any other value, or none, accepts.
    return Directive("init") != "false";
}

void TfrmModuleProbe::UpdateCommandState() { Report("commands"); }

std::string TfrmModuleProbe::Directive(const std::string& name) const {
    for (const std::string& part : SplitString(directives_, ';')) {
        std::size_t eq = part.find('=');
        // Names match without regard to case and the first matching part wins; parts without '='
        // are skipped.
        if (eq != std::string::npos && SameText(Trim(part.substr(0, eq)), name)) return Trim(part.substr(eq + 1));
    }
    // Empty when the directive is absent, which callers treat as "not given".
    return {};
}

void TfrmModuleProbe::Report(const std::string& event) {
    try {
        // Without a host object nothing is reported.
        if (broker_.HostObject.IsObject()) broker_.HostObject.Call("ProbeEvent", {Variant(event)});
    } catch (const Exception&) {
        // A host without the probe call still runs the form.
    }
}

void TfrmModuleProbe::FormShow(TObject*) {
    Report("show");
    std::string modal = Directive("modal");
    if (IsModal() && !modal.empty()) {
        // Any value other than "ok" (in any case) gives result 2, so "cancel" and unknown texts
        // alike cancel.
        int result = SameText(modal, "ok") ? 1 : 2;
        // Posting with a zero delay sets the result only once the event loop runs, after this
        // handler has returned; Widget() as context drops the call if the widget is gone first.
        QTimer::singleShot(0, Widget(), [this, result] { SetModalResult(result); });
    }
}

void TfrmModuleProbe::FormHide(TObject*) { Report("hide"); }

void TfrmModuleProbe::FormClose(TObject*, TCloseAction& action) {
    Report("close");
    // The snapshot is taken before the close action is settled, so it holds the state as the form
    // was closed.
    Snapshot();
    std::string close = Directive("close");
    if (SameText(close, "free")) action = caFree;
    // Any other value leaves the action the caller passed in.
    if (SameText(close, "none")) action = caNone;
}

void TfrmModuleProbe::FormDestroy(TObject*) { Report("destroy"); }

void TfrmModuleProbe::BeforeDestruction() {
    // Takes a snapshot only while Destroying() is false, before the base class tears the form
    // down.
    if (!Destroying()) Snapshot();
    TForm::BeforeDestruction();
}

void TfrmModuleProbe::Snapshot() {
    ReturnValue = VarArrayOf({static_cast<int>(RunMode), RunModeParam, PassCondition, PassValue, static_cast<int>(Rights),
                              ModulePath()});
}

}  // namespace tv
