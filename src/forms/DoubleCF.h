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

#include <map>
#include <memory>
#include <functional>
#include <set>
#include <vector>
#include <string>
#include <utility>

#include "data/DoubleCD.h"
#include "forms/SingleCF.h"
#include "platform/ui/Image.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/ToolBar.h"

namespace tv {

class TImage;
class TKLConfirmDateForm;
class TPanel;
class TSocketConnection;
class TfrmShowStatus;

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

public:
    // --- approval, void and batch approval (DoubleCFApproval.cpp) ---
    // Kinds of ChangeApproval.
    static constexpr int kCancelVoid = 0, kVoid = 1, kCancelApproval = 2, kApprove = 3;

    TToolButton *btnConfirm = nullptr, *btnUnConfirm = nullptr, *btnInvalid = nullptr;
    TMenuItem *miConfirm = nullptr, *miUnConfirm = nullptr, *miInvalid = nullptr, *miBBConfirm = nullptr,
              *miBBCancelConfirm = nullptr;
    TImage* ImgConfirm = nullptr;
    // Where the approval stamp sits on the header page; a negative left keeps it at the right edge.
    int ApprovalImageLeft = -1, ApprovalImageTop = 5;
    std::string ApprovalDateField = "TK011";
    std::string BodyStatusField = "TL014";
    std::string SignStatusField = "TK008";
    int LastApprovalKind = -1;
    bool BatchRunning = false;

    // Approve (3) or cancel the approval (2) through the transaction manager, void (1) or
    // cancel the void (0) written here; askDate asks for the approval date. False when nothing
    // was changed because a check, the server or the save refused it.
    virtual bool ChangeApproval(int kind, bool askDate);
    virtual void AfterApprovalOk(int kind, const Variant& request, const Variant& result);
    virtual void AfterApprovalFailed(int kind, const Variant& request, const Variant& result);
    // Builds the request and has the transaction manager carry it out; false without a server
    // call when the request was refused (refused is then true).
    virtual bool RunApproval(int kind, bool askDate, Variant& request, Variant& result, bool& refused);
    // result: [ErrorCode, ResultDesc, ErrorDescript] on failure, element 2 ReturnSeq on success.
    virtual bool CallTransactionManager(const Variant& request, Variant& result);
    virtual void GetTransactionComponent(Variant& pair);
    virtual bool AcceptApprovalDate(const std::string& date);
    virtual bool BuildApprovalRequest(int kind, bool askDate, Variant& request);
    virtual void GetTransactionClass(std::string& name) { name = "TxnCoord.TxnManager"; }
    virtual void GetTransactionProgram(std::string& name);

    // Commands and the approval picture by the current document's status and the rights.
    void ShowApprovalState();
    void PlaceApprovalImage();
    // The approval buttons' pictures and the stamp's place, once the fields are set up.
    void PrepareApproval();
    // The stamp the picture shows ("CONFIRM", "INVALID_ENG", ...), empty for none.
    const std::string& ShownApprovalStamp() const noexcept { return shownStamp_; }
    // Approves (3) or cancels the approval (2) of every selected document, each on its own;
    // the summary names each refused document with the reason. The counts of the last run:
    struct BatchCounts {
        int total = 0, done = 0, errors = 0, failed = 0;
        bool cancelled = false;
        std::string summary;
    };
    BatchCounts BatchApproval(int kind);
    const BatchCounts& LastBatch() const noexcept { return lastBatch_; }
    // The progress window while a batch runs, else nullptr.
    TfrmShowStatus* BatchProgress() const noexcept { return batchProgress_; }
    // The approval date dialog, once it was needed.
    TKLConfirmDateForm* ConfirmDateDialog() const noexcept { return confirmDate_; }
    void UpdateBatchMenu() override;
    // Moving through the selected documents during a batch refreshes nothing on screen; the
    // window catches up when the batch is done.
    void RecordChanged() override;

    void miConfirmClick(TObject* sender);
    void miUnConfirmClick(TObject* sender);
    void miInvalidClick(TObject* sender);
    void miBBConfirmClick(TObject* sender);
    void miBBCancelConfirmClick(TObject* sender);

    template <class Builder>
    static void AddApprovalMembers(Builder& b) {
        using T = TfrmDouble;
        b.Field("btnConfirm", &T::btnConfirm)
            .Field("btnUnConfirm", &T::btnUnConfirm)
            .Field("btnInvalid", &T::btnInvalid)
            .Field("miConfirm", &T::miConfirm)
            .Field("miUnConfirm", &T::miUnConfirm)
            .Field("miInvalid", &T::miInvalid)
            .Field("miBBConfirm", &T::miBBConfirm)
            .Field("miBBCancelConfirm", &T::miBBCancelConfirm)
            .Field("ImgConfirm", &T::ImgConfirm)
            .Method("miConfirmClick", &T::miConfirmClick)
            .Method("miUnConfirmClick", &T::miUnConfirmClick)
            .Method("miInvalidClick", &T::miInvalidClick)
            .Method("miBBConfirmClick", &T::miBBConfirmClick)
            .Method("miBBCancelConfirmClick", &T::miBBCancelConfirmClick);
    }

