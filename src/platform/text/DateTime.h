#pragma once
// Date-times as day numbers with a fractional time part; day 0 is 1899-12-30, 0 means no date.

#include <cstdint>
#include <string>
#include <string_view>

namespace tv {

using TDateTime = double;

inline constexpr double kMSecsPerDay = 86400000.0;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);  // 0 for a month outside 1..12
// Year 1..9999; false for a date that does not exist.
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result);
TDateTime EncodeDate(int year, int month, int day);  // EConvertError for a bad date
TDateTime EncodeTime(int hour, int minute, int second, int msec);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& msec);
int DayOfWeek(TDateTime dt);  // 1 = Sunday .. 7 = Saturday
TDateTime Now();
TDateTime Date();   // today, no time
TDateTime Time();   // time of day now
TDateTime IncMonth(TDateTime dt, int months);

// The class library's FormatDateTime subset: yyyy yy mm m dd d hh h nn n ss s zzz z am/pm,
// "/" and ":" as the separators below, quoted literals.
std::string FormatDateTime(std::string_view format, TDateTime dt);
// Default short date format "yyyy/mm/dd" with separator "/", time "hh:nn:ss".
std::string DateToStr(TDateTime dt);
std::string DateTimeToStr(TDateTime dt);
bool TryStrToDateTime(std::string_view text, TDateTime& result);  // default formats

}  // namespace tv
