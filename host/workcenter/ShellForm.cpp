#include "ShellForm.h"

#include "language/CodeConverter.h"
#include "language/LanguageController.h"
#include "platform/component/ClassBuilder.h"
#include "platform/ui/ListView.h"
#include "platform/text/CodePage.h"
#include "platform/ui/UiClasses.h"

namespace tv {

std::string Gb(const char* utf8) { return FromUtf8(utf8, CP_GB); }

void RegisterShellClasses() {
    static const bool done = [] {
        RegisterUiClasses();
        RegisterLanguageClasses();
        RegisterClass(TListView::StaticClass());
        return true;
    }();
    (void)done;
}

const TClassInfo& TShellForm::StaticClass() {
    static const TClassInfo info = ClassBuilder<TShellForm>("TShellForm", &TForm::StaticClass())
                                       .Field("KlConverter", &TShellForm::KlConverter)
                                       .Field("LangController", &TShellForm::LangController)
                                       .Build();
    return info;
}

void TShellForm::AfterConstruction() {
    RegisterShellClasses();
    TForm::AfterConstruction();
    if (KlConverter && KlConverter->UIConvertMode() == 2) {
        // The form's font decodes its caption and menu items as they are set: it takes the
        // conversion's rule first. The form pass leaves the caption to the system's code page;
        // ours follows the screen.
        TCodeConverter::ApplyFontRule(KlConverter->UIConvertMode(), *Font());
        KlConverter->ConvertForm(*this, "", true);
        SetCaption(ToDisplay(Caption()));
    }
    if (LangController) LangController->ApplyClassChain(*this, &TShellForm::StaticClass());
}

std::string TShellForm::LangText(const std::string& identifier, const std::string& gbDefault) const {
    return TKlLangController::GetLangText(dtClient, ClassName(), identifier, ToDisplay(gbDefault));
}

std::string TShellForm::ToDisplay(const std::string& gb) const {
    return KlConverter ? VarToStr(KlConverter->ToDisplay(Variant(gb))) : gb;
}

}  // namespace tv
