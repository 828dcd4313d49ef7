#pragma once
// The class library's basic string functions over byte strings. Letter case changes touch
// ASCII letters only, so the bytes of two-byte characters are never altered.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

std::string Trim(std::string_view s);       // spaces and control characters at both ends
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);      // ASCII case-insensitive
int CompareText(std::string_view a, std::string_view b);    // <0, 0, >0
int CompareStr(std::string_view a, std::string_view b);
std::string IntToStr(std::int64_t v);
std::string IntToHex(std::int64_t v, int digits);
// StrToInt accepts optional spaces around, a sign, decimal digits or "$"/"0x" hex.
bool TryStrToInt(std::string_view s, std::int32_t& out);
bool TryStrToInt64(std::string_view s, std::int64_t& out);
std::int32_t StrToInt(std::string_view s);          // EConvertError "'x' is not a valid integer value"
std::int32_t StrToIntDef(std::string_view s, std::int32_t def);
// StrToFloat accepts spaces around, a sign, digits with "." and an exponent.
bool TryStrToFloat(std::string_view s, double& out);
double StrToFloat(std::string_view s);              // EConvertError "'x' is not a valid floating point value"
double StrToFloatDef(std::string_view s, double def);
// 1-based byte position of sub in s, 0 when absent.
std::size_t Pos(std::string_view sub, std::string_view s);
// 1-based Copy as the class library clamps it.
std::string Copy(std::string_view s, std::int64_t index, std::int64_t count);
std::string StringReplaceAll(std::string_view s, std::string_view from, std::string_view to);
std::string QuotedStr(std::string_view s);  // 'it''s'
std::vector<std::string> SplitString(std::string_view s, char separator);  // keeps empty fields

}  // namespace tv
