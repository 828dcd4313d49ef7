/*
 * Applies language packages to a component tree: XML documents whose elements are named after
 * components and whose attributes pair a property path with a text. TLanguageController opens a
 * document from its package text or its file in SetActive; ApplyTo then walks a component and
 * everything it owns, and each element's attributes go through a reader to SetPathText and
 * SetPropertyText. TKlLangController builds the package path from the client or server settings
 * and applies one package per class in a component's class chain, base class first. GetLangText
 * reads single message texts with the same folder rules.
 */
#include "language/LanguageController.h"

#include <algorithm>
#include <cctype>

#include "platform/component/ClassBuilder.h"
#include "platform/component/Collection.h"
#include "platform/component/Colors.h"
#include "platform/component/DataModule.h"
#include "platform/component/TypInfo.h"
#include "platform/os/Files.h"
#include "platform/os/Paths.h"
#include "platform/text/Format.h"
#include "platform/text/Strings.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Form.h"
#include "runtime/VeltraneINI.h"

namespace tv {

namespace {

// folder stays empty when the code page has no language code or the folder is missing; codePage is
// 0 when the setting is not a number.
struct LanguageSettings {
    std::string folder;
    int codePage = 0;
};

LanguageSettings ReadLanguageSettings(TDesignType designType) {
    std::string root, uiCodePage;
    if (designType == dtServer) {
        const TVeltraneIniS s;
        root = s.ServerPath;
        uiCodePage = s.UICodePage;
    } else {
        const TVeltraneIniC c;
        root = c.ClientPath;
        uiCodePage = c.UICodePage;
    }
    LanguageSettings out;
    out.codePage = StrToIntDef(uiCodePage, 0);
    const std::string code = LanguageCodeOf(uiCodePage);
    if (code.empty()) return out;
    // Builds the path with backslashes and checks it through NativePath, keeping the backslash
    // form in the result.
    const std::string folder = IncludeTrailingBackslash(root) + "MultiLanguage\\" + code + "\\";
    if (DirectoryExists(NativePath(folder))) out.folder = folder;
    return out;
}

// Returns null when there is no such property, when it is not an object property, when it has no
// getter, or when the object is not a T.
template <class T>
T* ObjectProp(const TObject& obj, std::string_view name) {
    const PropInfo* p = GetPropInfo(&obj, name);
    if (!p || p->kind != TypeKind::Object || !p->getObject) return nullptr;
    return dynamic_cast<T*>(p->getObject(obj));
}

// "Items_3" -> ("Items", 3); a part without "_" and digits at its end has index -1.
std::pair<std::string, int> SplitIndex(const std::string& part) {
    const auto bar = part.rfind('_');
    // Seven or more digits give -1, which keeps std::stoi within range. For example, "Items_3" has
    // its bar at 5 and size 7, so it passes.
    if (bar == std::string::npos || bar + 1 >= part.size() || part.size() - bar > 8) return {part, -1};
    for (std::size_t i = bar + 1; i < part.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(part[i]))) return {part, -1};
    return {part.substr(0, bar), std::stoi(part.substr(bar + 1))};
}

// Sets the property at the end of a path of the language package; false when the path leads
// nowhere.
bool SetPathText(TObject* root, const std::string& path, const std::string& value) {
    const std::vector<std::string> parts = SplitString(path, '.');
    TObject* obj = root;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const auto [name, index] = SplitIndex(parts[i]);
        if (index >= 0) {
            if (!SameText(name, "Items") && !SameText(name, "Columns")) return false;
            TCollection* items = ObjectProp<TCollection>(*obj, name);
            if (!items || index >= items->Count()) return false;
            obj = items->Items(index);
        } else {
            obj = ObjectProp<TObject>(*obj, name);
            if (!obj) return false;
        }
    }
    const auto [name, index] = SplitIndex(parts.back());
    // An unindexed last part is set by its type; there is no dot left for SetPropertyText to
    // follow.
    if (index < 0) return SetPropertyText(obj, name, value);
    TStrings* lines = ObjectProp<TStrings>(*obj, name);
    if (!lines) return false;
    while (lines->Count() <= index) lines->Add(std::string());
    lines->SetStrings(index, value);
    return true;
}

// Readers apply the attributes of one element to one component.
class ILangRead {
public:
    virtual ~ILangRead() = default;
    virtual void Read(TComponent& component, const std::string& path, const std::string& value) = 0;
};

class TLangReader : public ILangRead {
public:
    // The result is dropped, so an attribute whose path leads nowhere is silently skipped.
    void Read(TComponent& component, const std::string& path, const std::string& value) override {
        SetPathText(&component, path, value);
    }
};

