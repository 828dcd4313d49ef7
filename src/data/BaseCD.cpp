/*
 * Gives a data module its main client data set, an optional colour companion, and number
 * formatting for quantity, decimal-group and currency fields. OpenMainData reads server settings
 * and parses the select texts, then opens cdsMain. Once the main data set is open,
 * cdsMainAfterOpen calls ApplyAllCurrencyDecimals. That path goes through ApplyNumberFormat, which
 * gives the fields their edit formats and text handlers. Those handlers resolve decimals through
 * GetFieldDecimals and a per-currency cache filled from the server. CheckBaseDataRights asks the
 * application server which records the user may see and lists up to four that are refused.
 */
#include "data/BaseCD.h"

#include <algorithm>
#include <cmath>

#include "platform/component/ClassBuilder.h"
#include "platform/net/SocketConnection.h"
#include "platform/text/Strings.h"
#include "platform/xml/XmlDocument.h"
#include "res/BaseCD.h"
#include "runtime/LibStrs.h"
#include "runtime/LibSys.h"
#include "session/Brokers.h"

namespace tv {

namespace {

constexpr int kGroupCount = 11;  // decimal groups 0 to 10

// Counts the integer, float, currency, BCD and auto-increment field types as numeric; every other
// type is left to plain string handling.
bool IsNumeric(const TField& f) {
    switch (f.DataType()) {
        case ftSmallint: case ftInteger: case ftWord: case ftLargeint: case ftFloat: case ftCurrency: case ftBCD:
        case ftAutoInc:
            return true;
        default:
            return false;
    }
}

bool IsWordBreak(char c) { return c == '\r' || c == '\n' || c == ' ' || c == ',' || c == ':' || c == ';'; }

// name appears in text bounded by the start or end or by CR, LF, blank, ",", ":" or ";".
bool HasWholeWord(std::string_view text, std::string_view name) {
    if (name.empty()) return false;
    const std::string upper = UpperCase(text);
    const std::string word = UpperCase(name);
    // Each later search starts one past the last hit, so a rejected partial match inside a longer
    // word does not hide a whole-word match further on.
    for (std::size_t p = upper.find(word); p != std::string::npos; p = upper.find(word, p + 1)) {
        const bool before = p == 0 || IsWordBreak(upper[p - 1]);
        const std::size_t end = p + word.size();
        const bool after = end == upper.size() || IsWordBreak(upper[end]);
        if (before && after) return true;
    }
    return false;
}

// Drops everything up to and including the first comma, and returns empty when there is no comma.
// For "SELECT A, B" this leaves " B", so the keyword and the first column go together.
std::string DropFirstItem(const std::string& text) {
    const std::size_t comma = text.find(',');
    return comma == std::string::npos ? std::string() : text.substr(comma + 1);
}

// Collapses "X AS Y" to "X Y" after trimming; only an upper-case " AS " with blanks on both sides
// is replaced, which is why callers upper-case first.
std::string ColumnList(const std::string& text) { return StringReplaceAll(Trim(text), " AS ", " "); }

// The two arrays are parallel and must stay in the same order: entry t of one names entry t of the
// other.
constexpr const char* kDigitNames[] = {"cdtPrice", "cdtMoney", "cdtUnitCost", "cdtCostsAmount"};
constexpr TCurrencyDigitType kDigitTypes[] = {cdtPrice, cdtMoney, cdtUnitCost, cdtCostsAmount};

// A field "CURR" registered for cdtMoney is stored as "CURR||cdtMoney"; readers split the name at
// the first "||" to recover both parts.
std::string RegistrationName(const std::string& field, TCurrencyDigitType t) {
    return field + "||" + CurrencyDigitTypeName(t);
}

}  // namespace

// Indexes the name table by the digit type's integer value, so kDigitNames must follow the enum's
// order.
const char* CurrencyDigitTypeName(TCurrencyDigitType t) { return kDigitNames[static_cast<int>(t)]; }

// The class description is built once, on the first call, as a function-local static. It names the
// parent class, the resource, the four component fields and the ten event and text handlers
// registered by name.
const TClassInfo& TdmBase::StaticClass() {
    using T = TdmBase;
    static const TClassInfo info = ClassBuilder<T>("TdmBase", &TdmRadical::StaticClass())
                                       .Creatable()
                                       .Resource(res::BaseCD)
                                       .Field("cdsMain", &T::cdsMain)
                                       .Field("dsMain", &T::dsMain)
                                       .Field("cdsMainColor", &T::cdsMainColor)
                                       .Field("dsMainColor", &T::dsMainColor)
                                       .Method("cdsMainNewRecord", &T::cdsMainNewRecord)
                                       .Method("cdsMainAfterEdit", &T::cdsMainAfterEdit)
                                       .Method("cdsMainBeforePost", &T::cdsMainBeforePost)
                                       .Method("cdsMainBeforeScroll", &T::cdsMainBeforeScroll)
                                       .Method("cdsMainAfterScroll", &T::cdsMainAfterScroll)
                                       .Method("cdsMainBeforeOpen", &T::cdsMainBeforeOpen)
                                       .Method("cdsMainAfterOpen", &T::cdsMainAfterOpen)
                                       .Method("NumberFieldSetText", &T::NumberFieldSetText)
                                       .Method("MoneyFieldGetText", &T::MoneyFieldGetText)
                                       .Method("NumberFieldGetText", &T::NumberFieldGetText)
                                       .Build();
    return info;
}

TdmBase::TdmBase(TComponent* owner) : TdmRadical(owner) {}

TdmBase::~TdmBase() = default;

// The early return skips this cleanup when destruction is already under way. Otherwise the
// currency cache is emptied and every client data set is closed before the connection is dropped.
// Failures to close or disconnect are swallowed, so the base cleanup always runs.
void TdmBase::BeforeDestruction() {
    if (Destroying()) return;
    CurrencyCache.clear();
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* cds = dynamic_cast<TClientDataSetComponent*>(Components(i))) {
            try {
                cds->Close();
            } catch (const std::exception&) {
                // A data set that cannot close cleanly is freed all the same.
            }
        }
    if (MIDAS && MIDAS->Connected()) {
        try {
            MIDAS->SetConnected(false);
        } catch (const std::exception&) {
        }
    }
    TdmRadical::BeforeDestruction();
}

