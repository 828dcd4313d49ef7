#pragma once
// The shell's session: who is logged in, the programs they may run, and the program windows
// open. It loads a program's module (dlopen + GetController), drives its controller (host
// object, notifications, Initialize, SetRunMode, SetPassCondition, showing) and forgets a
// window once the module reports it destroyed. It also is the host object the modules call
// (DependencyVersion, GetMessage, the services, ExecWork, CallHelp).
//
//   TWorkCenter wc(session, services.HostObject(), programs);
//   wc.OnError = [](const std::string& text) { ShowError(text); };
//   if (wc.OpenProgram("RVMI32") == 0) ...            // a window of the program is shown
//
// A module that is missing, does not load, lacks GetController or refuses the host (its
// Initialize fails or raises, as the version interlock does) is reported through OnError with
// the program's and module's names, and the shell goes on.

#include <QObject>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "MessageCentre.h"
#include "WorkRunners.h"
#include "platform/variant/Variant.h"

namespace tv {

class TDLLBaseController;

struct TSessionInfo {
    std::string user, company, database;
    int uiCodePage = 936;
};

struct TProgramEntry {
    std::string code;
    std::string name;        // GB
    std::string english;
    std::string module;      // the module's file name without "lib" and ".so" ("RVMI32C")
    std::string report;
    std::string powerData;   // the user's power record for the program
    std::string documentTable;             // its documents' header table ("EQTTK"), when known
    std::vector<std::string> keyColumns;   // that table's key columns, in key order
    std::string DisplayName(int uiCodePage) const { return uiCodePage == 437 && !english.empty() ? english : name; }
};

// What ExecWork answers for a program start.
enum TRunAnswer : int {
    raStarted = 0,
    raNoModule = -1,        // the module file does not exist
    raLoadFailed = -2,      // the file is no loadable module
    raNoEntry = -3,         // it has no GetController, or GetController failed
    raRightsFailed = -4,    // the rights could not be read
    raNoRight = -5,         // the user has no power record for the program
    raInitFailed = -6,      // Initialize failed or raised (the version interlock among others)
    raUnexpected = -7,
};

class TWorkCenter {
public:
    TWorkCenter(TSessionInfo session, Variant servicesHost, std::vector<TProgramEntry> programs);
    ~TWorkCenter();
    TWorkCenter(const TWorkCenter&) = delete;
    TWorkCenter& operator=(const TWorkCenter&) = delete;

    const TSessionInfo& Session() const noexcept { return session_; }
    const std::vector<TProgramEntry>& Programs() const noexcept { return programs_; }
    const TProgramEntry* FindProgram(const std::string& code) const;
    // The host object handed to every module.
    Variant HostObject() const { return hostObject_; }

    // Where modules are looked for: lib<module>.so in this folder (default: $TV_MODULE_DIR, else
    // ../lib beside the executable).
    void SetModuleDir(const std::string& dir) { moduleDir_ = dir; }
    const std::string& ModuleDir() const noexcept { return moduleDir_; }
    // The window modules take as the host's window (element 3 of their parameters).
    std::function<std::uintptr_t()> HostWindow;
    // Element 4 of their parameters, which a hosted program requires; the shell passes an
    // empty text (a diagnostic module reads directives from it).
    Variant HostExtra = Variant(std::string());

    // Starts a program as ExecWork does: a registered work runner, else the module. `modeArray`
    // is (run mode, rights narrowing, mode parameter); `showKind` 2 shows the window and returns,
    // any other runs it modally and hands back its return value in `result`.
    int Run(const std::string& program, const Variant& parameter, const Variant& modeArray, int showKind,
            Variant& result, std::uintptr_t callerWindow = 0);
    // The program list's open command: modeless, the user's full rights, no condition.
    int OpenProgram(const std::string& program);
    // A message's link: the program opened on the linked document (its key values joined by
    // "||", in key order). A link of another company, or a key that does not fit the program's,
    // is refused with a message and opens nothing.
    int OpenLinkedDocument(const TCentreMessage& message);
    // The condition selecting that document: "TABLE.KEY1 = 'v1' AND ...", values quoted; empty
    // when the key does not fit.
    static std::string DocumentCondition(const TProgramEntry& program, const std::string& documentKey);

    // Open program windows (a modal run counts while it runs).
    struct TProgramWindow {
        std::string program;
        TDLLBaseController* controller = nullptr;
        std::vector<int> notifications;  // in the order the module sent them
        bool gone = false;               // 304 came: the form is destroyed
    };
    const std::list<TProgramWindow>& Windows() const noexcept { return windows_; }
    std::size_t OpenWindowCount() const;
    // Closes every program window (logout, exit); each module may still ask to save.
    void CloseAll();

    TMessageCentre& MessageCentre() noexcept { return centre_; }

    // Shown to the user: a program that could not start, with the program's and module's names.
    std::function<void(const std::string&)> OnError;
    // The message centre program was opened without a message: the shell shows the centre.
    std::function<void()> OnShowMessageCentre;
    // The module asked for help: (program prefix, topic).
    std::function<void(const std::string&, const std::string&)> OnHelp;
    // A window opened or went away.
    std::function<void()> OnWindowsChanged;
    // A program's form was destroyed: its return code and value, read when the module says so.
    std::function<void(const std::string& program, int resultCode, const Variant& resultValue)> OnWindowClosed;
    // Swaps the services' host object after a new login; windows already open keep theirs.
    void SetServicesHost(const Variant& host) { servicesHost_ = host; }
    const Variant& ServicesHost() const noexcept { return servicesHost_; }

    // The host object's members (public for the host object and tests).
    int ExecWork(std::vector<Variant>& args);
    void CallHelp(const Variant& topic);

    // The text of the last failure, also when a module reports it itself.
    const std::string& LastError() const noexcept { return lastError_; }
    // The English name of a failure answer, for messages and logs.
    static std::string AnswerText(int answer);

private:
    static void Notified(void* data, std::int32_t code, TDLLBaseController* sender);
    void Forget();
    int StartModule(const TProgramEntry& program, const Variant& parameter, const Variant& modeArray, int showKind,
                    Variant& result);
    int Fail(int answer, const TProgramEntry& program, const std::string& detail);

    TSessionInfo session_;
    Variant servicesHost_;
    std::vector<TProgramEntry> programs_;
    std::string moduleDir_;
    Variant hostObject_;
    std::shared_ptr<TWorkCenter*> self_;  // the host object's way back; cleared at destruction
    std::list<TProgramWindow> windows_;
    TMessageCentre centre_;
    std::string lastError_;
    bool quiet_ = false;
    QObject context_;
};

}  // namespace tv
