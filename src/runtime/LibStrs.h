#pragma once
// Free helpers every layer uses: cutting and padding byte strings, the stored date and duration
// texts and their display styles, decimal rounding, and moving Variant texts between the
// user-interface and the database code page.
//
// Texts are byte strings in a code page; positions are 1-based byte positions. Dates are day
// numbers (day 0 = 1899-12-30) and a date of 0 means "no date". Nothing here raises for bad
// input: a text that cannot be read gives the neutral result each function documents.
//
//   GetToken("a,b,c", ",", 3)                          == "c"
//   FormatDateStyle(4, "", EncodeDate(2024, 3, 5))     == "1130305"
//   ConvertDateToYMD("03/05/2024", 2, "/")             == "20240305"
//   RoundValue(2, 2.675)                               == 2.68

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/DateTime.h"
#include "platform/variant/Variant.h"

namespace tv {

// Texts and tokens.
std::string PadLeft(std::string_view text, int width, char pad = ' ');
std::string PadRight(std::string_view text, int width, char pad = ' ');
// Decimal with leading zeros to at least width digits; the minus sign comes first.
std::string ZeroPad(int width, std::int64_t value);
// The index-th (1-based) field between separators; "" past the last field.
std::string GetToken(std::string_view text, std::string_view separator, int index);
// 0 for an empty text, otherwise separators + 1.
int CountTokens(std::string_view text, std::string_view separator);
// Moves the part before the first separator into head; text keeps what follows it.
void SplitFirst(std::string& text, std::string_view separator, std::string& head);
// Replaces every occurrence of oldText (case-sensitive), looking again from where the last
// replacement could have formed a new one. Nothing is replaced when the two differ only in
// letter case. trim removes spaces at both ends afterwards.
std::string ReplaceText(std::string_view text, std::string_view oldText,
                        std::string_view newText, bool trim);
bool IsLocalAddress(std::string_view text);

// Variants.
Variant IIF(bool condition, const Variant& whenTrue, const Variant& whenFalse);
bool VarIsBlank(const Variant& v);

// Dates and times. Styles: 1 y/m/d, 2 m/d/y, 3 d/m/y, 4 and 5 y/m/d with the year counted from
// 1911 (at least 2 and 3 digits). Only the first character of separator is used.
std::string FormatDateStyle(int style, std::string_view separator, TDateTime date);
// FormatDateStyle, a space, then "hh:nn:ss:zzz".
std::string FormatDateTimeStyle(int style, std::string_view separator, TDateTime dateTime);
// 0 when the text cannot be read; a day past the month's end rolls into the next month.
TDateTime ParseDateStyle(std::string_view text, int style, std::string_view separator);
// "YYYYMMDD" for a date written in the style, "0" when a field is missing; does not check that
// the date exists. An empty separator reads the fixed columns 1-4, 5-6, 7-8.
std::string ConvertDateToYMD(std::string_view text, int style, std::string_view separator);
TDateTime DateFromYMD(std::string_view ymd);
// True for "" and for an existing date from 17530101 to 99991231.
bool IsValidYMD(std::string_view ymd);
// "YYYYMMDDHHMMSSZZZ"; a zero year, month or day gives the time of day alone.
TDateTime DateTimeFromStamp(std::string_view stamp);
// "[-]HHHH:MM:SS" with at least four hour digits.
std::string SecondsToText(std::int64_t seconds);
// (total seconds, SecondsToText(total)) of first + sign * second, sign 1 or -1;
// (0, "000:00:00") when a text or the sign is unusable.
Variant AddTimeText(std::string_view first, std::string_view second, int sign);

// Numbers.
// Rounds half away from zero on the decimal text after taking the value to 15 significant
// digits, so 2.675 gives 2.68 although the double lies just below it.
double RoundValue(int decimals, double value);
// 0 when a and b differ by less than 1e-10 (after the same 15-digit normalisation), 1 when a is
// greater, -1 when it is smaller.
int CompareValue(double a, double b);

// Code pages. A conversion that yields nothing for a non-empty text falls back to the system
// code page.
std::string WideToCodePage(std::u16string_view text, int codePage);
std::u16string CodePageToWide(std::string_view text, int codePage);
// A copy whose texts are byte strings in codePage: the Variant itself when it is a text, the
// wide elements of a one-dimensional array (recursing into nested arrays) or of a
// two-dimensional one (without recursion).
Variant VariantToCodePage(const Variant& v, int codePage);
// The mirror image: byte strings read in codePage become wide strings.
Variant VariantFromCodePage(const Variant& v, int codePage);

}  // namespace tv