// This is an exact string comparison, so a server addressed by host name or by any other loopback
// form does not count as local.
bool TdmBase::IsLocalServer() const { return MIDAS && MIDAS->Address() == "127.0.0.1"; }

// --- opening ---

bool TdmBase::OpenMainData() {
    // A server without a record limit would otherwise fetch packets of nothing but field
    // definitions: the design-time packet size stands in.
    const int limit = Brokers ? Brokers->MaxRecordLimit() : 0;
    // A limit of zero or less, or no broker at all, keeps the packet size already set on cdsMain.
    if (limit > 0) cdsMain->PacketRecords = limit;
    MainTable = ServerValue("M11_TABLE");
    SetKeyFields(ServerValue("M11_KEY"));
    // The select texts are parsed only when the first character of this system value is "Y";
    // otherwise the column lists and join keep what they held.
    if (Copy(SysValue("SYS150"), 1, 1) == "Y") {
        SetMainSelect(ServerValue("M11_SELECT"));
        SetDetailSelect(ServerValue("D11_SELECT"));
    }
    // The audit labels are set after opening, since the fields exist only once the data set is
    // open.
    cdsMain->Open();
    SetAuditFieldLabels(*cdsMain);
    try {
        // This runs after cdsMain is open so the companion fetches in packets of the same size.
        cdsMainColor->PacketRecords = cdsMain->PacketRecords;
        cdsMainColor->SetRemoteConnection(MIDAS);
        cdsMainColor->ProviderName = "pvdColor";
        cdsMainColor->Open();
    } catch (const std::exception& e) {
        // Without the colour companion (a rule document the server cannot read) the colour
        // rules are simply off, and the companion is not opened again with the others.
        cdsMainColor->ProviderName.clear();
        WriteAlertLog("knlBase-Colour", e.what(), "D");
    }
    // A colour failure does not change the result; only whether cdsMain ended up active does.
    return cdsMain->Active();
}

void TdmBase::SetKeyFields(const std::string& text) {
    // The comparison ignores case, so a value that differs only in case keeps the old spelling.
    if (!SameText(text, KeyFields)) KeyFields = text;
}

// For "select a, b as x, c from t", this keeps " B AS X, C " before FROM, and ColumnList turns it
// into "B X, C". The first column is dropped with the keyword.
void TdmBase::SetMainSelect(const std::string& text) {
    std::string work = DropFirstItem(UpperCase(text));
    const std::size_t from = work.find("FROM");
    if (from != std::string::npos) work = work.substr(0, from);
    MainSelectColumns = ColumnList(work);
}

