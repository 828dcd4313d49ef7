/*
 * The base data module of a document program: it connects to the application server, logs in,
 * opens its data sets, and gives subclasses shared field services. New and edited records get
 * audit stamps, and a FLAG value in each record counts its changes. Stored texts pass through the
 * owning form's code converter on their way to and from display. Codes and duplicates are checked
 * through Brokers, and a failure can end in a coded message and an abort. Before changes go to the
 * server, ApplyDataSet calls FinalizeFlags, which turns the negative FLAG marks written during the
 * session positive in the data set and in every nested detail set.
 */
#include "data/RadicalCD.h"

#include <cstdlib>

#include "platform/automation/Automation.h"
#include "platform/component/ClassBuilder.h"
#include "platform/data/DataSetField.h"
#include "platform/net/SocketConnection.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"
#include "res/RadicalCD.h"
#include "runtime/LibSys.h"
#include "runtime/VeltraneINI.h"
#include "session/Brokers.h"

namespace tv {

namespace {

constexpr int kModalOk = 1;  // the message service's OK

constexpr const char* kLocalAddress = "127.0.0.1";

// One audit column: its field name, the language-package ident of its label, and the default
// caption used when the package has no text.
struct AuditField {
    const char* name;
    const char* ident;
    const char* caption;  // GB
};
// Captions in GB: 公司编号 录入者 组编号 录入日期 更改者 更改日期 标识.
const AuditField kAuditFields[] = {
    {"COMPANY", "sCompany", "\xB9\xAB\xCB\xBE\xB1\xE0\xBA\xC5"},
    {"CREATOR", "sCreator", "\xC2\xBC\xC8\xEB\xD5\xDF"},
    {"USR_GROUP", "sGroup", "\xD7\xE9\xB1\xE0\xBA\xC5"},
    {"CREATE_DATE", "sCreateDate", "\xC2\xBC\xC8\xEB\xC8\xD5\xC6\xDA"},
    {"MODIFIER", "sModifier", "\xB8\xFC\xB8\xC4\xD5\xDF"},
    {"MODI_DATE", "sModiDate", "\xB8\xFC\xB8\xC4\xC8\xD5\xC6\xDA"},
    {"FLAG", "sFlag", "\xB1\xEA\xCA\xB6"},
};

// Includes ftWideString, unlike the code-page handlers of InstallCodePageHandlers, which leave
// wide strings alone.
bool IsTextField(const TField& f) {
    switch (f.DataType()) {
        case ftString: case ftFixedChar: case ftWideString: case ftMemo: return true;
        default: return false;
    }
}

// A null data set counts as not editing, so callers can pass field.DataSet() without checking it
// first.
bool IsEditing(const TDataSet* ds) {
    return ds && (ds->State() == dsEdit || ds->State() == dsInsert);
}

// FLAG read as an integer; empty (or unreadable) counts as 0.
int ReadFlag(const TField* flag) {
    if (!flag || flag->IsNull()) return 0;
    std::int64_t v = 0;
    std::string text = Trim(flag->AsString());
    // "3" is read as a whole number; "3.7" fails that, and the float reading gives 3; "abc" gives
    // 0.
    if (TryStrToInt64(text, v)) return static_cast<int>(v);
    double d = 0;
    if (TryStrToFloat(text, d)) return static_cast<int>(d);
    return 0;
}

// The ten handlers that are held back while FinalizeFlags edits a record.
struct HeldEvents {
    TDataSet& ds;
    TDataSet::TDataSetNotifyEvent saved[10];
    // Each handler is cleared and kept in saved[i], so Edit and Post inside FinalizeFlags run none
    // of the module's own event code.
    explicit HeldEvents(TDataSet& d) : ds(d) {
        TDataSet::TDataSetNotifyEvent* ev[] = {&d.AfterEdit, &d.AfterInsert, &d.AfterOpen, &d.AfterPost,
                                               &d.BeforeEdit, &d.BeforeInsert, &d.BeforeOpen, &d.BeforePost,
                                               &d.BeforeScroll, &d.AfterScroll};
        for (int i = 0; i < 10; ++i) saved[i] = std::exchange(*ev[i], nullptr);
    }
    // Runs during unwinding too, so an exception thrown inside FinalizeFlags still gives the data
    // set its handlers back.
    ~HeldEvents() {
        TDataSet::TDataSetNotifyEvent* ev[] = {&ds.AfterEdit, &ds.AfterInsert, &ds.AfterOpen, &ds.AfterPost,
                                               &ds.BeforeEdit, &ds.BeforeInsert, &ds.BeforeOpen, &ds.BeforePost,
                                               &ds.BeforeScroll, &ds.AfterScroll};
        for (int i = 0; i < 10; ++i) *ev[i] = std::move(saved[i]);
    }
};

// A field's value as SQL: numbers and dates plain, everything else quoted.
std::string SqlValue(const TField& f) {
    // An integer field holding 5 gives 5, and a string field holding AB gives 'AB'. ftBytes is
    // also written unquoted.
    switch (f.DataType()) {
        case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD: case ftDate:
        case ftTime: case ftDateTime: case ftBytes: case ftAutoInc: case ftLargeint:
            return f.AsString();
        default:
            return QuotedStr(f.AsString());
    }
}

// Only the first point counts: "A.TK001" gives "TK001", and a name without a point is returned
// whole.
std::string AfterPoint(const std::string& name) {
    std::size_t p = name.find('.');
    return p == std::string::npos ? name : name.substr(p + 1);
}

}  // namespace

namespace {

// The code page of stored texts: the system's when it is a double-byte one, else GB, in which
// the system's data is written.
int TextCodePage() {
    const int cp = SystemCodePage();
    return cp == CP_GB || cp == CP_BIG5 ? cp : CP_GB;
}

// A text longer than its field loses the character that the size would split, not half of it.
std::string CutToFieldSize(const TField& field, std::string value) {
    const int size = field.Size();
    if (field.DataType() != ftMemo && size > 0 && static_cast<int>(value.size()) > size) {
        // Walk the characters so that a trail byte is never taken for a lead byte.
        const int cp = TextCodePage();
        // Worked example with size 5 and the text "ab" followed by two double-byte characters: i
        // goes 0, 1, 2, 4. Position 4 is the lead byte of the second character, so the text is cut
        // to 4 bytes. When the walk ends anywhere else, the text is returned unchanged.
        int i = 0;
        while (i < size - 1) i += IsLeadByte(static_cast<unsigned char>(value[i]), cp) ? 2 : 1;
        if (i == size - 1 && IsLeadByte(static_cast<unsigned char>(value[i]), cp)) value.resize(size - 1);
    }
    return value;
}

}  // namespace

// Writes a field even when it is read-only, restoring the flag afterwards, and returns false only
// for a null field. With asEditText, integer and float fields are given the text as typed, through
// SetText; every other case stores the string cut by CutToFieldSize.
bool SetFieldValue(TField* field, const std::string& text, bool asEditText) {
    if (!field) return false;
    const bool readOnly = field->ReadOnly();
    field->SetReadOnly(false);
    try {
        const TFieldType t = field->DataType();
        if (asEditText && (t == ftSmallint || t == ftInteger || t == ftFloat)) {
            field->SetText(text);
        } else {
            field->SetAsString(CutToFieldSize(*field, text));
        }
    } catch (...) {
        // The read-only flag is restored before the exception goes on, so a failing set never
        // leaves the field writable.
        field->SetReadOnly(readOnly);
        throw;
    }
    field->SetReadOnly(readOnly);
    return true;
}

// --- class ---

const TClassInfo& TdmRadical::StaticClass() {
    using T = TdmRadical;
    // Registers the class with its resource and lists the component fields and handler methods
    // under the names by which they are looked up.
    static const TClassInfo info = ClassBuilder<T>("TdmRadical", &TDataModule::StaticClass())
                                       .Resource(res::RadicalCD)
                                       .Field("SOB", &T::SOB)
                                       .Field("MIDAS", &T::MIDAS)
                                       .Field("cdsSaveCondition", &T::cdsSaveCondition)
                                       .Field("scLookUpData", &T::scLookUpData)
                                       .Method("DOGetText", &T::DOGetText)
                                       .Method("DOSetText", &T::DOSetText)
                                       .Method("TimeFieldGetText", &T::TimeFieldGetText)
                                       .Method("TimeFieldSetText", &T::TimeFieldSetText)
                                       .Method("TimeFieldValidate", &T::TimeFieldValidate)
                                       .Method("DayFieldSetText", &T::DayFieldSetText)
                                       .Method("DayFieldValidate", &T::DayFieldValidate)
                                       .Method("MonthFieldSetText", &T::MonthFieldSetText)
                                       .Method("MonthFieldValidate", &T::MonthFieldValidate)
                                       .Method("DateFieldGetText", &T::DateFieldGetText)
                                       .Method("DateFieldSetText", &T::DateFieldSetText)
                                       .Method("DateFieldValidate", &T::DateFieldValidate)
                                       .Method("DateTimeFieldGetText", &T::DateTimeFieldGetText)
                                       .Method("MDFieldGetText", &T::MDFieldGetText)
                                       .Method("MDFieldSetText", &T::MDFieldSetText)
                                       .Method("MDFieldValidate", &T::MDFieldValidate)
                                       .Method("YMFieldGetText", &T::YMFieldGetText)
                                       .Method("YMFieldSetText", &T::YMFieldSetText)
                                       .Method("YMFieldValidate", &T::YMFieldValidate)
                                       .Method("YearFieldGetText", &T::YearFieldGetText)
                                       .Method("YearFieldSetText", &T::YearFieldSetText)
                                       .Method("PercentFieldGetText", &T::PercentFieldGetText)
                                       .Method("PercentFieldSetText", &T::PercentFieldSetText)
                                       .Method("SecondFldGetText", &T::SecondFldGetText)
                                       .Method("SecondFldSetText", &T::SecondFldSetText)
                                       .Method("CustomerFieldSetText", &T::CustomerFieldSetText)
                                       .Build();
    return info;
}

TdmRadical::TdmRadical(TComponent* owner) : TDataModule(owner) { RegisterDataComponentClasses(); }

TdmRadical::~TdmRadical() = default;

void TdmRadical::AfterConstruction() {
    TDataModule::AfterConstruction();
    // The save-condition index is added only when the resource defined no index of its own.
    if (cdsSaveCondition && cdsSaveCondition->IndexDefs.Count() == 0)
        cdsSaveCondition->IndexDefs.Add("Index1", "NCONDITION;CREATOR;PROGRAMME", 0);
}

// Form() is evaluated on each call, so every caller reaches the owner's IFormLink when there is
// one and the shared neutral form otherwise.
IFormLink& TdmRadical::Form() const {
    if (auto* link = dynamic_cast<IFormLink*>(Owner())) return *link;
    return NeutralFormLink();
}

// Without Brokers both SysValue and ServerValue return an empty string.
std::string TdmRadical::SysValue(std::string_view name) const { return Brokers ? Brokers->GetSysValue(name) : ""; }

std::string TdmRadical::ServerValue(std::string_view name) const {
    return Brokers ? Brokers->GetServerValue(name) : "";
}

// The answer stays OK when there is no Brokers. So "E" always aborts, "W" aborts only when the
// user does not answer OK, and any other severity just shows the message and returns.
void TdmRadical::ShowMessageAndAbort(const std::string& code, const std::string& severity,
                                     const std::vector<FormatArg>& args) {
    int answer = kModalOk;
    if (Brokers) answer = Brokers->ShowCodedMessage(severity, code, args, severity == "W");
    if (severity == "E") Abort();
    if (severity == "W" && answer != kModalOk) Abort();
}

// --- overridable operations ---

void TdmRadical::SetNewRecordDefaults() {}

// Stamps the audit columns of the record being inserted or edited. A FLAG below zero means the
// record was already stamped in this session, and nothing is written.
void TdmRadical::FillAuditFields(TDataSet& ds) {
    TField* flag = ds.FindField("FLAG");
    const int value = ReadFlag(flag);
    if (value < 0) return;  // changed in this session already: the first change's stamp stays
    const std::string user = Brokers ? Brokers->UserID : std::string();
    if (ds.State() == dsInsert) {
        SetFieldValue(ds.FindField("COMPANY"), Brokers ? Brokers->CompanyID : std::string());
        SetFieldValue(ds.FindField("CREATOR"), user);
        SetFieldValue(ds.FindField("CREATE_DATE"), Today);
        SetFieldValue(ds.FindField("USR_GROUP"), Brokers ? Brokers->UserGroup : std::string());
        // A new record gets FLAG -1, which FinalizeFlags turns into 1 before the save.
        SetFieldValue(flag, "-1");
    } else if (ds.State() == dsEdit) {
        SetFieldValue(ds.FindField("MODIFIER"), user);
        SetFieldValue(ds.FindField("MODI_DATE"), Today);
        // The change count goes up by one and is stored negative until the save. For example, FLAG
        // 5 becomes -6 and is later saved as 6, while FLAG 999 becomes 0.
        SetFieldValue(flag, IntToStr(-((value + 1) % 1000)));
    }
}

// The base module has no main data; subclasses open theirs here, and ConnectServer calls this
// before OpenProviderDataSets.
bool TdmRadical::OpenMainData() { return false; }

void TdmRadical::ReadServerSettings(std::string& address, int& port) const {
    TVeltraneIniC ini;
    address.clear();
    port = 211;
    // The address stays empty and the port 211 when the settings file reports an error or its
    // server list has fewer than two elements. The address is element {0,0} and the port element
    // {1,0}.
    if (!ini.ErrorText.empty() || !ini.ServerList.IsArray() || ini.ServerList.ElementCount() < 2) return;
    address = VarToStr(ini.ServerList.GetElement({0, 0}));
    std::int32_t p = 0;
    if (TryStrToInt(VarToStr(ini.ServerList.GetElement({1, 0})), p)) port = p;
}

DispatchPtr TdmRadical::CreateLocalServer(const std::string& className) const { return CreateOleObject(className); }

bool TdmRadical::ConnectServer() {
    std::string address;
    int port = 211;
    ReadServerSettings(address, port);
    // Disconnecting first makes a second call reconnect with the settings just read.
    MIDAS->SetConnected(false);
    MIDAS->SetAddress(address);
    MIDAS->SetPort(port);
    if (!MIDAS->Connected()) {
        // On the loopback address the server is created in process as an automation object, named
        // by ServerName or the default class; any other address is reached through a socket.
        if (address == kLocalAddress) {
            const std::string name = MIDAS->ServerName().empty() ? "HubSrv1.Class1" : MIDAS->ServerName();
            MIDAS->SetServerObject(CreateLocalServer(name));
        } else {
            // What a new socket must tell the server again after a lost connection or a new
            // login of the host, so the window goes on where it was.
            MIDAS->SetSessionCalls({"Connect", "SetIsSeq", "SetTopRow", "LoadTable", "AS_DataRequest"});
            MIDAS->SetConnected(true);
        }
    }
    AppServer = MIDAS->AppServer();
    if (!AppServer.IsObject()) return false;

    TBrokers* b = Brokers;
    // The login array holds program, user, company, database, SendLoginFlag and the program flag,
    // in that order. Empty values are sent when there is no Brokers.
    Variant login = Variant::ArrayOf({Variant(b ? b->ProgramID : ""), Variant(b ? b->UserID : ""),
                                      Variant(b ? b->CompanyID : ""), Variant(b ? b->DatabaseName : ""),
                                      Variant(SendLoginFlag), Variant(b ? b->ProgramFlag : false)});
    // An answer of 0 means the login was accepted; a blank or any other value ends the connection
    // attempt with false.
    const Variant answer = AppServer.Call("Connect", {login});
    // A refused login opens nothing: the server would refuse every later call anyway.
    if (answer.IsBlank() || answer.AsInteger() != 0) return false;
    // The server's SvrData text is stored before anything else is opened, so later ServerValue
    // calls can read it.
    if (b) b->ServerValues.SetText(VarToStr(AppServer.Get("SvrData")));
    ConnectLookupServer();
    // The main data is opened before the other provider data sets, so those find it already
    // active.
    OpenMainData();
    OpenProviderDataSets();
    return true;
}

bool TdmRadical::ConnectLookupServer() {
    if (!scLookUpData) return true;
    scLookUpData->SetConnected(false);
    // The lookup connection copies MIDAS's address and port, so it has to follow the main
    // connection; it reports true in every case.
    scLookUpData->SetAddress(MIDAS->Address());
    scLookUpData->SetPort(MIDAS->Port());
    if (!scLookUpData->Connected()) {
        if (scLookUpData->Address() == kLocalAddress)
            scLookUpData->SetServerObject(CreateLocalServer(
                scLookUpData->ServerName().empty() ? "LookupWinS.Class1" : scLookUpData->ServerName()));
        else
            scLookUpData->SetConnected(true);
    }
    return true;
}

// Opens, in component order, each client data set that has a provider name and is not open yet.
void TdmRadical::OpenProviderDataSets() {
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* cds = dynamic_cast<TClientDataSetComponent*>(Components(i));
        if (cds && !cds->ProviderName.empty() && !cds->Active()) cds->Open();
    }
}

