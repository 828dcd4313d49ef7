#include "MeterPlot.h"

#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QGraphicsSceneHoverEvent>
#include <QPainter>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace tv {

namespace {

// Above the grid and the axes, under the legend, as the chart's own series lie.
constexpr qreal kSeriesZ = 4;
// How far from a reading, in pixels across, the pointer still means it.
constexpr qreal kHoverReach = 12;

}  // namespace

TMeterPlot::TMeterPlot(QChart* chart, QDateTimeAxis* time) : QGraphicsItem(chart), chart_(chart), time_(time) {
    setZValue(kSeriesZ);
    setAcceptHoverEvents(true);
    area_ = chart->plotArea();
    QObject::connect(chart, &QChart::plotAreaChanged, chart, [this] { Follow(); });
    QObject::connect(time, &QDateTimeAxis::rangeChanged, chart, [this] { update(); });
}

void TMeterPlot::Follow() {
    const QRectF area = chart_->plotArea();
    if (area == area_) return;
    prepareGeometryChange();
    area_ = area;
}

void TMeterPlot::SetLines(std::vector<Line> lines, std::vector<double> times) {
    for (const Line& l : lines)
        if (l.axis) QObject::connect(l.axis, &QValueAxis::rangeChanged, chart_, [this] { update(); });
    lines_ = std::move(lines);
    times_ = std::move(times);
    hovered_ = -1;
    update();
}

QPointF TMeterPlot::Position(double ms, double value, const QValueAxis* axis) const {
    const double x0 = time_->min().toMSecsSinceEpoch(), x1 = time_->max().toMSecsSinceEpoch();
    const double y0 = axis ? axis->min() : 0, y1 = axis ? axis->max() : 1;
    return {area_.left() + (ms - x0) / std::max(1.0, x1 - x0) * area_.width(),
            area_.bottom() - (value - y0) / (y1 > y0 ? y1 - y0 : 1.0) * area_.height()};
}

void TMeterPlot::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (area_.isEmpty()) return;
    painter->save();
    painter->setClipRect(area_.adjusted(-2, -2, 2, 2));
    const double x0 = time_->min().toMSecsSinceEpoch(), x1 = time_->max().toMSecsSinceEpoch();
    const double sx = area_.width() / std::max(1.0, x1 - x0);
    QPolygonF shown;
    for (const Line& line : lines_) {
        const double y0 = line.axis ? line.axis->min() : 0, y1 = line.axis ? line.axis->max() : 1;
        const double sy = area_.height() / (y1 > y0 ? y1 - y0 : 1.0);
        QPen pen = line.pen;
        // Unsmoothed (dense) lines are one pixel wide: wider ones run into each other, and each
        // would be stroked as a shape rather than drawn pixel by pixel.
        if (!painter->testRenderHint(QPainter::Antialiasing)) pen.setWidth(0);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        for (std::size_t r = 0; r < line.runs.size(); ++r) {
            const QPolygonF& run = line.runs[r];
            shown.resize(run.size());
            for (qsizetype i = 0; i < run.size(); ++i)
                shown[i] = QPointF(area_.left() + (run[i].x() - x0) * sx, area_.bottom() - (run[i].y() - y0) * sy);
            if (shown.size() > 1) painter->drawPolyline(shown);
            if ((r < line.dotted.size() && line.dotted[r]) || shown.size() == 1) {
                // Markers are round and solid whatever the line's dashes.
                const qreal radius = std::max<qreal>(1.5, line.pen.widthF() * 1.25);
                painter->save();
                painter->setPen(Qt::NoPen);
                painter->setBrush(line.pen.color());
                for (const QPointF& p : shown) painter->drawEllipse(p, radius, radius);
                painter->restore();
            }
        }
    }
    painter->restore();
    if (!times_.empty()) ++paints_;
}

void TMeterPlot::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
    int found = -1;
    if (!times_.empty() && area_.contains(event->pos())) {
        const double x0 = time_->min().toMSecsSinceEpoch(), x1 = time_->max().toMSecsSinceEpoch();
        const double at = x0 + (event->pos().x() - area_.left()) / std::max(1.0, area_.width()) * (x1 - x0);
        auto it = std::lower_bound(times_.begin(), times_.end(), at);
        if (it == times_.end() || (it != times_.begin() && at - *(it - 1) < *it - at)) --it;
        const double px = std::abs(*it - at) / std::max(1.0, x1 - x0) * area_.width();
        if (px <= kHoverReach) found = static_cast<int>(it - times_.begin());
    }
    // The tip follows the pointer while it stays near a reading; it goes once, when it leaves.
    if (found < 0 && hovered_ < 0) return;
    hovered_ = found;
    if (OnHover) OnHover(found);
}

void TMeterPlot::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
    if (hovered_ < 0) return;
    hovered_ = -1;
    if (OnHover) OnHover(-1);
}

}  // namespace tv
