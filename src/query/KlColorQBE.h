#pragma once
// TColorQBEForm: the colour filter window. One check box per colour condition of the head
// grid's rule; the document form then queries again for the rows whose ticked condition holds
// (ColorFilterCondition), keeping its last condition.
//
//   auto* colour = TColorQBEForm::CreateColorQuery(form, rule.Conditions);
//   if (colour->ExecuteColorQuery(managed, rule.Conditions))
//       RunQuery(*dm->cdsMain, ColorFilterCondition(rule.Conditions, LastCondition()), LastOrder());

#include <functional>
#include <string>
#include <vector>

#include "data/libColormanage.h"
#include "platform/ui/Form.h"

namespace tv {

class TButton;
class TCheckBox;
class TCodeConverter;
class TKlLangController;
class TPanel;

// The ticked conditions, each in parentheses, joined by "or", within the last condition
// (unless that already holds them); the last condition alone when none is ticked.
std::string ColorFilterCondition(const TColorConditions& conditions, const std::string& lastCondition);

class TColorQBEForm : public TForm {
public:
    explicit TColorQBEForm(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TPanel *pnlTop = nullptr, *sbColor = nullptr;
    TCheckBox* chkColorManage = nullptr;
    TButton *btnOK = nullptr, *btnCancel = nullptr;
    TCodeConverter* KlConverter = nullptr;
    TKlLangController* LangController = nullptr;

    // A changed switch is kept as the user's option (path, "True"/"False").
    std::function<void(const std::string& path, const std::string& value)> SetUserDefine;

    static TColorQBEForm* CreateColorQuery(TComponent* owner, const TColorConditions& conditions, bool managed);
    // Shows the window with the conditions' ticks; on OK writes the ticks back and answers true.
    bool ExecuteColorQuery(bool managed, TColorConditions& conditions);
    bool Managed() const;
    TCheckBox* Box(int index) const;

    void AfterConstruction() override;
    void chkColorManageClick(TObject* sender);
    void btnOKClick(TObject* sender);
    void FormKeyDown(TObject* sender, Word& key, TShiftState shift);

private:
    void Fill(const TColorConditions& conditions);
    std::vector<TCheckBox*> boxes_;
    bool remembered_ = false;
};

}  // namespace tv
