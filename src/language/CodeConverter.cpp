/*
 * Converts a form's visible text and fonts between GB and BIG5 according to a UI mode, and
 * converts Variant values passing to and from the display and the database according to a UI mode
 * and a database mode. TCodeConverter holds three code pages, the two modes and a translator that
 * UseSettings keeps alive only while the UI mode is non-zero; the constructor calls UseSettings
 * with values read from the INI settings. ConvertForm sends each component the form owns through a
 * FormPass, which applies named property groups in a fixed order and then steps chosen by the
 * component's class. ConvertQueryForm fills the exclusion list first and then calls ConvertForm
 * with a non-empty switch, so that the list is consulted. ShowDialog builds a modal message
 * request from the owner form's caption and the font rule.
 */
#include "language/CodeConverter.h"

#include <QApplication>
#include <QToolTip>

#include <optional>

#include "language/LanguageController.h"
#include "platform/component/CellTexts.h"
#include "platform/component/ClassBuilder.h"
#include "platform/component/Collection.h"
#include "platform/component/TypInfo.h"
#include "platform/text/Strings.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Font.h"
#include "platform/ui/Form.h"
#include "runtime/VeltraneINI.h"

namespace tv {

namespace {

// Joins the fields of one exclusion entry: the first field is a component name, and any later
// fields name property groups to leave alone.
constexpr char kFieldSeparator = '\x03';

// Whether the object's class or one of its ancestors has the name: the system's kinds are
// recognised by class, whichever unit implements them.
bool IsKind(const TObject& obj, std::string_view className) {
    // Walks from the object's own class up the parent chain until Parent returns null, so an
    // object whose chain has no class of that name yields false.
    for (const TClassInfo* c = &obj.ClassType(); c; c = c->Parent())
        if (SameText(c->Name(), className)) return true;
    return false;
}

const PropInfo* Prop(const TObject& obj, std::string_view name, TypeKind kind) {
    // The property is returned only when it exists and has the requested kind, so callers test
    // presence and type in one call.
    const PropInfo* p = GetPropInfo(&obj, name);
    return p && p->kind == kind ? p : nullptr;
}

// An object property whose declared type is cls (or descends from it), with its value.
template <class T>
T* ObjectProp(const TObject& obj, std::string_view name) {
    const PropInfo* p = Prop(obj, name, TypeKind::Object);
    // Both the declared class and the runtime value are checked, so a null value, or a value of
    // another class, gives null.
    if (!p || !p->objectClass || !p->objectClass().InheritsFrom(T::StaticClass()) || !p->getObject) return nullptr;
    return dynamic_cast<T*>(p->getObject(obj));
}

bool IsWritableText(const TObject& obj, std::string_view name) {
    // A text property counts as writable only when it has a setter.
    const PropInfo* p = Prop(obj, name, TypeKind::Text);
    return p && p->setText;
}

// The enumeration type of a "Style" property, told by its first value name.
bool StyleTypeIs(const PropInfo& p, std::string_view firstValue) {
    // An enumeration with no value names never matches.
    return p.kind == TypeKind::Enumeration && p.enumInfo && !p.enumInfo->names.empty() &&
           p.enumInfo->names.front() == firstValue;
}

void ConvertLines(TStrings& lines, const std::function<std::string(const std::string&)>& convert) {
    // The whole list is converted as one text block in a single call, and the result replaces the
    // list's contents.
    lines.SetText(convert(lines.Text()));
}

// The screen's hint and menu fonts follow the font rule; icon fonts belong to the desktop.
void ApplyScreenFonts(int mode) {
    // Only the family is copied into the tool-tip and menu fonts, so their sizes and styles stay
    // as they were.
    if (!qApp) return;
    TFont font;
    TCodeConverter::ApplyFontRule(mode, font);
    QFont qf = QToolTip::font();
    qf.setFamily(font.ToQFont().family());
    QToolTip::setFont(qf);
    QFont menu = QApplication::font("QMenu");
    menu.setFamily(qf.family());
    QApplication::setFont(menu, "QMenu");
}

}  // namespace

// One run of ConvertForm over a form.
class TCodeConverter::FormPass {
public:
    // The UI mode is copied once, so a later UseSettings call does not change a pass that already
    // exists.
    FormPass(TCodeConverter& conv, bool deep) : conv_(conv), deep_(deep), mode_(conv.uiMode_) {}

