/*
 * Describes a font by name, charset, colour, size in points and style bits. Each setter that
 * changes a value, and Assign, fires OnChange through Changed. Height is derived from Size at a
 * fixed 96 pixels per inch, CodePage is looked up from the charset, and ToQFont builds the Qt
 * font. InstallFontSubstitutes registers Qt fallback families once per process.
 */
#include "platform/ui/Font.h"

#include <QStringList>
#include <cmath>

#include "platform/component/ClassBuilder.h"
#include "platform/ui/TextCodec.h"

namespace tv {

namespace {
const TEnumInfo kFontStyles{{"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}};
constexpr int kPixelsPerInch = 96;
}  // namespace

const TClassInfo& TFont::StaticClass() {
    static const TClassInfo info = ClassBuilder<TFont>("TFont", &TPersistent::StaticClass())
                                       .Text("Name", &TFont::Name, &TFont::SetName)
                                       .Int("Charset", &TFont::Charset, &TFont::SetCharset, &CharsetIdentToInt)
                                       .Int("Color", &TFont::Color, &TFont::SetColor, &ColorIdentToInt)
                                       .Int("Size", &TFont::Size, &TFont::SetSize)
                                       .Int("Height", &TFont::Height, &TFont::SetHeight)
                                       .Set("Style", kFontStyles, &TFont::Style, &TFont::SetStyle)
                                       .Build();
    return info;
}

void TFont::SetName(const std::string& name) {
    // An empty name is ignored and the previous name stays.
    if (name == name_ || name.empty()) return;
    name_ = name;
    Changed();
}

void TFont::SetCharset(int charset) {
    if (charset == charset_) return;
    charset_ = charset;
    Changed();
}

void TFont::SetColor(TColor color) {
    if (color == color_) return;
    color_ = color;
    Changed();
}

void TFont::SetSize(int size) {
    if (size == size_) return;
    size_ = size;
    Changed();
}

// Negative, as a character height. E.g. Size 9 gives 9·96/72 = 12, so -12; Size 8 gives 10.67,
// which rounds to -11.
int TFont::Height() const {
    return -static_cast<int>(std::lround(static_cast<double>(size_) * kPixelsPerInch / 72.0));
}

// Either sign is accepted: -12 and 12 both give Size 9. A height of 0 gives Size 0, which ToQFont
// shows at 9 points.
void TFont::SetHeight(int height) {
    int size = static_cast<int>(std::lround(static_cast<double>(-height) * 72.0 / kPixelsPerInch));
    if (height > 0) size = static_cast<int>(std::lround(static_cast<double>(height) * 72.0 / kPixelsPerInch));
    SetSize(size);
}

void TFont::SetStyle(TFontStyles style) {
    if (style == style_) return;
    style_ = style;
    Changed();
}

int TFont::CodePage() const { return CharsetCodePage(charset_); }

// A source that is not a font goes to TPersistent::Assign. An equal font returns without Changed;
// otherwise all five fields are copied and a single change fires.
void TFont::Assign(const TPersistent& source) {
    auto* f = dynamic_cast<const TFont*>(&source);
    if (!f) return TPersistent::Assign(source);
    if (SameAs(*f)) return;
    name_ = f->name_;
    charset_ = f->charset_;
    color_ = f->color_;
    size_ = f->size_;
    style_ = f->style_;
    Changed();
}

bool TFont::SameAs(const TFont& o) const {
    return name_ == o.name_ && charset_ == o.charset_ && color_ == o.color_ && size_ == o.size_ && style_ == o.style_;
}

QFont TFont::ToQFont() const {
    QFont f(DecodeText(name_, CodePage()));
    // A size of 0 or less falls back to 9 points.
    f.setPointSize(size_ > 0 ? size_ : 9);
    f.setBold(style_ & (1u << fsBold));
    f.setItalic(style_ & (1u << fsItalic));
    f.setUnderline(style_ & (1u << fsUnderline));
    f.setStrikeOut(style_ & (1u << fsStrikeOut));
    return f;
}

void TFont::Changed() { OnChange(this); }

// The static flag lets only the first call register anything. Names of simplified-Chinese fonts
// and the common Western UI fonts get the simplified families, and traditional-Chinese names get
// the traditional ones, which Qt tries in list order.
void InstallFontSubstitutes() {
    static bool done = false;
    if (done) return;
    done = true;
    const QStringList simplified{"Noto Sans CJK SC", "WenQuanYi Zen Hei", "Noto Serif CJK SC"};
    const QStringList traditional{"Noto Sans CJK TC", "WenQuanYi Zen Hei", "Noto Serif CJK TC"};
    for (const char16_t* name : {u"SimSun", u"NSimSun", u"宋体", u"新宋体", u"SimHei", u"黑体", u"MS Sans Serif",
                                 u"Tahoma", u"Arial", u"System"})
        QFont::insertSubstitutions(QString::fromUtf16(name), simplified);
    for (const char16_t* name : {u"MingLiU", u"PMingLiU", u"細明體", u"新細明體"})
        QFont::insertSubstitutions(QString::fromUtf16(name), traditional);
}

}  // namespace tv
