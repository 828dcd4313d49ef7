/*
 * Draws a status bar as child QLabels that are rebuilt from scratch on each change. It shows
 * either one label for the simple text or one sunken label per panel, laid out left to right.
 * Panel setters call Changed, and the collection's OnUpdate, set in the constructor, calls
 * Rebuild. Bar setters and text updates call Rebuild directly.
 */
#include "platform/ui/StatusBar.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>

#include "platform/component/ClassBuilder.h"
#include "platform/text/Strings.h"
#include "platform/ui/Widgets_p.h"

namespace tv {

namespace {
const TEnumInfo kAlignments{{"taLeftJustify", "taRightJustify", "taCenter"}};
}  // namespace

const TClassInfo& TStatusPanel::StaticClass() {
    static const TClassInfo info = ClassBuilder<TStatusPanel>("TStatusPanel", &TCollectionItem::StaticClass())
                                       .Text("Text", &TStatusPanel::Text, &TStatusPanel::SetText)
                                       .Int("Width", &TStatusPanel::Width, &TStatusPanel::SetWidth)
                                       .Enum("Alignment", kAlignments, &TStatusPanel::Alignment, &TStatusPanel::SetAlignment)
                                       .Build();
    return info;
}

void TStatusPanel::SetText(const std::string& v) {
    text_ = v;
    Changed();
}

void TStatusPanel::SetWidth(int v) {
    width_ = v;
    Changed();
}

void TStatusPanel::SetAlignment(TAlignment a) {
    alignment_ = a;
    Changed();
}

const TClassInfo& TStatusBar::StaticClass() {
    static const TClassInfo info =
        ClassBuilder<TStatusBar>("TStatusBar", &TWinControl::StaticClass())
            .Creatable()
            .Object<TCollection>("Panels", [](const TStatusBar& s) { return const_cast<TStatusBar&>(s).Panels(); }, nullptr)
            .Bool("SimplePanel", &TStatusBar::SimplePanel, &TStatusBar::SetSimplePanel)
            .Text("SimpleText", &TStatusBar::SimpleText, &TStatusBar::SetSimpleText)
            .Build();
    return info;
}

TStatusBar::TStatusBar(TComponent* owner)
    : TWinControl(owner, NewWidget<QWidget>()),
      panels_([](TCollection* c) { return std::make_unique<TStatusPanel>(c); }) {
    panels_.OnUpdate = [this] { Rebuild(); };
    Widget()->resize(100, 19);
    // The bar docks to the bottom of its parent by default.
    SetAlign(alBottom);
}

TStatusPanel* TStatusBar::Panel(int index) const { return static_cast<TStatusPanel*>(panels_.Items(index)); }

void TStatusBar::SetSimplePanel(bool v) {
    simplePanel_ = v;
    Rebuild();
}

void TStatusBar::SetSimpleText(const std::string& v) {
    simpleText_ = v;
    Rebuild();
}

// The index is not range-checked; it must name an existing panel.
QString TStatusBar::PanelText(int index) const { return Decode(Panel(index)->Text()); }

int TStatusBar::PanelWidthFor(const std::string& text) const {
    QWidget* w = Widget();
    const QFontMetrics metrics = w ? w->fontMetrics() : QFontMetrics(QApplication::font());
    // The sunken panel frame and a little air on each side.
    return metrics.horizontalAdvance(Decode(text)) + 12;
}

void TStatusBar::UpdateTexts() { Rebuild(); }

void TStatusBar::Rebuild() {
    // Every label is deleted and created again, so no label is ever updated in place.
    for (QLabel* l : labels_) delete l;
    labels_.clear();
    QWidget* w = Widget();
    if (!w) return;
    if (simplePanel_) {
        auto* l = new QLabel(Decode(simpleText_), w);
        // Insets the label two pixels on each side at full height.
        l->setGeometry(2, 0, w->width() - 4, w->height());
        l->show();
        labels_.push_back(l);
        return;
    }
    int x = 0;
    for (int i = 0; i < panels_.Count(); ++i) {
        TStatusPanel* p = Panel(i);
        auto* l = new QLabel(Decode(p->Text()), w);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        Qt::Alignment a = p->Alignment() == taCenter ? Qt::AlignHCenter : p->Alignment() == taRightJustify ? Qt::AlignRight : Qt::AlignLeft;
        l->setAlignment(a | Qt::AlignVCenter);
        bool last = i == panels_.Count() - 1;
        // The last panel stretches to the bar's right edge but never below its own width. For a
        // bar 300 wide with panels of 50 and 100, the second starts at 50 and gets max(100, 250) =
        // 250.
        l->setGeometry(x, 0, last ? std::max(p->Width(), w->width() - x) : p->Width(), w->height());
        l->show();
        labels_.push_back(l);
        // x advances by the stated width, not by the stretched width.
        x += p->Width();
    }
}

}  // namespace tv
