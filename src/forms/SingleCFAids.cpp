// TfrmSingle around its head grid and pages: title colours and sorting, the selection column,
// links to other programs, the colour rules and their filter, the saved-scheme drop-down of the
// query button, and the user-defined fields (labels, look-ups, computed values).

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QToolButton>

#include "controls/FDBGrid.h"
#include "data/DataComponents.h"
#include "data/SingleCD.h"
#include "data/libColormanage.h"
#include "data/libUDF.h"
#include "forms/SingleCF.h"
#include "platform/component/DataControl.h"
#include "platform/component/TypInfo.h"
#include "platform/dbctrls/DBComboBox.h"
#include "platform/dbctrls/DBEdit.h"
#include "platform/text/CodePage.h"
#include "platform/text/Format.h"
#include "platform/text/Strings.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Application.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/ToolBar.h"
#include "query/KlColorQBE.h"
#include "query/KlQBE.h"
#include "query/QuerySchemes.h"
#include "runtime/LibSys.h"
#include "session/Brokers.h"
#include "session/MT_Doc.h"

namespace tv {

namespace {

// Joins the names in LinkFields. ContainsName splits on it, and gdHeadCalcTitleAttributes turns
// the comma list of KeyFields into the same form so it can reuse that match.
constexpr char kLinkSeparator = '\x03';
// Key fields get this colour twice: as the grid title brush in gdHeadCalcTitleAttributes and on
// every kind of bound control in ColorRequiredControls.
const TColor kKeyColor = RGB(0, 200, 200);
// Used only on edits bound to required cdsMain fields. Choice controls skip it, and a key colour
// painted later replaces it.
const TColor kRequiredColor = RGB(255, 255, 175);

// Doubles each single quote so that a value can sit between quotes in SQL text, for example O'Neil
// becomes O''Neil. Callers add the outer quotes themselves.
std::string Quoted(const std::string& value) { return StringReplaceAll(value, "'", "''"); }

// Reads a zero-based column counted from the row's low bound, trimmed. A non-array row or a column
// past the end gives an empty text. For example, bounds 0..1 with column 2 fail the test 2 > 1 and
// return empty.
std::string Cell(const Variant& row, int column) {
    if (!row.IsArray() || column > row.HighBound(1) - row.LowBound(1)) return {};
    return Trim(VarToStr(row[row.LowBound(1) + column]));
}

// Flattens the first dimension of a query answer. A non-array answer gives no rows, so loops over
// a failed or empty answer simply do nothing.
std::vector<Variant> Rows(const Variant& rows) {
    std::vector<Variant> out;
    if (rows.IsArray())
        for (int i = rows.LowBound(1); i <= rows.HighBound(1); ++i) out.push_back(rows[i]);
    return out;
}

// An empty name or a field the data set lacks gives an empty text. Callers treat that as nothing
// to follow or pass on.
std::string FieldText(TDataSet& ds, const std::string& name) {
    TField* f = name.empty() ? nullptr : ds.FindField(name);
    return f ? Trim(f->AsString()) : std::string();
}

// Matches whole items without regard to case and skips empty items. With list "A\3B", the name "b"
// matches and "AB" does not.
bool ContainsName(const std::string& list, const std::string& name) {
    for (const std::string& item : SplitString(list, kLinkSeparator))
        if (!item.empty() && SameText(item, name)) return true;
    return false;
}

// Cut at a character boundary of the stored texts (two-byte characters are never split).
std::string FirstChars(const std::string& text, std::size_t count) {
    // i counts bytes and n counts characters. A byte of 0x81 or more that has a following byte
    // counts as one two-byte character; a lead byte in the last position counts alone.
    std::size_t i = 0, n = 0;
    while (i < text.size() && n < count) {
        // Example: "ab" followed by a two-byte character and then "c", with count 3. i steps to 1,
        // 2 and 4, so four bytes are kept.
        i += (static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size()) ? 2 : 1;
        ++n;
    }
    return text.substr(0, i);
}

// Removes from the end so that the remaining items keep their indexes. Each removed item is freed
// right away.
void ClearMenu(TMenuItem& menu) {
    while (menu.Count() > 0) {
        TMenuItem* old = menu.Items(menu.Count() - 1);
        menu.Remove(old);
        Free(old);
    }
}

}  // namespace

// Four cases, chosen by whether the two sources and the two targets name the same column. A single
// text can either be split at the separator into both targets or compared with the two targets
// joined.
std::string LinkCondition(const TLinkRow& row, const std::string& valueA, const std::string& valueB, int dialect) {
    const std::string& D = row.targetD;
    const std::string& E = row.targetE;
    const std::string& S = row.separator;
    const bool oneSource = SameText(row.sourceA, row.sourceB), oneTarget = SameText(D, E);
    // Example: sourceA = sourceB, D = E, valueA "X1" gives D='X1'. An empty value gives no
    // condition.
    if (oneSource && oneTarget) return valueA.empty() ? std::string() : D + "='" + Quoted(valueA) + "'";
    if (oneSource) {
        if (!S.empty()) {
            // Example: valueA "001-0005" with S "-" gives p1 "001" and p2 "0005". In dialect 0 the
            // result is SUBSTRING(D,1,3)+'-'+SUBSTRING(E,1,4)='001-0005'; in dialect 1 it is
            // D||'-'||E='001-0005'.
            const std::size_t at = valueA.find(S);
            const std::string p1 = valueA.substr(0, at);
            // A value without the separator keeps all of its text in p1 and leaves p2 empty. The
            // condition still puts S between them, so "ABC" is compared as 'ABC-'.
            const std::string p2 = at == std::string::npos ? std::string() : valueA.substr(at + S.size());
            if (p1.empty() && p2.empty()) return {};
            const std::string head =
                dialect == 0 ? "SUBSTRING(" + D + ",1," + std::to_string(p1.size()) + ")+'" + Quoted(S) + "'+SUBSTRING(" +
                                   E + ",1," + std::to_string(p2.size()) + ")='"
                             : D + "||'" + Quoted(S) + "'||" + E + "='";
            return head + Quoted(p1 + S + p2) + "'";
        }
        if (valueA.empty()) return {};
        // Without a separator the joined targets are compared with only the first 15 characters of
        // the value, cut by FirstChars. A 20-character value therefore compares its first 15.
        return D + (dialect == 0 ? "+" : "||") + E + "='" + Quoted(FirstChars(valueA, 15)) + "'";
    }
    // Two sources give no condition only when both are empty. One empty value still takes part in
    // the condition as empty text.
    if (valueA.empty() && valueB.empty()) return {};
    // Two sources into one target are joined by S. For example "A" and "B" with S "/" give
    // D='A/B'.
    if (oneTarget) return D + "='" + Quoted(valueA + S + valueB) + "'";
    // Two sources into two targets: each value is tested against its own column, and the tests are
    // joined by " and ".
    return D + "='" + Quoted(valueA) + "' and " + E + "='" + Quoted(valueB) + "'";
}

// --- selection and sorting ------------------------------------------------------------------

bool TfrmSingle::IsHeadRecordSelected() { return gdHead && gdHead->IsSelectedRecord(); }

void TfrmSingle::ClearHeadSelection() {
    if (gdHead) gdHead->UnselectAll();
}

// Only the title brush changes; the font is left as the grid drew it. The comma list of key fields
// becomes a separator list so ContainsName gives an exact match that ignores case.
void TfrmSingle::gdHeadCalcTitleAttributes(TObject*, std::string field, TFont*, TBrush* brush) {
    TdmBase* dm = BaseModule();
    if (dm && brush && ContainsName(StringReplaceAll(dm->KeyFields, ",", std::string(1, kLinkSeparator)), field))
        brush->Color = kKeyColor;
}

void TfrmSingle::gdHeadCalcTitleImage(TObject*, TField* field, int& image) {
    TdmSingle* dm = SingleModule();
    // Only the title of the current sort field gets a picture. Every other title keeps the picture
    // the grid passed in.
    if (!dm || !field || field != dm->SortField) return;
    // Picture 0 or 1, depending on whether cdsMain has an index SortByField can use.
    image = TdmSingle::HasUsableIndex(*dm->cdsMain) ? 0 : 1;
}

void TfrmSingle::gdHeadTitleButtonClick(TObject*, std::string field) {
    TdmSingle* dm = SingleModule();
    if (!dm || !dm->cdsMain) return;
    // The title of the selection column never sorts.
    if (dm->MultiSelectedField && SameText(field, dm->MultiSelectedField->FieldName())) return;
    // Ascending, descending, then the order the query gave.
    const bool descending = dm->SortField && SameText(dm->SortField->FieldName(), field) &&
                            !TdmSingle::HasUsableIndex(*dm->cdsMain);
    dm->SortByField(descending ? std::string() : field);
    // Repaints the header so gdHeadCalcTitleImage is asked again for the new sort field.
    if (gdHead && gdHead->View()) gdHead->View()->horizontalHeader()->viewport()->update();
}

void TfrmSingle::gdHeadColEnter(TObject*) {
    TdmSingle* dm = SingleModule();
    // Column changes can arrive while the window is being torn down; they are ignored then.
    if (!gdHead || !dm || Destroying()) return;
    // Only the selection column takes a click of its own; the documents are read-only here.
    const TField* f = gdHead->SelectedField();
    // Recomputed on every column entry, so the grid becomes editable only while the selection
    // column is current.
    gdHead->SetReadOnly(!(f && f == dm->MultiSelectedField));
}

void TfrmSingle::gdHeadKeyDown(TObject*, Word& key, TShiftState shift) {
    TdmSingle* dm = SingleModule();
    if (!gdHead || !dm) return;
    // Space with no modifier, in browse mode, on the selection column toggles the record's mark.
    // The key is cleared first so the grid does not handle it as well.
    if (key == VK_SPACE && shift == TShiftState{} && GetFormMode() == fmBrowse && dm->MultiSelectedField &&
        gdHead->SelectedField() == dm->MultiSelectedField) {
        key = 0;
        gdHead->ToggleSelection();
        // The command state is refreshed after the selection changes.
        UpdateCommandState();
        return;
    }
    // Holding Ctrl in browse mode shows a pointing hand whenever the grid has any hint. A colour
    // message makes the hint non-empty as well.
    if (GetFormMode() == fmBrowse && shift.Contains(ssCtrl) && gdHead->View())
        gdHead->View()->viewport()->setCursor(gdHead->Hint().empty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void TfrmSingle::gdHeadKeyUp(TObject*, Word&, TShiftState) {
    // Releasing any key disarms the link. Releasing Ctrl before clicking therefore means the click
    // does not follow it, until the next mouse move arms it again.
    LinkArmed = false;
    if (gdHead && gdHead->View()) gdHead->View()->viewport()->setCursor(Qt::ArrowCursor);
}

void TfrmSingle::gdHeadCalcCellColors(TObject*, TField* field, TGridDrawState, bool, TFont* font, TBrush* brush) {
    TdmBase* dm = BaseModule();
    if (!font || !brush || !field || !dm) return;
    // Each call first sets black and no style, so what a cell shows depends only on this cell.
    // Outside browse mode that plain look is final.
    font->SetColor(clBlack);
    font->SetStyle(0);
    if (GetFormMode() != fmBrowse) return;
    // Link fields read from the link settings appear blue and underlined, in browse mode only.
    if (ContainsName(LinkFields, field->FieldName())) {
        font->SetColor(clBlue);
        font->SetStyle(1u << fsUnderline);
    }
    // Colour rules apply only with rules parsed, management on and an open cdsMainColor.
    if (!ColorRules || !ColorManagedOn || !dm->cdsMainColor || !dm->cdsMainColor->Active()) return;
    // Starts from the colours set so far and records bold as a rule flag. ApplyGridCellColors can
    // then change brush, font colour and style together for this field and the current key values.
    TCellColors cell{brush->Color, font->Color(), 0};
    if (font->Style() & (1u << fsBold)) cell.FontStyle |= kColorStyleBold;
    ColorRules->ApplyGridCellColors(gdHead, field->FieldName(), cell, *dm->cdsMainColor, CurrentKeyValues(),
                                    dm->KeyFields);
    brush->Color = cell.BrushColor;
    font->SetColor(cell.FontColor);
    // The underline of a link survives the rules. Bold and italic come only from the rules'
    // result, so an earlier bold is kept only when the rule flags still hold it.
    TFontStyles style = font->Style() & (1u << fsUnderline);
    if (cell.FontStyle & kColorStyleBold) style |= 1u << fsBold;
    if (cell.FontStyle & kColorStyleItalic) style |= 1u << fsItalic;
    font->SetStyle(style);
}

// --- required and key controls --------------------------------------------------------------

void TfrmSingle::ColorRequiredControls() {
    TdmBase* dm = BaseModule();
    if (!dm) return;
    // Paints each non-grid data control whose field is the named one of cdsMain. Edits take either
    // colour; combos, radio groups and check boxes take only the key colour.
    auto paint = [&](const std::string& name, TColor color, bool key) {
        for (int i = 0; i < ComponentCount(); ++i) {
            auto* data = dynamic_cast<IDataControl*>(Components(i));
            auto* control = dynamic_cast<TControl*>(Components(i));
            if (!data || !control || dynamic_cast<TwwDBGrid*>(control)) continue;
            const TField* f = data->DataControlField();
            if (!f || f->DataSet() != static_cast<TDataSet*>(dm->cdsMain) || !SameText(f->FieldName(), name)) continue;
            // Choices (combos, radio groups, check boxes) show only the key colour.
            const bool choice = !dynamic_cast<TDBEdit*>(control);
            if (choice && !key) continue;
            control->SetColor(color);
        }
    };
    // FieldSpecFields keeps the cdsMain entries of RequiredFields. Required names are painted
    // first and key names second, so an edit that is both ends in the key colour.
    for (const std::string& raw : SplitString(FieldSpecFields(RequiredFields, "cdsMain"), ','))
        if (!Trim(raw).empty()) paint(Trim(raw), kRequiredColor, false);
    for (const std::string& raw : SplitString(dm->KeyFields, ','))
        if (!Trim(raw).empty()) paint(Trim(raw), kKeyColor, true);
    // The list fills its page; a width the user set in the customisation stays as set.
    if (gdHead && dm->cdsMain) {
        for (TField* f : dm->cdsMain->Fields()) {
            // Only a positive whole number stored for the field in the customisation counts.
            // Fields without one keep their width and are not passed to KeepColumnWidth before the
            // columns are fitted.
            std::int32_t width = 0;
            if (!TryStrToInt(Trim(CustomDoc().GetFieldProperty("gdHead", f->FieldName(), "DisplayWidth")), width) ||
                width <= 0)
                continue;
            f->SetDisplayWidth(width);
            gdHead->KeepColumnWidth(f->FieldName());
        }
        gdHead->RebuildColumns();
        gdHead->SetFitColumns(true);
    }
}

void TfrmSingle::AfterStartupHook() {
    // The order matters. Base start-up comes first, then the required and key colours.
    TfrmBase::AfterStartupHook();
    ColorRequiredControls();
    LoadLinkFields();
    // Rules are read and parsed only when management is on and none exist yet.
    if (ColorManagedOn && !ColorRules) CreateColorRules(LoadColorRuleText());
    if (ColorRules) {
        // SaveControlColors records the colours ColorRequiredControls has just painted.
        // RestoreControlColors in btnColorQueryClick returns to exactly these.
        ColorRules->SaveControlColors();
        if (TdmSingle* dm = SingleModule()) dm->RefreshRowColor();
    }
    BuildSchemeMenu();
}

// --- links --------------------------------------------------------------------------------

void TfrmSingle::LoadLinkFields() {
    // The list is rebuilt from nothing on each call, and the link stays disarmed until a mouse
    // move arms it.
    LinkFields.clear();
    LinkArmed = false;
    if (!Brokers) return;
    try {
        const Variant rows =
            Brokers->SimpleSql("SELECT MR004,MR005 FROM ADMMR WHERE MR001= " + QuotedStr(Brokers->ProgramID), "MR004,MR005");
        // Both columns of every row go into the list, upper-cased and without duplicates. Rows
        // (A,B) and (B,C) give "A\3B\3C" once the final separator is dropped.
        for (const Variant& row : Rows(rows))
            for (int c = 0; c < 2; ++c) {
                const std::string name = UpperCase(Cell(row, c));
                if (!name.empty() && !ContainsName(LinkFields, name)) LinkFields += name + kLinkSeparator;
            }
    } catch (const std::exception& e) {
        // A failed query is logged, and the names read before it are kept.
        WriteAlertLog("SingleCF-Links", e.what(), "D");
    }
    if (!LinkFields.empty()) LinkFields.pop_back();
}

TField* TfrmSingle::GridFieldAt(TwwDBGrid* grid, int x, int y, bool& title) const {
    title = false;
    QTableView* view = grid ? grid->View() : nullptr;
    if (!view || !grid->Widget()) return nullptr;
    // The point is mapped through global coordinates so the header and the cell area can each be
    // tested in their own coordinates.
    const QPoint global = grid->Widget()->mapToGlobal(QPoint(x, y));
    const QPoint inHeader = view->horizontalHeader()->mapFromGlobal(global);
    // The header is tested first, and title is true only there. A point outside both areas returns
    // nullptr with title false.
    if (view->horizontalHeader()->rect().contains(inHeader)) {
        title = true;
        const int column = view->horizontalHeader()->logicalIndexAt(inHeader);
        return column >= 0 ? grid->Fields(column) : nullptr;
    }
    const QPoint inCells = view->viewport()->mapFromGlobal(global);
    if (!view->viewport()->rect().contains(inCells)) return nullptr;
    const QModelIndex at = view->indexAt(inCells);
    return at.isValid() ? grid->Fields(at.column()) : nullptr;
}

void TfrmSingle::ShowLinkHint(TwwDBGrid* grid, bool on) {
    if (!grid) return;
    // The cursor goes on the view's viewport when there is one, otherwise on the grid's widget;
    // GridMouseMove chooses the same way.
    QWidget* area = grid->View() ? grid->View()->viewport() : grid->Widget();
    if (on) {
        grid->SetHint(GetLangText("TfrmSingle", "sGridHint", true, FromUtf8("按住CTRL并单击鼠标以跟踪链接", 936)));
        grid->SetShowHint(true);
        // Arming is what gdHeadMouseDown checks before following the link.
        LinkArmed = true;
        if (area) area->setCursor(Qt::PointingHandCursor);
    } else {
        grid->SetHint(std::string());
        grid->SetShowHint(false);
        LinkArmed = false;
        if (area) area->setCursor(Qt::ArrowCursor);
    }
}

void TfrmSingle::GridMouseMove(TwwDBGrid* grid, TDataSet& ds, TShiftState shift, int x, int y, bool colourHint) {
    // Hints and links work only in browse mode. Without Ctrl held, the cursor goes back to the
    // arrow first.
    if (!grid || GetFormMode() != fmBrowse) return;
    QWidget* area = grid->View() ? grid->View()->viewport() : grid->Widget();
    if (!shift.Contains(ssCtrl) && area) area->setCursor(Qt::ArrowCursor);
    bool title = false;
    TField* field = nullptr;
    // A failure while hit-testing counts as no field under the mouse.
    try {
        field = GridFieldAt(grid, x, y, title);
    } catch (const std::exception&) {
        field = nullptr;
    }
    if (!field) {
        ShowLinkHint(grid, false);
        return;
    }
    // An empty cell shows no link. A title never links: it falls through to the last branch.
    if (Trim(field->AsString()).empty() && !title) {
        ShowLinkHint(grid, false);
    } else if (!title && ContainsName(LinkFields, UpperCase(field->FieldName()))) {
        ShowLinkHint(grid, true);
        if (!shift.Contains(ssCtrl)) {
            LinkArmed = false;
            if (area) area->setCursor(Qt::ArrowCursor);
        }
    } else {
        ShowLinkHint(grid, false);
    }
    TdmBase* dm = BaseModule();
    // A colour message is looked for only when no link hint is showing and colour management has
    // an open colour set with a gdHead column.
    if (!colourHint || !grid->Hint().empty() || !ColorManagedOn || !dm || !dm->cdsMainColor ||
        !dm->cdsMainColor->Active() || !dm->cdsMainColor->FindField("gdHead"))
        return;
    (void)ds;
    try {
        // Locate takes its key names separated by semicolons. The values come from
        // CurrentKeyValues, the current record, whatever cell the mouse is over.
        if (dm->cdsMainColor->Locate(StringReplaceAll(dm->KeyFields, ",", ";"), CurrentKeyValues())) {
            // Only the msg part of the record's gdHead colour text is shown. An empty message
            // hides the hint.
            const std::string msg = ColorTextValue(dm->cdsMainColor->FieldByName("gdHead").AsString(), "msg");
            grid->SetHint(VarToStr(ToDisplay(Variant(msg))));
            grid->SetShowHint(!msg.empty());
        }
    } catch (const std::exception&) {
        // A colour hint is an aid: none is shown for a record that cannot be found.
    }
}

void TfrmSingle::gdHeadMouseMove(TObject*, TShiftState shift, int x, int y) {
    // The head grid always asks for colour hints.
    if (TdmBase* dm = BaseModule()) GridMouseMove(gdHead, *dm->cdsMain, shift, x, y, true);
}

void TfrmSingle::gdHeadMouseDown(TObject*, TMouseButton button, TShiftState shift, int x, int y) {
    TdmBase* dm = BaseModule();
    if (!dm || button != mbLeft) return;
    // The press follows the link only with Ctrl held over a link cell.
    GridMouseMove(gdHead, *dm->cdsMain, shift, x, y, false);
    if (!LinkArmed || !shift.Contains(ssCtrl)) return;
    // Disarmed before following, so the next press must be armed again by a move or by this check.
    LinkArmed = false;
    FollowLink(gdHead, *dm->cdsMain);
}

bool TfrmSingle::FollowLink(TwwDBGrid* grid, TDataSet& ds) {
    // The link is taken from the grid's selected field. An empty value there follows nothing.
    if (!grid || !grid->SelectedField() || !Brokers) return false;
    const std::string name = grid->SelectedField()->FieldName();
    if (FieldText(ds, name).empty()) return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on every return, including when SimpleSql throws.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    // Rows are ordered by MR011. In the column list, Cell index 0 is MR002, index 1 is MR003, and
    // so on up to index 8, MR010.
    const Variant rows = Brokers->SimpleSql("SELECT * FROM ADMMR AS ADMMR  WHERE MR001=" + QuotedStr(Brokers->ProgramID) +
                                                " and (MR004=" + QuotedStr(name) + " or MR005=" + QuotedStr(name) +
                                                ")  order by MR011",
                                            "MR002,MR003,MR004,MR005,MR006,MR007,MR008,MR009,MR010,MR011");
    const std::vector<Variant> all = Rows(rows);
    if (all.empty()) return false;
    const Variant* chosen = &all.front();
    // Only the first row's selector column decides whether a choice is made. When it is set, the
    // first row whose MR010 equals the document's value in that selector field is used, and a row
    // with an empty MR010 never matches.
    if (const std::string selector = Cell(all.front(), 1); !selector.empty()) {
        const std::string value = FieldText(ds, selector);
        chosen = nullptr;
        for (const Variant& row : all)
            if (!Cell(row, 8).empty() && Cell(row, 8) == value) {
                chosen = &row;
                break;
            }
        if (!chosen) return false;
    }
    TLinkRow link{Cell(*chosen, 1), Cell(*chosen, 2), Cell(*chosen, 3), Cell(*chosen, 4),
                  Cell(*chosen, 5), Cell(*chosen, 6), Cell(*chosen, 7), Cell(*chosen, 8)};
    const std::string condition =
        LinkCondition(link, FieldText(ds, link.sourceA), FieldText(ds, link.sourceB), SqlType == 0 ? 0 : 1);
    if (condition.empty() || link.program.empty()) return false;
    // OpenProgram gives a negative number when the program could not be opened.
    return OpenProgram(link.program, condition) >= 0;
}

// --- colour rules and the colour filter -----------------------------------------------------

std::string TfrmSingle::LoadColorRuleText() {
    // Reads NH003 of the program's row, using the first row and its first column. A non-array row
    // is taken as the value itself.
    if (!Brokers) return {};
    try {
        const Variant rows = Brokers->SimpleSql(
            "SELECT NH003 FROM $$ADMNH WHERE NH001 = " + QuotedStr(UpperCase(Brokers->ProgramID)), "NH003");
        const std::vector<Variant> all = Rows(rows);
        return all.empty() ? std::string() : VarToStr(all.front().IsArray() ? all.front()[all.front().LowBound(1)]
                                                                                 : all.front());
    } catch (const std::exception& e) {
        // A failure is logged and gives no rules text.
        WriteAlertLog("SingleCF-Colours", e.what(), "D");
        return {};
    }
}

void TfrmSingle::CreateColorRules(const std::string& text) {
    try {
        // A failed parse resets ColorRules and returns before any menu or colour query is set up.
        ColorRules = ParseColorRules(this, "head", text);
    } catch (const std::exception& e) {
        // A rule document that does not parse leaves the window without colours.
        WriteAlertLog("SingleCF-Colours", e.what(), "D");
        ColorRules.reset();
        return;
    }
    // Only the gdHead rule feeds the menu and the colour query.
    TColorComponent* rule = ColorRules->FindBySubject("gdHead", "");
    // One menu item per condition, each bound to its own index. The old items are removed first,
    // so the menu is rebuilt from the rule each time.
    if (rule && rule->Conditions.Count() > 0 && pmColorCondition) {
        ClearMenu(*pmColorCondition->Items());
        for (int i = 0; i < rule->Conditions.Count(); ++i) {
            auto* item = Construct<TMenuItem>(this);
            item->SetName("mnuColor" + std::to_string(i));
            item->SetCaption(VarToStr(ToDisplay(Variant(rule->Conditions.Item(i).Msg))));
            item->OnClick = [this, i](TObject*) { ColorConditionClick(i); };
            pmColorCondition->Items()->Add(item);
        }
        pmColorCondition->Rebuild();
    }
    // Without a gdHead rule, ColorQueryForm keeps whatever it held before.
    if (rule) ColorQueryForm = TColorQBEForm::CreateColorQuery(this, rule->Conditions, ColorManagedOn);
    if (ColorQueryForm)
        ColorQueryForm->SetUserDefine = [this](const std::string& path, const std::string& value) {
            Brokers->SetUserDefine(path, value, true);
        };
    if (btnColorQuery) {
        SetToolPicture(btnColorQuery, 42);
        // The button shows only with management on, a visible query button and a colour query
        // form. The toolbar is arranged again because the button's visibility may have changed.
        btnColorQuery->SetVisible(ColorManagedOn && btnQuery && btnQuery->Visible() && ColorQueryForm);
        if (ToolBar1) ToolBar1->Arrange();
        // With the menu attached, the arrow opens the condition list and the button itself still
        // runs btnColorQueryClick.
        if (QToolButton* b = btnColorQuery->Button(); b && pmColorCondition && pmColorCondition->Menu()) {
            b->setMenu(pmColorCondition->Menu());
            b->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
}

void TfrmSingle::btnColorQueryClick(TObject*) {
    if (!ColorQueryForm || !ColorRules) return;
    TColorComponent* rule = ColorRules->FindBySubject("gdHead", "");
    if (!rule) return;
    // Cancelling the dialog changes nothing.
    if (!ColorQueryForm->ExecuteColorQuery(ColorManagedOn, rule->Conditions)) return;
    // Turning management off in the dialog restores the colours saved in AfterStartupHook and
    // hides the colour button. The filter below still runs.
    if (!ColorQueryForm->Managed()) {
        ColorRules->RestoreControlColors();
        if (btnColorQuery) btnColorQuery->SetVisible(false);
        if (ToolBar1) ToolBar1->Arrange();
        ColorManagedOn = false;
    }
    ApplyColorFilter();
}

void TfrmSingle::ColorConditionClick(int index) {
    TColorComponent* rule = ColorRules ? ColorRules->FindBySubject("gdHead", "") : nullptr;
    if (!rule) return;
    // Marks exactly one condition: Flag 1 for the chosen index and 0 for all the others.
    // ApplyColorFilter then works from these conditions.
    for (int i = 0; i < rule->Conditions.Count(); ++i) rule->Conditions.Item(i).Flag = i == index ? 1 : 0;
    ApplyColorFilter();
}

void TfrmSingle::ApplyColorFilter() {
    TdmBase* dm = BaseModule();
    TColorComponent* rule = ColorRules ? ColorRules->FindBySubject("gdHead", "") : nullptr;
    if (!dm || !rule) return;
    // The stored condition is kept aside, and the colour filter text is built around it.
    const std::string last = LastCondition();
    std::string text = ColorFilterCondition(rule->Conditions, last);
    // "$$" is replaced by the database name followed by "..".
    text = StringReplaceAll(text, "$$", Brokers->DatabaseName + "..");
    // QueryOrSayWhy gives an empty text when the query ran, otherwise the reason it did not.
    const std::string why = QueryOrSayWhy(text, LastOrder());
    // A later refresh shows every document of the query again.
    SetLastCondition(last);
    if (!why.empty()) {
        Brokers->ShowCodedMessage("E", "000032", {FormatArg(VarToStr(ToDisplay(Variant(FromUtf8("颜色筛选出错！！", 936)))))});
        // On failure the last query is run again, so the list is never left empty by a bad filter.
        RequeryLast();
    }
    // The window ends in browse mode whether the filter ran or not.
    SetFormMode(fmBrowse);
}

// --- saved schemes on the query button -------------------------------------------------------

void TfrmSingle::BuildSchemeMenu() {
    if (!pmCondition || !btnQuery || !btnQuery->Button() || !pmCondition->Menu()) return;
    QToolButton* button = btnQuery->Button();
    // Attaching only once keeps a single aboutToShow connection, so the menu is not filled twice.
    if (button->menu() == pmCondition->Menu()) return;
    button->setMenu(pmCondition->Menu());
    button->setPopupMode(QToolButton::MenuButtonPopup);
    // The list is rebuilt each time the menu opens, so schemes saved meanwhile appear.
    QObject::connect(pmCondition->Menu(), &QMenu::aboutToShow, button, [this] {
        RunGuarded([this] {
            TdmBase* dm = BaseModule();
            if (!dm) return;
            ClearMenu(*pmCondition->Items());
            TQuerySchemes schemes(*dm);
            try {
                // A failed refresh is logged, and the menu lists whatever Records holds.
                schemes.Refresh();
            } catch (const std::exception& e) {
                WriteAlertLog("SingleCF-Schemes", e.what(), "D");
            }
            for (const TSchemeRecord& r : schemes.Records()) {
                auto* item = Construct<TMenuItem>(this);
                item->SetCaption(VarToStr(ToDisplay(FromDatabase(Variant(r.Name)))));
                const std::string name = r.Name;
                // The scheme name is captured by value, so each item keeps its own name after the
                // records go away.
                item->OnClick = [this, name](TObject*) { RunScheme(name); };
                pmCondition->Items()->Add(item);
            }
            pmCondition->Rebuild();
        });
    });
}

// --- user-defined fields --------------------------------------------------------------------

TField* TfrmSingle::FieldOfQualifiedName(const std::string& name) {
    TdmBase* dm = BaseModule();
    const std::size_t dot = name.find('.');
    // Expects "TABLE.FIELD" followed by one closing character, and only for the table named by
    // M11_TABLE. Any other table gives nullptr.
    if (!dm || !Brokers || dot == std::string::npos || name.size() < dot + 2) return nullptr;
    if (!SameText(Trim(name.substr(0, dot)), Trim(Brokers->GetServerValue("M11_TABLE")))) return nullptr;
    // Drops the last character. For example, "COPTC.TC001," with M11_TABLE "COPTC" looks up
    // "TC001".
    return dm->cdsMain->FindField(name.substr(dot + 1, name.size() - dot - 2));
}

const TUDFFields* TfrmSingle::UDFDefinitions(const std::string& kind, const std::string& scope) {
    // Cached per kind and scope, for example "Z01/Y".
    const std::string key = kind + "/" + scope;
    if (auto it = udfByKind_.find(key); it != udfByKind_.end()) return it->second.get();
    std::unique_ptr<TUDFFields> defs;
    if (Brokers) try {
            defs = LoadUDFDefinitions(*Brokers, Brokers->ProgramID, kind, scope,
                                      [this](const std::string& n) { return FieldOfQualifiedName(n); });
            // A definition without a target or a query cannot be computed: it is left out.
            for (int i = defs->Count(); i-- > 0;)
                if (Trim(defs->Item(i).FieldName).empty() || Trim(defs->Item(i).QueryText).empty()) {
                    WriteAlertLog("SingleCF-UDF", "definition " + std::to_string(i) + " of " + kind + " skipped", "D");
                    defs->Delete(i);
                }
        } catch (const std::exception& e) {
            WriteAlertLog("SingleCF-UDF", e.what(), "D");
            defs.reset();
        }
    // A failed load stores nullptr as well. The failure is therefore cached, and later calls
    // return nullptr without asking again.
    return (udfByKind_[key] = std::move(defs)).get();
}

std::unique_ptr<TUDFFields> TfrmSingle::HookUdfRules(const std::string& kind) {
    // Copies the cached scope "Y" definitions. The caller owns the copy, and the cache keeps its
    // own.
    const TUDFFields* loaded = UDFDefinitions(kind, "Y");
    if (!loaded) return nullptr;
    auto defs = std::make_unique<TUDFFields>();
    for (int i = 0; i < loaded->Count(); ++i) {
        const TUDFField& from = loaded->Item(i);
        TUDFField& d = defs->Add();
        d.FieldName = from.FieldName;
        d.QueryText = from.QueryText;
        for (int k = 0; k < from.RelatedFields.Count(); ++k) {
            TUDFRelatedField& r = d.RelatedFields.Add();
            r.FieldName = from.RelatedFields.Item(k).FieldName;
            r.Field = from.RelatedFields.Item(k).Field;
        }
    }
    // Every source field with a bound field has its change handler wrapped: the previous handler
    // runs first, then UdfSourceChanged.
    for (int i = 0; i < defs->Count(); ++i) {
        TUDFRelatedFields& related = defs->Item(i).RelatedFields;
        for (int k = 0; k < related.Count(); ++k) {
            TUDFRelatedField& r = related.Item(k);
            if (!r.Field) continue;
            // Each field is hooked once, whichever rules (header, lines) name it first.
            if (!udfHooked_.insert(r.Field).second) continue;
            r.SavedOnChange = r.Field->OnChange;
            TField::TFieldNotifyEvent saved = r.SavedOnChange;
            r.Field->OnChange = [this, saved](TField& f) {
                if (saved) saved(f);
                UdfSourceChanged(f);
            };
        }
    }
    return defs;
}

bool TfrmSingle::ComputeUdfValue(const TUDFField& d, const std::map<std::string, std::string>* values,
                                 std::string& text) {
    std::vector<Variant> params;
    // Parameters follow the order of the related fields. A bound field gives its text; otherwise
    // the upper-cased name is looked up in values, and a missing name gives an empty text.
    for (int k = 0; k < d.RelatedFields.Count(); ++k) {
        const TUDFRelatedField& r = d.RelatedFields.Item(k);
        if (r.Field) {
            params.emplace_back(r.Field->AsString());
        } else {
            // Names of the settings may end in their closing character ("other.TK002,").
            std::string value, name = UpperCase(Trim(r.FieldName));
            if (values) {
                auto it = values->find(name);
                // Example: "other.TK002," is not found as "OTHER.TK002,", so "OTHER.TK002" is
                // tried.
                if (it == values->end() && !name.empty()) it = values->find(name.substr(0, name.size() - 1));
                if (it != values->end()) value = it->second;
            }
            params.emplace_back(value);
        }
    }
    Variant answer;
    // Exceptions from the server call are not caught here; they reach WriteUdfValue's handler.
    Brokers->CallServerProc("QueryUDFData",
                            VarArrayOf({d.QueryText, std::string(), Brokers->DatabaseName, "N", Variant::ArrayOf(params)}),
                            answer);
    text.clear();
    const std::vector<Variant> rows = Rows(answer);
    // No row answers an empty text and still counts as success.
    if (rows.empty()) return true;
    text = rows.front().IsArray() ? VarToStr(rows.front()[rows.front().LowBound(1)]) : VarToStr(rows.front());
    return true;
}

bool TfrmSingle::WriteUdfValue(const TUDFField& d, TDataSet& ds, const std::map<std::string, std::string>* values,
                               bool& reported, bool onlyChanged) {
    TField* target = ds.FindField(d.FieldName);
    // A definition whose target is not in this data set is not a failure.
    if (!target) return true;
    try {
        std::string value;
        ComputeUdfValue(d, values, value);
        if (onlyChanged) {
            // The values are compared as text. An equal value leaves the record's state untouched.
            if (value == target->AsString()) return true;
            if (ds.State() != dsEdit && ds.State() != dsInsert) ds.Edit();
        }
        SetFieldValue(target, value);
        return true;
    } catch (const std::exception& e) {
        WriteAlertLog("SingleCF-UDF", d.FieldName + ": " + e.what(), "D");
        // Example: three failing definitions in one loop show a single message, because reported
        // stays true after the first.
        if (!std::exchange(reported, true)) {
            const std::string text = GetLangText("TfrmSingle", "sUDFError", true,
                                                 FromUtf8("自定义栏位(%s)赋值错误，可能是类型不匹配！！", 936));
            Brokers->ShowCodedMessage("E", "000032", {Format(text, {target->DisplayLabel()})});
        }
        return false;
    }
}

void TfrmSingle::UdfSourceChanged(TField& field) {
    TdmBase* dm = BaseModule();
    // Only changes in cdsMain fields recompute anything. The reported flag lasts for this one
    // change, so each change can show one message.
    if (!dm || !UdfDefinitions || field.DataSet() != static_cast<TDataSet*>(dm->cdsMain)) return;
    bool reported = false;
    for (int i = 0; i < UdfDefinitions->Count(); ++i)
        if (FindRelatedByField(UdfDefinitions->Item(i).RelatedFields, &field))
            WriteUdfValue(UdfDefinitions->Item(i), *dm->cdsMain, nullptr, reported);
}

void TfrmSingle::ApplyCopyRules(const std::string& kind, TDataSet& ds, const std::vector<std::string>& sourceValues) {
    if (!Brokers) return;
    std::map<std::string, std::string> values;
    try {
        // The k-th row's key "OTHER." + TJ003 + TJ005, upper-cased, receives the k-th source
        // value. Rows beyond sourceValues get no entry, and a failed query leaves the map empty.
        const Variant rows = Brokers->SimpleSql(" SELECT TJ003,TJ005 FROM ADMTJ ADMTJ  WHERE TJ002 = " + QuotedStr(kind) +
                                                    " AND TJ001 = " + QuotedStr(Brokers->ProgramID),
                                                "TJ003,TJ005");
        std::size_t k = 0;
        for (const Variant& row : Rows(rows)) {
            // Example: rows ("T1","A") and ("T1","B") with values {"x","y"} give OTHER.T1A = "x"
            // and OTHER.T1B = "y".
            if (k < sourceValues.size()) values[UpperCase("other." + Cell(row, 0) + Cell(row, 1))] = sourceValues[k];
            ++k;
        }
    } catch (const std::exception& e) {
        WriteAlertLog("SingleCF-UDF", e.what(), "D");
    }
    const TUDFFields* defs = UDFDefinitions(kind, "All");
    if (!defs) return;
    bool reported = false;
    for (int i = 0; i < defs->Count(); ++i) {
        const TUDFField& d = defs->Item(i);
        if (!ds.FindField(d.FieldName)) continue;
        // Related fields of the copy come from the document being copied, not the new one.
        TUDFField copy(nullptr);
        copy.FieldName = d.FieldName;
        copy.QueryText = d.QueryText;
        for (int k = 0; k < d.RelatedFields.Count(); ++k) copy.RelatedFields.Add().FieldName = d.RelatedFields.Item(k).FieldName;
        // Written without onlyChanged, so equal values are written too.
        WriteUdfValue(copy, ds, &values, reported);
    }
}

void TfrmSingle::PrepareUdfControls() {
    TdmBase* dm = BaseModule();
    if (!dm || !dm->cdsMain) return;
    Variant captions;
    bool asked = false;
    int found = 0;
    const std::string cp = GetUICodePage();
    // Tries UDF01 to UDF09, then UDF10 to UDF100, and binds only fields that have an edit or a
    // combo.
    for (int i = 1; i <= 100; ++i) {
        const std::string name = (i < 10 ? "UDF0" : "UDF") + std::to_string(i);
        TField* field = dm->cdsMain->FindField(name);
        auto* edit = dynamic_cast<TDBEdit*>(FindComponent("ed" + name));
        auto* combo = dynamic_cast<TDBComboBox*>(FindComponent("cbo" + name));
        if (!field || (!edit && !combo)) continue;
        ++found;
        // The captions are asked for once, at the first field that is found. A failure leaves them
        // empty, and every label falls back to the default.
        if (!asked) {
            asked = true;
            try {
                Brokers->QueryData("ADMMD", "03", VarArrayOf({Brokers->GetServerValue("M11_TABLE")}), captions);
            } catch (const std::exception& e) {
                WriteAlertLog("SingleCF-UDF", e.what(), "D");
            }
        }
        std::string label;
        for (const Variant& row : Rows(captions))
            if (SameText(Cell(row, 0), name)) label = Cell(row, cp == "950" || cp == "936" ? 1 : 2);
        if (label.empty() && UdfConfiguredOnly) {
            // With UdfConfiguredOnly, uncaptioned fields are skipped and not counted, so the
            // numbering in default labels counts only the fields bound.
            --found;
            continue;
        }
        if (label.empty())
            label = Format(GetLangText("TfrmSingle", "sUdfFieldDisplay", true, FromUtf8("自定义项%d", 936)), {found});
        else
            label = VarToStr(ToDisplay(Variant(label)));
        field->SetDisplayLabel(label);
        // The field itself is made invisible; it is shown through its own controls.
        field->SetVisible(false);
        if (edit) {
            edit->DataLink().SetDataSourceComponent(dm->dsMain);
            edit->DataLink().SetFieldName(name);
            if (IsPublishedProp(edit, "Caption")) SetStrProp(edit, "Caption", label);
            // F2's hint: the configured look-up, else the phrases.
            const std::string source = CustomDoc().GetComponentProperty(edit->Name(), "DataSource");
            // With no data source in the customisation, the missing-property marker or "Custom",
            // the hint offers phrases. Any other source names the label in a query hint.
            const std::string hint =
                source.empty() || source == kNoProperty || SameText(source, "Custom")
                    ? GetLangText("TfrmSingle", "sHINT_PHRASE", true, FromUtf8("常用语查询", 936))
                    : Format(GetLangText("TfrmSingle", "sQuery", true, FromUtf8("%s查询", 936)), {label});
            edit->SetHint("[F2]" + hint);
            edit->SetShowHint(true);
            if (UdfConfiguredOnly) edit->SetVisible(true);
        }
        if (combo) {
            combo->DataLink().SetDataSourceComponent(dm->dsMain);
            combo->DataLink().SetFieldName(name);
            // The combo is bound like the edit but placed at -1000, outside the visible area.
            combo->SetLeft(-1000);
            if (IsPublishedProp(combo, "Caption")) SetStrProp(combo, "Caption", label);
        }
    }
    // The page for user-defined fields is shown only when some field was bound.
    if (found > 0 && tbsUDF) tbsUDF->SetTabVisible(true);
}

void TfrmSingle::UdfLookup(TDataSet& ds, TComponent* control, TField* field, const std::string& gridName) {
    TField* target = field;
    // Properties come from the component's customisation for a control, or from the grid field's
    // customisation otherwise. A missing property reads as empty.
    auto property = [&](const char* name) {
        std::string v = control ? CustomDoc().GetComponentProperty(control->Name(), name)
                                : CustomDoc().GetFieldProperty(gridName, target ? target->FieldName() : "", name);
        return v == kNoProperty ? std::string() : v;
    };
    // For a control, the target is the field it is bound to, not the field argument.
    if (control)
        if (auto* data = dynamic_cast<IDataControl*>(control)) target = data->DataControlField();
    if (!target || !Brokers) return;
    const std::string source = property("DataSource");
    // No source, or "Custom", offers phrases.
    if (source.empty() || SameText(source, "Custom")) {
        std::string text = target->AsString();
        Brokers->PickPhrase(text);
        // A phrase window given up answers nothing: the field keeps its text.
        if (!text.empty()) SetFieldValue(target, text);
        return;
    }
    const std::string ref = property("RefFileID");
    // RefFileID splits at its first dash; without a dash the second part is empty.
    const std::size_t dash = ref.find('-');
    Variant link;
    if (!Brokers->CheckValue("F2LINK", "01",
                             VarArrayOf({"1", ref.substr(0, dash), dash == std::string::npos ? "" : ref.substr(dash + 1)}),
                             link))
        return;
    // Up to ten condition values from the record, in RefCondID order; the rest stay empty. For
    // example, RefCondID "TC001, TC002" fills the first two.
    std::vector<Variant> params(10, Variant(std::string()));
    std::size_t at = 0;
    for (const std::string& name : SplitString(property("RefCondID"), ','))
        if (at < params.size() && !Trim(name).empty()) params[at++] = Variant(FieldText(ds, Trim(name)));
    Variant rows;
    // The first two elements of the CheckValue answer pick what OpenLookup opens, and the field's
    // current text is passed in.
    Brokers->OpenLookup(VarToStr(link[link.LowBound(1)]), VarToStr(link[link.LowBound(1) + 1]), Variant::ArrayOf(params),
                        false, target->AsString(), WindowHandle(), false, property("RefFieldID"), property("F2FieldID"),
                        property("F2Field"), rows);
    const std::vector<Variant> chosen = Rows(rows);
    if (chosen.empty()) return;
    std::string joined;
    // Only the first chosen row is used, its values joined by commas. For example, ("A","B")
    // writes "A,B".
    for (const Variant& v : Rows(chosen.front())) joined += (joined.empty() ? "" : ",") + VarToStr(v);
    SetFieldValue(target, joined);
}

void TfrmSingle::DoF2Key(Word& key, TControl* control) {
    // The base handles the key first. A key it cleared is finished.
    TfrmBase::DoF2Key(key, control);
    TdmBase* dm = BaseModule();
    // Only the key itself: the look-up window's own requests (LookupMode 1, 2) are no F2.
    if (key == 0 || LookupMode != 0 || !dm || !control) return;
    // Walks up from the focused control so a part inside a UDF edit still counts. The first
    // ancestor whose name starts with "edUDF", in any case, is passed as the control.
    for (TControl* c = control; c; c = c->Parent())
        if (SameText(c->Name().substr(0, 5), "edUDF")) {
            UdfLookup(*dm->cdsMain, c, nullptr, {});
            return;
        }
}

}  // namespace tv