    // --- the e-sign hand-off (DoubleCFSign.cpp) ---
    TToolButton *btnSepRivulet = nullptr, *btnRivulet = nullptr, *btnFlow = nullptr;
    TPopupMenu *popRivulet = nullptr, *DropDownPopupMenu = nullptr;
    TMenuItem *miGoConfirm = nullptr, *miGoUnConfirm = nullptr, *miGoInvalid = nullptr, *miViewRivulet = nullptr,
              *mConfirmErp = nullptr, *mUpdateConfirm = nullptr, *KLPager = nullptr;
    // Per document type ("****" for every type): nine settings joined by the character 3.
    std::vector<std::string> SignSettingKeys, SignSettingData;
    std::string SignMode;         // approval sign mode of the last approval that needed e-sign
    bool CanSendToSign = true;
    bool SignRequeryPending = false;  // a new document was queued while saving: read it again
    std::string SignSenderAddress;  // who asks the workflow's web service (empty: this host's name)

    virtual void LoadSignSettings();
    virtual void LoadSignSettingsAlt();
    virtual void ShowSignOpinion();
    // Whether sending asks the sign details (not for sign mode "Y" while adding).
    virtual bool AskSignDetails();
    virtual void UpdateSignCommands();
    // Action 3 approve, 2 cancel approval, 1 void, 0 cancel void.
    bool IsSignRequired(int action);
    bool SendToSign(int action, bool showErrors);
    bool IsQueuedForSign();
    // The report program draws the document's pages into a scratch folder of the profile;
    // answers (base name, folder). Raises when the host cannot run it.
    std::pair<std::string, std::string> RenderSignImages(const std::string& company, const std::string& format,
                                                         const std::string& key, const std::string& reportProgram);
    // The pictures one after another into `stream` (page order); answers their sizes joined by
    // ";". With `remove` the files are deleted afterwards.
    std::string ReadSignImages(const std::pair<std::string, std::string>& images, bool remove, std::string& stream);
    // [[pass, branch, role, received, signed, result, receiver, name, signer, name, opinion], ...,
    // empty]; empty when the workflow reports an error (shown) or nothing.
    Variant ParseSignStatus(const std::string& xml);
    std::string BuildPagerMessage();
    bool SendPagerMessage();
    // The document's key values joined by "||" (the new number while adding with numbering).
    std::string SignDocumentKeyText() const;
    // How the opinion page is opened and the pager reached; tests replace them.
    std::function<void(const std::string&)> OpenSignOpinion;
    std::function<bool(const std::string&)> PagerSend;

    void btnRivuletClick(TObject* sender);
    void RivuletClick(TObject* sender);
    void miGoConfirmClick(TObject* sender);
    void miGoUnConfirmClick(TObject* sender);
    void miGoInvalidClick(TObject* sender);
    void miViewRivuletClick(TObject* sender);
    void mConfirmErpClick(TObject* sender);
    void mUpdateConfirmClick(TObject* sender);
    void KLPagerClick(TObject* sender);

