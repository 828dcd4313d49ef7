#pragma once
// The controller the host drives the program through.
//
// The host is compiled against this layout: it reads and writes the public fields directly and
// calls the operations by their position in the table of virtual operations, so neither order
// may change. Slots 0 to 17 are the ones below in declaration order; the destructor comes after
// them. The host owns the controller and deletes it.
//
//   auto* c = GetController();
//   c->HostObject = hostObject;
//   c->OnNotify = {&OnModuleNotify, host};
//   if (c->Initialize(VarArrayOf({"DS", "01", "DEMO", 0, extra})) == 0) c->SetFormVisible(-1);

#include <cstdint>
#include <string>

#include "platform/variant/Variant.h"

namespace tv {

class TObject;
enum TCloseAction : int;
class TDLLBaseController;

// A method pointer as the host sets it: the code and the object it is called on.
struct TNotifyCodeEvent {
    void (*Code)(void* data, std::int32_t code, TDLLBaseController* sender) = nullptr;
    void* Data = nullptr;
};

// Notification codes.
inline constexpr std::int32_t kNotifyCreated = 0x100;
inline constexpr std::int32_t kNotifyShow = 0x110;
inline constexpr std::int32_t kNotifyHide = 0x120;
inline constexpr std::int32_t kNotifyDestroy = 0x130;
inline constexpr std::int32_t kNotifyClose = 0x140;

// The host interface version this module was built for.
inline constexpr int ModuleDependencyVersion = 8000;

class TDLLBaseController {
public:
    TDLLBaseController() = default;
    TDLLBaseController(const TDLLBaseController&) = delete;
    TDLLBaseController& operator=(const TDLLBaseController&) = delete;

    virtual void GetHostTitle(std::u16string& title) = 0;                                               // 0
    virtual std::int32_t GetFormVisible() = 0;                                                          // 1
    virtual void SetFormVisible(std::int16_t show) = 0;                                                 // 2
    virtual std::uintptr_t GetFormHandle() = 0;                                                         // 3
    virtual std::int32_t Initialize(const Variant& params) = 0;                                         // 4
    virtual std::int32_t SetPassCondition(const Variant& value) = 0;                                    // 5
    virtual std::int32_t SetRunMode(std::int32_t mode, std::int32_t rightsMask, const Variant& param) = 0;  // 6
    virtual void ShowFormModal(Variant& result) = 0;                                                    // 7
    virtual void CloseForm(bool skipCloseEvent) = 0;                                                    // 8
    virtual std::int32_t GetRunInfo(Variant& info) = 0;                                                 // 9
    virtual bool IsFormGone() = 0;                                                                      // 10
    virtual void NotifyCreated();                                                                       // 11
    virtual void FormShowHook(TObject* sender);                                                         // 12
    virtual void FormHideHook(TObject* sender);                                                         // 13
    virtual void FormDestroyHook(TObject* sender);                                                      // 14
    virtual void FormCloseHook(TObject* sender, TCloseAction& action);                                  // 15
    virtual void Notify(std::int32_t code);                                                             // 16
    virtual void ReservedOperation();                                                                   // 17
    virtual ~TDLLBaseController();

    Variant HostObject;
    std::int32_t ResultCode = 0;
    Variant ResultValue;
    TNotifyCodeEvent OnNotify;
};

}  // namespace tv

// The library's one export: a new controller of the registered controller class. Raises when
// no controller class is registered.
extern "C" tv::TDLLBaseController* GetController();
