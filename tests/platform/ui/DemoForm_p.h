/*
 * Declares TfrmDemo, a form class registered with the class builder so it can be constructed from
 * its resource. The builder binds the resource's components to the lblKind and btnOk fields by
 * name and its event names to the handler methods. Each handler appends a word to a log vector
 * that a test attaches. The close handlers hand back closeAction and allowClose, so a test can
 * decide whether Close is refused, hides or frees the form.
 */
#pragma once
// A small form described by a resource, with handlers that log what ran.

#include <string>
#include <vector>

#include "platform/component/ClassBuilder.h"
#include "platform/ui/Button.h"
#include "platform/ui/Form.h"
#include "platform/ui/Label.h"
#include "res/DemoForm.h"

namespace tv::test {

class TfrmDemo : public TForm {
public:
    using TForm::TForm;
    // The class info is built once, on first use. The names given to Field and Method are the ones
    // the resource refers to.
    static const TClassInfo& StaticClass() {
        static const TClassInfo info = ClassBuilder<TfrmDemo>("TfrmDemo", &TForm::StaticClass())
                                           .Creatable()
                                           .Resource(res::DemoForm)
                                           .Field("lblKind", &TfrmDemo::lblKind)
                                           .Field("btnOk", &TfrmDemo::btnOk)
                                           .Method("FormShow", &TfrmDemo::FormShow)
                                           .Method("FormHide", &TfrmDemo::FormHide)
                                           .Method("FormClose", &TfrmDemo::FormClose)
                                           .Method("FormCloseQuery", &TfrmDemo::FormCloseQuery)
                                           .Method("FormDestroy", &TfrmDemo::FormDestroy)
                                           .Method("btnOkClick", &TfrmDemo::btnOkClick)
                                           .Method("miSaveClick", &TfrmDemo::miSaveClick)
                                           .Build();
        return info;
    }
    // Overriding ClassType makes code that holds only a TForm see this class's info, with its
    // fields and handlers.
    const TClassInfo& ClassType() const override { return StaticClass(); }

    void FormShow(TObject*) { Log("show"); }
    void FormHide(TObject*) { Log("hide"); }
    void FormClose(TObject*, TCloseAction& action) {
        Log("close");
        action = closeAction;
    }
    void FormCloseQuery(TObject*, bool& canClose) {
        Log("closequery");
        canClose = allowClose;
    }
    void FormDestroy(TObject*) {
        // Runs while the form is whole: its components are still there.
        Log(FindComponent("btnOk") ? "destroy whole" : "destroy broken");
    }
    void btnOkClick(TObject*) { Log("ok"); }
    void miSaveClick(TObject*) { Log("save"); }

    // Logging is optional: with no vector attached, the handlers still run but record nothing.
    void Log(const std::string& s) {
        if (log) log->push_back(s);
    }

    TLabel* lblKind = nullptr;
    TButton* btnOk = nullptr;
    std::vector<std::string>* log = nullptr;
    // With caHide as the default, Close only hides the form unless a test asks for caFree.
    TCloseAction closeAction = caHide;
    bool allowClose = true;
};

}  // namespace tv::test
