/*
 * Data module of the running-volume document, with header fields TK* in cdsMain and line fields
 * TL* in cdsBody1; StaticClass registers each validation handler by name. Choosing equipment
 * (TL004) fills a line's start reading and previous cut-off and proposes a running volume through
 * ProposeRunningVolume, with ModuleSource answering from the server. The end reading TL010 is
 * TL009 plus TL008, replaced by MeterAfter's value when TL028 marks a rollover or replacement;
 * cdsBody1BeforePost checks everything again. Refusals go through Refuse or ShowMessageAndAbort.
 * EntryChecks is turned off while a proposal is written, and Clock supplies every date and time.
 */
#include "program/RVMI32CD.h"

#include <utility>

#include "platform/component/ClassBuilder.h"
#include "platform/component/StringList.h"
#include "platform/component/TypInfo.h"
#include "platform/text/Format.h"
#include "platform/text/Strings.h"
#include "program/MeterReading.h"
#include "program/RunningVolume.h"
#include "res/RVMI32CD.h"
#include "session/Brokers.h"

namespace tv {

namespace {

// Program texts in GB.
// "运行量单位为空！请在设备信息中录入运行量单位"
constexpr const char* kNoUnit =
    "\xD4\xCB\xD0\xD0\xC1\xBF\xB5\xA5\xCE\xBB\xCE\xAA\xBF\xD5\xA3\xA1\xC7\xEB\xD4\xDA\xC9\xE8\xB1\xB8\xD0\xC5\xCF\xA2"
    "\xD6\xD0\xC2\xBC\xC8\xEB\xD4\xCB\xD0\xD0\xC1\xBF\xB5\xA5\xCE\xBB";
// "该设备有其他未审核运行记录"
constexpr const char* kOtherOpenReading =
    "\xB8\xC3\xC9\xE8\xB1\xB8\xD3\xD0\xC6\xE4\xCB\xFB\xCE\xB4\xC9\xF3\xBA\xCB\xD4\xCB\xD0\xD0\xBC\xC7\xC2\xBC";
// "本次截止日期时间必须大于上次截止日期时间"
constexpr const char* kCutOffOrder =
    "\xB1\xBE\xB4\xCE\xBD\xD8\xD6\xB9\xC8\xD5\xC6\xDA\xCA\xB1\xBC\xE4\xB1\xD8\xD0\xEB\xB4\xF3\xD3\xDA\xC9\xCF\xB4\xCE"
    "\xBD\xD8\xD6\xB9\xC8\xD5\xC6\xDA\xCA\xB1\xBC\xE4";
// "时间输入错误！"
constexpr const char* kBadTime = "\xCA\xB1\xBC\xE4\xCA\xE4\xC8\xEB\xB4\xED\xCE\xF3\xA3\xA1";
// "本次运行量字段必须大于零！"
constexpr const char* kVolumeNotPositive =
    "\xB1\xBE\xB4\xCE\xD4\xCB\xD0\xD0\xC1\xBF\xD7\xD6\xB6\xCE\xB1\xD8\xD0\xEB\xB4\xF3\xD3\xDA\xC1\xE3\xA3\xA1";
// "此部门编号与前置单据中部门编号不匹配!": the form's memo holds it; this is its default.
constexpr const char* kDepartmentMismatch =
    "\xB4\xCB\xB2\xBF\xC3\xC5\xB1\xE0\xBA\xC5\xD3\xEB\xC7\xB0\xD6\xC3\xB5\xA5\xBE\xDD\xD6\xD0\xB2\xBF\xC3\xC5\xB1\xE0"
    "\xBA\xC5\xB2\xBB\xC6\xA5\xC5\xE4!";

constexpr const char* kCR = "\r";

// Element 0 of a counted answer is the count; a non-array, an empty array or a blank first element
// counts as 0.
int CountOf(const Variant& counted) {
    if (!counted.IsArray() || counted.ElementCount() == 0) return 0;
    const Variant& n = counted[counted.LowBound(1)];
    return n.IsBlank() ? 0 : n.AsInteger();
}

// Value k of a counted answer (element 0 the count); empty beyond the count.
Variant ValueAt(const Variant& counted, int k) {
    // Both the count and the array bounds limit k: with count 5 but bounds 0..3, ValueAt(v, 4) is
    // empty instead of reading past the array.
    if (k < 1 || k > CountOf(counted) || counted.LowBound(1) + k > counted.HighBound(1)) return {};
    return counted[counted.LowBound(1) + k];
}

std::string ValueText(const Variant& counted, int k) { return VarToStr(ValueAt(counted, k)); }

// The first value of the first row of a SimpleSql answer; false for no rows.
bool FirstRowValue(const Variant& rows, Variant& value) {
    // A SimpleSql answer is an array of rows, each an array of values.
    if (!rows.IsArray() || rows.ElementCount() == 0) return false;
    const Variant row = rows[rows.LowBound(1)];
    if (!row.IsArray() || row.ElementCount() == 0) return false;
    value = row[row.LowBound(1)];
    return true;
}

// The module's answers to the proposal's three questions.
class ModuleSource : public IRunningVolumeSource {
public:
    // Holds references only; it is made on the stack in ComputeRunningVolume and must not outlive
    // the module or the fields.
    ModuleSource(TdmRVMI32& dm, TField& equipment, TField& ruleKey) : dm_(dm), equipment_(equipment), ruleKey_(ruleKey) {}

