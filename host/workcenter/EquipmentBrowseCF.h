#pragma once
// TfrmEquipmentBrowse: the equipment master as the shell's browse-only program "EQTI01", the
// target of the document windows' equipment links. The condition a link hands over (the
// parameter [program, condition], or a text) selects the rows; the server reads it as it reads
// any client query (read-only, the company's tables), so a link cannot change data.
//
//   RegisterWorkRunner("EQTI01", [&](TWorkRequest& r) { return RunEquipmentBrowse(r, counter, database); });

#include <string>

#include "ShellForm.h"
#include "WorkRunners.h"

namespace tv {

class TButton;
class TListView;
class TPanel;

class TfrmEquipmentBrowse : public TShellForm {
public:
    explicit TfrmEquipmentBrowse(TComponent* owner) : TShellForm(owner) {}
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TListView* lvEquipment = nullptr;
    TPanel* pnlButtons = nullptr;
    TButton* btnClose = nullptr;

    // rows: [code, name, model, workshop] each, as the server answers them.
    void ShowRows(const Variant& rows);
    int RowCount() const;
    std::string Cell(int row, int column) const;

    void btnCloseClick(TObject* sender);
    void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
    void FormClose(TObject* sender, TCloseAction& action);
};

// The condition of a program parameter: element 1 of [program, condition], or the text itself.
std::string EquipmentCondition(const Variant& parameter);
// Reads the rows through the counter's "SimpleSQL" and shows the window (freed when closed);
// with a condition its caption ends in " - " and the condition.
// Raises what the server raises for a condition it refuses.
TfrmEquipmentBrowse* OpenEquipmentBrowse(const Variant& counter, const std::string& company,
                                         const std::string& database, const Variant& parameter);
// The work runner: 0 shown, -7 when the rows cannot be read (the reason is logged).
int RunEquipmentBrowse(TWorkRequest& request, const Variant& counter, const std::string& database);

}  // namespace tv
