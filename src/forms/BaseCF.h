#pragma once
// TfrmBase: the browse-and-maintain layer of the document forms over cdsMain of the form's data
// module. It owns the main menu, the tool bar and the status bar every document program shows,
// the form mode (browse, edit, add) and which command is enabled in which mode for which user,
// record navigation, required fields, fields hidden or locked by rights, the user's input
// options, quick locate, grid views and the document of an item. The commands are virtual
// operations that the single-table and master/detail forms complete.
//
//   form->DoAdd(true);                 // Add mode, a new record appended
//   form->DoCancel(true);              // asks "000004" when something was typed
//   form->RunQuery(*dm->cdsMain, "EQTTK.TK001='R501'", "TK001,TK002");
//
// A field spec names fields of the module's data sets: "cdsMain:TK003,TK010;cdsBody1:TL004".

#include <functional>
#include <memory>
#include <string>

#include "data/BaseCD.h"
#include "forms/RadicalCF.h"

namespace tv {

class TMainMenu;
class TMenuItem;
class TMT_Doc;
class TStatusBar;
class TToolBar;
class TToolButton;
class TQBEForm;

// The union of two field specs by data set (names compared without case, each field once, in
// first-seen order; items with an empty part dropped), as RequiredFields keeps them.
std::string MergeFieldSpecs(const std::string& current, const std::string& added);
// The field list of a data set in a spec ("" when it has none).
std::string FieldSpecFields(const std::string& spec, const std::string& dataSetName);
// The option of a "GetUserDefine" answer: true/false when the document element has a child
// named key ("True" exactly is on), defaultValue otherwise or for a text that is no XML.
bool UserOptionFromXml(const std::string& xml, const std::string& key, bool defaultValue);

class TfrmBase : public TfrmRadical {
public:
    explicit TfrmBase(TComponent* owner);
    ~TfrmBase() override;
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    // Components.
    TMainMenu* MainMenu1 = nullptr;
    TMenuItem *MenuItem1 = nullptr, *miAdd = nullptr, *miQuery = nullptr, *miEdit = nullptr, *miDelete = nullptr,
              *miViewItem = nullptr, *miFirst = nullptr, *miPrior = nullptr, *miNext = nullptr, *miLast = nullptr,
              *NG = nullptr, *MenuItem11 = nullptr, *miToolBar = nullptr, *miManager = nullptr, *mnSearch = nullptr,
              *MenuItem16 = nullptr, *miExit = nullptr;
    TToolBar* ToolBar1 = nullptr;
    TToolButton *btnAdd = nullptr, *btnQuery = nullptr, *btnEdit = nullptr, *btnDelete = nullptr, *btnPrint = nullptr,
                *btnFirst = nullptr, *btnPrior = nullptr, *btnNext = nullptr, *btnLast = nullptr,
                *btnReFresh = nullptr;
    TStatusBar* Status = nullptr;

    // Fields.
    bool CanAdd = false, CanQuery = false, CanEdit = false, CanDelete = false, CanConfirm = false,
         CanUnconfirm = false, CanPrint = false, ViewRight1 = false, ViewRight2 = false, ReadOnlyRight1 = false,
         ReadOnlyRight2 = false, CanSendToSign = false, CanVoid = false;
    std::string RequiredFields;
    std::string GuardedFields1, GuardedFields2, Sys024Fields1, Sys024Fields2;
    std::string ItemFieldSpec;
    bool CloseAfterSave = false;
    bool LastSaveFailed = false;
    bool FocusPageOne = true, KeepOnAdd = true;
    // Opens a checked-out document; unset, the desktop's shell opens it.
    std::function<void(const std::string& path)> ShellOpen;
    // The start action the host asked for (10 skips the customisation's required fields).
    int StartAction = 0;

    TdmBase* BaseModule() const { return dynamic_cast<TdmBase*>(DataModule); }
    TFormMode GetFormMode() const noexcept { return mode_; }
    void SetFormMode(TFormMode mode);

    // --- overridable operations, in slot order (after TfrmRadical's) ---
    virtual bool DoAdd(bool prepare);
    virtual bool DoEdit();
    virtual bool DoDelete(bool ask);
    virtual bool DoQuery();
    virtual bool DoPrint() { return true; }
    virtual bool DoSave() = 0;
    virtual bool DoCancel(bool ask);
    virtual bool DoClose();
    virtual bool ViewItemDocument();
    virtual void ApplyRights();
    virtual void RequeryLast();
    virtual bool KeepFailedEdit() { return false; }
    virtual bool CheckRequired(TDataSet& dataSet);
    virtual void ShowModeText(int kind);
    virtual void ApplyRecordRights(TDataSet& dataSet);
    virtual void SaveGridViews();
    virtual void LoadGridViews();
    virtual void AfterStartupHook() {}
    virtual void AdjustCondition(const std::string& in, std::string& out) { out = in; }
    virtual bool RefreshColorDataFor(const std::string& condition, const std::string& order);
    virtual bool RefreshColorDataByKeyValues();
    virtual void ColorDataChanged() {}

