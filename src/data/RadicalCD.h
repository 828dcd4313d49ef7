#pragma once
// TdmRadical: the root of the data-module chain TdmRadical > TdmBase > TdmSingle > TdmDouble >
// the program's module. The document form creates and owns it, gives it the session broker and
// asks it to connect:
//
//   auto* dm = Construct<TdmRVMI32>(form);      // form implements IFormLink
//   dm->Brokers = broker;
//   if (dm->ConnectServer()) { dm->DateFormatType = 1; dm->DateSeparator = "/"; }
//
// It holds the connection to the application server (MIDAS; for the address 127.0.0.1 the
// server object is created in this process, otherwise a socket connection logs in), the audit
// fields and the FLAG modification counter every table carries, code checks through the
// broker's validator, key conditions, the code-page handlers of text fields and the library of
// field handlers (dates in five styles, month-day, year-month, year, day, month, time,
// durations, percentages, number formats and code entry through the look-up window) that
// program resources bind by name.
//
// Refusals are coded messages through the broker followed by a silent abort (EAbort): the edit
// is refused and the field keeps its value.

#include <string>
#include <string_view>
#include <vector>

#include "data/DataComponents.h"
#include "data/FormLink.h"
#include "platform/component/DataModule.h"
#include "platform/text/Format.h"
#include "platform/variant/Variant.h"

namespace tv {

class TBrokers;
class TSocketConnection;

// Writes text into a field whatever its read-only flag: numbers (with asEditText) through the
// field's text-entry path, other fields as text cut so that no double-byte character is split.
// The field's validate handler runs as usual. False when the field is missing.
bool SetFieldValue(TField* field, const std::string& text, bool asEditText = true);

class TdmRadical : public TDataModule {
public:
    explicit TdmRadical(TComponent* owner);
    ~TdmRadical() override;
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    // Components.
    TSimpleObjectBroker* SOB = nullptr;
    TSocketConnection* MIDAS = nullptr;
    TClientDataSetComponent* cdsSaveCondition = nullptr;
    TSocketConnection* scLookUpData = nullptr;

    // Fields.
    int DateFormatType = 1;          // 1..5, from "SYS001"
    std::string DateSeparator = "/"; // from "SYS002"
    bool SendLoginFlag = true;
    std::string Today;               // server date "YYYYMMDD"
    Variant AppServer;
    TField* BarCodeModeField = nullptr;
    TBrokers* Brokers = nullptr;     // set by the form; not owned

    // The owning form, or the neutral one.
    IFormLink& Form() const;

    // --- overridable operations, in slot order ---
    virtual void SetNewRecordDefaults();
    virtual void FillAuditFields(TDataSet& dataSet);
    virtual bool IsLocalServer() const = 0;
    // Second table.
    virtual bool OpenMainData();
    virtual bool ConnectServer();
    virtual bool ConnectLookupServer();
    virtual bool ApplyChanges(TClientDataSet& dataSet);
    virtual void OpenProviderDataSets();

    // --- operations ---
    void RefreshToday();
    void FillNullFields(TDataSet& dataSet);
    // keys: empty, null or blank text -> the field's text; a single value -> a one-element array.
    bool CheckCode(TField& field, const std::string& checkName, const std::string& severity, Variant& values,
                   const Variant& keys, const std::string& checkKind = "01");
    bool CheckCodeAndFill(TField& field, const std::string& checkName, const std::string& severity,
                          const Variant& keys, const std::string& fillFields, const std::string& checkKind = "01");
    bool LookupCode(TField& field, const std::string& checkName, Variant& values, const Variant& keys,
                    const std::string& checkKind = "01");
    // counted: element 0 the number n of values, elements 1..n the values; (0) when none.
    bool LookupCodeValues(TField& field, const std::string& checkName, Variant& counted, const Variant& keys,
                          const std::string& checkKind = "01");
    bool CheckDuplicate(TField& field, const std::string& checkName, const std::string& severity,
                        const std::string& keyFields = {}, const std::string& checkKind = "01");
    static bool IsAuditField(std::string_view name);
    void ShowAuditFields(TDataSet& dataSet, bool show);
    void SetAuditFieldLabels(TDataSet& dataSet);
    void InstallCodePageHandlers();
    void BuildKeyCondition(TDataSet& dataSet, const std::string& keyFields, std::string& condition,
                           std::string table, const std::string& aliases = {});
    // The base of ApplyChanges: flags finalised, the record posted, the change log sent with no
    // error allowed; true when the server reported none.
    bool ApplyDataSet(TBrokers* broker, TClientDataSet& dataSet);
    void FinalizeFlags(TClientDataSet& dataSet, bool wholeNested);

