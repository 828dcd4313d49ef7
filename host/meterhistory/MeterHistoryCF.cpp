#include "MeterHistoryCF.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QDir>
#include <QLineSeries>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QStandardPaths>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/component/ClassBuilder.h"
#include "platform/text/CodePage.h"
#include "platform/text/Format.h"
#include "platform/text/Strings.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Label.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/Panel.h"
#include "MeterHistoryLoad.h"
#include "MeterPlot.h"
#include "res/MeterHistoryCF.h"

namespace tv {

namespace {

constexpr qint64 kMsPerDay = 86400000;
// The widest plot a screen gives the chart, in pixel columns.
constexpr int kColumns = 400;
// Smooth lines cost more than they show once the readings are denser than the pixels.
constexpr std::size_t kSmoothBelow = 400;

std::string Number(double v) { return FormatFloat("0.##", v); }

// A round number near x: at least x when rounding up, else the nearest of 1, 2, 5 and 10 times a
// power of ten.
double NiceNumber(double x, bool up) {
    const double z = std::pow(10.0, std::floor(std::log10(x))), q = x / z;
    if (up) return (q <= 1 ? 1 : q <= 2 ? 2 : q <= 5 ? 5 : 10) * z;
    return (q < 1.5 ? 1 : q < 3 ? 2 : q < 7 ? 5 : 10) * z;
}

// An axis range widened to whole steps of a round size, and the ticks that mark them.
void NiceRange(double& min, double& max, int& ticks) {
    const double step = NiceNumber(NiceNumber(max - min, true) / std::max(1, ticks - 1), false);
    min = std::floor(min / step);
    max = std::ceil(max / step);
    ticks = static_cast<int>(max - min) + 1;
    min *= step;
    max *= step;
}

std::string ShownDate(const std::string& stamp) {
    if (stamp.size() < 8) return stamp;
    std::string s = stamp.substr(0, 4) + "/" + stamp.substr(4, 2) + "/" + stamp.substr(6, 2);
    if (stamp.size() >= 12) s += " " + stamp.substr(8, 2) + ":" + stamp.substr(10, 2);
    return s;
}

// A file name from the equipment code and the dates: nothing in them can leave the folder.
std::string SafeName(const std::string& s) {
    std::string out;
    for (unsigned char ch : s) out += std::isalnum(ch) || ch == '-' || ch == '_' ? static_cast<char>(ch) : '_';
    return out;
}

}  // namespace

const TClassInfo& TfrmMeterHistory::StaticClass() {
    using T = TfrmMeterHistory;
    static const TClassInfo info = ClassBuilder<T>("TfrmMeterHistory", &THostDialog::StaticClass())
                                       .Creatable()
                                       .Resource(res::MeterHistoryCF)
                                       .Field("pnlTools", &T::pnlTools)
                                       .Field("lblEquipment", &T::lblEquipment)
                                       .Field("edEquipment", &T::edEquipment)
                                       .Field("lblFrom", &T::lblFrom)
                                       .Field("edFrom", &T::edFrom)
                                       .Field("lblTo", &T::lblTo)
                                       .Field("edTo", &T::edTo)
                                       .Field("btnShow", &T::btnShow)
                                       .Field("btnPng", &T::btnPng)
                                       .Field("btnPdf", &T::btnPdf)
                                       .Field("btnClose", &T::btnClose)
                                       .Field("lblSummary", &T::lblSummary)
                                       .Field("pnlChart", &T::pnlChart)
                                       .Method("FormKeyDown", &T::FormKeyDown)
                                       .Method("btnShowClick", &T::btnShowClick)
                                       .Method("btnPngClick", &T::btnPngClick)
                                       .Method("btnPdfClick", &T::btnPdfClick)
                                       .Method("btnCloseClick", &T::btnCloseClick)
                                       .Build();
    return info;
}

TfrmMeterHistory::TfrmMeterHistory(TComponent* owner) : THostDialog(owner) {}

std::string TfrmMeterHistory::Utf8(const std::string& screenText) const {
    return ToUtf8(screenText, KlConverter && KlConverter->UICodePage() == "950" ? 950 : 936);
}

QString TfrmMeterHistory::Q(const std::string& screenText) const { return QString::fromStdString(Utf8(screenText)); }

void TfrmMeterHistory::Tell(const std::string& screenText) const {
    MessageDialogRequest r;
    r.type = mtInformation;
    r.fontCharset = Font()->Charset();
    r.text = screenText;
    ModalService().MessageDialog(r);
}

bool TfrmMeterHistory::Open(const std::string& equipment, const std::string& from, const std::string& to) {
    TMeterHistoryLoad load(Query, equipment, from, to);
    return Open(load);
}

bool TfrmMeterHistory::Open(TMeterHistoryLoad& load) { return Begin(load) && Finish(load); }

void TfrmMeterHistory::OpenWhenShown(TMeterHistoryLoad& load) {
    if (Begin(load)) pending_ = &load;
}

void TfrmMeterHistory::SetVisible(bool visible) {
    THostDialog::SetVisible(visible);
    if (visible && pending_) Finish(*std::exchange(pending_, nullptr));
}

bool TfrmMeterHistory::Begin(TMeterHistoryLoad& load) {
    pending_ = nullptr;
    edEquipment->SetText(ToScreen(load.Equipment()));
    edFrom->SetText(load.TypedFrom());
    edTo->SetText(load.TypedTo());
    if (load.From().empty() || load.To().empty()) {
        Tell(LangText("sBadDate", "日期请输入为 YYYYMMDD"));
        return false;
    }
    // The frame is made and laid out while the readings come; the chart shown so far stays
    // until they have come.
    frame_ = MakeFrame(load.From(), load.To());
    view_->setChart(frame_.chart);
    if (auto head = load.Head()) ShowHead(frame_, load, *head);
    return true;
}

bool TfrmMeterHistory::Finish(TMeterHistoryLoad& load) {
    Frame frame = std::exchange(frame_, Frame{});
    if (!chart_ && Visible()) {
        // A window opening shows its frame meanwhile, with its axes as soon as the head has
        // come, so that only the lines are left to paint when the readings come. The user's
        // input waits.
        const QPointer<QWidget> alive(Widget());
        while (!load.Ready()) {
            if (!frame.head)
                if (auto head = load.Head()) ShowHead(frame, load, *head);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
            if (!alive) return false;  // closed and freed meanwhile
        }
    }
    std::optional<TMeterHistory> h;
    auto refused = [&] {
        if (chart_) {
            view_->setChart(chart_);
            delete frame.chart;
        } else {
            chart_ = frame.chart;
            plot_ = frame.plot;
        }
    };
    try {
        h = load.Take();
    } catch (...) {
        refused();
        throw;
    }
    if (!h) {
        refused();
        Tell(Format(LangText("sNoEquipment", "设备[%s]不存在!"), {ToScreen(load.Equipment())}));
        return false;
    }
    history_ = std::move(*h);
    from_ = load.From();
    to_ = load.To();
    Draw(frame);
    return true;
}

namespace {

struct Kind {
    const char* name;  // the language package's key
    const char* text;  // and its GB text
    QColor colour;
    Qt::PenStyle style;
    bool right;  // the meter's axis
    double TMeterReadingPoint::*value;
    bool needsPeriod;  // a first reading has no period, so no rate or proposal
};
const Kind kKinds[] = {
    {"sVolume", "运行量", QColor(31, 119, 180), Qt::SolidLine, false, &TMeterReadingPoint::volume, false},
    {"sProposal", "建议运行量", QColor(255, 127, 14), Qt::DashLine, false, &TMeterReadingPoint::proposal, true},
    {"sRate", "日运行率", QColor(44, 160, 44), Qt::DotLine, false, &TMeterReadingPoint::rate, true},
    {"sMeter", "仪表读数", QColor(148, 103, 189), Qt::SolidLine, true, &TMeterReadingPoint::meter, false},
};

QPen KindPen(const Kind& k) {
    QPen pen(k.colour);
    pen.setWidthF(1.6);
    pen.setStyle(k.style);
    return pen;
}

}  // namespace

TfrmMeterHistory::Frame TfrmMeterHistory::MakeFrame(const std::string& from, const std::string& to) {
    if (!view_) {
        // The status line takes its height now, so the chart's panel already has its own.
        if (lblSummary->Caption().empty()) lblSummary->SetCaption(" ");
        Realign();
        auto* layout = new QVBoxLayout(pnlChart->Widget());
        layout->setContentsMargins(0, 0, 0, 0);
        view_ = new QChartView(pnlChart->Widget());
        view_->viewport()->setAutoFillBackground(false);  // the chart paints all of it
        layout->addWidget(view_);
        // At its size now, so that the chart is laid out here rather than again when shown.
        view_->setGeometry(pnlChart->Widget()->contentsRect());
    }
    Frame f;
    f.chart = new QChart();
    f.chart->legend()->setAlignment(Qt::AlignBottom);
    f.time = new QDateTimeAxis;
    f.time->setFormat("yyyy/MM/dd");
    f.time->setTitleText(Q(LangText("sDate", "截止日期")));
    const double lo = MeterDayOf(from), hi = MeterDayOf(to) + 1;
    f.time->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(lo * kMsPerDay), Qt::UTC),
                     QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(hi * kMsPerDay), Qt::UTC));
    f.volume = new QValueAxis;
    f.meter = new QValueAxis;
    f.meter->setTitleText(Q(LangText("sMeter", "仪表读数")));
    // The texts that wait for the readings are looked up now, while they come.
    f.title = LangText("sTitle", "%s %s: %s 至 %s 已审核读数");
    f.perDay = LangText("sPerDay", "运行量 / 日运行率");
    f.summary = LangText("sSummary", "%d 笔读数, %d 处间断, 运行量合计 %s");
    f.chart->addAxis(f.time, Qt::AlignBottom);
    f.chart->addAxis(f.volume, Qt::AlignLeft);
    f.chart->addAxis(f.meter, Qt::AlignRight);
    for (const Kind& k : kKinds) {
        // The legend's entry: a series without points, so the chart draws nothing of its own.
        auto* legend = new QLineSeries;
        legend->setName(Q(LangText(k.name, k.text)));
        legend->setPen(KindPen(k));
        f.chart->addSeries(legend);
        legend->attachAxis(f.time);
        legend->attachAxis(k.right ? f.meter : f.volume);
    }
    f.plot = new TMeterPlot(f.chart, f.time);
    f.plot->OnHover = [this](int reading) {
        RunGuarded([&] {
            if (reading < 0) return QToolTip::hideText();
            ShowToolTip(reading);
        });
    };
    return f;
}