// For "SELECT K, (SELECT MAX(Q) FROM D) M, N FROM H LEFT JOIN P ON ... WHERE ...", the columns
// become "(SELECT MAX(Q) FROM D) M, N". The join becomes " LEFT JOIN P ON ...", taken from the
// original text up to WHERE.
void TdmBase::SetDetailSelect(const std::string& text) {
    const std::string upper = UpperCase(text);
    // The first FROM outside parentheses, so that a sub-select's FROM is skipped.
    std::size_t from = std::string::npos;
    int depth = 0;
    for (std::size_t i = 0; i < upper.size(); ++i) {
        if (upper[i] == '(') ++depth;
        else if (upper[i] == ')') --depth;
        else if (depth == 0 && upper.compare(i, 4, "FROM") == 0) {
            from = i;
            break;
        }
    }
    // If no FROM is found at depth zero, for example when parentheses do not balance, the first
    // FROM anywhere is used.
    if (from == std::string::npos) from = upper.find("FROM");
    if (from == std::string::npos) {
        // With no FROM at all, the whole text is treated as the column list and there is no join.
        DetailSelectColumns = Trim(DropFirstItem(ColumnList(upper)));
        DetailJoin.clear();
        return;
    }
    DetailSelectColumns = Trim(DropFirstItem(ColumnList(upper.substr(0, from))));
    const std::size_t restStart = from + 4;
    const std::string restUpper = upper.substr(restStart);
    std::size_t join = std::string::npos;
    // find returns npos when a keyword is missing, and npos is the largest size_t, so the minimum
    // is the earliest of the three keywords present.
    for (const char* kw : {"LEFT", "RIGHT", "INNER"}) join = std::min(join, restUpper.find(kw));
    if (join == std::string::npos) {
        DetailJoin.clear();
        return;
    }
    const std::size_t where = restUpper.find("WHERE", join);
    // Positions found in the upper-case copy are applied to the original text so the join keeps
    // its case. The length where - join stops just before WHERE, and npos takes the rest.
    const std::string asWritten = text.substr(restStart + join, where == std::string::npos ? std::string::npos : where - join);
    DetailJoin = " " + asWritten;
}

// --- number sizes, groups and currencies ---

void TdmBase::LoadNumberFieldSizes(const std::string& key) {
    // Each server row is name, total digits and decimals, stored as "NAME=10.2". Rows with fewer
    // than three items or an empty name are skipped, and the first entry for a name wins.
    if (key.empty() || !Brokers) return;
    Variant rows;
    if (!Brokers->QueryData("NUMFD", "01", Variant::ArrayOf({Variant(key)}), rows) || !rows.IsArray()) return;
    for (int i = rows.LowBound(1); i <= rows.HighBound(1); ++i) {
        const Variant row = rows[i];
        if (!row.IsArray() || row.ElementCount() < 3) continue;
        const int low = row.LowBound(1);
        const std::string name = Trim(VarToStr(row[low]));
        if (name.empty() || NumberSizes.IndexOfName(name) >= 0) continue;
        NumberSizes.Add(name + "=" + Trim(VarToStr(row[low + 1])) + "." + Trim(VarToStr(row[low + 2])));
    }
}

// Group numbers outside 0 to 10, or a spec equal to the stored one, are ignored. A non-empty spec
// is formatted at once with the group's decimals in plain number style.
void TdmBase::SetDecimalGroup(int n, const std::string& spec) {
    if (n < 0 || n >= kGroupCount || spec == DecimalGroupSpec(n)) return;
    DecimalGroups.SetValues(IntToStr(n), spec);
    if (!spec.empty()) ApplyNumberFormat(spec, GroupDecimals(n), false);
}

std::string TdmBase::DecimalGroupSpec(int n) const { return DecimalGroups.Values(IntToStr(n)); }

// The group number is the decimal count. Group 2 with an entry yields 2, and a group without an
// entry yields -1.
int TdmBase::GroupDecimals(int n) const {
    if (n < 0 || n >= kGroupCount || DecimalGroups.IndexOfName(IntToStr(n)) < 0) return -1;
    return n;
}