// Brokers is passed through, but ApplyDataSet does not use it.
bool TdmRadical::ApplyChanges(TClientDataSet& dataSet) { return ApplyDataSet(Brokers, dataSet); }

// --- operations ---

void TdmRadical::RefreshToday() {
    // Without a server object, Today keeps its last value.
    if (!AppServer.IsObject()) return;
    try {
        Today = VarToStr(AppServer.Call("WhatIs", {Variant("TODAY")}));
    } catch (const std::exception&) {
        // If the server call throws, the local date is used in the same yyyymmdd form.
        Today = FormatDateTime("yyyymmdd", Date());
    }
}

// Replaces nulls in data fields: text fields get "" and small-integer, integer and float fields
// get 0. Calculated and lookup fields, and every other type, stay null.
void TdmRadical::FillNullFields(TDataSet& ds) {
    for (TField* f : ds.Fields()) {
        if (!f->IsNull() || f->FieldKind() != fkData) continue;
        const TFieldType t = f->DataType();
        const bool text = IsTextField(*f);
        const bool number = t == ftSmallint || t == ftInteger || t == ftFloat;
        if (!text && !number) continue;
        // The field's OnValidate and OnChange handlers are taken off while the default is written,
        // and restore puts them back on both the normal path and the exception path.
        auto validate = std::exchange(f->OnValidate, nullptr);
        auto change = std::exchange(f->OnChange, nullptr);
        // Read-only fields too: a null would otherwise reach the server's NOT NULL columns.
        const bool readOnly = f->ReadOnly();
        f->SetReadOnly(false);
        auto restore = [&] {
            f->SetReadOnly(readOnly);
            f->OnValidate = std::move(validate);
            f->OnChange = std::move(change);
        };
        try {
            if (text) f->SetAsString("");
            else f->SetAsInteger(0);
        } catch (...) {
            restore();
            throw;
        }
        restore();
    }
}

