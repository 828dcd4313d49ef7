/*
 * Starts programs for the session and serves as the host object the modules call back. `Run` first
 * tries a registered work runner (the constructor registers "TMCI05" for the message centre).
 * Otherwise it finds the catalogue entry, and `StartModule` dlopens lib<module>.so, gets a
 * controller, initializes it with the session's parameters, sets its rights and shows it.
 * Controllers stay in `windows_` until the module's destroy notification marks them gone and a
 * deferred `Forget` frees them. Callbacks reach the work center through `self_`, which the
 * destructor nulls. Every failure passes through `Fail`.
 */
#include "WorkCenter.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QTimer>
#include <filesystem>

#include "RightsMask.h"
#include "module/DLLBaseCtrller.h"
#include "platform/automation/AutoObject.h"
#include "platform/text/Strings.h"

namespace tv {

namespace {

namespace fs = std::filesystem;

using GetControllerFn = TDLLBaseController* (*)();

// Blanks, arrays and objects all give an empty text, so a malformed field compares as empty rather
// than raising.
std::string Text(const Variant& v) { return v.IsBlank() || v.IsArray() || v.IsObject() ? std::string() : VarToStr(v); }

// Element i of a one-dimensional array counted from its low bound; empty beyond it.
Variant Element(const Variant& a, int i) {
    if (!a.IsArray()) return Variant();
    // For an array with bounds 1..3, i = 0 reads index 1, and i = 3 reaches index 4, which is past
    // the high bound, so the result is empty.
    const int index = a.LowBound(1) + i;
    return index <= a.HighBound(1) ? a[index] : Variant();
}

std::string DefaultModuleDir() {
    // A non-empty `TV_MODULE_DIR` wins. Otherwise the folder is ../lib beside the executable, so
    // /opt/tv/bin/shell gives /opt/tv/lib. If /proc cannot be read, "../lib" is taken relative to
    // the current directory.
    if (const char* env = std::getenv("TV_MODULE_DIR"); env && *env) return env;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("../lib") : (exe.parent_path() / ".." / "lib").lexically_normal().string();
}

// The object the modules call. It outlives nothing it needs: the shell clears its way back at
// exit, after which the calls a module still makes answer as a host without programs.
class THostObject : public TAutoObject {
public:
    // The object holds a shared pointer to a pointer, so once the destructor sets it to null,
    // every later call sees no work center instead of a dangling one.
    explicit THostObject(std::shared_ptr<TWorkCenter*> wc) : TAutoObject("WorkCenter"), wc_(std::move(wc)) {
        AddMethod("DependencyVersion", [](Args&) { return Variant(ModuleDependencyVersion); }, 0);
        // These four calls are forwarded by name, with their arguments unchanged, to the current
        // services host. They raise when there is no work center or no services object.
        for (const char* name : {"GetMessage", "Com_Validator", "Com_F2Window", "Com_Counter"}) {
            AddMethod(name, [this, name](Args& a) {
                if (!*wc_ || !(*wc_)->ServicesHost().IsObject()) throw EOleException("The host has no services", kDispException, ObjectName());
                std::vector<Variant> args(a);
                return (*wc_)->ServicesHost().AsDispatch()->Invoke(name, InvokeKind::Method, args);
            });
        }
        // Once the work center is gone, ExecWork answers `raUnexpected` without starting anything.
        AddMethod("ExecWork", [this](Args& a) { return Variant(*wc_ ? (*wc_)->ExecWork(a) : static_cast<int>(raUnexpected)); });
        // The help topic is the first argument; a call with no arguments passes a blank.
        AddProcedure("CallHelp", [this](Args& a) {
            if (*wc_) (*wc_)->CallHelp(a.empty() ? Variant() : a[0]);
        }, 1);
    }

private:
    std::shared_ptr<TWorkCenter*> wc_;
};

}  // namespace

TWorkCenter::TWorkCenter(TSessionInfo session, Variant servicesHost, std::vector<TProgramEntry> programs)
    : session_(std::move(session)),
      servicesHost_(std::move(servicesHost)),
      programs_(std::move(programs)),
      moduleDir_(DefaultModuleDir()),
      self_(std::make_shared<TWorkCenter*>(this)) {
    // One host object is created, and this same Variant is handed to every module and every work
    // runner.
    hostObject_ = Variant(DispatchPtr(std::make_shared<THostObject>(self_)));
    // The message centre is the shell's own program: a link message lands there.
    RegisterWorkRunner("TMCI05", [self = self_](TWorkRequest& r) {
        // The runner keeps its own copy of `self_`, so a request that arrives after destruction
        // answers `raUnexpected`.
        if (!*self) return static_cast<int>(raUnexpected);
        // Parameter: (("0"), (an empty text, an empty text, link)).
        const std::string link = Text(Element(Element(r.parameter, 1), 2));
        // An empty link means the program was opened from the list, not sent a message.
        if (link.empty()) {
            // Opened as a program (from the list): the shell shows its messages.
            if (!(*self)->OnShowMessageCentre) return static_cast<int>(raInitFailed);
            (*self)->OnShowMessageCentre();
            return static_cast<int>(raStarted);
        }
        (*self)->MessageCentre().Add(r.user, link);
        return static_cast<int>(raStarted);
    });
}

// `CloseAll` asks open forms to close and frees the ones already gone. The rest are deleted here
// after `OnNotify` is cleared, so a late notification cannot reach this object.
TWorkCenter::~TWorkCenter() {
    CloseAll();
    for (auto& w : windows_) {
        w.controller->OnNotify = {};
        delete w.controller;
    }
    windows_.clear();
    *self_ = nullptr;
}

const TProgramEntry* TWorkCenter::FindProgram(const std::string& code) const {
    // The lookup trims the code and ignores case; the first matching entry wins.
    for (const auto& p : programs_)
        if (SameText(p.code, Trim(code))) return &p;
    return nullptr;
}

std::size_t TWorkCenter::OpenWindowCount() const {
    std::size_t n = 0;
    // Windows marked gone but not yet freed by `Forget` are not counted.
    for (const auto& w : windows_) n += w.gone ? 0 : 1;
    return n;
}

std::string TWorkCenter::AnswerText(int answer) {
    switch (answer) {
        case raNoModule: return "the module file does not exist";
        case raLoadFailed: return "the module could not be loaded";
        case raNoEntry: return "the module has no usable GetController";
        case raRightsFailed: return "the rights could not be read";
        case raNoRight: return "you have no right to run it";
        case raInitFailed: return "it failed to start";
        default: return "an unexpected error occurred";
    }
}

int TWorkCenter::Fail(int answer, const TProgramEntry& program, const std::string& detail) {
    // Example: raNoModule for code RVMI32 with module RVMI32C and detail "/x" gives "Program
    // RVMI32 (module libRVMI32C.so) cannot start: the module file does not exist.\n/x".
    std::string text = "Program " + program.code;
    if (!program.module.empty()) text += " (module lib" + program.module + ".so)";
    text += " cannot start: " + AnswerText(answer);
    if (!detail.empty()) text += ".\n" + detail;
    lastError_ = text;
    // `lastError_` is set even when `quiet_` suppresses `OnError`.
    if (OnError && !quiet_) OnError(text);
    return answer;
}

int TWorkCenter::OpenProgram(const std::string& program) {
    Variant result;
    // With no parameter and no mode array, the mode is 0, the full mask applies and no condition
    // is set; show kind 2 leaves the window modeless.
    return Run(program, Variant(), Variant(), 2, result);
}

std::string TWorkCenter::DocumentCondition(const TProgramEntry& program, const std::string& documentKey) {
    // An empty result is how callers learn that the key does not fit.
    if (program.documentTable.empty() || program.keyColumns.empty() || documentKey.empty()) return {};
    std::vector<std::string> values;
    // The key is split on "||": "R503||001" gives R503 and 001. "A||" gives A and an empty last
    // value, because the loop always pushes the tail.
    for (std::size_t from = 0;;) {
        const std::size_t at = documentKey.find("||", from);
        values.push_back(documentKey.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + 2;
    }
    // A key with a different number of values than the program's key columns selects nothing.
    if (values.size() != program.keyColumns.size()) return {};
    std::string condition;
    for (std::size_t i = 0; i < values.size(); ++i)
        condition += (i ? " AND " : "") + program.documentTable + "." + program.keyColumns[i] + " = " + QuotedStr(values[i]);
    return condition;
}

int TWorkCenter::OpenLinkedDocument(const TCentreMessage& message) {
    const TProgramEntry* program = FindProgram(message.program);
    // This entry carries only the code, so a failure message can still name the program.
    TProgramEntry named{UpperCase(Trim(message.program)), "", "", "", "", ""};
    if (!program) return Fail(raNoRight, named, "");
    // Companies are compared without regard to case.
    if (!SameText(message.company, session_.company))
        return Fail(raNoRight, *program, "the message names the document of company " + message.company);
    const std::string condition = DocumentCondition(*program, message.documentKey);
    if (condition.empty()) return Fail(raUnexpected, *program, "the message names no document of it: " + message.documentKey);
    Variant result;
    // The parameter ((“0”), condition) is an array, so `StartModule` passes it to
    // `SetPassCondition`. The empty mode array keeps mode 0 and the full rights.
    return Run(program->code, VarArrayOf({VarArrayOf({Variant("0")}), Variant(condition)}), Variant(), 2, result);
}

int TWorkCenter::Run(const std::string& code, const Variant& parameter, const Variant& modeArray, int showKind,
                     Variant& result, std::uintptr_t callerWindow) {
    // Work runners take precedence over the catalogue, and a runner's code need not appear in
    // `programs_`.
    if (const TWorkRunner* runner = FindWorkRunner(code)) {
        TWorkRequest r{session_.user, session_.company, UpperCase(Trim(code)), callerWindow, parameter, modeArray,
                       showKind, hostObject_, Variant()};
        int answer = raUnexpected;
        try {
            // An exception from a runner is turned into `raUnexpected`, and `result` is left
            // untouched.
            answer = (*runner)(r);
        } catch (const std::exception& e) {
            TProgramEntry named{UpperCase(Trim(code)), "", "", "", "", ""};
            return Fail(raUnexpected, named, e.what());
        }
        result = r.result;
        return answer;
    }
    const TProgramEntry* program = FindProgram(code);
    if (!program) {
        // Not in the user's catalogue: no power record for it in this company.
        TProgramEntry named{UpperCase(Trim(code)), "", "", "", "", ""};
        // A code outside the catalogue means there is no power record for it, so it is refused as
        // no right.
        return Fail(raNoRight, named, "");
    }
    try {
        // `StartModule` reports its known failures itself; this only catches what escapes it.
        return StartModule(*program, parameter, modeArray, showKind, result);
    } catch (const std::exception& e) {
        return Fail(raUnexpected, *program, e.what());
    } catch (...) {
        return Fail(raUnexpected, *program, "");
    }
}

int TWorkCenter::StartModule(const TProgramEntry& program, const Variant& parameter, const Variant& modeArray,
                             int showKind, Variant& result) {
    // A listed program with a blank power record is still refused.
    if (Trim(program.powerData).empty()) return Fail(raNoRight, program, "");
    // Names with a slash or ".." are rejected, so the path stays inside `moduleDir_`.
    if (program.module.empty() || program.module.find('/') != std::string::npos || program.module.find("..") != std::string::npos)
        return Fail(raNoModule, program, "");
    const std::string path = (fs::path(moduleDir_) / ("lib" + program.module + ".so")).string();
    // The missing path becomes the detail of the message.
    if (!fs::exists(path)) return Fail(raNoModule, program, path);
    // Loaded once and never unloaded: its objects and code may outlive every window.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // `dlerror` explains the failure; the path is used when it gives nothing.
    if (!handle) {
        const char* why = dlerror();
        return Fail(raLoadFailed, program, why ? why : path);
    }
    // GetController takes no arguments and returns a controller, or null.
    auto entry = reinterpret_cast<GetControllerFn>(dlsym(handle, "GetController"));
    if (!entry) return Fail(raNoEntry, program, path + " exports no GetController");
    TDLLBaseController* controller = nullptr;
    try {
        controller = entry();
    } catch (const std::exception& e) {
        return Fail(raNoEntry, program, e.what());
    }
    if (!controller) return Fail(raNoEntry, program, "GetController answered no controller");

    // The window is registered before `Initialize`, so notifications sent during `Initialize` find
    // it when `Notified` scans `windows_`.
    windows_.push_back(TProgramWindow{program.code, controller, {}, false});
    controller->HostObject = hostObject_;
    // `Notified` is static; `this` travels as its data pointer.
    controller->OnNotify = {&TWorkCenter::Notified, this};
    // `drop` undoes the registration on a failed start: it unhooks, deletes and removes the
    // window.
    auto drop = [&] {
        controller->OnNotify = {};
        delete controller;
        windows_.remove_if([controller](const TProgramWindow& x) { return x.controller == controller; });
    };
    // The host window is 0 when no `HostWindow` callback is set.
    const std::uintptr_t window = HostWindow ? HostWindow() : 0;
    // Modules receive these parameters in this order: user, company, database, host window, extra.
    const Variant params = VarArrayOf({Variant(session_.user), Variant(session_.company), Variant(session_.database),
                                       Variant(static_cast<long long>(window)), HostExtra});
    int initialized = -1;
    try {
        initialized = controller->Initialize(params);
    } catch (const std::exception& e) {
        drop();
        return Fail(raInitFailed, program, e.what());
    }
    // A non-zero answer, or a form already destroyed during `Initialize`, both count as a failed
    // start.
    if (initialized != 0 || controller->IsFormGone()) {
        drop();
        return Fail(raInitFailed, program, "");
    }
    // Rights: the user's power record, narrowed by the caller's mask when it gives one.
    int mask = RightsMaskOf(program.powerData);
    // The narrowing can only remove rights. A record giving 13 (add, query, edit) narrowed by 4
    // leaves query alone. A blank or 0 narrowing keeps the full mask.
    const Variant narrowing = Element(modeArray, 1);
    if (!narrowing.IsBlank() && narrowing.AsInteger() != 0) mask &= narrowing.AsInteger();
    // Element 0 is the run mode, defaulting to 0. Element 2 is passed on as it is.
    const Variant mode = Element(modeArray, 0);
    controller->SetRunMode(mode.IsBlank() ? 0 : mode.AsInteger(), mask, Element(modeArray, 2));
    // A parameter that is not an array sets no condition.
    if (parameter.IsArray()) controller->SetPassCondition(parameter);
    // Kind 2 shows the window and returns. Any other kind runs it modally and fills `result`, then
    // still answers `raStarted`.
    if (showKind == 2) {
        controller->SetFormVisible(-1);
    } else {
        controller->ShowFormModal(result);
    }
    if (OnWindowsChanged) OnWindowsChanged();
    return raStarted;
}

// `data` is the work center bound in `StartModule`.
void TWorkCenter::Notified(void* data, std::int32_t code, TDLLBaseController* sender) {
    auto* self = static_cast<TWorkCenter*>(data);
    for (auto& w : self->windows_) {
        if (w.controller != sender) continue;
        // Every code is recorded in the order it arrives.
        w.notifications.push_back(code);
        if (code == kNotifyDestroy) {
            w.gone = true;
            if (self->OnWindowClosed) self->OnWindowClosed(w.program, sender->ResultCode, sender->ResultValue);
            // The controller is inside its own call: it is freed once that call is over.
            QTimer::singleShot(0, &self->context_, [self] { self->Forget(); });
        }
    }
    // The windows-changed event fires on destroy and show, even for a sender that is not listed.
    if (code == kNotifyDestroy || code == kNotifyShow) {
        if (self->OnWindowsChanged) self->OnWindowsChanged();
    }
}

// A window is freed only when it is marked gone and its form reports destroyed; any other stays
// for a later pass.
void TWorkCenter::Forget() {
    for (auto it = windows_.begin(); it != windows_.end();) {
        // Both flags are required, because a window marked gone may not yet report its form
        // destroyed.
        if (it->gone && it->controller->IsFormGone()) {
            it->controller->OnNotify = {};
            delete it->controller;
            it = windows_.erase(it);
        } else {
            ++it;
        }
    }
    if (OnWindowsChanged) OnWindowsChanged();
}

void TWorkCenter::CloseAll() {
    // Only forms already finished are freed by the following `Forget`. The others wait for their
    // own destroy notification and the deferred `Forget` it schedules.
    for (auto& w : windows_)
        if (!w.gone && !w.controller->IsFormGone()) w.controller->CloseForm(false);
    Forget();
}

// ExecWork((user, company, program[, window]), parameter, mode array, show kind, out result).
int TWorkCenter::ExecWork(std::vector<Variant>& args) {
    // Padding to five arguments guarantees that `args[4]` exists for the result and that missing
    // arguments read as blank.
    args.resize(std::max<std::size_t>(args.size(), 5));
    const Variant& work = args[0];
    const std::string user = Text(Element(work, 0));
    const std::string company = Text(Element(work, 1));
    const std::string program = Text(Element(work, 2));
    const Variant window = Element(work, 3);
    // A blank show kind means 0, which runs the program modally.
    const int showKind = args[3].IsBlank() ? 0 : args[3].AsInteger();
    // A start that shows its window (2) is the caller's RunProgram, which reports a failure
    // itself with the program's name; the others (print, images) report nothing, so we do.
    quiet_ = showKind == 2;
    // `Loud` resets `quiet_` on every return path, including an exception.
    struct Loud {
        bool& q;
        ~Loud() { q = false; }
    } loud{quiet_};
    // A module acts for the session's user and company only.
    if (user != session_.user || !SameText(company, session_.company)) {
        TProgramEntry named{UpperCase(Trim(program)), "", "", "", "", ""};
        return Fail(raNoRight, named, "the request names another user or company");
    }
    Variant result;
    // A blank caller window is passed as 0.
    const int answer = Run(program, args[1], args[2], showKind, result,
                           window.IsBlank() ? 0 : static_cast<std::uintptr_t>(window.AsInt64()));
    // The modal run's return value goes back through the out argument.
    args[4] = result;
    return answer;
}

void TWorkCenter::CallHelp(const Variant& topic) {
    // The topic array holds the program prefix at element 0 and the topic at element 1; missing
    // elements give empty texts.
    if (OnHelp) OnHelp(Text(Element(topic, 0)), Text(Element(topic, 1)));
}

}  // namespace tv
