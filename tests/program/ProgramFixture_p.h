#pragma once
// The running-volume data module as the program form drives it, without a window: a small form
// that answers what the module asks of its owner (numbering through the broker, the hidden memo
// "mo1", the grid combos), a broker on the host's services, the coded messages the module shows,
// and a fresh demo installation behind the in-process application server for every test.

#include <memory>
#include <string>
#include <vector>

#include "data/FormLink.h"
#include "platform/component/ClassBuilder.h"
#include "platform/component/StringList.h"
#include "platform/text/Strings.h"
#include "program/RVMI32CD.h"
#include "services/HostServices.h"
#include "session/Brokers.h"
#include "tests/data/DocumentFixture_p.h"

namespace tv {

// The module, connecting to this process's server whatever the client settings say.
class TdmTestRVMI32 : public TdmRVMI32 {
public:
    using TdmRVMI32::TdmRVMI32;
    static const TClassInfo& StaticClass() {
        static const TClassInfo info = ClassBuilder<TdmTestRVMI32>("TdmTestRVMI32", &TdmRVMI32::StaticClass()).Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }

protected:
    void ReadServerSettings(std::string& address, int& port) const override {
        address = "127.0.0.1";
        port = 211;
    }
};

// The program form's hidden memo: its Lines hold the department mismatch text.
class TTestMemo : public TComponent {
public:
    explicit TTestMemo(TComponent* owner) : TComponent(owner) {}
    static const TClassInfo& StaticClass() {
        static const TClassInfo info = ClassBuilder<TTestMemo>("TTestMemo", &TComponent::StaticClass())
                                           .Object<TStrings>("Lines", [](const TTestMemo& m) { return m.LinesPtr(); }, nullptr)
                                           .Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
    TStrings* LinesPtr() const { return &lines; }
    mutable TStringList lines;
};

namespace test {

class TTestProgramForm : public TComponent, public TNeutralFormLink {
public:
    explicit TTestProgramForm(TComponent* owner) : TComponent(owner) {}

    TBrokers* broker = nullptr;
    TdmRVMI32* dm = nullptr;
    TFormMode mode = fmBrowse;
    bool autoConfirm = false, printAfterSave = false;
    int numbersAssigned = 0;
    std::string prefix;  // put before every text ToDisplay converts, to see that it ran

    Variant ToDisplay(const Variant& v) const override { return Variant(prefix + VarToStr(v)); }
    TFormMode FormMode() const override { return mode; }
    // As the single-table form numbers: the document date in the company's style, then the
    // validator's next number for the type.
    std::string AssignDocumentNumber() override {
        ++numbersAssigned;
        std::string text;
        dm->DateFieldGetText(dm->cdsMain->FieldByName("TK003"), text, true);
        return broker->QueryMaxSeq(*dm->cdsMain, "EQTTK", Variant(text), "TK001,TK002,");
    }
    void SetAutoConfirm(bool on) override { autoConfirm = on; }
    void SetPrintAfterSave(bool on) override { printAfterSave = on; }
    bool RefreshColorData(const std::string&, const std::string&) override { return true; }
    bool RefreshColorDataByKey() override { return true; }
    std::string LastCondition() const override { return "1=1"; }
    bool HeadTitleSortAllowed() const override { return true; }
    bool GridComboItems(const std::string& name, std::vector<std::string>& items) const override {
        if (SameText(name, "cboTK004G")) items = TdmRVMI32::ApprovalCodeItems();
        else if (SameText(name, "cboTK008G")) items = TdmRVMI32::SignStatusItems();
        else return false;
        return true;
    }
    bool BodyTitleSortAllowed() const override { return true; }
    bool IsHeaderPageActive() const override { return true; }
};

// ProgramTest runs on SQLite; ProgramBackendTest on the back end its parameter names. The
// messages the module shows are recorded with their arguments in UTF-8.
template <class HubBase>
class ProgramTestOn : public DocumentTestOn<HubBase> {
protected:
    using HubBase::G;
    using HubBase::U;

    void SetUp() override {
        DocumentTestOn<HubBase>::SetUp();
        if (this->IsSkipped()) return;
        RegisterDataComponentClasses();
        this->utf8MessageArgs = true;
    }