// Checks a field's text against the server's check named checkName and fills values with whatever
// the check returns. An empty text passes without a lookup.
bool TdmRadical::CheckCode(TField& field, const std::string& checkName, const std::string& severity, Variant& values,
                           const Variant& keys, const std::string& checkKind) {
    const std::string text = field.AsString();
    if (text.empty()) return true;
    Variant keyArray;
    // Key forms: when keys is blank or an all-blank string, the field's own text becomes the
    // single key; a single value is wrapped in a one-element array; an array is used as it is.
    if (keys.IsBlank() || (keys.IsStr() && Trim(keys.AsString()).empty())) keyArray = Variant::ArrayOf({Variant(text)});
    else if (!keys.IsArray()) keyArray = Variant::ArrayOf({keys});
    else keyArray = keys;
    bool found = false;
    try {
        // Without Brokers, or when the check throws, the code counts as not found.
        found = Brokers && Brokers->CheckValue(checkName, checkKind, keyArray, values);
    } catch (const std::exception&) {
        found = false;  // a failing check counts as not found
    }
    if (found) return true;
    // "E" shows the message and aborts, and "W" may abort; any other severity returns false
    // without a message.
    if (severity == "E") ShowMessageAndAbort("000001", "E", {field.DisplayLabel()});
    else if (severity == "W") ShowMessageAndAbort("000004", "W", {field.DisplayLabel()});
    return false;
}

