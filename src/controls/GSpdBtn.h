#pragma once
// TGSpeedButton: a speed button whose picture is taken by number from the module's picture
// table. A picture holds NumGlyphs cells side by side (width / height of the picture); the
// first is the normal look, the second the disabled one. Without a picture the button shows
// the number as its caption.

#include <QPixmap>

#include "platform/ui/SpeedButton.h"

namespace tv {

class TGSpeedButton : public TSpeedButton {
public:
    explicit TGSpeedButton(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    int GlyphIndex() const noexcept { return glyphIndex_; }
    // Loads the picture; 0 or a number above GetMaxBmpID clears it. A picture that cannot be
    // read shows the error box "读取 BMP 发生错误" and the caption keeps the number.
    void SetGlyphIndex(int index);
    int HintIndex() const noexcept { return hintIndex_; }
    void SetHintIndex(int v) { hintIndex_ = v; }
    const QPixmap& Glyph() const noexcept { return glyph_; }
    void SetGlyph(const QPixmap& glyph);
    int NumGlyphs() const noexcept { return numGlyphs_; }
    void SetNumGlyphs(int n);

    void SetEnabled(bool enabled) override;

protected:
    void ShowGlyph();

private:
    QPixmap glyph_;
    int glyphIndex_ = 0;
    int hintIndex_ = 0;
    int numGlyphs_ = 1;
};

}  // namespace tv
