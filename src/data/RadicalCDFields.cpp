// TdmRadical's field handlers: the stored text forms of dates, times, durations, percentages
// and codes and what the user sees and types. Part of the RadicalCD unit.

#include "data/RadicalCD.h"

#include "platform/text/DateTime.h"
#include "platform/text/Strings.h"
#include "runtime/LibStrs.h"
#include "session/Brokers.h"

namespace tv {

namespace {

// Fields of these three types hold a real date value, so the date handlers read and write them
// through AsDateTime. Every other field keeps the "YYYYMMDD" text form.
bool IsDateKind(const TField& f) {
    return f.DataType() == ftDate || f.DataType() == ftDateTime || f.DataType() == ftTime;
}

// A field with no data set counts as not editing, so its validate handlers check nothing.
bool IsEditing(const TField& f) {
    const TDataSet* ds = f.DataSet();
    return ds && (ds->State() == dsEdit || ds->State() == dsInsert);
}

// The value a validate handler looks at; empty outside edit or insert state, so that the
// handler checks nothing then.
std::string ValueToCheck(const TField& f) { return IsEditing(f) && !f.IsNull() ? f.AsString() : std::string(); }

// Styles 4 and 5 type the year in two and three digits. Every other style, including values
// outside 1..5, types four.
std::string YearMask(int type) {
    switch (type) {
        case 4: return "99";
        case 5: return "999";
        default: return "9999";
    }
}

// Year, month and day of "YYYYMMDD" form a date of the calendar, whatever the year.
bool DayExists(const std::string& ymd) {
    // Text of any length other than 8, or with a non-numeric part, fails before encoding.
    // "20230230" fails in TryEncodeDate because February has no 30th day.
    int y = 0, m = 0, d = 0;
    TDateTime unused = 0;
    return ymd.size() == 8 && TryStrToInt(ymd.substr(0, 4), y) && TryStrToInt(ymd.substr(4, 2), m) &&
           TryStrToInt(ymd.substr(6, 2), d) && TryEncodeDate(y, m, d, unused);
}

// Text comparison with "0", as the stored forms are compared.
bool AboveZero(const std::string& s) { return CompareStr(s, "0") > 0; }

// The result keeps the width of the trimmed input: "62" gives "63" and "09" gives "10". A
// non-numeric number counts as 0, so "AB" gives "01".
std::string IncrementNumber(const std::string& number) {
    const int n = StrToIntDef(Trim(number), 0) + 1;
    return ZeroPad(static_cast<int>(Trim(number).size()), n);
}

}  // namespace

// --- time of day "HHMM" ---

void TdmRadical::TimeFieldGetText(TField& sender, std::string& text, bool) {
    // "0930" shows as "09:30". A value shorter than two characters still gets the colon: "9" shows
    // as "9:".
    const std::string s = sender.IsNull() ? std::string() : sender.AsString();
    text = s.empty() ? std::string() : s.substr(0, 2) + ":" + s.substr(std::min<std::size_t>(2, s.size()));
}

void TdmRadical::TimeFieldSetText(TField& sender, const std::string& text) {
    // Only the editor's empty mask clears the time; any other text is read part by part.
    if (text == "  :  ") {
        sender.SetAsString("");
        return;
    }
    // A missing or non-numeric part counts as 0. For example, "9:" stores "0900" and "x:15" stores
    // "0015".
    const int hour = StrToIntDef(Trim(GetToken(text, ":", 1)), 0);
    const int minute = StrToIntDef(Trim(GetToken(text, ":", 2)), 0);
    sender.SetAsString(ZeroPad(2, hour) + ZeroPad(2, minute));
}

// Any stored time whose length is not four is refused. "0960" has the right length but fails on
// minute 60.
void TdmRadical::TimeFieldValidate(TField& sender) {
    const std::string v = ValueToCheck(sender);
    if (v.empty()) return;
    bool ok = v.size() == 4;
    if (ok) {
        const int hour = StrToInt(v.substr(0, 2));
        const int minute = StrToInt(v.substr(2, 2));
        ok = hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59;
    }
    if (!ok) ShowMessageAndAbort("100187", "E");
}

// --- day "DD" and month "MM" ---

void TdmRadical::DayFieldSetText(TField& sender, const std::string& text) {
    // Blank input clears the field. Otherwise the number is padded to two digits, so "7" stores
    // "07".
    const std::string t = Trim(text);
    sender.SetAsString(t.empty() ? std::string() : ZeroPad(2, StrToInt(t)));
}

void TdmRadical::DayFieldValidate(TField& sender) {
    const std::string v = ValueToCheck(sender);
    if (v.empty()) return;
    // The day is checked against 1..31 only, whatever the month.
    const int day = StrToInt(v);
    if (day < 1 || day > 31) ShowMessageAndAbort("000005", "E");
}

// Month entry is stored the same way as day entry. Only the validate handlers differ.
void TdmRadical::MonthFieldSetText(TField& sender, const std::string& text) { DayFieldSetText(sender, text); }

void TdmRadical::MonthFieldValidate(TField& sender) {
    const std::string v = ValueToCheck(sender);
    if (v.empty()) return;
    const int month = StrToInt(v);
    if (month < 1 || month > 12) ShowMessageAndAbort("100002", "E");
}

// --- date "YYYYMMDD" ---

std::string TdmRadical::DateFieldEditMask() const {
    // With "/" as separator, style 2 gives "99/99/9999;1; ". Style 4 gives "99/99/99;1; ", with
    // the year last only in styles 2 and 3.
    const std::string& s = DateSeparator;
    const std::string y = YearMask(DateFormatType);
    if (DateFormatType == 2 || DateFormatType == 3) return "99" + s + "99" + s + y + ";1; ";
    return y + s + "99" + s + "99;1; ";
}

void TdmRadical::DateFieldGetText(TField& sender, std::string& text, bool) {
    text.clear();
    if (sender.IsNull()) return;
    if (IsDateKind(sender)) {
        text = FormatDateStyle(DateFormatType, DateSeparator, sender.AsDateTime());
        return;
    }
    // Text fields are parsed from "YYYYMMDD". A value that DateFromYMD turns into 0 shows nothing,
    // not a zero date.
    const TDateTime d = DateFromYMD(Trim(sender.AsString()));
    if (d != 0) text = FormatDateStyle(DateFormatType, DateSeparator, d);
}

void TdmRadical::DateFieldSetText(TField& sender, const std::string& text) {
    if (IsDateKind(sender)) {
        // For a native date field, a parse result of zero or below clears the field instead of
        // storing it.
        const TDateTime d = ParseDateStyle(text, DateFormatType, DateSeparator);
        if (d > 0) sender.SetAsDateTime(d);
        else sender.Clear();
        return;
    }
    const std::string ymd = ConvertDateToYMD(text, DateFormatType, DateSeparator);
    // A day or month that does not exist (month 13) is not kept; a real date outside the years
    // the system stores (a two-digit year, 1700) goes to the check and is refused with a
    // message, so that the user never loses what was typed unseen.
    if (ymd.size() > 8) ShowMessageAndAbort("000005", "E");
    // An empty result, "0", or a day that does not exist ("20230230") stores empty. Results over
    // eight characters never get here, because the abort above throws.
    sender.SetAsString(ymd.empty() || ymd == "0" || !DayExists(ymd) ? std::string() : ymd);
}

void TdmRadical::DateFieldValidate(TField& sender) {
    // Native date fields already hold a date value, so only the text form is checked.
    if (IsDateKind(sender)) return;
    const std::string v = ValueToCheck(sender);
    if (!v.empty() && !IsValidYMD(v)) ShowMessageAndAbort("000005", "E");
}

void TdmRadical::DateTimeFieldGetText(TField& sender, std::string& text, bool) {
    text.clear();
    if (sender.IsNull()) return;
    if (IsDateKind(sender)) {
        text = FormatDateTimeStyle(DateFormatType, DateSeparator, sender.AsDateTime());
        return;
    }
    // Text values are read as a stamp; for example, "20230105" becomes "20230105000000000" before
    // DateTimeFromStamp.
    std::string s = Trim(sender.AsString());
    // The audit dates hold the day alone; it is midnight of that day, not a time without a day.
    if (s.size() == 8) s += "000000000";
    if (!s.empty()) text = FormatDateTimeStyle(DateFormatType, DateSeparator, DateTimeFromStamp(s));
}

// --- month-day "MMDD" ---

std::string TdmRadical::MDFieldEditMask() const { return "99" + DateSeparator + "99;1; "; }

void TdmRadical::MDFieldGetText(TField& sender, std::string& text, bool) {
    const std::string s = sender.IsNull() ? std::string() : sender.AsString();
    if (s.empty()) {
        text.clear();
        return;
    }
    // Copy is 1-based here: "1225" gives month "12" and day "25". It shows as "12/25", or "25/12"
    // in style 3. Style 3 is the only one that puts the day first.
    const std::string month = Copy(s, 1, 2);
    const std::string day = Copy(s, 3, 2);
    text = DateFormatType == 3 ? day + DateSeparator + month : month + DateSeparator + day;
}

void TdmRadical::MDFieldSetText(TField& sender, const std::string& text) {
    // Only the editor's empty mask clears the value; other text goes to the check as "0000".
    if (text == "  " + DateSeparator + "  ") {
        sender.SetAsString("");
        return;
    }
    // In style 3, "25/12" stores "1225". In other styles, "12/25" does. A missing part stores
    // "00".
    const std::string first = Trim(GetToken(text, DateSeparator, 1));
    const std::string second = Trim(GetToken(text, DateSeparator, 2));
    const int month = StrToIntDef(DateFormatType == 3 ? second : first, 0);
    const int day = StrToIntDef(DateFormatType == 3 ? first : second, 0);
    sender.SetAsString(ZeroPad(2, month) + ZeroPad(2, day));
}

void TdmRadical::MDFieldValidate(TField& sender) {
    const std::string v = ValueToCheck(sender);
    // The month-day is checked as a date of the current year, so whether "0229" passes depends on
    // the year it runs.
    if (!v.empty() && !IsValidYMD(FormatDateTime("yyyy", Date()) + v)) ShowMessageAndAbort("000005", "E");
}

// --- year-month "YYYYMM" ---

std::string TdmRadical::YMFieldEditMask() const {
    // Style 5 with "/" gives "999/99;1; ". Styles 2 and 3 put the month first: "99/9999;1; ".
    const std::string y = YearMask(DateFormatType);
    if (DateFormatType == 2 || DateFormatType == 3) return "99" + DateSeparator + y + ";1; ";
    return y + DateSeparator + "99;1; ";
}

void TdmRadical::YMFieldGetText(TField& sender, std::string& text, bool) {
    text.clear();
    if (sender.IsNull()) return;
    const std::string s = Trim(sender.AsString());
    const std::string year = Copy(s, 1, 4);
    const std::string month = Copy(s, 5, 2);
    // The parts are compared as text, so an empty or missing year or month shows nothing.
    if (!AboveZero(year) || !AboveZero(month)) return;
    try {
        switch (DateFormatType) {
            case 1: text = year + DateSeparator + month; break;
            case 2: case 3: text = month + DateSeparator + year; break;
            // Style 4 shows the year less 1911, so "202305" shows "112/05". Style 5 pads the same
            // number to three digits: 1999 shows "088/05".
            case 4: text = IntToStr(StrToInt(year) - 1911) + DateSeparator + month; break;
            case 5: text = ZeroPad(3, StrToInt(year) - 1911) + DateSeparator + month; break;
            default: text = year + DateSeparator + month; break;
        }
    } catch (const EConvertError&) {
        text.clear();
    }
}

void TdmRadical::YMFieldSetText(TField& sender, const std::string& text) {
    std::string stored;
    const std::string first = Trim(GetToken(text, DateSeparator, 1));
    const std::string second = Trim(GetToken(text, DateSeparator, 2));
    // An empty part compares below "0", so a half-typed value such as "2023/" stores empty.
    if (!Trim(text).empty() && AboveZero(first) && AboveZero(second)) {
        try {
            std::string year, month;
            switch (DateFormatType) {
                case 2: case 3: month = first; year = second; break;
                // Style 4 or 5 input "112/5" becomes year "2023" and month "5", stored padded as
                // "202305".
                case 4: case 5: year = IntToStr(StrToInt(first) + 1911); month = second; break;
                default: year = first; month = second; break;
            }
            stored = PadLeft(year, 4, '0') + PadLeft(month, 2, '0');
        } catch (const EConvertError&) {
            stored.clear();
        }
    }
    sender.SetAsString(stored);
}

void TdmRadical::YMFieldValidate(TField& sender) {
    const std::string v = ValueToCheck(sender);
    if (v.empty()) return;
    // A value shorter than six characters counts as year 0 and fails here. The abort throws, so
    // the month substring is never read from it.
    const int year = v.size() < 6 ? 0 : StrToInt(v.substr(0, 4));
    if (year < 1753 || year > 9999) ShowMessageAndAbort("200820", "E");
    const int month = StrToInt(v.substr(4, 2));
    if (month < 1 || month > 12) ShowMessageAndAbort("100002", "E");
}

// --- year "YYYY" ---

std::string TdmRadical::YearFieldEditMask() const { return YearMask(DateFormatType) + ";1; "; }

void TdmRadical::YearFieldGetText(TField& sender, std::string& text, bool) {
    text.clear();
    if (sender.IsNull()) return;
    const std::string year = Trim(sender.AsString());
    if (!AboveZero(year)) return;
    try {
        switch (DateFormatType) {
            // Style 4 shows "2023" as "112", and style 5 shows "1999" as "088".
            case 4: text = IntToStr(StrToInt(year) - 1911); break;
            case 5: text = ZeroPad(3, StrToInt(year) - 1911); break;
            default: text = year; break;
        }
    } catch (const EConvertError&) {
        text.clear();
    }
}

void TdmRadical::YearFieldSetText(TField& sender, const std::string& text) {
    std::string stored;
    std::int32_t year = 0;
    // Non-numeric text stores empty. So does a style outside 1..5, since neither branch sets a
    // value.
    if (TryStrToInt(Trim(text), year)) {
        if (DateFormatType >= 1 && DateFormatType <= 3) stored = PadLeft(IntToStr(year), 4, '0');
        else if (DateFormatType == 4 || DateFormatType == 5) stored = PadLeft(IntToStr(year + 1911), 4, '0');
    }
    sender.SetAsString(stored);
}

// --- percentage: a fraction shown as "12.50%" ---

void TdmRadical::PercentFieldGetText(TField& sender, std::string& text, bool) {
    // The field holds a fraction: 0.125 shows as "12.50%".
    text = sender.IsNull() ? std::string() : Format("%3.2f%%", {sender.AsFloat() * 100});
}

void TdmRadical::PercentFieldSetText(TField& sender, const std::string& text) {
    const std::size_t dot = text.find('.');
    // The percent sign is searched for after the dot, so text after it is dropped from the
    // fraction.
    const std::size_t pct = text.find('%', dot == std::string::npos ? 0 : dot);
    std::string whole, fraction;
    if (dot == std::string::npos) {
        whole = Trim(text.substr(0, pct));
    } else {
        whole = Trim(text.substr(0, dot));
        // "12.5%" splits into whole "12" and fraction "5". That gives 12.5, which is stored as
        // 0.125.
        fraction = Trim(text.substr(dot + 1, pct == std::string::npos ? std::string::npos : pct - dot - 1));
    }
    double value = 0;
    // Text that does not read as a number stores 0 rather than raising an error.
    if (!TryStrToFloat(fraction.empty() ? whole : whole + "." + fraction, value)) value = 0;
    sender.SetAsFloat(value / 100);
}

// --- durations in seconds, shown "HHHH:MM:SS" ---

void TdmRadical::SecondFldGetText(TField& sender, std::string& text, bool) {
    text = sender.IsNull() ? std::string() : SecondsToText(sender.AsLargeInt());
}

void TdmRadical::SecondFldSetText(TField& sender, const std::string& text) {
    // A plain "0" stores zero seconds without the format check.
    if (text == "0") {
        sender.SetAsInteger(0);
        return;
    }
    const int h = StrToIntDef(Trim(GetToken(text, ":", 1)), 0);
    const int m = StrToIntDef(Trim(GetToken(text, ":", 2)), 0);
    const int s = StrToIntDef(Trim(GetToken(text, ":", 3)), 0);
    // Missing or non-numeric parts count as 0, and each part is padded: "5:3:7" becomes
    // "0005:03:07".
    const std::string rebuilt = ZeroPad(4, h) + ":" + ZeroPad(2, m) + ":" + ZeroPad(2, s);
    if (!IsValidDuration(rebuilt)) ShowMessageAndAbort("100187", "E");
    // The stored value is element 0 of AddTimeText's result for the rebuilt text and "0000:00:00".
    sender.SetAsLargeInt(AddTimeText(rebuilt, "0000:00:00", 1)[0].AsInt64());
}

bool TdmRadical::IsValidDuration(const std::string& text) {
    // Empty text counts as a valid duration. Anything else must be exactly ten characters long.
    if (text.empty()) return true;
    if (text.size() != 10) return false;
    // Copy positions 1, 6 and 9 step over the two colons of "HHHH:MM:SS".
    const int h = StrToIntDef(Trim(Copy(text, 1, 4)), 0);
    const int m = StrToIntDef(Trim(Copy(text, 6, 2)), 0);
    const int s = StrToIntDef(Trim(Copy(text, 9, 2)), 0);
    return h >= 0 && m >= 0 && m <= 59 && s < 60;
}

void TdmRadical::NumberFieldDisplayFormat(int decimals, std::string& format) {
    // A negative count leaves the caller's format untouched.
    if (decimals < 0) return;
    // Zero decimals still allows up to seven optional fraction digits. A positive count fixes the
    // digits, capped at 11: 3 gives "#,##0.000".
    if (decimals == 0) {
        format = "#,##0.#######";
        return;
    }
    format = "#,##0." + std::string(static_cast<std::size_t>(std::min(decimals, 11)), '0');
}

// --- code entry through the look-up window ---

bool TdmRadical::LookupInto(TField& sender, const std::string& table, const std::string& lookupNo,
                            const Variant& keys) {
    // Without a broker, the caller falls back to storing the converted typed text.
    if (!Brokers) return false;
    Variant rows;
    // The form's window handle goes to the look-up call, together with the table, the number and
    // the keys.
    Brokers->OpenLookup(table, lookupNo, keys, false, "", Form().WindowHandle(), true, "", "", "", rows);
    if (!rows.IsArray() || rows.ElementCount() == 0) return false;
    // Only the first column of the first row returned is stored. Every other row and column is
    // ignored.
    const Variant row = rows[rows.LowBound(1)];
    if (!row.IsArray() || row.ElementCount() == 0) return false;
    sender.SetAsString(VarToStr(row[row.LowBound(1)]));
    return true;
}

void TdmRadical::CustomerFieldSetText(TField& sender, const std::string& text) {
    // The typed text is converted to its stored form before any look-up. That converted text is
    // also the fallback value.
    const std::string stored = VarToStr(Form().FromDisplay(Variant(text)));
    const std::string param = SysValue("SYS054");
    // Empty text, or setting "1", stores the text directly. Setting "2" uses look-up "62", and any
    // other setting uses "61".
    if (text.empty() || param == "1") {
        sender.SetAsString(stored);
        return;
    }
    if (!LookupInto(sender, "COPMA", param == "2" ? "62" : "61", Variant::ArrayOf({Variant(stored)})))
        sender.SetAsString(stored);
    // Focus goes back to the field after every look-up attempt, whether it found a row or not.
    sender.FocusControl();
}

void TdmRadical::ProviderFieldSetText(TField& sender, const std::string& text, const std::string& lookupNo) {
    const std::string stored = VarToStr(Form().FromDisplay(Variant(text)));
    const std::string param = SysValue("SYS055");
    if (text.empty() || param == "1") {
        sender.SetAsString(stored);
        return;
    }
    // Setting "2" uses the next number after the one given: "07" becomes "08".
    const std::string number = param == "2" ? IncrementNumber(lookupNo) : lookupNo;
    if (!LookupInto(sender, "PURMA", number, Variant::ArrayOf({Variant(stored)}))) sender.SetAsString(stored);
    sender.FocusControl();
}

namespace {

// The given key values converted for storage, or the typed text alone.
Variant StorageKeys(const IFormLink& form, const Variant& keys, const std::string& typed) {
    // When no keys are given, the typed text is passed as the only key without conversion. This
    // differs from the converted text the field falls back to.
    if (!keys.IsArray() || keys.ElementCount() == 0) return Variant::ArrayOf({Variant(typed)});
    std::vector<Variant> out;
    for (int i = keys.LowBound(1); i <= keys.HighBound(1); ++i) out.push_back(form.FromDisplay(keys[i]));
    return Variant::ArrayOf(out);
}

}  // namespace

void TdmRadical::CostFieldSetText(TField& sender, const std::string& text, const Variant& keys,
                                  const std::string& lookupNo, const std::string& table) {
    const std::string stored = VarToStr(Form().FromDisplay(Variant(text)));
    const std::string param = SysValue("SYS056");
    if (text.empty() || param == "1") {
        sender.SetAsString(stored);
        return;
    }
    // An empty number or table takes "66" and "ACTMA", and setting "2" then increments the number
    // to "67".
    const std::string given = lookupNo.empty() ? "66" : lookupNo;
    const std::string number = param == "2" ? IncrementNumber(given) : given;
    if (!LookupInto(sender, table.empty() ? "ACTMA" : table, number, StorageKeys(Form(), keys, text)))
        sender.SetAsString(stored);
    sender.FocusControl();
}

void TdmRadical::BarCodeFieldSetText(TField& sender, const std::string& text, const Variant& keys,
                                     const std::string& lookupNo, const std::string& table) {
    const std::string stored = VarToStr(Form().FromDisplay(Variant(text)));
    // In bar-code mode "2", the field first tries look-up "01" of "INVMH". A hit ends entry there,
    // without reading setting "SYS053".
    if (!text.empty() && BarCodeModeField && BarCodeModeField->AsString() == "2" &&
        LookupInto(sender, "INVMH", "01", Variant::ArrayOf({Variant(stored)}))) {
        sender.FocusControl();
        return;
    }
    const std::string param = SysValue("SYS053");
    // Only "2" and "3" ask the look-up window; any other setting keeps what was typed rather
    // than dropping it.
    if (text.empty() || (param != "2" && param != "3")) {
        sender.SetAsString(stored);
        return;
    }
    // The default number "63" becomes "64" under setting "2". Setting "3" uses it as given.
    const std::string given = lookupNo.empty() ? "63" : lookupNo;
    const std::string number = param == "2" ? IncrementNumber(given) : given;
    if (!LookupInto(sender, table.empty() ? "INVMB" : table, number, StorageKeys(Form(), keys, text)))
        sender.SetAsString(stored);
    sender.FocusControl();
}

}  // namespace tv