    // Coded message through the broker; severity "E" then aborts silently, "W" aborts unless
    // the user confirms.
    void ShowMessageAndAbort(const std::string& code, const std::string& severity,
                             const std::vector<FormatArg>& args = {});
    // A system value of the broker ("SYS001"); empty without a broker.
    std::string SysValue(std::string_view name) const;
    std::string ServerValue(std::string_view name) const;

    // --- code-page handlers ---
    void DOGetText(TField& sender, std::string& text, bool displayText);
    void DOSetText(TField& sender, const std::string& text);

    // --- field display and entry handlers ---
    std::string TimeFieldEditMask() const { return "99:99;1; "; }
    void TimeFieldGetText(TField& sender, std::string& text, bool displayText);
    void TimeFieldSetText(TField& sender, const std::string& text);
    void TimeFieldValidate(TField& sender);
    std::string DayFieldEditMask() const { return "99;1; "; }
    void DayFieldSetText(TField& sender, const std::string& text);
    void DayFieldValidate(TField& sender);
    std::string MonthFieldEditMask() const { return "99;1; "; }
    void MonthFieldSetText(TField& sender, const std::string& text);
    void MonthFieldValidate(TField& sender);
    std::string DateFieldEditMask() const;
    void DateFieldGetText(TField& sender, std::string& text, bool displayText);
    void DateFieldSetText(TField& sender, const std::string& text);
    void DateFieldValidate(TField& sender);
    void DateTimeFieldGetText(TField& sender, std::string& text, bool displayText);
    std::string MDFieldEditMask() const;
    void MDFieldGetText(TField& sender, std::string& text, bool displayText);
    void MDFieldSetText(TField& sender, const std::string& text);
    void MDFieldValidate(TField& sender);
    std::string YMFieldEditMask() const;
    void YMFieldGetText(TField& sender, std::string& text, bool displayText);
    void YMFieldSetText(TField& sender, const std::string& text);
    void YMFieldValidate(TField& sender);
    std::string YearFieldEditMask() const;
    void YearFieldGetText(TField& sender, std::string& text, bool displayText);
    void YearFieldSetText(TField& sender, const std::string& text);
    std::string PercentFieldEditMask() const { return "###.##%;1; "; }
    void PercentFieldGetText(TField& sender, std::string& text, bool displayText);
    void PercentFieldSetText(TField& sender, const std::string& text);
    std::string SecondFieldEditMask() const { return "9999:99:99;1; "; }
    void SecondFldGetText(TField& sender, std::string& text, bool displayText);
    void SecondFldSetText(TField& sender, const std::string& text);
    static bool IsValidDuration(const std::string& text);
    static void NumberFieldDisplayFormat(int decimals, std::string& format);
    static void NumberFieldEditFormat(std::string& format) { format = "##0.#######"; }
    // Code entry through the look-up window when the company's parameters ask for it. Empty
    // arguments take the defaults ("66"/"ACTMA" for cost, "63"/"INVMB" for bar code).
    void CustomerFieldSetText(TField& sender, const std::string& text);
    void ProviderFieldSetText(TField& sender, const std::string& text, const std::string& lookupNo);
    void CostFieldSetText(TField& sender, const std::string& text, const Variant& keys = {},
                          const std::string& lookupNo = {}, const std::string& table = {});
    void BarCodeFieldSetText(TField& sender, const std::string& text, const Variant& keys = {},
                             const std::string& lookupNo = {}, const std::string& table = {});

    void AfterConstruction() override;

protected:
    // The stored text of sender after a look-up of table/number with the key values; false
    // when nothing came back.
    bool LookupInto(TField& sender, const std::string& table, const std::string& lookupNo, const Variant& keys);
    // Reads "Server Information" of the client settings: address and port.
    virtual void ReadServerSettings(std::string& address, int& port) const;
    // Creates the server object of a local connection (CreateOleObject by class name).
    virtual DispatchPtr CreateLocalServer(const std::string& className) const;
};

}  // namespace tv