// Combo boxes, data-bound ones included: a new item list keeps the selected position.
class TComboLangReader : public TLangReader {
public:
    void Read(TComponent& component, const std::string& path, const std::string& value) override {
        // The case-insensitive prefix test also matches paths such as "Items_2".
        const bool items = SameText(path.substr(0, 5), "Items");
        const std::int64_t index = items ? GetOrdProp(&component, "ItemIndex") : -1;
        TLangReader::Read(component, path, value);
        // The position read before the write is put back only when it was 0 or more.
        if (items && index >= 0) SetOrdProp(&component, "ItemIndex", index);
    }
};

bool IsCombo(const TComponent& c) {
    if (dynamic_cast<const TComboBox*>(&c)) return true;
    const PropInfo* index = GetPropInfo(&c, "ItemIndex");
    // Requires a published integer ItemIndex with a setter and a string list under Items, plus
    // either TComboBox in the class info or "COMBO" in the class name.
    return index && index->kind == TypeKind::Integer && index->setOrd && ObjectProp<TStrings>(c, "Items") &&
           (c.InheritsFrom(TComboBox::StaticClass()) || Pos("COMBO", UpperCase(c.ClassName())) > 0);
}

std::unique_ptr<ILangRead> MakeReader(const TComponent& c) {
    if (IsCombo(c)) return std::make_unique<TComboLangReader>();
    return std::make_unique<TLangReader>();
}

}  // namespace

bool SetPropertyText(TObject* obj, std::string_view path, const std::string& text) {
    if (!obj || path.empty()) return false;
    try {
        const auto dot = path.find('.');
        if (dot != std::string_view::npos) {
            // A missing object property makes the recursive call get null and return false.
            return SetPropertyText(ObjectProp<TObject>(*obj, path.substr(0, dot)), path.substr(dot + 1), text);
        }
        const PropInfo* p = GetPropInfo(obj, path);
        if (!p) return false;
        switch (p->kind) {
        case TypeKind::Integer: {
            // Only the property's own type names values: a colour name is no width.
            std::int64_t value = 0;
            if (p->identToInt && p->identToInt(Trim(text), value))
                SetOrdProp(obj, path, value);
            else
                SetPropValue(obj, path, Variant(text));
            return true;
        }
        case TypeKind::Enumeration:
        case TypeKind::Set:
            // Enumeration and set names are trimmed; other kinds keep the text exactly, spaces
            // included.
            SetPropValue(obj, path, Variant(Trim(text)));
            return true;
        case TypeKind::Object:
        case TypeKind::Method:
            return false;
        default:
            SetPropValue(obj, path, Variant(text));
            return true;
        }
    } catch (const std::exception&) {
        return false;
    }
}

std::string LanguageFolder(TDesignType designType) { return ReadLanguageSettings(designType).folder; }

// --- TLanguageController ----------------------------------------------------------------------

const TClassInfo& TLanguageController::StaticClass() {
    static const TClassInfo info =
        ClassBuilder<TLanguageController>("TLanguageController", &TComponent::StaticClass())
            .Creatable()
            .Bool("Active", &TLanguageController::Active, &TLanguageController::SetActive)
            .Object<TStrings>("ExcludeControls",
                              [](const TLanguageController& c) { return const_cast<TLanguageController&>(c).ExcludeControls(); },
                              [](TLanguageController& c, TStrings* s) {
                                  // Copies the given list into the controller's own list; null
                                  // leaves the list as it was.
                                  if (s) c.ExcludeControls()->Assign(*s);
                              })
            .Event("BeforeOpen", &TLanguageController::BeforeOpen)
            .Event("AfterOpen", &TLanguageController::AfterOpen)
            .Event("BeforeClose", &TLanguageController::BeforeClose)
            .Event("AfterClose", &TLanguageController::AfterClose)
            .Event("BeforeLoadComponent", &TLanguageController::BeforeLoadComponent)
            .Event("AfterLoadComponent", &TLanguageController::AfterLoadComponent)
            .Build();
    return info;
}

TLanguageController::TLanguageController(TComponent* owner) : TComponent(owner) {}

TLanguageController::~TLanguageController() = default;

// Active only while a document is loaded and has a root element.
bool TLanguageController::Active() const { return document_ && !document_->DocumentElement().IsNull(); }

void TLanguageController::SetActive(bool on) {
    // While a resource is being read, only the wish is recorded; Loaded applies it afterwards.
    if (Loading()) {
        pendingActive_ = on;
        return;
    }
    if (on) {
        BeforeOpen(this);
        // The old document is dropped first, so a load that throws leaves the controller inactive.
        // Calling this while already active reloads the package.
        document_.reset();
        auto doc = std::make_unique<XmlDocument>(codePage_);
        // Package text takes precedence over the package file.
        if (packageText_.Count() > 0) {
            if (!doc->LoadXml(packageText_.Text())) throw LanguageControllerError(doc->ParseError().Reason);
        } else {
            if (packagePath_.empty() || !FileExists(NativePath(packagePath_)))
                throw LanguageControllerError(Format("Cannot Find File %s!", {packagePath_}));
            if (!doc->Load(NativePath(packagePath_))) throw LanguageControllerError(doc->ParseError().Reason);
        }
        document_ = std::move(doc);
        AfterOpen(this);
    } else if (document_) {
        BeforeClose(this);
        document_.reset();
        AfterClose(this);
    }
}