// After a successful check the result values are copied, by position, into the comma list
// fillFields. For example, "NAME,PRICE" with the values ["Bolt", 2.5] sets NAME to Bolt and PRICE
// to 2.5.
bool TdmRadical::CheckCodeAndFill(TField& field, const std::string& checkName, const std::string& severity,
                                  const Variant& keys, const std::string& fillFields, const std::string& checkKind) {
    Variant values;
    const bool ok = CheckCode(field, checkName, severity, values, keys, checkKind);
    TDataSet* ds = field.DataSet();
    // Nothing is filled unless the field's data set is in Edit or Insert and a fill list was
    // given.
    if (!ok || !IsEditing(ds) || Trim(fillFields).empty()) return ok;
    const std::vector<std::string> names = SplitString(fillFields, ',');
    const bool empty = field.AsString().empty();
    const int low = values.IsArray() ? values.LowBound(1) : 0;
    const int count = values.IsArray() ? values.ElementCount() : 0;
    // The index i counts names whose field is missing too, so the positions in the list stay
    // aligned with the values. Names beyond the number of values are left as they are.
    for (std::size_t i = 0; i < names.size(); ++i) {
        TField* target = ds->FindField(Trim(names[i]));
        if (!target) continue;
        // An emptied code clears its fill fields: text fields get "" and other fields get "0".
        if (empty) {
            SetFieldValue(target, IsTextField(*target) ? "" : "0");
        } else if (static_cast<int>(i) < count) {
            SetFieldValue(target, VarToStr(values[low + static_cast<int>(i)]));
        }
    }
    return ok;
}

