#pragma once
// The running-volume proposal of one body line and the stored forms of a cut-off time, apart
// from any data set so that their rules can be checked case by case.
//
//   struct Server : IRunningVolumeSource { ... };     // the three questions, answered
//   auto text = ProposeRunningVolume({"20240110", "20240115", Variant(8.0)}, server);
//   if (text) SetFieldValue(TL008, *text);            // nullopt: TL008 keeps its value
//
// A cut-off time is stored as "HHMMSSZZZ" and shown as "HH:MM:SS:ZZZ".

#include <optional>
#include <string>

#include "platform/variant/Variant.h"

namespace tv {

// What the proposal asks the server, in the order it asks.
class IRunningVolumeSource {
public:
    virtual ~IRunningVolumeSource() = default;
    // The "no running volume" flag of the equipment's category (MC024); nullopt when the
    // statement answered no rows.
    virtual std::optional<std::string> NoRunningVolumeFlag() = 0;
    // The day-count rule ("Y" working days, "N" calendar days); nullopt when nothing came back.
    virtual std::optional<std::string> DayCountRule() = 0;
    // The non-working days from `from` to `to`, both "YYYYMMDD"; empty when nothing came back.
    virtual std::string NonWorkingDays(const std::string& from, const std::string& to) = 0;
};

struct RunningVolumeInput {
    std::string baseDate;     // the previous cut-off date, "" when the equipment has none
    std::string currentDate;  // the current cut-off date
    Variant dailyRate;        // as the equipment master answers it
};

// The days of an 8-digit date counted from the calendar's origin; 0 for an empty or impossible date.
int DayNumber(const std::string& ymd);

// The date's eight digits read as a number plus one, as text: "20240131" gives "20240132", which
// still sorts between the two real dates. Empty for a text that is not a number.
std::string NextDateDigits(const std::string& ymd);

// The days the period counts: calendar days for rule "N", less the non-working days for "Y",
// 0 for any other rule and whenever a date is missing.
int RunningDays(const std::string& rule, const std::string& baseDate, const std::string& currentDate,
                IRunningVolumeSource& source);

// The text to write into the running volume, or nullopt when the proposal leaves it alone.
std::optional<std::string> ProposeRunningVolume(const RunningVolumeInput& input, IRunningVolumeSource& source);

// A stored time of day ("HHMMSSZZZ") as shown: its first `parts` two-digit groups joined by
// ":" ("HH:MM" or "HH:MM:SS"); the milliseconds are the clock's, never shown. "" for "".
std::string TimeOfDayText(const std::string& stored, int parts = 3);
// The number of two-digit groups an edit mask such as "99:99:99;1; " shows (3 without a mask).
int TimeOfDayParts(const std::string& editMask);

// The stored form of a typed time: the first three ":" parts as typed, then `millis` (the local
// clock's, never the typed ones). "" when a part is an empty mask position ("  ") or negative.
std::string TimeOfDayFromText(const std::string& typed, const std::string& millis);

// "" or hours 0-23, minutes and seconds 0-59 in the first six characters.
bool IsValidTimeOfDay(const std::string& stored);

}  // namespace tv
