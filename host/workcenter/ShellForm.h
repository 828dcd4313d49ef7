#pragma once
// What every window of the shell shares: it is built from its resource, owns `KlConverter` and
// `LangController`, takes the texts of the language package named after its class when the
// user's language has one, and is converted to BIG5 on a traditional screen.

#include <string>

#include "platform/ui/Form.h"

namespace tv {

class TCodeConverter;
class TKlLangController;

class TShellForm : public TForm {
public:
    explicit TShellForm(TComponent* owner) : TForm(owner) {}
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TCodeConverter* KlConverter = nullptr;
    TKlLangController* LangController = nullptr;

    void AfterConstruction() override;
    // A text of the form's language package (section: the class name), else the GB default
    // converted for the screen.
    std::string LangText(const std::string& identifier, const std::string& gbDefault) const;
    // A program text (GB) as the screen shows it.
    std::string ToDisplay(const std::string& gb) const;
};

// A GB text from a UTF-8 literal: the shell's own texts are program texts, as the resources'.
std::string Gb(const char* utf8);

// Registers the classes the shell's resources name.
void RegisterShellClasses();

}  // namespace tv