namespace {

// A value axis from 0 to a round number above `top`. Each change of an axis lays its labels out
// again: only what differs is set, and its range, ticks and format at once.
void SetValueRange(QValueAxis* axis, double top) {
    double min = 0, max = top > 0 ? top * 1.1 : 1;
    int ticks = 5;
    NiceRange(min, max, ticks);
    const QString format = max >= 20 ? "%.0f" : "%.1f";
    if (axis->min() == min && axis->max() == max && axis->tickCount() == ticks && axis->labelFormat() == format) return;
    axis->setLabelFormat(format);
    axis->setTickCount(ticks);
    axis->setRange(min, max);
}

}  // namespace

void TfrmMeterHistory::SetTexts(const Frame& f, const std::string& equipment, const std::string& name,
                                const std::string& unit, const std::string& from, const std::string& to) {
    // A text set again lays the chart out again, even unchanged.
    const QString title = Q(Format(f.title, {ToScreen(equipment), ToScreen(name), ShownDate(from), ShownDate(to)}));
    if (f.chart->title() != title) f.chart->setTitle(title);
    const QString perDay = Q(f.perDay) + " (" + Q(ToScreen(unit)) + ")";
    if (f.volume->titleText() != perDay) f.volume->setTitleText(perDay);
}

void TfrmMeterHistory::ShowHead(Frame& f, const TMeterHistoryLoad& load, const TMeterHistoryHead& head) {
    f.head = true;
    SetTexts(f, load.Equipment(), head.name, head.unit, load.From(), load.To());
    // The volume axis also carries the rates and proposals, which the readings tell: most often
    // within the round range of the volumes.
    SetValueRange(f.volume, head.volumeTop);
    SetValueRange(f.meter, head.meterTop);
    view_->setRenderHint(QPainter::Antialiasing, static_cast<std::size_t>(std::max(0, head.count)) < kSmoothBelow);
}

