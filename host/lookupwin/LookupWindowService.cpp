/*
 * Serves the look-up calls of automation clients by opening one modal dialog per call and turning
 * its result into a Variant answer. Each call first checks the request against the context's user
 * and company, builds the dialog inside a Dialog holder that frees it on every exit, and fetches
 * data through automation objects held in the context. F2GetData sends each filter to the
 * look-up's "F2Data" and trims the chosen rows to the asked-for columns. Phrases travel as XML
 * through the counter's "GETCOUNTER", converted between the data code page and UTF-8 on the way in
 * and out.
 */
#include "LookupWindowService.h"

#include <pugixml.hpp>

#include <memory>
#include <sstream>

#include "CalculatorCF.h"
#include "CharactersCF.h"
#include "InputDayCF.h"
#include "LookupWinCF.h"
#include "PhraseCF.h"
#include "platform/automation/AutoObject.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"

namespace tv {

namespace {

const std::string kEveryProgram(20, '*');

std::string Text(const Variant& v) { return v.IsBlank() || v.IsArray() || v.IsObject() ? std::string() : VarToStr(v); }

// A scalar stands in for a one-element array: index 0 returns the value itself and any other index
// returns unassigned. Arrays are read from their own low bound, so with bounds 1..3 index 0 reads
// element 1, and index 3 is past element 3 and returns unassigned.
Variant At(const Variant& array, int i) {
    if (!array.IsArray()) return i == 0 ? array : Variant();
    const int at = array.LowBound(1) + i;
    return at <= array.HighBound(1) ? array[at] : Variant();
}

// Blank values, and values that cannot convert to a boolean, count as false, so a malformed
// request field never aborts the call.
bool Flag(const Variant& v) {
    try {
        return !v.IsBlank() && v.AsBoolean();
    } catch (const std::exception&) {
        return false;
    }
}

// Accepts the window handle as a number or as text. Text that does not parse gives 0.
std::uintptr_t Handle(const Variant& v) {
    std::int64_t h = 0;
    if (v.IsOrdinal() || v.IsFloat()) h = v.AsInt64();
    else if (!TryStrToInt64(Trim(Text(v)), h)) h = 0;
    return static_cast<std::uintptr_t>(h);
}

// Frees the dialog however the call ends.
template <class T>
struct Dialog {
    // Holding the form in this guard frees it even when Open or the modal loop throws. Copying is
    // deleted because two guards would free the same form twice.
    Dialog() : form(Construct<T>(nullptr)) {}
    ~Dialog() { Free(form); }
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;
    T* operator->() const { return form; }
    T* form;
};

// Builds an array of arrays, one inner array per chosen row.
Variant RowsAnswer(const std::vector<std::vector<Variant>>& rows) {
    std::vector<Variant> out;
    for (const auto& r : rows) out.push_back(Variant::ArrayOf(r));
    return Variant::ArrayOf(out);
}

class TLookupWindowService : public TAutoObject {
public:
    // The last AddMethod argument is each method's argument count: F2GetData and ShowInputDay take
    // the whole request as one argument.
    explicit TLookupWindowService(TLookupWindowContext c) : TAutoObject("LookupWindow"), c_(std::move(c)) {
        AddMethod("F2GetData", [this](Args& a) { return F2GetData(a[0]); }, 1);
        AddMethod("ShowInputDay", [this](Args& a) { return ShowInputDay(a[0]); }, 1);
        AddMethod("GetPhrase2", [this](Args& a) { return GetPhrase2(a); }, 4);
        AddMethod("ShowCharaters", [this](Args& a) { return ShowCharaters(a); }, 5);
        AddMethod("GetCalcValue", [this](Args& a) { return GetCalcValue(a); }, 2);
    }

private:
    // An empty company or user passes unchecked. Company is compared case-insensitively with
    // SameText, while user must match exactly.
    void RequireSelf(const std::string& user, const std::string& company) const {
        if (!company.empty() && !SameText(company, c_.company))
            throw Exception("This look-up service serves company " + c_.company + ", not " + company);
        if (!user.empty() && user != c_.user)
            throw Exception("This look-up service serves user " + c_.user + ", not " + user);
    }

