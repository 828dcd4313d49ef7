/*
 * Builds the two 13-by-13 check pictures once and hands out references to them. Draw paints a
 * two-pixel sunken frame, and adds the tick for the checked picture.
 */
#include "controls/CheckPictures.h"

#include <QPainter>
#include <QPixmap>

#include "platform/ui/Application.h"

namespace tv {

namespace {

QPixmap Draw(bool checked) {
    QPixmap pm(13, 13);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // Sunken box: dark upper-left edges, light lower-right, white inside.
    p.fillRect(1, 1, 11, 11, Qt::white);
    p.setPen(QColor(128, 128, 128));
    p.drawLine(0, 0, 12, 0);
    p.drawLine(0, 0, 0, 12);
    p.setPen(QColor(64, 64, 64));
    p.drawLine(1, 1, 11, 1);
    p.drawLine(1, 1, 1, 11);
    p.setPen(QColor(212, 208, 200));
    p.drawLine(1, 11, 11, 11);
    p.drawLine(11, 1, 11, 11);
    p.setPen(Qt::white);
    p.drawLine(0, 12, 12, 12);
    p.drawLine(12, 0, 12, 12);
    if (checked) {
        // The classic seven-pixel tick, three pixels thick.
        p.setPen(Qt::black);
        for (int i = 0; i < 3; ++i) {
            // Each pass moves both strokes one pixel down. For example, i = 0 draws
            // (3,5)-(5,7)-(9,3) and i = 2 draws (3,7)-(5,9)-(9,5).
            p.drawLine(3, 5 + i, 5, 7 + i);
            p.drawLine(5, 7 + i, 9, 3 + i);
        }
    }
    return pm;
}

}  // namespace

const QPixmap& CheckPicture(bool checked) {
    EnsureApplication();
    // The statics are built on the first call only, after EnsureApplication, because a QPixmap
    // needs the application object; the returned reference stays valid afterwards.
    static const QPixmap on = Draw(true), off = Draw(false);
    return checked ? on : off;
}

}  // namespace tv
