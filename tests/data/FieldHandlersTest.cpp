// The field handlers the root data module publishes, bound by name in a module resource, on
// the edge cases of each family: what is shown, what is stored from what is typed, and which
// entries are refused with which message.

#include <gtest/gtest.h>

#include "DataTestSupport_p.h"
#include "ProbeModule_p.h"
#include "platform/text/DateTime.h"
#include "platform/text/Strings.h"
#include "runtime/LibStrs.h"

namespace tv::test {
namespace {

class FieldHandlersTest : public ::testing::Test {
protected:
    // Order matters here. The form is built first because the broker and the module are
    // constructed with it as owner. The module gets its broker before NewRecord, so every handler
    // that runs during a test can reach it. NewRecord leaves the data set in insert state, which
    // lets the tests write fields directly.
    void SetUp() override {
        form = Construct<TTestForm>(nullptr);
        broker = Construct<TBrokers>(form);
        dm = Construct<TdmProbe>(form);
        dm->Brokers = broker;
        dm->NewRecord();
    }
    // Only the form is freed; the broker and the module were both constructed with the form as
    // their owner.
    void TearDown() override { Free(form); }

    // The module's handlers read these two settings each time they show or take a value, so a
    // change applies at once to a field already holding data, as the month-day test shows when it
    // switches from style 1 to style 3.
    void Style(int type, const std::string& separator) {
        dm->DateFormatType = type;
        dm->DateSeparator = separator;
    }
    // Types into a field as its editor does; "" when accepted, else the messages shown and
    // "abort" for the silent abort.
    std::string Type(const char* field, const std::string& text) {
        // Counting the recorded messages first means the result names only the messages this one
        // call raised, not any left from earlier steps.
        const std::size_t before = messages.shown.size();
        std::string outcome;
        try {
            // SetText runs the field's set-text handler and then its validation, which is the same
            // path an editor takes.
            dm->F(field).SetText(text);
        } catch (const EAbort&) {
            outcome = "abort";
        }
        std::string shown;
        for (std::size_t i = before; i < messages.shown.size(); ++i)
            shown += messages.shown[i].kind + ";" + messages.shown[i].code + " ";
        return shown + outcome;
    }
    // Stores a value directly (as a program would) and reports as Type does.
    std::string Store(const char* field, const std::string& value) {
        const std::size_t before = messages.shown.size();
        std::string outcome;
        try {
            // SetAsString skips the set-text conversion, but the field's OnValidate still runs, as
            // the refused stores in the date test show.
            dm->F(field).SetAsString(value);
        } catch (const EAbort&) {
            outcome = "abort";
        }
        std::string shown;
        for (std::size_t i = before; i < messages.shown.size(); ++i)
            shown += messages.shown[i].kind + ";" + messages.shown[i].code + " ";
        return shown + outcome;
    }
    std::string Shown(const char* field) { return dm->F(field).DisplayText(); }
    std::string Stored(const char* field) { return dm->F(field).AsString(); }

