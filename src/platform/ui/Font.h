#pragma once
// Fonts as the class library describes them. Name is a byte string in the code page of the
// font's own character set; Height is the negative pixel height at 96 dots per inch, kept in
// step with Size. OnChange tells the control to redraw its texts in the new code page.

#include <QFont>
#include <cstdint>
#include <string>

#include "platform/component/ClassInfo.h"
#include "platform/component/Colors.h"

namespace tv {

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = std::uint32_t;  // bit n = TFontStyle n

class TFont : public TPersistent {
public:
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    const std::string& Name() const noexcept { return name_; }
    void SetName(const std::string& name);
    int Charset() const noexcept { return charset_; }
    void SetCharset(int charset);
    TColor Color() const noexcept { return color_; }
    void SetColor(TColor color);
    int Size() const noexcept { return size_; }
    void SetSize(int size);
    int Height() const;
    void SetHeight(int height);
    TFontStyles Style() const noexcept { return style_; }
    void SetStyle(TFontStyles style);
    // The code page of texts drawn in this font.
    int CodePage() const;

    void Assign(const TPersistent& source) override;
    QFont ToQFont() const;
    bool SameAs(const TFont& other) const;

    TNotifyEvent OnChange;

private:
    void Changed();
    std::string name_ = "SimSun";
    int charset_ = DEFAULT_CHARSET;
    TColor color_ = clWindowText;
    int size_ = 9;
    TFontStyles style_ = 0;
};

// Registers the substitutes that give the Windows font names of the system's resources
// Chinese glyphs on Linux. Idempotent; the application set-up calls it.
void InstallFontSubstitutes();

}  // namespace tv