// Severity "N" means a missing code is only reported through the return value, with no message
// shown.
bool TdmRadical::LookupCode(TField& field, const std::string& checkName, Variant& values, const Variant& keys,
                            const std::string& checkKind) {
    return CheckCode(field, checkName, "N", values, keys, checkKind);
}

// counted becomes [n, v1, ..., vn] for a one-dimensional result with n elements, for example [2,
// a, b]; any other result gives [0].
bool TdmRadical::LookupCodeValues(TField& field, const std::string& checkName, Variant& counted, const Variant& keys,
                                  const std::string& checkKind) {
    Variant values;
    const bool ok = LookupCode(field, checkName, values, keys, checkKind);
    std::vector<Variant> items{Variant(0)};
    if (values.IsArray() && values.DimCount() == 1 && values.ElementCount() > 0) {
        items[0] = Variant(values.ElementCount());
        for (int i = values.LowBound(1); i <= values.HighBound(1); ++i) items.push_back(values[i]);
    }
    counted = Variant::ArrayOf(items);
    return ok;
}

// The reverse of CheckCode: here a found row means a duplicate. It checks only while the data set
// is being edited and the field has text.
bool TdmRadical::CheckDuplicate(TField& field, const std::string& checkName, const std::string& severity,
                                const std::string& keyFields, const std::string& checkKind) {
    TDataSet* ds = field.DataSet();
    if (!IsEditing(ds) || field.AsString().empty()) return true;
    // Without keyFields, only the field's own value is sent. A listed field that is missing sends
    // an empty string, so the key positions are kept.
    const std::string list = Trim(keyFields).empty() ? field.FieldName() : keyFields;
    std::vector<Variant> keys;
    for (const std::string& name : SplitString(list, ',')) {
        TField* f = ds->FindField(Trim(name));
        keys.emplace_back(f ? f->AsString() : std::string());
    }
    Variant values;
    bool found = false;
    try {
        found = Brokers && Brokers->CheckValue(checkName, checkKind, Variant::ArrayOf(keys), values);
    } catch (const std::exception&) {
        found = false;
    }
    if (!found) return true;
    if (severity == "E") ShowMessageAndAbort("000002", "E", {field.DisplayLabel()});
    else if (severity == "W") ShowMessageAndAbort("000005", "W", {field.DisplayLabel()});
    return false;
}

