/*
 * Declares one data-module class and two window classes, each registered through ClassBuilder with
 * its resource and the edit controls that resource provides, plus a fixture template that opens
 * document windows and keeps them until teardown. The registered field names let the builder fill
 * the pointer members, and each window's AfterConstruction then binds every filled edit to its
 * module's dsMain. The fixture records each opened form alongside a QPointer on its widget and a
 * host-services object of its own. Teardown frees, newest first, only the forms whose widgets
 * still exist, then the services, then hands over to the browse fixture's teardown.
 */
#pragma once
// A master/detail window over the demo documents: the running-volume headers with their lines,
// header edits on the first page, the body grid below, through the in-process application
// server of a demo installation. It reuses the browse fixture's code pages, coded-message
// recording and scripted dialogs.

#include "forms/DoubleCF.h"
#include "platform/ui/PageControl.h"
#include "res/DocumentCD.h"
#include "res/TestDocument.h"
#include "res/TestSingleWindow.h"
#include "tests/forms/FormsFixture_p.h"

namespace tv {

class TdmDocumentTest : public TdmDouble {
public:
    using TdmDouble::TdmDouble;
    // Built once, on the first call, as a function-local static, with TdmDouble's class as parent,
    // so a window asking for this class gets a creatable module loaded from the DocumentCD
    // resource.
    static const TClassInfo& StaticClass() {
        static const TClassInfo info = ClassBuilder<TdmDocumentTest>("TdmDocumentTest", &TdmDouble::StaticClass())
                                           .Creatable()
                                           .Resource(res::DocumentCD)
                                           .Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
};

class TfrmTestDocument : public TfrmDouble {
public:
    explicit TfrmTestDocument(TComponent* owner) : TfrmDouble(owner) {}
    static const TClassInfo& StaticClass() {
        using T = TfrmTestDocument;
        // Each Field entry names a control of the TestDocument resource for the builder to store
        // in the matching member; the members start null, and AfterConstruction skips any that are
        // still null.
        static const TClassInfo info = ClassBuilder<T>("TfrmTestDocument", &TfrmDouble::StaticClass())
                                           .Creatable()
                                           .Resource(res::TestDocument)
                                           .Field("edTK001", &T::edTK001)
                                           .Field("edTK002", &T::edTK002)
                                           .Field("edTK003", &T::edTK003)
                                           .Field("edTK004", &T::edTK004)
                                           .Field("edTK009", &T::edTK009)
                                           .Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
    // The window creates its module from this class, which is what makes the static_cast in
    // Module() hold.
    const TClassInfo* DataModuleClass() const override { return &TdmDocumentTest::StaticClass(); }
    TdmDocumentTest* Module() const { return static_cast<TdmDocumentTest*>(DataModule); }

    TDBEdit *edTK001 = nullptr, *edTK002 = nullptr, *edTK003 = nullptr, *edTK004 = nullptr, *edTK009 = nullptr;

    void AfterConstruction() override {
        TfrmDouble::AfterConstruction();
        // Comma-separated line field names, handed to the base window as its body summary fields.
        BodySummaryFields = "TL004,TL013";
        // Adding and editing start at different edits, so each mode has its own first control;
        // either may be null if the resource lacks it.
        FirstAddControl = edTK001;
        FirstEditControl = edTK003;
        // Without a module there is no dsMain to bind to, so the edits stay unbound.
        if (!Module()) return;
        for (TDBEdit* e : {edTK001, edTK002, edTK003, edTK004, edTK009})
            if (e) e->DataLink().SetDataSourceComponent(Module()->dsMain);
    }
};

// The single-table window over the headers alone, with the same edits.
class TfrmTestSingle : public TfrmSingle {
public:
    explicit TfrmTestSingle(TComponent* owner) : TfrmSingle(owner) {}
    static const TClassInfo& StaticClass() {
        using T = TfrmTestSingle;
        static const TClassInfo info = ClassBuilder<T>("TfrmTestSingle", &TfrmSingle::StaticClass())
                                           .Creatable()
                                           .Resource(res::TestSingleWindow)
                                           .Field("edTK001", &T::edTK001)
                                           .Field("edTK002", &T::edTK002)
                                           .Field("edTK003", &T::edTK003)
                                           .Field("edTK004", &T::edTK004)
                                           .Field("edTK009", &T::edTK009)
                                           .Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
    // The single window uses the browse fixture's module class, not the document one, so Module()
    // casts to TdmBrowseTest.
    const TClassInfo* DataModuleClass() const override { return &TdmBrowseTest::StaticClass(); }
    TdmBrowseTest* Module() const { return static_cast<TdmBrowseTest*>(DataModule); }

    TDBEdit *edTK001 = nullptr, *edTK002 = nullptr, *edTK003 = nullptr, *edTK004 = nullptr, *edTK009 = nullptr;

    void AfterConstruction() override {
        TfrmSingle::AfterConstruction();
        // Only the add control is set; unlike the document window, no edit control or body summary
        // fields are given.
        FirstAddControl = edTK001;
        if (!Module()) return;
        for (TDBEdit* e : {edTK001, edTK002, edTK003, edTK004, edTK009})
            if (e) e->DataLink().SetDataSourceComponent(Module()->dsMain);
    }
};

namespace test {

template <class Base>
class DocumentFormTestOn : public BrowseFormTestOn<Base> {
protected:
    // Deferred deletes posted earlier run first, so a widget already scheduled for deletion is
    // gone and its QPointer null before the loop decides what to free. Services are cleared after
    // the forms because each form's broker holds its services' HostObject.
    void TearDown() override {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Counts down from size-1 to 0, freeing the newest form first; on an empty vector the test
        // fails at once and nothing runs.
        for (std::size_t i = forms_.size(); i-- > 0;)
            if (alive_[i]) Free(forms_[i]);
        forms_.clear();
        services_.clear();
        BrowseFormTestOn<Base>::TearDown();
    }

