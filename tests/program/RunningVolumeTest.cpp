// The running-volume proposal and the cut-off time forms, case by case, with the server's
// answers scripted.

#include "program/RunningVolume.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

// Answers the three questions of ProposeRunningVolume from scripted fields and logs each one, so a
// case can check the result and also which questions were asked and in what order. A question
// never asked leaves no entry.
struct ScriptedSource : IRunningVolumeSource {
    std::optional<std::string> flag, rule;
    std::string offDays;
    std::vector<std::string> asked;  // the questions in order, with their dates

    std::optional<std::string> NoRunningVolumeFlag() override {
        asked.push_back("MC024");
        return flag;
    }
    std::optional<std::string> DayCountRule() override {
        asked.push_back("EQTMA");
        return rule;
    }
    std::string NonWorkingDays(const std::string& from, const std::string& to) override {
        // The logged range lets a case check the dates sent. For example, base 20240110 and
        // current 20240115 give "CMSMP 20240111..20240115".
        asked.push_back("CMSMP " + from + ".." + to);
        return offDays;
    }
};

TEST(RunningVolumeTest, ProposalFollowsCategoryRuleDatesAndRate) {
    // An empty optional. As a scripted answer it means no answer at all; as an expected result it
    // means the proposal keeps the field as it is.
    const std::optional<std::string> keep;
    // Each case holds the two scripted answers, the non-working-day count, the previous and
    // current cut-offs, the rate and the expected text. Calendar days from 20240110 to 20240115
    // are 5, and 5 × 8 gives "40". With rule "Y" and 2 non-working days, (5 − 2) × 8 gives "24".
    // Three days × 0.1 gives "0.3" in its shortest decimal form.
    struct Case {
        const char* name;
        std::optional<std::string> flag, rule;
        std::string offDays;
        std::string base, current;
        Variant rate;
        std::optional<std::string> expected;
        // The questions expected, in order. A shorter list shows where the proposal stopped: a
        // flag "Y" ends it after MC024 with "0", and an empty previous cut-off ends it after EQTMA
        // without asking for non-working days.
        std::vector<std::string> asked;
    } cases[] = {
        {"calendar days", "N", "N", "", "20240110", "20240115", Variant(8.0), "40", {"MC024", "EQTMA"}},
        {"working days less the non-working ones", "N", "Y", "2", "20240110", "20240115", Variant(8.0), "24",
         {"MC024", "EQTMA", "CMSMP 20240111..20240115"}},
        {"no non-working days answered", "N", "Y", "", "20240110", "20240115", Variant(8.0), "40",
         {"MC024", "EQTMA", "CMSMP 20240111..20240115"}},
        {"the day after the end of a month is sent as digits", "N", "Y", "0", "20240131", "20240202", Variant(1.0), "2",
         {"MC024", "EQTMA", "CMSMP 20240132..20240202"}},
        {"across a leap day", "", "N", "", "20240228", "20240301", Variant(1.5), "3", {"MC024", "EQTMA"}},
        {"category without running volume", "Y", "N", "", "20240110", "20240115", Variant(8.0), "0", {"MC024"}},
        {"no category row at all: keep", keep, "N", "", "20240110", "20240115", Variant(8.0), keep, {"MC024"}},
        {"no rule answered: keep", "N", keep, "", "20240110", "20240115", Variant(8.0), keep, {"MC024", "EQTMA"}},
        {"unknown rule counts no days", "N", "X", "", "20240110", "20240115", Variant(8.0), "0", {"MC024", "EQTMA"}},
        {"no previous cut-off", "N", "Y", "5", "", "20240115", Variant(8.0), "0", {"MC024", "EQTMA"}},
        {"no previous cut-off, calendar days", "N", "N", "", "", "20240115", Variant(8.0), "0", {"MC024", "EQTMA"}},
        {"no current cut-off counts no days", "N", "N", "", "20240110", "", Variant(8.0), "0", {"MC024", "EQTMA"}},
        {"impossible date counts no days", "N", "N", "", "20240231", "20240305", Variant(8.0), "0", {"MC024", "EQTMA"}},
        {"rate zero", "N", "N", "", "20240110", "20240115", Variant(0.0), "0", {"MC024", "EQTMA"}},
        {"rate empty text", "N", "N", "", "20240110", "20240115", Variant(""), "0", {"MC024", "EQTMA"}},
        {"rate null", "N", "N", "", "20240110", "20240115", Variant::Null(), "0", {"MC024", "EQTMA"}},
        {"rate as text", "N", "N", "", "20240110", "20240115", Variant("2.5"), "12.5", {"MC024", "EQTMA"}},
        {"shortest decimal form", "N", "N", "", "20240110", "20240113", Variant(0.1), "0.3", {"MC024", "EQTMA"}},
        {"same day", "N", "Y", "0", "20240115", "20240115", Variant(8.0), "0",
         {"MC024", "EQTMA", "CMSMP 20240116..20240115"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSource source;
        source.flag = c.flag;
        source.rule = c.rule;
        source.offDays = c.offDays;
        // The proposal takes the previous cut-off, the current cut-off and the rate, and returns
        // the text to propose, or nothing to leave the field untouched.
        EXPECT_EQ(ProposeRunningVolume({c.base, c.current, c.rate}, source), c.expected);
        // Checked for every case, so an added or skipped question fails the case even when the
        // number is right.
        EXPECT_EQ(source.asked, c.asked);
    }
}

TEST(RunningVolumeTest, DayNumbersAndTheNextDateDigits) {
    // DayNumber counts whole days, so the difference of two is the days between them. 2024 is a
    // leap year, hence 366.
    EXPECT_EQ(DayNumber("20240115") - DayNumber("20240110"), 5);
    EXPECT_EQ(DayNumber("20250101") - DayNumber("20240101"), 366);
    // Wrong length, non-digits, month 13 and all zeros each give 0, which the proposal counts as
    // no days.
    for (const char* bad : {"", "2024011", "202401150", "2024ab15", "20241301", "00000000"}) EXPECT_EQ(DayNumber(bad), 0) << bad;
    // NextDateDigits adds one to the eight digits without rolling over the month or year, so
    // 20240131 gives 20240132. Anything that is not eight digits gives the empty text.
    EXPECT_EQ(NextDateDigits("20240131"), "20240132");
    EXPECT_EQ(NextDateDigits("20241231"), "20241232");
    EXPECT_EQ(NextDateDigits(""), "");
    EXPECT_EQ(NextDateDigits("2024-1"), "");
}

TEST(RunningVolumeTest, CutOffTimesAreShownTypedAndChecked) {
    // Shown as the field's mask shows it; the stored milliseconds never are.
    struct Shown {
        const char* stored;
        const char* mask;
        const char* text;
    } shown[] = {{"", "99:99:99;1; ", ""},
                 {"080000000", "99:99:99;1; ", "08:00:00"},
                 {"235959999", "99:99:99;1; ", "23:59:59"},
                 {"083000123", "99:99;1; ", "08:30"},
                 {"083000123", "", "08:30:00"},
                 {"0830", "99:99:99;1; ", "08:30:"}};
    // TimeOfDayParts reads from the mask how many parts to show out of the stored hhmmss digits
    // plus milliseconds. "99:99;1; " shows two parts, and no mask shows all three. A stored "0830"
    // runs out of digits, which leaves the third part empty after its colon.
    for (const auto& s : shown) EXPECT_EQ(TimeOfDayText(s.stored, TimeOfDayParts(s.mask)), s.text) << s.stored << " " << s.mask;

    struct Typed {
        const char* typed;
        const char* stored;  // with the clock's milliseconds "456"
    } typed[] = {
        {"08:30:00", "083000456"},          // the typed milliseconds are never kept
        {"08:30:00:999", "083000456"},
        {"08:30", "0830456"},               // a missing part is empty
        {"  :  :  ", ""},                   // the empty mask
        {"08:  :00", ""},
        {"-1:30:00", ""},                   // negative
        {"ab:30:00", "ab3000456"},          // not a number counts as 0: kept, refused by validation
        {"8:30:00", "83000456"},
    };
    // The second argument supplies the milliseconds appended to the typed parts, so "08:30:00"
    // stores "083000456". Parts are joined as typed, without padding: "8:30:00" stores eight
    // characters, which IsValidTimeOfDay then refuses.
    for (const auto& t : typed) EXPECT_EQ(TimeOfDayFromText(t.typed, "456"), t.stored) << t.typed;

    struct Valid {
        const char* stored;
        bool valid;
    } valid[] = {{"", true},          {"000000000", true},  {"235959999", true}, {"240000000", false},
                 {"236000000", false}, {"235960000", false}, {"ab3000456", false}, {"83000456", false},
                 {"0830", false},      {"0830 0", false}};
    // Valid means empty, or nine digits with the hour under 24 and the minute and second under 60.
    // 240000000, 236000000 and 235960000 each fail on one of these; "0830" and "83000456" fail on
    // length.
    for (const auto& v : valid) EXPECT_EQ(IsValidTimeOfDay(v.stored), v.valid) << v.stored;
}

}  // namespace
}  // namespace tv