// The system value is read only while the cache is empty. Text that is not an integer gives 3
// decimals.
int TdmBase::QuantityDecimals() {
    if (QuantityDecimalsCache.empty()) QuantityDecimalsCache = SysValue("sys068");
    std::int32_t v = 0;
    return TryStrToInt(Trim(QuantityDecimalsCache), v) ? v : 3;
}

// Scans currency registrations in order and uses the first one whose spec lists the field as a
// whole word. The part after "||" picks the digit type, falling back to cdtPrice. The code comes
// from the system value when the registered name is SYS003, otherwise from that field's current
// text. It returns -1 when no registration lists the field.
int TdmBase::CurrencyFieldDecimals(const std::string& fieldName) {
    for (int i = 0; i < CurrencyFields.Count(); ++i) {
        const std::string entry = CurrencyFields.Names(i);
        if (!HasWholeWord(CurrencyFields.Values(entry), fieldName)) continue;
        const std::size_t sep = entry.find("||");
        if (sep == std::string::npos) continue;
        const std::string currencyField = entry.substr(0, sep);
        const std::string typeName = entry.substr(sep + 2);
        TCurrencyDigitType type = cdtPrice;
        for (int t = 0; t < 4; ++t)
            if (SameText(typeName, kDigitNames[t])) type = kDigitTypes[t];
        std::string code;
        if (SameText(currencyField, "SYS003")) code = SysValue("SYS003");
        else if (TField* f = FindFieldComponent(*this, currencyField)) code = Trim(f->AsString());
        return GetCurrencyDecimals(code, type);
    }
    return -1;
}

// The order is quantity fields first, then decimal groups from 0 upward, then currency fields only
// when asked. A field listed in several places takes the first decimals found, and an unknown or
// empty name gives -1.
int TdmBase::GetFieldDecimals(const std::string& name, bool withCurrency) {
    if (name.empty()) return -1;
    if (HasWholeWord(QuantityFields, name)) return QuantityDecimals();
    for (int n = 0; n < kGroupCount; ++n)
        if (HasWholeWord(DecimalGroupSpec(n), name)) return GroupDecimals(n);
    if (withCurrency) return CurrencyFieldDecimals(name);
    return -1;
}

// A cache miss sends one query. Every returned row is cached under its own trimmed code, and a
// code the server does not return is cached with zero digits so it is not asked again. Each row's
// four digit columns follow MF001 in order and are indexed by the digit type's integer value.
int TdmBase::GetCurrencyDecimals(const std::string& code, TCurrencyDigitType digitType) {
    if (code.empty() || !Brokers) return -1;
    auto it = CurrencyCache.find(code);
    if (it == CurrencyCache.end()) {
        Variant rows;
        // The code is typed by the user: it reaches the server quoted, never as SQL.
        const std::string sql = "select top 1 MF001,MF003,MF004,MF005,MF006 from $$CMSMF CMSMF where MF001=" + QuotedStr(code);
        Brokers->CallServerProc("SimpleSql",
                                Variant::ArrayOf({Variant(sql), Variant("MF001,MF003,MF004,MF005,MF006"),
                                                  Variant(Brokers->DatabaseName), Variant("N")}),
                                rows);
        if (rows.IsArray())
            for (int i = rows.LowBound(1); i <= rows.HighBound(1); ++i) {
                const Variant row = rows[i];
                if (!row.IsArray() || row.ElementCount() < 5) continue;
                const int low = row.LowBound(1);
                TCurrencySetting s;
                s.code = Trim(VarToStr(row[low]));
                for (int d = 0; d < 4; ++d) s.digits[d] = StrToIntDef(Trim(VarToStr(row[low + 1 + d])), 0);
                CurrencyCache[s.code] = s;
            }
        it = CurrencyCache.find(code);
        if (it == CurrencyCache.end()) it = CurrencyCache.emplace(code, TCurrencySetting{code, {0, 0, 0, 0}}).first;
    }
    return it->second.digits[static_cast<int>(digitType)];
}

// A second registration for the same field and digit type replaces the spec of the first.
void TdmBase::RegisterCurrencyField(const std::string& currencyField, TCurrencyDigitType digitType,
                                    const std::string& spec) {
    CurrencyFields.SetValues(RegistrationName(currencyField, digitType), spec);
}

