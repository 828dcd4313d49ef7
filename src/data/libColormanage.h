#pragma once
// Colour rules: per-user rules that colour a form's head controls and its grids' rows or
// columns. The rule document (XML "colormanager") names the coloured components; the server
// evaluates the conditions into one colour text per rule and record, delivered in the colour
// data sets (cdsMainColor, and cdsBodyColor nested in it). This unit turns those texts into
// colours and font styles.
//
//   std::unique_ptr<TColorComponents> rules = ParseColorRules(form, "head", ruleText);
//   rules->SaveControlColors();                 // before the first colouring
//   rules->ApplyControlColors(cdsMainColor);    // on the current colour record
//   rules->RestoreControlColors();              // when the rules stop colouring
//
// A grid asks cell by cell while it draws:
//   TCellColors cell{brush, font, style};
//   rules->ApplyGridCellColors(gdBody1, "TL008", cell, cdsBodyColor, keyValues, "TL001,TL002,TL003");
//
// A colour text is "bkcolor=<n>;colorx=<n>;bold=Y;italic=Y" (any subset; a value "'" counts
// as empty). Controls are reached through their published "Color" and "Font" properties, so
// this unit needs no widget classes.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/component/Collection.h"
#include "platform/component/Colors.h"
#include "platform/component/Component.h"
#include "platform/variant/Variant.h"

namespace tv {

class TDataSet;

// Font style bits, as the fonts of the controls publish them ("Style").
using TColorFontStyles = std::uint32_t;
inline constexpr TColorFontStyles kColorStyleBold = 1u << 0;
inline constexpr TColorFontStyles kColorStyleItalic = 1u << 1;

// What a grid hands in for one cell: its brush and font, changed in place.
struct TCellColors {
    TColor BrushColor = clWindow;
    TColor FontColor = clWindowText;
    TColorFontStyles FontStyle = 0;
};

class TColorCondition : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;
    std::string Value;    // the condition, as the server evaluates it
    std::string ColorX;   // font colour
    std::string BkColor;  // background colour
    std::string Msg;
    std::uint8_t Flag = 0;  // the colour filter ticks conditions here
    void Assign(const TPersistent& source) override;
};

class TColorConditions : public TCollection {
public:
    TColorConditions();
    TColorCondition& Add() { return static_cast<TColorCondition&>(*TCollection::Add()); }
    TColorCondition& Item(int index) const { return static_cast<TColorCondition&>(*Items(index)); }
};

class TColorComponent : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;
    TComponent* Control = nullptr;  // the coloured control or grid; none when the form lacks it
    TColorConditions Conditions;
    std::string ComponentName;
    std::string BodyField;  // a body rule on one column: the column's field
    // The control's own look, kept by SaveControlColors.
    struct {
        TColor Color = clWindowText;
        TColorFontStyles Style = 0;
    } SavedFont;
    TColor SavedColor = clWindow;
    bool Saved = false;
};

class TColorComponents : public TCollection {
public:
    explicit TColorComponents(TComponent* form);
    TComponent* Form() const { return form_; }
    TColorComponent& Add() { return static_cast<TColorComponent&>(*TCollection::Add()); }
    TColorComponent& Item(int index) const { return static_cast<TColorComponent&>(*Items(index)); }

    // The rule whose control is named componentName and whose BodyField is bodyField.
    TColorComponent* FindBySubject(std::string_view componentName, std::string_view bodyField) const;
    // The first rule whose BodyField is bodyField.
    TColorComponent* FindByBodyField(std::string_view bodyField) const;

    // Grids are left out of both: they are coloured cell by cell.
    void SaveControlColors();
    void RestoreControlColors();
    // Colours the head controls from the current record of colorDataSet. A rule without a
    // field in the colour data set raises (the caller ignores it); a rule whose text cannot be
    // applied leaves its control white on white, plain.
    void ApplyControlColors(TDataSet& colorDataSet);
    // Colours one cell of grid in column field columnField. keyValues are the texts of the
    // current record's keyFields (comma list). False when a rule failed; the other rules are
    // still applied. Never raises.
    bool ApplyGridCellColors(const TComponent* grid, std::string_view columnField, TCellColors& cell,
                             TDataSet& colorDataSet, const Variant& keyValues, std::string_view keyFields);

private:
    TComponent* form_;
};

// Parses the rule document's section ("head" or "body"): every enabled component in document
// order. Body rules named after a field colour that column of the form's "gdBody1".
// Raises Exception("颜色管理xml格式错误") for a malformed document. Texts are in codePage.
std::unique_ptr<TColorComponents> ParseColorRules(TComponent* form, std::string_view section,
                                                  std::string_view xmlText, int codePage = 936);

// The value of item name in a colour text: after the first "name=", up to the next ";".
// "'" and a missing item are empty.
std::string ColorTextValue(std::string_view text, std::string_view name);
// 255 minus each of red, green and blue.
TColor InverseColor(TColor color);
// Whether control is a grid (its class, or an ancestor, is named "...Grid").
bool IsGridControl(const TComponent* control);

}  // namespace tv
