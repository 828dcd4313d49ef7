// TfrmDouble beyond the single-table window's aids: the copy command (the copy wizard, then
// header and lines of the source written into a new document), links and colours of the body
// grid, and the user-defined fields of the lines.

#include <QWidget>

#include "controls/FDBGrid.h"
#include "controls/KlbEdit.h"
#include "data/DataComponents.h"
#include "data/libColormanage.h"
#include "data/libUDF.h"
#include "dialogs/KlCopy.h"
#include "forms/DoubleCF.h"
#include "platform/data/DataSetField.h"
#include "platform/text/CodePage.h"
#include "platform/text/Format.h"
#include "platform/text/Strings.h"
#include "platform/ui/Menus.h"
#include "runtime/LibSys.h"
#include "session/Brokers.h"
#include "session/MT_Doc.h"

namespace tv {

namespace {

// Splits a comma list into trimmed names and drops empty entries, so "A, ,B" gives {"A","B"}.
std::vector<std::string> Names(const std::string& list) {
    std::vector<std::string> out;
    for (const std::string& raw : SplitString(list, ','))
        if (!Trim(raw).empty()) out.push_back(Trim(raw));
    return out;
}

// Tests membership by SameText, so the case of the names does not matter.
bool Listed(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& n : names)
        if (SameText(n, name)) return true;
    return false;
}

// Collects string values keyed by the target's field names. A source field is taken only when the
// target has a field of that name, the source value is not null, and the form allows copying it.
// The map therefore holds only values that are meant to be written.
std::map<std::string, std::string> CopyValues(TDataSet& ds, const TfrmDouble& form, const std::string& keyFields,
                                              TDataSet& target) {
    std::map<std::string, std::string> values;
    for (TField* f : ds.Fields()) {
        TField* into = target.FindField(f->FieldName());
        if (!into || f->IsNull() || !form.CopiesField(*into, keyFields)) continue;
        values[into->FieldName()] = f->AsString();
    }
    return values;
}

}  // namespace

// Only plain, writable data fields qualify. Nested dataset fields, audit fields and the status,
// body status, approval-date and sign-status fields are refused. So are the given key fields, so
// the new document keeps its own keys.
bool TfrmDouble::CopiesField(const TField& field, const std::string& keyFields) const {
    if (field.FieldKind() != fkData || field.ReadOnly() || dynamic_cast<const TDataSetField*>(&field)) return false;
    if (TdmRadical::IsAuditField(field.FieldName())) return false;
    // The state of approval and signing belongs to the source, not to what it says.
    for (const std::string* own : {&StatusField, &BodyStatusField, &ApprovalDateField, &SignStatusField})
        if (SameText(*own, field.FieldName())) return false;
    return !Listed(Names(keyFields), field.FieldName());
}

// Fills source with the header and line values of the document named by keys. Each key value is
// paired with the key field at the same position, and extra entries on either side are ignored.
// Returns false and shows the error box when nothing is found or reading fails.
bool TfrmDouble::LoadCopySource(const std::vector<std::string>& keys, CopySource& source) {
    TdmDouble* dm = DoubleModule();
    if (!dm || !Brokers) return false;
    const std::vector<std::string> keyNames = Names(dm->KeyFields);
    // Cleared first, so a failed lookup leaves no values from an earlier source behind.
    source = {};
    bool found = false;
    const std::string table = Trim(Brokers->GetServerValue("M11_TABLE"));
    std::string condition;
    // Builds a condition such as "T.K1='A' and T.K2='B'", with the table prefix only when the
    // server gives a header table name.
    for (std::size_t i = 0; i < keyNames.size() && i < keys.size(); ++i)
        condition += (condition.empty() ? "" : " and ") + (table.empty() ? std::string() : table + ".") + keyNames[i] +
                     "=" + QuotedStr(keys[i]);
    try {
        // Read as the window reads documents, so its fields are the window's own. The list of
        // the window is empty while a new document is typed (fully read), so the provider's
        // request can be borrowed and is handed back afterwards.
        TClientDataSet head("cdsCopySource"), lines("cdsCopySourceBody");
        head.SetRemoteServer(dm->cdsMain->RemoteServer());
        head.ProviderName = dm->cdsMain->ProviderName;
        // With no condition, "1=0" matches no row, so an empty key list finds nothing rather than
        // every document.
        head.DataRequest(VarArrayOf({condition.empty() ? std::string("1=0") : condition, std::string()}));
        head.Open();
        found = !head.IsEmpty();
        if (found) {
            source.head = CopyValues(head, *this, dm->KeyFields, *dm->cdsMain);
            // The lines come through the header's nested field with the same name the body dataset
            // uses, so they arrive with the same read.
            const TDataSetField* nested = dm->cdsBody1->DataSetField();
            auto* field = nested ? dynamic_cast<TDataSetField*>(head.FindField(nested->FieldName())) : nullptr;
            if (field) {
                lines.SetDataSetField(field);
                for (lines.First(); !lines.Eof(); lines.Next())
                    source.lines.push_back(CopyValues(lines, *this, dm->BodyKeyFields, *dm->cdsBody1));
            }
        }
        lines.Close();
        head.Close();
        // Hands the window's provider its own request back: "1=2" matches no row, which keeps the
        // window's list empty while the new document is typed.
        dm->cdsMain->DataRequest(VarArrayOf({std::string("1=2"), dm->KeyFields}));
    } catch (const std::exception& e) {
        WriteAlertLog("DoubleCF-Copy", e.what(), "D");
        // Any failure counts as not found, so the wizard receives false and the user sees the same
        // error.
        found = false;
    }
    if (!found)
        ShowErrorBox(GetLangText("TfrmDouble", "sNoOriginInfo", true, FromUtf8("来源信息不存在!!", 936)));
    return found;
}

