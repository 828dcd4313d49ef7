#pragma once
// The host's service objects in this process: the value validator, the look-up window and the
// counter service that a program's broker obtains from the host object ("Com_Validator",
// "Com_F2Window", "Com_Counter"), answering over the installation that the in-process
// application server uses ($TV_DATA_DIR). The look-up window has no window here: it answers
// the rows the user would choose from, first row first.
//
//   THostServices services("admin", "DEMO");     // EServerError for an unknown user or company
//   broker->HostObject = services.HostObject();
//   broker->ConnectServices();

#include <memory>
#include <string>

#include "platform/variant/Variant.h"

namespace tv {

class THostServices {
public:
    THostServices(const std::string& user, const std::string& company);
    ~THostServices();
    THostServices(const THostServices&) = delete;
    THostServices& operator=(const THostServices&) = delete;

    // Answers Com_Validator, Com_F2Window, Com_Counter, DependencyVersion (8000) and
    // GetMessage (the catalogue text is not part of the installation: "kind;code").
    Variant HostObject() const;
    Variant Validator() const;
    Variant Lookup() const;
    Variant Counter() const;
    // What Com_F2Window answers from now on (a window that lets the user choose); Lookup()
    // stays the plain one, whose "F2Data" gives such a window its columns, titles and rows.
    void SetLookupWindow(const Variant& window);

private:
    struct State;
    std::shared_ptr<State> state_;  // storage and session, kept alive by the services too
    Variant host_, validator_, lookup_, counter_;
    std::shared_ptr<Variant> lookupSlot_;
};

}  // namespace tv
