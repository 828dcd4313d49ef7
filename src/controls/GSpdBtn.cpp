/*
 * A speed button whose picture is a numbered bitmap resource chosen by GlyphIndex. The picture is
 * a strip of NumGlyphs equal cells, and ShowGlyph puts the cell for the current enabled state on
 * the underlying tool button. SetGlyph, SetNumGlyphs and SetEnabled all end in ShowGlyph, which
 * does nothing while there is no button.
 */
#include "controls/GSpdBtn.h"

#include <QIcon>
#include <QToolButton>

#include "platform/component/ClassBuilder.h"
#include "platform/dbctrls/Pictures.h"
#include "platform/text/CodePage.h"
#include "platform/ui/ModalService.h"

namespace tv {

const TClassInfo& TGSpeedButton::StaticClass() {
    static const TClassInfo info =
        ClassBuilder<TGSpeedButton>("TGSpeedButton", &TSpeedButton::StaticClass())
            .Creatable()
            .Int("GlyphIndex", &TGSpeedButton::GlyphIndex, &TGSpeedButton::SetGlyphIndex)
            .Int("HintIndex", &TGSpeedButton::HintIndex, &TGSpeedButton::SetHintIndex)
            .Int("NumGlyphs", &TGSpeedButton::NumGlyphs, &TGSpeedButton::SetNumGlyphs)
            .Build();
    return info;
}

TGSpeedButton::TGSpeedButton(TComponent* owner) : TSpeedButton(owner) {}

void TGSpeedButton::SetGlyphIndex(int index) {
    if (index == glyphIndex_) return;
    glyphIndex_ = index;
    // The number is shown as the caption until a picture loads. Index 0 or one past GetMaxBmpID
    // clears the picture, and a failed load keeps the number and shows an error box.
    SetCaption(std::to_string(index));
    if (index == 0 || index > GetMaxBmpID()) {
        SetGlyph(QPixmap());
        return;
    }
    QPixmap pic;
    if (LoadBmp(pic, index)) {
        SetCaption("");
        SetGlyph(pic);
    } else {
        MessageDlg(FromUtf8("读取 BMP 发生错误", CP_GB), mtError, Buttons({mbOK}));
    }
}

void TGSpeedButton::SetGlyph(const QPixmap& glyph) {
    glyph_ = glyph;
    // A strip whose width is a multiple of its height sets the cell count, so 64 by 16 gives 4;
    // any other strip keeps the current count.
    if (!glyph.isNull() && glyph.height() > 0 && glyph.width() % glyph.height() == 0)
        numGlyphs_ = std::max(1, glyph.width() / glyph.height());
    ShowGlyph();
}

void TGSpeedButton::SetNumGlyphs(int n) {
    // Counts outside 1 to 4 are clamped into that range.
    numGlyphs_ = std::clamp(n, 1, 4);
    ShowGlyph();
}

void TGSpeedButton::SetEnabled(bool enabled) {
    TSpeedButton::SetEnabled(enabled);
    ShowGlyph();
}

void TGSpeedButton::ShowGlyph() {
    if (!Button()) return;
    if (glyph_.isNull()) {
        Button()->setIcon(QIcon());
        Button()->setToolButtonStyle(Qt::ToolButtonTextOnly);
        return;
    }
    const int cellWidth = glyph_.width() / numGlyphs_;
    // A disabled button with a strip of at least two cells shows the second one.
    const int cell = !Enabled() && numGlyphs_ > 1 ? 1 : 0;
    QPixmap shown = glyph_.copy(cell * cellWidth, 0, cellWidth, glyph_.height());
    QIcon icon;
    icon.addPixmap(shown, QIcon::Normal);
    // The same pixmap is registered for the Disabled mode so that the cell chosen above is shown
    // as it is.
    icon.addPixmap(shown, QIcon::Disabled);
    Button()->setIcon(icon);
    Button()->setIconSize(shown.size());
    Button()->setToolButtonStyle(Caption().empty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}

}  // namespace tv