// Checks rights, starts a new record, then runs the wizard, which calls LoadCopySource for the
// chosen keys. It then checks that the new keys are free, writes and posts the header, and appends
// each line. Every exit after DoAdd cancels the started record.
bool TfrmDouble::CopyDocument() {
    TdmDouble* dm = DoubleModule();
    // Copying starts only from browse mode on an open header.
    if (!dm || !dm->cdsMain->Active() || GetFormMode() != fmBrowse) return false;
    if (!CanAdd) {
        Brokers->ShowCodedMessage("E", "000032",
                                  {FormatArg(GetLangText("TfrmDouble", "sNoCopyRight", true,
                                                         FromUtf8("没有新增单据的权限, 不能复制单据!", 936)))});
        return false;
    }
    // Step one offers the document the user is on; the new one is started before the wizard
    // so that its key boxes edit the new record.
    std::vector<std::string> current;
    // Read before DoAdd, since after it the current record is the new blank one.
    for (const std::string& name : Names(dm->KeyFields))
        if (TField* f = dm->cdsMain->FindField(name)) current.push_back(f->AsString());
    CopySource source;
    if (!DoAdd(true)) return false;
    std::vector<std::string> from, to;
    const bool confirmed = ExecuteCopy(
        this, *dm->cdsMain, dm->dsMain, false, dm->KeyFields,
        [&](const std::vector<std::string>& keys) { return LoadCopySource(keys, source); }, from, to, current);
    // Cancelling the wizard drops the record started for it.
    if (!confirmed) {
        DoCancel(false);
        return false;
    }
    // Writing values while the header is not inserting would change some other record, so the copy
    // stops here.
    if (dm->cdsMain->State() != dsInsert) {
        ShowErrorBox(GetLangText("TfrmDouble", "sCancelCopy", true,
                                 FromUtf8("cdsMain.State 不正常, 复制行动因此取消!! ", 936)));
        DoCancel(false);
        return false;
    }
    // The new keys must name no document yet: nothing is written for a key in use.
    const std::vector<std::string> keyNames = Names(dm->KeyFields);
    try {
        const std::string table = Trim(Brokers->GetServerValue("M11_TABLE"));
        std::string where;
        for (std::size_t i = 0; i < keyNames.size() && i < to.size(); ++i)
            where += (where.empty() ? "" : " AND ") + keyNames[i] + " = " + QuotedStr(to[i]);
        // Asks the server for any header row with the target keys. When there is no table name or
        // no condition, no query runs, and the empty Variant passes the check below.
        const Variant rows =
            table.empty() || where.empty() ? Variant() : Brokers->SimpleSql("SELECT " + keyNames.front() + " FROM " + table + " WHERE " + where, keyNames.front());
        // A non-empty array means the key is already in use; the message names the last key field
        // by its display label.
        if (rows.IsArray() && rows.HighBound(1) >= rows.LowBound(1)) {
            TField* last = dm->cdsMain->FindField(keyNames.back());
            Brokers->ShowCodedMessage("E", "000002", {FormatArg(last ? last->DisplayLabel() : keyNames.back())});
            DoCancel(false);
            return false;
        }
    } catch (const std::exception& e) {
        WriteAlertLog("DoubleCF-Copy", e.what(), "D");
        DoCancel(false);
        return false;
    }
    for (const auto& [name, value] : source.head)
        if (!Trim(value).empty()) SetFieldValue(dm->cdsMain->FindField(name), value);
    // The header's copy rules run after the source values, so they decide the final value of any
    // field they touch; from holds the source keys chosen in the wizard.
    ApplyCopyRules("F01", *dm->cdsMain, from);
    // The header is posted (its checks run) before the lines are added, as in the grid.
    dm->cdsMain->Post();
    // Edit mode again, so lines can be appended under the posted header.
    dm->cdsMain->Edit();
    for (const auto& line : source.lines) {
        dm->cdsBody1->Append();
        for (const auto& [name, value] : line)
            if (!Trim(value).empty()) SetFieldValue(dm->cdsBody1->FindField(name), value);
        // Each line gets the line rule set before its own post, so the line checks see the ruled
        // values.
        ApplyCopyRules("F01D", *dm->cdsBody1, from);
        dm->cdsBody1->Post();
    }
    // The summary and commands are refreshed because the lines were added outside the grid.
    ShowBodySummary();
    UpdateCommandState();
    // The user goes on with the header's first control after the keys, then saves.
    ShowPage(0);
    if (Widget()) Widget()->window()->activateWindow();
    // Focus goes to the first edit control, or else the first add control, whichever can take it.
    for (TWinControl* c : {FirstEditControl, FirstAddControl})
        if (c && c->CanFocus()) {
            c->SetFocus();
            break;
        }
    return true;
}