    // --- dynamic operation ---
    void RunQuery(TClientDataSet& dataSet, const std::string& condition, const std::string& order);

    // The root form's operations this layer completes.
    void UpdateCommandState() override;
    void DoF2Key(Word& key, TControl* control) override;
    void DoF3Key(Word& key, TControl* control) override;
    void DoF4Key(Word& key, TControl* control) override;
    void DoF11Key(Word& key, TControl* control) override;
    std::string GetHelpTopic(const std::string& key) override;
    void PrepareFields() override;
    void AfterConvert() override;
    bool Initialize(const Variant& params) override;
    const TClassInfo* DataModuleClass() const override { return &TdmBase::StaticClass(); }

    // Start-up and opening, run by Initialize once the module is connected.
    virtual void StartUp();
    virtual void OpenForm();

    // Field restriction: how is "ReadOnly" or "Disabled".
    void RestrictFields(const std::string& spec, const std::string& how);
    void MergeFieldSpec(const std::string& spec) { RequiredFields = MergeFieldSpecs(RequiredFields, spec); }
    // The first listed field of dataSet that is writable, visible, stored and blank; nullptr.
    TField* FindEmptyRequired(TDataSet& dataSet, const std::string& spec);
    bool GetUserOption(const std::string& section, const std::string& key, bool defaultValue);
    // The customisation document of program and company; the empty one when the server has
    // none or sends a text that is no document.
    TMT_Doc& CustomDoc();

    // Quick locate over the focused grid.
    void Locate();
    TControl* SearchTarget() const;

    // Query by example (BaseCFQuery.cpp): the form's query window, made at the first use.
    TQBEForm* QueryForm();
    // Runs condition and order on cdsMain as the query command does; answers why the server
    // refused them (the previous query is then read again), empty when they ran.
    std::string QueryOrSayWhy(const std::string& condition, const std::string& order);
    // Runs a saved scheme by name; false when it cannot be read.
    bool RunScheme(const std::string& name);
    // The scheme the user asked to open with the program, when there is one.
    bool OpenStartupScheme();

    // IFormLink: mode, records, colours and the status bar.
    TFormMode FormMode() const override { return mode_; }
    void RecordChanged() override;
    bool RefreshColorData(const std::string& condition, const std::string& order) override {
        return RefreshColorDataFor(condition, order);
    }
    bool RefreshColorDataByKey() override { return RefreshColorDataByKeyValues(); }
    std::string LastCondition() const override { return lastCondition_; }
    std::string LastOrder() const override { return lastOrder_; }
    void SetStatusPanelText(int panel, const std::string& text) override;
    Variant CurrentKeyValues() const override;

    // The text of a status panel.
    std::string StatusText(int panel) const;

    // --- published handlers ---
    void miAddClick(TObject* sender);
    void miQueryClick(TObject* sender);
    void miEditClick(TObject* sender);
    void miDeleteClick(TObject* sender);
    void miFirstClick(TObject* sender);
    void miPriorClick(TObject* sender);
    void miNextClick(TObject* sender);
    void miLastClick(TObject* sender);
    void miExitClick(TObject* sender);
    void miToolBarClick(TObject* sender);
    void miManagerClick(TObject* sender);
    void miViewItemClick(TObject* sender);
    void NGClick(TObject* sender);
    void mnSearchClick(TObject* sender);
    void MenuItem11Click(TObject* sender);
    void FormActivate(TObject*) {}
    void FormCreate(TObject* sender);
    void FormShow(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    void FormCloseQuery(TObject* sender, bool& canClose);
    void FormKeyDown(TObject* sender, Word& key, TShiftState shift);

protected:
    // "Disabled" hides a field and unbinds its controls; "ReadOnly" locks both.
    void RestrictField(TField& field, const std::string& how);
    // F2/F3/F4 on a read-only control end here (silent abort).
    void RefuseOnReadOnly(Word& key, TControl* control);
    // Shows a field: the page that holds its control, then the control's focus.
    void BringFieldIntoView(TField& field);
    void SetEnabledOf(TComponent* c, bool enabled);
    void LoadToolPictures();
    // What the next plain refresh runs.
    void SetLastCondition(const std::string& condition) { lastCondition_ = condition; }

private:
    TFormMode mode_ = fmBrowse;
    std::string lastCondition_, lastOrder_;
    std::unique_ptr<TMT_Doc> customDoc_;
    TQBEForm* qbe_ = nullptr;
    void CreateSearchDialog();
};

}  // namespace tv