    template <class Builder>
    static void AddSignMembers(Builder& b) {
        using T = TfrmDouble;
        b.Field("btnSepRivulet", &T::btnSepRivulet)
            .Field("btnRivulet", &T::btnRivulet)
            .Field("btnFlow", &T::btnFlow)
            .Field("popRivulet", &T::popRivulet)
            .Field("DropDownPopupMenu", &T::DropDownPopupMenu)
            .Field("miGoConfirm", &T::miGoConfirm)
            .Field("miGoUnConfirm", &T::miGoUnConfirm)
            .Field("miGoInvalid", &T::miGoInvalid)
            .Field("miViewRivulet", &T::miViewRivulet)
            .Field("mConfirmErp", &T::mConfirmErp)
            .Field("mUpdateConfirm", &T::mUpdateConfirm)
            .Field("KLPager", &T::KLPager)
            .Method("btnRivuletClick", &T::btnRivuletClick)
            .Method("RivuletClick", &T::RivuletClick)
            .Method("miGoConfirmClick", &T::miGoConfirmClick)
            .Method("miGoUnConfirmClick", &T::miGoUnConfirmClick)
            .Method("miGoInvalidClick", &T::miGoInvalidClick)
            .Method("miViewRivuletClick", &T::miViewRivuletClick)
            .Method("mConfirmErpClick", &T::mConfirmErpClick)
            .Method("mUpdateConfirmClick", &T::mUpdateConfirmClick)
            .Method("KLPagerClick", &T::KLPagerClick);
    }

protected:
    // The e-sign button's visibility and the settings, at field set-up.
    void PrepareSign();
    // mConfirmErp and mUpdateConfirm by the approval and e-sign status.
    void ShowSettleCommands();
    // The e-sign keys of the pop-up menus; true when the key was one of them.
    bool SignKeyDown(Word& key, TShiftState shift);
    // True when the document type sends kind to sign instead of changing it here.
    bool DirectApprovalBlocked(int kind);

private:
    bool SignSettingsFromForms() const;
    void FillSignSettings(const std::string& sql, const std::string& columns);
    bool WriteSignStatus(const std::string& value);
    // The e-sign status the server stored with the job, read again.
    void ShowStoredSignStatus();
    bool ShowSignCheckAnswer(bool ok, const Variant& answer);
    Variant SignTransactionObject();
    bool SendByPager(const std::string& message);
    TSocketConnection* pagerConnection_ = nullptr;

    // Whether the current document's status and the user's rights allow kind now.
    bool ApprovalAllowed(int kind) const;
    bool WriteVoid(int kind);
    // Shows the server's answer; false when it was an error that ends the command.
    bool ShowApprovalAnswer(bool ok, const Variant& result);
    Variant TransactionObject();
    std::string DocumentKeyText() const;

    TKLConfirmDateForm* confirmDate_ = nullptr;
    TfrmShowStatus* batchProgress_ = nullptr;
    TSocketConnection* txnConnection_ = nullptr;
    Variant batchTxn_;  // the transaction manager of the batch running
    TDataSet* approvalSource_ = nullptr;  // the batch's own cursor; else cdsMain
    BatchCounts lastBatch_;
    std::string shownStamp_;

public:
    // --- copying a document, body links, colours and user-defined fields (DoubleCFAids.cpp) ---
    TMenuItem* mnuCopy = nullptr;
    std::unique_ptr<TColorComponents> BodyColorRulesOwned;
    std::unique_ptr<TUDFFields> BodyUdfDefinitions;
    // A header field that line rules read has changed: once the header is posted the lines'
    // targets (each name followed by ";") are computed again, if the user agrees.
    bool BodyUdfPending = false;
    std::string BodyUdfTargets;
    // The document to copy from, read by its keys: header texts and one map per line.
    struct CopySource {
        std::map<std::string, std::string> head;
        std::vector<std::map<std::string, std::string>> lines;
    };
    // Copies a document into a new one through the copy wizard: true when the new document
    // holds the copied header and lines (not yet saved). Nothing is written when the user gives
    // up, has no right to add, or names keys of an existing document.
    virtual bool CopyDocument();
    virtual bool LoadCopySource(const std::vector<std::string>& keys, CopySource& source);
    // Whether a field's value is carried into a copy: not keys, audit or read-only fields
    // (approval state, approver and counters belong to the document, not its content).
    virtual bool CopiesField(const TField& field, const std::string& keyFields) const;
    TField* FieldOfQualifiedName(const std::string& name) override;
    void CreateColorRules(const std::string& text) override;
    void AfterStartupHook() override;
    void ColorDataChanged() override;
    void UdfSourceChanged(TField& field) override;
    // After the header is posted: the pending line targets computed again on every line, when
    // the user agrees; the pending targets are forgotten either way.
    void RecomputeBodyUdf();
    void HeaderPosted() override { RecomputeBodyUdf(); }
    void DoF2Key(Word& key, TControl* control) override;
    // Editors of the shown UDF columns of the lines: a list when the customisation says
    // "Combo", else a box whose button runs the column's look-up.
    void CreateBodyUdfEditors();
    void BodyUdfDialog(TObject* sender);
    TColorComponents* BodyColorRules() override { return BodyColorRulesOwned.get(); }
    void mnuCopyClick(TObject* sender);
    void gdBody1CalcCellColors(TObject* sender, TField* field, TGridDrawState state, bool highlight, TFont* font,
                               TBrush* brush);
    void gdBody1MouseMove(TObject* sender, TShiftState shift, int x, int y);
    void gdBody1MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    template <class Builder>
    static void AddCopyMembers(Builder& b) {
        using T = TfrmDouble;
        b.Field("mnuCopy", &T::mnuCopy).Method("mnuCopyClick", &T::mnuCopyClick);
    }
};

}  // namespace tv