// Compares the name against the seven audit names without regard to case.
bool TdmRadical::IsAuditField(std::string_view name) {
    for (const auto& a : kAuditFields)
        if (SameText(a.name, name)) return true;
    return false;
}

void TdmRadical::ShowAuditFields(TDataSet& ds, bool show) {
    for (const auto& a : kAuditFields)
        if (TField* f = ds.FindField(a.name)) {
            // Shown audit fields become read-only; hidden ones become writable again.
            f->SetVisible(show);
            f->SetReadOnly(show);
        }
}

void TdmRadical::SetAuditFieldLabels(TDataSet& ds) {
    for (const auto& a : kAuditFields) {
        TField* f = ds.FindField(a.name);
        if (!f) continue;
        // The label comes from the language package, with the GB caption as the converted default
        // text.
        f->SetDisplayLabel(Form().GetLangText("TdmRadical", a.ident, true, a.caption));
        // Bound directly, so that a program's handler of the same name does not replace it.
        if (SameText(a.name, "CREATE_DATE") || SameText(a.name, "MODI_DATE"))
            f->OnGetText = [this](TField& s, std::string& t, bool d) { TdmRadical::DateTimeFieldGetText(s, t, d); };
    }
}

// Each call passes every non-audit label through ToDisplay again. String, fixed-char and memo
// fields get the code-page text handlers unless they already have handlers of their own.
void TdmRadical::InstallCodePageHandlers() {
    IFormLink& form = Form();
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* cds = dynamic_cast<TClientDataSetComponent*>(Components(i));
        if (!cds) continue;
        for (TField* f : cds->Fields()) {
            // The audit fields' labels were converted when they were set.
            if (!IsAuditField(f->FieldName())) f->SetDisplayLabel(VarToStr(form.ToDisplay(Variant(f->DisplayLabel()))));
            if (f->DataType() != ftString && f->DataType() != ftFixedChar && f->DataType() != ftMemo) continue;
            if (!f->OnGetText) {
                f->OnGetText = [this](TField& s, std::string& t, bool d) { DOGetText(s, t, d); };
                f->TextHasStoredLength = true;
            }
            if (!f->OnSetText) f->OnSetText = [this](TField& s, const std::string& t) { DOSetText(s, t); };
        }
    }
}