    // Group text goes through ConvertVariant with the UI mode, while the class steps call the
    // translator through Direction.
    std::string Text(const std::string& s) const { return conv_.ConvertVariant(mode_, s).AsString(); }
    // The direction of the class steps; nullopt in modes that change no text.
    std::optional<std::function<std::string(const std::string&)>> Direction() const {
        // Mode 1 converts BIG5 to GB and mode 2 converts GB to BIG5. Any other mode yields
        // nullopt, and ClassSteps then does only the menu step.
        if (mode_ == 1) return [this](const std::string& s) { return conv_.BIG5ToGBText(s); };
        if (mode_ == 2) return [this](const std::string& s) { return conv_.GBToBIG5Text(s); };
        return std::nullopt;
    }

    // Dispatches on the group name. A name not listed here does nothing.
    void Group(TComponent& c, std::string_view group) {
        if (group == "Font" || group == "TitleFont") {
            if (TFont* f = ObjectProp<TFont>(c, group)) ApplyFontRule(mode_, *f);
        } else if (group == "Caption") {
            ConvertTextProp(c, "Caption");
        } else if (group == "Hint") {
            ConvertTextProp(c, "Hint");
            ConvertTextProp(c, "ButtonHint");
        } else if (group == "Items") {
            if (TStrings* items = ObjectProp<TStrings>(c, "Items")) {
                auto* combo = dynamic_cast<TComboBox*>(&c);
                // The index is read before the items are replaced and set back afterwards, so a
                // combo that showed item 2 still shows item 2. Non-combos and empty lists skip
                // this.
                const int index = combo && items->Count() > 0 ? combo->ItemIndex() : -1;
                ConvertLines(*items, [this](const std::string& s) { return Text(s); });
                if (combo && index >= 0) combo->SetItemIndex(index);
            }
        } else if (group == "Lines") {
            if (TStrings* lines = ObjectProp<TStrings>(c, "Lines"))
                ConvertLines(*lines, [this](const std::string& s) { return Text(s); });
        } else if (group == "Text") {
            // Where Text and Caption are one value, or Text shows an item just converted,
            // the earlier group already changed it: converting again would garble it.
            if (IsWritableText(c, "Text") && GetStrProp(&c, "Text") == textBefore_) ConvertTextProp(c, "Text");
        } else if (group == "Style") {
            ConvertStyle(c);
        } else if (group == "Panels") {
            if (TCollection* panels = ObjectProp<TCollection>(c, "Panels"))
                for (int i = 0; i < panels->Count(); ++i) ConvertTextProp(*panels->Items(i), "Text");
        }
    }

    // Takes snapshots of Text and the combo index before any group runs; the Text and Style groups
    // compare against them. A group runs only when Pos finds its upper-cased name nowhere in
    // skipIn. Because the match is on substrings, skipping TITLEFONT also skips Font, and the
    // component name at the start of the entry is searched too.
    void Groups(TComponent& c, std::initializer_list<std::string_view> order, std::string_view skipIn = {}) {
        textBefore_ = IsWritableText(c, "Text") ? GetStrProp(&c, "Text") : std::string();
        auto* combo = dynamic_cast<TComboBox*>(&c);
        comboIndex_ = combo ? combo->ItemIndex() : -1;
        for (std::string_view g : order)
            if (skipIn.empty() || Pos(UpperCase(g), skipIn) == 0) Group(c, g);
    }

