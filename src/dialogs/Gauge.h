#pragma once
// TGauge: a horizontal progress gauge, a bar in ForeColor over BackColor with the percentage
// in its middle.
//
//   gauge->SetMinValue(0); gauge->SetMaxValue(120);
//   gauge->AddProgress(1);     // never beyond MaxValue

#include "platform/ui/Control.h"

namespace tv {

class TGauge : public TControl {
public:
    explicit TGauge(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    int MinValue() const noexcept { return min_; }
    void SetMinValue(int v);
    int MaxValue() const noexcept { return max_; }
    void SetMaxValue(int v);
    int Progress() const noexcept { return progress_; }
    void SetProgress(int v);  // held within MinValue..MaxValue
    void AddProgress(int delta) { SetProgress(progress_ + delta); }
    int PercentDone() const;
    TColor ForeColor() const noexcept { return fore_; }
    void SetForeColor(TColor c);
    TColor BackColor() const noexcept { return back_; }
    void SetBackColor(TColor c);
    bool ShowText() const noexcept { return showText_; }
    void SetShowText(bool v);

private:
    int min_ = 0;
    int max_ = 100;
    int progress_ = 0;
    TColor fore_ = clBlack;
    TColor back_ = clWhite;
    bool showText_ = true;
};

}  // namespace tv