// With a field given, only that field is formatted, and only if it belongs to dataSet or no data
// set is given. Without a field, every registered currency field found on this module is formatted
// once. SYS003 is skipped because it names a system value, not a field.
void TdmBase::ApplyCurrencyDecimals(TDataSet* dataSet, TField* currencyField, const std::string& code) {
    std::vector<TField*> fields;
    if (currencyField) {
        if (!dataSet || currencyField->DataSet() == dataSet) fields.push_back(currencyField);
    } else {
        for (int i = 0; i < CurrencyFields.Count(); ++i) {
            const std::string entry = CurrencyFields.Names(i);
            const std::string name = entry.substr(0, entry.find("||"));
            if (SameText(name, "SYS003")) continue;
            TField* f = FindFieldComponent(*this, name);
            if (f && (!dataSet || f->DataSet() == dataSet) && std::find(fields.begin(), fields.end(), f) == fields.end())
                fields.push_back(f);
        }
    }
    for (TField* f : fields)
        for (TCurrencyDigitType t : kDigitTypes) {
            const std::string spec = CurrencyFields.Values(RegistrationName(f->Name(), t));
            if (spec.empty()) continue;
            // An empty code means each field's own current value is the currency code.
            const std::string c = code.empty() ? Trim(f->AsString()) : code;
            ApplyNumberFormat(spec, GetCurrencyDecimals(c, t), true);
        }
}

// The hook is added only to a field with no OnChange of its own. From then on, each change
// reformats the amounts tied to that field using the new code.
void TdmBase::HookCurrencyField(TField& field) {
    if (field.OnChange) return;
    field.OnChange = [this](TField& f) { ApplyCurrencyDecimals(f.DataSet(), &f, Trim(f.AsString())); };
}

// A currency field may be registered under several digit types, but ApplyCurrencyDecimals already
// covers all four. Names are therefore handled once each, compared without case.
void TdmBase::ApplyAllCurrencyDecimals() {
    std::vector<std::string> handled;
    for (int i = 0; i < CurrencyFields.Count(); ++i) {
        const std::string entry = CurrencyFields.Names(i);
        const std::string name = entry.substr(0, entry.find("||"));
        if (std::any_of(handled.begin(), handled.end(), [&](const std::string& h) { return SameText(h, name); }))
            continue;
        handled.push_back(name);
        if (TField* f = FindFieldComponent(*this, name)) ApplyCurrencyDecimals(f->DataSet(), f, Trim(f->AsString()));
    }
}

TClientDataSet* TdmBase::FindDataSet(std::string_view name) const {
    return Find<TClientDataSetComponent>(Trim(name));
}

// The spec reads "dataSet:field,field;dataSet:field". With decimals 2, Copy keeps ".##", giving
// "##0.##"; a negative count allows up to seven decimals.
void TdmBase::ApplyNumberFormat(const std::string& spec, int decimals, bool moneyStyle) {
    const std::string editFormat =
        decimals < 0 ? "##0.#######" : "##0" + Copy(".#####################", 1, decimals + 1);
    for (const std::string& entry : SplitString(spec, ';')) {
        const std::size_t colon = entry.find(':');
        if (colon == std::string::npos) continue;
        TClientDataSet* ds = FindDataSet(entry.substr(0, colon));
        if (!ds) continue;
        // The data set's own handlers stay quiet while its fields change.
        TDataSet::TDataSetNotifyEvent* events[] = {&ds->AfterEdit, &ds->AfterInsert, &ds->AfterOpen, &ds->AfterPost,
                                                   &ds->BeforeEdit, &ds->BeforeInsert, &ds->BeforeOpen,
                                                   &ds->BeforePost, &ds->BeforeScroll, &ds->AfterScroll};
        TDataSet::TDataSetNotifyEvent held[10];
        for (int i = 0; i < 10; ++i) held[i] = std::exchange(*events[i], nullptr);
        for (const std::string& name : SplitString(entry.substr(colon + 1), ',')) {
            TField* f = ds->FindField(Trim(name));
            // Non-numeric fields and unknown names are skipped. Existing text handlers are kept,
            // so the first style installed on a field wins, while EditFormat is always replaced.
            if (!f || !IsNumeric(*f) || !f->DataSet()) continue;
            if (!f->OnGetText) {
                if (moneyStyle) f->OnGetText = [this](TField& s, std::string& t, bool d) { MoneyFieldGetText(s, t, d); };
                else f->OnGetText = [this](TField& s, std::string& t, bool d) { NumberFieldGetText(s, t, d); };
            }
            f->SetPublished("EditFormat", Variant(editFormat));
            if (!f->OnSetText) f->OnSetText = [this](TField& s, const std::string& t) { NumberFieldSetText(s, t); };
        }
        for (int i = 0; i < 10; ++i) *events[i] = std::move(held[i]);
    }
}

