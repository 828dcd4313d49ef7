#pragma once
// TfrmDocuCondition: the small window that asks for a query scheme's name, for saving (with
// the question whether to replace a scheme of that name) and for renaming.
//
//   std::string name; bool replace = false;
//   if (TfrmDocuCondition::AskSchemeName(qbe, qbe->Caption(), "", exists, name, replace)) ...
//
// Names are texts of the screen's code page, at most 20 bytes.

#include <functional>
#include <string>

#include "platform/ui/Form.h"

namespace tv {

class TButton;
class TCodeConverter;
class TEdit;
class TKlLangController;
class TLabel;

class TfrmDocuCondition : public TForm {
public:
    explicit TfrmDocuCondition(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TLabel* lblConName = nullptr;
    TEdit* edConName = nullptr;
    TButton *btnOK = nullptr, *btnCancel = nullptr;
    TCodeConverter* KlConverter = nullptr;
    TKlLangController* LangController = nullptr;

    // Whether a scheme of this name exists (saving asks before it replaces one).
    std::function<bool(const std::string&)> Exists;
    bool Replace = false;

    // Shows the window; false when cancelled. name is the trimmed name typed.
    static bool AskSchemeName(TComponent* owner, const std::string& caption, const std::string& initial,
                              std::function<bool(const std::string&)> exists, std::string& name, bool& replace);

    void AfterConstruction() override;
    void btnOKClick(TObject* sender);
    void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
};

}  // namespace tv
