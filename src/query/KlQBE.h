#pragma once
// TQBEForm: the query-by-example window of every document form. The user states which
// documents to fetch and in which order; the window turns that into a condition (a WHERE
// clause without the keyword) and an order list for the data module's main data set. Page 0
// is the condition grid, page 1 free conditions on head fields with the sort order, page 2
// free conditions on body fields (while "include body conditions" is on). The left panel
// holds the saved query schemes.
//
//   qbe->SetModule(*dm);
//   qbe->SetMainSource(dm->cdsMain, "EQTTK", false, dm->MainSelectColumns, dm->KeyFields);
//   qbe->TryQuery = [&](const std::string& c, const std::string& o) { return RunOrSayWhy(c, o); };
//   std::string condition, order;
//   if (qbe->Execute(condition, order)) ...   // the query already ran when TryQuery is set
//
// The window never queries by itself: TryQuery (set by the document form) runs the condition
// when the user confirms, and a refusal keeps the window open with the condition as typed and
// the reason in a message. Texts are in the screen's code page.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Form.h"
#include "query/QBECondition.h"
#include "query/QuerySchemes.h"

namespace tv {

class TButton;
class TCheckBox;
class TClientDataSet;
class TCodeConverter;
class TComboBox;
class TConditionGrid;
class TdmBase;
class TEdit;
class TGroupBox;
class TKlLangController;
class TLabel;
class TListBox;
class TListView;
class TMemo;
class TPageControl;
class TPanel;
class TRadioButton;
class TTabSheet;

class TQBEForm : public TForm {
public:
    explicit TQBEForm(TComponent* owner);
    ~TQBEForm() override;
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    // Components.
    TPanel *pnlScheme = nullptr, *pnlTopRow = nullptr;
    TLabel *lblScheme = nullptr, *lblTopRow = nullptr, *lblSort = nullptr;
    TButton *btnSaveScheme = nullptr, *btnOpenScheme = nullptr, *btnDeleteScheme = nullptr,
            *btnRenameScheme = nullptr, *btnShareScheme = nullptr;
    TListView* lstCondition = nullptr;
    TCheckBox *chkOpenLast = nullptr, *chkBody = nullptr;
    TComboBox *cboTopRow = nullptr, *cboHeadField = nullptr, *cboHeadOp = nullptr, *cboBodyField = nullptr,
              *cboBodyOp = nullptr;
    TPageControl* pgMain = nullptr;
    TTabSheet *tbsGeneral = nullptr, *tbsAdvanced = nullptr, *tbsBody = nullptr;
    TConditionGrid* sg1 = nullptr;
    TEdit *edHeadValue = nullptr, *edBodyValue = nullptr;
    TButton *btnHeadAdd = nullptr, *btnHeadClear = nullptr, *btnBodyAdd = nullptr, *btnBodyClear = nullptr,
            *btnSortAdd = nullptr, *btnSortRemove = nullptr, *btnOK = nullptr, *btnCancel = nullptr;
    TGroupBox *grpHeadLogic = nullptr, *grpBodyLogic = nullptr;
    TRadioButton *rbHeadAnd = nullptr, *rbHeadOr = nullptr, *rbBodyAnd = nullptr, *rbBodyOr = nullptr;
    TMemo *moHead = nullptr, *moBody = nullptr, *moMsgLNG = nullptr;
    TListBox *lstSortFrom = nullptr, *lstSortTo = nullptr;
    TCodeConverter* KlConverter = nullptr;
    TKlLangController* LangController = nullptr;

    // Where schemes, date style and masks come from; the module's owner form lends the grid's
    // pick lists (its look-up combos).
    void SetModule(TdmBase& module);
    void SetMainSource(TClientDataSet* dataSet, const std::string& table, bool noRowLimit,
                       const std::string& selectList, const std::string& keyFields);
    void SetBodySource(TClientDataSet* dataSet, const std::string& table, const std::string& join,
                       const std::string& selectList, const std::string& keyFields);
    void SetDefaultTopRow(int n);
    int GetTopRow() const;