// --- display and entry of numbers ---

double TdmBase::RoundTo(double value, int decimals) {
    return decimals < 0 ? value : RoundHalfAway(value, decimals);
}

namespace {

// Decimals 2 with thousands and auto-zero gives "#,##0.00". Without auto-zero it gives "#,##0.##",
// so trailing decimal places are optional.
std::string NumberPicture(int decimals, bool thousand, bool autoZero) {
    std::string picture = thousand ? "#,##0" : "##0";
    if (decimals > 0) picture += "." + std::string(static_cast<std::size_t>(decimals), autoZero ? '0' : '#');
    return picture;
}

}  // namespace

// Null shows as empty text. Decimals come from quantity and group settings only, not currencies,
// and an unknown count shows the raw string.
void TdmBase::NumberFieldGetText(TField& sender, std::string& text, bool) {
    if (sender.IsNull()) {
        text.clear();
        return;
    }
    const int decimals = GetFieldDecimals(sender.FieldName(), false);
    text = decimals < 0 ? sender.AsString()
                        : FormatFloat(NumberPicture(decimals, QuantityFieldThousand, QuantityFieldAutoZero), sender.AsFloat());
}

// The value is rounded to the currency's decimals before formatting, and the money display
// settings apply.
void TdmBase::MoneyFieldGetText(TField& sender, std::string& text, bool) {
    if (sender.IsNull()) {
        text.clear();
        return;
    }
    const int decimals = CurrencyFieldDecimals(sender.FieldName());
    text = decimals < 0 ? sender.AsString()
                        : FormatFloat(NumberPicture(decimals, MoneyFieldThousand, MoneyFieldAutoZero),
                                      RoundTo(sender.AsFloat(), decimals));
}

// Commas are stripped as thousands separators, so "1,234.5" becomes 1234.5. Empty or unparseable
// text stores 0, and the value is rounded to the field's decimals.
void TdmBase::NumberFieldSetText(TField& sender, const std::string& text) {
    if (!IsNumeric(sender)) {
        sender.SetAsString(text);
        return;
    }
    double value = 0;
    const std::string typed = Trim(StringReplaceAll(Trim(text), ",", ""));
    if (!typed.empty() && !TryStrToFloat(typed, value)) value = 0;
    const int decimals = GetFieldDecimals(sender.FieldName());
    value = RoundTo(value, decimals);

    const std::string size = NumberSizes.Values(sender.FieldName());
    // With size "10.2" and field decimals 3, the limit is eight nines plus min(3,2) = 2 decimal
    // nines: 99999999.99. A value beyond plus or minus that limit is reported and stored as 0.
    if (!size.empty()) {
        const int total = StrToIntDef(GetToken(size, ".", 1), 0);
        const int sizeDecimals = StrToIntDef(GetToken(size, ".", 2), 0);
        if (total - sizeDecimals > 0) {
            std::string limit(static_cast<std::size_t>(total - sizeDecimals), '9');
            const int fraction = std::min(decimals, sizeDecimals);
            if (decimals > 0 && fraction > 0) limit += "." + std::string(static_cast<std::size_t>(fraction), '9');
            const double max = StrToFloat(limit);
            auto refuse = [&](const char* code, const std::string& shown) {
                if (Brokers) Brokers->ShowCodedMessage("E", code, {sender.DisplayLabel(), shown});
                value = 0;
            };
            if (CompareValue(value, max) > 0) refuse("100280", limit);
            else if (CompareValue(value, -max) < 0) refuse("100288", "-" + limit);
        }
    }
    sender.SetAsFloat(value);
}