// A stored text is in the database's code page, not the program's: the database mode converts
// it (a BIG5 database on a BIG5 screen stays as it is, a GB one becomes BIG5).
void TdmRadical::DOGetText(TField& sender, std::string& text, bool) {
    // A null field shows as an empty text; any other value goes through the form's FromDatabase
    // conversion.
    text = sender.IsNull() ? std::string() : VarToStr(Form().FromDatabase(Variant(sender.AsString())));
}

// The edit stops typing at the field's size; a text set otherwise (pasted, programmatic) is
// cut here all the same.
void TdmRadical::DOSetText(TField& sender, const std::string& text) {
    // The text is converted to the database form before it is cut, so the size limit is measured
    // in stored bytes.
    sender.SetAsString(CutToFieldSize(sender, VarToStr(Form().ToDatabase(Variant(text)))));
}

// Builds "column=value" terms joined by " and ". For example, keys "A.TK001,TK002" with no aliases
// give "A.TK001='X' and A.TK002=5". The table prefix of one alias stays in effect for the aliases
// after it.
void TdmRadical::BuildKeyCondition(TDataSet& ds, const std::string& keyFields, std::string& condition,
                                   std::string table, const std::string& aliases) {
    condition.clear();
    const std::vector<std::string> keys = SplitString(keyFields, ',');
    const std::vector<std::string> alias = SplitString(Trim(aliases).empty() ? keyFields : aliases, ',');
    std::size_t next = 0;
    for (const std::string& rawKey : keys) {
        const std::string key = AfterPoint(Trim(rawKey));
        TField* f = ds.FindField(key);
        if (!f) continue;
        // The alias index moves on only for key fields that exist, so a missing key field shifts
        // the aliases that follow it.
        std::string a = next < alias.size() ? Trim(alias[next]) : key;
        ++next;
        std::size_t p = a.find('.');
        if (p != std::string::npos) {
            table = a.substr(0, p);
            a = a.substr(p + 1);
        }
        const std::string column = table.empty() ? a : table + "." + a;
        condition = Format("%s%s%s=%s", {condition, condition.empty() ? "" : " and ", column, SqlValue(*f)});
    }
}