    // The returned function outlives this call: the window calls it again each time the filter
    // changes.
    TfrmLookupWin::Fetch Fetcher(const Variant& table, const Variant& kind, const Variant& params,
                                 const std::string& database) const {
        const Variant lookup = c_.lookup;
        // The filter travels as a value of its own; the server binds it.
        return [lookup, table, kind, params, database](const std::string& filter) {
            return lookup.Call("F2Data", {table, kind, params, Variant(filter), Variant(database)});
        };
    }

    Variant F2GetData(const Variant& r) {
        RequireSelf(Text(At(r, 18)), Text(At(r, 5)));
        // An empty database field falls back to the service's own database.
        const std::string database = Text(At(r, 6)).empty() ? c_.database : Text(At(r, 6));
        const std::string current = Text(At(r, 4));
        const bool several = Flag(At(r, 3)), filterByText = Flag(At(r, 9));
        const std::string answerColumns = Text(At(r, 11)), findColumn = Text(At(r, 12)), name = Text(At(r, 13));

        Dialog<TfrmLookupWin> win;
        if (!name.empty()) win->SetCaption(win->Caption() + " - " + win->ToScreen(name));
        const auto fetch = Fetcher(At(r, 0), At(r, 1), At(r, 2), database);
        // The column to look for the field's text in is known only once the columns are.
        win->Open(fetch, filterByText ? current : std::string(), several);
        // Only a failed first query with no rows is an error. An empty but successful answer still
        // opens an empty window.
        if (win->RowCount() == 0 && !win->LastError().empty()) throw Exception(win->LastError());
        int find = 0;
        // The loop does not stop at the first match, so if several columns match the name, the
        // last one is used.
        if (!findColumn.empty())
            for (std::size_t i = 0; i < win->Columns().size(); ++i)
                if (SameText(win->Columns()[i], findColumn)) find = static_cast<int>(i);
        win->SelectValue(find, current);
        if (Text(At(r, 14)) == "Y") win->SetNote(win->LangText("sLimited", "(仅列出有权使用的资料)"));
        if (win->ShowModalOver(Handle(At(r, 7))) != mrOk) return Variant();
        std::vector<std::vector<Variant>> rows = win->ChosenRows();
        if (rows.empty()) return Variant();
        // Only the asked-for columns, in the asked order; names the look-up lacks are skipped.
        std::vector<std::size_t> pick;
        // Columns are picked in the requested order and may repeat. With answerColumns "CODE,
        // NAME" and columns [NAME, CODE, X], pick is [1, 0]. If no name matches, pick stays empty
        // and whole rows are answered.
        for (const std::string& n : SplitString(answerColumns, ','))
            for (std::size_t i = 0; i < win->Columns().size(); ++i)
                if (!Trim(n).empty() && SameText(win->Columns()[i], Trim(n))) pick.push_back(i);
        if (!pick.empty())
            for (auto& row : rows) {
                std::vector<Variant> cut;
                // A row shorter than a picked index gets unassigned in that place instead of
                // failing.
                for (std::size_t i : pick) cut.push_back(i < row.size() ? row[i] : Variant());
                row = std::move(cut);
            }
        return RowsAnswer(rows);
    }

    Variant ShowInputDay(const Variant& a) {
        Dialog<TfrmInputDay> win;
        win->Open(Trim(Text(At(a, 1))), Flag(At(a, 0)));
        // Cancelling answers an empty string, not unassigned.
        if (win->ShowModal() != mrOk) return Variant(std::string());
        return Variant(win->ChosenDate());
    }

    // --- common phrases ---

    Variant Counter(const char* procedure, const Variant& params) const {
        // Every counter call carries the company and database as a third, fixed array after the
        // procedure's own parameters.
        return c_.counter.Call("GETCOUNTER", {Variant(procedure), params,
                                              Variant::ArrayOf({Variant(c_.company), Variant(c_.database)})});
    }

