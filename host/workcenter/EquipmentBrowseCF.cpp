/*
 * Shows the equipment master as a read-only list window that the shell's work runner opens.
 * RunEquipmentBrowse passes the request's company and parameter to OpenEquipmentBrowse. That
 * function turns the parameter into an optional WHERE condition through EquipmentCondition, reads
 * the rows from the counter object, then builds a window that fills its list through ShowRows and
 * shows itself. The window frees itself when closed. RowCount and Cell read back what the list
 * currently holds.
 */
#include "EquipmentBrowseCF.h"

#include <QTreeWidget>

#include "language/CodeConverter.h"
#include "platform/component/ClassBuilder.h"
#include "platform/text/Strings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Input.h"
#include "platform/ui/ListView.h"
#include "platform/ui/Panel.h"
#include "res/EquipmentBrowseCF.h"
#include "runtime/LibSys.h"

namespace tv {

const TClassInfo& TfrmEquipmentBrowse::StaticClass() {
    using T = TfrmEquipmentBrowse;
    // Built once, on the first call. The field and method names must match the component and
    // handler names in the resource, because these names bind the controls to the members and the
    // events to the handlers.
    static const TClassInfo info = ClassBuilder<T>("TfrmEquipmentBrowse", &TShellForm::StaticClass())
                                       .Creatable()
                                       .Resource(res::EquipmentBrowseCF)
                                       .Field("lvEquipment", &T::lvEquipment)
                                       .Field("pnlButtons", &T::pnlButtons)
                                       .Field("btnClose", &T::btnClose)
                                       .Method("btnCloseClick", &T::btnCloseClick)
                                       .Method("FormKeyDown", &T::FormKeyDown)
                                       .Method("FormClose", &T::FormClose)
                                       .Build();
    return info;
}

void TfrmEquipmentBrowse::ShowRows(const Variant& rows) {
    lvEquipment->Items()->Clear();
    if (!rows.IsArray()) return;
    // Rows that are not arrays are skipped. Each remaining row becomes one list item, with column
    // 0 as the caption and columns 1 to 3 as sub-items.
    for (int r = rows.LowBound(1); r <= rows.HighBound(1); ++r) {
        const Variant& row = rows[r];
        if (!row.IsArray()) continue;
        auto text = [&](int c) {
            const int at = row.LowBound(1) + c;
            // A column past the row's end yields an empty Variant. A two-column row therefore
            // still gets four cells, and the last two are blank.
            const Variant v = at <= row.HighBound(1) ? row[at] : Variant();
            // When KlConverter is set, each value goes through its FromDatabase before becoming
            // text; otherwise the raw value is converted.
            return KlConverter ? VarToStr(KlConverter->FromDatabase(v)) : VarToStr(v);
        };
        auto* item = static_cast<TListItem*>(lvEquipment->Items()->Add());
        item->SetCaption(text(0));
        for (int c = 1; c < 4; ++c) item->SubItems()->Add(text(c));
    }
    // Selecting the first item and focusing the list lets the keyboard work at once. An empty
    // answer leaves nothing selected.
    if (QTreeWidget* tree = lvEquipment->Tree(); tree && tree->topLevelItemCount() > 0)
        tree->setCurrentItem(tree->topLevelItem(0));
    SetActiveControl(lvEquipment);
}

int TfrmEquipmentBrowse::RowCount() const {
    QTreeWidget* tree = lvEquipment ? lvEquipment->Tree() : nullptr;
    return tree ? tree->topLevelItemCount() : 0;
}

std::string TfrmEquipmentBrowse::Cell(int row, int column) const {
    QTreeWidget* tree = lvEquipment ? lvEquipment->Tree() : nullptr;
    // A missing list, a negative row or a row past the end gives an empty string instead of
    // touching the tree.
    if (!tree || row < 0 || row >= tree->topLevelItemCount()) return {};
    return tree->topLevelItem(row)->text(column).toStdString();
}

void TfrmEquipmentBrowse::btnCloseClick(TObject*) { Close(); }

void TfrmEquipmentBrowse::FormKeyDown(TObject*, Word& key, TShiftState) {
    if (key == VK_ESCAPE) {
        key = 0;
        Close();
    }
}

// caFree makes closing destroy the window, so the pointer returned by OpenEquipmentBrowse must not
// be used after the user closes it.
void TfrmEquipmentBrowse::FormClose(TObject*, TCloseAction& action) { action = caFree; }

std::string EquipmentCondition(const Variant& parameter) {
    if (parameter.IsArray()) {
        // For [program, condition], the second element is taken. A one-element array yields an
        // empty condition, which means no filter.
        const int at = parameter.LowBound(1) + 1;
        return at <= parameter.HighBound(1) ? Trim(VarToStr(parameter[at])) : std::string();
    }
    return parameter.IsEmpty() || parameter.IsNull() ? std::string() : Trim(VarToStr(parameter));
}

TfrmEquipmentBrowse* OpenEquipmentBrowse(const Variant& counter, const std::string& company, const std::string& database,
                                         const Variant& parameter) {
    const std::string condition = EquipmentCondition(parameter);
    // The condition is wrapped in parentheses so that an OR inside it stays one group ahead of
    // ORDER BY. With no condition, every row of EQTMJ is read, ordered by MJ002.
    const std::string sql = "SELECT MJ002,MJ003,MJ004,MJ010 FROM EQTMJ" +
                            (condition.empty() ? std::string() : " WHERE (" + condition + ")") + " ORDER BY MJ002";
    // The read comes before the window is constructed, so a condition the server refuses throws
    // before any window exists.
    const Variant rows = counter.Call(
        "GETCOUNTER", {Variant("SimpleSQL"), VarArrayOf({sql, "MJ002,MJ003,MJ004,MJ010", database, "N"}),
                       VarArrayOf({company, database})});
    auto* window = Construct<TfrmEquipmentBrowse>(nullptr);
    // Opened for a record elsewhere, the window says which rows it holds.
    if (!condition.empty()) window->SetCaption(window->Caption() + " - " + window->ToDisplay(condition));
    window->ShowRows(rows);
    window->Show();
    return window;
}

int RunEquipmentBrowse(TWorkRequest& request, const Variant& counter, const std::string& database) {
    try {
        OpenEquipmentBrowse(counter, request.company, database, request.parameter);
        return 0;
    } catch (const std::exception& e) {
        // Only std::exception failures are logged under the program code and turned into -7; other
        // exceptions pass through.
        WriteAlertLog("EQTI01", e.what(), "D");
        return -7;
    }
}

}  // namespace tv
