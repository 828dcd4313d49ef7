/*
 * TGauge draws through a private QWidget subclass that points back to it and paints from the
 * gauge's current values, while each setter stores its value and schedules a repaint. The range
 * setters keep MinValue at or below MaxValue and clamp Progress again, and StaticClass publishes
 * the values as properties.
 */
#include "dialogs/Gauge.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "platform/component/ClassBuilder.h"
#include "platform/ui/Widgets_p.h"

namespace tv {

namespace {

class GaugeWidget : public QWidget {
public:
    TGauge* gauge = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        if (!gauge) return;
        QPainter p(this);
        const QRect r = rect();
        p.fillRect(r, ToQColor(gauge->BackColor()));
        const int span = gauge->MaxValue() - gauge->MinValue();
        // The bar covers the widget width times the share done: width 200, range 0..120 and
        // progress 30 give 200 * 30 / 120 = 50 pixels. The product is taken in long long, and an
        // empty range draws no bar.
        const int done = span > 0 ? static_cast<int>(static_cast<long long>(r.width()) *
                                                     (gauge->Progress() - gauge->MinValue()) / span)
                                  : 0;
        if (done > 0) p.fillRect(QRect(r.left(), r.top(), done, r.height()), ToQColor(gauge->ForeColor()));
        p.setPen(Qt::darkGray);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        if (!gauge->ShowText()) return;
        const QString text = QString::number(gauge->PercentDone()) + QLatin1Char('%');
        // The text reads on both parts: black over the background, the background colour over the bar.
        p.setPen(Qt::black);
        // The text is drawn twice, once clipped to the unfilled part and once to the bar, so each
        // half takes its own colour.
        p.setClipRect(QRect(r.left() + done, r.top(), r.width() - done, r.height()));
        p.drawText(r, Qt::AlignCenter, text);
        p.setPen(ToQColor(gauge->BackColor()));
        p.setClipRect(QRect(r.left(), r.top(), done, r.height()));
        p.drawText(r, Qt::AlignCenter, text);
    }
};

}  // namespace

const TClassInfo& TGauge::StaticClass() {
    static const TClassInfo info = ClassBuilder<TGauge>("TGauge", &TControl::StaticClass())
                                       .Creatable()
                                       .Int("MinValue", &TGauge::MinValue, &TGauge::SetMinValue)
                                       .Int("MaxValue", &TGauge::MaxValue, &TGauge::SetMaxValue)
                                       .Int("Progress", &TGauge::Progress, &TGauge::SetProgress)
                                       .Int("ForeColor", &TGauge::ForeColor, &TGauge::SetForeColor)
                                       .Int("BackColor", &TGauge::BackColor, &TGauge::SetBackColor)
                                       .Bool("ShowText", &TGauge::ShowText, &TGauge::SetShowText)
                                       .Build();
    return info;
}

TGauge::TGauge(TComponent* owner) : TControl(owner, NewWidget<GaugeWidget>()) {
    // The widget is linked to its gauge right after construction; until then paintEvent draws
    // nothing.
    static_cast<GaugeWidget*>(Widget())->gauge = this;
    Widget()->resize(100, 100);
}

void TGauge::SetMinValue(int v) {
    min_ = v;
    // Raising MinValue above MaxValue drags MaxValue along, so 0..100 with SetMinValue(150)
    // becomes 150..150; SetProgress then pulls Progress into the new range.
    if (max_ < min_) max_ = min_;
    SetProgress(progress_);
}

void TGauge::SetMaxValue(int v) {
    max_ = v;
    if (min_ > max_) min_ = max_;
    SetProgress(progress_);
}

void TGauge::SetProgress(int v) {
    // std::clamp needs min_ <= max_, which both range setters maintain.
    progress_ = std::clamp(v, min_, max_);
    if (Widget()) Widget()->update();
}

int TGauge::PercentDone() const {
    const long long span = static_cast<long long>(max_) - min_;
    // The percentage is truncated, so progress 1 in 0..3 gives 33, and a range of zero gives 0.
    return span > 0 ? static_cast<int>((static_cast<long long>(progress_) - min_) * 100 / span) : 0;
}

void TGauge::SetForeColor(TColor c) {
    fore_ = c;
    if (Widget()) Widget()->update();
}

void TGauge::SetBackColor(TColor c) {
    back_ = c;
    if (Widget()) Widget()->update();
}

void TGauge::SetShowText(bool v) {
    showText_ = v;
    if (Widget()) Widget()->update();
}

}  // namespace tv