    std::vector<std::string> LoadPhrases() const {
        const std::string xml = Text(Counter("GetUserDefine", Variant::ArrayOf({Variant(c_.company), Variant(c_.user),
                                                                                Variant(kEveryProgram), Variant(kPhraseSetting)})));
        std::vector<std::string> out;
        pugi::xml_document doc;
        // An empty answer or XML that does not parse yields no phrases rather than an error. The
        // text is converted to UTF-8 first because pugixml parses UTF-8 here.
        if (xml.empty() || !doc.load_string(ToUtf8(xml, c_.dataCodePage).c_str())) return out;
        for (pugi::xml_node p : doc.child(kPhraseSetting).children("P")) {
            const std::string text = FromUtf8(p.text().get(), c_.dataCodePage);
            // Empty P elements are dropped.
            if (!text.empty()) out.push_back(text);
        }
        return out;
    }

    void SavePhrases(const std::vector<std::string>& phrases) const {
        pugi::xml_document doc;
        pugi::xml_node root = doc.append_child(kPhraseSetting);
        for (const auto& p : phrases) root.append_child("P").text().set(ToUtf8(p, c_.dataCodePage).c_str());
        std::ostringstream xml;
        // format_raw writes the XML without indentation or line breaks.
        doc.document_element().print(xml, "", pugi::format_raw);
        Counter("SetUserDefine", Variant::ArrayOf({Variant(c_.company), Variant(c_.user), Variant(kEveryProgram),
                                                   Variant("."), Variant(FromUtf8(xml.str(), c_.dataCodePage))}));
    }

    Variant GetPhrase2(Args& a) {
        RequireSelf(Text(a[0]), Text(a[1]));
        Dialog<TfrmPhrase> win;
        std::vector<std::string> shown;
        for (const auto& p : LoadPhrases()) shown.push_back(win->ToScreen(p));
        // The save callback runs while the dialog is open, so it can use the form's FromScreen to
        // turn the screen texts back into the data code page before saving.
        THostDialog* dialog = win.form;
        win->Open(shown, win->ToScreen(Text(a[3])), [this, dialog](const std::vector<std::string>& list) {
            std::vector<std::string> data;
            for (const auto& p : list) data.push_back(dialog->FromScreen(p));
            SavePhrases(data);
        });
        if (win->ShowModalOver(Handle(a[2])) != mrOk) return Variant(-1);
        // The fourth argument is an in-out parameter: it receives the chosen phrase, and the
        // return value only tells OK (1) from cancel (-1).
        a[3] = Variant(win->FromScreen(win->Chosen()));
        return Variant(1);
    }

    Variant ShowCharaters(Args& a) {
        RequireSelf(Text(a[0]), Text(a[1]));
        Dialog<TfrmCharacters> win;
        // Uses the fixed characteristics look-up with no parameters and no starting filter, so
        // every row is listed.
        win->Open(Fetcher(Variant(kCharacteristicsTable), Variant(kCharacteristicsKind), Variant(), c_.database),
                  std::string(), false);
        if (win->RowCount() == 0 && !win->LastError().empty()) throw Exception(win->LastError());
        win->SelectValue(0, Text(a[2]));
        if (win->ShowModalOver(Handle(a[4])) != mrOk) return Variant();
        const auto rows = win->ChosenRows();
        // Only the first chosen row is answered, as a flat array.
        return rows.empty() ? Variant() : Variant::ArrayOf(rows.front());
    }

    // a[0] is the text the calculator starts with.
    Variant GetCalcValue(Args& a) {
        Dialog<TfrmCalculator> win;
        win->Open(Text(a[0]));
        if (win->ShowModalOver(Handle(a[1])) != mrOk) return Variant(std::string());
        return Variant(win->Answer());
    }

    TLookupWindowContext c_;
};

}  // namespace

// The service is shared-owned, so it lives as long as any automation reference to it.
DispatchPtr CreateLookupWindowService(TLookupWindowContext context) {
    return std::make_shared<TLookupWindowService>(std::move(context));
}

}  // namespace tv
