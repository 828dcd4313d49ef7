#pragma once
// Colours and the other named integer constants that resources use (TColor is 0x00BBGGRR; a
// value with the top bit set names a system colour), and font character sets.

#include <cstdint>
#include <string>
#include <string_view>

namespace tv {

using TColor = std::int32_t;

constexpr TColor RGB(int r, int g, int b) { return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16); }

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clInfoBk = static_cast<TColor>(0x80000018);
inline constexpr TColor clBtnFace = static_cast<TColor>(0x8000000F);
inline constexpr TColor clWindow = static_cast<TColor>(0x80000005);
inline constexpr TColor clWindowText = static_cast<TColor>(0x80000008);
inline constexpr TColor clHighlight = static_cast<TColor>(0x8000000D);
inline constexpr TColor clHighlightText = static_cast<TColor>(0x8000000E);
inline constexpr TColor clGrayText = static_cast<TColor>(0x80000011);
inline constexpr TColor clBtnText = static_cast<TColor>(0x80000012);
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

// Font character sets; 134 and 136 choose the GB and BIG5 code pages for a control's texts.
inline constexpr int ANSI_CHARSET = 0;
inline constexpr int DEFAULT_CHARSET = 1;
inline constexpr int GB2312_CHARSET = 134;
inline constexpr int CHINESEBIG5_CHARSET = 136;

// System colours become fixed RGB values; others are returned as they are.
TColor ColorToRGB(TColor color);
// Names of colours, cursors, character sets and other integer constants, without regard to case.
bool IdentToInt(std::string_view ident, std::int64_t& value);
// The names of one integer type only, for properties of that type.
bool ColorIdentToInt(std::string_view ident, std::int64_t& value);
bool CursorIdentToInt(std::string_view ident, std::int64_t& value);
bool CharsetIdentToInt(std::string_view ident, std::int64_t& value);
std::string ColorToString(TColor color);  // "clRed" or "$00RRGGBB"-style hex

}  // namespace tv
