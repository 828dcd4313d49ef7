#pragma once
// Flat tool buttons, optionally staying down within a group (GroupIndex, Down, AllowAllUp).

#include "platform/ui/Control.h"

class QToolButton;

namespace tv {

class TSpeedButton : public TControl {
public:
    explicit TSpeedButton(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    bool Down() const noexcept { return down_; }
    void SetDown(bool v);
    int GroupIndex() const noexcept { return groupIndex_; }
    void SetGroupIndex(int v);
    bool AllowAllUp() const noexcept { return allowAllUp_; }
    void SetAllowAllUp(bool v) { allowAllUp_ = v; }
    bool Flat() const noexcept { return flat_; }
    void SetFlat(bool v);
    void Click() override;
    QToolButton* Button() const;

protected:
    void UpdateTexts() override;

private:
    bool down_ = false;
    int groupIndex_ = 0;
    bool allowAllUp_ = false;
    bool flat_ = false;
};

// The toolbar's button: the same shape as a speed button.
class TToolButton : public TSpeedButton {
public:
    using TSpeedButton::TSpeedButton;
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }
};

}  // namespace tv