void TfrmMeterHistory::Draw(const Frame& f) {
    SetTexts(f, history_.equipment, history_.name, history_.unit, from_, to_);
    const double lo = MeterDayOf(from_), hi = MeterDayOf(to_) + 1;
    double volumeMax = 0, meterMax = 0;
    for (const auto& p : history_.points) {
        volumeMax = std::max({volumeMax, p.volume, p.proposal, p.rate});
        meterMax = std::max(meterMax, p.meter);
    }
    std::vector<TMeterPlot::Line> lines;
    for (const Kind& k : kKinds) {
        TMeterPlot::Line line;
        line.pen = KindPen(k);
        line.axis = k.right ? f.meter : f.volume;
        for (const auto& [a, b] : history_.runs) {
            // A pixel column shows one low and one high value however many readings fall in it:
            // the line keeps its spikes and gaps and draws no point twice over.
            QPolygonF pts;
            std::vector<int> index;  // the reading behind each point drawn
            const double span = std::max(1.0, hi - lo);
            int bucket = -1, low = -1, high = -1;
            auto flush = [&] {
                if (low < 0) return;
                const int a1 = std::min(low, high), b1 = std::max(low, high);
                for (int i : {a1, b1}) {
                    if (!index.empty() && index.back() == i) continue;
                    pts.append(QPointF(history_.points[i].at * kMsPerDay, history_.points[i].*k.value));
                    index.push_back(i);
                }
            };
            pts.reserve(std::min(b - a + 1, 2 * kColumns + 2));
            for (int i = a; i <= b; ++i) {
                const auto& p = history_.points[i];
                if (k.needsPeriod && p.days <= 0) continue;
                const int column = static_cast<int>((p.at - lo) / span * kColumns);
                if (column != bucket) {
                    flush();
                    bucket = column;
                    low = high = i;
                } else {
                    if (p.*k.value < history_.points[low].*k.value) low = i;
                    if (p.*k.value > history_.points[high].*k.value) high = i;
                }
            }
            flush();
            if (pts.isEmpty()) continue;
            line.runs.push_back(std::move(pts));
            line.readings.push_back(std::move(index));
            line.dotted.push_back(b - a < 200);  // dots only where they stay apart
        }
        lines.push_back(std::move(line));
    }
    SetValueRange(f.volume, volumeMax);
    SetValueRange(f.meter, meterMax);

    std::vector<double> times;
    times.reserve(history_.points.size());
    for (const auto& p : history_.points) times.push_back(p.at * kMsPerDay);
    f.plot->SetLines(std::move(lines), std::move(times));

    view_->setRenderHint(QPainter::Antialiasing, history_.points.size() < kSmoothBelow);
    QChart* old = chart_ == f.chart ? nullptr : chart_;
    chart_ = f.chart;
    plot_ = f.plot;
    delete old;

    double total = 0;
    for (const auto& p : history_.points) total += p.volume;
    lblSummary->SetCaption("  " + Format(f.summary,
                                  {static_cast<int>(history_.points.size()),
                                   history_.runs.empty() ? 0 : static_cast<int>(history_.runs.size()) - 1, Number(total)}) +
                           " " + ToScreen(history_.unit));
}

