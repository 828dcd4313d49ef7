#pragma once
// TBrokers: the per-program session. It knows who runs which program for which company, holds
// the program's description and the company's system values and the server's values, and is
// the program's only way out: the host object and its validator, look-up window and counter
// services, the coded message service, program start through the host, and the e-sign flow.
//
//   auto* broker = Construct<TBrokers>(form);        // the root document form owns it
//   broker->HostObject = host;                        // from the controller
//   broker->UserID = "DS"; broker->CompanyID = "DEMO"; broker->DatabaseName = "DEMO";
//   broker->ProgramID = "RVMI32";
//   if (broker->ConnectServices()) broker->LoadSystemValues();
//   Variant row;
//   if (broker->CheckValue("CMSMQ", "01", VarArrayOf({"EQTMJ"}), row)) ...
//
// Every service call first checks that its service is an automation object and answers
// empty, false or "unKnow" otherwise. Validator calls swallow their failures; counter,
// look-up and host calls let them reach the caller. Everything runs on the UI thread.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component/Component.h"
#include "platform/component/StringList.h"
#include "platform/text/Format.h"
#include "platform/variant/Variant.h"

namespace tv {

class TDataSet;
class TBrokers;

// What the broker asks of the form that owns it; the root document form implements it. A
// broker whose owner does not (tools, tests) acts as for a form in normal mode, without a
// window, rights or text conversion.
class IBrokerOwner {
public:
    virtual ~IBrokerOwner() = default;
    virtual std::uintptr_t BrokerWindowHandle() const = 0;
    // 0 normal, 1 look-up parameter mode, 2 look-up return mode.
    virtual int BrokerLookupMode() const = 0;
    virtual void SetLookupRequest(const Variant& request) = 0;
    virtual Variant LookupReturnValue() const = 0;
    virtual bool HasUserRight(int right) const = 0;
    // The user-interface conversion mode and code page of the form's code converter.
    virtual int UIConvertMode() const = 0;
    virtual std::string UICodePage() const = 0;
    // A GB program text made ready for display (the converter's ToDisplay).
    virtual std::string ToDisplayText(const std::string& text) const = 0;
};

// Shows a coded message (kind letter, six-digit code, arguments) and returns the modal result.
// The message dialogs install it; without one, the message goes to the alert log and the
// answer is OK.
using CodedMessageHandler = std::function<int(TBrokers& broker, const std::string& kind, const std::string& code,
                                              const std::vector<FormatArg>& args, bool abortOnCancel,
                                              int defaultButton)>;
// Returns the previous handler; an empty one restores the default.
CodedMessageHandler SetCodedMessageHandler(CodedMessageHandler handler);

// Service bits of ServiceMask.
inline constexpr std::uint8_t kServiceValidator = 2;
inline constexpr std::uint8_t kServiceLookup = 4;
inline constexpr std::uint8_t kServiceCounter = 8;

// What QueryMaxSeq answers when it cannot give a number.
inline constexpr const char* kUnknownSeq = "unKnow";

class TBrokers : public TComponent {
public:
    explicit TBrokers(TComponent* owner);
    ~TBrokers() override;
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    std::string ProgramID;
    std::string UserID;
    std::string UserGroup;
    std::string CompanyID;
    std::string DatabaseName;
    // The program description, elements 4, 6, 5, 0, 1, 2, 3.
    std::string ProgramText4;
    std::string ProgramText6;
    std::string ProgramText5;
    std::string ProgramName;
    std::string ReportProgram;
    std::string LinkProgram1;
    std::string LinkProgram2;
    TStringList SystemValues;  // name=value, names without regard to case
    std::uint8_t ServiceMask = kServiceValidator | kServiceLookup | kServiceCounter | 1;
    Variant HostObject;
    Variant LookupService;
    Variant ValidatorService;
    Variant CounterService;
    TStringList ServerValues;
    bool ProgramFlag = false;
    std::uint8_t FlowKind = 0;  // "W" 1, "E" 2, "Z" 3

    // Services and descriptions.
    bool ConnectServices();
    void LoadProgramInfo();
    bool LoadSystemValues();
    void SetSysValue(std::string_view name, const std::string& value);
    std::string GetSysValue(std::string_view name) const;
    std::string GetServerValue(std::string_view name) const { return ServerValues.Values(name); }
    int MaxRecordLimit() const;
    const std::string& GetProgramName() const { return ProgramName; }
    const std::string& GetReportProgram() const { return ReportProgram; }
    std::string GetProgramLinks() const { return LinkProgram1 + ";" + LinkProgram2; }

    // Validator.
    bool CheckValue(std::string_view table, std::string_view kind, const Variant& parameters, Variant& result);
    bool QueryData(std::string_view table, std::string_view kind, const Variant& parameters, Variant& result);
    // fieldList names the key fields, each followed by "," ("TK001,TK002,"); their current
    // values in dataSet go to the validator as texts.
    std::string QueryMaxSeq(const TDataSet& dataSet, std::string_view table, const Variant& keyTexts,
                            std::string_view fieldList);

    // Counter service.
    void CallServerProc(std::string_view name, const Variant& parameters, Variant& result);
    std::string LookupProgramName(const std::string& programCode);
    // "SimpleSQL" in this database: the rows (each an array in field order), empty for none.
    Variant SimpleSql(const std::string& sql, const std::string& fields);
    // The user's setting of this program (or of every program) kept on the server.
    std::string GetUserDefine(const std::string& name);
    void SetUserDefine(const std::string& path, const std::string& value, bool everyProgram = false);

    // Look-up window service.
    void OpenLookup(std::string_view table, std::string_view kind, const Variant& parameters, bool flagA,
                    const std::string& currentText, std::uintptr_t parentHandle, bool flagB,
                    const std::string& text1, const std::string& text2, const std::string& text3, Variant& result);
    void StoreLookupRequest(std::string_view table, std::string_view kind, const Variant& parameters,
                            const std::string& currentText, const std::string& text1, const std::string& text2,
                            const std::string& text3);
    std::string PickDate(bool flag, const std::string& date);
    void PickPhrase(std::string& text);
    void PickCharacters(const Variant& value, const Variant& flag, std::uintptr_t parentHandle,
                        const std::string& company, const std::string& user, Variant& result);
    std::string ShowCalculator(const std::string& text);

    // Host.
    int RunProgram(const std::string& programCode, const Variant& parameter, bool showErrors, Variant& result,
                   const Variant& modeArray = Variant());
    void RunWork(const Variant& work, const Variant& parameter);
    // The host's interface version; -1 without a host.
    int HostVersion() const;
    void CallHelp(const Variant& topic);
    bool SendToSignFlow(int mode, const Variant& job);

    // Coded messages (kind "E", "W", "I", "Q", "C", "D", "T"; code "000032").
    std::string GetHostMessage(const std::string& kind, const std::string& code) const;
    int ShowCodedMessage(const std::string& kind, const std::string& code, const std::vector<FormatArg>& args = {},
                         bool abortOnCancel = false, int defaultButton = 2);

    // The owning form's side of the session (defaults without one).
    IBrokerOwner* OwnerForm() const;
    std::uintptr_t OwnerHandle() const;
    std::string UICodePage() const;
    // A GB program text converted for a message, as the message service converts its texts.
    std::string MessageText(const std::string& text) const;

private:
    bool CallValidator(std::string_view method, std::string_view table, std::string_view kind,
                       const Variant& parameters, Variant& result);
    void SetValidatorLimit();
};

}  // namespace tv
