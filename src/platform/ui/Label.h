/*
 * Declares TLabel, a TControl that owns a QLabel and holds its text alignment, vertical layout,
 * auto-size, word-wrap and Transparent settings; TTextLayout lists the vertical positions. Labels
 * start left- and top-aligned, unwrapped and auto-sizing.
 */
#pragma once
// Static text.

#include "platform/base/Types.h"
#include "platform/ui/Control.h"

class QLabel;

namespace tv {

// Vertical position of the text within the label.
enum TTextLayout { tlTop, tlCenter, tlBottom };

class TLabel : public TControl {
public:
    explicit TLabel(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TAlignment Alignment() const noexcept { return alignment_; }
    void SetAlignment(TAlignment a);
    TTextLayout Layout() const noexcept { return layout_; }
    void SetLayout(TTextLayout l);
    bool AutoSize() const noexcept { return autoSize_; }
    void SetAutoSize(bool v);
    bool WordWrap() const noexcept { return wordWrap_; }
    void SetWordWrap(bool v);
    bool Transparent() const noexcept { return transparent_; }
    void SetTransparent(bool v) { transparent_ = v; }
    QLabel* Label() const;

protected:
    void UpdateTexts() override;

private:
    void ApplyAlignment();
    void Fit();
    TAlignment alignment_ = taLeftJustify;
    TTextLayout layout_ = tlTop;
    bool autoSize_ = true;
    bool wordWrap_ = false;
    bool transparent_ = false;
};

}  // namespace tv
