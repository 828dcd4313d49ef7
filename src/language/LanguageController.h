#pragma once
// Language packages: XML files, one per class, that replace captions, hints, list items and
// messages for the user's language. TLanguageController loads one package and applies it to a
// form or data module and everything it owns; TKlLangController finds the package of a class
// in the language folder of the client (or server) installation.
//
//   <TfrmRVMI32 Caption="Running volume">           root element: the form itself
//     <lblKind Caption="Type" Font.Name="Tahoma"/>  any element named like a component
//     <cboUnit Items_0="hour" Items_1="km"/>        list lines by index
//     <sFailedSave Msg="Saving failed"/>            a message text for GetLangText
//   </TfrmRVMI32>
//
//   lang->ApplyClassChain(*form, &TForm::StaticClass());   // basic classes first
//   std::string text = TKlLangController::GetLangText(dtClient, "TdmSingle", "sFailedSave", def);
//
// Property paths: names joined by "." walk object properties ("Font.Name"); "Items_3" or
// "Columns_2" selects an item of a collection (list-view columns and items and tree nodes are
// collections) on the way; a last part "Lines_5" selects a line of a text list, adding empty
// lines as needed. A path that leads nowhere, or a value the property cannot take, leaves the
// property unchanged without a report.
//
// The language folder is <client path>MultiLanguage\<CHS|CHT|ENG>\ by the user-interface code
// page (the server path for dtServer); when the code page has no language or the folder does
// not exist, package names are used relative to the current folder.

#include <memory>
#include <string>
#include <string_view>

#include "language/DesignType.h"
#include "platform/component/Component.h"
#include "platform/component/StringList.h"
#include "platform/xml/XmlDocument.h"

namespace tv {

TV_DECLARE_EXCEPTION(LanguageControllerError, Exception)

using TLoadComponentEvent = TEvent<TObject*, TComponent*, XmlNode>;

// Sets a property of obj from a text: a dotted name walks object properties first; integer
// properties take named constants (colours, character sets); enumerations and sets take their
// trimmed value names; other kinds the platform's conversion. False, with the property
// unchanged, when anything fails.
bool SetPropertyText(TObject* obj, std::string_view path, const std::string& text);

// The language folder of the client or server installation, with a trailing "\" ("" for none).
std::string LanguageFolder(TDesignType designType);

class TLanguageController : public TComponent {
public:
    explicit TLanguageController(TComponent* owner);
    ~TLanguageController() override;
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    bool Active() const;
    // Raises LanguageControllerError for a missing file name or a package that does not parse.
    void SetActive(bool on);
    TStrings* ExcludeControls() noexcept { return &excludeControls_; }
    // Used instead of the package file when not empty.
    TStrings* PackageText() noexcept { return &packageText_; }
    const std::string& PackagePath() const noexcept { return packagePath_; }
    void SetPackagePath(const std::string& path);
    // Code page of the package's texts as the controls receive them (0: the system's).
    void SetCodePage(int codePage) { codePage_ = codePage; }

    // Applies the package to the component and everything it owns; needs an active controller.
    void ApplyTo(TComponent& component);

    TNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TLoadComponentEvent BeforeLoadComponent, AfterLoadComponent;

    void Loaded() override;

private:
    void ApplyElement(TComponent& component, const XmlNode& element);
    bool Excluded(const std::string& name) const;

    std::string packagePath_;
    TStringList packageText_;
    TStringList excludeControls_;
    std::unique_ptr<XmlDocument> document_;
    int codePage_ = 0;
    bool pendingActive_ = false;
};

class TKlLangController : public TLanguageController {
public:
    explicit TKlLangController(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TDesignType DesignType() const noexcept { return designType_; }
    void SetDesignType(TDesignType t) { designType_ = t; }
    const std::string& LangPackageName() const noexcept { return packageName_; }
    // The package becomes <language folder><name>.Lng; a new path drops the inline text and
    // deactivates the controller.
    void SetLangPackageName(const std::string& name);

    // For each class of target from the most basic one below stopAt (excluded; nullptr walks to
    // the root) to target's own: the package named after the class is applied when its file
    // exists. A class thus inherits its base classes' translations and can override them.
    void ApplyClassChain(TComponent& target, const TClassInfo* stopAt);

    // The "Msg" attribute of the element named identifier in the package <section>.Lng, or
    // defaultText when there is none (or anything fails).
    static std::string GetLangText(TDesignType designType, std::string_view section, std::string_view identifier,
                                   const std::string& defaultText);

private:
    std::string packageName_;
    TDesignType designType_ = dtClient;
};

}  // namespace tv
