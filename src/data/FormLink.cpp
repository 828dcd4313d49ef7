#include "data/FormLink.h"

namespace tv {

namespace {

class TNeutralFormLink final : public IFormLink {
public:
    Variant ToDisplay(const Variant& value) const override { return value; }
    Variant FromDisplay(const Variant& value) const override { return value; }
    Variant FromDatabase(const Variant& value) const override { return value; }
    Variant ToDatabase(const Variant& value) const override { return value; }
    std::string UICodePage() const override { return "936"; }
    std::string GetLangText(const std::string&, const std::string&, bool, const std::string& defaultText) const override {
        return defaultText;
    }
    std::uintptr_t WindowHandle() const override { return 0; }
    void ShowErrorBox(const std::string&) override {}
    void ShowMessageBox(const std::string&, const std::string&, TFormMessageIcon) override {}
    TFormMode FormMode() const override { return fmBrowse; }
    bool CheckHeadRecord() override { return true; }
    bool CheckBodyRecord() override { return true; }
    void RecordChanged() override {}
    void HeaderPosted() override {}
    std::string AssignDocumentNumber() override { return {}; }
    std::string AssignedNumber() const override { return {}; }
    void SetAutoConfirm(bool) override {}
    void SetPrintAfterSave(bool) override {}
    void ApplyUserDefaults(TClientDataSet&, bool) override {}
    const TUDFFields* UDFDefinitions(const std::string&, const std::string&) override { return nullptr; }
    bool ColorManaged() const override { return false; }
    bool RefreshColorData(const std::string&, const std::string&) override { return false; }
    bool RefreshColorDataByKey() override { return false; }
    std::string LastCondition() const override { return {}; }
    std::string LastOrder() const override { return {}; }
    TColorComponents* HeadColorRules() override { return nullptr; }
    TColorComponents* BodyColorRules() override { return nullptr; }
    Variant CurrentKeyValues() const override { return {}; }
    bool HoldsPassCondition() const override { return false; }
    bool IsHeadRecordSelected() override { return false; }
    void ClearHeadSelection() override {}
    bool HeadTitleSortAllowed() const override { return false; }
    bool GridComboItems(const std::string&, std::vector<std::string>&) const override { return false; }
    void ShowBodySummary() override {}
    bool BodyTitleSortAllowed() const override { return false; }
    std::string CarryOverFields() const override { return {}; }
    void FocusFirstBodyColumn() override {}
    bool IsHeaderPageActive() const override { return false; }
    bool IsBodyGridActive() const override { return false; }
    void SetStatusPanelText(int, const std::string&) override {}
};

}  // namespace

IFormLink& NeutralFormLink() {
    static TNeutralFormLink link;
    return link;
}

}  // namespace tv