    void ClassSteps(TComponent& c) {
        if (IsKind(c, "TMainMenu") || IsKind(c, "TPopupMenu")) {
            // Menus get OwnerDraw set in every mode, including modes that convert no text.
            if (Prop(c, "OwnerDraw", TypeKind::Boolean)) SetOrdProp(&c, "OwnerDraw", 1);
        }
        const auto direction = Direction();
        if (!direction) return;
        const auto& convert = *direction;
        if (IsKind(c, "TSelectPanel")) {
            if (TStrings* hints = ObjectProp<TStrings>(c, "ChildHints"))
                for (int i = 0; i < hints->Count(); ++i) hints->SetStrings(i, convert(hints->Strings(i)));
            for (const char* name : {"BeginWords", "FinalWords"})
                if (TStrings* words = ObjectProp<TStrings>(c, name)) {
                    // The converted words are collected in a new list and assigned in one step,
                    // rather than changed entry by entry.
                    TStringList rebuilt;
                    for (int i = 0; i < words->Count(); ++i) rebuilt.Add(convert(words->Strings(i)));
                    words->Assign(rebuilt);
                }
            if (IsWritableText(c, "HintWord")) SetStrProp(&c, "HintWord", convert(GetStrProp(&c, "HintWord")));
            // Only the first child list view is converted.
            for (int i = 0; i < c.ComponentCount(); ++i)
                if (IsKind(*c.Components(i), "TListView")) {
                    ConvertListView(*c.Components(i), convert);
                    break;
                }
        } else if (IsKind(c, "TListView")) {
            ConvertListView(c, convert);
        } else if (IsKind(c, "TTabSet")) {
            if (TStrings* tabs = ObjectProp<TStrings>(c, "Tabs")) {
                // TabIndex is saved and restored only when the component has it as an integer
                // property.
                const bool hasIndex = Prop(c, "TabIndex", TypeKind::Integer) != nullptr;
                const std::int64_t index = hasIndex ? GetOrdProp(&c, "TabIndex") : -1;
                ConvertLines(*tabs, convert);
                if (hasIndex) SetOrdProp(&c, "TabIndex", index);
            }
        } else if (auto* combo = dynamic_cast<TComboBox*>(&c)) {
            // ConvertStyle may already have changed the style. Here any combo that is not csSimple
            // ends up owner-draw fixed, and an unselected combo that has items selects its first
            // item.
            if (combo->Style() != csSimple) combo->SetStyle(csOwnerDrawFixed);
            if (combo->ItemIndex() < 0 && combo->Items()->Count() > 0) combo->SetItemIndex(0);
        } else if (IsKind(c, "TDBNavigator")) {
            if (TStrings* hints = ObjectProp<TStrings>(c, "Hints"))
                for (int i = 0; i < hints->Count(); ++i) hints->SetStrings(i, convert(hints->Strings(i)));
        } else if (deep_ && IsKind(c, "TTreeView")) {
            if (TCollection* nodes = ObjectProp<TCollection>(c, "Items"))
                for (int i = 0; i < nodes->Count(); ++i)
                    if (IsWritableText(*nodes->Items(i), "Text"))
                        SetStrProp(nodes->Items(i), "Text", convert(GetStrProp(nodes->Items(i), "Text")));
        } else if (deep_ && IsKind(c, "TStringAlignGrid")) {
            // Converts every cell and every cell hint, applies the font rule to each font the grid
            // holds, and converts each text list it holds.
            if (auto* grid = dynamic_cast<IAlignedCellTexts*>(&c)) {
                ConvertCells(*grid, convert);
                for (int col = 0; col < grid->ColCount(); ++col)
                    for (int row = 0; row < grid->RowCount(); ++row)
                        grid->SetCellHint(col, row, convert(grid->CellHint(col, row)));
                for (TPersistent* f : grid->HeldFonts())
                    if (auto* font = dynamic_cast<TFont*>(f)) ApplyFontRule(mode_, *font);
                for (TStrings* list : grid->HeldTextLists()) ConvertLines(*list, convert);
            }
        } else if (deep_ && IsKind(c, "TStringGrid")) {
            if (auto* grid = dynamic_cast<ICellTexts*>(&c)) ConvertCells(*grid, convert);
        }
    }

private:
    void ConvertTextProp(TObject& obj, std::string_view name) {
        // Properties that are missing or read-only are ignored, and empty values are left
        // untouched.
        if (!IsWritableText(obj, name)) return;
        const std::string value = GetStrProp(&obj, name);
        if (!value.empty()) SetStrProp(&obj, name, Text(value));
    }