void TdmBase::LoadNumberDisplaySettings() {
    if (!Brokers) return;
    try {
        Variant answer;
        Brokers->CallServerProc("GetUserDefine",
                                Variant::ArrayOf({Variant(Brokers->CompanyID), Variant(Brokers->UserID),
                                                  Variant(Brokers->ProgramID), Variant("NumberFieldsSetting")}),
                                answer);
        const std::string text = answer.IsStr() ? answer.AsString() : std::string();
        if (Trim(text).empty()) return;
        XmlDocument doc;
        if (!doc.LoadXml(text)) return;
        XmlNode root = doc.DocumentElement();
        if (!root) return;
        // A missing node counts as true. A present node is true only for the text "True", in any
        // case.
        auto read = [&root](const char* name) {
            XmlNode n = root.SelectSingleNode(name);
            return !n || SameText(Trim(n.Text()), "True");
        };
        const bool qz = read("QuantityFieldAutoZero"), qt = read("QuantityFieldThousand");
        const bool mz = read("MoneyFieldAutoZero"), mt = read("MoneyFieldThousand");
        // All four values are read before any is assigned, so a failure while reading leaves all
        // four as they were.
        QuantityFieldAutoZero = qz;
        QuantityFieldThousand = qt;
        MoneyFieldAutoZero = mz;
        MoneyFieldThousand = mt;
    } catch (const std::exception&) {
        // Settings that cannot be read keep their values.
    }
}

// --- base-data rights ---

bool TdmBase::CheckBaseDataRights(TClientDataSet* dataSet, std::string prefix, std::string& denied) {
    denied.clear();
    if (!dataSet || !dataSet->Active() || dataSet->IsEmpty()) return true;
    // A prefix without an underscore gets one, so "M11" reads the settings "M11_KEY" and
    // "M11_TABLE".
    if (prefix.find('_') == std::string::npos) prefix += "_";
    const std::string aliases = ServerValue(prefix + "KEY");
    std::string keys, table;
    TDataSet* conditionSet = nullptr;
    // A prefix starting with F takes its keys, table and condition from the detail settings and
    // cdsBody1; any other prefix uses the main key fields, its own table and cdsMain.
    if (!prefix.empty() && (prefix[0] == 'F' || prefix[0] == 'f')) {
        keys = ServerValue("D11_KEY");
        table = ServerValue("D11_TABLE");
        conditionSet = FindDataSet("cdsBody1");
    } else {
        keys = KeyFields;
        table = ServerValue(prefix + "TABLE");
        conditionSet = cdsMain;
    }
    std::string condition;
    if (conditionSet) BuildKeyCondition(*conditionSet, keys, condition, table, aliases);
    const std::string program = Brokers ? Brokers->ProgramID : std::string();
    const int count = dataSet->RecordCount();
    Variant answer;
    try {
        if (!AppServer.IsObject()) return true;
        answer = AppServer.Call("GetBaseLimitedRecs", {Variant(prefix), Variant(condition), Variant(count)});
    } catch (const std::exception& e) {
        WriteAlertLog(program,
                      std::string("BaseCD-876(\xB6\xD4\xB5\xA5\xC9\xED\xBB\xF2\xD7\xD3\xB5\xA5\xC9\xED\xBC\xD3"
                                  "\xBB\xF9\xB4\xA1\xCA\xFD\xBE\xDD\xC8\xA8\xCF\xDE\xCA\xB1\xB3\xF6\xB4\xED):") +
                          e.what(),
                      "D");
        return true;
    }
    if (answer.IsBlank()) return true;
    bool result = true;
    try {
        const int low = answer.LowBound(1);
        const int allowed = answer[low].AsInteger();
        const Variant list = answer.ElementCount() > 1 ? answer[low + 1] : Variant();
        // An allowed count of 0 refuses the whole data set. A negative count, or one equal to the
        // record count, leaves the result true.
        if (allowed == 0) {
            denied = "ALL";
            return false;
        }
        if (allowed > 0 && allowed != count) {
            result = false;
            std::vector<std::string> allowedKeys;
            if (list.IsArray())
                for (int i = list.LowBound(1); i <= list.HighBound(1); ++i) allowedKeys.push_back(VarToStr(list[i]));
            std::vector<std::string> aliasFields;
            for (const std::string& a : SplitString(aliases, ',')) {
                const std::string t = Trim(a);
                const std::size_t dot = t.find('.');
                // A table alias is stripped from each key column, so "A.MA001" reads the field
                // MA001.
                aliasFields.push_back(dot == std::string::npos ? t : t.substr(dot + 1));
            }
            const TBookmark start = dataSet->GetBookmark();
            TBookmark firstDenied;
            int deniedCount = 0;
            dataSet->DisableControls();
            try {
                dataSet->First();
                // The walk stops after the fourth refused key and appends ";..." to the list.
                while (!dataSet->Eof() && deniedCount < 4) {
                    std::string key;
                    for (std::size_t i = 0; i < aliasFields.size(); ++i) {
                        TField* f = dataSet->FindField(aliasFields[i]);
                        std::string v = f ? f->AsString() : std::string();
                        // Each value is padded to the field size and the values are joined with
                        // "-". For example, "X" in a size-4 field and "01" in a size-2 field make
                        // "X   -01".
                        if (f && f->Size() > 0) v = PadRight(v, f->Size());
                        key += (i ? "-" : "") + v;
                    }
                    if (std::find(allowedKeys.begin(), allowedKeys.end(), key) == allowedKeys.end()) {
                        if (firstDenied.IsEmpty()) firstDenied = dataSet->GetBookmark();
                        denied += (denied.empty() ? "" : ";") + key;
                        ++deniedCount;
                    }
                    dataSet->Next();
                }
                if (deniedCount >= 4) denied += ";...";
                // The cursor is left on the first refused record, or returned to where it started
                // when none was found.
                dataSet->GotoBookmark(firstDenied.IsEmpty() ? start : firstDenied);
            } catch (...) {
                // Controls are re-enabled on both paths so a failure does not leave bound controls
                // frozen.
                dataSet->EnableControls();
                throw;
            }
            dataSet->EnableControls();
        }
    } catch (const std::exception& e) {
        WriteAlertLog(program,
                      std::string("BaseCD-876(\xBD\xE2\xB6\xC1\xB6\xD4\xB5\xA5\xC9\xED\xBB\xF2\xD7\xD3\xB5\xA5\xC9\xED"
                                  "\xBC\xD3\xBB\xF9\xB4\xA1\xCA\xFD\xBE\xDD\xC8\xA8\xCF\xDE\xB5\xC4\xBD\xE1\xB9\xFB"
                                  "\xCA\xB1\xB3\xF6\xB4\xED):") +
                          e.what(),
                      "D");
    }
    return result;
}

