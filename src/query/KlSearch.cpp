/*
 * Implements a find window over a grid's data set. TklSearchDialog holds the search options and
 * the last text. Its Execute builds a fresh TfrmSearchDlg, fills the window's controls and field
 * list from the grid, runs it modally and copies the typed text back. Each press of Next or Return
 * in the window goes through btnNextClick, which checks the data set and calls SearchGridRows.
 * SearchGridRows moves the data set cursor row by row and returns to the start row when nothing
 * matches. TKlUserIntl supplies message texts and replacement captions.
 */
#include "query/KlSearch.h"

#include <QString>
#include <algorithm>

#include "platform/component/ClassBuilder.h"
#include "platform/data/DataSet.h"
#include "platform/grid/DBGrid.h"
#include "platform/text/Format.h"
#include "platform/text/Strings.h"
#include "platform/ui/Button.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/GroupBox.h"
#include "platform/ui/Label.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/RadioButton.h"
#include "platform/ui/UiClasses.h"
#include "res/KlSearch.h"

namespace tv {

namespace {

// Names of the enum values, in the same order as TSearchDirection and TSearchOrigin, so index 0 is
// sdForward and soFromCursor.
const TEnumInfo kDirections{{"sdForward", "sdBackward"}};
const TEnumInfo kOrigins{{"soFromCursor", "soFromBeginning"}};

// Returns a bool only so it can initialise a function-local static in TfrmSearchDlg::StaticClass,
// which makes it run once, on the first call there.
bool RegisterClasses() {
    RegisterUiClasses();
    return true;
}

// Restores the controls of the data set however the search ends.
struct ControlsOff {
    TDataSet& ds;
    // Disabling in the constructor pairs with enabling in the destructor, so an exception thrown
    // while stepping through rows still re-enables the controls.
    explicit ControlsOff(TDataSet& d) : ds(d) { ds.DisableControls(); }
    ~ControlsOff() { ds.EnableControls(); }
};

}  // namespace

// Only three texts are published; FontSize, InactiveDataSet and Captions are set from code.
const TClassInfo& TKlUserIntl::StaticClass() {
    using T = TKlUserIntl;
    static const TClassInfo info =
        ClassBuilder<T>("TKlUserIntl", &TComponent::StaticClass())
            .Creatable()
            .Text("FontName", [](const T& o) { return o.FontName; }, [](T& o, const std::string& v) { o.FontName = v; })
            .Text("SearchedTextBlank", [](const T& o) { return o.SearchedTextBlank; },
                  [](T& o, const std::string& v) { o.SearchedTextBlank = v; })
            .Text("SearchedTextNotFound", [](const T& o) { return o.SearchedTextNotFound; },
                  [](T& o, const std::string& v) { o.SearchedTextNotFound = v; })
            .Build();
    return info;
}

// Throws, rather than answering false, when the data set is missing or closed, so callers can tell
// "no match" from "cannot search". CheckBrowseMode runs before the cursor moves.
bool SearchGridRows(TwwDBGrid& grid, const std::string& field, const std::string& text, bool fromBeginning,
                    bool backward, bool whole, bool caseSensitive) {
    TDataSet* ds = grid.DataSet();
    if (!ds || !ds->Active()) throw ESearchError("DataSource does not reference an active DataSet");
    ds->CheckBrowseMode();
    // The column among the shown fields; invisible fields are neither offered nor counted.
    TField* column = nullptr;
    // If several shown fields match the name without regard to case, the last one wins.
    for (int i = 0; i < grid.FieldCount(); ++i)
        if (TField* f = grid.Fields(i); f && SameText(f->FieldName(), field)) column = f;
    // An unknown field answers false before the cursor or the controls are touched.
    if (!column) return false;
    // The start row is saved before the guard so that every path without a match can return to it.
    const TBookmark start = ds->GetBookmark();
    ControlsOff off(*ds);
    // The wanted text and each cell go through the same fold: trailing blanks trimmed, decoded by
    // the grid, upper-cased unless caseSensitive. For example, "Pump " and "PUMP" both fold to
    // "PUMP".
    auto fold = [&](const std::string& s) {
        const QString q = grid.Decode(TrimRight(s));
        return caseSensitive ? q : q.toUpper();
    };
    const QString wanted = fold(text);
    // From the beginning lands on the first row, or the last when backward, and tests it. From the
    // cursor steps off the current row first, so a repeated Next does not stop on the same row
    // again.
    if (fromBeginning) backward ? ds->Last() : ds->First();
    else backward ? ds->Prior() : ds->Next();
    // Only a search from the cursor can run off the end before testing anything; in that case the
    // start row is restored.
    if (!fromBeginning && (backward ? ds->Bof() : ds->Eof())) {
        ds->GotoBookmark(start);
        return false;
    }
    for (;;) {
        const QString cell = fold(column->DisplayText());
        // For example, with text "pu" and cell "Pump", the contains test matches but the
        // whole-text test does not.
        if (whole ? cell == wanted : cell.contains(wanted)) return true;
        backward ? ds->Prior() : ds->Next();
        // Bof/Eof is checked after the step, so the last row in the search direction has already
        // been tested when the loop ends.
        if (backward ? ds->Bof() : ds->Eof()) break;
    }
    // No row matched, so the cursor goes back to the row it started on.
    ds->GotoBookmark(start);
    return false;
}

// --- the component ---

const TClassInfo& TklSearchDialog::StaticClass() {
    using T = TklSearchDialog;
    // SortByFieldName, LastText and the event handlers are not published, so they are set only
    // from code.
    static const TClassInfo info =
        ClassBuilder<T>("TklSearchDialog", &TComponent::StaticClass())
            .Creatable()
            .Text("Caption", [](const T& o) { return o.Caption; }, [](T& o, const std::string& v) { o.Caption = v; })
            .Object<TwwDBGrid>("SearchGrid", [](const T& o) { return o.SearchGrid; },
                               [](T& o, TwwDBGrid* g) {
                                   o.SearchGrid = g;
                                   // Asking for free notification lets Notification clear
                                   // SearchGrid when the grid is removed.
                                   if (g) g->FreeNotification(&o);
                               })
            .Bool("CaseSensitive", [](const T& o) { return o.CaseSensitive; }, &T::SetCaseSensitive)
            .Bool("WholeWordsOnly", [](const T& o) { return o.WholeWordsOnly; }, &T::SetWholeWordsOnly)
            .Enum("Direction", kDirections, [](const T& o) { return o.Direction; }, &T::SetDirection)
            .Enum("Origin", kOrigins, [](const T& o) { return o.Origin; }, &T::SetOrigin)
            .Bool("ShowMessages", [](const T& o) { return o.ShowMessages; }, &T::SetShowMessages)
            .Object<TKlUserIntl>("UserIntl", [](const T& o) { return o.UserIntl; },
                                 [](T& o, TKlUserIntl* u) { o.UserIntl = u; })
            // Reading it runs the window, so that a form reaches it by name alone.
            .Bool("Execute", [](const T& o) { return const_cast<T&>(o).Execute(); }, nullptr)
            .Build();
    return info;
}

TklSearchDialog::TklSearchDialog(TComponent* owner) : TComponent(owner) {}

// The base class is notified first; then any reference to the component being removed is cleared.
void TklSearchDialog::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == SearchGrid) SearchGrid = nullptr;
    if (operation == TOperation::opRemove && component == UserIntl) UserIntl = nullptr;
}

