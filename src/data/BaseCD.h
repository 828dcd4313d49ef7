#pragma once
// TdmBase: the main data set of a program (cdsMain through the server's provider, its data
// source and its colour companion) and what a browse form needs from it: opening in packets of
// the server's record limit with the record total, the key-field list, the query column lists
// taken from the server's SQL, the number-display machinery (decimals by group, by currency and
// by quantity, edit formats, display text, typed numbers rounded and held within the field's
// size) and the base-data rights of a data set's records.
//
//   dm->SetDecimalGroup(2, "cdsBody1:TL008,TL009,TL010");   // two decimals for these fields
//   dm->RegisterCurrencyField("cdsMainTK012", cdtMoney, "cdsMain:TK013");
//   std::string denied;
//   if (!dm->CheckBaseDataRights(dm->cdsMain, "D11", denied)) ...   // denied "ALL" or keys
//
// A field spec names fields of the module's data sets: "cdsMain:TK013,TK014;cdsBody1:TL008".

#include <array>
#include <map>
#include <string>
#include <string_view>

#include "data/RadicalCD.h"
#include "platform/component/StringList.h"

namespace tv {

enum class TCurrencyDigitType : std::uint8_t { cdtPrice, cdtMoney, cdtUnitCost, cdtCostsAmount };
using enum TCurrencyDigitType;
const char* CurrencyDigitTypeName(TCurrencyDigitType t);  // "cdtPrice", ...

// Decimals of one currency by digit type (MF003..MF006 of the currency table).
struct TCurrencySetting {
    std::string code;
    std::array<int, 4> digits{0, 0, 0, 0};
};

class TdmBase : public TdmRadical {
public:
    explicit TdmBase(TComponent* owner);
    ~TdmBase() override;
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    // Components.
    TClientDataSetComponent* cdsMain = nullptr;
    TDataSourceComponent* dsMain = nullptr;
    TClientDataSetComponent* cdsMainColor = nullptr;
    TDataSourceComponent* dsMainColor = nullptr;

    // Fields.
    std::string KeyFields;
    std::string MainSelectColumns;
    std::string DetailSelectColumns;
    std::string DetailJoin;
    TStringList NumberSizes;          // name=total.decimals
    int TotalRecords = 0;
    bool FetchOnScroll = true;
    std::string QuantityFields;
    std::array<Variant, 11> KeyValues;  // 1-based
    std::string MainTable;
    std::string NumberFieldName;
    std::string DocumentDateField;
    bool MoneyFieldAutoZero = true;
    bool MoneyFieldThousand = true;
    bool QuantityFieldAutoZero = true;
    bool QuantityFieldThousand = true;
    TStringList DecimalGroups;        // n=spec
    std::string QuantityDecimalsCache;
    TStringList CurrencyFields;       // currencyField||cdtX=spec
    std::map<std::string, TCurrencySetting> CurrencyCache;

    bool IsLocalServer() const override;

    // --- overridable operations, in slot order ---
    virtual void SetKeyFields(const std::string& text);
    virtual void SetMainSelect(const std::string& text);
    virtual void SetDetailSelect(const std::string& text);
    virtual void AfterConnectHook() {}
    virtual void LoadNumberFieldSizes(const std::string& key);
    // currencyField and code may be empty: every registered currency field of dataSet (of any
    // data set when dataSet is null), with its own text as the code.
    virtual void ApplyCurrencyDecimals(TDataSet* dataSet, TField* currencyField, const std::string& code);
    virtual void HookCurrencyField(TField& field);
    // prefix "H11", "D11" or "F11"; denied gets "ALL" or up to four keys joined by ";".
    virtual bool CheckBaseDataRights(TClientDataSet* dataSet, std::string prefix, std::string& denied);
    virtual bool CheckRightsBeforeSave() { return true; }
    // Second table.
    bool OpenMainData() override;
    virtual void ShowAuditColumns(bool show);

    // --- number display ---
    void SetDecimalGroup(int n, const std::string& spec);
    int GroupDecimals(int n) const;   // -1 for an undefined group
    std::string DecimalGroupSpec(int n) const;
    int GetFieldDecimals(const std::string& fieldName, bool withCurrency = true);
    int GetCurrencyDecimals(const std::string& code, TCurrencyDigitType digitType);
    void RegisterCurrencyField(const std::string& currencyField, TCurrencyDigitType digitType, const std::string& spec);
    void ApplyNumberFormat(const std::string& spec, int decimals, bool moneyStyle);
    void LoadNumberDisplaySettings();
    void ApplyAllCurrencyDecimals();
    void NumberFieldSetText(TField& sender, const std::string& text);
    void MoneyFieldGetText(TField& sender, std::string& text, bool displayText);
    void NumberFieldGetText(TField& sender, std::string& text, bool displayText);
    // Halves away from zero on the value's decimal text (15 significant digits).
    static double RoundTo(double value, int decimals);

    // --- cdsMain events ---
    virtual void cdsMainNewRecord(TDataSet& dataSet);
    virtual void cdsMainAfterEdit(TDataSet& dataSet);
    virtual void cdsMainBeforePost(TDataSet& dataSet);
    virtual void cdsMainBeforeScroll(TDataSet& dataSet);
    virtual void cdsMainAfterScroll(TDataSet& dataSet);
    virtual void cdsMainBeforeOpen(TDataSet& dataSet);
    virtual void cdsMainAfterOpen(TDataSet& dataSet);

    void BeforeDestruction() override;

protected:
    // The module's client data set of that name (case ignored), or nullptr.
    TClientDataSet* FindDataSet(std::string_view name) const;
    // The decimals of a currency registration's digit type for currencyField's code.
    int CurrencyFieldDecimals(const std::string& fieldName);
    // Quantity decimals from "sys068" (3 when not a number), read once.
    int QuantityDecimals();
};

}  // namespace tv