    // Records every message the handlers show during a test; Type and Store slice it from their
    // starting count.
    MessageRecorder messages;
    TTestForm* form = nullptr;
    TBrokers* broker = nullptr;
    TdmProbe* dm = nullptr;
};

// Each case first clears the field, so the stored value can only have come from this case's
// typing. In styles 4 and 5 the shown year is the stored year less 1911: 2024 shows as 113 and
// 1999 as 88. Style 5 pads the year to three digits, giving 088.
TEST_F(FieldHandlersTest, DatesShowAndTakeTheCompanyStyle) {
    const struct {
        int type;
        const char* sep;
        const char* stored;
        const char* shown;
    } cases[] = {
        {1, "/", "20240315", "2024/03/15"}, {2, "/", "20240315", "03/15/2024"}, {3, "-", "20240315", "15-03-2024"},
        {4, "/", "20240315", "113/03/15"},  {5, "/", "20240315", "113/03/15"},  {4, "/", "19990101", "88/01/01"},
        {5, "/", "19990101", "088/01/01"},  {1, ".", "17530101", "1753.01.01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.stored);
        Style(c.type, c.sep);
        ASSERT_EQ(Store("DATE", ""), "");
        ASSERT_EQ(Type("DATE", c.shown), "");
        EXPECT_EQ(Stored("DATE"), c.stored);
        EXPECT_EQ(Shown("DATE"), c.shown);
    }
}

// A typed date that cannot exist is dropped silently. A stored impossible date, or a real date
// outside the kept years, is refused with message 000005 and an abort, and the earlier value
// stays.
TEST_F(FieldHandlersTest, ImpossibleDatesAreNotKeptAndStoredOnesAreChecked) {
    Style(1, "/");
    ASSERT_EQ(Type("DATE", "2024/03/15"), "");
    // A typed date that does not exist leaves the field empty, which is a valid date.
    EXPECT_EQ(Type("DATE", "2024/13/01"), "");
    EXPECT_EQ(Stored("DATE"), "");
    EXPECT_EQ(Type("DATE", "2023/02/29"), "");
    EXPECT_EQ(Stored("DATE"), "");
    EXPECT_EQ(Shown("DATE"), "");
    // A value written by a program is checked when it changes.
    ASSERT_EQ(Type("DATE", "2024/02/29"), "");
    EXPECT_EQ(Store("DATE", "20230229"), "E;000005 abort");
    EXPECT_EQ(Stored("DATE"), "20240229") << "a refused value leaves the previous one";
    // The first test accepts 17530101, so 1753 is the lowest year kept and the last day of 1752 is
    // refused.
    EXPECT_EQ(Store("DATE", "17521231"), "E;000005 abort");
    // A real date outside the years kept is refused with a message, never dropped unseen.
    for (const char* typed : {"1752/12/31", "24/03/15", "0999/01/01", "10000/01/01"}) {
        EXPECT_EQ(Type("DATE", typed), "E;000005 abort") << typed;
        EXPECT_EQ(Stored("DATE"), "20240229") << typed;
    }
    Style(3, "-");
    EXPECT_EQ(Type("DATE", "15-03-24"), "E;000005 abort");
    EXPECT_EQ(Stored("DATE"), "20240229");
    // An impossible stored date shows nothing rather than a wrong date.
    dm->F("DATE").OnValidate = nullptr;
    dm->F("DATE").SetAsString("20241301");
    EXPECT_EQ(Shown("DATE"), "");
}

// The year part of each mask has as many digits as the style shows: four in styles 1 to 3, two in
// style 4 and three in style 5. Every mask ends in ";1; ". The time, duration and percent masks do
// not change with the style.
TEST_F(FieldHandlersTest, EditMasksFollowTheStyle) {
    const struct {
        int type;
        const char* sep;
        const char *date, *ym, *year, *md;
    } cases[] = {
        {1, "/", "9999/99/99;1; ", "9999/99;1; ", "9999;1; ", "99/99;1; "},
        {2, "/", "99/99/9999;1; ", "99/9999;1; ", "9999;1; ", "99/99;1; "},
        {3, "-", "99-99-9999;1; ", "99-9999;1; ", "9999;1; ", "99-99;1; "},
        {4, "/", "99/99/99;1; ", "99/99;1; ", "99;1; ", "99/99;1; "},
        {5, ".", "999.99.99;1; ", "999.99;1; ", "999;1; ", "99.99;1; "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Style(c.type, c.sep);
        EXPECT_EQ(dm->DateFieldEditMask(), c.date);
        EXPECT_EQ(dm->YMFieldEditMask(), c.ym);
        EXPECT_EQ(dm->YearFieldEditMask(), c.year);
        EXPECT_EQ(dm->MDFieldEditMask(), c.md);
    }
    EXPECT_EQ(dm->TimeFieldEditMask(), "99:99;1; ");
    EXPECT_EQ(dm->SecondFieldEditMask(), "9999:99:99;1; ");
    EXPECT_EQ(dm->PercentFieldEditMask(), "###.##%;1; ");
}

TEST_F(FieldHandlersTest, DateTimeStampsShowDateAndTime) {
    Style(4, "/");
    // The stamp text has 17 characters, year through milliseconds. It is shown with the year in
    // style 4 and the milliseconds after a colon.
    dm->F("STAMP").SetAsString("20240315083005120");
    EXPECT_EQ(Shown("STAMP"), "113/03/15 08:30:05:120");
    // The audit dates are written as the 8-character day.
    dm->F("STAMP").SetAsString("20240315");
    EXPECT_EQ(Shown("STAMP"), "113/03/15 00:00:00:000");
    // An empty string and a cleared null field both show nothing.
    dm->F("STAMP").SetAsString("");
    EXPECT_EQ(Shown("STAMP"), "");
    dm->F("STAMP").Clear();
    EXPECT_EQ(Shown("STAMP"), "");
}

// Every case starts from 07:30, so a refused entry shows up as 0730 staying in the field. "8:5" is
// padded to 0805, and letters read as zero, so "ab:cd" stores 0000. An hour of 24 or a minute of
// 60 is refused with message 100187.
TEST_F(FieldHandlersTest, TimesOfDay) {
    const struct {
        const char* typed;
        const char* stored;  // nullptr: refused
        const char* outcome;
    } cases[] = {
        {"  :  ", "", ""},    {"8:5", "0805", ""},    {"23:59", "2359", ""},           {"00:00", "0000", ""},
        {"ab:cd", "0000", ""}, {"24:00", nullptr, "E;100187 abort"}, {"12:60", nullptr, "E;100187 abort"},
        // Only the empty mask clears; other empty text is read as hour and minute 0.
        {"", "0000", ""},      {" : ", "0000", ""},  {"   ", "0000", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_EQ(Type("TIME", "07:30"), "");
        EXPECT_EQ(Type("TIME", c.typed), c.outcome);
        EXPECT_EQ(Stored("TIME"), c.stored ? c.stored : "0730");
    }
    ASSERT_EQ(Type("TIME", "8:5"), "");
    EXPECT_EQ(Shown("TIME"), "08:05");
    ASSERT_EQ(Type("TIME", "  :  "), "");
    EXPECT_EQ(Shown("TIME"), "");
}

// Each case starts from "7", so a refusal leaves "07". Days out of range give message 000005 and
// months out of range give 100002. A blank day clears the field.
TEST_F(FieldHandlersTest, DaysAndMonths) {
    const struct {
        const char* field;
        const char* typed;
        const char* stored;
        const char* outcome;
    } cases[] = {
        {"DAY", "5", "05", ""},   {"DAY", "31", "31", ""},  {"DAY", " ", "", ""},
        {"DAY", "32", "07", "E;000005 abort"},             {"DAY", "0", "07", "E;000005 abort"},
        {"MON", "12", "12", ""},  {"MON", "1", "01", ""},
        {"MON", "13", "07", "E;100002 abort"},             {"MON", "0", "07", "E;100002 abort"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        ASSERT_EQ(Type(c.field, "7"), "");
        EXPECT_EQ(Type(c.field, c.typed), c.outcome);
        EXPECT_EQ(Stored(c.field), c.stored);
    }
    // The edit masks admit digits only; anything else is a conversion error, not a message.
    EXPECT_THROW(dm->F("DAY").SetText("x"), EConvertError);
}

// The field stores month then day, as MMDD, whatever the style. Style 3 shows the day first and
// reads typed text the same way, so "16/04" stores 0416.
TEST_F(FieldHandlersTest, MonthDaysByStyle) {
    Style(1, "/");
    ASSERT_EQ(Type("MD", "03/15"), "");
    EXPECT_EQ(Stored("MD"), "0315");
    EXPECT_EQ(Shown("MD"), "03/15");
    Style(3, "/");
    EXPECT_EQ(Shown("MD"), "15/03") << "day first in style 3";
    ASSERT_EQ(Type("MD", "16/04"), "");
    EXPECT_EQ(Stored("MD"), "0416");
    // Only the empty mask text clears the field.
    ASSERT_EQ(Type("MD", "  /  "), "");
    EXPECT_EQ(Stored("MD"), "");
    // Other empty text is month 0 and day 0, which the check refuses: the value stays.
    ASSERT_EQ(Type("MD", "16/04"), "");
    for (const char* typed : {"", " / ", "   "}) {
        EXPECT_EQ(Type("MD", typed), "E;000005 abort") << '"' << typed << '"';
        EXPECT_EQ(Stored("MD"), "0416") << '"' << typed << '"';
    }

    // The 29th of February is checked against the current year.
    int year = 0, month = 0, day = 0;
    DecodeDate(Date(), year, month, day);
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    EXPECT_EQ(Store("MD", "0229"), leap ? "" : "E;000005 abort");
    EXPECT_EQ(Store("MD", "0230"), "E;000005 abort");
    EXPECT_EQ(Store("MD", "1301"), "E;000005 abort");
}

// The field stores YYYYMM. Styles 2 and 3 both show the month first, and styles 4 and 5 show the
// shortened year used for dates. Each case checks that typing the shown text rebuilds the stored
// value, and that empty text clears it.
TEST_F(FieldHandlersTest, YearMonthsByStyle) {
    const struct {
        int type;
        const char* stored;
        const char* shown;
    } cases[] = {
        {1, "202403", "2024/03"}, {2, "202403", "03/2024"}, {3, "202403", "03/2024"},
        {4, "202403", "113/03"},  {5, "202403", "113/03"},  {4, "199901", "88/01"}, {5, "199901", "088/01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.stored);
        Style(c.type, "/");
        ASSERT_EQ(Store("YM", c.stored), "");
        EXPECT_EQ(Shown("YM"), c.shown);
        ASSERT_EQ(Type("YM", ""), "");
        EXPECT_EQ(Stored("YM"), "");
        ASSERT_EQ(Type("YM", c.shown), "");
        EXPECT_EQ(Stored("YM"), c.stored);
    }
    Style(1, "/");
    EXPECT_EQ(Type("YM", "2024/ "), "") << "a part that is not above zero gives nothing";
    EXPECT_EQ(Stored("YM"), "");
    // With validation off, a stored value holding only the year can be reached, and it shows
    // nothing.
    dm->F("YM").OnValidate = nullptr;
    dm->F("YM").SetAsString("2024");
    EXPECT_EQ(Shown("YM"), "") << "no month";
}

// The year is checked before the month. "20241" fails the year check with message 200820, while
// "202413" passes it and fails on the month with 100002. The year 1752 is refused and 1753 is
// taken.
TEST_F(FieldHandlersTest, YearMonthChecksTheYearFirst) {
    const struct {
        const char* value;
        const char* outcome;
    } cases[] = {
        {"202412", ""},
        {"20241", "E;200820 abort"},  // a short text fails the year check before the month
        {"202413", "E;100002 abort"},
        {"202400", "E;100002 abort"},
        {"175212", "E;200820 abort"},
        {"175301", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Store("YM", c.value), c.outcome);
    }
}

// Style 1 keeps the typed year as it is, padded to four digits, so "24" stores 0024 with no
// century added. Styles 4 and 5 add 1911: 113 stores 2024 and 88 stores 1999. Unreadable text
// clears the field rather than being refused.
TEST_F(FieldHandlersTest, Years) {
    const struct {
        int type;
        const char* typed;
        const char* stored;
        const char* shown;
    } cases[] = {
        {1, "2024", "2024", "2024"}, {1, "24", "0024", "0024"}, {2, "2024", "2024", "2024"},
        {4, "113", "2024", "113"},   {5, "088", "1999", "088"}, {4, "88", "1999", "88"},
        {1, "abc", "", ""},          {4, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.typed);
        Style(c.type, "/");
        ASSERT_EQ(Type("YR", c.typed), "");
        EXPECT_EQ(Stored("YR"), c.stored);
        EXPECT_EQ(Shown("YR"), c.shown);
    }
}

// The typed percentage is divided by 100, so 12.50 stores 0.125, and it is shown with two
// decimals. Unreadable text stores 0 instead of being refused.
TEST_F(FieldHandlersTest, Percentages) {
    const struct {
        const char* typed;
        double stored;
        const char* shown;
    } cases[] = {
        {"12.50%", 0.125, "12.50%"}, {" 7.5 %", 0.075, "7.50%"}, {"100%", 1.0, "100.00%"},
        {"abc", 0, "0.00%"},         {"  .  %", 0, "0.00%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_EQ(Type("PCT", c.typed), "");
        EXPECT_DOUBLE_EQ(dm->F("PCT").AsFloat(), c.stored);
        EXPECT_EQ(Shown("PCT"), c.shown);
    }
}

// The hours, minutes and seconds typed become a total of seconds: 1:2:3 gives 3600 + 120 + 3 =
// 3723. The total is shown with four-digit hours, and hours above 24 are allowed. Each case starts
// at 42 seconds, so a refused minute or second of 60 still shows 0000:00:42.
TEST_F(FieldHandlersTest, DurationsInSeconds) {
    const struct {
        const char* typed;
        long long stored;  // -1: refused, the previous value stays
        const char* shown;
    } cases[] = {
        {"1:2:3", 3723, "0001:02:03"}, {"0", 0, "0000:00:00"},         {"0:0:59", 59, "0000:00:59"},
        {"25:00:00", 90000, "0025:00:00"}, {"0:60:0", -1, "0000:00:42"}, {"0:0:60", -1, "0000:00:42"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        dm->F("SECS").SetAsInteger(42);
        const std::string outcome = Type("SECS", c.typed);
        EXPECT_EQ(outcome, c.stored < 0 ? "E;100187 abort" : "");
        EXPECT_EQ(dm->F("SECS").AsLargeInt(), c.stored < 0 ? 42 : c.stored);
        EXPECT_EQ(Shown("SECS"), c.shown);
    }
    const struct {
        const char* text;
        bool valid;
    } durations[] = {{"", true},           {"0001:02:03", true}, {"0001:60:00", false},
                     {"0001:02:60", false}, {"001:02:03", false}, {"9999:59:59", true}};
    // The check asks for four-digit hours, so "001:02:03" fails. Empty text passes.
    for (const auto& d : durations) EXPECT_EQ(TdmRadical::IsValidDuration(d.text), d.valid) << d.text;
}

// Zero decimals gives up to seven optional places. From 1 to 11 decimals the places are fixed, and
// above 11 they stay at 11: asking for 15 gives 11. A negative count leaves the caller's format
// untouched.
TEST_F(FieldHandlersTest, NumberFormats) {
    const struct {
        int decimals;
        const char* format;
    } cases[] = {{0, "#,##0.#######"}, {1, "#,##0.0"}, {2, "#,##0.00"}, {11, "#,##0.00000000000"},
                 {15, "#,##0.00000000000"}, {-1, "unchanged"}};
    for (const auto& c : cases) {
        std::string format = "unchanged";
        TdmRadical::NumberFieldDisplayFormat(c.decimals, format);
        EXPECT_EQ(format, c.format) << c.decimals;
    }
    std::string edit;
    TdmRadical::NumberFieldEditFormat(edit);
    EXPECT_EQ(edit, "##0.#######");
}

// With validation off and the field cleared, the display handler of every family shows empty text
// for null.
TEST_F(FieldHandlersTest, GetTextHandlersShowNothingForNull) {
    for (const char* f : {"DATE", "STAMP", "TIME", "MD", "YM", "YR", "PCT", "SECS"}) {
        dm->F(f).OnValidate = nullptr;
        dm->F(f).Clear();
        EXPECT_EQ(Shown(f), "") << f;
    }
}

// --- code entry through the look-up window, against the host's look-up service ---

class CodeEntryTest : public DemoInstallationBackendTest {
protected:
    void SetUp() override {
        DemoInstallationBackendTest::SetUp();
        // The base setup may mark the test as skipped for this backend; returning here leaves the
        // session unset.
        if (IsSkipped()) return;
        session = std::make_unique<Session>();
        dm = Construct<TdmProbe>(session->form);
        dm->Brokers = session->broker;
        dm->NewRecord();
        // The form's storage conversion is visible in what is stored.
        session->form->fromDisplay = [](const std::string& s) { return UpperCase(s); };
    }
    void TearDown() override {
        // The session is released before the backend it was built on is torn down.
        session.reset();
        DemoInstallationBackendTest::TearDown();
    }
    std::string Code() { return dm->F("CODE").AsString(); }

    std::unique_ptr<Session> session;
    TdmProbe* dm = nullptr;
};

// SYS054 sets how customer text is resolved. Value 1 stores the text as typed, value 3 stores the
// code the look-up answers, and value 2 stores the short name. SYS055 plays the same part for
// suppliers.
TEST_P(CodeEntryTest, CustomerAndSupplierCodesFollowTheirParameters) {
    const struct {
        const char* parameter;
        const char* typed;
        std::string stored;
    } customers[] = {
        {"1", "c001x", "C001X"},              // typed, converted for storage, no look-up
        {"3", "c0", "C001"},                  // look-up 61 answers the code first
        {"2", "c0", G("华东机械")},           // look-up 62 answers the short name first
        {"2", "", ""},                        // nothing typed: nothing looked up
    };
    TField& code = dm->F("CODE");
    for (const auto& c : customers) {
        SCOPED_TRACE(std::string(c.parameter) + " " + c.typed);
        session->broker->SetSysValue("SYS054", c.parameter);
        dm->CustomerFieldSetText(code, c.typed);
        EXPECT_EQ(Code(), c.stored);
    }
    session->broker->SetSysValue("SYS055", "2");
    dm->ProviderFieldSetText(code, "v", "01");  // "2" asks number 02: short name first
    EXPECT_EQ(Code(), G("恒通五金"));
    session->broker->SetSysValue("SYS055", "3");
    dm->ProviderFieldSetText(code, "v", "01");
    EXPECT_EQ(Code(), "V001");
}

TEST_P(CodeEntryTest, CostAndBarCodes) {
    TField& code = dm->F("CODE");
    // SYS056 chooses between the cost code (value 3) and its name (value 2) for the same typed
    // "51".
    session->broker->SetSysValue("SYS056", "3");
    dm->CostFieldSetText(code, "51");
    EXPECT_EQ(Code(), "5101") << "default table ACTMA and number 66";
    session->broker->SetSysValue("SYS056", "2");
    dm->CostFieldSetText(code, "51");
    EXPECT_EQ(Code(), G("制造费用")) << "number 67";

    // A bar code is first looked up as a bar code when the mode field says so.
    dm->BarCodeModeField = &dm->F("CUR");
    dm->F("CUR").SetAsString("2");
    session->broker->SetSysValue("SYS053", "1");
    dm->BarCodeFieldSetText(code, "6901234567892");
    EXPECT_EQ(Code(), "A-100");
    dm->BarCodeFieldSetText(code, "unknown-code");
    EXPECT_EQ(Code(), "UNKNOWN-CODE") << "no bar code found: parameter 1 keeps what was typed";
    // With the mode set to "1", SYS053 alone decides the look-up, and value 3 returns the item
    // code for "a".
    dm->F("CUR").SetAsString("1");
    session->broker->SetSysValue("SYS053", "3");
    dm->BarCodeFieldSetText(code, "a");
    EXPECT_EQ(Code(), "A-100") << "INVMB 63 answers the item code first";
    // A parameter value the company has not set keeps what was typed instead of dropping it.
    session->broker->SetSysValue("SYS053", "");
    dm->BarCodeFieldSetText(code, "b-300");
    EXPECT_EQ(Code(), "B-300");
}

// Every test in CodeEntryTest runs once for each backend from HubBackends, and BackendName names
// each run.
INSTANTIATE_TEST_SUITE_P(Backends, CodeEntryTest, HubBackends(), BackendName);

}  // namespace
}  // namespace tv::test
