/*
 * Computes the running-volume proposal and converts cut-off times between their stored and typed
 * forms. ProposeRunningVolume asks the source in a fixed order: first the no-running-volume flag,
 * then the day-count rule, and only for rule "Y" the non-working days, through RunningDays. A
 * missing answer to either of the first two questions leaves the field unchanged. Dates are
 * 8-digit "YYYYMMDD" text. Times move between "HHMMSSZZZ" and colon-separated text.
 */
#include "program/RunningVolume.h"

#include <algorithm>
#include <array>

#include "platform/text/Format.h"
#include "platform/text/Strings.h"
#include "runtime/LibStrs.h"

namespace tv {

namespace {

bool IsDigits(const std::string& s) {
    // An empty text is rejected here, so "" never passes as a number or a date.
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The daily rate as a number; 0 for an empty or unreadable rate.
double RateOf(const Variant& rate) {
    // A blank rate gives 0, a numeric variant is used as it is, and any other value is trimmed and
    // parsed, with 0 when parsing fails.
    if (rate.IsBlank()) return 0;
    if (rate.IsNumeric()) return rate.AsDouble();
    double value = 0;
    return TryStrToFloat(Trim(VarToStr(rate)), value) ? value : 0;
}

}  // namespace

int DayNumber(const std::string& ymd) {
    // The length and digit check runs before DateFromYMD, so "2024011" or "2024-1-1" gives 0
    // without being converted.
    if (ymd.size() != 8 || !IsDigits(ymd)) return 0;
    return static_cast<int>(DateFromYMD(ymd));
}

std::string NextDateDigits(const std::string& ymd) {
    std::int64_t n = 0;
    // For example, "20240110" gives "20240111". The text is trimmed before both the digit check
    // and the parse.
    if (!IsDigits(Trim(ymd)) || !TryStrToInt64(Trim(ymd), n)) return {};
    return IntToStr(n + 1);
}

int RunningDays(const std::string& rule, const std::string& baseDate, const std::string& currentDate,
                IRunningVolumeSource& source) {
    // An unknown rule returns 0 before the server is asked anything.
    if (rule != "Y" && rule != "N") return 0;
    const int base = DayNumber(baseDate), current = DayNumber(currentDate);
    // A missing date on either side would count the days from the calendar's origin.
    if (base == 0 || current == 0) return 0;
    // For example, base "20240110" and current "20240115" give 5 calendar days.
    int days = current - base;
    if (rule == "Y") {
        // The non-working days are counted from the day after the base date up to the current
        // date, so the base day itself is never subtracted. A fractional answer is truncated
        // toward zero.
        const std::string offDays = Trim(source.NonWorkingDays(NextDateDigits(baseDate), currentDate));
        double off = 0;
        if (!offDays.empty() && TryStrToFloat(offDays, off)) days -= static_cast<int>(off);
    }
    return days;
}

std::optional<std::string> ProposeRunningVolume(const RunningVolumeInput& input, IRunningVolumeSource& source) {
    // If the flag is "Y", the proposal is "0" and the day-count rule is never asked.
    const std::optional<std::string> none = source.NoRunningVolumeFlag();
    if (!none) return std::nullopt;
    if (*none == "Y") return std::string("0");
    const std::optional<std::string> rule = source.DayCountRule();
    if (!rule) return std::nullopt;
    const int days = RunningDays(*rule, input.baseDate, input.currentDate, source);
    const double rate = RateOf(input.dailyRate);
    if (rate == 0) return std::string("0");
    // For example, 5 days at a rate of 8.0 give "40". A zero or unreadable rate gives "0" one line
    // earlier.
    return FloatToStr(days * rate);
}

std::string TimeOfDayText(const std::string& stored, int parts) {
    if (stored.empty()) return {};
    std::string text;
    // The part count is clamped to 1–3. A stored text that is too short gives empty groups: "1230"
    // with 3 parts shows as "12:30:".
    for (int i = 0; i < std::clamp(parts, 1, 3); ++i) {
        const std::size_t at = static_cast<std::size_t>(i) * 2;
        text += (i ? ":" : "") + (at < stored.size() ? stored.substr(at, 2) : std::string());
    }
    return text;
}

int TimeOfDayParts(const std::string& editMask) {
    // Only the mask before its first ';' counts: "99:99;1; " gives "99:99", which has one colon
    // and so 2 parts.
    const std::string mask = editMask.substr(0, editMask.find(';'));
    if (mask.empty()) return 3;
    return std::clamp(static_cast<int>(std::count(mask.begin(), mask.end(), ':')) + 1, 1, 3);
}

std::string TimeOfDayFromText(const std::string& typed, const std::string& millis) {
    std::array<std::string, 3> parts;
    std::size_t from = 0;
    // At most three parts are read, and anything after a third colon is dropped. So "12:30:45:123"
    // keeps "12", "30" and "45", and the typed milliseconds are discarded.
    for (std::size_t i = 0; i < parts.size() && from <= typed.size(); ++i) {
        const std::size_t colon = typed.find(':', from);
        parts[i] = typed.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
        if (colon == std::string::npos) break;
        from = colon + 1;
    }
    for (const std::string& p : parts)
        if (p == "  ") return {};
    for (const std::string& p : parts)
        if (StrToIntDef(Trim(p), 0) < 0) return {};
    // For example, "12:30:45" with millis "678" is stored as "123045678".
    return parts[0] + parts[1] + parts[2] + millis;
}

bool IsValidTimeOfDay(const std::string& stored) {
    if (stored.empty()) return true;
    // Each group must be exactly two digits at or below its maximum. So "2400" fails on the hours,
    // and "1230" fails because its seconds group is empty.
    auto read = [&](std::size_t at, int max) {
        const std::string p = at < stored.size() ? stored.substr(at, 2) : std::string();
        return p.size() == 2 && IsDigits(p) && StrToInt(p) <= max;
    };
    return read(0, 23) && read(2, 59) && read(4, 59);
}

}  // namespace tv