// The message comes from UserIntl when one is attached, else from the built-in text.
void TklSearchDialog::CheckDataSet() const {
    if (!SearchGrid || !SearchGrid->DataSet() || !SearchGrid->DataSet()->Active())
        throw ESearchError(UserIntl ? UserIntl->InactiveDataSet : "DataSource does not reference an active DataSet");
}

// Each call builds a new window and frees it after ShowModal. Only LastText carries the typed text
// from one call to the next.
bool TklSearchDialog::Execute() {
    CheckDataSet();
    auto* f = Construct<TfrmSearchDlg>(nullptr);
    // The back-pointer lets the window's handlers read the options, fire the events and call
    // CheckDataSet.
    f->Search = this;
    f->cbbText->SetText(LastText);
    f->SetCaption(Caption);
    f->chkCase->SetChecked(CaseSensitive);
    f->chkWholeWords->SetChecked(WholeWordsOnly);
    (Direction == sdForward ? f->rbForward : f->rbBackward)->SetChecked(true);
    (Origin == soFromCursor ? f->rbCursor : f->rbBeginning)->SetChecked(true);
    // Fields are gathered as pairs so that sorting keeps each name with its label, and FieldNames
    // stays in step with the items of cbbFields.
    std::vector<std::pair<std::string, std::string>> fields;  // label, name
    for (int i = 0; i < SearchGrid->FieldCount(); ++i)
        if (TField* field = SearchGrid->Fields(i)) fields.push_back({field->DisplayLabel(), field->FieldName()});
    // Sorts by display label; stable_sort keeps grid order among equal labels.
    if (SortByFieldName)
        std::stable_sort(fields.begin(), fields.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (const auto& [label, name] : fields) {
        f->cbbFields->Items()->Add(label);
        f->FieldNames.push_back(name);
    }
    // The first item is the default; the grid's selected field overrides it below.
    if (!fields.empty()) f->cbbFields->SetItemIndex(0);
    // The grid's own column is the one searched unless the user picks another.
    if (TField* sel = SearchGrid->SelectedField())
        for (std::size_t i = 0; i < f->FieldNames.size(); ++i)
            if (f->FieldNames[i] == sel->FieldName()) f->cbbFields->SetItemIndex(static_cast<int>(i));
    // Captions go to components found by name; names that are missing or not TControl are skipped.
    if (UserIntl) {
        for (const auto& [name, caption] : UserIntl->Captions)
            if (auto* c = dynamic_cast<TControl*>(f->FindComponent(name))) c->SetCaption(caption);
    }
    // OnInitDialog runs after every default is set, so it can override any of them.
    if (OnInitDialog) OnInitDialog(*f);
    f->SetActiveControl(f->cbbText);
    const int result = f->ShowModal();
    // Read before Free whatever the modal result, so the text is kept even when the window is
    // cancelled.
    LastText = f->cbbText->Text();
    Free(f);
    // Only mrOk gives true; Escape sets mrCancel.
    return result == mrOk;
}

// --- the window ---

const TClassInfo& TfrmSearchDlg::StaticClass() {
    // The static initialiser runs RegisterClasses once, before the window's class is first built.
    static const bool registered = RegisterClasses();
    (void)registered;
    using T = TfrmSearchDlg;
    // Binds the resource's named components and handlers to these members and methods by name.
    static const TClassInfo info = ClassBuilder<T>("TfrmSearchDlg", &TForm::StaticClass())
                                       .Creatable()
                                       .Resource(res::KlSearch)
                                       .Field("lblSearchText", &T::lblSearchText)
                                       .Field("cbbText", &T::cbbText)
                                       .Field("cbbFields", &T::cbbFields)
                                       .Field("grpFields", &T::grpFields)
                                       .Field("grpOptions", &T::grpOptions)
                                       .Field("grpDirection", &T::grpDirection)
                                       .Field("grpOrigin", &T::grpOrigin)
                                       .Field("chkCase", &T::chkCase)
                                       .Field("chkWholeWords", &T::chkWholeWords)
                                       .Field("rbForward", &T::rbForward)
                                       .Field("rbBackward", &T::rbBackward)
                                       .Field("rbCursor", &T::rbCursor)
                                       .Field("rbBeginning", &T::rbBeginning)
                                       .Field("btnNext", &T::btnNext)
                                       .Field("btnClose", &T::btnClose)
                                       .Method("btnNextClick", &T::btnNextClick)
                                       .Method("cbbFieldsChange", &T::cbbFieldsChange)
                                       .Method("FormKeyDown", &T::FormKeyDown)
                                       .Build();
    return info;
}

TfrmSearchDlg::TfrmSearchDlg(TComponent* owner) : TForm(owner) {}

// Gives an empty string when nothing is chosen or the index lies outside FieldNames.
std::string TfrmSearchDlg::SelectedField() const {
    const int at = cbbFields->ItemIndex();
    return at >= 0 && at < static_cast<int>(FieldNames.size()) ? FieldNames[static_cast<std::size_t>(at)] : std::string();
}

void TfrmSearchDlg::cbbFieldsChange(TObject*) {
    if (Search && Search->OnSelectField) Search->OnSelectField(*this, SelectedField(), cbbFields->Text());
}

// Only keys with no modifier are handled. Zeroing the key stops further handling. Return runs a
// search and leaves the window open.
void TfrmSearchDlg::FormKeyDown(TObject*, Word& key, TShiftState shift) {
    if (shift != TShiftState{}) return;
    if (key == VK_ESCAPE) {
        key = 0;
        SetModalResult(mrCancel);
    } else if (key == VK_RETURN) {
        key = 0;
        btnNextClick(this);
    }
}

// BeforeSearch can abandon the search before any input is read.
void TfrmSearchDlg::btnNextClick(TObject*) {
    if (!Search) return;
    if (Search->BeforeSearch && !Search->BeforeSearch(*this)) return;
    const std::string text = cbbText->Text();
    // Without UserIntl, a local TKlUserIntl with its default texts supplies the messages.
    TKlUserIntl defaults(nullptr);
    const TKlUserIntl& texts = Search->UserIntl ? *Search->UserIntl : defaults;
    auto box = [&](const std::string& message, TMsgDlgType type) {
        MessageDialogRequest r;
        r.text = message;
        r.type = type;
        r.caption = Caption();
        ModalService().MessageDialog(r);
    };
    // A blank text is rejected only when ShowMessages is set; otherwise the search goes on with
    // the empty text.
    if (Search->ShowMessages && text.empty()) {
        box(texts.SearchedTextBlank, mtError);
        cbbText->SetFocus();
        return;
    }
    // Checked again because the data set can change while the window is open.
    Search->CheckDataSet();
    // Stored before searching, so the text is kept even if the search throws.
    Search->LastText = text;
    const std::string field = SelectedField();
    const bool backward = rbBackward->Checked(), whole = chkWholeWords->Checked(), cs = chkCase->Checked();
    // A search from the beginning runs once and switches the origin to the cursor for the next
    // press. If it finds a row, it returns without AfterSearch or a message. If it finds none, the
    // search runs again from the restored cursor.
    if (rbBeginning->Checked()) {
        const bool found = SearchGridRows(*Search->SearchGrid, field, text, true, backward, whole, cs);
        rbBeginning->SetChecked(false);
        rbCursor->SetChecked(true);
        if (found) return;
    }
    const bool found = SearchGridRows(*Search->SearchGrid, field, text, false, backward, whole, cs);
    if (Search->AfterSearch) Search->AfterSearch(*this, found);
    // Format puts the text into SearchedTextNotFound's %s, e.g. "pump" gives Search string "pump"
    // not found.
    if (!found && Search->ShowMessages) box(Format(texts.SearchedTextNotFound, {text}), mtInformation);
}

}  // namespace tv