    // The window of user over DEMO as the controller starts it: the host's start action and
    // pass condition set before initialisation.
    template <class F = TfrmTestDocument>
    F* OpenDocumentForm(const std::string& condition = "1=1", int startAction = 0, const std::string& user = "admin") {
        // Constructed without an owner, so nothing but this fixture frees it.
        auto* form = Construct<F>(nullptr);
        forms_.push_back(form);
        // The QPointer clears itself when the widget is destroyed, for example by the window
        // closing itself; TearDown and AliveDoc read it instead of the raw form pointer.
        alive_.push_back(QPointer<QWidget>(form->Widget()));
        form->SetModulePath(std::string(TV_BINARY_DIR) + "/lib/libRVMI32C.so");
        // One services object per form, kept until teardown so the HostObject handed to the broker
        // outlives the form.
        services_.push_back(std::make_unique<THostServices>(user, "DEMO"));
        // The host object, pass condition and run mode are all set before Initialize, so
        // initialisation already runs against them.
        form->Broker().HostObject = services_.back()->HostObject();
        form->PassCondition = condition;
        // RunMode is one byte, so a startAction outside 0..255 wraps.
        form->RunMode = static_cast<std::uint8_t>(startAction);
        // EXPECT rather than ASSERT: a failed initialisation is reported, yet the form is still
        // shown and returned.
        EXPECT_TRUE(form->Initialize(VarArrayOf({user, "DEMO", "DEMO", 0, std::string()})));
        form->Show();
        form->Widget()->activateWindow();
        // Lets show and activation be handled before the test sends input.
        QApplication::processEvents();
        return form;
    }
    // False both for a form this fixture did not open and for one whose widget has been destroyed.
    bool AliveDoc(TComponent* form) const {
        for (std::size_t i = 0; i < forms_.size(); ++i)
            if (forms_[i] == form) return !alive_[i].isNull();
        return false;
    }

private:
    // forms_, alive_ and services_ are parallel: entry i of each belongs to the same opened
    // window.
    std::vector<TComponent*> forms_;
    std::vector<QPointer<QWidget>> alive_;
    std::vector<std::unique_ptr<THostServices>> services_;
};

using DocumentFormTest = DocumentFormTestOn<HubBackendTest>;

}  // namespace test
}  // namespace tv