    void ConvertStyle(TComponent& c) {
        const PropInfo* p = GetPropInfo(&c, "Style");
        if (!p || !p->setOrd) return;
        const std::int64_t style = GetOrdProp(&c, "Style");
        // In a combo-style enum, csDropDown becomes owner-draw variable and csDropDownList becomes
        // owner-draw fixed. Both tests use the value read before any change. A selection that is
        // lost is restored from the index saved by Groups.
        if (StyleTypeIs(*p, "csDropDown")) {
            if (style == csDropDown) SetOrdProp(&c, "Style", csOwnerDrawVariable);
            if (style == csDropDownList) SetOrdProp(&c, "Style", csOwnerDrawFixed);
            auto* combo = dynamic_cast<TComboBox*>(&c);
            if (combo && combo->Items()->Count() > 0 && combo->ItemIndex() < 0 && comboIndex_ >= 0)
                combo->SetItemIndex(comboIndex_);
        } else if (StyleTypeIs(*p, "lbStandard")) {
            if (style == 0) SetOrdProp(&c, "Style", 1);  // standard -> owner-draw fixed
        }
    }

    template <class F>
    static void ConvertListView(TComponent& view, const F& convert) {
        // A view without Columns is left untouched. Column 0 pairs with each item's Caption, and
        // column m with SubItems[m-1]. With three columns, every item has its caption, SubItems[0]
        // and SubItems[1] converted. Items whose SubItems list is too short are skipped for that
        // column.
        TCollection* columns = ObjectProp<TCollection>(view, "Columns");
        TCollection* items = ObjectProp<TCollection>(view, "Items");
        if (!columns) return;
        for (int m = 0; m < columns->Count(); ++m) {
            TCollectionItem* column = columns->Items(m);
            if (IsWritableText(*column, "Caption")) SetStrProp(column, "Caption", convert(GetStrProp(column, "Caption")));
            if (!items) continue;
            for (int i = 0; i < items->Count(); ++i) {
                TCollectionItem* item = items->Items(i);
                if (m == 0) {
                    if (IsWritableText(*item, "Caption")) SetStrProp(item, "Caption", convert(GetStrProp(item, "Caption")));
                } else if (TStrings* sub = ObjectProp<TStrings>(*item, "SubItems"); sub && m - 1 < sub->Count()) {
                    sub->SetStrings(m - 1, convert(sub->Strings(m - 1)));
                }
            }
        }
    }

    template <class F>
    static void ConvertCells(ICellTexts& grid, const F& convert) {
        // Walks the grid column by column, replacing each cell with its converted text.
        for (int col = 0; col < grid.ColCount(); ++col)
            for (int row = 0; row < grid.RowCount(); ++row) grid.SetCell(col, row, convert(grid.Cell(col, row)));
    }

    // Lets class steps call the static font rule without the class prefix.
    void ApplyFontRule(int mode, TFont& font) const { TCodeConverter::ApplyFontRule(mode, font); }

