#pragma once
// A browse window over the demo documents: a program module over the running-volume headers
// (the header table alone), a form of the browse layer with data-aware edits on it, the host's
// services in this process and the demo installation behind the in-process application server.
// Coded messages go through the real message dialogs, which the scripted modal service
// answers; the fixture also records their codes.

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "controls/ControlClasses.h"
#include "controls/FDBGrid.h"
#include "data/SingleCD.h"
#include "platform/grid/GridClasses.h"
#include "forms/BaseCF.h"
#include "module/MessageBridge.h"
#include "platform/dbctrls/DBEdit.h"
#include "platform/dbctrls/DbCtrlClasses.h"
#include "platform/ui/ScriptedModalService.h"
#include "res/BrowseCD.h"
#include "res/TestBrowse.h"
#include "runtime/KlMsg.h"
#include "tests/data/DataTestSupport_p.h"

namespace tv {

// The header module of the tests: TK003 a date in the company's style, TK009 refusing texts
// that start with "BAD".
class TdmBrowseTest : public TdmSingle {
public:
    using TdmSingle::TdmSingle;
    static const TClassInfo& StaticClass() {
        static const TClassInfo info = ClassBuilder<TdmBrowseTest>("TdmBrowseTest", &TdmSingle::StaticClass())
                                           .Creatable()
                                           .Resource(res::BrowseCD)
                                           .Method("cdsMainTK009Validate", &TdmBrowseTest::cdsMainTK009Validate)
                                           .Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
    void cdsMainTK009Validate(TField& sender) {
        if (sender.AsString().rfind("BAD", 0) == 0) ShowMessageAndAbort("000005", "E");
    }
};

// The browse layer completed as a program form completes it: saving posts and applies the
// change log; F2 on the type edit opens the document-type look-up.
class TfrmTestBrowse : public TfrmBase {
public:
    explicit TfrmTestBrowse(TComponent* owner) : TfrmBase(owner) {}
    static const TClassInfo& StaticClass() {
        using T = TfrmTestBrowse;
        static const TClassInfo info = ClassBuilder<T>("TfrmTestBrowse", &TfrmBase::StaticClass())
                                           .Creatable()
                                           .Resource(res::TestBrowse)
                                           .Field("edTK001", &T::edTK001)
                                           .Field("edTK003", &T::edTK003)
                                           .Field("edTK009", &T::edTK009)
                                           .Field("edCREATOR", &T::edCREATOR)
                                           .Field("gdHead", &T::gdHead)
                                           .Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
    const TClassInfo* DataModuleClass() const override { return &TdmBrowseTest::StaticClass(); }
    TdmBrowseTest* Module() const { return static_cast<TdmBrowseTest*>(DataModule); }

    TDBEdit *edTK001 = nullptr, *edTK003 = nullptr, *edTK009 = nullptr, *edCREATOR = nullptr;
    TFDBGrid* gdHead = nullptr;
    int lookups = 0;

    bool DoSave() override {
        TClientDataSet& ds = *Module()->cdsMain;
        try {
            if (ds.State() != dsBrowse) ds.Post();
            if (!Module()->ApplyChanges(ds)) {
                LastSaveFailed = true;
                return false;
            }
        } catch (const EAbort&) {
            return false;
        }
        SetFormMode(fmBrowse);
        return true;
    }
    void DoF2Key(Word& key, TControl* control) override {
        TfrmBase::DoF2Key(key, control);
        if (control == edTK001 && GetFormMode() != fmBrowse) {
            ++lookups;
            FieldLookup(Module()->cdsMain->FieldByName("TK001"), "CMSMQ", VarArrayOf({"M5"}), "01");
        }
    }
    void AfterConstruction() override {
        TfrmBase::AfterConstruction();
        if (!Module()) return;
        for (TDBEdit* e : {edTK001, edTK003, edTK009, edCREATOR})
            if (e) e->DataLink().SetDataSourceComponent(Module()->dsMain);
        if (gdHead) gdHead->SetDataSourceComponent(Module()->dsMain);
        if (TComponent* e = FindComponent("edTK002"))
            static_cast<TDBEdit*>(e)->DataLink().SetDataSourceComponent(Module()->dsMain);
    }
};

namespace test {

template <class Base>
class BrowseFormTestOn : public DemoInstallationTestOn<Base> {
protected:
    void SetUp() override {
        DemoInstallationTestOn<Base>::SetUp();
        if (this->IsSkipped()) return;
        RegisterDataComponentClasses();
        RegisterDbCtrlClasses();
        RegisterGridClasses();
        RegisterControlClasses();
        UseCodePages(936, "936");
        InstallCodedMessages();
        previous_ = SetCodedMessageHandler(
            [this, inner = SetCodedMessageHandler(nullptr)](TBrokers& b, const std::string& kind, const std::string& code,
                                                            const std::vector<FormatArg>& args, bool abortOnCancel,
                                                            int defaultButton) {
                codes.push_back(kind + " " + code);
                return inner(b, kind, code, args, abortOnCancel, defaultButton);
            });
        modal_ = std::make_unique<ScopedModalService>(dialogs);
    }
    void TearDown() override {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (std::size_t i = forms_.size(); i-- > 0;)
            if (alive_[i]) Free(forms_[i]);
        forms_.clear();
        services_.clear();
        modal_.reset();
        SetCodedMessageHandler(nullptr);
        SetSystemCodePage(0);
        DemoInstallationTestOn<Base>::TearDown();
    }

    // The workstation's code page and the one the user's screen shows ("936", "950", "437").
    void UseCodePages(int system, const std::string& ui) {
        SetSystemCodePage(system);
        WriteFile(this->dir_ / "client" / "VeltraneC.ini",
                  "[Server Information]\r\nComputerName=127.0.0.1\r\nServerPort=211\r\n[CodePage]\r\nUICodePage=" + ui +
                      "\r\n");
    }

    // The form of user over DEMO, initialised as the controller initialises it and showing the
    // demo documents.
    TfrmTestBrowse* OpenForm(const std::string& user = "admin", bool query = true) {
        auto* form = Construct<TfrmTestBrowse>(nullptr);
        forms_.push_back(form);
        alive_.push_back(QPointer<QWidget>(form->Widget()));
        form->SetModulePath(std::string(TV_BINARY_DIR) + "/lib/libRVMI32C.so");
        services_.push_back(std::make_unique<THostServices>(user, "DEMO"));
        form->Broker().HostObject = services_.back()->HostObject();
        EXPECT_TRUE(form->Initialize(VarArrayOf({user, "DEMO", "DEMO", 0, std::string()})));
        if (query) form->RunQuery(*form->Module()->cdsMain, "1=1", "TK001,TK002");
        form->Show();
        form->Widget()->activateWindow();
        QApplication::processEvents();
        form->edTK001->SetFocus();
        QApplication::processEvents();
        return form;
    }
    bool Alive(TfrmTestBrowse* form) const {
        for (std::size_t i = 0; i < forms_.size(); ++i)
            if (forms_[i] == form) return !alive_[i].isNull();
        return false;
    }
    // The codes shown so far, then forgotten.
    std::vector<std::string> TakeCodes() { return std::exchange(codes, {}); }

    TScriptedModalService dialogs;
    std::vector<std::string> codes;

private:
    CodedMessageHandler previous_;
    std::unique_ptr<ScopedModalService> modal_;
    std::vector<TComponent*> forms_;
    std::vector<QPointer<QWidget>> alive_;
    std::vector<std::unique_ptr<THostServices>> services_;
};

using BrowseFormTest = BrowseFormTestOn<HubBackendTest>;

}  // namespace test
}  // namespace tv
