#pragma once
// Stand-in for the attachment server "AnnexSvcC.Class1": the form creates it, names the
// document and shows its window. The files travel over the application-server connection
// that the form hands in as AppServer (its data module's own, in this process or through
// hubsrvd), so the workstation's folders never hold the store.
//
//   Variant annex(CreateOleObject("AnnexSvcC.Class1"));
//   annex.Set("AppServer", dm->AppServer);
//   annex.Call("Init", {company, user, program, "R501||20240110001", "TK001||TK002", "1"});
//   annex.Set("ParentHandle", form->Handle());
//   annex.Call("ShowModal");        // the window's modal result
//
// Init answers true; a last argument other than "1" shows the files without adding or
// removing. ShowModal without Init or without a connection shows nothing and answers 0.

#include <cstdint>

#include "AnnexCF.h"
#include "platform/automation/AutoObject.h"

namespace tv {

class TAnnexService : public TAutoObject {
public:
    static constexpr const char* kClassName = "AnnexSvcC.Class1";
    TAnnexService();

private:
    int ShowModal();

    Variant server_;
    AnnexDocument document_;
    bool initialised_ = false;
    std::uintptr_t parent_ = 0;
};

}  // namespace tv
