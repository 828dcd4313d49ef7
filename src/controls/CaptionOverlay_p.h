#pragma once
// The caption of TKLCheckBox and TKlRadioButton: the native control paints its box (its own
// caption drawn in a transparent colour, so that it still takes clicks on the caption), then
// this overlay fills the caption area with the control's colour and draws the caption in the
// control's font and font colour, also when the control is disabled.

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include "controls/KLCheckBox.h"
#include "platform/ui/Control.h"

namespace tv {

inline void HideNativeCaption(QWidget* w) {
    if (!w) return;
    QPalette pal = w->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            pal.setColor(group, role, Qt::transparent);
    w->setPalette(pal);
}

class CaptionOverlay : public QWidget {
public:
    enum Kind { kCheckBox, kRadioButton };
    CaptionOverlay(QWidget* parent, TControl* control, Kind kind) : QWidget(parent), control_(control), kind_(kind) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(parent->rect());
        parent->installEventFilter(this);
        show();
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const TFont& font = *control_->Font();
        const int size = font.Size();
        const int b = CaptionBoxWidth(size);
        QRect area = rect().adjusted(b, 0, 0, 0);
        QRect fill(QPoint(area.left() - 4, area.top() - 4), QPoint(area.right() + 4, area.bottom() + 4));
        QColor bg = ToQColor(control_->Color());
        p.fillRect(fill, bg);
        p.setFont(font.ToQFont());
        p.setPen(ToQColor(font.Color()));
        const QString text = control_->Decode(control_->Caption());
        const int flags = Qt::TextShowMnemonic | Qt::TextSingleLine | Qt::AlignLeft;
        if (kind_ == kRadioButton) {
            p.drawText(area, flags | Qt::AlignVCenter, text);
        } else {
            if (size == 9) area.setTop(2);
            p.drawText(area, flags | Qt::AlignTop, text);
        }
    }

private:
    static QColor ToQColor(TColor c) {
        TColor rgb = ColorToRGB(c);
        return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
    }
    TControl* control_;
    Kind kind_;
};

}  // namespace tv