void TLanguageController::Loaded() {
    TComponent::Loaded();
    if (pendingActive_) {
        pendingActive_ = false;
        SetActive(true);
    }
}

void TLanguageController::SetPackagePath(const std::string& path) {
    if (path == packagePath_) return;
    packagePath_ = path;
    // Clears the package text so that the next open reads the new file.
    packageText_.Clear();
    // While a resource is read nothing is open yet, and the resource's Active is still to come.
    if (!Loading()) SetActive(false);
}

bool TLanguageController::Excluded(const std::string& name) const {
    for (int i = 0; i < excludeControls_.Count(); ++i)
        if (SameText(Trim(excludeControls_.Strings(i)), Trim(name))) return true;
    return false;
}

void TLanguageController::ApplyTo(TComponent& component) {
    if (!Active()) throw LanguageControllerError("No active LanguageController!");
    // Forms and data modules first take the attributes of the root element.
    if (component.InheritsFrom(TForm::StaticClass()) || component.InheritsFrom(TDataModule::StaticClass()))
        ApplyElement(component, document_->DocumentElement());
    if (!component.Name().empty() && !Excluded(component.Name()))
        if (const XmlNode element = document_->SelectSingleNode("//" + component.Name()))
            ApplyElement(component, element);
    // Applying may add components (a handler reacting to a caption): walk a snapshot.
    std::vector<TComponent*> owned;
    for (int i = 0; i < component.ComponentCount(); ++i) owned.push_back(component.Components(i));
    for (TComponent* c : owned) ApplyTo(*c);
}

void TLanguageController::ApplyElement(TComponent& component, const XmlNode& element) {
    BeforeLoadComponent(this, &component, element);
    // The reader is chosen per component, so combo boxes keep their selection.
    const std::unique_ptr<ILangRead> reader = MakeReader(component);
    for (const XmlNode& attribute : element.Attributes()) reader->Read(component, attribute.NodeName(), attribute.Text());
    AfterLoadComponent(this, &component, element);
}

// --- TKlLangController ------------------------------------------------------------------------

const TClassInfo& TKlLangController::StaticClass() {
    static const TClassInfo info =
        ClassBuilder<TKlLangController>("TKlLangController", &TLanguageController::StaticClass())
            .Creatable()
            .Text("LangPackageName", &TKlLangController::LangPackageName, &TKlLangController::SetLangPackageName)
            .Enum("DesignType", DesignTypeInfo(), &TKlLangController::DesignType, &TKlLangController::SetDesignType)
            .Build();
    return info;
}

TKlLangController::TKlLangController(TComponent* owner) : TLanguageController(owner) {}

void TKlLangController::SetLangPackageName(const std::string& name) {
    packageName_ = name;
    // Reads the settings again on every call, so the current design type decides both the folder
    // and the code page.
    const LanguageSettings settings = ReadLanguageSettings(designType_);
    SetCodePage(settings.codePage);
    // A changed path closes any open document.
    SetPackagePath(settings.folder + name + ".Lng");
}

void TKlLangController::ApplyClassChain(TComponent& target, const TClassInfo* stopAt) {
    std::vector<std::string> names;
    // Collects class names from the target's own class up to, but not including, stopAt; with a
    // null stopAt it goes to the root class.
    for (const TClassInfo* c = &target.ClassType(); c && c != stopAt; c = c->Parent()) names.push_back(c->Name());
    std::reverse(names.begin(), names.end());
    for (const std::string& name : names) {
        SetLangPackageName(name);
        // Classes without a package file are skipped. Packages applied later, from derived
        // classes, override earlier ones; packageName_ ends as the last class name.
        if (!FileExists(NativePath(PackagePath()))) continue;
        SetActive(true);
        ApplyTo(target);
    }
}

std::string TKlLangController::GetLangText(TDesignType designType, std::string_view section,
                                           std::string_view identifier, const std::string& defaultText) {
    // Any failure to find, load or match the package gives defaultText, exceptions included.
    try {
        const LanguageSettings settings = ReadLanguageSettings(designType);
        const std::string file = NativePath(settings.folder + std::string(section) + ".Lng");
        if (!FileExists(file)) return defaultText;
        XmlDocument doc(settings.codePage);
        if (!doc.Load(file)) return defaultText;
        // For example, section "Common" and identifier "SaveAsk" read the Msg attribute of the
        // first SaveAsk element in "<folder>Common.Lng".
        const XmlNode node = doc.SelectSingleNode(Format("//%s/@%s", {std::string(identifier), "Msg"}));
        return node ? node.Text() : defaultText;
    } catch (const std::exception&) {
        return defaultText;
    }
}

}  // namespace tv
