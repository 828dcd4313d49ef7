/*
 * Asks for a query scheme's name in a small modal window and tells the caller whether that name
 * should replace an existing scheme. AskSchemeName builds the form, gives it the caller's
 * existence test, shows it modally, then reads back the trimmed name and the Replace flag before
 * freeing the form. btnOKClick refuses a blank name and asks before replacing a name that Exists
 * reports; only then does it close with OK. Enter in the name box takes the same path.
 */
#include "query/DocuConditionCF.h"

#include "language/CodeConverter.h"
#include "language/LanguageController.h"
#include "platform/component/ClassBuilder.h"
#include "platform/text/Strings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Label.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/UiClasses.h"
#include "res/DocuConditionCF.h"

namespace tv {

namespace {
bool RegisterClasses() {
    RegisterUiClasses();
    RegisterLanguageClasses();
    return true;
}
}  // namespace

// The first call registers the UI and language classes exactly once, through the static flag. Each
// Field name must match a component name in the resource so that loading the form binds its
// controls to these members.
const TClassInfo& TfrmDocuCondition::StaticClass() {
    static const bool registered = RegisterClasses();
    (void)registered;
    using T = TfrmDocuCondition;
    static const TClassInfo info = ClassBuilder<T>("TfrmDocuCondition", &TForm::StaticClass())
                                       .Creatable()
                                       .Resource(res::DocuConditionCF)
                                       .Field("lblConName", &T::lblConName)
                                       .Field("edConName", &T::edConName)
                                       .Field("btnOK", &T::btnOK)
                                       .Field("btnCancel", &T::btnCancel)
                                       .Field("KlConverter", &T::KlConverter)
                                       .Field("LangController", &T::LangController)
                                       .Method("btnOKClick", &T::btnOKClick)
                                       .Method("FormKeyDown", &T::FormKeyDown)
                                       .Build();
    return info;
}

TfrmDocuCondition::TfrmDocuCondition(TComponent* owner) : TForm(owner) {}

// Texts are first converted to the screen's code page; the language package then overrides
// captions along the class chain, so its texts win over converted ones.
void TfrmDocuCondition::AfterConstruction() {
    TForm::AfterConstruction();
    if (KlConverter) KlConverter->ConvertForm(*this, "", true);
    if (LangController) LangController->ApplyClassChain(*this, &TForm::StaticClass());
}

void TfrmDocuCondition::btnOKClick(TObject*) {
    const std::string name = Trim(edConName->Text());
    // The built-in GB text, shown through the converter when there is one, is the default that the
    // language package may replace under the given id.
    auto text = [&](const char* id, const char* gb) {
        const std::string def = KlConverter ? VarToStr(KlConverter->ToDisplay(Variant(std::string(gb)))) : gb;
        return TKlLangController::GetLangText(LangController ? LangController->DesignType() : dtClient,
                                              "TfrmDocuCondition", id, def);
    };
    if (name.empty()) {
        // Without a converter no message appears, but focus still goes back to the name box and
        // the window stays open.
        if (KlConverter) KlConverter->ShowDialog(text("sProjNameEmpty", "\xB7\xBD\xB0\xB8\xC3\xFB\xB2\xBB\xBF\xC9\xBF\xD5\xB0\xD7!"), mtError, Buttons({mbOK}));
        edConName->SetFocus();
        return;
    }
    // Reset on every press, so a replacement confirmed on an earlier press cannot carry over to a
    // different name.
    Replace = false;
    // When Exists reports the name the user must confirm. Without a converter no question is shown
    // and the answer counts as mrOk, so the existing scheme is replaced.
    if (Exists && Exists(name)) {
        // 此方案名已存在！是否将原来的方案替换为此方案?
        const int answer = KlConverter ? KlConverter->ShowDialog(
                                             text("sReplaceProj",
                                                  "\xB4\xCB\xB7\xBD\xB0\xB8\xC3\xFB\xD2\xD1\xB4\xE6\xD4\xDA\xA3\xA1\xCA\xC7"
                                                  "\xB7\xF1\xBD\xAB\xD4\xAD\xC0\xB4\xB5\xC4\xB7\xBD\xB0\xB8\xCC\xE6\xBB\xBB"
                                                  "\xCE\xAA\xB4\xCB\xB7\xBD\xB0\xB8?"),
                                             mtConfirmation, Buttons({mbOK, mbCancel}))
                                       : mrOk;
        if (answer != mrOk) {
            edConName->SetFocus();
            return;
        }
        Replace = true;
    }
    SetModalResult(mrOk);
}

void TfrmDocuCondition::FormKeyDown(TObject*, Word& key, TShiftState shift) {
    // Enter in the name box confirms; Escape is the cancel button's.
    if (key == VK_RETURN && shift == TShiftState{} && edConName->Focused()) {
        // Consumed so that the edit box does not also handle the key.
        key = 0;
        btnOKClick(this);
    }
}

bool TfrmDocuCondition::AskSchemeName(TComponent* owner, const std::string& caption, const std::string& initial,
                                      std::function<bool(const std::string&)> exists, std::string& name, bool& replace) {
    auto* f = Construct<TfrmDocuCondition>(owner);
    f->SetCaption(caption);
    f->edConName->SetText(initial);
    f->Exists = std::move(exists);
    f->SetActiveControl(f->edConName);
    const bool ok = f->ShowModal() == mrOk;
    // The name is read before Free. On cancel the name is cleared and replace stays false, so
    // replace is true only for a confirmed window.
    name = ok ? Trim(f->edConName->Text()) : std::string();
    replace = ok && f->Replace;
    Free(f);
    return ok;
}

}  // namespace tv