    std::optional<std::string> NoRunningVolumeFlag() override {
        Variant rows;
        const std::string sql = std::string(" SELECT MC024,MJ005 FROM $$EQTMJ ") + kCR +
                                " LEFT JOIN $$EQTMC ON MJ005 = MC001 " + kCR + " WHERE MJ002 = " +
                                QuotedStr(equipment_.AsString());
        // With no broker the query is not sent, rows stay empty and the answer is nullopt, the
        // same as no row.
        if (dm_.Brokers)
            dm_.Brokers->CallServerProc("SimpleSql", VarArrayOf({sql, "MC024", dm_.Brokers->DatabaseName, "N"}), rows);
        Variant flag;
        if (!FirstRowValue(rows, flag)) return std::nullopt;
        return VarToStr(flag);
    }
    std::optional<std::string> DayCountRule() override {
        Variant values;
        dm_.LookupCodeValues(ruleKey_, "EQTMA", values, Variant(), "01");
        // Nothing found gives nullopt; otherwise the first looked-up value.
        if (CountOf(values) == 0) return std::nullopt;
        return ValueText(values, 1);
    }
    std::string NonWorkingDays(const std::string& from, const std::string& to) override {
        Variant values;
        dm_.LookupCodeValues(ruleKey_, "CMSMP", values, VarArrayOf({"1", from, to}), "51");
        // Gives "" when the lookup finds nothing, since ValueText is empty beyond the count.
        return ValueText(values, 1);
    }

private:
    TdmRVMI32& dm_;
    TField& equipment_;
    TField& ruleKey_;
};

}  // namespace

const TClassInfo& TdmRVMI32::StaticClass() {
    using T = TdmRVMI32;
    // The method names must match the event handler names the resource assigns to the fields.
    static const TClassInfo info = ClassBuilder<T>("TdmRVMI32", &TdmDouble::StaticClass())
                                       .Creatable()
                                       .Resource(res::RVMI32CD)
                                       .Method("cdsMainTK001Validate", &T::cdsMainTK001Validate)
                                       .Method("cdsMainTK002Validate", &T::cdsMainTK002Validate)
                                       .Method("cdsMainTK003Validate", &T::cdsMainTK003Validate)
                                       .Method("cdsMainTK010Validate", &T::cdsMainTK010Validate)
                                       .Method("DateTimeFieldGetText", &T::DateTimeFieldGetText)
                                       .Method("DateTimeFieldValidate", &T::DateTimeFieldValidate)
                                       .Method("DateTimeSetText", &T::DateTimeSetText)
                                       .Method("PostDateTimeField", &T::PostDateTimeField)
                                       .Method("cdsBody1TL004Validate", &T::cdsBody1TL004Validate)
                                       .Method("cdsBody1TL006C1Validate", &T::cdsBody1TL006C1Validate)
                                       .Method("cdsBody1TL006C2Validate", &T::cdsBody1TL006C2Validate)
                                       .Method("cdsBody1TL007C1Validate", &T::cdsBody1TL007C1Validate)
                                       .Method("cdsBody1TL007C2Validate", &T::cdsBody1TL007C2Validate)
                                       .Method("cdsBody1TL008Validate", &T::cdsBody1TL008Validate)
                                       .Method("cdsBody1TL009Validate", &T::cdsBody1TL009Validate)
                                       .Method("cdsBody1TL012Validate", &T::cdsBody1TL012Validate)
                                       .Method("cdsBody1TL021Validate", &T::cdsBody1TL021Validate)
                                       .Method("cdsBody1TL022Validate", &T::cdsBody1TL022Validate)
                                       .Method("cdsBody1TL023Validate", &T::cdsBody1TL023Validate)
                                       .Method("cdsBody1TL027Validate", &T::cdsBody1TL027Validate)
                                       .Method("cdsBody1TL028Validate", &T::cdsBody1TL028Validate)
                                       .Method("cdsBody1TL029Validate", &T::cdsBody1TL029Validate)
                                       .Method("cdsBody1TL030Validate", &T::cdsBody1TL030Validate)
                                       .Method("cdsBody1BeforePost", &T::cdsBody1BeforePost)
                                       .Build();
    return info;
}

// Clock can be replaced; LocalDate, LocalTime, the period check and the milliseconds of typed
// times all read it.
TdmRVMI32::TdmRVMI32(TComponent* owner) : TdmDouble(owner), Clock([] { return Now(); }) {}

TdmRVMI32::~TdmRVMI32() = default;

void TdmRVMI32::AfterConstruction() {
    TdmDouble::AfterConstruction();
    // The grid edits these fields with the form's combo boxes of the same names.
    cdsMain->ControlType = {"TK008;CustomEdit;cboTK008G", "TK004;CustomEdit;cboTK004G"};
    cdsBody1->ControlType = {"TL004;CustomEdit;cboTL004G", "TL006C1;CustomEdit;cboTL006C1G",
                             "TL007C1;CustomEdit;cboTL007C1G", "TL012;CustomEdit;cboTL012G",
                             "TL013;CustomEdit;cboTL013G", "TL021;CustomEdit;cboTL021G",
                             "TL027;CustomEdit;cboTL027G"};
}

const std::vector<std::string>& TdmRVMI32::ApprovalCodeItems() {
    // Each item is a code, a colon, its display text, a tab and the code again.
    static const std::vector<std::string> items = {
        "Y:\xD2\xD1\xC9\xF3\xBA\xCB\tY",          // 已审核
        "N:\xCE\xB4\xC9\xF3\xBA\xCB\tN",          // 未审核
        "V:\xD7\xF7\xB7\xCF\tV",                  // 作废
        "U:\xC9\xF3\xBA\xCB\xCA\xA7\xB0\xDC\tU",  // 审核失败
    };
    return items;
}

const std::vector<std::string>& TdmRVMI32::SignStatusItems() {
    static const std::vector<std::string> items = {
        "0:\xB4\xFD\xB4\xA6\xC0\xED\t0",                      // 待处理
        "S:\xB4\xAB\xCB\xCD\xD6\xD0\tS",                      // 传送中
        "1:\xC7\xA9\xBA\xCB\xD6\xD0\t1",                      // 签核中
        "2:\xCD\xCB\xBC\xFE\t2",                              // 退件
        "3:\xD2\xD1\xBA\xCB\xD7\xBC\t3",                      // 已核准
        "4:\xB3\xB7\xCF\xFA\xC9\xF3\xBA\xCB\xD6\xD0\t4",      // 撤销审核中
        "5:\xD7\xF7\xB7\xCF\xD6\xD0\t5",                      // 作废中
        "6:\xC8\xA1\xCF\xFB\xD7\xF7\xB7\xCF\xD6\xD0\t6",      // 取消作废中
        "N:\xB2\xBB\xD4\xCB\xD0\xD0\xB5\xE7\xD7\xD3\xC7\xA9\xBA\xCB\tN",  // 不运行电子签核
    };
    return items;
}

// --- helpers -----------------------------------------------------------------------------------

TField& TdmRVMI32::Head(const char* name) const { return cdsMain->FieldByName(name); }
TField& TdmRVMI32::Line(const char* name) const { return cdsBody1->FieldByName(name); }

// Eight digits yyyymmdd, the form the date fields and their string comparisons rely on.
std::string TdmRVMI32::LocalDate() const { return FormatDateTime("yyyymmdd", Clock()); }
// Nine digits: hours, minutes, seconds and milliseconds; joined to an eight-digit date it makes a
// seventeen-character cut-off value.
std::string TdmRVMI32::LocalTime() const { return FormatDateTime("hhnnsszzz", Clock()); }

// The GB constants pass through the form's ToDisplay before being shown.
std::string TdmRVMI32::DisplayText(const char* text) const { return VarToStr(Form().ToDisplay(Variant(text))); }

std::string TdmRVMI32::DepartmentMismatchText() const {
    // The first line of the owner's "mo1" memo takes precedence; without that component, its Lines
    // property or any line, the built-in text is used.
    TComponent* memo = Owner() ? Owner()->FindComponent("mo1") : nullptr;
    if (memo && IsPublishedProp(memo, "Lines"))
        if (auto* lines = dynamic_cast<TStrings*>(GetObjectProp(memo, "Lines")); lines && lines->Count() > 0)
            return lines->Strings(0);
    return kDepartmentMismatch;
}

// Every refusal here ends in Abort; the coded message is shown only when a broker exists, and
// focus moves only when a field is given.
void TdmRVMI32::Refuse(const std::string& code, const std::vector<FormatArg>& args, TField* focus) {
    if (Brokers) Brokers->ShowCodedMessage("E", code, args);
    if (focus) focus->FocusControl();
    Abort();
}

// --- new records -------------------------------------------------------------------------------

void TdmRVMI32::SetNewRecordDefaults() {
    // The base defaults come first and these override them; EntryChecks is turned on for each new
    // document.
    TdmDouble::SetNewRecordDefaults();
    SetFieldValue(&Head("TK003"), LocalDate());
    SetFieldValue(&Head("TK004"), "N");
    SetFieldValue(&Head("TK006"), "0");
    SetFieldValue(&Head("TK007"), "0");
    EntryChecks = true;
}

void TdmRVMI32::SetBodyDefaults() {
    TdmDouble::SetBodyDefaults();
    SetFieldValue(&Line("TL007C1"), LocalDate());
    SetFieldValue(&Line("TL007C2"), LocalTime());
    // Each new line starts with the header's TK004 code in TL014.
    SetFieldValue(&Line("TL014"), Head("TK004").AsString());
}

// --- header ------------------------------------------------------------------------------------

void TdmRVMI32::cdsMainTK001Validate(TField& sender) {
    // Clearing the type clears its description and the number, which belongs to the type.
    if (sender.AsString().empty()) {
        SetFieldValue(&Head("TK001C"), "");
        SetFieldValue(&Head("TK002"), "");
        return;
    }
    Variant type;
    if (!LookupCodeValues(sender, "CMSMQ", type,
                          VarArrayOf({sender.AsString(), "M5", Brokers ? Brokers->UserID : std::string()}), "01"))
        ShowMessageAndAbort("100007", "E");
    if (CountOf(type) == 0) return;
    SetFieldValue(&Head("TK001C"), ValueText(type, 1));
    // Auto numbering is on unless value 3 of the type is "4".
    SetAutoNumber(ValueText(type, 3) != "4");
    if (IsAutoNumber) {
        TField& date = Head("TK003");
        // The date is filled only when empty and the current yyyymm is not below
        // SysValue("sys011"), compared as six-digit strings.
        if (date.AsString().empty() && FormatDateTime("yyyymm", Clock()) >= SysValue("sys011"))
            SetFieldValue(&date, LocalDate());
        SetFieldValue(&Head("TK002"), Form().AssignDocumentNumber());
        date.FocusControl();
    }
    Form().SetAutoConfirm(ValueText(type, 11) == "Y");
    Form().SetPrintAfterSave(ValueText(type, 12) == "Y");
    const bool needsSign = CheckCodeAndFill(
        sender, "ADMMQ", "N", VarArrayOf({Brokers ? Brokers->ProgramID : std::string(), sender.AsString()}), "", "02");
    // "0" and "N" are codes from SignStatusItems.
    SetFieldValue(&Head("TK008"), needsSign ? "0" : "N");
}

void TdmRVMI32::cdsMainTK002Validate(TField& sender) { CheckDuplicate(sender, "EQTTK", "E", "TK001,TK002", "01"); }

void TdmRVMI32::cdsMainTK003Validate(TField& sender) {
    DateFieldValidate(sender);
    // A new date may put the lines' readings under approved ones: say so for each equipment; a
    // date the user does not confirm is not taken.
    if (cdsBody1->Active() && cdsBody1->RecordCount() > 0) {
        // A cloned cursor walks the lines, so cdsBody1's current record and edit state are left
        // alone.
        TClientDataSet lines("cdsBackDated");
        lines.CloneCursor(*cdsBody1, true);
        for (lines.First(); !lines.Eof(); lines.Next()) WarnBackDated(lines.FieldByName("TL004").AsString());
    }
    // TK011 copies TK003, and only when the checks above did not abort.
    SetFieldValue(&Head("TK011"), sender.AsString());
}

// Shared by TK010 and TL012: the name field lives in the same dataset as the code, empty codes
// clear it, and unknown codes clear it and abort with warning 000004 naming the field.
void TdmRVMI32::ValidatePerson(TField& sender, const char* nameField) {
    TField& name = sender.DataSet()->FieldByName(nameField);
    if (sender.AsString().empty()) {
        SetFieldValue(&name, "");
        return;
    }
    if (CheckCodeAndFill(sender, "CMSMV", "N", Variant(), nameField, "01")) return;
    SetFieldValue(&name, "");
    ShowMessageAndAbort("000004", "W", {sender.DisplayLabel()});
}

void TdmRVMI32::cdsMainTK010Validate(TField& sender) { ValidatePerson(sender, "TK010C"); }

// --- time of day -------------------------------------------------------------------------------

void TdmRVMI32::DateTimeFieldGetText(TField& sender, std::string& text, bool) {
    // Null shows as empty; otherwise the stored digits are laid out by the parts that the field's
    // EditMask asks for.
    text = sender.IsNull() ? std::string() : TimeOfDayText(sender.AsString(), TimeOfDayParts(sender.EditMask));
}

void TdmRVMI32::DateTimeSetText(TField& sender, const std::string& text) {
    // The current milliseconds from Clock go to TimeOfDayFromText along with the typed text.
    sender.SetAsString(TimeOfDayFromText(text, FormatDateTime("zzz", Clock())));
}

void TdmRVMI32::DateTimeFieldValidate(TField& sender) {
    if (!IsValidTimeOfDay(sender.AsString())) Refuse("000032", {std::string(kBadTime)}, &sender);
}

void TdmRVMI32::PostDateTimeField(TField& date, TField& time, TField& target) {
    // An eight-digit date plus a nine-digit time gives the seventeen-character value; when either
    // is empty the target keeps its old value.
    if (!date.AsString().empty() && !time.AsString().empty()) SetFieldValue(&target, date.AsString() + time.AsString());
}

// --- body: equipment and the proposal -----------------------------------------------------------

void TdmRVMI32::ComputeRunningVolume(const Variant& equipment, const std::string& baseDate, TField& ruleKey) {
    // Sets EntryChecks back to true on every exit, including when ProposeRunningVolume throws; it
    // does not restore the earlier value.
    struct Restore {
        bool& flag;
        ~Restore() { flag = true; }
    } restore{EntryChecks};
    // While it is off, cdsBody1TL008Validate does not refuse a written volume of 0 or less.
    EntryChecks = false;
    ModuleSource source(*this, Line("TL004"), ruleKey);
    const auto text = ProposeRunningVolume({baseDate, Line("TL007C1").AsString(), ValueAt(equipment, 13)}, source);
    // No proposal leaves TL008 as it was.
    if (text) SetFieldValue(&Line("TL008"), *text);
}

void TdmRVMI32::cdsBody1TL004Validate(TField& sender) {
    if (sender.AsString().empty()) {
        // Clearing the equipment clears the start reading fields, puts 0 in TL009 and clears
        // TL011.
        for (const char* name : {"TL005", "TL006", "TL006C1", "TL006C2"}) SetFieldValue(&Line(name), "");
        SetFieldValue(&Line("TL009"), "0");
        SetFieldValue(&Line("TL011"), "");
        return;
    }
    // Focus moves first, so refusals below that name no field still leave the equipment box
    // focused.
    sender.FocusControl();
    Variant equipment;
    if (!LookupCodeValues(sender, "EQTMJ", equipment, Variant(), "02"))
        ShowMessageAndAbort("000001", "E", {sender.DisplayLabel()});
    // All refusals run before any line field is filled, so a refused equipment leaves the line's
    // earlier values.
    const bool found = CountOf(equipment) > 0;
    if (found && ValueText(equipment, 14).empty()) Refuse("000032", {DisplayText(kNoUnit)});
    if (IsDuplicateInBody(sender, "TL004")) Refuse("100100", {sender.DisplayLabel()}, &sender);
    Variant other;
    if (LookupCodeValues(sender, "EQTTL", other,
                         VarArrayOf({sender.AsString(), Line("TL001").AsString(), Line("TL002").AsString(),
                                     Line("TL003").AsString()}),
                         "02"))
        Refuse("000032", {DisplayText(kOtherOpenReading)}, &sender);
    // An equipment the lookup does not find passes the checks but fills nothing.
    if (!found) return;
    WarnBackDated(sender.AsString());
    SetFieldValue(&Line("TL005"), ValueText(equipment, 1));
    const std::string last = ValueText(equipment, 16);
    std::string baseDate;
    if (!last.empty()) {
        SetFieldValue(&Line("TL006"), last);
        // Value 16 is split as the 17-character cut-off: characters 1 to 8 are the date, the rest
        // the time.
        SetFieldValue(&Line("TL006C1"), Copy(last, 1, 8));
        SetFieldValue(&Line("TL006C2"), Copy(last, 9, 17));
        baseDate = Line("TL006C1").AsString();
    } else {
        for (const char* name : {"TL006", "TL006C1", "TL006C2"}) SetFieldValue(&Line(name), "");
    }
    SetFieldValue(&Line("TL009"), ValueText(equipment, 15));
    SetFieldValue(&Line("TL011"), ValueText(equipment, 14));
    // A meter change marked for the previous equipment does not carry over to this one.
    if (!Line("TL028").AsString().empty()) SetFieldValue(&Line("TL028"), "");
    // The new equipment's previous cut-off date is the base for the proposal.
    ComputeRunningVolume(equipment, baseDate, sender);
}

// --- body: cut-off dates and times ----------------------------------------------------------------

void TdmRVMI32::cdsBody1TL006C1Validate(TField& sender) {
    DateFieldValidate(sender);
    // Each part recomposes TL006 only once both date and time hold a value.
    PostDateTimeField(sender, Line("TL006C2"), Line("TL006"));
}

void TdmRVMI32::cdsBody1TL006C2Validate(TField& sender) {
    DateTimeFieldValidate(sender);
    PostDateTimeField(Line("TL006C1"), sender, Line("TL006"));
}

void TdmRVMI32::cdsBody1TL007C1Validate(TField& sender) {
    DateFieldValidate(sender);
    TField& time = Line("TL007C2");
    const std::string current = sender.AsString();
    // An empty date clears and locks the time and clears TL007; the handler still goes on with the
    // proposal.
    if (current.empty()) {
        SetFieldValue(&time, "");
        time.SetReadOnly(true);
        SetFieldValue(&Line("TL007"), "");
    }
    const std::string previous = Line("TL006C1").AsString();
    // The same day is allowed here; the time handler decides within a day.
    if (!previous.empty() && !current.empty() && current < previous) Refuse("000032", {DisplayText(kCutOffOrder)});
    Variant equipment;
    LookupCodeValues(Line("TL004"), "EQTMJ", equipment, Variant(), "02");
    // The base date comes from the equipment's stored cut-off (value 16), not from the line's
    // TL006C1.
    if (CountOf(equipment) > 0) ComputeRunningVolume(equipment, Copy(ValueText(equipment, 16), 1, 8), sender);
    if (!current.empty()) {
        time.SetReadOnly(false);
        // The time is reset to now after the checks, so a refused date leaves the time as it was.
        SetFieldValue(&time, LocalTime());
    }
    PostDateTimeField(sender, time, Line("TL007"));
}

void TdmRVMI32::cdsBody1TL007C2Validate(TField& sender) {
    DateTimeFieldValidate(sender);
    const std::string previousTime = Trim(Line("TL006C2").AsString());
    const std::string currentTime = Trim(sender.AsString());
    // Nine-digit times compare as strings in time order: "083000000" < "101500000"; the check
    // applies only when both cut-offs fall on the same day.
    if (!previousTime.empty() && !currentTime.empty() &&
        Trim(Line("TL006C1").AsString()) == Trim(Line("TL007C1").AsString()) && currentTime < previousTime)
        Refuse("000032", {DisplayText(kCutOffOrder)});
    PostDateTimeField(Line("TL007C1"), sender, Line("TL007"));
}

// --- body: volumes --------------------------------------------------------------------------------

void TdmRVMI32::cdsBody1TL008Validate(TField& sender) {
    const double volume = sender.AsFloat();
    // With checks on, 0 and below are refused; with them off, a negative volume is ignored but 0
    // is summed.
    if (EntryChecks && volume <= 0) Refuse("100455", {std::string()});
    if (!EntryChecks && volume < 0) return;
    // TL009 99900 and volume 250 give 100150 here; with a rollover at range 100000, UpdateMeterEnd
    // then writes 150.
    SetFieldValue(&Line("TL010"), FloatToStr(Line("TL009").AsFloat() + volume));
    UpdateMeterEnd();
}

void TdmRVMI32::cdsBody1TL009Validate(TField& sender) {
    SetFieldValue(&Line("TL010"), FloatToStr(sender.AsFloat() + Line("TL008").AsFloat()));
    UpdateMeterEnd();
}

// --- body: meter rollover and replacement ----------------------------------------------------------

bool TdmRVMI32::UpdateMeterEnd() {
    // No change returns true and leaves TL010 as the caller set it, usually the plain sum.
    const MeterEvent event = MeterEventOf(Trim(Line("TL028").AsString()));
    if (event == MeterEvent::None) return true;
    // Fields in order: event, range, oldFinal from TL029, newStart from TL030; the range is filled
    // below for a rollover only.
    MeterChange change{event, 0, Line("TL029").AsFloat(), Line("TL030").AsFloat()};
    if (event == MeterEvent::Rollover) {
        Variant equipment;
        LookupCodeValues(Line("TL004"), "EQTMJ", equipment, Variant(), "02");
        // Value 17 of the equipment is the meter range; blank counts as 0, which MeterAfter
        // refuses for a rollover.
        const Variant range = ValueAt(equipment, 17);
        change.range = range.IsBlank() ? 0 : range.AsDouble();
    }
    // A replacement with TL009 1000, TL008 60, TL029 1020 and TL030 5 gives 5 + (60 - 20) = 45.
    const auto end = MeterAfter(Line("TL009").AsFloat(), Line("TL008").AsFloat(), change);
    // A change that does not fit yet (its readings still being typed) leaves the plain sum; the
    // line's post refuses it.
    if (!end) return false;
    SetFieldValue(&Line("TL010"), FloatToStr(*end));
    return true;
}

void TdmRVMI32::cdsBody1TL028Validate(TField& sender) {
    const std::string code = Trim(sender.AsString());
    // Codes other than "", "1" and "2" are refused with the line's TL003 in the message; "3" is
    // refused here.
    if (!code.empty() && code != "1" && code != "2") Refuse("100463", {Line("TL003").AsString()}, &sender);
    if (code == "1") {
        Variant equipment;
        LookupCodeValues(Line("TL004"), "EQTMJ", equipment, Variant(), "02");
        const Variant range = ValueAt(equipment, 17);
        // A rollover needs a positive range on the equipment before it can be chosen.
        if (range.IsBlank() || range.AsDouble() <= 0) Refuse("100462", {Line("TL004").AsString()}, &sender);
    }
    // Readings are kept only for a replacement; any other code zeroes them.
    if (code != "2") {
        SetFieldValue(&Line("TL029"), "0");
        SetFieldValue(&Line("TL030"), "0");
    }
    // The plain sum is written first, so a change that does not fit leaves the sum rather than an
    // earlier adjusted end.
    SetFieldValue(&Line("TL010"), FloatToStr(Line("TL009").AsFloat() + Line("TL008").AsFloat()));
    UpdateMeterEnd();
}

void TdmRVMI32::cdsBody1TL029Validate(TField&) {
    // Starts again from the plain sum, for the same reason as the change code's handler.
    SetFieldValue(&Line("TL010"), FloatToStr(Line("TL009").AsFloat() + Line("TL008").AsFloat()));
    UpdateMeterEnd();
}

void TdmRVMI32::cdsBody1TL030Validate(TField& sender) { cdsBody1TL029Validate(sender); }

// --- back-dated readings ----------------------------------------------------------------------------

std::vector<std::string> TdmRVMI32::LaterApprovedDocuments(const std::string& equipment, const std::string& date) {
    std::vector<std::string> out;
    // No equipment, a date not eight characters long or no broker gives an empty list without a
    // query.
    if (equipment.empty() || date.size() != 8 || !Brokers) return out;
    // TL007 begins with its date: above the date and the day's last time is a later day.
    const std::string sql = std::string(" SELECT DISTINCT TL001, TL002 FROM $$EQTTL ") + kCR + " WHERE TL004 = " +
                            QuotedStr(equipment) + " AND TL014 = 'Y' AND TL007 > " + QuotedStr(date + "999999999") +
                            kCR + " AND NOT (TL001 = " + QuotedStr(Head("TK001").AsString()) +
                            " AND TL002 = " + QuotedStr(Head("TK002").AsString()) + ")" + kCR +
                            " ORDER BY TL001, TL002 ";
    Variant rows;
    Brokers->CallServerProc("SimpleSql", VarArrayOf({sql, "TL001,TL002", Brokers->DatabaseName, "N"}), rows);
    if (!rows.IsArray()) return out;
    for (int i = rows.LowBound(1); i <= rows.HighBound(1); ++i) {
        const Variant row = rows[i];
        if (row.IsArray() && row.ElementCount() >= 2)
            out.push_back(TrimRight(VarToStr(row[row.LowBound(1)])) + "-" + TrimRight(VarToStr(row[row.LowBound(1) + 1])));
    }
    return out;
}

void TdmRVMI32::WarnBackDated(const std::string& equipment) {
    // Measured against the header date TK003.
    const std::vector<std::string> later = LaterApprovedDocuments(equipment, Head("TK003").AsString());
    if (later.empty() || !Brokers) return;
    std::string names;
    for (const std::string& d : later) names += (names.empty() ? "" : ", ") + d;
    // The documents are listed joined by ", " in warning 100461, after the equipment.
    ShowMessageAndAbort("100461", "W", {equipment, names});
}

void TdmRVMI32::cdsBody1TL012Validate(TField& sender) { ValidatePerson(sender, "TL012C"); }

// --- body: preceding document and department -------------------------------------------------------

void TdmRVMI32::cdsBody1TL021Validate(TField& sender) {
    // The number belongs to the type, so any type change clears it.
    SetFieldValue(&Line("TL022"), "");
    if (sender.AsString().empty()) return;
    if (!CheckCodeAndFill(sender, "CMSMQ", "N", VarArrayOf({sender.AsString(), "58", "59", "34"}), "", "22"))
        ShowMessageAndAbort("100007", "E");
}

void TdmRVMI32::cdsBody1TL022Validate(TField&) {
    // A new preceding document clears its dependent fields and checks the department again against
    // that document.
    for (const char* name : {"TL023", "TL024", "TL025", "TL026"}) SetFieldValue(&Line(name), "");
    TField& department = Line("TL027");
    if (!department.AsString().empty()) cdsBody1TL027Validate(department);
}

void TdmRVMI32::cdsBody1TL023Validate(TField& sender) {
    if (sender.AsString().empty()) return;
    const Variant keys = VarArrayOf({Line("TL021").AsString(), Line("TL022").AsString(), sender.AsString()});
    // The three tables are tried in order; the first match fills TL024 to TL026 and ends the
    // handler.
    for (auto [table, number] : {std::pair{"MOCTG", "07"}, std::pair{"MOCTI", "11"}, std::pair{"PURTH", "17"}})
        if (CheckCodeAndFill(sender, table, "N", keys, "TL024,TL025,TL026", number)) return;
    // No match clears the entry and aborts with error 100061.
    SetFieldValue(&sender, "");
    ShowMessageAndAbort("100061", "E");
}

void TdmRVMI32::cdsBody1TL027Validate(TField& sender) {
    const std::string department = sender.AsString();
    if (department.empty()) return;
    CheckCodeAndFill(sender, "CMSME", "E", Variant(), "", "01");
    const std::string type = Line("TL021").AsString(), number = Line("TL022").AsString();
    // Without both type and number, or without a broker, only the code check above runs.
    if (type.empty() || number.empty() || !Brokers) return;
    const std::string t = QuotedStr(type), n = QuotedStr(number);
    const std::vector<std::string> pieces = {
        " SELECT TF016 AS DEPARTMENT FROM $$MOCTF ", " WHERE TF001 = " + t, " AND TF002 = " + n,
        " AND TF006 = 'Y' ", " UNION ",
        " SELECT TH038 AS DEPARTMENT FROM $$MOCTH ", " WHERE TH001 = " + t, " AND TH002 = " + n,
        " AND TH023 = 'Y' ", " UNION ",
        " SELECT TG049 AS DEPARTMENT FROM $$PURTG ", " WHERE TG001 = " + t, " AND TG002 = " + n,
        " AND TG013 = 'Y' "};
    std::string sql;
    // Pieces are joined with CR between them, so each clause is on its own line of the query.
    for (const std::string& p : pieces) sql += (sql.empty() ? "" : kCR) + p;
    Variant rows;
    Brokers->CallServerProc("SimpleSql", VarArrayOf({sql, "DEPARTMENT", Brokers->DatabaseName, "N"}), rows);
    Variant expected;
    // No row means no department to compare and the entry stands; otherwise the first row of the
    // UNION must match.
    if (FirstRowValue(rows, expected) && department != VarToStr(expected))
        Refuse("000032", {DepartmentMismatchText()});
}

// --- body post ------------------------------------------------------------------------------------

void TdmRVMI32::cdsBody1BeforePost(TDataSet& dataSet) {
    // Base checks first; these run for each post, whatever EntryChecks holds.
    TdmDouble::cdsBody1BeforePost(dataSet);
    TField& equipment = Line("TL004");
    if (IsDuplicateInBody(equipment, "TL004")) Refuse("100100", {equipment.DisplayLabel()});
    // Unlike the volume's handler, a volume of 0 or less is refused here whatever EntryChecks
    // holds.
    if (Line("TL008").AsFloat() <= 0) Refuse("000032", {DisplayText(kVolumeNotPositive)});
    // UpdateMeterEnd both recomputes TL010 and decides; a change that does not fit refuses the
    // post with focus on the volume.
    if (MeterEventOf(Trim(Line("TL028").AsString())) != MeterEvent::None && !UpdateMeterEnd())
        Refuse("100463", {Line("TL003").AsString()}, &Line("TL008"));
}

}  // namespace tv
