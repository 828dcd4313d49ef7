/*
 * Holds colour rules read from a colormanager XML section and applies them to form controls.
 * ParseColorRules builds one TColorComponent per enabled component node, binding it to a form
 * control or, in the body section, to a body field of gdBody1, with its condition nodes. Colour
 * texts in a colour data set, such as "bkcolor=...;colorx=...;bold=Y", are read by ColorTextValue.
 * SaveControlColors records each non-grid control's colours before ApplyControlColors changes them
 * from the current colour row, and RestoreControlColors puts them back; ApplyGridCellColors
 * colours single grid cells instead.
 */
#include "data/libColormanage.h"

#include "platform/base/Exceptions.h"
#include "platform/component/TypInfo.h"
#include "platform/data/DataSet.h"
#include "platform/text/Strings.h"
#include "platform/xml/XmlDocument.h"

namespace tv {

namespace {

// "颜色管理xml格式错误"
constexpr const char* kBadRuleDocument = "\xD1\xD5\xC9\xAB\xB9\xDC\xC0\xED" "xml\xB8\xF1\xCA\xBD\xB4\xED\xCE\xF3";

constexpr TColor kWhite = 16777215;

// The control's font when it publishes "Color" and a "Font" holding a font; else nullptr.
TObject* ColorableFont(const TComponent* control) {
    // A control qualifies only if it publishes Color and its Font is an object publishing both
    // Color and Style.
    if (!control || !IsPublishedProp(control, "Color")) return nullptr;
    const PropInfo* font = GetPropInfo(control, "Font");
    if (!font || font->kind != TypeKind::Object) return nullptr;
    TObject* f = GetObjectProp(control, "Font");
    return f && IsPublishedProp(f, "Color") && IsPublishedProp(f, "Style") ? f : nullptr;
}

// The colour text is trimmed and converted by StrToInt.
TColor TextColor(const std::string& value) { return static_cast<TColor>(StrToInt(Trim(value))); }

}  // namespace

void TColorCondition::Assign(const TPersistent& source) {
    // Only another TColorCondition is copied field by field; any other source goes to the base
    // assignment.
    auto* c = dynamic_cast<const TColorCondition*>(&source);
    if (!c) return TCollectionItem::Assign(source);
    Value = c->Value;
    ColorX = c->ColorX;
    BkColor = c->BkColor;
    Msg = c->Msg;
    Flag = c->Flag;
}

TColorConditions::TColorConditions()
    : TCollection([](TCollection* c) { return std::make_unique<TColorCondition>(c); }) {}

TColorComponents::TColorComponents(TComponent* form)
    : TCollection([](TCollection* c) { return std::make_unique<TColorComponent>(c); }), form_(form) {}

std::string ColorTextValue(std::string_view text, std::string_view name) {
    const std::string key = std::string(name) + "=";
    // Finds name= anywhere in text, case-sensitively, and returns up to the next ';' or the end:
    // in "bkcolor=255;colorx=0" the name colorx gives "0". A lone quote or a missing name gives
    // empty.
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos) return {};
    const std::size_t from = at + key.size();
    const std::size_t end = text.find(';', from);
    std::string value(text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
    return value == "'" ? std::string() : value;
}

TColor InverseColor(TColor color) {
    const TColor rgb = ColorToRGB(color);
    // System colours are resolved first, then each byte becomes 255 minus itself: red 255, green
    // 0, blue 0 gives 0, 255, 255.
    return RGB(255 - (rgb & 0xFF), 255 - ((rgb >> 8) & 0xFF), 255 - ((rgb >> 16) & 0xFF));
}

bool IsGridControl(const TComponent* control) {
    if (!control) return false;
    // Walks the class chain, so a class counts when its own name or any ancestor's ends in "grid",
    // compared case-insensitively.
    for (const TClassInfo* c = &control->ClassType(); c; c = c->Parent()) {
        const std::string& n = c->Name();
        if (n.size() >= 4 && SameText(std::string_view(n).substr(n.size() - 4), "grid")) return true;
    }
    return false;
}

TColorComponent* TColorComponents::FindBySubject(std::string_view componentName, std::string_view bodyField) const {
    for (int i = 0; i < Count(); ++i) {
        TColorComponent& r = Item(i);
        if (r.Control && SameText(r.Control->Name(), componentName) && SameText(r.BodyField, bodyField)) return &r;
    }
    return nullptr;
}

TColorComponent* TColorComponents::FindByBodyField(std::string_view bodyField) const {
    for (int i = 0; i < Count(); ++i)
        if (SameText(Item(i).BodyField, bodyField)) return &Item(i);
    return nullptr;
}

void TColorComponents::SaveControlColors() {
    for (int i = 0; i < Count(); ++i) {
        TColorComponent& r = Item(i);
        // Grid controls are skipped; their colours are set per cell.
        if (IsGridControl(r.Control)) continue;
        TObject* font = ColorableFont(r.Control);
        if (!font) continue;
        r.SavedColor = static_cast<TColor>(GetOrdProp(r.Control, "Color"));
        r.SavedFont.Color = static_cast<TColor>(GetOrdProp(font, "Color"));
        r.SavedFont.Style = static_cast<TColorFontStyles>(GetOrdProp(font, "Style"));
        // Saved marks the entry, so Restore touches only controls whose colours were recorded.
        r.Saved = true;
    }
}

void TColorComponents::RestoreControlColors() {
    for (int i = 0; i < Count(); ++i) {
        TColorComponent& r = Item(i);
        if (!r.Saved || IsGridControl(r.Control)) continue;
        TObject* font = ColorableFont(r.Control);
        if (!font) continue;
        SetOrdProp(font, "Color", r.SavedFont.Color);
        SetOrdProp(font, "Style", r.SavedFont.Style);
        SetOrdProp(r.Control, "Color", r.SavedColor);
    }
}

void TColorComponents::ApplyControlColors(TDataSet& colorDataSet) {
    for (int i = 0; i < Count(); ++i) {
        TColorComponent& r = Item(i);
        // Read by the rule's component name before the grid test, so FieldByName runs for every
        // rule.
        const std::string text = colorDataSet.FieldByName(r.ComponentName).AsString();
        if (IsGridControl(r.Control)) continue;
        TObject* font = ColorableFont(r.Control);
        if (!font) continue;
        try {
            // Style is reset first, so an error further on does not keep the previous record's
            // bold or italic.
            SetOrdProp(font, "Style", 0);
            const std::string back = ColorTextValue(text, "bkcolor");
            // The background changes only when the saved colour was the white constant, clWindow
            // or clHighlightText, so controls with a colour of their own keep it.
            if (!back.empty() &&
                (r.SavedColor == kWhite || r.SavedColor == clWindow || r.SavedColor == clHighlightText))
                SetOrdProp(r.Control, "Color", TextColor(back));
            const std::string fore = ColorTextValue(text, "colorx");
            if (!fore.empty()) {
                TColor c = TextColor(fore);
                // A text colour equal to the current background is inverted so the text stays
                // readable.
                if (c == static_cast<TColor>(GetOrdProp(r.Control, "Color"))) c = InverseColor(c);
                SetOrdProp(font, "Color", c);
            }
            TColorFontStyles style = 0;
            if (ColorTextValue(text, "bold") == "Y") style |= kColorStyleBold;
            if (ColorTextValue(text, "italic") == "Y") style |= kColorStyleItalic;
            SetOrdProp(font, "Style", style);
        } catch (const std::exception&) {
            // On an error the control takes the white constant for font and background, with plain
            // style.
            SetOrdProp(font, "Color", kWhite);
            SetOrdProp(r.Control, "Color", kWhite);
            SetOrdProp(font, "Style", 0);
        }
    }
}

bool TColorComponents::ApplyGridCellColors(const TComponent* grid, std::string_view columnField, TCellColors& cell,
                                           TDataSet& colorDataSet, const Variant& keyValues,
                                           std::string_view keyFields) {
    bool ok = true;
    for (int i = 0; i < Count(); ++i) {
        TColorComponent& r = Item(i);
        // Only rules bound to this grid apply.
        if (!grid || r.Control != grid) continue;
        try {
            // A rule colours a cell when its body field is this column, or when it colours the
            // whole row: no body field, a colour field named after the grid, and no rule of its
            // own for this column. Example: rules for gdBody1 and QTY give the QTY cell the QTY
            // rule and other cells the row rule.
            const bool column = !r.BodyField.empty() && SameText(r.BodyField, columnField);
            const bool wholeRow = r.BodyField.empty() && colorDataSet.FindField(grid->Name()) &&
                                  !FindByBodyField(columnField);
            if (!column && !wholeRow) continue;
            // The colour row is found by the keys, commas turned into semicolons for Locate; a
            // missing row leaves the cell unchanged.
            if (!colorDataSet.Locate(StringReplaceAll(keyFields, ",", ";"), keyValues)) continue;
            const std::string text =
                colorDataSet.FieldByName(column ? r.BodyField : r.ComponentName).AsString();
            if (text.empty()) continue;
            const std::string back = ColorTextValue(text, "bkcolor");
            if (!back.empty()) cell.BrushColor = TextColor(back);
            const std::string fore = ColorTextValue(text, "colorx");
            if (!fore.empty()) cell.FontColor = TextColor(fore);
            if (ColorTextValue(text, "bold") == "Y") cell.FontStyle |= kColorStyleBold;
            if (ColorTextValue(text, "italic") == "Y") cell.FontStyle |= kColorStyleItalic;
            // Checked after both colours are set, so equal colours, from the rule or already in
            // cell, invert the font.
            if (cell.BrushColor == cell.FontColor) cell.FontColor = InverseColor(cell.FontColor);
        } catch (const std::exception&) {
            // A failing rule clears ok, but the remaining rules still run.
            ok = false;
        }
    }
    return ok;
}

std::unique_ptr<TColorComponents> ParseColorRules(TComponent* form, std::string_view section,
                                                  std::string_view xmlText, int codePage) {
    XmlDocument doc(codePage);
    std::vector<XmlNode> nodes;
    try {
        // Any load or selection failure becomes one exception with the built-in message.
        if (!doc.LoadXml(xmlText)) throw Exception(kBadRuleDocument);
        // Only component nodes with enable="Y" in the named section are used.
        nodes = doc.SelectNodes("//colormanager/" + std::string(section) + "/component[@enable=\"Y\"]");
    } catch (const std::exception&) {
        throw Exception(kBadRuleDocument);
    }
    auto rules = std::make_unique<TColorComponents>(form);
    const bool body = section == "body";
    for (const XmlNode& node : nodes) {
        TColorComponent& r = rules->Add();
        r.ComponentName = node.GetAttribute("name");
        // In the body section, a component other than gdBody1 names a body field: its control is
        // gdBody1 and BodyField holds the name; elsewhere the name is the control's own.
        const bool wholeControl = !body || r.ComponentName == "gdBody1";
        r.Control = form ? form->FindComponent(wholeControl ? r.ComponentName : "gdBody1") : nullptr;
        if (!wholeControl) r.BodyField = r.ComponentName;
        for (const XmlNode& child : node.ChildNodes()) {
            // Only condition children are read; Flag is not set here.
            if (child.NodeName() != "condition") continue;
            TColorCondition& c = r.Conditions.Add();
            c.Value = child.GetAttribute("value");
            c.ColorX = child.GetAttribute("colorx");
            c.BkColor = child.GetAttribute("bkcolor");
            c.Msg = child.GetAttribute("msg");
        }
    }
    return rules;
}

}  // namespace tv