std::string TfrmMeterHistory::PointToolTip(int index) const {
    if (index < 0 || index >= static_cast<int>(history_.points.size())) return {};
    const TMeterReadingPoint& p = history_.points[index];
    std::string tip = Format(LangText("sTip", "%s 序号%s  %s  运行量 %s  仪表 %s  日运行率 %s  建议 %s"),
                             {ToScreen(history_.Document(index)), ToScreen(history_.Line(index)),
                              ShownDate(history_.CutOff(index)), Number(p.volume),
                              Number(p.meter), Number(p.rate), Number(p.proposal)});
    if (p.change == "1") tip += "  (" + LangText("sRollover", "仪表归零") + ")";
    else if (p.change == "2") tip += "  (" + LangText("sReplacement", "换表") + ")";
    return Utf8(tip);
}

void TfrmMeterHistory::ShowToolTip(int index) {
    lastToolTip_ = PointToolTip(index);
    QToolTip::showText(QCursor::pos(), QString::fromStdString(lastToolTip_), view_);
}

std::string TfrmMeterHistory::ExportPath(const char* extension) const {
    QString folder = QString::fromStdString(ExportFolder);
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir().mkpath(folder);
    return (folder + "/").toStdString() + "meter-" + SafeName(history_.equipment) + "-" + from_ + "-" + to_ + "." +
           extension;
}

