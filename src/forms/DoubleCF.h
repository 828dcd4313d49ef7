#pragma once
// TfrmDouble: the window of a document with a header and body lines. The header pages stay on
// top and the body grid gdBody1 fills the rest; the browse list takes the whole window while it
// shows. The body is typed from the keyboard: Enter on the last header control goes to the
// grid, Enter moves from cell to cell and leaving the last cell of the last line starts a new
// line; Insert, Ctrl+Delete and Down on the last line insert, delete and append lines. Saving
// posts the lines and the header and sends both in one change log.
//
//   Variant parameters, keys;
//   form->BuildPrintRequest(parameters, keys);   // [user, company, report, window], [preview, key values]

#include <set>
#include <string>

#include "data/DoubleCD.h"
#include "forms/SingleCF.h"

namespace tv {

class TPanel;

class TfrmDouble : public TfrmSingle {
public:
    explicit TfrmDouble(TComponent* owner);
    ~TfrmDouble() override;
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    // Components.
    TPanel* sprBody = nullptr;
    TPageControl* pgBody = nullptr;
    TTabSheet* tbsBody1 = nullptr;
    TFDBGrid* gdBody1 = nullptr;
    TPanel* pnlFoot = nullptr;
    TToolButton* btnAttach = nullptr;
    TMenuItem *miBodyToExcel = nullptr, *miBodyToExcel2 = nullptr;

    // Fields (the program sets the names).
    std::string StatusField = "TK004";
    std::string BodySummaryFields;
    int HeadPageHeight = 0;
    int AutoConfirm = 2;
    bool PrintAfterSave = false;
    int EmptyBodyRule = 0;  // 1 ask, 2 refuse, else allowed
    bool RequeryOnlyCurrent = true;
    std::string NewNumber, NumberBeforeSave;
    bool AttachmentsAllowed = false;

    TdmDouble* DoubleModule() const { return dynamic_cast<TdmDouble*>(DataModule); }

    // --- overridable operations, in slot order (after TfrmSingle's) ---
    virtual bool BuildPrintRequest(Variant& parameters, Variant& keys);
    virtual void AfterSaveHook() {}
    // The program's own check before an approval change (0 cancel void, 1 void, 2 cancel
    // approval, 3 approve); false stops the change before anything reaches the server.
    virtual bool CanChangeApproval(int kind) { (void)kind; return true; }

    // The attachment key of the current document: its key values joined by "||".
    std::string AttachmentKey() const;
    const std::set<std::string>& AttachmentKeys() const { return attachmentKeys_; }
    // The attachment button shows whether the current document has files.
    void ShowAttachmentMark();

    // TfrmSingle's operations completed.
    void pgHeadChange(TObject* sender) override;
    void ShowAttachments() override;
    bool HasAttachment() override;
    void LoadAttachmentKeys() override;
    bool DoAdd(bool prepare) override;
    bool DoEdit() override;
    bool DoDelete(bool ask) override;
    bool DoSave() override;
    bool DoCancel(bool ask) override;
    bool DoPrint() override;
    // Refresh: after a save the saved document alone, then the documents from it onward.
    void RequeryLast() override;
    bool CheckRequired(TDataSet& dataSet) override;
    void ShowModeText(int kind) override;
    void UpdateCommandState() override;
    void OpenForm() override;
    void PrepareFields() override;
    const TClassInfo* DataModuleClass() const override { return &TdmDouble::StaticClass(); }

    // IFormLink: the body side.
    bool CheckBodyRecord() override;
    std::string AssignedNumber() const override { return NewNumber; }
    void SetAutoConfirm(bool on) override { AutoConfirm = on ? 1 : 0; }
    void SetPrintAfterSave(bool on) override { PrintAfterSave = on; }
    void ShowBodySummary() override;
    bool BodyTitleSortAllowed() const override { return true; }
    void FocusFirstBodyColumn() override;
    bool IsHeaderPageActive() const override;
    bool IsBodyGridActive() const override;

    // --- published handlers ---
    void btnReFreshClick(TObject* sender);
    void btnAttachClick(TObject* sender);
    void miBodyToExcelClick(TObject* sender);
    void miBodyToExcel2Click(TObject* sender);
    void gdBody1Enter(TObject* sender);
    void gdBody1Exit(TObject* sender);
    void gdBody1TitleButtonClick(TObject* sender, const std::string& field);
    void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
    void FormKeyPress(TObject* sender, char& key);

protected:
    // After Add and Edit: the grid appends by a click below the lines, the body's order and
    // the clone the module scans lines with.
    void PrepareBody();
    // Enter or Tab leaving the last cell of the last line, Down on the last line: a new line.
    bool AppendLineFromKey();
    bool BodyWritable() const;
    // The body grid focused on field of the current line.
    void FocusBodyCell(TField& field);
    void SetOkEnabled(bool enabled);
    // Re-runs the main query for the key of the current document, number replaced by number.
    void RequeryDocument(const std::string& number);

private:
    std::set<std::string> attachmentKeys_;
};

}  // namespace tv
