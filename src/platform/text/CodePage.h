#pragma once
// Byte strings in code pages 936 (GB), 950 (BIG5) and 437 and their wide (UTF-16) forms.
//
// Conversions go through iconv with converters cached per thread. Undecodable input becomes
// U+003F ('?') per bad byte, as the system's default conversion does. For code page 950 (and
// the system code page when it is 950) the extended BIG5 mapping can be switched on: byte
// pairs outside the standard table then survive a round trip through wide text.

#include <string>
#include <string_view>

namespace tv {

inline constexpr int CP_GB = 936;
inline constexpr int CP_BIG5 = 950;
inline constexpr int CP_ENGLISH = 437;
inline constexpr int CP_UTF8 = 65001;

// 936 for a simplified-Chinese locale, 950 for a traditional one, else 437. The environment
// variable TV_CODEPAGE, or SetSystemCodePage, overrides the locale. The environment is read
// once, at the first call.
int SystemCodePage();
void SetSystemCodePage(int codePage);  // 0 returns to the locale's choice
// The code page a locale name stands for ("zh_CN.UTF-8" -> 936, "zh_TW" -> 950, else 437).
int CodePageForLocale(std::string_view locale);

// codePage 0 means the system code page.
std::u16string MultiByteToWide(std::string_view text, int codePage = 0);
std::string WideToMultiByte(std::u16string_view text, int codePage = 0);
std::string ConvertCodePage(std::string_view text, int fromCodePage, int toCodePage);

// UTF-8 at the edges (Qt, XML files, databases).
std::string WideToUtf8(std::u16string_view text);
std::u16string Utf8ToWide(std::string_view text);
std::string ToUtf8(std::string_view text, int codePage = 0);
std::string FromUtf8(std::string_view utf8, int codePage = 0);
// True when the text reads the same in the code page and in UTF-8 (UTF-8 itself, or 7-bit
// ASCII in a page that keeps it), so it can go either way without a conversion.
bool SameAsUtf8(std::string_view text, int codePage = 0);

// The extended BIG5 mapping for code page 950, off until the module switches it on.
void SetExtendedBig5(bool on);
bool ExtendedBig5();

// True when the byte starts a two-byte character in the code page (936/950).
bool IsLeadByte(unsigned char byte, int codePage = 0);

}  // namespace tv