// Makes negative FLAG values positive before a save. Nested details are handled before their
// owner's record.
void TdmRadical::FinalizeFlags(TClientDataSet& ds, bool wholeNested) {
    auto finalizeNested = [this](TClientDataSet& owner) {
        for (TField* f : owner.Fields())
            if (auto* nested = dynamic_cast<TDataSetField*>(f))
                if (TClientDataSet* detail = nested->AttachedDataSet(); detail && detail->Active())
                    FinalizeFlags(*detail, true);
    };
    // Data sets without FLAG, and records whose FLAG is already zero or above, are left untouched.
    auto makePositive = [](TClientDataSet& d) {
        TField* flag = d.FindField("FLAG");
        const int value = ReadFlag(flag);
        if (!flag || value >= 0) return;
        d.Edit();
        SetFieldValue(flag, IntToStr(-value));
        d.Post();
    };
    if (!ds.Active()) return;
    // A nested detail set with wholeNested is walked from its last record to its first, with
    // controls disabled. Each record's own details are handled before the record itself.
    if (ds.DataSetField() && wholeNested) {
        HeldEvents held(ds);
        ds.DisableControls();
        try {
            ds.Last();
            while (!ds.Bof() && !ds.IsEmpty()) {
                finalizeNested(ds);
                makePositive(ds);
                ds.Prior();
            }
        } catch (...) {
            ds.EnableControls();
            throw;
        }
        ds.EnableControls();
        return;
    }
    // A top-level data set has only its current record finalized, after its nested details have
    // been walked in full.
    finalizeNested(ds);
    HeldEvents held(ds);
    makePositive(ds);
}

// Posts any pending edit after the flags are finalized and applies the changes with a maximum of
// zero errors. It returns true only when no error was reported.
bool TdmRadical::ApplyDataSet(TBrokers*, TClientDataSet& ds) {
    try {
        FinalizeFlags(ds, true);
        if (IsEditing(&ds)) ds.Post();
        return ds.ApplyUpdates(0) == 0;
    } catch (const std::exception& e) {
        // The error is written to the alert log and then passed on to the caller.
        WriteAlertLog("Class knlRadical-311", e.what(), "D");
        throw;
    }
}

}  // namespace tv