    // A connected module for user on DEMO, configured as the program form configures it.
    TdmRVMI32* Open(const std::string& user = "admin") {
        auto* form = this->template NewFormOf<TTestProgramForm>(user);
        auto* memo = Construct<TTestMemo>(form);
        memo->SetName("mo1");
        memo->lines.Add(G("此部门编号与前置单据中部门编号不匹配!"));
        TBrokers& b = *form->broker;
        auto* dm = Construct<TdmTestRVMI32>(form);
        form->dm = dm;
        dm->Brokers = form->broker;
        EXPECT_TRUE(dm->ConnectServer());
        b.UserGroup = b.GetServerValue("USER_GROUP");
        dm->RefreshToday();
        dm->SetAutoLineNumber(true);
        dm->NumberFieldName = "TK002";
        dm->DocumentDateField = "TK003";
        dm->SetDecimalGroup(2, "CdsBody1:TL008,TL009,TL010");
        dm->Clock = [this] { return clock; };
        return dm;
    }
    static TTestProgramForm& FormOf(TdmRVMI32* dm) { return static_cast<TTestProgramForm&>(*dm->Owner()); }

    // Starts a new document as the master/detail form does in Add mode.
    static void Add(TdmRVMI32* dm) {
        FormOf(dm).mode = fmAdd;
        dm->cdsMain->Append();
        ASSERT_TRUE(dm->RefreshBodyCursor());
    }
    // Saves as the master/detail form does; false with the server's refusal.
    static bool Save(TdmRVMI32* dm) {
        if (dm->cdsBody1->State() != dsBrowse) dm->cdsBody1->Post();
        if (FormOf(dm).mode == fmAdd) dm->BeforeSaveNew();
        if (dm->cdsMain->State() != dsBrowse) dm->cdsMain->Post();
        dm->AppServer.Call("SetIsSeq", {Variant(dm->IsAutoNumber)});
        const bool ok = dm->ApplyChanges(*dm->cdsMain);
        if (ok) FormOf(dm).mode = fmBrowse;
        return ok;
    }

    // A field's value in UTF-8 (texts arrive in GB).
    static std::string Text(TField& f) { return U(f.AsString()); }
    static std::string Head(TdmRVMI32* dm, const char* name) { return Text(dm->cdsMain->FieldByName(name)); }
    static std::string Line(TdmRVMI32* dm, const char* name) { return Text(dm->cdsBody1->FieldByName(name)); }
    static double Number(TdmRVMI32* dm, const char* name) { return dm->cdsBody1->FieldByName(name).AsFloat(); }

    // Sets a field as the user's entry does (its set-text handler, then validation); false when
    // the module refused it.
    static bool Enter(TField& f, const std::string& utf8) {
        try {
            f.SetText(G(utf8.c_str()));
            return true;
        } catch (const EAbort&) {
            return false;
        }
    }
    static bool EnterLine(TdmRVMI32* dm, const char* name, const std::string& utf8) {
        return Enter(dm->cdsBody1->FieldByName(name), utf8);
    }
    static bool EnterHead(TdmRVMI32* dm, const char* name, const std::string& utf8) {
        return Enter(dm->cdsMain->FieldByName(name), utf8);
    }
    static bool PostLine(TdmRVMI32* dm) {
        try {
            dm->cdsBody1->Post();
            return true;
        } catch (const EAbort&) {
            return false;
        }
    }

    // "kind code" of each message shown so far, then forgets them.
    std::vector<std::string> TakeCodes() {
        std::vector<std::string> out;
        for (const auto& m : this->messages) out.push_back(m.kind + " " + m.code);
        this->messages.clear();
        return out;
    }

    static TDateTime At(int y, int m, int d, int hh, int mm, int ss, int ms) {
        TDateTime date = 0, time = 0;
        TryEncodeDate(y, m, d, date);
        TryEncodeTime(hh, mm, ss, ms, time);
        return date + time;
    }

    TDateTime clock = At(2024, 1, 15, 9, 30, 0, 123);
};

using ProgramTest = ProgramTestOn<HubTest>;
using ProgramBackendTest = ProgramTestOn<HubBackendTest>;

}  // namespace test
}  // namespace tv
