/*
 * Runs program "EQTR12". It checks the code, takes the request from the parameter or the mode
 * array, and fills in any missing dates. It then builds a query closure over the counter service
 * and starts the reading before the window is constructed. The window is shown modally over the
 * caller's window and freed on every path.
 */
#include "MeterHistoryProgram.h"

#include <QDate>
#include <QWidget>
#include <optional>

#include "MeterHistoryCF.h"
#include "MeterHistoryLoad.h"
#include "platform/text/Strings.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Application.h"

namespace tv {

namespace {

Variant At(const Variant& array, int i) {
    if (!array.IsArray()) return Variant();
    // `i` counts from the array's low bound. For bounds 1..3, i = 2 gives element 3; past the high
    // bound, or on a non-array, the answer is an empty Variant.
    const int at = array.LowBound(1) + i;
    return at <= array.HighBound(1) ? array[at] : Variant();
}

std::string Text(const Variant& v) { return v.IsBlank() || v.IsArray() || v.IsObject() ? std::string() : VarToStr(v); }

}  // namespace

int RunMeterHistoryProgram(const std::string& code, const TMeterHistoryContext& context, const Variant& parameter,
                           const Variant& modes) {
    // The code is trimmed and compared without case; for any other code the program returns before
    // the application is created.
    if (!SameText(Trim(code), "EQTR12")) return -1;
    EnsureApplication();
    Variant request = parameter;
    if (modes.IsArray() && Text(At(modes, 0)) == "6") request = At(modes, 2);
    const std::string equipment = TrimRight(Text(At(request, 0)));
    std::string from = Trim(Text(At(request, 1))), to = Trim(Text(At(request, 2)));
    const QDate today = QDate::currentDate();
    // For example, today 2024-12-31 gives to "20241231" and from "20240101" (one year back plus a
    // day). The dates are not checked here; the load checks them.
    if (to.empty()) to = today.toString("yyyyMMdd").toStdString();
    if (from.empty()) from = today.addYears(-1).addDays(1).toString("yyyyMMdd").toStdString();

    const Variant counter = context.counter;
    const std::string company = context.company, database = context.database;
    const TMeterHistoryQuery query = [counter, company, database](const std::string& sql, const std::string& columns) {
        return counter.Call("GETCOUNTER", {Variant("SimpleSQL"),
                                           Variant::ArrayOf({Variant(sql), Variant(columns), Variant(database), Variant("N")}),
                                           Variant::ArrayOf({Variant(company), Variant(database)})});
    };
    // The readings are read while the window is made.
    std::optional<TMeterHistoryLoad> load;
    // Only a named equipment starts a reading; without one, the window opens with the dates filled
    // in and the cursor on the equipment.
    if (!equipment.empty()) load.emplace(query, equipment, from, to);
    auto* win = Construct<TfrmMeterHistory>(nullptr);
    try {
        win->Query = query;
        if (!load) {
            win->edFrom->SetText(from);
            win->edTo->SetText(to);
            win->SetActiveControl(win->edEquipment);
        } else {
            // `load` is declared outside the try, so it outlives ShowModalOver, as OpenWhenShown
            // requires.
            win->OpenWhenShown(*load);
        }
        win->ShowModalOver(context.parent);
    } catch (...) {
        // The window is freed before the exception goes on to the caller.
        Free(win);
        throw;
    }
    Free(win);
    return 0;
}

}  // namespace tv
