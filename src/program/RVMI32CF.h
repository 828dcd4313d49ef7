#pragma once
// TfrmRVMI32: the running-volume program's document window over TdmRVMI32. The master/detail
// window with the program's header page (document type, number, date, entered-by, remark, the
// approval and e-sign fields), its body grid of one line per piece of equipment, the look-ups
// behind F2, F3 and F4, and its own check before an approval is given or cancelled. Controls
// are bound to the module's data sources by the resource.
//
//   auto* form = Construct<TfrmRVMI32>(nullptr);   // creates broker and TdmRVMI32
//   form->Initialize(VarArrayOf({"admin", "DEMO", "DEMO", 0, ""}));
//   form->CanChangeApproval(3);                    // false, with the message, when a line fails

#include <string>
#include <vector>

#include "forms/DoubleCF.h"

namespace tv {

class TDBText;
class TKlBtnDBEdit;
class TKlDBComboBox;
class TKlDBEdit;
class TMemo;
class TdmRVMI32;
class TwwDBComboBox;

class TfrmRVMI32 : public TfrmDouble {
public:
    explicit TfrmRVMI32(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }
    const TClassInfo* DataModuleClass() const override;
    TdmRVMI32* Module() const;

    // Components.
    TKlBtnDBEdit *edTK001 = nullptr, *edTK003 = nullptr, *edTK009 = nullptr, *edTK010 = nullptr;
    TKlDBEdit *edTK002 = nullptr, *edTK005 = nullptr, *edTK006 = nullptr, *edTK007 = nullptr, *edTK011 = nullptr;
    TKlDBComboBox* cboTK008 = nullptr;
    TDBText *txtTK001C = nullptr, *txtTK005C = nullptr, *txtTK010C = nullptr;
    TwwDBComboBox *cboTK004G = nullptr, *cboTK008G = nullptr;
    TMemo* mo1 = nullptr;
    TKlBtnDBEdit *cboTL004G = nullptr, *cboTL007C1G = nullptr, *cboTL012G = nullptr, *cboTL013G = nullptr,
                 *cboTL021G = nullptr, *cboTL027G = nullptr;

    // The target fields of the three preceding-document look-ups.
    static constexpr const char* kPrecedingFields = "TL021,TL022,TL023,TL024,TL025,TL026";

    // The framework's slots.
    void LoadClientSettings() override;
    void PrepareFields() override;
    void AfterConvert() override;
    void DoF2Key(Word& key, TControl* control) override;
    void DoF3Key(Word& key, TControl* control) override;
    void DoF4Key(Word& key, TControl* control) override;
    bool DoAdd(bool prepare) override;
    bool DoEdit() override;
    // 3 approve: no line's equipment may have another unapproved reading; 2 cancel approval:
    // every line's cumulative volume must still be its equipment's, and no approved maintenance
    // may follow the approval. The body stays on the line that fails.
    bool CanChangeApproval(int kind) override;

    // The meter history chart (host program "EQTR12") of the current line's equipment, for the
    // year up to the line's cut-off; nothing on a line without equipment. Ctrl+G.
    void miMeterHistoryClick(TObject* sender);
    TMenuItem* miMeterHistory = nullptr;
    // The meter change of the current line (rollover or replacement) through its dialog, while
    // adding or editing a line with equipment. Ctrl+K.
    void miMeterChangeClick(TObject* sender);
    TMenuItem* miMeterChange = nullptr;
    bool BuildMeterHistoryRequest(Variant& work, Variant& request);

    // IFormLink: the grid's combos list the items of the form's combo of that name.
    bool GridComboItems(const std::string& name, std::vector<std::string>& items) const override;

    // The custom-dialog button of a body look-up: F2 on its field while the header is edited.
    void BodyCustomDlg(TObject* sender);

private:
    // The body field that F2/F3/F4 on control work on: the grid's selected one for the grid, a
    // control inside it or one bound to the lines; nullptr otherwise.
    TField* BodyFieldOf(TControl* control) const;
    // Puts the lines in edit state (a new line when there is none) for a look-up's writing.
    void EditBody();
    void BodyLookup(Word& key, TField& field, Word functionKey);
    void HeaderLookup(Word& key, TControl* control);
    // TL007C2 takes input only while the current line has a cut-off date.
    void UpdateCutOffTimeAccess();
};

}  // namespace tv
