#pragma once
// Radio buttons; the buttons placed on one parent exclude each other.

#include "platform/ui/WinControl.h"

class QRadioButton;

namespace tv {

class TRadioButton : public TWinControl {
public:
    explicit TRadioButton(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    bool Checked() const noexcept { return checked_; }
    void SetChecked(bool v);
    QRadioButton* Radio() const;

protected:
    void UpdateTexts() override;

private:
    bool checked_ = false;
    bool updating_ = false;
};

}  // namespace tv
