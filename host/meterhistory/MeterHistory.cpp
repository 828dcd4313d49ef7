/*
 * Builds one equipment's meter history from client SQL answers. LoadMeterHistory reads the
 * equipment's master row, then, if asked, the period's count and maxima for `onHead`, then the
 * approved readings, turning each row into a point with its cut-off day, period length, rate and
 * proposal. When the module's day rule is "Y", proposals leave out the calendar's off days.
 * SplitMeterRuns then groups the points into runs by their spacing. The server's answer stays in
 * `h.rows`, and the text accessors read cells from it through each point's `row`.
 */
#include "MeterHistory.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/text/Strings.h"

namespace tv {

// The loader reads cells by position in this order, so index 3 is TL006, 4 TL007, 5 TL008, 6 TL010
// and 7 TL028; it must match the SELECT of MeterReadingsSql.
const char* const kMeterReadingColumns = "TL001,TL002,TL003,TL006,TL007,TL008,TL010,TL028";

namespace {

std::string Text(const Variant& v) {
    if (v.Type() == varString) return v.RawString();
    return v.IsBlank() || v.IsArray() ? std::string() : VarToStr(v);
}
// An unparseable or blank cell counts as 0, so a bad value becomes a zero volume rather than a
// failure.
double Number(const Variant& v) {
    if (v.IsBlank() || v.IsArray()) return 0;
    if (v.IsNumeric()) return v.AsDouble();
    double d = 0;
    return TryStrToFloat(Trim(VarToStr(v)), d) ? d : 0;
}
// `i` counts from the array's low bound; a non-array row or an index past the high bound gives an
// empty Variant.
Variant Cell(const Variant& row, int i) {
    if (!row.IsArray()) return {};
    const int at = row.LowBound(1) + i;
    return at <= row.HighBound(1) ? row[at] : Variant();
}
int Rows(const Variant& rows) { return rows.IsArray() ? rows.ElementCount() : 0; }
// No bounds check: callers test Rows first.
Variant Row(const Variant& rows, int i) { return rows[rows.LowBound(1) + i]; }

// A literal of client SQL; nothing after a NUL reaches the statement.
std::string Literal(const std::string& text) { return QuotedStr(text.substr(0, text.find('\0'))); }

// False when `s` is too short to hold `n` characters from `from`.
bool Digits(const std::string& s, std::size_t from, std::size_t n) {
    if (s.size() < from + n) return false;
    for (std::size_t i = from; i < from + n; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// Far outside any real date; callers compare against it for equality.
constexpr double kNotADay = -1e9;

double DayOf(const Variant& v) {
    if (v.Type() == varString) return MeterDayOf(v.RawString());
    return MeterDayOf(Text(v));
}

}  // namespace

// The first eight digits must form a valid calendar date (month 13 gives kNotADay).
// "20240102120000" gives 19724 days plus 0.5 for noon. The time is added only when all six of its
// digits are present.
double MeterDayOf(const std::string& stamp) {
    using namespace std::chrono;
    if (!Digits(stamp, 0, 8)) return kNotADay;
    auto num = [&](std::size_t from, std::size_t n) {
        int v = 0;
        for (std::size_t i = from; i < from + n; ++i) v = v * 10 + (stamp[i] - '0');
        return v;
    };
    const year_month_day ymd{year(num(0, 4)), month(static_cast<unsigned>(num(4, 2))), day(static_cast<unsigned>(num(6, 2)))};
    if (!ymd.ok()) return kNotADay;
    double at = sys_days(ymd).time_since_epoch().count();
    if (Digits(stamp, 8, 6)) at += (num(8, 2) * 3600 + num(10, 2) * 60 + num(12, 2)) / 86400.0;
    return at;
}

namespace {

// Cut-offs compare as text, so padding `to` with nines takes in every time on the last day. The
// count query shares this filter, so the head and the readings cover the same rows.
std::string ReadingsWhere(const std::string& equipment, const std::string& from, const std::string& to) {
    return " WHERE TL004 = " + Literal(equipment) + " AND TL014 = 'Y' AND TL007 >= " + Literal(from) +
           " AND TL007 <= " + Literal(to + "999999999");
}

}  // namespace

std::string MeterReadingsSql(const std::string& equipment, const std::string& from, const std::string& to) {
    return " SELECT TL001, TL002, TL003, TL006, TL007, TL008, TL010, TL028 FROM $$EQTTL " +
           ReadingsWhere(equipment, from, to) + " ORDER BY TL007 ";
}

// The median spacing takes the upper middle for an even count. For spacings 30, 31, 30 and 90, it
// is 31 and the limit is 46.5, so only the 90-day step breaks the line.
void SplitMeterRuns(TMeterHistory& h) {
    h.runs.clear();
    const int n = static_cast<int>(h.points.size());
    if (n == 0) return;
    std::vector<double> spacing;
    for (int i = 1; i < n; ++i) spacing.push_back(h.points[i].at - h.points[i - 1].at);
    double usual = 0;
    if (!spacing.empty()) {
        std::vector<double> sorted = spacing;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        usual = sorted[sorted.size() / 2];
    }
    // Readings within the same day or so always join; a gap is half again the usual spacing.
    const double limit = std::max(1.0, usual) * 1.5;
    int first = 0;
    for (int i = 1; i < n; ++i)
        if (spacing[i - 1] > limit) {
            h.runs.emplace_back(first, i - 1);
            first = i;
        }
    // The last run is always closed, so any non-empty history has at least one run.
    h.runs.emplace_back(first, n - 1);
}

bool LoadMeterHistory(const TMeterHistoryQuery& query, const std::string& equipment, const std::string& from,
                      const std::string& to, TMeterHistory& h,
                      const std::function<void(const TMeterHistoryHead&)>& onHead) {
    // Reset first, so a false return leaves only `equipment` set.
    h = TMeterHistory{};
    h.equipment = equipment;
    const Variant master = query("SELECT MJ003, MJ020, MJ021 FROM $$EQTMJ WHERE MJ002 = " + Literal(equipment),
                                 "MJ003,MJ020,MJ021");
    if (Rows(master) == 0) return false;
    h.name = Text(Cell(Row(master, 0), 0));
    h.dailyRate = Number(Cell(Row(master, 0), 1));
    h.unit = Text(Cell(Row(master, 0), 2));
    if (onHead) {
        const Variant top = query("SELECT COUNT(*) AS N, MAX(TL008) AS V, MAX(TL010) AS M FROM $$EQTTL " +
                                      ReadingsWhere(equipment, from, to),
                                  "N,V,M");
        TMeterHistoryHead head{h.name, h.unit};
        if (Rows(top)) {
            head.count = static_cast<int>(Number(Cell(Row(top, 0), 0)));
            head.volumeTop = Number(Cell(Row(top, 0), 1));
            head.meterTop = Number(Cell(Row(top, 0), 2));
        }
        onHead(head);
    }

    h.rows = query(MeterReadingsSql(equipment, from, to), kMeterReadingColumns);
    const std::vector<Variant>* list = h.rows.Elements();
    const std::size_t n = list ? list->size() : 0;
    h.points.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Ten years of readings are 30,000 cells: each is read where the answer holds it.
        const std::vector<Variant>* r = (*list)[i].Elements();
        // Skipped rows keep their place in `h.rows` because `p.row` holds the original index.
        if (!r || r->size() < 8) continue;
        TMeterReadingPoint p;
        p.row = static_cast<int>(i);
        p.at = DayOf((*r)[4]);
        if (p.at == kNotADay) continue;
        p.volume = Number((*r)[5]);
        p.meter = Number((*r)[6]);
        p.change = Trim(Text((*r)[7]));
        const double start = DayOf((*r)[3]);
        // Whole calendar days between the two dates, ignoring the times. Without a previous
        // cut-off, `days` is 0, so the rate and proposal are 0.
        p.days = start == kNotADay ? 0 : std::floor(p.at) - std::floor(start);
        p.start = start == kNotADay ? p.at : start;
        p.rate = p.days > 0 ? p.volume / p.days : 0;
        h.points.push_back(std::move(p));
    }

    // The proposal counts the period's days as the program does: calendar days, or, by the
    // equipment module's rule, working days of its calendar.
    const Variant rule = query("SELECT MA002, MA003 FROM $$EQTMA WHERE MA001 = '1'", "MA002,MA003");
    h.dayRule = Rows(rule) ? Text(Cell(Row(rule, 0), 0)) : std::string();
    std::vector<double> offDays;
    if (h.dayRule == "Y" && !h.points.empty()) {
        // The off-day query spans from the first point's previous cut-off (or its own cut-off) to
        // the last point's cut-off, by date only.
        const std::string previous = h.Previous(0), first = previous.empty() ? h.CutOff(0) : previous;
        const Variant off = query("SELECT MP002 FROM $$CMSMP WHERE MP001 = " + Literal(Text(Cell(Row(rule, 0), 1))) +
                                      " AND MP003 = 'N' AND MP002 > " + Literal(first.substr(0, 8)) +
                                      " AND MP002 <= " + Literal(h.CutOff(static_cast<int>(h.points.size()) - 1).substr(0, 8)),
                                  "MP002");
        for (int i = 0; i < Rows(off); ++i) offDays.push_back(MeterDayOf(Text(Cell(Row(off, i), 0))));
        std::sort(offDays.begin(), offDays.end());
    }
    for (TMeterReadingPoint& p : h.points) {
        double days = p.days;
        if (days > 0 && !offDays.empty()) {
            const double start = std::floor(p.start), end = std::floor(p.at);
            // The two upper bounds count the off days in (start, end]. For start 100, end 107 and
            // off days 101, 107 and 108, two days are removed and 7 becomes 5.
            days -= std::upper_bound(offDays.begin(), offDays.end(), end) - std::upper_bound(offDays.begin(), offDays.end(), start);
        }
        p.proposal = std::max(0.0, days) * h.dailyRate;
    }
    SplitMeterRuns(h);
    return true;
}

namespace {

// Empty for a point out of range, a missing row, or a column past the row's cells.
std::string RowText(const TMeterHistory& h, int point, int column) {
    if (point < 0 || point >= static_cast<int>(h.points.size())) return {};
    const std::vector<Variant>* rows = h.rows.Elements();
    const int row = h.points[point].row;
    if (!rows || row < 0 || row >= static_cast<int>(rows->size())) return {};
    const std::vector<Variant>* cells = (*rows)[row].Elements();
    return cells && column < static_cast<int>(cells->size()) ? Text((*cells)[column]) : std::string();
}

}  // namespace

std::string TMeterHistory::Document(int point) const {
    return TrimRight(RowText(*this, point, 0)) + "-" + TrimRight(RowText(*this, point, 1));
}
std::string TMeterHistory::Line(int point) const { return RowText(*this, point, 2); }
std::string TMeterHistory::CutOff(int point) const { return RowText(*this, point, 4); }
std::string TMeterHistory::Previous(int point) const { return RowText(*this, point, 3); }

}  // namespace tv
