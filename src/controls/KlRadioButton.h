#pragma once
// TKlRadioButton: the native radio button with its caption painted by the control (its own
// font, colour and background). Checking one unchecks the other radio buttons of the same
// parent; a checked button is the group's tab stop. A double click fires OnDblClick.

#include "platform/base/Types.h"
#include "platform/ui/RadioButton.h"

namespace tv {

class TKlRadioButton : public TRadioButton {
public:
    explicit TKlRadioButton(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    bool Checked() const noexcept { return TRadioButton::Checked(); }
    void SetChecked(bool v);
    TAlignment Alignment() const noexcept { return alignment_; }
    void SetAlignment(TAlignment a);
    void SetEnabled(bool enabled) override;

protected:
    void FontChanged() override;
    void ColorChanged() override;
    void UpdateTexts() override;

private:
    TAlignment alignment_ = taRightJustify;
};

}  // namespace tv
