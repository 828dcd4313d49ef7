/*
 * Binds TPanel to a QFrame subclass that paints the decoded caption over its frame, and registers
 * the panel's published properties. Setters store the value first and then push it to the frame
 * only if a widget exists. Of the bevel settings, only BevelOuter changes how the frame looks;
 * BevelInner and BevelWidth are only stored for the property system.
 */
#include "platform/ui/Panel.h"

#include <QFrame>
#include <QPainter>

#include "platform/component/ClassBuilder.h"
#include "platform/ui/Widgets_p.h"

namespace tv {

namespace {

// The names are listed in the same order as TBevelCut's values.
const TEnumInfo kBevels{{"bvNone", "bvLowered", "bvRaised", "bvSpace"}};
const TEnumInfo kAlignments{{"taLeftJustify", "taRightJustify", "taCenter"}};

class PanelFrame : public QFrame {
public:
    QString caption;
    Qt::Alignment alignment = Qt::AlignCenter;

protected:
    // Draws the frame first, then the caption inside contentsRect so the text stays within the
    // bevel. The horizontal alignment chosen by SetAlignment is combined with vertical centring.
    void paintEvent(QPaintEvent* e) override {
        QFrame::paintEvent(e);
        if (caption.isEmpty()) return;
        QPainter p(this);
        p.drawText(contentsRect(), static_cast<int>(alignment | Qt::AlignVCenter), caption);
    }
};

}  // namespace

const TClassInfo& TPanel::StaticClass() {
    static const TClassInfo info = ClassBuilder<TPanel>("TPanel", &TWinControl::StaticClass())
                                       .Creatable()
                                       .Enum("BevelOuter", kBevels, &TPanel::BevelOuter, &TPanel::SetBevelOuter)
                                       .Enum("BevelInner", kBevels, &TPanel::BevelInner, &TPanel::SetBevelInner)
                                       .Int("BevelWidth", &TPanel::BevelWidth, &TPanel::SetBevelWidth)
                                       .Enum("Alignment", kAlignments, &TPanel::Alignment, &TPanel::SetAlignment)
                                       .Build();
    return info;
}

// bvRaised is applied through the setter so the new frame gets its Panel shape and Raised shadow.
// The member default alone would never reach the widget.
TPanel::TPanel(TComponent* owner) : TWinControl(owner, NewWidget<PanelFrame>()) {
    Widget()->resize(185, 41);
    SetBevelOuter(bvRaised);
}

void TPanel::UpdateTexts() {
    auto* f = static_cast<PanelFrame*>(Widget());
    if (!f) return;
    f->caption = Decode(Caption());
    f->update();
}

void TPanel::SetBevelOuter(TBevelCut b) {
    bevelOuter_ = b;
    auto* f = static_cast<QFrame*>(Widget());
    if (!f) return;
    // bvNone and bvSpace both draw no frame; bvLowered gives a sunken panel and bvRaised a raised
    // one.
    f->setFrameShape(b == bvNone || b == bvSpace ? QFrame::NoFrame : QFrame::Panel);
    f->setFrameShadow(b == bvLowered ? QFrame::Sunken : QFrame::Raised);
}

void TPanel::SetAlignment(TAlignment a) {
    alignment_ = a;
    if (auto* f = static_cast<PanelFrame*>(Widget())) {
        // taCenter, and any value other than the two justifications, maps to horizontal centring.
        f->alignment = a == taLeftJustify ? Qt::AlignLeft : a == taRightJustify ? Qt::AlignRight : Qt::AlignHCenter;
        f->update();
    }
}

}  // namespace tv
