/*
 * Binds a form to an optional code converter and language controller and routes every text
 * operation through them, falling back to fixed defaults when either is absent. FormCreate resets
 * the per-form flags and adjusts owned components' IME names and fonts. FormShow then applies the
 * language packages of the whole class chain, unless translateOnShow_ was cleared in between.
 * ConvertCodePageOnce guards the converter's whole-form pass with converted_, so callers may
 * invoke it repeatedly.
 */
#include "forms/KLForm.h"

#include "platform/component/ClassBuilder.h"
#include "platform/component/TypInfo.h"
#include "platform/ui/Font.h"
#include "res/KLForm.h"

namespace tv {

const TClassInfo& TKLForm::StaticClass() {
    using T = TKLForm;
    // The registry entry is creatable, carries the form resource, and publishes both components
    // and both handlers under their own names.
    static const TClassInfo info = ClassBuilder<T>("TKLForm", &TForm::StaticClass())
                                       .Creatable()
                                       .Resource(res::KLForm)
                                       .Field("KlConverter", &T::KlConverter)
                                       .Field("LangController", &T::LangController)
                                       .Method("FormCreate", &T::FormCreate)
                                       .Method("FormShow", &T::FormShow)
                                       .Build();
    return info;
}

TKLForm::TKLForm(TComponent* owner) : TForm(owner) {
    RegisterLanguageClasses();
}

void TKLForm::ApplyLanguage(TComponent& target, bool wholeChain) {
    if (!LangController) return;
    // A false wholeChain stops at the target's parent class, so only the target's own class is
    // covered. With no controller nothing happens.
    const TClassInfo* stop = wholeChain ? &TForm::StaticClass() : target.ClassType().Parent();
    LangController->ApplyClassChain(target, stop);
}

void TKLForm::ApplyLanguageToModule(TComponent& target, bool wholeChain) {
    if (!LangController) return;
    const TClassInfo* stop = nullptr;
    if (!wholeChain) {
        stop = target.ClassType().Parent();
    } else {
        // The loop keeps the match for TKLForm. A data module whose chain never reaches it leaves
        // stop null, so the walk goes to the root.
        for (const TClassInfo* c = &target.ClassType(); c; c = c->Parent())
            if (c == &TKLForm::StaticClass()) stop = c;
    }
    LangController->ApplyClassChain(target, stop);
}

void TKLForm::ConvertCodePageOnce() {
    // Without a converter the flag stays false, so a converter attached later still gets its one
    // pass.
    if (converted_ || !KlConverter) return;
    KlConverter->ConvertForm(*this, "", true);
    converted_ = true;
}

std::string TKLForm::GetUICodePage() const { return KlConverter ? KlConverter->UICodePage() : std::string("936"); }

std::string TKLForm::GetSystemCodePage() const {
    return KlConverter ? KlConverter->SystemCodePage() : std::string("936");
}

int TKLForm::GetConversionMode() const { return KlConverter ? KlConverter->UIConvertMode() : 0; }

int TKLForm::ShowConvertedDialog(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) const {
    return KlConverter ? KlConverter->ShowDialog(text, type, buttons) : 0;
}

std::string TKLForm::GetLangText(const std::string& section, const std::string& ident, bool convert,
                                 const std::string& defaultText) const {
    std::string def = defaultText;
    // Only the default text goes through ToDisplay. Without a controller the client design type is
    // used for the lookup.
    if (convert && KlConverter) def = VarToStr(KlConverter->ToDisplay(Variant(defaultText)));
    const TDesignType type = LangController ? LangController->DesignType() : dtClient;
    return TKlLangController::GetLangText(type, section, ident, def);
}

Variant TKLForm::ConvertVariant(int kind, const Variant& value) const {
    return KlConverter ? KlConverter->ConvertVariant(kind, value) : value;
}

void TKLForm::FormCreate(TObject*) {
    converted_ = false;
    translateOnShow_ = true;
    // Fonts change only when the UI code page text is "437". Without a converter it is "936", so
    // nothing changes.
    const bool english = GetUICodePage() == "437";
    for (int i = 0; i < ComponentCount(); ++i) {
        TComponent* c = Components(i);
        if (IsPublishedProp(c, "ImeName")) SetStrProp(c, "ImeName", "");
        if (english && IsPublishedProp(c, "Font")) {
            if (auto* font = dynamic_cast<TFont*>(GetObjectProp(c, "Font"))) {
                font->SetCharset(134);
                font->SetName("Tahoma");
            }
        }
    }
}

void TKLForm::FormShow(TObject*) {
    if (translateOnShow_) ApplyLanguage(*this, true);
}

}  // namespace tv