bool TfrmMeterHistory::ExportPng(const std::string& path) const {
    if (!view_ || !chart_) return false;
    return view_->grab().save(QString::fromStdString(path), "PNG");
}

bool TfrmMeterHistory::ExportPdf(const std::string& path) const {
    if (!view_ || !chart_) return false;
    QPdfWriter writer(QString::fromStdString(path));
    writer.setResolution(150);
    writer.setTitle(chart_->title());
    writer.setCreator(QStringLiteral("EQTR12"));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(12, 12, 12, 12),
                                     QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&writer)) return false;
    view_->render(&painter, QRectF(0, 0, writer.width(), writer.height()), view_->viewport()->rect());
    return painter.end();
}

void TfrmMeterHistory::FormKeyDown(TObject*, Word& key, TShiftState shift) {
    if (key == VK_F5) btnShowClick(this);
    else if (key == 'S' && shift.Contains(ssCtrl)) btnPngClick(this);
    else if (key == 'P' && shift.Contains(ssCtrl)) btnPdfClick(this);
    else if (key == VK_ESCAPE) SetModalResult(mrCancel);
    else if (key == VK_RETURN && edEquipment->Focused()) edFrom->SetFocus();
    else if (key == VK_RETURN && edFrom->Focused()) edTo->SetFocus();
    else if (key == VK_RETURN && edTo->Focused()) btnShowClick(this);
    else return;
    key = 0;
}

void TfrmMeterHistory::btnShowClick(TObject*) {
    Open(FromScreen(Trim(edEquipment->Text())), Trim(edFrom->Text()), Trim(edTo->Text()));
}

void TfrmMeterHistory::btnPngClick(TObject*) {
    if (!chart_) return;
    const std::string path = ExportPath("png");
    Tell(Format(ExportPng(path) ? LangText("sSaved", "已保存到 %s") : LangText("sNotSaved", "无法写入 %s"), {path}));
}

void TfrmMeterHistory::btnPdfClick(TObject*) {
    if (!chart_) return;
    const std::string path = ExportPath("pdf");
    Tell(Format(ExportPdf(path) ? LangText("sSaved", "已保存到 %s") : LangText("sNotSaved", "无法写入 %s"), {path}));
}

void TfrmMeterHistory::btnCloseClick(TObject*) { SetModalResult(mrCancel); }

}  // namespace tv
