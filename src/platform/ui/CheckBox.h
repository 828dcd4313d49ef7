/*
 * Declares the check box control and its three-state enum. state_ is what Checked and State
 * report, and SetChecked routes through the virtual SetState, so an override sees both paths.
 */
#pragma once
// Check boxes with an optional grayed third state.

#include "platform/ui/WinControl.h"

class QCheckBox;

namespace tv {

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    // Grayed counts as not checked.
    bool Checked() const { return state_ == cbChecked; }
    void SetChecked(bool v) { SetState(v ? cbChecked : cbUnchecked); }
    TCheckBoxState State() const noexcept { return state_; }
    virtual void SetState(TCheckBoxState s);
    bool AllowGrayed() const noexcept { return allowGrayed_; }
    void SetAllowGrayed(bool v);
    QCheckBox* CheckBox() const;

protected:
    void UpdateTexts() override;

private:
    TCheckBoxState state_ = cbUnchecked;
    bool allowGrayed_ = false;
    bool updating_ = false;
};

}  // namespace tv
