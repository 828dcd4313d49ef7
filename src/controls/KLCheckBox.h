#pragma once
// TKLCheckBox: the native check box with its caption painted by the control itself, so that
// the caption takes the control's own font, colour and background (also when disabled).

#include "platform/base/Types.h"
#include "platform/ui/CheckBox.h"

namespace tv {

// The width the native box takes beside the caption, by the font's size in points.
int CaptionBoxWidth(int pointSize);

class TKLCheckBox : public TCheckBox {
public:
    explicit TKLCheckBox(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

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
