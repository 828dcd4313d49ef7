#pragma once
// TBitCheckBox: a check box that paints itself, its box a picture per state (resource
// pictures "CHECKED", "GRAYED", "UNCHECKED" unless assigned). A picture may hold two cells
// side by side, the second the disabled look. A click or Space runs Toggle and then OnClick.

#include <QPixmap>

#include "platform/base/Types.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/WinControl.h"

namespace tv {

class TBitCheckBox : public TWinControl {
public:
    explicit TBitCheckBox(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TCheckBoxState State() const noexcept { return state_; }
    void SetState(TCheckBoxState s);
    bool Checked() const noexcept { return state_ == cbChecked; }
    void SetChecked(bool v) { SetState(v ? cbChecked : cbUnchecked); }
    bool AllowGrayed() const noexcept { return allowGrayed_; }
    void SetAllowGrayed(bool v) { allowGrayed_ = v; }
    TAlignment Alignment() const noexcept { return alignment_; }
    void SetAlignment(TAlignment a);
    bool Ctl3D() const noexcept { return ctl3D_; }
    void SetCtl3D(bool v);

    // A null picture reloads the resource picture of that state.
    const QPixmap& Glyph(TCheckBoxState s) const { return glyphs_[s]; }
    void SetGlyph(TCheckBoxState s, const QPixmap& picture);
    int NumGlyphs(TCheckBoxState s) const { return numGlyphs_[s]; }
    void SetNumGlyphs(TCheckBoxState s, int n);  // held to 1..2
    int CheckedNumGlyphs() const { return numGlyphs_[cbChecked]; }
    void SetCheckedNumGlyphs(int n) { SetNumGlyphs(cbChecked, n); }
    int GrayedNumGlyphs() const { return numGlyphs_[cbGrayed]; }
    void SetGrayedNumGlyphs(int n) { SetNumGlyphs(cbGrayed, n); }
    int UncheckedNumGlyphs() const { return numGlyphs_[cbUnchecked]; }
    void SetUncheckedNumGlyphs(int n) { SetNumGlyphs(cbUnchecked, n); }

    // The click cycle: unchecked -> grayed (AllowGrayed) or checked -> unchecked; grayed -> checked.
    virtual void Toggle();
    void Click() override;

    // Painting, for the widget.
    void Paint(QPainter& painter);
    // The caption rectangle of the last paint (client coordinates).
    QRect CaptionRect() const;

protected:
    void UpdateTexts() override;
    void KeyPress(char& key) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    TCheckBoxState state_ = cbUnchecked;
    bool allowGrayed_ = false;
    TAlignment alignment_ = taRightJustify;
    bool ctl3D_ = true;
    QPixmap glyphs_[3];
    int numGlyphs_[3] = {1, 1, 1};
};

}  // namespace tv