void TfrmDouble::mnuCopyClick(TObject*) { CopyDocument(); }

// --- colours and links of the lines ----------------------------------------------------------

void TfrmDouble::CreateColorRules(const std::string& text) {
    // The base builds the header rules, and the body rules come from the same text under "body". A
    // parse failure drops only the body rules; the header's rules stay.
    TfrmSingle::CreateColorRules(text);
    try {
        BodyColorRulesOwned = ParseColorRules(this, "body", text);
    } catch (const std::exception& e) {
        WriteAlertLog("DoubleCF-Colours", e.what(), "D");
        BodyColorRulesOwned.reset();
    }
}

// Rebinds the colour lines to the header colour dataset's nested "qryBodyColor" field, so line
// colours follow the current colour header. Does nothing while colour management is off or either
// colour dataset is missing.
void TfrmDouble::ColorDataChanged() {
    TdmDouble* dm = DoubleModule();
    if (!ColorManagedOn || !dm || !dm->cdsMainColor || !dm->cdsBodyColor) return;
    try {
        if (auto* nested = dynamic_cast<TDataSetField*>(dm->cdsMainColor->FindField("qryBodyColor"))) {
            dm->cdsBodyColor->Close();
            dm->cdsBodyColor->SetDataSetField(nested);
            dm->cdsBodyColor->Open();
        }
    } catch (const std::exception&) {
        // Lines without colours are still lines.
    }
}

void TfrmDouble::gdBody1CalcCellColors(TObject*, TField* field, TGridDrawState, bool, TFont* font, TBrush* brush) {
    TdmDouble* dm = DoubleModule();
    if (!dm || !field || !font || !brush) return;
    // Link fields are styled blue and underlined in browse mode only. The substring test on the
    // upper-cased name is a quick filter; the split on \x03 with SameText then requires a
    // whole-name match.
    if (GetFormMode() == fmBrowse && LinkFields.find(UpperCase(field->FieldName())) != std::string::npos) {
        for (const std::string& name : SplitString(LinkFields, '\x03'))
            if (SameText(name, field->FieldName())) {
                font->SetColor(clBlue);
                font->SetStyle(font->Style() | (1u << fsUnderline));
            }
    }
    // Rule colours need parsed body rules and both colour datasets open; otherwise only the link
    // styling applies.
    if (!BodyColorRulesOwned || !ColorManagedOn || !dm->cdsBodyColor || !dm->cdsBodyColor->Active() ||
        !dm->cdsMainColor || !dm->cdsMainColor->Active())
        return;
    std::vector<Variant> keys;
    for (const std::string& name : Names(dm->BodyKeyFields))
        if (TField* f = dm->cdsBody1->FindField(name)) keys.emplace_back(StringReplaceAll(f->AsString(), "'", "''"));
    // Starts from the cell's current colours; a false return means no rule applies, and the cell
    // is left as drawn.
    TCellColors cell{brush->Color, font->Color(), 0};
    if (!BodyColorRulesOwned->ApplyGridCellColors(gdBody1, field->FieldName(), cell, *dm->cdsBodyColor,
                                                  Variant::ArrayOf(keys), dm->BodyKeyFields))
        return;
    brush->Color = cell.BrushColor;
    font->SetColor(cell.FontColor);
    // The underline from the link styling is kept. Bold and italic come only from the rule, and
    // any other style bits are cleared.
    TFontStyles style = font->Style() & (1u << fsUnderline);
    if (cell.FontStyle & kColorStyleBold) style |= 1u << fsBold;
    if (cell.FontStyle & kColorStyleItalic) style |= 1u << fsItalic;
    font->SetStyle(style);
}

