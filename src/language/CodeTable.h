#pragma once
// GB (936) <-> BIG5 (950) conversion through the code table file "Language", pair by pair,
// falling back to the system's code pages for pairs the table does not cover; and the switch
// for the extended BIG5 mapping of the platform's conversion layer.
//
// The file is read once per process, on the first conversion. It is looked for in
//   1. $TV_CODE_TABLE_DIR when set (and only there),
//   2. <executable folder>/../share/tarvo/ (where the build and an installation put it),
//   3. the client path of the client settings,
//   4. the executable's folder.
// When it is nowhere, the message "Can't find file Language !!" goes to the message hook, the
// text is converted by the system alone and the next conversion looks again.
//
// File format: lines starting with "[" and blank lines are skipped. The remaining lines are all
// "BIG5..." lines (one per BIG5 index, in index order) followed by all "GB..." lines (one per GB
// index). The value after "=" holds, from its second character, four hexadecimal digits of the
// target character's two bytes, lead byte first ("BIG5A440=$D2BB"); an empty value means that
// the pair has no table entry.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tv {

// Index of a BIG5 pair in the table, -1 when the pair has none.
constexpr int Big5TableIndex(std::uint8_t lead, std::uint8_t trail) {
    int index = -1;
    if (trail >= 0x40 && trail <= 0x7E)
        index = (lead - 0xA1) * 157 + (trail - 0x40);
    else if (trail >= 0xA1 && trail <= 0xFE)
        index = (lead - 0xA1) * 157 + (trail - 0x62);
    return index < 0 ? -1 : index;
}

// Index of a GB pair in the table, -1 when the pair has none.
constexpr int GbTableIndex(std::uint8_t lead, std::uint8_t trail) {
    if (((lead >= 0xA1 && lead <= 0xA9) || (lead >= 0xB0 && lead <= 0xF7)) && trail >= 0xA1 && trail <= 0xFE)
        return (lead - 0xA1) * 94 + (trail - 0xA1);
    const int t = trail - 0x40;
    if (t < 0)
        return -1;
    if (lead >= 0x81 && lead <= 0xA0 && t <= 190)
        return 8178 + (lead - 0x81) * 191 + t;
    if (lead >= 0xAA && lead <= 0xFE && t <= 96)
        return 14290 + (lead - 0xAA) * 97 + t;
    if ((lead == 0xA8 || lead == 0xA9) && t <= 96)
        return 22535 + (lead - 0xA8) * 97 + t;
    return -1;
}

// Shows a message to the user. The UI layer installs a message box; an empty hook restores
// the default, which writes the message to stderr.
using CodeTableMessageHook = std::function<void(const std::string& message)>;
void SetCodeTableMessageHook(CodeTableMessageHook hook);

// Reads the code table file; false (after showing the message) when it cannot be found.
bool LoadCodeTable();
// Forgets the tables so that the next conversion reads the file again.
void UnloadCodeTable();
// The folder the tables were read from ("" while unloaded).
std::string CodeTableFolder();

std::string TableBIG5ToGB(std::string_view text);
std::string TableGBToBIG5(std::string_view text);

// False only when the registry value "UseKBIG5" reads "0".
bool IsExtendedBIG5Enabled();
// At module load and unload: on a system with code page 950, unless switched off in the
// registry, the platform's conversions carry pairs outside the BIG5 table through wide text.
void InstallExtendedBIG5();
void RemoveExtendedBIG5();

}  // namespace tv
