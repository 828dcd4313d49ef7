/*
 * Three name tables (colours, cursors, and character sets with a few other constants) map
 * case-insensitive names to integers. IdentToInt searches all three tables, while each typed
 * variant searches one table, so a property only accepts the names of its own type. ColorToRGB
 * turns system colours, marked by the top bit, into fixed RGB values, and ColorToString turns
 * values back into names or hex.
 */
#include "platform/component/Colors.h"

#include <array>
#include <utility>

#include "platform/text/Strings.h"

namespace tv {

namespace {

struct Named {
    const char* name;
    std::int64_t value;
};

constexpr std::array kColors{
    Named{"clBlack", clBlack},     Named{"clMaroon", clMaroon},       Named{"clGreen", clGreen},
    Named{"clOlive", clOlive},     Named{"clNavy", clNavy},           Named{"clPurple", clPurple},
    Named{"clTeal", clTeal},       Named{"clGray", clGray},           Named{"clSilver", clSilver},
    Named{"clRed", clRed},         Named{"clLime", clLime},           Named{"clYellow", clYellow},
    Named{"clBlue", clBlue},       Named{"clFuchsia", clFuchsia},     Named{"clAqua", clAqua},
    Named{"clWhite", clWhite},     Named{"clInfoBk", clInfoBk},       Named{"clBtnFace", clBtnFace},
    Named{"clWindow", clWindow},   Named{"clWindowText", clWindowText}, Named{"clHighlight", clHighlight},
    Named{"clHighlightText", clHighlightText}, Named{"clGrayText", clGrayText}, Named{"clBtnText", clBtnText},
    Named{"clNone", clNone},       Named{"clDefault", clDefault},
};

constexpr std::array kCursors{
    Named{"crDefault", 0},       Named{"crNone", -1},        Named{"crArrow", -2},      Named{"crCross", -3},
    Named{"crIBeam", -4},        Named{"crSizeNESW", -6},    Named{"crSizeNS", -7},     Named{"crSizeNWSE", -8},
    Named{"crSizeWE", -9},       Named{"crUpArrow", -10},    Named{"crHourGlass", -11}, Named{"crDrag", -12},
    Named{"crNoDrop", -13},      Named{"crHSplit", -14},     Named{"crVSplit", -15},    Named{"crMultiDrag", -16},
    Named{"crSQLWait", -17},     Named{"crNo", -18},         Named{"crAppStart", -19},  Named{"crHelp", -20},
    Named{"crHandPoint", -21},   Named{"crSizeAll", -22},
};

// This is the table CharsetIdentToInt searches, so it also accepts the two constants listed here
// without a named constant in Colors.h.
constexpr std::array kOthers{
    Named{"ANSI_CHARSET", ANSI_CHARSET}, Named{"DEFAULT_CHARSET", DEFAULT_CHARSET},
    Named{"GB2312_CHARSET", GB2312_CHARSET}, Named{"CHINESEBIG5_CHARSET", CHINESEBIG5_CHARSET},
    Named{"SYMBOL_CHARSET", 2}, Named{"OEM_CHARSET", 255},
};

}  // namespace

// Values with the top bit clear are returned unchanged, including clNone and clDefault. clWindow
// gives clWhite, and a system colour not listed gives clBlack.
TColor ColorToRGB(TColor color) {
    if (!(static_cast<std::uint32_t>(color) & 0x80000000u)) return color;
    switch (color) {
        case clBtnFace: return RGB(240, 240, 240);
        case clWindow: return clWhite;
        case clWindowText:
        case clBtnText: return clBlack;
        case clHighlight: return RGB(0, 120, 215);
        case clHighlightText: return clWhite;
        case clGrayText: return RGB(109, 109, 109);
        case clInfoBk: return RGB(255, 255, 225);
        default: return clBlack;
    }
}

// The comma expression stores the value and yields true. When no name matches, value is left
// untouched.
template <std::size_t N>
bool Find(const std::array<Named, N>& names, std::string_view ident, std::int64_t& value) {
    for (const Named& n : names)
        if (SameText(n.name, ident)) return value = n.value, true;
    return false;
}

// The tables are searched in this order, so if a name were in two tables, the first one would win.
bool IdentToInt(std::string_view ident, std::int64_t& value) {
    return Find(kColors, ident, value) || Find(kCursors, ident, value) || Find(kOthers, ident, value);
}

bool ColorIdentToInt(std::string_view ident, std::int64_t& value) { return Find(kColors, ident, value); }

bool CursorIdentToInt(std::string_view ident, std::int64_t& value) { return Find(kCursors, ident, value); }

bool CharsetIdentToInt(std::string_view ident, std::int64_t& value) { return Find(kOthers, ident, value); }

// Reverse lookup in the colour table only, so system colours such as clBtnFace print by name.
// RGB(1,2,3) is 0x030201, which is not in the table, so it takes the hex form.
std::string ColorToString(TColor color) {
    for (const Named& n : kColors)
        if (n.value == color) return n.name;
    return "$" + IntToHex(static_cast<std::uint32_t>(color), 8);
}

}  // namespace tv