void TfrmDouble::gdBody1MouseMove(TObject*, TShiftState shift, int x, int y) {
    // Hover goes to the shared grid handler with the lines dataset; mouse-down repeats this call
    // before it reads LinkArmed.
    if (TdmDouble* dm = DoubleModule()) GridMouseMove(gdBody1, *dm->cdsBody1, shift, x, y, false);
}

void TfrmDouble::gdBody1MouseDown(TObject*, TMouseButton button, TShiftState shift, int x, int y) {
    TdmDouble* dm = DoubleModule();
    if (!dm || button != mbLeft) return;
    GridMouseMove(gdBody1, *dm->cdsBody1, shift, x, y, false);
    // A link is followed only on a left click with Ctrl held while LinkArmed is set. The flag is
    // cleared first, so one click follows the link once.
    if (!LinkArmed || !shift.Contains(ssCtrl)) return;
    LinkArmed = false;
    FollowLink(gdBody1, *dm->cdsBody1);
}

void TfrmDouble::AfterStartupHook() {
    // The body grid's drawing and mouse belong to the lines' rules.
    if (gdBody1) {
        // The body grid's colour and mouse events are routed to the line handlers above before the
        // base startup runs.
        gdBody1->OnCalcCellColors = [this](TObject* s, TField* f, TGridDrawState st, bool h, TFont* font, TBrush* b) {
            gdBody1CalcCellColors(s, f, st, h, font, b);
        };
        gdBody1->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { gdBody1MouseMove(s, sh, x, y); };
        gdBody1->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
            gdBody1MouseDown(s, b, sh, x, y);
        };
    }
    TfrmSingle::AfterStartupHook();
    // Colours are bound after the base startup; then the lines' user-field rules are hooked under
    // "Z01D" for UdfSourceChanged and RecomputeBodyUdf.
    ColorDataChanged();
    BodyUdfDefinitions = HookUdfRules("Z01D");
}

// --- user-defined fields of the lines --------------------------------------------------------

TField* TfrmDouble::FieldOfQualifiedName(const std::string& name) {
    // Names the base resolves come first. Otherwise "table.field", whose table matches D11_TABLE
    // case-insensitively, resolves among the lines. The field part is the text after the dot less
    // its last character, so "D.ABCX" gives "ABC". A name without a dot, or with at most one
    // character after it, gives null.
    if (TField* f = TfrmSingle::FieldOfQualifiedName(name)) return f;
    TdmDouble* dm = DoubleModule();
    const std::size_t dot = name.find('.');
    if (!dm || !Brokers || dot == std::string::npos || name.size() < dot + 2) return nullptr;
    if (!SameText(Trim(name.substr(0, dot)), Trim(Brokers->GetServerValue("D11_TABLE")))) return nullptr;
    return dm->cdsBody1->FindField(name.substr(dot + 1, name.size() - dot - 2));
}

