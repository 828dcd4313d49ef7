#pragma once
// TdmDouble: the data module of a document with a header and body lines. The body cdsBody1 is
// nested in cdsMain through a data-set field, so one change log carries a header and its
// lines to the server. It adds the body's opening, audit fields and defaults, the keys a line
// takes from its header, automatic line numbers, the checks before a line is posted, the rights
// of body and sub-body lines, the body's order, its refusals, the record counts of the status
// bar and the preparation of a new document's lines for saving.
//
// A body key list and the header key list correspond by position; the first body key beyond
// the header's count is the line number:
//   KeyFields "TK001,TK002", BodyKeyFields "TL001,TL002,TL003" -> line number TL003 ("0001").
//
// Lines of a document that is not saved yet carry a placeholder ("~" x 20) in the header's key
// fields; BeforeSaveNew replaces it by the real keys just before the header is posted:
//   dm->BeforeSaveNew(); dm->cdsMain->Post(); dm->ApplyChanges(*dm->cdsMain);

#include <memory>
#include <string>
#include <vector>

#include "data/SingleCD.h"

namespace tv {

// "~~~~~~~~~~~~~~~~~~~~": the header keys of lines whose document has no keys yet.
inline constexpr const char* kPlaceholderKey = "~~~~~~~~~~~~~~~~~~~~";

class TdmDouble : public TdmSingle {
public:
    explicit TdmDouble(TComponent* owner);
    ~TdmDouble() override;
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    // Components.
    TClientDataSetComponent* cdsBody1 = nullptr;
    TDataSourceComponent* dsBody1 = nullptr;
    TClientDataSetComponent* cdsBodyColor = nullptr;
    TDataSourceComponent* dsBodyColor = nullptr;

    // Fields.
    std::string BodyKeyFields;
    std::string HeaderBodyLinks;  // "TK003->TL030,TK010->TL012"
    bool AutoLineNumber = false;
    std::string LineNumberField;
    std::unique_ptr<TClientDataSet> BodyCursor;  // a clone of cdsBody1's cursor for scans
    TField* BodySortField = nullptr;
    bool EditHeaderOnBodyChange = true;
    std::string BodyIndexSetting;  // "IndexName=..." or "IndexFieldNames=..." or empty
    std::string DefaultBodyIndexFieldNames;
    std::vector<double> BodySums;

    // --- overrides ---
    bool CheckRightsBeforeSave() override;
    void GetNumberFieldName(std::string& name) override;
    void BeforeSaveNew() override;
    bool OpenMainData() override;
    void ShowAuditColumns(bool show) override;

    // --- overridable operations, in slot order ---
    virtual void SetBodyDefaults();
    virtual void EnsureHeaderEditing();
    virtual bool SetBodyIndex();
    // Second table.
    virtual bool IsBodyLineRejected() { return false; }
    virtual void NextLineNumber(TDataSet& dataSet, const std::string& fieldName, std::string& text);
    virtual int BodyLineHook() { return 0; }
    virtual void InitBodySums(int n);
    virtual void PrepareBodyEdit() {}
    // Header key fields and the visible body fields, one row per body line, at most 65,535
    // rows (more only as .xlsx, when the user takes the offer): through the spreadsheet
    // application with typed cells, or into an .xls file.
    virtual bool ExportBodyToExcel(TDataSet* header, TDataSet* body, TDataSet* controlDataSet, bool numbersAsNumbers);
    virtual bool ExportBodyToXlsFile(TDataSet* header, TDataSet* body, TDataSet* controlDataSet);

    // --- operations ---
    void SetBodyKeyFields(const std::string& text);
    void SetAutoLineNumber(bool flag);
    bool RefreshBodyCursor();
    // True when another line holds the same values in the fields of fieldList ("A+B"; the
    // field's own name when empty).
    bool IsDuplicateInBody(TField& field, const std::string& fieldList = {});
    void CopyHeaderKeys();
    void SetPlaceholderKeys();
    void CopyLinkedFields();
    void CarryOverFields();
    void SortBodyByField(const std::string& fieldName);

    // --- events ---
    void cdsBody1AfterOpen(TDataSet& dataSet);
    void cdsBody1AfterEdit(TDataSet& dataSet);
    void cdsBody1BeforePost(TDataSet& dataSet);
    void cdsBody1AfterPost(TDataSet& dataSet);
    void cdsBody1AfterDelete(TDataSet& dataSet);
    void cdsBody1AfterScroll(TDataSet& dataSet);
    void cdsBody1NewRecord(TDataSet& dataSet);
    void cdsBody1ReconcileError(TDataSet& dataSet, EReconcileError& error, TUpdateKind updateKind,
                                TReconcileAction& action);
    void dsBody1DataChange(TDataSource& sender, TField* field);
    void cdsMainAfterPost(TDataSet& dataSet);
    void cdsMainAfterScroll(TDataSet& dataSet) override;

    void AfterConstruction() override;

private:
    // Header key names and body key names, each trimmed and cut at its first blank.
    std::vector<std::string> HeaderKeys() const;
    std::vector<std::string> BodyKeys() const;
    void ShowRecordCounts(bool header, bool body);
};

}  // namespace tv
