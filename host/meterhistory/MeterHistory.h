#pragma once
// The meter history of one piece of equipment over a period, as the chart draws it: its approved
// readings in cut-off order, each with the period's running volume, the meter after it, the
// period's daily rate and what the equipment's daily rate would have proposed for it.
//
//   TMeterHistoryQuery query = [&](const std::string& sql, const std::string& columns) { ... };
//   TMeterHistory h;
//   if (LoadMeterHistory(query, "EQ-001", "20240101", "20241231", h))
//       for (const auto& run : h.runs) ...   // readings joined by a line; a gap between runs
//
// Readings are joined where they follow at the equipment's usual spacing; where the time to the
// next reading is more than half again the median spacing of the period, no document covers the
// days between and the line breaks there.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/variant/Variant.h"

namespace tv {

// A SELECT of client SQL: rows of column values in the order of `columns` (the server's
// "SimpleSql" answer).
using TMeterHistoryQuery = std::function<Variant(const std::string& sql, const std::string& columns)>;

struct TMeterReadingPoint {
    int row = 0;            // the reading's row in TMeterHistory::rows, where its texts stay
    double volume = 0;      // TL008
    double meter = 0;       // TL010: the meter after the period
    double days = 0;        // the period in days (0 for a first reading)
    double rate = 0;        // volume per day of the period; 0 without a period
    double proposal = 0;    // what the equipment's daily rate proposes for the period's days
    std::string change;     // TL028: "" none, "1" rollover, "2" replacement
    double at = 0;          // the cut-off as days since 1970-01-01 (UTC), fractions for the time
    double start = 0;       // the previous cut-off (TL006) likewise; at - days for a first reading
};

struct TMeterHistory {
    std::string equipment, name, unit;   // texts in the data's code page
    double dailyRate = 0;
    std::string dayRule;                 // "Y" working days, else calendar days
    std::vector<TMeterReadingPoint> points;
    // Index ranges [first, last] of readings joined by a line; a gap lies between two runs.
    std::vector<std::pair<int, int>> runs;
    // The readings as the server answered them (kMeterReadingColumns): the texts of a point are
    // read from here when shown, not copied for every reading beforehand.
    Variant rows;

    std::string Document(int point) const;  // "type-number", trailing blanks cut
    std::string Line(int point) const;      // TL003
    std::string CutOff(int point) const;    // TL007 "YYYYMMDDHHMMSSZZZ"
    std::string Previous(int point) const;  // TL006, "" for a first reading
};

// What the chart can show before the readings have come: the equipment, and the count and the
// largest volume and meter of the period's approved readings.
struct TMeterHistoryHead {
    std::string name, unit;  // in the data's code page
    int count = 0;
    double volumeTop = 0, meterTop = 0;
};

// Days since 1970-01-01 of a "YYYYMMDD[HHMMSSZZZ]" text; nullopt-like -1e9 when not a date.
double MeterDayOf(const std::string& stamp);

// Fills the runs of `h.points` from their spacing.
void SplitMeterRuns(TMeterHistory& h);

// Reads the equipment, its approved readings with a cut-off from `from` to `to` ("YYYYMMDD",
// both included) and, for working-day proposals, the calendar. False when the equipment does
// not exist. Given `onHead`, it is told the head first (one small statement more), so that a
// chart lays its axes out while the readings come.
bool LoadMeterHistory(const TMeterHistoryQuery& query, const std::string& equipment, const std::string& from,
                      const std::string& to, TMeterHistory& h,
                      const std::function<void(const TMeterHistoryHead&)>& onHead = {});

// The statement of the readings alone (what the chart's own query costs).
std::string MeterReadingsSql(const std::string& equipment, const std::string& from, const std::string& to);
extern const char* const kMeterReadingColumns;

}  // namespace tv
