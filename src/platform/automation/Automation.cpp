/*
 * Creates automation objects by class name. The name is first looked up among in-process
 * factories, then in a registration file whose line names a shared library. Each library is loaded
 * once, and its exported entry function is asked for the class. One mutex in the shared Registry
 * guards both the factory table and the cache of loaded libraries' entries.
 */
#include "platform/automation/Automation.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>

#include "platform/text/Strings.h"

namespace tv {

namespace {

namespace fs = std::filesystem;

using EntryFn = IDispatch* (*)(const char*);

struct Registry {
    std::mutex mutex;
    std::map<std::string, AutomationFactory> factories;  // keyed by upper-cased name
    std::map<std::string, EntryFn> libraries;            // entries of loaded libraries by path
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

[[noreturn]] void ThrowInvalidClass() { throw EOleSysError("Invalid class string", kInvalidClassString); }

// Empty when the link cannot be read, and AutomationRegistryPath then skips the folder beside the
// executable.
std::string ExeDir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

struct Registration {
    std::string className;  // as the file spells it
    std::string library;    // absolute, or relative to the working folder as given
};

// The line for className in the registration file, if any.
std::optional<Registration> FindRegistration(const std::string& file, std::string_view className) {
    std::ifstream in(file);
    // A file that cannot be opened counts as one without the class.
    if (!in) return std::nullopt;
    std::string line;
    while (std::getline(in, line)) {
        const std::string text = Trim(line);
        if (text.empty() || text[0] == '#' || text[0] == ';' || text[0] == '[') continue;
        const std::size_t eq = text.find('=');
        // Lines without '=' are skipped rather than rejected.
        if (eq == std::string::npos) continue;
        const std::string name = Trim(std::string_view(text).substr(0, eq));
        // The first line whose name matches without regard to case wins.
        if (!SameText(name, className)) continue;
        fs::path lib = Trim(std::string_view(text).substr(eq + 1));
        // A matching line with an empty path is skipped and the search goes on.
        if (lib.empty()) continue;
        // A registration file at /opt/app/etc/automation.ini naming lib/libX.so resolves to
        // /opt/app/etc/lib/libX.so.
        if (lib.is_relative()) lib = fs::path(file).parent_path() / lib;
        return Registration{name, lib.lexically_normal().string()};
    }
    return std::nullopt;
}

// Loads the library once; libraries stay loaded because their objects may outlive any caller.
EntryFn EntryOf(const std::string& library) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // The cache is keyed by the normalized path string, so two spellings of one file load
    // separately.
    if (auto it = r.libraries.find(library); it != r.libraries.end()) return it->second;
    // RTLD_NOW makes unresolved symbols fail here instead of at first use; RTLD_LOCAL keeps the
    // library's symbols out of later lookups by other libraries.
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* err = ::dlerror();
        throw EOleSysError(err ? err : ("Cannot load " + library), kModuleNotFound);
    }
    ::dlerror();
    void* sym = ::dlsym(handle, TV_AUTOMATION_ENTRY_NAME);
    if (!sym) {
        const char* err = ::dlerror();
        // Copied first: dlclose may reuse the buffer the text lives in.
        std::string message = err ? err : library + ": " TV_AUTOMATION_ENTRY_NAME " not found";
        ::dlclose(handle);
        throw EOleSysError(std::move(message), kProcNotFound);
    }
    const auto entry = reinterpret_cast<EntryFn>(sym);
    // Only successful loads are cached; a failed library is tried again on the next call.
    r.libraries.emplace(library, entry);
    return entry;
}

}  // namespace

std::string AutomationRegistryPath() {
    // A set, non-empty variable wins even if the file it names does not exist.
    if (const char* env = std::getenv("TV_AUTOMATION_REGISTRY"); env && *env) return env;
    std::error_code ec;
    if (const std::string dir = ExeDir(); !dir.empty()) {
        // For an executable in /opt/app/bin this gives /opt/app/etc/automation.ini.
        const fs::path beside = (fs::path(dir) / ".." / "etc" / "automation.ini").lexically_normal();
        if (fs::exists(beside, ec)) return beside.string();
    }
    const fs::path system = "/etc/tarvo/automation.ini";
    if (fs::exists(system, ec)) return system.string();
    return {};
}

void RegisterAutomationClass(std::string_view className, AutomationFactory factory) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.factories[UpperCase(className)] = std::move(factory);
}

bool UnregisterAutomationClass(std::string_view className) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return r.factories.erase(UpperCase(className)) > 0;
}

DispatchPtr CreateOleObject(std::string_view className) {
    // A blank or whitespace-only name is refused before any lookup.
    if (Trim(className).empty()) ThrowInvalidClass();
    AutomationFactory factory;
    {
        Registry& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        // The factory is copied under the lock, so it stays callable even if it is unregistered
        // meanwhile.
        if (auto it = r.factories.find(UpperCase(className)); it != r.factories.end()) factory = it->second;
    }
    if (factory) {
        // Called outside the lock: a factory may create further objects.
        DispatchPtr obj = factory();
        // A factory answering null is reported as declining the class.
        if (!obj) throw EOleSysError("Class not registered", kClassNotRegistered);
        return obj;
    }
    const std::string file = AutomationRegistryPath();
    const std::optional<Registration> reg = file.empty() ? std::nullopt : FindRegistration(file, className);
    // An unregistered name, a missing file and a name absent from the file all raise the same
    // invalid-class error.
    if (!reg) ThrowInvalidClass();
    const EntryFn entry = EntryOf(reg->library);
    // The class name is passed as the file spells it, not as the caller did.
    DispatchPtr obj(entry(reg->className.c_str()));
    if (!obj) throw EOleSysError("Class not registered", kClassNotRegistered);
    return obj;
}

}  // namespace tv
