#pragma once
// Tool bars: lay their buttons out from left to right in the order of their Left.

#include "platform/ui/WinControl.h"

namespace tv {

class TToolBar : public TWinControl {
public:
    explicit TToolBar(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    int ButtonWidth() const noexcept { return buttonWidth_; }
    void SetButtonWidth(int v);
    int ButtonHeight() const noexcept { return buttonHeight_; }
    void SetButtonHeight(int v);
    bool ShowCaptions() const noexcept { return showCaptions_; }
    void SetShowCaptions(bool v) { showCaptions_ = v; }
    bool Flat() const noexcept { return flat_; }
    void SetFlat(bool v) { flat_ = v; }

    void InsertControl(TControl* control) override;
    void Loaded() override;
    // Places the buttons next to each other.
    void Arrange();

private:
    int buttonWidth_ = 23;
    int buttonHeight_ = 22;
    bool showCaptions_ = false;
    bool flat_ = false;
};

}  // namespace tv