// Creates one hidden editor for each visible UDF line field and registers it in ControlType as
// "name;CustomEdit;editor", so the grid edits through it. Fields that already have an editor are
// skipped, so a repeated call adds nothing. Columns are rebuilt only when something was added.
void TfrmDouble::CreateBodyUdfEditors() {
    TdmDouble* dm = DoubleModule();
    if (!dm || !dm->cdsBody1 || !gdBody1 || !gdBody1->Parent()) return;
    TClientDataSet& body = *dm->cdsBody1;
    // The lines' user fields stay out of the grid unless the customisation shows them.
    for (TField* f : body.Fields()) {
        if (!SameText(f->FieldName().substr(0, 3), "UDF")) continue;
        const std::string shown = CustomDoc().GetFieldProperty("gdBody1", f->FieldName(), "Visible");
        // Only a non-empty customisation value changes visibility; a missing property keeps the
        // field as it is.
        if (shown != kNoProperty && !Trim(shown).empty()) f->SetVisible(CustomBoolean(shown));
    }
    if (UdfConfiguredOnly) {
        // The shown ones take the captions of the settings.
        Variant captions;
        try {
            Brokers->QueryData("ADMMD", "03", VarArrayOf({Brokers->GetServerValue("D11_TABLE")}), captions);
        } catch (const std::exception& e) {
            WriteAlertLog("DoubleCF-UDF", e.what(), "D");
        }
        // A caption row holds the field name first. Code pages 950 and 936 take the next column
        // and other pages the one after it; rows with fewer than three columns are skipped.
        const bool chinese = GetUICodePage() == "950" || GetUICodePage() == "936";
        if (captions.IsArray())
            for (int r = captions.LowBound(1); r <= captions.HighBound(1); ++r) {
                const Variant& row = captions[r];
                if (!row.IsArray() || row.HighBound(1) - row.LowBound(1) < 2) continue;
                TField* f = body.FindField(Trim(VarToStr(row[row.LowBound(1)])));
                const std::string label = VarToStr(row[row.LowBound(1) + (chinese ? 1 : 2)]);
                if (f && f->Visible() && SameText(f->FieldName().substr(0, 3), "UDF") && !Trim(label).empty())
                    f->SetDisplayLabel(VarToStr(ToDisplay(Variant(label))));
            }
    }
    bool added = false;
    for (TField* f : body.Fields()) {
        const std::string name = f->FieldName();
        const std::string editorName = "cbo" + name + "G_UDF";
        // The editor name doubles as the marker of a field already handled.
        if (!f->Visible() || !SameText(name.substr(0, 3), "UDF") || FindComponent(editorName)) continue;
        auto property = [&](const char* p) {
            const std::string v = CustomDoc().GetFieldProperty("gdBody1", name, p);
            return v == kNoProperty ? std::string() : v;
        };
        if (SameText(property("ControlType"), "Combo")) {
            auto* combo = Construct<TwwDBComboBox>(this);
            combo->SetName(editorName);
            combo->SetParent(gdBody1->Parent());
            combo->SetVisible(false);
            combo->SetMapList(true);
            // "text", line break, "code": a document read as XML keeps only the line feed.
            combo->MapItems()->SetText(StringReplaceAll(StringReplaceAll(property("Items"), "\r\n", "\t"), "\n", "\t"));
            combo->DataLink().SetDataSourceComponent(dm->dsBody1);
            combo->DataLink().SetFieldName(name);
        } else {
            auto* edit = Construct<TKlBtnDBEdit>(this);
            edit->SetName(editorName);
            edit->SetParent(gdBody1->Parent());
            edit->SetVisible(false);
            const std::string source = property("DataSource");
            // With no data source, or "Custom", the hint offers the phrase lookup; any other
            // source gets "[F2]" with the field's label.
            const std::string hint =
                source.empty() || SameText(source, "Custom")
                    ? "[F2]" + GetLangText("TfrmSingle", "sHINT_PHRASE", true, FromUtf8("常用语查询", 936))
                    : Format(GetLangText("TfrmDouble", "sF2Query", true, FromUtf8("[F2]%s查询", 936)),
                             {f->DisplayLabel()});
            edit->SetHint(hint);
            edit->DataLink().SetDataSourceComponent(dm->dsBody1);
            edit->DataLink().SetFieldName(name);
            // The button goes through BodyUdfDialog, which takes the same path as pressing F2.
            edit->OnDialog = [this](TObject* sender) { BodyUdfDialog(sender); };
        }
        body.ControlType.push_back(name + ";CustomEdit;" + editorName);
        added = true;
    }
    if (added) gdBody1->RebuildColumns();
}

void TfrmDouble::BodyUdfDialog(TObject* sender) {
    TdmDouble* dm = DoubleModule();
    auto* control = dynamic_cast<TControl*>(sender);
    // Works only while the header is being edited or inserted. It simulates F2 in lookup mode 0 on
    // the button's control.
    if (!dm || !control || (dm->cdsMain->State() != dsEdit && dm->cdsMain->State() != dsInsert)) return;
    Word key = VK_F2;
    LookupMode = 0;
    DoF2Key(key, control);
}

