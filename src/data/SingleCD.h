#pragma once
// TdmSingle: the data module of a document program whose documents are single records of
// cdsMain. On top of TdmBase: which key field the server numbers, the key values and key
// condition of the current document, values carried into the next new document and values
// handed in by the host, saving with the server's refusals reported, the rights check before
// saving, sorting the head grid by a column title, the "MultiSelected" column, user-defined
// field values computed by the server, and the colours of the current record.
//
//   dm->SetAutoNumber(true);                 // the document type numbers automatically:
//                                            // the last key field may be posted empty
//   dm->SaveKeyValues();
//   if (dm->CheckRightsBeforeSave() && dm->ApplyChanges(*dm->cdsMain)) ...
//   std::string condition;
//   if (dm->GetKeyCondition(condition)) ...  // EQTTK.TK001 = 'R501' and EQTTK.TK002 = '...'

#include <functional>
#include <string>

#include "data/BaseCD.h"
#include "platform/component/StringList.h"

namespace tv {

class TUDFFields;

class TdmSingle : public TdmBase {
public:
    explicit TdmSingle(TComponent* owner);
    ~TdmSingle() override;
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    // Fields.
    TComponent* OLEExcel1 = nullptr;  // the spreadsheet application's component (TOLEExcel)
    bool IsAutoNumber = false;
    TStringList KeepOnAddList;        // name=kept value
    TField* SortField = nullptr;
    TField* MultiSelectedField = nullptr;
    int KeyFieldCount = 0;
    Variant DefaultValues;            // two rows: field names, values (from the host)
    std::string DefaultIndexFieldNames;
    bool ShowMultiSelect = false;
    // The local time of export file names; the system clock when empty (tests fix it).
    std::function<TDateTime()> ExportClock;

    // --- overrides ---
    void SetNewRecordDefaults() override;
    void SetKeyFields(const std::string& text) override;
    bool CheckRightsBeforeSave() override;
    bool ApplyChanges(TClientDataSet& dataSet) override;

    // --- overridable operations, in slot order ---
    virtual void SetAutoNumber(bool flag);
    virtual void ApplyDefaultValues();
    virtual void GetNumberFieldName(std::string& name);
    // The exports return false only after an unexpected error (the file steps still run).
    virtual bool ExportGridToExcel(TDataSet* dataSet, TDataSet* controlDataSet);
    virtual void BeforeSaveNew() {}
    virtual bool ExportQueryToExcel(TDataSet* dataSet, TDataSet* controlDataSet, bool numbersAsNumbers);
    virtual bool ExportQueryToExcelAsText(TDataSet* dataSet, TDataSet* controlDataSet);
    virtual void FetchAll(TClientDataSet& dataSet);
    virtual int FindDecimalsByList(const std::string& name, int defaultDecimals);
    virtual void GetComboDisplayText(TDataSet* dataSet, std::string& text, const std::string& value,
                                     const std::string& fieldName);
    virtual void ApplyLocalCurrencyDecimals();

    // --- operations ---
    // KeyValues[1..KeyFieldCount] := the texts of the key fields.
    void SaveKeyValues();
    // "table.field = value" items joined by " and " while cdsMain is browsing; false when empty.
    bool GetKeyCondition(std::string& text);
    void RememberKeptValues();
    void RestoreKeptValues();
    void ClearKeptValues();
    // An empty name returns to the default order; the same field twice turns the order round.
    void SortByField(const std::string& fieldName);
    void ShowMultiSelectColumn(bool flag);
    // Fills each definition's target field of dataSet with the server's answer to its query.
    void LoadUDFData(TDataSet& dataSet, const TUDFFields* definitions);
    // Colours the head controls from the colour record of the current document.
    void RefreshRowColor();
    static bool HasUsableIndex(const TClientDataSet& dataSet);

    // --- events ---
    void cdsMainBeforeOpen(TDataSet& dataSet) override;
    void cdsMainAfterScroll(TDataSet& dataSet) override;
    void cdsMainReconcileError(TDataSet& dataSet, EReconcileError& error, TUpdateKind updateKind,
                               TReconcileAction& action);

protected:
    // Shows the refusal of a base-data rights check ("ALL" or keys joined by ";").
    void ShowRightsRefusal(const std::string& allCode, const std::string& keysCode, const std::string& denied);
    // The order rules of SortByField, shared with the body's sorting.
    void SortDataSetByField(TClientDataSet& dataSet, TDataSource* source, const std::string& fieldName,
                            TField*& sortField, const std::string& defaultIndexFieldNames, bool allowed,
                            const char* logTag);
    // A client data set of the module nested in master (other than except), or nullptr.
    TClientDataSet* NestedDataSetOf(const TClientDataSet& master, std::string_view except) const;
    // Writes a two-line reconcile report to the alert log; errors while logging are ignored.
    void LogReconcileError(const std::string& tag, const EReconcileError& error) const;
};

}  // namespace tv
