/*
 * Appends timestamped lines to alert logs and to the generator's report file, and turns exceptions
 * into report blocks. Both writers take a root folder from the installation registry key, each
 * with its own fallback, then add a "Log" subfolder and a dated file name. AppendLine then creates
 * the folder and appends one CR LF line. Every public function catches all exceptions and returns
 * false, so callers only learn whether the line reached the file. ReportException builds its block
 * from several WriteReportLine calls, and each of those lines gets its own timestamp.
 */
#include "runtime/LibSys.h"

#include "platform/base/Exceptions.h"
#include "platform/os/Files.h"
#include "platform/os/Paths.h"
#include "platform/os/Registry.h"
#include "platform/text/Format.h"
#include "platform/text/Strings.h"

#include <cstdint>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace tv {

namespace {

constexpr const char* kLineEnd = "\r\n";
// "讯息信息:" and the dash run, in GB bytes as the report file has always been written.
constexpr const char* kMessageInfo = "\xD1\xB6\xCF\xA2\xD0\xC5\xCF\xA2:";
constexpr const char* kDashes = "----------------------------------";

// "ClientPath", else "ServerPath", of the installation key; "" when neither is set.
std::string InstallationRoot()
{
    // Any registry failure, a missing key included, yields "" so that the callers fall back to
    // their own folder.
    try {
        TRegistry reg;
        reg.RootKey = HKEY_LOCAL_MACHINE;
        if (!reg.OpenKeyReadOnly("Software\\KLB\\Veltrane")) return {};
        std::string root = reg.ReadString("ClientPath");
        if (root.empty()) root = reg.ReadString("ServerPath");
        return root;
    } catch (...) {
        return {};
    }
}

std::string AlertRoot()
{
    std::string root = InstallationRoot();
    // Alert logs fall back to the executable's folder, reports to the temporary folder.
    return root.empty() ? ExeFolder() : root;
}

std::string ReportRoot()
{
    std::string root = InstallationRoot();
    return root.empty() ? TempFolder() : root;
}

std::string SafeSource(std::string_view source)
{
    // Example: "a/b\c" becomes "a_b_c", so the source stays a single file-name part.
    std::string safe(source);
    for (char& c : safe)
        if (c == '/' || c == '\\') c = '_';
    return safe;
}

bool AppendLine(const std::string& file, std::string_view line)
{
    try {
        const auto slash = file.rfind('/');
        // The folder part is created before the write, and a failed creation gives false at once.
        // The check slash > 0 skips a path like "/x", whose folder part would be empty.
        if (slash != std::string::npos && slash > 0 && !ForceDirectories(file.substr(0, slash))) return false;
        return AppendToFile(file, std::string(line) + kLineEnd);
    } catch (...) {
        return false;
    }
}

std::string ClassNameOf(const std::exception& error)
{
    // Our own exceptions name their class. Other std::exception types fall back to the RTTI name,
    // demangled when __cxa_demangle succeeds and left mangled otherwise. The unique_ptr releases
    // the demangled buffer with std::free.
    if (const auto* ours = dynamic_cast<const Exception*>(&error)) return ours->ClassName();
    const char* mangled = typeid(error).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? demangled.get() : mangled;
}

std::string MessageOf(const std::exception& error)
{
    if (const auto* ours = dynamic_cast<const Exception*>(&error)) return ours->Message();
    return error.what();
}

// Keeps the low 32 bits and reads them as signed, so an error code of 4294967295 held in a long
// prints as -1.
int Code32(long code) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(code)); }

}  // namespace

std::string AlertLogFileName(std::string_view source, std::string_view period, TDateTime when)
{
    // "M" gives a monthly name such as ..._202612 and "Y" a yearly ..._2026. Any other period, "D"
    // included, gives a daily yyyymmdd name.
    const char* dateFormat = period == "M" ? "yyyymm" : period == "Y" ? "yyyy" : "yyyymmdd";
    const std::string safe = SafeSource(source);
    std::string name = AlertRoot() + "\\Log" + "\\Alert_" + safe + "_" + FormatDateTime(dateFormat, when);
    // A sanitised source that contains a dot gets no ".log" suffix, but the date still follows it.
    if (safe.find('.') == std::string::npos) name += ".log";
    return NativePath(name);
}

std::string ReportFileName(TDateTime when)
{
    return NativePath(ReportRoot() + "\\Log" + "\\Alert_TesselGenerator_" + FormatDateTime("yyyymmdd", when) + ".log");
}

bool WriteAlertLog(std::string_view source, std::string_view message, std::string_view period)
{
    try {
        const TDateTime now = Now();
        const std::string line = "[" + FormatDateTime("yyyy/mm/dd hh:nn:ss:zzz", now) + "] " + std::string(message);
        return AppendLine(AlertLogFileName(source, period, now), line);
    } catch (...) {
        return false;
    }
}

bool WriteReportLine(std::string_view text)
{
    try {
        const TDateTime now = Now();
        const std::string line = "[" + FormatDateTime("yyyy/mm/dd hh:nn:ss", now) + "] " + std::string(text);
        return AppendLine(ReportFileName(now), line);
    } catch (...) {
        return false;
    }
}

bool ReportException(const std::exception* error, std::string_view location, std::string_view programmerMessage)
{
    try {
        bool ok = true;
        // WriteReportLine comes before "&& ok", so every line is still attempted after a failure
        // while ok stays false.
        const auto write = [&ok](std::string_view text) { ok = WriteReportLine(text) && ok; };
        // A blank location makes the two dash runs join directly; otherwise " on <location> " sits
        // between them.
        const std::string at = Trim(location).empty() ? std::string() : " on " + std::string(location) + " ";
        write(kDashes + at + kDashes);
        if (error) {
            write(kMessageInfo);
            int count = 1;
            const std::string message = MessageOf(*error);
            // The first matching branch wins, so an exception deriving from several of these types
            // is reported by the earliest check.
            if (const auto* db = dynamic_cast<const EDBEngineError*>(error)) {
                // A database error writes one numbered line per contained error, and the count
                // line reports that number; every other branch reports 1.
                count = db->ErrorCount();
                for (int i = 0; i < count; ++i) {
                    const TDBError& e = db->Errors()[static_cast<std::size_t>(i)];
                    write(Format("EDBEngineError Error %.2d: Code: %d, Message: %s",
                                 {i + 1, Code32(e.ErrorCode), e.Message}));
                }
            } else if (const auto* os = dynamic_cast<const EOSError*>(error)) {
                write(Format("EWin32Error Error %.2d: Code: %d, Message: %s", {1, Code32(os->ErrorCode()), message}));
            } else if (const auto* ole = dynamic_cast<const EOleSysError*>(error);
                       ole && !dynamic_cast<const EOleException*>(error)) {
                write(Format("EWin32Error Error %.2d: Code: %d, Message: %s", {1, Code32(ole->ErrorCode()), message}));
            } else if (const auto* io = dynamic_cast<const EInOutError*>(error)) {
                write(Format("EInOutError Error %.2d: Code: %d, Message: %s", {1, io->ErrorCode(), message}));
            } else {
                // The embedded CR LF splits this entry into two lines in the file under a single
                // timestamp.
                write(Format("Exception is %s\r\nMessage %.2d: ", {ClassNameOf(*error), 1}) + message);
            }
            write(Format("ErrorMessage Count: %d", {count}));
        }
        const std::string note = Trim(programmerMessage);
        // The note is written even when error is null, so a call without an exception leaves the
        // header and the note.
        if (!note.empty()) write("Programer Message: " + note);
        return ok;
    } catch (...) {
        return false;
    }
}

}  // namespace tv