void TfrmDouble::DoF2Key(Word& key, TControl* control) {
    TfrmSingle::DoF2Key(key, control);
    TdmDouble* dm = DoubleModule();
    // Acts only on a key the base left unhandled, in lookup mode 0 and outside browse mode.
    if (key == 0 || LookupMode != 0 || !dm || !control || !gdBody1 || GetFormMode() == fmBrowse) return;
    TField* field = nullptr;
    for (TControl* c = control; c && !field; c = c->Parent())
        if (c == gdBody1) field = gdBody1->SelectedField();
    if (auto* data = dynamic_cast<IDataControl*>(control);
        !field && data && data->DataControlDataSet() == dm->cdsBody1)
        field = data->DataControlField();
    if (!field || !SameText(field->FieldName().substr(0, 3), "UDF") || !BodyWritable()) return;
    // Zeroing the key marks F2 as handled for the caller.
    key = 0;
    TClientDataSet& body = *dm->cdsBody1;
    // The line is put into edit so the lookup can write to it.
    if (body.State() != dsEdit && body.State() != dsInsert) body.Edit();
    UdfLookup(body, nullptr, field, "gdBody1");
}

void TfrmDouble::UdfSourceChanged(TField& field) {
    TfrmSingle::UdfSourceChanged(field);
    TdmDouble* dm = DoubleModule();
    if (!dm || !BodyUdfDefinitions) return;
    // Only changes in the header or the lines matter; other datasets are ignored.
    const bool header = field.DataSet() == static_cast<TDataSet*>(dm->cdsMain);
    if (!header && field.DataSet() != static_cast<TDataSet*>(dm->cdsBody1)) return;
    bool reported = false;
    for (int i = 0; i < BodyUdfDefinitions->Count(); ++i) {
        const TUDFField& d = BodyUdfDefinitions->Item(i);
        if (!FindRelatedByField(d.RelatedFields, &field)) continue;
        if (!header) {
            // A change in a line rewrites that line's dependent user field at once.
            WriteUdfValue(d, *dm->cdsBody1, nullptr, reported);
            continue;
        }
        // The lines follow when the header is posted, not on every key.
        BodyUdfPending = true;
        // Each target name is added once, in the form "A;B;", for RecomputeBodyUdf to read.
        if (!Listed(SplitString(BodyUdfTargets, ';'), d.FieldName)) BodyUdfTargets += d.FieldName + ";";
    }
}

void TfrmDouble::RecomputeBodyUdf() {
    // The flag and targets are taken and cleared first, so a header change is applied at most
    // once, even when the user declines or there is nothing to do.
    const bool pending = std::exchange(BodyUdfPending, false);
    const std::vector<std::string> targets = SplitString(std::exchange(BodyUdfTargets, {}), ';');
    TdmDouble* dm = DoubleModule();
    if (!pending || !dm || !Brokers || !BodyUdfDefinitions || BodyUdfDefinitions->Count() == 0) return;
    TClientDataSet& body = *dm->cdsBody1;
    if (!body.Active() || body.IsEmpty()) return;
    // Asks the user first; any answer other than 1 leaves the lines as they are.
    if (Brokers->ShowCodedMessage("W", "200399") != 1) return;
    const TBookmark here = body.GetBookmark();
    body.DisableControls();
    bool reported = false;
    try {
        // A written line may move within the body's order: each line is visited once, by bookmark.
        std::vector<TBookmark> lines;
        for (body.First(); !body.Eof(); body.Next()) lines.push_back(body.GetBookmark());
        for (const TBookmark& line : lines) {
            body.GotoBookmark(line);
            for (int i = 0; i < BodyUdfDefinitions->Count(); ++i) {
                const TUDFField& d = BodyUdfDefinitions->Item(i);
                if (Listed(targets, d.FieldName)) WriteUdfValue(d, body, nullptr, reported, true);
            }
            // Only lines that the writes put into edit are posted.
            if (body.State() != dsEdit) continue;
            try {
                body.Post();
            } catch (const std::exception& e) {
                // A line its checks refuse keeps what it had.
                WriteAlertLog("DoubleCF-UDF", e.what(), "D");
                body.Cancel();
            }
        }
    } catch (...) {
        if (body.BookmarkValid(here)) body.GotoBookmark(here);
        body.EnableControls();
        throw;
    }
    if (body.BookmarkValid(here)) body.GotoBookmark(here);
    body.EnableControls();
}

}  // namespace tv
