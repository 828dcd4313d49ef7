#pragma once
// TMeterPlot: the lines of the meter history chart, painted as one item in the chart's scene
// over its plot area. The chart keeps the frame, the axes, the title and the legend; this item
// maps each value by the axes' current ranges and the plot area, and follows both when they
// change. Hovering reports the reading nearest in time to the pointer.
//
//   auto* plot = new TMeterPlot(chart, timeAxis);      // owned by the chart
//   plot->SetLines(std::move(lines), readingTimes);    // x in ms since 1970, y in axis units
//   plot->OnHover = [](int reading) { ... };           // -1 when the pointer leaves the readings
//
// Line series cost Qt Charts a scene item, a path and a hover shape per series; ten years of
// readings in them took several times the readings' own query to open.

#include <QGraphicsItem>
#include <QPen>
#include <QPolygonF>
#include <functional>
#include <vector>

class QChart;
class QDateTimeAxis;
class QValueAxis;

namespace tv {

class TMeterPlot : public QGraphicsItem {
public:
    struct Line {
        QPen pen;
        QValueAxis* axis = nullptr;      // the value axis the line is read against
        std::vector<QPolygonF> runs;     // points joined by the line; a gap between runs
        std::vector<std::vector<int>> readings;  // the reading behind each point of each run
        std::vector<bool> dotted;        // runs with a marker on each point (sparse ones)
    };

    TMeterPlot(QChart* chart, QDateTimeAxis* time);

    // `times`: every reading's time in ms since 1970, ascending, for hovering.
    void SetLines(std::vector<Line> lines, std::vector<double> times);
    const std::vector<Line>& Lines() const noexcept { return lines_; }
    // Where a value is drawn, in scene coordinates.
    QPointF Position(double ms, double value, const QValueAxis* axis) const;

    std::function<void(int reading)> OnHover;
    // Paintings so far of lines that have points (what a timing waits for).
    int Paints() const noexcept { return paints_; }

    QRectF boundingRect() const override { return area_; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    void Follow();

    QChart* chart_;
    QDateTimeAxis* time_;
    QRectF area_;
    std::vector<Line> lines_;
    std::vector<double> times_;
    int hovered_ = -1;
    int paints_ = 0;
};

}  // namespace tv
