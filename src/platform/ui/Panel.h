#pragma once
// Panels: containers that draw their caption in the middle and a bevel around.

#include "platform/ui/Label.h"
#include "platform/ui/WinControl.h"

namespace tv {

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TBorderStyle { bsNoneBorder, bsSingleBorder };

class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TBevelCut BevelOuter() const noexcept { return bevelOuter_; }
    void SetBevelOuter(TBevelCut b);
    TBevelCut BevelInner() const noexcept { return bevelInner_; }
    void SetBevelInner(TBevelCut b) { bevelInner_ = b; }
    int BevelWidth() const noexcept { return bevelWidth_; }
    void SetBevelWidth(int v) { bevelWidth_ = v; }
    TAlignment Alignment() const noexcept { return alignment_; }
    void SetAlignment(TAlignment a);
    // The text drawn in the middle, as decoded for display.
    QString ShownCaption() const { return Decode(Caption()); }

protected:
    void UpdateTexts() override;

private:
    TBevelCut bevelOuter_ = bvRaised;
    TBevelCut bevelInner_ = bvNone;
    int bevelWidth_ = 1;
    TAlignment alignment_ = taCenter;
};

}  // namespace tv