    TCodeConverter& conv_;
    bool deep_;
    int mode_;
    // Set by each Groups call. A Group call made directly uses whatever the last Groups call left
    // here, or the empty string and -1 before the first one.
    std::string textBefore_;
    int comboIndex_ = -1;
};

const TClassInfo& TCodeConverter::StaticClass() {
    // The function-local static builds the class info once. It registers DesignType as an
    // enumeration property with a getter and a setter.
    static const TClassInfo info = ClassBuilder<TCodeConverter>("TCodeConverter", &TComponent::StaticClass())
                                       .Creatable()
                                       .Enum("DesignType", DesignTypeInfo(), &TCodeConverter::DesignType,
                                             &TCodeConverter::SetDesignType)
                                       .Build();
    return info;
}

TCodeConverter::TCodeConverter(TComponent* owner) : TComponent(owner) {
    // Settings are read at construction, so a new converter starts with the configured code pages
    // and modes.
    const TVeltraneIniC settings;
    UseSettings(settings.SysCodePage, settings.UICodePage, settings.DBCodePage, settings.UIConvertMode,
                settings.DBConvertMode);
}

TCodeConverter::~TCodeConverter() = default;

void TCodeConverter::UseSettings(std::string sysCodePage, std::string uiCodePage, std::string dbCodePage, int uiMode,
                                 int dbMode) {
    sysCodePage_ = std::move(sysCodePage);
    uiCodePage_ = std::move(uiCodePage);
    dbCodePage_ = std::move(dbCodePage);
    uiMode_ = uiMode;
    dbMode_ = dbMode;
    // Mode 0 drops the translator. Any other mode creates one if none exists, and keeps an
    // existing one.
    if (uiMode_ == 0)
        translator_.reset();
    else if (!translator_)
        translator_ = std::make_unique<TTranslator>();
}

Variant TCodeConverter::ConvertVariant(int kind, const Variant& value) const {
    // The translator pointer may be null when the UI mode is 0.
    return ConvertVariantKind(translator_.get(), kind, value);
}

Variant TCodeConverter::ToDisplay(const Variant& value) const { return ConvertVariant(uiMode_, value); }

Variant TCodeConverter::FromDisplay(const Variant& value) const {
    try {
        // For mode 1 the value goes GB to BIG5, and for mode 2 BIG5 to GB, the opposite of the
        // text direction FormPass uses for those modes. Any exception from the conversion is
        // swallowed, and the value comes back unchanged, as it does for other modes.
        if (uiMode_ == 1) return ConvertVariant(kConvertGBToBIG5, value);
        if (uiMode_ == 2) return ConvertVariant(kConvertBIG5ToGB, value);
    } catch (const std::exception&) {
    }
    return value;
}

Variant TCodeConverter::FromDatabase(const Variant& value) const { return ConvertVariant(dbMode_, value); }

Variant TCodeConverter::ToDatabase(const Variant& value) const {
    try {
        // This follows the same rule as FromDisplay, using the database mode.
        if (dbMode_ == 1) return ConvertVariant(kConvertGBToBIG5, value);
        if (dbMode_ == 2) return ConvertVariant(kConvertBIG5ToGB, value);
    } catch (const std::exception&) {
    }
    return value;
}

std::string TCodeConverter::BIG5ToGBText(const std::string& text) const {
    // Empty text, or a missing translator, returns the input unchanged.
    return text.empty() || !translator_ ? text : translator_->BIG5ToGB(text);
}

std::string TCodeConverter::GBToBIG5Text(const std::string& text) const {
    return text.empty() || !translator_ ? text : translator_->GBToBIG5(text);
}

void TCodeConverter::ApplyFontRule(int mode, TFont& font) {
    // Modes outside 0 to 4 leave the font untouched. All other modes set SimSun; modes 2 and 3 use
    // the BIG5 charset and modes 0, 1 and 4 use GB2312.
    if (mode < 0 || mode > 4) return;
    font.SetName("SimSun");
    font.SetCharset(mode == 2 || mode == 3 ? CHINESEBIG5_CHARSET : GB2312_CHARSET);
}

int TCodeConverter::ShowDialog(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) const {
    // Empty text shows no dialog and returns mrNone.
    if (text.empty()) return mrNone;
    MessageDialogRequest r;
    r.text = text;
    // Six spaces are appended when either the UI or the system code page is "936".
    if (uiCodePage_ == "936" || sysCodePage_ == "936") r.text += "      ";
    r.type = type;
    r.buttons = buttons;
    // The default button is chosen in order of preference: OK, then Yes, then Retry.
    if (r.Has(mbOK)) r.defaultButton = mbOK;
    else if (r.Has(mbYes)) r.defaultButton = mbYes;
    else if (r.Has(mbRetry)) r.defaultButton = mbRetry;
    // An owner form that is minimized is restored, and the owner form lends the dialog its
    // caption.
    if (auto* form = dynamic_cast<TForm*>(Owner())) {
        if (form->WindowState() == wsMinimized) form->SetWindowState(wsNormal);
        r.caption = form->Caption();
    }
    if (uiMode_ >= 0 && uiMode_ <= 4) {
        TFont font;
        ApplyFontRule(uiMode_, font);
        r.fontName = font.Name();
        r.fontCharset = font.Charset();
    }
    return ModalService().MessageDialog(r);
}

void TCodeConverter::ConvertFormCaption(TForm& form) const {
    // The caption is converted only when the system code page is "950", whatever the UI mode.
    if (sysCodePage_ == "950") form.SetCaption(ConvertVariant(kConvertGBToBIG5, form.Caption()).AsString());
}

void TCodeConverter::ConvertForm(TForm& form, std::string_view exclusionSwitch, bool deep) {
    // With no translator (UI mode 0), the form is left entirely unchanged.
    if (!translator_) return;
    ConvertFormCaption(form);
    FormPass pass(*this, deep);
    // The form's own hint is converted before the snapshots are taken, so the Text comparison does
    // not apply to it.
    pass.Group(form, "Hint");
    ApplyScreenFonts(uiMode_);
    // The class library rebuilds its hint window to take the new font; Qt reads the tool-tip
    // font each time it shows one, so there is nothing to switch.
    const auto matchOf = [this, exclusionSwitch](const TComponent& c) {
        // An empty switch disables exclusions, so calling ConvertForm directly ignores
        // exclusions_. Names match on the entry's first field after upper-casing both sides, and
        // the first matching entry wins.
        if (exclusionSwitch.empty()) return -1;
        const std::string name = UpperCase(c.Name());
        for (int e = 0; e < exclusions_.Count(); ++e) {
            const std::string& entry = exclusions_.Strings(e);
            if (UpperCase(entry.substr(0, entry.find(kFieldSeparator))) == name) return e;
        }
        return -1;
    };
    // Excluded components let go of their parent's font before any parent gets the new one,
    // so that they keep the font they have.
    for (int i = 0; i < form.ComponentCount(); ++i) {
        TComponent& c = *form.Components(i);
        // This first loop clears ParentFont on excluded components only.
        if (matchOf(c) >= 0 && Prop(c, "ParentFont", TypeKind::Boolean)) SetOrdProp(&c, "ParentFont", 0);
    }
    for (int i = 0; i < form.ComponentCount(); ++i) {
        TComponent& c = *form.Components(i);
        if (!exclusionSwitch.empty()) {
            const int match = matchOf(c);
            if (match >= 0) {
                const std::string entry = UpperCase(exclusions_.Strings(match));
                // An entry holding just a name skips the component entirely. An entry with more
                // fields runs every group not named in it, but no class steps.
                if (entry.find(kFieldSeparator) != std::string::npos)
                    pass.Groups(c, {"Caption", "Hint", "Font", "TitleFont", "Items", "Lines", "Text", "Style", "Panels"},
                                entry);
                continue;
            }
        }
        // Caption and Items run before Text, so the Text group can see whether an earlier group
        // already changed the text.
        pass.Groups(c, {"Font", "TitleFont", "Caption", "Hint", "Items", "Lines", "Text", "Style", "Panels"});
        pass.ClassSteps(c);
    }
}

void TCodeConverter::ConvertQueryForm(TForm& form, const Variant& exclusions, bool deep) {
    if (!translator_) return;
    exclusions_.Clear();
    // Each element is either a nested array, whose values are joined with the separator into one
    // entry, or a scalar added as a plain name. Blank scalars are skipped, and in a
    // multi-dimensional array each element is taken as a default Variant. For example, {"Edit1",
    // {"Grid1", "Font"}} yields "Edit1" and "Grid1", the separator, then "Font".
    if (exclusions.IsArray()) {
        for (int i = exclusions.LowBound(1); i <= exclusions.HighBound(1); ++i) {
            const Variant item = exclusions.DimCount() == 1 ? exclusions.GetElement({i}) : Variant();
            if (item.IsArray()) {
                std::string entry;
                for (int j = item.LowBound(1); j <= item.HighBound(1); ++j) {
                    if (j > item.LowBound(1)) entry += kFieldSeparator;
                    entry += VarToStr(item.GetElement({j}));
                }
                exclusions_.Add(entry);
            } else if (!item.IsBlank()) {
                exclusions_.Add(VarToStr(item));
            }
        }
    } else if (!VarToStr(exclusions).empty()) {
        exclusions_.Add(VarToStr(exclusions));
    }
    // A non-empty switch makes ConvertForm consult the list just built.
    ConvertForm(form, "DO", deep);
}

void RegisterLanguageClasses() {
    // The static initialiser runs the lambda once, so the three classes are registered on the
    // first call only.
    static const bool done = [] {
        RegisterClass(TCodeConverter::StaticClass());
        RegisterClass(TLanguageController::StaticClass());
        RegisterClass(TKlLangController::StaticClass());
        return true;
    }();
    (void)done;
}

}  // namespace tv
