/*
 * Converts text between GB and BIG5 pair by pair, using two tables read from one file into a
 * single process-wide state and falling back to the platform's code-page conversion for any pair
 * without an entry. Each conversion first calls EnsureLoaded, which runs LoadCodeTable until a
 * load succeeds; LoadCodeTable walks SearchFolders, and ReadTable fills both tables from line
 * positions, with ParseEntry turning each value into a code. InstallExtendedBIG5 and
 * RemoveExtendedBIG5 are paired through a flag in the same state.
 */
#include "language/CodeTable.h"

#include <exception>
#include <fstream>
#include <iostream>
#include <vector>

#include "platform/os/Environment.h"
#include "platform/os/Files.h"
#include "platform/os/Paths.h"
#include "platform/os/Registry.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"
#include "runtime/LibStrs.h"
#include "runtime/VeltraneINI.h"

namespace tv {

namespace {

// Appended to each searched folder as it stands, with no extension.
constexpr const char* kTableFile = "Language";
constexpr const char* kMissingMessage = "Can't find file Language !!";

struct CodeTableState {
    // Set only after a file has been read; while it is false, every conversion searches again.
    bool loaded = false;
    std::string folder;
    // Target character per index, lead byte high; 0 where the file gives none.
    std::vector<std::uint16_t> big5;  // BIG5 index -> GB character
    std::vector<std::uint16_t> gb;    // GB index -> BIG5 character
    CodeTableMessageHook hook;
    // Lets RemoveExtendedBIG5 undo only a switch that InstallExtendedBIG5 turned on.
    bool extendedInstalled = false;
};

CodeTableState& State() {
    static CodeTableState state;
    return state;
}

// An empty folder stays empty, so the file name alone is then looked up relative to the current
// directory.
std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

void ShowMessage(const std::string& message) {
    if (State().hook)
        State().hook(message);
    else
        std::cerr << message << std::endl;
}

// Calls found(folder) for each place the file may be, best first, until it answers true. An
// explicit TV_CODE_TABLE_DIR is the only place looked at, so that a test or an administrator
// decides alone.
template <typename Found>
bool SearchFolders(Found found) {
    if (const std::string dir = GetEnv("TV_CODE_TABLE_DIR"); !dir.empty())
        return found(WithSlash(dir));
    const std::string exe = WithSlash(ExeFolder());
    if (found(exe + "../share/tarvo/"))
        return true;
    std::string clientPath;
    try {
        clientPath = TVeltraneIniC().ClientPath;
    } catch (const std::exception&) {
        // Unreadable settings leave the executable's folder.
    }
    if (!clientPath.empty() && found(WithSlash(NativePath(clientPath))))
        return true;
    // If the executable's folder is unknown, this looks for a bare "Language" in the current
    // directory.
    return found(exe);
}

// Characters 2 to 5 of the value as a 16-bit code; 0 for a blank or malformed value.
std::uint16_t ParseEntry(const std::string& line) {
    const std::string value = GetToken(line, "=", 2);
    // A value shorter than five characters cannot hold four digits after its first character. Any
    // characters after the fifth are ignored.
    if (Trim(value).empty() || value.size() < 5)
        return 0;
    std::uint16_t code = 0;
    for (std::size_t k = 1; k < 5; ++k) {
        const char c = value[k];
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return 0;
        // Four hex digits always fit in 16 bits. For example, "$D2BB" gives 13, 2, 11, 11, which
        // is 0xD2BB.
        code = static_cast<std::uint16_t>(code * 16 + digit);
    }
    return code;
}

bool ReadTable(const std::string& path, CodeTableState& state) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::vector<std::string> lines;
    std::size_t big5Count = 0, gbCount = 0;
    for (std::string line; std::getline(in, line);) {
        // Strips the carriage return from files with CRLF line ends, so the last digit is still
        // read.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if ((!line.empty() && line[0] == '[') || Trim(line).empty())
            continue;
        // Every kept line takes a position in lines, but only lines starting with "BIG5" or "GB"
        // are counted.
        if (line.starts_with("BIG5"))
            ++big5Count;
        else if (line.starts_with("GB"))
            ++gbCount;
        lines.push_back(std::move(line));
    }
    // A line's position is its index: BIG5 lines first, then GB lines.
    state.big5.assign(big5Count, 0);
    // An empty file still succeeds and leaves both tables empty, so every pair then falls back to
    // the platform.
    state.gb.assign(gbCount, 0);
    for (std::size_t k = 0; k < big5Count; ++k)
        state.big5[k] = ParseEntry(lines[k]);
    for (std::size_t k = 0; k < gbCount; ++k)
        state.gb[k] = ParseEntry(lines[big5Count + k]);
    return true;
}

void AppendCode(std::string& out, std::uint16_t code) {
    // A code below 0x100 stands for one byte; a zero lead byte would cut the text short.
    if (code > 0xFF)
        out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
}

// After a failed search, loaded stays false, so the next conversion searches again and shows the
// message again.
void EnsureLoaded() {
    if (!State().loaded)
        LoadCodeTable();
}

}  // namespace

