#pragma once
// THostDialog: the base of the host's choosing windows. Like the module's windows it carries a
// code converter and a language controller, so a BIG5 screen sees its texts converted and an
// English one takes the ENG packages of the dialog's class chain; it centres itself over the
// window whose handle the caller passes.

#include <cstdint>
#include <string>

#include "language/CodeConverter.h"
#include "language/LanguageController.h"
#include "platform/ui/Form.h"

class QWidget;

namespace tv {

class THostDialog : public TForm {
public:
    explicit THostDialog(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TCodeConverter* KlConverter = nullptr;
    TKlLangController* LangController = nullptr;

    void AfterConstruction() override;

    // Converts the resource's texts for the screen (once), then applies the screen's font rule
    // and the language packages; done at creation.
    void Localise();
    bool English() const;
    // Texts of the data (in the code page of the service) to the screen and back.
    std::string ToScreen(const std::string& dataText) const;
    std::string FromScreen(const std::string& screenText) const;
    // A message text of the language package of this class, else the default (UTF-8 here, GB
    // or BIG5 on the screen).
    std::string LangText(const char* ident, const char* utf8Default) const;
    // Shows the dialog modally centred over the given window (0 or none: centred on the screen).
    int ShowModalOver(std::uintptr_t parentHandle);
    int ShowModalOver(QWidget* parent);
    // Shown, the dialog takes the keyboard: its window is activated and its active control focused.
    void SetVisible(bool visible) override;

private:
    bool localised_ = false;
};

// Registers the host dialogs' classes for the resource reader (idempotent).
void RegisterHostDialogClasses();

}  // namespace tv