    bool Execute(std::string& condition, std::string& order);
    // The condition and order of the current state, without showing the window.
    void BuildCondition(std::string& condition, std::string& order);
    void DoCondition();
    const std::string& BuiltCondition() const;
    const std::string& BuiltOrder() const noexcept { return builtOrder_; }
    bool LoadScheme(int page, const std::string& content);
    // The current state as a scheme's text (the active page's layout).
    std::string SchemeContent() const;

    // Runs a confirmed condition; answers why it was refused, empty when it ran.
    std::function<std::string(const std::string& condition, const std::string& order)> TryQuery;
    // The scheme list changed (the document form rebuilds its scheme menu).
    std::function<void()> SchemesChanged;

    TQuerySchemes* Schemes() const noexcept { return schemes_.get(); }
    void RefreshSchemeList();
    // Opens the named scheme (own first) into the window; false when it cannot be read.
    bool OpenScheme(const std::string& name);
    // The scheme the user last opened or saved, when the user asked for it at start-up; "" else.
    std::string StartupScheme();
    std::string MsgLine(int index) const;
    const TQBEField* FindField(const std::string& caption) const;
    const std::vector<std::pair<std::string, bool>>& SortItems() const noexcept { return sortChosen_; }
    bool HasBody() const noexcept { return hasBody_; }

    void AfterConstruction() override;

    // --- published handlers ---
    void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
    void btnOKClick(TObject* sender);
    void btnHeadAddClick(TObject* sender);
    void btnBodyAddClick(TObject* sender);
    void btnHeadClearClick(TObject* sender);
    void btnBodyClearClick(TObject* sender);
    void cboHeadFieldChange(TObject* sender);
    void cboBodyFieldChange(TObject* sender);
    void btnSortAddClick(TObject* sender);
    void btnSortRemoveClick(TObject* sender);
    void lstSortToKeyDown(TObject* sender, Word& key, TShiftState shift);
    void chkBodyClick(TObject* sender);
    void btnSaveSchemeClick(TObject* sender);
    void btnOpenSchemeClick(TObject* sender);
    void btnDeleteSchemeClick(TObject* sender);
    void btnRenameSchemeClick(TObject* sender);
    void btnShareSchemeClick(TObject* sender);

private:
    struct FreeField {
        std::string Name, Item;  // field name, select expression or name
        TFieldType Type = ftString;
        bool IsDate = false;
    };
    void BuildFieldLists(TClientDataSet* ds, const std::string& selectList, bool body);
    void BuildGridFieldInfos();
    void FillKeyRows();
    void AddFree(bool body);
    void ShowSortList();
    void ShowBodyPage(bool on);
    void ShowError(const std::string& text) const;
    bool AskYesNo(const std::string& text) const;
    std::string Display(const std::string& gb) const;  // a program text for the screen
    std::string ToData(const std::string& text) const;
    std::string FromData(const std::string& text) const;
    std::string SelectedSchemeName() const;
    void RememberScheme(const std::string& name);
    bool ValidateGridValue(int row, std::string& value);
    void Activated();
    bool TwoByte() const;

    TdmBase* module_ = nullptr;
    std::unique_ptr<TQuerySchemes> schemes_;
    TClientDataSet *mainDataSet_ = nullptr, *bodyDataSet_ = nullptr;
    std::string mainTable_, keyFields_, selectList_;
    std::string bodyTable_, bodyJoin_, bodySelectList_, bodyKeyFields_;
    bool hasBody_ = false;
    std::vector<FreeField> headFields_, bodyFields_;
    std::vector<std::pair<std::string, TQBEField>> fieldInfos_;  // name, info
    std::vector<TQBEOperator> operators_;
    std::vector<std::string> messages_;
    std::vector<std::pair<std::string, bool>> sortChosen_;   // item word, descending
    std::vector<std::string> sortCaptions_;                   // candidate captions, parallel to lstSortFrom
    std::vector<std::string> sortWords_;
    std::string headCondition_, bodyCondition_, combinedCondition_, builtOrder_;
    bool confirmedWithBody_ = false;
    int labelWidth_ = 14;
};

}  // namespace tv
