#pragma once
// TCodeConverter: the code-page side of a form (every base form carries one as KlConverter).
// It holds the workstation's code pages and conversion modes, read once from the client
// settings when it is created, and converts Variants, single texts and whole forms between
// the GB and BIG5 code pages; it also gives fonts the character set of the user interface and
// shows message dialogs in it.
//
//   auto* conv = form->Find<TCodeConverter>("KlConverter");
//   edName->SetText(conv->ToDisplay(field.AsVariant()).AsString());
//   conv->ConvertForm(*form, "", true);
//
// User-interface modes (and what the font rule gives): 0 texts unchanged (SimSun, 134); 1 BIG5
// to GB (SimSun, 134); 2 GB to BIG5 (SimSun, 136); 3 unchanged (SimSun, 136); 4 unchanged
// (SimSun, 134). Database modes 0, 1 and 2 likewise for stored texts. Only modes 1 and 2
// change texts, and only when the translator exists: it is created with the converter when
// the user-interface mode is not 0, and its failure to load fails the creation.
//
// A form conversion works on published properties by name (Caption, Hint, ButtonHint, Text,
// Items, Lines, Font, TitleFont, Style, Panels) and on these kinds, found by class name in the
// component's class chain:
//   TComboBox, TMainMenu/TPopupMenu ("OwnerDraw" when published), TTabSet ("Tabs", "TabIndex"),
//   TDBNavigator ("Hints"), TListView ("Columns" and "Items": collections whose items publish
//   "Caption", list items also "SubItems"), TTreeView ("Items": a collection of nodes that
//   publish "Text"), TSelectPanel ("ChildHints", "BeginWords", "FinalWords", "HintWord" and the
//   list view it owns), TStringGrid (ICellTexts) and TStringAlignGrid (IAlignedCellTexts).

#include <memory>
#include <string>
#include <string_view>

#include "language/DesignType.h"
#include "language/Translator.h"
#include "platform/component/Component.h"
#include "platform/component/StringList.h"
#include "platform/ui/ModalService.h"

namespace tv {

class TFont;
class TForm;

class TCodeConverter : public TComponent {
public:
    explicit TCodeConverter(TComponent* owner);
    ~TCodeConverter() override;
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TDesignType DesignType() const noexcept { return designType_; }
    void SetDesignType(TDesignType t) { designType_ = t; }

    const std::string& SystemCodePage() const noexcept { return sysCodePage_; }
    const std::string& UICodePage() const noexcept { return uiCodePage_; }
    const std::string& DBCodePage() const noexcept { return dbCodePage_; }
    int UIConvertMode() const noexcept { return uiMode_; }
    int DBConvertMode() const noexcept { return dbMode_; }
    const TTranslator* Translator() const noexcept { return translator_.get(); }
    // Replaces what creation read from the settings; the translator follows the new
    // user-interface mode (created when it is not 0, dropped when it is). For tools and tests.
    void UseSettings(std::string sysCodePage, std::string uiCodePage, std::string dbCodePage, int uiMode, int dbMode);

    // Variants (kinds: 0 none, 1 BIG5 to GB, 2 GB to BIG5).
    Variant ConvertVariant(int kind, const Variant& value) const;
    Variant ToDisplay(const Variant& value) const;
    Variant FromDisplay(const Variant& value) const;    // an unchanged copy when it fails
    Variant FromDatabase(const Variant& value) const;
    Variant ToDatabase(const Variant& value) const;     // an unchanged copy when it fails
    std::string BIG5ToGBText(const std::string& text) const;
    std::string GBToBIG5Text(const std::string& text) const;

    // Sets the font's name and character set by the mode; other modes leave it.
    static void ApplyFontRule(int mode, TFont& font);
    // The message dialog in the converter's font with the owner form's caption; 0 for no text.
    int ShowDialog(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) const;

    // Forms.
    void ConvertFormCaption(TForm& form) const;
    // exclusionSwitch: empty ignores the exclusion list. deep: also tree nodes and grid cells.
    void ConvertForm(TForm& form, std::string_view exclusionSwitch, bool deep);
    // exclusions: "" for none; an array of component names, or of arrays (name, property
    // groups to leave alone, ...).
    void ConvertQueryForm(TForm& form, const Variant& exclusions, bool deep);
    const TStringList& Exclusions() const noexcept { return exclusions_; }

private:
    class FormPass;

    std::unique_ptr<TTranslator> translator_;
    std::string sysCodePage_ = "936";
    std::string uiCodePage_ = "936";
    std::string dbCodePage_ = "936";
    int uiMode_ = 0;
    int dbMode_ = 0;
    TDesignType designType_ = dtClient;
    TStringList exclusions_;
};

// Registers the language layer's components for resources (idempotent).
void RegisterLanguageClasses();

}  // namespace tv