void SetCodeTableMessageHook(CodeTableMessageHook hook) {
    State().hook = std::move(hook);
}

bool LoadCodeTable() {
    CodeTableState& state = State();
    const bool found = SearchFolders([&state](const std::string& folder) {
        const std::string path = folder + kTableFile;
        // Returning false moves the search on to the next folder. A successful read replaces any
        // tables that were loaded before.
        if (!FileExists(path) || !ReadTable(path, state))
            return false;
        state.folder = folder;
        state.loaded = true;
        return true;
    });
    if (!found)
        ShowMessage(kMissingMessage);
    return found;
}

// The hook and the extended BIG5 flag survive an unload.
void UnloadCodeTable() {
    CodeTableState& state = State();
    state.loaded = false;
    state.folder.clear();
    state.big5.clear();
    state.gb.clear();
}

std::string CodeTableFolder() {
    return State().folder;
}

std::string TableBIG5ToGB(std::string_view text) {
    EnsureLoaded();
    const CodeTableState& state = State();
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        const auto trail = i + 1 < text.size() ? static_cast<std::uint8_t>(text[i + 1]) : 0;
        // A lone high byte at the end of the text gets trail 0, so it is copied as a single byte.
        const bool pair = (lead & 0x80) && ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE));
        if (!pair) {
            out += text[i++];
            continue;
        }
        // For example, A4 40 gives (0xA4-0xA1)*157 + 0 = 471. Lead bytes below 0xA1 give -1 and
        // fall back to the platform.
        const int index = Big5TableIndex(lead, trail);
        bool done = false;
        if (index >= 0 && static_cast<std::size_t>(index) < state.big5.size()) {
            if (lead == 0xA3 && trail == 0xE1) {  // the euro sign
                out += '\x80';
                done = true;
            } else if (state.big5[index] != 0) {
                AppendCode(out, state.big5[index]);
                done = true;
            }
        }
        if (!done)
            out += ConvertCodePage(text.substr(i, 2), CP_BIG5, CP_GB);
        // Advances past both bytes whether the table or the platform converted the pair.
        i += 2;
    }
    return out;
}

std::string TableGBToBIG5(std::string_view text) {
    EnsureLoaded();
    const CodeTableState& state = State();
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        // Handled before the lead check because 0x80 is below 0x81 and would otherwise be copied
        // as it stands.
        if (lead == 0x80) {  // the euro sign
            out += "\xA3\xE1";
            ++i;
            continue;
        }
        // Bytes below 0x81, a lone last byte and a pair whose trail is 0x7F are copied one byte at
        // a time.
        if (lead < 0x81 || i + 1 >= text.size() || static_cast<std::uint8_t>(text[i + 1]) == 0x7F) {
            out += text[i++];
            continue;
        }
        // For example, B0 A1 gives (0xB0-0xA1)*94 + 0 = 1410.
        const int index = GbTableIndex(lead, static_cast<std::uint8_t>(text[i + 1]));
        if (index >= 0 && static_cast<std::size_t>(index) < state.gb.size() && state.gb[index] != 0)
            AppendCode(out, state.gb[index]);
        else
            out += ConvertCodePage(text.substr(i, 2), CP_GB, CP_BIG5);
        i += 2;
    }
    return out;
}

bool IsExtendedBIG5Enabled() {
    TRegistry reg;
    reg.RootKey = HKEY_LOCAL_MACHINE;
    // A missing key or a missing value counts as enabled.
    if (!reg.OpenKeyReadOnly("Software\\KLB\\Veltrane") || !reg.ValueExists("UseKBIG5"))
        return true;
    return reg.ReadString("UseKBIG5") != "0";
}

void InstallExtendedBIG5() {
    // Does nothing unless the system code page is BIG5, in which case the flag stays false and
    // Remove does nothing either.
    if (SystemCodePage() != CP_BIG5 || !IsExtendedBIG5Enabled())
        return;
    SetExtendedBig5(true);
    State().extendedInstalled = true;
}

void RemoveExtendedBIG5() {
    if (!State().extendedInstalled)
        return;
    SetExtendedBig5(false);
    State().extendedInstalled = false;
}

}  // namespace tv
