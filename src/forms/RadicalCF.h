#pragma once
// TfrmRadical: the root document form. It owns the session broker and the data module, takes
// the host's parameters, loads the user's rights, reacts to the function keys, offers field
// look-ups and pickers and the help, and answers the look-up combo package's two-step protocol.
//
//   auto* form = Construct<TfrmRVMI32>(nullptr);      // creates broker and data module
//   form->SetModulePath("/opt/tarvo/lib/libRVMI32C.so");
//   form->Broker().HostObject = host;                  // the controller does this
//   form->Initialize(VarArrayOf({"EMP01", "DEMO", "DEMO", 0, Variant()}));
//
// The data modules reach the form through IFormLink, the broker through IBrokerOwner; the
// controller through TDocumentForm.

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "data/FormLink.h"
#include "forms/KLForm.h"
#include "module/DocumentForm.h"
#include "platform/ui/Input.h"
#include "session/Brokers.h"

namespace tv {

class TControl;
class TdmRadical;
class TField;
class TWinControl;

// The user's rights: members 0..63.
using TUserRights = std::bitset<64>;

// The rights of a "POWER_DATA" text (comma-separated, elements counted from 0; missing elements
// add nothing). An empty text gives {15..29} and sets empty.
TUserRights ParsePowerData(const std::string& powerData, bool& empty);
// "RVMI32C.dll" and "/opt/lib/libRVMI32C.so" give "RVMI32"; "" without a path.
std::string ProgramIDFromPath(const std::string& modulePath);
// The help key of a program ("" when the program has none): "RVMI32" gives "8432".
std::string HelpKeyOf(const std::string& programID);

// The controller's view of the form's broker: identity copied from the session broker.
class TFormBrokerLink : public TBrokerLink {
public:
    TBrokers* Session = nullptr;
    std::string GetProgramName() override { return Session ? Session->GetProgramName() : std::string(); }
};

class TfrmRadical : public TKLForm, public TDocumentForm, public TNeutralFormLink, public IBrokerOwner {
public:
    explicit TfrmRadical(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }
    // The data module comes first, so that the form's resource can bind its controls to the
    // module's data sources by name ("DataSource = dsMain").
    void AfterConstruction() override;

    // Fields.
    int DateInputMode = 1;
    std::string DateInputText;
    TUserRights UserRights;
    TdmRadical* DataModule = nullptr;
    int SqlType = 0;
    Variant HostExtra;
    std::string ReportProgram;
    std::uintptr_t HostWindow = 0;
    std::string GroupList;
    TBrokers* Brokers = nullptr;
    std::string DatabaseCopy;
    std::string ProfileFolder, SettingsFile, CreatePictureFlag;
    std::string ExtraPower;
    std::uint8_t LookupMode = 0;
    bool CloseAtPaint = false;
    Variant LookupRequest, LookupReturn;

    // --- overridable operations, in slot order (after TKLForm's) ---
    virtual void DoF2Key(Word& key, TControl* control);
    virtual void DoF3Key(Word& key, TControl* control);
    virtual void DoF4Key(Word& key, TControl* control);
    virtual void DoF11Key(Word& key, TControl* control);
    virtual void AfterShow() {}
    virtual void ReservedHook() {}
    virtual void AfterConvert() {}
    virtual void LoadRights();
    virtual void LoadClientSettings();
    virtual int OpenProgram(const std::string& programCode, const std::string& parameter);
    virtual std::string GetProgramNameOf(const std::string& code);
    virtual void PrepareFields() {}
    virtual void PrepareFieldLabels() {}
    bool Initialize(const Variant& params) override;
    void UpdateCommandState() override {}
    // The data module the form creates; nullptr for none.
    virtual const TClassInfo* DataModuleClass() const { return nullptr; }

    // --- dynamic operations ---
    std::string GetProgramID() const;
    virtual std::string GetHelpTopic(const std::string& key);
    virtual void AfterMessage() {}

    // --- operations offered to subclasses ---
    void FieldPickDate(TField& field);
    // Fills targetFields (comma list; the field itself when empty) from the rows the look-up
    // window returns; more than one row appends a record per row.
    void FieldLookup(TField& field, const std::string& table, const Variant& parameters, const std::string& kind,
                     const std::string& targetFields = {});
    void FieldPickPhrase(TField& field);
    void RebindDataSource(TComponent* component);
    void ShowHelp();
    bool IsHosted();
    // The control that has the keyboard focus in this form, else ActiveControl.
    TWinControl* FocusedControl() const;
    bool HasRight(int member) const { return member >= 0 && member < 64 && UserRights.test(member); }

    // The look-up combo package's hand-over: the request is built by running F2 in parameter
    // mode; the answer goes back through F2 in return mode.
    Variant GetBaseClassParam(TControl* control);
    void SetReturn(TControl* control, const Variant& result);

    // TDocumentForm
    TForm& AsForm() override { return *this; }
    TBrokerLink& Broker() override { return brokerLink_; }
    void SetModulePath(const std::string& path) override;

    // IBrokerOwner
    std::uintptr_t BrokerWindowHandle() const override { return const_cast<TfrmRadical*>(this)->Handle(); }
    int BrokerLookupMode() const override { return LookupMode; }
    void SetLookupRequest(const Variant& request) override { LookupRequest = request; }
    Variant LookupReturnValue() const override { return LookupReturn; }
    bool HasUserRight(int right) const override { return HasRight(right); }
    int UIConvertMode() const override { return GetConversionMode(); }
    std::string UICodePage() const override { return GetUICodePage(); }
    std::string ToDisplayText(const std::string& text) const override;

    // IFormLink (the converter, texts and messages; the browse form adds mode and records)
    Variant ToDisplay(const Variant& value) const override;
    Variant FromDisplay(const Variant& value) const override;
    Variant FromDatabase(const Variant& value) const override;
    Variant ToDatabase(const Variant& value) const override;
    std::string GetLangText(const std::string& section, const std::string& ident, bool convert,
                            const std::string& defaultText) const override {
        return TKLForm::GetLangText(section, ident, convert, defaultText);
    }
    std::uintptr_t WindowHandle() const override { return BrokerWindowHandle(); }
    void ShowErrorBox(const std::string& text) override;
    void ShowMessageBox(const std::string& text, const std::string& caption, TFormMessageIcon icon) override;

    // --- published handlers ---
    void FormCreate(TObject* sender);
    void FormDestroy(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
    void FormKeyPress(TObject* sender, char& key);
    void FormResize(TObject* sender);
    void FormShow(TObject* sender);
    void FormPaint(TObject* sender);

    // The user messages that reach the function keys from a control (WM_USER + 10 to 13).
    static constexpr int kMsgF2 = 1034, kMsgF3 = 1035, kMsgF4 = 1036, kMsgF11 = 1037;
    void HandleUserMessage(int message, TControl* control);

protected:
    // The root part of the function keys: focus the control unless it sits in a grid.
    void FocusUnlessInGrid(TControl* control);
    void RepaintHost();

private:
    TFormBrokerLink brokerLink_;
};

// True when the control, or one of its parents, is a grid.
bool IsInGrid(const TControl* control);
bool IsGrid(const TControl* control);

}  // namespace tv
