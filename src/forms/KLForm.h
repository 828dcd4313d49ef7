#pragma once
// TKLForm: the base of every window of the module. It owns the code converter (KlConverter)
// and the language controller (LangController), converts its texts once between the GB, BIG5
// and English code pages and applies the language packages of its class chain, so that a
// derived form inherits the translations of its bases and may override them:
//
//   <MultiLanguage\ENG\>TKLForm.Lng, TfrmRadical.Lng, TfrmBase.Lng, TfrmRVMI32.Lng
//
// A missing package is no error: the resource's texts stay.

#include <string>

#include "language/CodeConverter.h"
#include "language/LanguageController.h"
#include "platform/ui/Form.h"

namespace tv {

class TKLForm : public TForm {
public:
    explicit TKLForm(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    // Components.
    TCodeConverter* KlConverter = nullptr;
    TKlLangController* LangController = nullptr;

    // --- overridable operations, in slot order ---
    // The packages of target's classes below the platform's form class, the most basic first;
    // only target's own class when wholeChain is false.
    virtual void ApplyLanguage(TComponent& target, bool wholeChain);
    // The same for a data module: the walk stops at TKLForm too (a module owned by a form
    // never takes a form's package), otherwise at the root.
    virtual void ApplyLanguageToModule(TComponent& target, bool wholeChain);

    // --- operations offered to subclasses ---
    // The converter's whole-form pass, at most once per form.
    void ConvertCodePageOnce();
    bool Converted() const noexcept { return converted_; }
    std::string GetUICodePage() const;
    std::string GetSystemCodePage() const;
    int GetConversionMode() const;
    int ShowConvertedDialog(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) const;
    // A translated text of the active language; with convert the default text first goes
    // through the user-interface conversion.
    std::string GetLangText(const std::string& section, const std::string& ident, bool convert,
                            const std::string& defaultText) const;
    Variant ConvertVariant(int kind, const Variant& value) const;

    // --- published handlers ---
    void FormCreate(TObject* sender);
    void FormShow(TObject* sender);

protected:
    bool translateOnShow_ = true;

private:
    bool converted_ = false;
};

}  // namespace tv