void TdmBase::ShowAuditColumns(bool show) { ShowAuditFields(*cdsMain, show); }

// --- cdsMain events ---

void TdmBase::cdsMainNewRecord(TDataSet& ds) {
    // FillNullFields runs last, after the audit fields and the new-record defaults have been set.
    FillAuditFields(ds);
    SetNewRecordDefaults();
    FillNullFields(ds);
}

void TdmBase::cdsMainAfterEdit(TDataSet& ds) {
    // Audit fields are refilled only when the form is in edit mode.
    if (Form().FormMode() == fmEdit) FillAuditFields(ds);
}

void TdmBase::cdsMainBeforePost(TDataSet&) {
    // Abort cancels the post when the form rejects the head record.
    if (!Form().CheckHeadRecord()) Abort();
}

void TdmBase::cdsMainBeforeScroll(TDataSet& ds) {
    // Fetching runs only in browse mode with FetchOnScroll set and more data on the server. With
    // 50 fetched records, it runs when the cursor is at record 50 or at Eof.
    if (!FetchOnScroll || ds.State() != dsBrowse || !cdsMain->HasMoreData()) return;
    if (!ds.Eof() && ds.RecNo() != ds.RecordCount()) return;
    // The data-change handler and the controls are detached during the fetch and restored on both
    // the normal and the exception path.
    auto onDataChange = dsMain ? std::exchange(dsMain->OnDataChange, nullptr) : nullptr;
    ds.DisableControls();
    try {
        cdsMain->GetNextPacket();
    } catch (...) {
        ds.EnableControls();
        if (dsMain) dsMain->OnDataChange = std::move(onDataChange);
        throw;
    }
    ds.EnableControls();
    if (dsMain) dsMain->OnDataChange = std::move(onDataChange);
}

void TdmBase::cdsMainAfterScroll(TDataSet&) {
    try {
        Form().RecordChanged();
    } catch (...) {
        // The form's reaction to a new record never stops the scroll.
    }
}

// Left empty, but registered as a handler by name in StaticClass.
void TdmBase::cdsMainBeforeOpen(TDataSet&) {}

void TdmBase::cdsMainAfterOpen(TDataSet& ds) {
    // Currency formats are applied here because fields exist only once the data set is open.
    ApplyAllCurrencyDecimals();
    // Without an application server, the total is only the count of records fetched so far.
    TotalRecords = AppServer.IsObject() ? AppServer.Call("GetRecCount").AsInteger() : ds.RecordCount();
}

}  // namespace tv
