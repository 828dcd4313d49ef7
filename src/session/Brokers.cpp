/*
 * Lets a program form reach the host object and the validator, look-up and counter services that
 * the host hands out. ConnectServices fetches the services chosen in ServiceMask and then loads
 * the program's description. After that, the check, query, look-up, counter and run calls forward
 * to the matching service, and most of them return a default (false, "", kUnknownSeq or an
 * untouched result) when their service is not an object. The owning form, reached through
 * IBrokerOwner, supplies the window handle, code page, conversion mode, user rights and look-up
 * mode. Coded messages go through a replaceable process-wide handler.
 */
#include "session/Brokers.h"

#include <unistd.h>

#include <algorithm>
#include <exception>

#include "language/CodeTable.h"
#include "platform/automation/Automation.h"
#include "platform/component/ClassBuilder.h"
#include "platform/data/DataSet.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"
#include "runtime/LibSys.h"

namespace tv {

namespace {

constexpr const char* kLogSource = "Class Brokers";

// Texts of the host's answers -1 to -7 when it cannot start a program (GB).
constexpr const char* kRunErrors[] = {
    "[%s]\xD7\xF7\xD2\xB5\xB3\xCC\xD0\xF2\xCE\xC4\xB5\xB5\xB2\xBB\xB4\xE6\xD4\xDA!",  // "[%s]作业程序文档不存在!"
    "[%s]\xD7\xF7\xD2\xB5\xB3\xCC\xD0\xF2\xCE\xC4\xB5\xB5\xD7\xB0\xC8\xEB\xCA\xA7\xB0\xDC!",  // "[%s]作业程序文档装入失败!"
    // "[%s]作业程序启动时无法录入公用元件!"
    "[%s]\xD7\xF7\xD2\xB5\xB3\xCC\xD0\xF2\xC6\xF4\xB6\xAF\xCA\xB1\xCE\xDE\xB7\xA8\xC2\xBC\xC8\xEB\xB9\xAB\xD3\xC3\xD4\xAA"
    "\xBC\xFE!",
    // "[%s]作业程序启动时取作业权限错误!"
    "[%s]\xD7\xF7\xD2\xB5\xB3\xCC\xD0\xF2\xC6\xF4\xB6\xAF\xCA\xB1\xC8\xA1\xD7\xF7\xD2\xB5\xC8\xA8\xCF\xDE\xB4\xED\xCE\xF3!",
    "[%s]\xD7\xF7\xD2\xB5\xB3\xCC\xD0\xF2\xCE\xDE\xD4\xCB\xD0\xD0\xD7\xF7\xD2\xB5\xC8\xA8\xCF\xDE!",  // "[%s]作业程序无运行作业权限!"
    "[%s]\xD7\xF7\xD2\xB5\xB3\xCC\xD0\xF2\xC6\xF0\xCA\xBC\xBB\xAF\xB4\xED\xCE\xF3!",  // "[%s]作业程序起始化错误!"
    // "[%s]作业程序发生不可预知的错误!"
    "[%s]\xD7\xF7\xD2\xB5\xB3\xCC\xD0\xF2\xB7\xA2\xC9\xFA\xB2\xBB\xBF\xC9\xD4\xA4\xD6\xAA\xB5\xC4\xB4\xED\xCE\xF3!",
};
// Argument of the coded message shown when the calculator call fails; it is passed through the
// owner's ToDisplayText when there is an owner.
constexpr const char* kUpdateLookupClient = "\xC7\xEB\xB8\xFC\xD0\xC2LookupWinC.dll";  // "请更新LookupWinC.dll"
// HasCharacter looks for this two-byte sequence in ProgramText5; finding it makes SendToSignFlow
// send SP8 instead of SP7.
constexpr const char* kSectionSign = "\xA1\xEC";  // "§" in GB

// A function-local static, so the slot exists on first use; SetCodedMessageHandler and
// ShowCodedMessage share this one slot.
CodedMessageHandler& Handler() {
    static CodedMessageHandler handler;
    return handler;
}

// Used when no handler is installed. It shows nothing and only logs the catalogue text, with kind
// "T" looked up under "E". It returns 1, the OK answer.
int DefaultMessage(TBrokers& broker, const std::string& kind, const std::string& code,
                   const std::vector<FormatArg>& args, bool, int) {
    std::string text = broker.GetHostMessage(kind == "T" ? "E" : kind, code);
    try {
        // For example, catalogue text "%s missing" with args {"A1"} gives "A1 missing " with the
        // added space.
        text = Format(text + " ", args);
    } catch (const std::exception&) {
        // The log keeps the bare catalogue text when the arguments do not fit it.
    }
    WriteAlertLog(kLogSource, kind + ";" + code + " " + text, "D");
    return 1;  // OK
}

// Writes the bell only when stderr is a terminal, so redirected output gets no BEL bytes; the
// write's result is discarded.
void Beep() {
    if (::isatty(STDERR_FILENO)) (void)!::write(STDERR_FILENO, "\a", 1);
}

// Element i of a one-dimensional array counted from its low bound; "" beyond its end.
std::string Element(const Variant& array, int i) {
    // For example, with low bound 1 and high bound 3, i = 0 reads element 1, while i = 3 gives
    // index 4 and so returns "".
    const int index = array.LowBound(1) + i;
    return index <= array.HighBound(1) ? VarToStr(array.GetElement({index})) : std::string();
}

Variant ElementAt(const Variant& array, int i) { return array.GetElement({array.LowBound(1) + i}); }

// Whether a GB text holds the two-byte character, found on character boundaries only (a
// trail byte followed by a lead byte can spell the same two bytes).
bool HasCharacter(std::string_view text, std::string_view pair) {
    // Steps one whole character at a time, so a trail byte is never taken as the start of a pair.
    // A lead byte in the last position counts as one single byte.
    for (std::size_t i = 0; i < text.size();) {
        const bool lead = IsLeadByte(static_cast<unsigned char>(text[i]), CP_GB) && i + 1 < text.size();
        if (lead && text.substr(i, 2) == pair) return true;
        i += lead ? 2 : 1;
    }
    return false;
}

// A text placed inside a link's address or its caption cannot end the attribute or the tag.
std::string LinkAddressPart(std::string_view text) {
    // For example, a"b<c> becomes a%22b%3Cc%3E; '&' passes through unchanged.
    std::string out;
    for (char c : text) {
        if (c == '"') out += "%22";
        else if (c == '<') out += "%3C";
        else if (c == '>') out += "%3E";
        else out += c;
    }
    return out;
}

std::string LinkCaption(std::string_view text) {
    // For example, R&D <1> becomes R&amp;D &lt;1&gt;. Quotes pass through, since the caption is
    // element text and not an attribute.
    std::string out;
    for (char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else out += c;
    }
    return out;
}

}  // namespace

CodedMessageHandler SetCodedMessageHandler(CodedMessageHandler handler) {
    // Moves the current handler out before storing the new one, so the caller can restore it
    // later; an empty handler sends messages back to DefaultMessage.
    CodedMessageHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

const TClassInfo& TBrokers::StaticClass() {
    static const TClassInfo info = ClassBuilder<TBrokers>("TBrokers", &TComponent::StaticClass()).Creatable().Build();
    return info;
}

TBrokers::TBrokers(TComponent* owner) : TComponent(owner) {}

// Releases the services before HostObject, which handed them out in ConnectServices.
TBrokers::~TBrokers() {
    CounterService.Clear();
    ValidatorService.Clear();
    LookupService.Clear();
    HostObject.Clear();
}

// Null when the owner is missing or is not an IBrokerOwner; every owner-dependent call below then
// falls back to a default.
IBrokerOwner* TBrokers::OwnerForm() const { return dynamic_cast<IBrokerOwner*>(Owner()); }

std::uintptr_t TBrokers::OwnerHandle() const {
    const IBrokerOwner* owner = OwnerForm();
    return owner ? owner->BrokerWindowHandle() : 0;
}

std::string TBrokers::UICodePage() const {
    const IBrokerOwner* owner = OwnerForm();
    // "936" with no owner, so LoadProgramInfo and LookupProgramName then pick the default name
    // column.
    return owner ? owner->UICodePage() : std::string("936");
}

std::string TBrokers::MessageText(const std::string& text) const {
    const IBrokerOwner* owner = OwnerForm();
    const int mode = owner ? owner->UIConvertMode() : 0;
    if (mode == 1) return TableBIG5ToGB(text);
    if (mode == 2) return TableGBToBIG5(text);
    return text;
}

// --- services and descriptions -------------------------------------------------------------

bool TBrokers::ConnectServices() {
    try {
        // Without a host nothing is fetched and LoadProgramInfo does not run.
        if (!HostObject.IsObject()) return false;
        // A service is fetched only when its bit is set in ServiceMask and it is not already an
        // object, so a repeated call reuses the existing services.
        if ((ServiceMask & kServiceValidator) && !ValidatorService.IsObject())
            ValidatorService = HostObject.Call("Com_Validator");
        if ((ServiceMask & kServiceLookup) && !LookupService.IsObject()) LookupService = HostObject.Call("Com_F2Window");
        if ((ServiceMask & kServiceCounter) && !CounterService.IsObject())
            CounterService = HostObject.Call("Com_Counter");
        // Needs the validator: without it CheckValue fails and only ProgramName is cleared.
        LoadProgramInfo();
        return true;
    } catch (const std::exception& e) {
        // A failure is logged and signalled with three bells; services fetched before the failure
        // stay set.
        WriteAlertLog(kLogSource, std::string("ConnectServices: ") + e.what(), "D");
        for (int i = 0; i < 3; ++i) Beep();
        return false;
    }
}

void TBrokers::LoadProgramInfo() {
    // Cleared first so a failed lookup leaves no stale name; the other description fields keep
    // their earlier values.
    ProgramName.clear();
    Variant info;
    if (!CheckValue("ADMMB", "06", VarArrayOf({ProgramID, DatabaseName}), info)) return;
    if (!info.IsArray() || info.DimCount() != 1 || info.ElementCount() == 0) return;
    ProgramName = Element(info, 0);
    // With a "437" interface, element 9 (when present) replaces element 0, much as
    // LookupProgramName uses column MB011.
    if (UICodePage() == "437" && info.ElementCount() > 9) ProgramName = Element(info, 9);
    ReportProgram = Element(info, 1);
    LinkProgram1 = Element(info, 2);
    LinkProgram2 = Element(info, 3);
    ProgramText4 = Element(info, 4);
    ProgramText5 = Element(info, 5);
    ProgramText6 = Element(info, 6);
    ProgramFlag = Element(info, 7) == "Y";
    const std::string flow = Element(info, 8);
    FlowKind = flow == "W" ? 1 : flow == "E" ? 2 : flow == "Z" ? 3 : 0;
}

bool TBrokers::LoadSystemValues() {
    if (CounterService.IsEmpty()) return false;
    // The answer has two rows, names over values, with the columns matched: names {CUR, TAX} over
    // values {NT, 5} store CUR=NT and TAX=5.
    const Variant values = CounterService.Call("GetSysInfo", {CompanyID});
    if (!values.IsArray() || values.DimCount() != 2 || values.ElementCount() == 0) return false;
    const int nameRow = values.LowBound(1);
    if (values.HighBound(1) < nameRow + 1) return false;
    for (int i = values.LowBound(2); i <= values.HighBound(2); ++i)
        SetSysValue(VarToStr(values.GetElement({nameRow, i})), VarToStr(values.GetElement({nameRow + 1, i})));
    return true;
}

void TBrokers::SetSysValue(std::string_view name, const std::string& value) {
    if (name.empty()) return;
    // An empty value is a value too: Values[] would drop the entry.
    const std::string line = std::string(name) + "=" + value;
    const int i = SystemValues.IndexOfName(name);
    if (i < 0)
        SystemValues.Add(line);
    else
        SystemValues.SetStrings(i, line);
}

std::string TBrokers::GetSysValue(std::string_view name) const {
    return name.empty() ? std::string() : SystemValues.Values(name);
}

int TBrokers::MaxRecordLimit() const {
    std::int32_t limit = 0;
    // A missing or non-numeric MAX_RECORD gives 0. The result is capped at 40: 100 gives 40, 25
    // gives 25, and a negative value passes through.
    if (!TryStrToInt(GetServerValue("MAX_RECORD"), limit)) limit = 0;
    return std::min(limit, 40);
}

// --- validator -----------------------------------------------------------------------------

void TBrokers::SetValidatorLimit() {
    try {
        // Runs before every validator call, so a changed BaseLimited takes effect on the next
        // check; a validator that rejects the property is still called.
        ValidatorService.Set("BaseLimited", Variant(GetServerValue("BaseLimited")));
    } catch (const std::exception&) {
        // A validator without the property checks without the limit.
    }
}

bool TBrokers::CallValidator(std::string_view method, std::string_view table, std::string_view kind,
                             const Variant& parameters, Variant& result) {
    if (!ValidatorService.IsObject()) return false;
    try {
        SetValidatorLimit();
        std::vector<Variant> args{Variant(table), Variant(kind), Variant(DatabaseName), parameters, Variant()};
        const Variant answer = ValidatorService.CallRef(method, args);
        // The fifth argument is by reference. It is copied even when the answer is false; after an
        // exception, result is left untouched and the call returns false.
        result = args[4];
        return answer.AsBoolean();
    } catch (const std::exception&) {
        return false;
    }
}

bool TBrokers::CheckValue(std::string_view table, std::string_view kind, const Variant& parameters, Variant& result) {
    return CallValidator("CheckValue", table, kind, parameters, result);
}

bool TBrokers::QueryData(std::string_view table, std::string_view kind, const Variant& parameters, Variant& result) {
    return CallValidator("QueryData", table, kind, parameters, result);
}

std::string TBrokers::QueryMaxSeq(const TDataSet& dataSet, std::string_view table, const Variant& keyTexts,
                                  std::string_view fieldList) {
    // kUnknownSeq is also the answer for a false reply and for any exception raised in the block.
    if (!ValidatorService.IsObject()) return kUnknownSeq;
    try {
        std::vector<std::string> names = SplitString(fieldList, ',');
        // For example, "NO,SEQ," splits into NO, SEQ and an empty name, which is dropped here;
        // fieldList itself is still sent with its comma.
        if (!names.empty() && names.back().empty()) names.pop_back();  // the terminating comma
        std::vector<Variant> values;
        for (const std::string& name : names) values.emplace_back(dataSet.FieldByName(name).AsString());
        SetValidatorLimit();
        std::vector<Variant> args{Variant(table), Variant(fieldList), Variant::ArrayOf(values), keyTexts,
                                  Variant(ProgramID), Variant(DatabaseName), Variant(std::string())};
        const Variant answer = ValidatorService.CallRef("QueryMaxSeq", args);
        // The seventh argument, passed by reference, carries the answer text back.
        return answer.AsBoolean() ? VarToStr(args[6]) : std::string(kUnknownSeq);
    } catch (const std::exception&) {
        return kUnknownSeq;
    }
}

// --- counter service -----------------------------------------------------------------------

void TBrokers::CallServerProc(std::string_view name, const Variant& parameters, Variant& result) {
    // Without the counter service, result stays as the caller set it; LookupProgramName and
    // SendToSignFlow rely on that.
    if (!CounterService.IsObject()) return;
    result = CounterService.Call("GETCOUNTER", {Variant(name), parameters, VarArrayOf({CompanyID, DatabaseName})});
}

std::string TBrokers::LookupProgramName(const std::string& programCode) {
    std::string name = programCode;
    Variant rows;
    CallServerProc("SimpleSQL",
                   VarArrayOf({"SELECT MB002,MB011,MB012,MB013 FROM ADMMB WHERE MB001=" + QuotedStr(programCode),
                               "MB002,MB011,MB012,MB013", DatabaseName, "N"}),
                   rows);
    if (rows.IsArray() && rows.DimCount() == 1 && rows.ElementCount() > 0) {
        const Variant row = ElementAt(rows, 0);
        // The answer is a list of rows. The first row's column 1 (MB011) serves a "437" interface
        // and column 0 (MB002) any other; with no row, the code itself is returned.
        if (row.IsArray() && row.ElementCount() > 0) name = Element(row, UICodePage() == "437" ? 1 : 0);
    }
    return name;
}

Variant TBrokers::SimpleSql(const std::string& sql, const std::string& fields) {
    Variant rows;
    CallServerProc("SimpleSQL", VarArrayOf({sql, fields, DatabaseName, "N"}), rows);
    return rows;
}

std::string TBrokers::GetUserDefine(const std::string& name) {
    Variant value;
    CallServerProc("GetUserDefine", VarArrayOf({CompanyID, UserID, ProgramID, name}), value);
    return VarToStr(value);
}

void TBrokers::SetUserDefine(const std::string& path, const std::string& value, bool everyProgram) {
    Variant ignored;
    // With everyProgram, the value is stored under twenty '*' in place of ProgramID.
    CallServerProc("SetUserDefine",
                   VarArrayOf({CompanyID, UserID, everyProgram ? std::string(20, '*') : ProgramID, path, value}),
                   ignored);
}

// --- look-up window service ------------------------------------------------------------------

void TBrokers::OpenLookup(std::string_view table, std::string_view kind, const Variant& parameters, bool flagA,
                          const std::string& currentText, std::uintptr_t parentHandle, bool flagB,
                          const std::string& text1, const std::string& text2, const std::string& text3,
                          Variant& result) {
    if (!LookupService.IsObject()) return;
    IBrokerOwner* owner = OwnerForm();
    // Mode is 0 without an owner, so modes 1 and 2, which dereference owner, occur only when it
    // exists.
    const int mode = owner ? owner->BrokerLookupMode() : 0;
    if (mode == 1) {
        // Only records the request on the owner; result is left unchanged.
        StoreLookupRequest(table, kind, parameters, currentText, text1, text2, text3);
        return;
    }
    if (mode == 2) {
        // Hands back the owner's value instead of calling the service.
        result = owner->LookupReturnValue();
        return;
    }
    // Slots 0 to 18 are read by position, so the order below must stay as it is.
    Variant request = Variant::CreateArray({{0, 18}});
    const auto put = [&request](int i, const Variant& v) { request.PutElement({i}, v); };
    put(0, Variant(table));
    put(1, Variant(kind));
    put(2, parameters);
    put(3, flagA);
    put(4, currentText);
    put(5, CompanyID);
    put(6, DatabaseName);
    // The caller's parent handle wins; 0 falls back to the owner's window handle, or to 0 without
    // an owner.
    put(7, static_cast<long long>(parentHandle ? parentHandle : OwnerHandle()));
    put(8, 1);
    put(9, flagB);
    put(10, 0);  // reserved for the look-up window
    // The three texts go in reverse order, text3 first, the same order StoreLookupRequest uses.
    put(11, text3);
    put(12, text2);
    put(13, text1);
    put(14, GetServerValue("BaseLimited"));
    // Rights 33 or 35, and rights 32 or 34, each become one flag; both flags are false without an
    // owner.
    put(15, owner && (owner->HasUserRight(33) || owner->HasUserRight(35)));
    put(16, owner && (owner->HasUserRight(32) || owner->HasUserRight(34)));
    put(17, HostObject);
    put(18, UserID);
    const Variant rows = LookupService.Call("F2GetData", {request});
    if (rows.IsArray()) result = rows;
}

void TBrokers::StoreLookupRequest(std::string_view table, std::string_view kind, const Variant& parameters,
                                  const std::string& currentText, const std::string& text1,
                                  const std::string& text2, const std::string& text3) {
    IBrokerOwner* owner = OwnerForm();
    if (!owner) return;
    // The three texts are passed only when text3 is set; otherwise all three go as empty.
    const bool withTexts = !text3.empty();
    // Its layout differs from OpenLookup's: there is no company, handle or host, BaseLimited sits
    // at slot 10, and "9" comes last.
    owner->SetLookupRequest(VarArrayOf({Variant(table), Variant(kind), parameters, 1, currentText, DatabaseName,
                                        0, withTexts ? text3 : std::string(), withTexts ? text2 : std::string(),
                                        withTexts ? text1 : std::string(), GetServerValue("BaseLimited"),
                                        std::string(), std::string(), "9"}));
}

std::string TBrokers::PickDate(bool flag, const std::string& date) {
    if (!LookupService.IsObject()) return {};
    return VarToStr(LookupService.Call("ShowInputDay", {VarArrayOf({flag, date, DatabaseName})}));
}

void TBrokers::PickPhrase(std::string& text) {
    if (!LookupService.IsObject()) return;
    std::vector<Variant> args{Variant(UserID), Variant(CompanyID), Variant(static_cast<long long>(OwnerHandle())),
                              Variant(text)};
    const Variant answer = LookupService.CallRef("GetPhrase2", args);
    // The fourth argument is by reference. A negative answer clears text; without the service,
    // text stays as it was.
    text = answer.AsInteger() < 0 ? std::string() : VarToStr(args[3]);
}

void TBrokers::PickCharacters(const Variant& value, const Variant& flag, std::uintptr_t parentHandle,
                              const std::string& company, const std::string& user, Variant& result) {
    if (!LookupService.IsObject()) return;
    const std::uintptr_t handle = parentHandle ? parentHandle : OwnerHandle();
    // An empty company or user falls back to the broker's own value; the window handle is sent as
    // decimal text.
    result = LookupService.Call("ShowCharaters", {Variant(user.empty() ? UserID : user),
                                                  Variant(company.empty() ? CompanyID : company), value, flag,
                                                  Variant(IntToStr(static_cast<std::int64_t>(handle)))});
}

std::string TBrokers::ShowCalculator(const std::string& text) {
    if (!LookupService.IsObject()) return {};
    try {
        // Any failure shows coded error 000032 with the update notice and returns "".
        return VarToStr(LookupService.Call("GetCalcValue", {text, static_cast<long long>(OwnerHandle())}));
    } catch (const std::exception&) {
        const IBrokerOwner* owner = OwnerForm();
        ShowCodedMessage("E", "000032", {owner ? owner->ToDisplayText(kUpdateLookupClient) : kUpdateLookupClient});
        return {};
    }
}

// --- host ----------------------------------------------------------------------------------

int TBrokers::RunProgram(const std::string& programCode, const Variant& parameter, bool showErrors, Variant& result,
                         const Variant& modeArray) {
    // Returns -1 without calling anything when the host is blank; the host itself can also answer
    // -1.
    if (HostObject.IsBlank()) return -1;
    // The default mode array is {0, 4, empty}; the fifth argument, passed by reference, returns
    // the program's result.
    std::vector<Variant> args{VarArrayOf({UserID, CompanyID, programCode, static_cast<long long>(OwnerHandle())}),
                              parameter, modeArray.IsBlank() ? VarArrayOf({0, 4, Variant()}) : modeArray, 2,
                              Variant()};
    const Variant answer = HostObject.CallRef("ExecWork", args);
    result = args[4];
    const int code = answer.AsInteger();
    if (showErrors && code < 0) {
        std::string text;
        // Codes -1 to -7 index kRunErrors at -code - 1, so -3 uses entry 2; lower codes show
        // 000032 with an empty text.
        if (code >= -7) {
            const std::string name = MessageText(LookupProgramName(programCode));
            text = Format(MessageText(kRunErrors[-code - 1]), {name});
        }
        ShowCodedMessage("E", "000032", {text});
    }
    return code;
}

void TBrokers::RunWork(const Variant& work, const Variant& parameter) {
    if (!HostObject.IsObject()) return;
    std::vector<Variant> args{work, Variant(), VarArrayOf({6, 0, parameter}), 0, Variant()};
    // Uses the mode array {6, 0, parameter}; neither the answer nor the by-reference result is
    // read.
    HostObject.CallRef("ExecWork", args);
}

int TBrokers::HostVersion() const {
    return HostObject.IsObject() ? HostObject.Call("DependencyVersion").AsInteger() : -1;
}

void TBrokers::CallHelp(const Variant& topic) {
    if (HostObject.IsObject()) HostObject.Call("CallHelp", {topic});
}

bool TBrokers::SendToSignFlow(int mode, const Variant& job) {
    if (mode == 1) {
        try {
            // Anything other than a one-dimensional array of 14 or 16 elements is logged and
            // answered with false.
            const int size = job.IsArray() && job.DimCount() == 1 ? job.ElementCount() : 0;
            if (size != 14 && size != 16) throw EVariantBadIndexError("an e-sign job has 14 or 16 elements");
            const auto e = [&job](int i) { return ElementAt(job, i); };
            // Slots 0 to 16 hold user, company and program; then job 1 and 2 as text, job 0, job
            // 3, job 4 to 11 at slots 7 to 14, and the job's last two elements at 15 and 16.
            Variant record = Variant::CreateArray({{0, 16}});
            record.PutElement({0}, UserID);
            record.PutElement({1}, CompanyID);
            record.PutElement({2}, ProgramID);
            record.PutElement({3}, VarToStr(e(1)));
            record.PutElement({4}, VarToStr(e(2)));
            record.PutElement({5}, e(0));
            record.PutElement({6}, e(3));
            for (int i = 4; i <= 11; ++i) record.PutElement({i + 3}, e(i));
            record.PutElement({15}, e(size == 14 ? 12 : 14));
            record.PutElement({16}, e(size == 14 ? 13 : 15));
            std::vector<Variant> call{CompanyID, ProgramID, e(6), UserID, record, "N", std::string(),
                                      Variant::Null(), Variant::Null(), std::string(), "936"};
            if (size == 16) {
                // A 16-element job also passes its elements 12 and 13 after the fixed eleven
                // arguments.
                call.push_back(e(12));
                call.push_back(e(13));
            }
            call.emplace_back(HasCharacter(ProgramText5, kSectionSign) ? "SP8" : "SP7");
            Variant answer;
            CallServerProc("INSERTEFJOB", VarArrayOf({Variant::ArrayOf(call)}), answer);
            // No answer at all (no counter service) is a failure, not a queued job.
            if (answer.IsBlank()) throw Exception("UnDefined Error from Counter");
            // 0 shows info 200007 and succeeds; 1 and 2 show their own errors and fail; any other
            // value is logged as undefined and fails.
            switch (answer.AsInteger()) {
            case 0:
                ShowCodedMessage("I", "200007");
                return true;
            case 1:
                ShowCodedMessage("E", "200128");
                return false;
            case 2:
                ShowCodedMessage("E", "200129");
                return false;
            default:
                throw Exception("UnDefined Error from Counter");
            }
        } catch (const EAbort&) {
            // EAbort passes on to the caller instead of being logged and turned into false.
            throw;
        } catch (const std::exception& e) {
            WriteAlertLog(kLogSource, std::string("SendToSignFlow: ") + e.what(), "D");
            return false;
        }
    }
    if (mode == 2) {
        // Mode 2 answers true even when the pager object cannot be created; when the job is an
        // array, only its first element is sent.
        const Variant pager(CreateOleObject("KLBPagerC.Class1"));
        if (pager.IsObject())
            pager.Call("ShowSendPallas", {UserID, VarArrayOf({CompanyID, ProgramID}),
                                          job.IsArray() ? ElementAt(job, 0) : job, Variant()});
        return true;
    }
    if (mode == 3) {
        if (!HostObject.IsObject()) return false;
        // For example, company A"B gives the path part A%22B, so the quote cannot close the href;
        // the caption is the program's looked-up name.
        const std::string link = "<A href=\"ardx://Tarvo/" + LinkAddressPart(CompanyID) + "/" +
                                 LinkAddressPart(ProgramID) + "/query/" + LinkAddressPart(VarToStr(job)) + "\">" +
                                 LinkCaption(LookupProgramName(ProgramID)) + "</A>";
        std::vector<Variant> args{VarArrayOf({UserID, CompanyID, "TMCI05"}),
                                  VarArrayOf({VarArrayOf({"0"}), VarArrayOf({std::string(), std::string(), link})}),
                                  VarArrayOf({0, 4, Variant()}), 2, Variant()};
        // Sends the link to program TMCI05; mode 3 returns false whatever the answer.
        HostObject.CallRef("ExecWork", args);
        return false;
    }
    return false;
}

// --- messages ------------------------------------------------------------------------------

std::string TBrokers::GetHostMessage(const std::string& kind, const std::string& code) const {
    if (!HostObject.IsObject()) return {};
    return VarToStr(HostObject.Call("GetMessage", {kind, code}));
}

int TBrokers::ShowCodedMessage(const std::string& kind, const std::string& code, const std::vector<FormatArg>& args,
                               bool abortOnCancel, int defaultButton) {
    const CodedMessageHandler& handler = Handler();
    if (handler) return handler(*this, kind, code, args, abortOnCancel, defaultButton);
    return DefaultMessage(*this, kind, code, args, abortOnCancel, defaultButton);
}

}  // namespace tv
