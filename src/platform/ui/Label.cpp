/*
 * Shows a label's caption as plain text in a QLabel. The horizontal Alignment and vertical Layout
 * are combined into a single Qt alignment each time either one changes. When AutoSize is on and
 * WordWrap is off, the widget is resized to its size hint after each caption update and when
 * AutoSize is set. The class description registers these settings so they can be read and written
 * by name.
 */
#include "platform/ui/Label.h"

#include <QLabel>

#include "platform/component/ClassBuilder.h"
#include "platform/ui/Widgets_p.h"

namespace tv {

namespace {
const TEnumInfo kAlignments{{"taLeftJustify", "taRightJustify", "taCenter"}};
const TEnumInfo kLayouts{{"tlTop", "tlCenter", "tlBottom"}};
}  // namespace

const TClassInfo& TLabel::StaticClass() {
    static const TClassInfo info = ClassBuilder<TLabel>("TLabel", &TControl::StaticClass())
                                       .Creatable()
                                       .Enum("Alignment", kAlignments, &TLabel::Alignment, &TLabel::SetAlignment)
                                       .Enum("Layout", kLayouts, &TLabel::Layout, &TLabel::SetLayout)
                                       .Bool("AutoSize", &TLabel::AutoSize, &TLabel::SetAutoSize)
                                       .Bool("WordWrap", &TLabel::WordWrap, &TLabel::SetWordWrap)
                                       .Bool("Transparent", &TLabel::Transparent, &TLabel::SetTransparent)
                                       .Build();
    return info;
}

TLabel::TLabel(TComponent* owner) : TControl(owner, NewWidget<QLabel>()) {
    // Plain text keeps captions from being interpreted as rich text.
    Label()->setTextFormat(Qt::PlainText);
    ApplyAlignment();
}

QLabel* TLabel::Label() const { return static_cast<QLabel*>(Widget()); }

void TLabel::UpdateTexts() {
    // Skips the update when there is no widget.
    if (!Label()) return;
    Label()->setText(Decode(Caption()));
    Fit();
}

void TLabel::SetAlignment(TAlignment a) {
    alignment_ = a;
    ApplyAlignment();
}

void TLabel::SetLayout(TTextLayout l) {
    layout_ = l;
    ApplyAlignment();
}

void TLabel::SetAutoSize(bool v) {
    autoSize_ = v;
    Fit();
}

void TLabel::SetWordWrap(bool v) {
    wordWrap_ = v;
    if (Label()) Label()->setWordWrap(v);
}

void TLabel::ApplyAlignment() {
    if (!Label()) return;
    // taLeftJustify and any unlisted value give AlignLeft; tlTop and any unlisted value give
    // AlignTop.
    Qt::Alignment h = alignment_ == taCenter ? Qt::AlignHCenter : alignment_ == taRightJustify ? Qt::AlignRight : Qt::AlignLeft;
    Qt::Alignment v = layout_ == tlCenter ? Qt::AlignVCenter : layout_ == tlBottom ? Qt::AlignBottom : Qt::AlignTop;
    Label()->setAlignment(h | v);
}

void TLabel::Fit() {
    // With word wrap on, the size hint does not bound the width, so the label keeps whatever size
    // it has.
    if (!autoSize_ || !Label() || wordWrap_) return;
    QSize hint = Label()->sizeHint();
    Widget()->resize(hint);
}

}  // namespace tv
