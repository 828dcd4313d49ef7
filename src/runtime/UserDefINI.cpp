/*
 * Keeps an in-memory copy of the "key=value" lines of one INI section and answers lookups from it.
 * Every change is written straight to UserDef.ini and followed by Reload, so the copy matches the
 * file again.
 */
#include "runtime/UserDefINI.h"

#include "platform/os/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/os/Registry.h"
#include "platform/text/Strings.h"

namespace tv {

namespace {

constexpr const char* kSection = "VoucherFormatDef";

std::string RegistryClientPath()
{
    try {
        TRegistry reg;
        reg.RootKey = HKEY_LOCAL_MACHINE;
        if (!reg.OpenKeyReadOnly("Software\\KLB\\Veltrane")) return {};
        return reg.ReadString("ClientPath");
    } catch (...) {
        return {};
    }
}

std::string KeyOf(std::string_view program, std::string_view printKey)
{
    // Example: ("RVMI32", "Voucher=A") gives "RVMI32_Voucher$EQUAL$A".
    return std::string(program) + "_" + EscapeIniKey(printKey);
}

}  // namespace

std::string EscapeIniKey(std::string_view text)
{
    return StringReplaceAll(text, "=", "$EQUAL$");
}

TUserDefIni::TUserDefIni() : TUserDefIni(RegistryClientPath()) {}

TUserDefIni::TUserDefIni(std::string clientPath)
    : fileName_(IncludeTrailingBackslash(clientPath) + "UserDef.ini")
{
    Reload();
}

void TUserDefIni::Reload()
{
    try {
        entries_ = TIniFile(NativePath(fileName_)).ReadSectionValues(kSection);
    } catch (...) {
        // An unreadable file leaves no entries, so every lookup then gives "<New>".
        entries_.clear();
    }
}

std::string TUserDefIni::GetPrintFormat(std::string_view program, std::string_view printKey) const
{
    const std::string key = KeyOf(program, printKey);
    for (const std::string& entry : entries_) {
        const auto eq = entry.find('=');
        // Keys compare without regard to letter case, and the first match wins.
        if (SameText(std::string_view(entry).substr(0, eq), key)) {
            std::string value = entry.substr(eq + 1);
            // An entry stored with an empty value counts as no choice.
            return value.empty() ? std::string(kNewPrintFormat) : value;
        }
    }
    return std::string(kNewPrintFormat);
}

bool TUserDefIni::SetPrintFormat(std::string_view program, std::string_view printKey, std::string_view value)
{
    if (SameText(value, kNewPrintFormat)) return DeletePrintFormat(program, printKey);
    bool ok = true;
    try {
        TIniFile(NativePath(fileName_)).WriteString(kSection, KeyOf(program, printKey), value);
    } catch (...) {
        ok = false;
    }
    // Reloaded even after a failed write, so the cached entries reflect whatever the file now
    // holds.
    Reload();
    return ok;
}

bool TUserDefIni::DeletePrintFormat(std::string_view program, std::string_view printKey)
{
    bool ok = true;
    try {
        TIniFile(NativePath(fileName_)).DeleteKey(kSection, KeyOf(program, printKey));
    } catch (...) {
        ok = false;
    }
    Reload();
    return ok;
}

}  // namespace tv
