// The meter history chart of a demo equipment read daily with a gap of three days and a meter
// rollover: the readings and the lines the chart draws, the tool tips naming the documents, the
// PNG and PDF files, the window's keys and its pictures in GB, BIG5 and English.

#include <gtest/gtest.h>

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QImage>
#include <QLegendMarker>
#include <QLineSeries>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>
#include <QValueAxis>
#include <cstdio>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "meterhistory/MeterHistoryCF.h"
#include "meterhistory/MeterHistoryLoad.h"
#include "meterhistory/MeterHistoryProgram.h"
#include "meterhistory/MeterPlot.h"
#include "platform/text/Strings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ScriptedModalService.h"
#include "platform/ui/SendInput.h"
#include "schema/DemoData.h"
#include "services/HostServices.h"
#include "tests/server/appserver/HubFixture.h"

namespace tv::test {
namespace {

std::string PdfText(const fs::path& pdf) {
    std::string out;
    const std::string cmd = "pdftotext -layout '" + pdf.string() + "' - 2>/dev/null";
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

class MeterHistoryTest : public HubBackendTest {
protected:
    void SetUp() override {
        HubBackendTest::SetUp();
        if (IsSkipped()) return;
        // 2024-03-01 .. 03-20, no readings on the 8th, 9th and 10th; a 1000-hour meter that
        // starts at 900 rolls over on the 12th. The demo counts working days.
        AddDemoMeterHistory(*Db(), "EQ-100", "20240301", 20, {7, 8, 9}, 8, 1000);
        services_ = std::make_unique<THostServices>("admin", "DEMO");
    }
    void TearDown() override {
        services_.reset();
        HubBackendTest::TearDown();
    }
    TMeterHistoryContext Context() const { return {"admin", "DEMO", "DEMO", services_->Counter(), nullptr}; }
    TfrmMeterHistory* Window() {
        auto* w = Construct<TfrmMeterHistory>(nullptr);
        const Variant counter = services_->Counter();
        w->Query = [counter](const std::string& sql, const std::string& columns) {
            return counter.Call("GETCOUNTER", {Variant("SimpleSQL"),
                                               Variant::ArrayOf({Variant(sql), Variant(columns), Variant("DEMO"), Variant("N")}),
                                               Variant::ArrayOf({Variant("DEMO"), Variant("DEMO")})});
        };
        w->ExportFolder = dir_.string();
        return w;
    }
    // The lines of one legend name, run by run, as (x in days, y) lists: the legend's entries
    // come in the order the lines are drawn.
    static std::vector<std::vector<std::pair<double, double>>> Runs(const TfrmMeterHistory* w, const QString& name) {
        std::vector<std::vector<std::pair<double, double>>> out;
        const QList<QAbstractSeries*> legend = w->Chart()->series();
        for (qsizetype k = 0; k < legend.size(); ++k)
            if (legend[k]->name() == name && k < static_cast<qsizetype>(w->Plot()->Lines().size()))
                for (const QPolygonF& run : w->Plot()->Lines()[k].runs) {
                    out.emplace_back();
                    for (const QPointF& p : run) out.back().emplace_back(p.x() / 86400000.0, p.y());
                }
        return out;
    }
    TScriptedModalService modal_;
    ScopedModalService use_{modal_};
    std::unique_ptr<THostServices> services_;
};

TEST_P(MeterHistoryTest, TheSeriesFollowTheApprovedReadingsAndBreakWhereNoDocumentExists) {
    TfrmMeterHistory* w = Window();
    ASSERT_TRUE(w->Open("EQ-100", "20240301", "20240331"));
    const TMeterHistory& h = w->History();
    ASSERT_EQ(h.points.size(), 17u);
    EXPECT_EQ(h.runs, (std::vector<std::pair<int, int>>{{0, 6}, {7, 16}}));
    const double march1 = MeterDayOf("20240301");
    // (reading, day after March 1st, volume, meter, daily rate, proposal)
    struct Row {
        int i;
        double day, volume, meter, rate, proposal;
        const char* change;
    } rows[] = {
        {0, 0, 8, 908, 0, 0, ""},    // the first reading: no period, so no rate or proposal
        {1, 1, 6, 914, 6, 0, ""},    // 8 + (1 % 7) - 3, on a Saturday: no working day to propose for
        {6, 6, 11, 959, 11, 8, ""},
        {7, 10, 32, 991, 8, 16, ""},  // after the gap: four days, two of them a weekend
        {8, 11, 9, 0, 9, 8, "1"},     // 991 + 9 reaches the 1000-hour range: rolled over
        {16, 19, 10, 66, 10, 8, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.i);
        const TMeterReadingPoint& p = h.points[r.i];
        EXPECT_NEAR(p.at - march1, r.day + 8.0 / 24, 1e-9);
        EXPECT_DOUBLE_EQ(p.volume, r.volume);
        EXPECT_DOUBLE_EQ(p.meter, r.meter);
        EXPECT_DOUBLE_EQ(p.rate, r.rate);
        EXPECT_DOUBLE_EQ(p.proposal, r.proposal);
        EXPECT_EQ(p.change, r.change);
    }
    // The chart: one line per run and kind, joined only within a run; the first reading has no
    // rate and no proposal; one legend entry per kind.
    QChart* chart = w->Chart();
    ASSERT_NE(chart, nullptr);
    const auto volume = Runs(w, "运行量"), proposal = Runs(w, "建议运行量"), rate = Runs(w, "日运行率"),
               meter = Runs(w, "仪表读数");
    ASSERT_EQ(volume.size(), 2u);
    ASSERT_EQ(meter.size(), 2u);
    EXPECT_EQ(volume[0].size(), 7u);
    EXPECT_EQ(volume[1].size(), 10u);
    ASSERT_EQ(rate.size(), 2u);
    EXPECT_EQ(rate[0].size(), 6u);
    EXPECT_EQ(proposal[0].size(), 6u);
    EXPECT_NEAR(volume[1].front().first, march1 + 10 + 8.0 / 24, 1e-6);
    EXPECT_DOUBLE_EQ(proposal[1].front().second, 16);
    EXPECT_DOUBLE_EQ(meter[1].front().second, 991);
    EXPECT_DOUBLE_EQ(meter[1][1].second, 0);
    int legends = 0;
    for (QLegendMarker* m : chart->legend()->markers())
        if (m->isVisible()) ++legends;
    EXPECT_EQ(legends, 4);

    // A period without readings draws nothing; another equipment's readings never show.
    ASSERT_TRUE(w->Open("EQ-100", "20240308", "20240310"));
    EXPECT_TRUE(w->History().points.empty());
    ASSERT_TRUE(w->Open("EQ-001", "20240101", "20241231"));
    ASSERT_EQ(w->History().points.size(), 1u);
    EXPECT_EQ(w->History().Document(0), "R501-20240110001");
    Free(w);
}

// A long run is one line: no break the readings do not have, and no reading's day left out.
TEST_P(MeterHistoryTest, ALongRunIsOneUnbrokenLine) {
    AddDemoMeterHistory(*Db(), "EQ-200", "20230101", 300, {}, 8, 0);
    TfrmMeterHistory* w = Window();
    ASSERT_TRUE(w->Open("EQ-200", "20230101", "20231231"));
    ASSERT_EQ(w->History().runs.size(), 1u);
    const auto lines = Runs(w, "运行量");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), 300u);  // fewer readings than pixel columns: every one is drawn
    EXPECT_NEAR(lines[0].front().first, MeterDayOf("20230101080000000"), 1e-6);
    EXPECT_NEAR(lines[0].back().first, MeterDayOf("20231027080000000"), 1e-6);
    Free(w);
}

// Opened from the program, the window shows at once, names the equipment and lays its axes out
// while the readings are still being read, without freezing; the lines come with the readings,
// on the axes the window already showed.
TEST_P(MeterHistoryTest, AnOpeningWindowShowsItsEquipmentAndAxesWhileTheReadingsCome) {
    const Variant counter = services_->Counter();
    std::promise<void> gate;
    std::once_flag released;
    const std::shared_future<void> open = gate.get_future().share();
    auto release = [&] { std::call_once(released, [&] { gate.set_value(); }); };
    const TMeterHistoryQuery query = [counter, open](const std::string& sql, const std::string& columns) {
        if (sql.find("ORDER BY TL007") != std::string::npos) open.wait();  // the readings wait for the test
        return counter.Call("GETCOUNTER", {Variant("SimpleSQL"),
                                           Variant::ArrayOf({Variant(sql), Variant(columns), Variant("DEMO"), Variant("N")}),
                                           Variant::ArrayOf({Variant("DEMO"), Variant("DEMO")})});
    };
    // Should the window never look while it waits, the readings come anyway and the test fails.
    std::thread guard([&] {
        if (open.wait_for(std::chrono::seconds(20)) == std::future_status::timeout) release();
    });
    TMeterHistoryLoad load(query, "EQ-100", "20240301", "20240320");
    TfrmMeterHistory* w = Window();
    w->OpenWhenShown(load);
    struct Seen {
        QString title;
        double volume = -1, meter = -1;
        int paints = -1;
        bool visible = false;
    } seen;
    auto valueAxis = [](QChart* chart, Qt::Alignment side) {
        for (QAbstractAxis* a : chart->axes(Qt::Vertical))
            if (a->alignment() == side) return qobject_cast<QValueAxis*>(a);
        return static_cast<QValueAxis*>(nullptr);
    };
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QChart* frame = w->View()->chart();
        if (!frame || frame->title().isEmpty()) return;
        seen.title = frame->title();
        seen.volume = valueAxis(frame, Qt::AlignLeft)->max();
        seen.meter = valueAxis(frame, Qt::AlignRight)->max();
        for (QGraphicsItem* item : frame->childItems())
            if (auto* plot = dynamic_cast<TMeterPlot*>(item)) seen.paints = plot->Paints();
        seen.visible = w->Widget()->isVisible();
        poll.stop();
        release();
    });
    poll.start();
    w->Show();  // returns once the readings are drawn
    poll.stop();
    release();
    guard.join();
    EXPECT_TRUE(seen.visible);
    EXPECT_EQ(seen.paints, 0);  // no lines yet
    EXPECT_NE(seen.title.toStdString().find("EQ-100"), std::string::npos) << seen.title.toStdString();
    ASSERT_EQ(w->History().points.size(), 17u);
    ASSERT_EQ(w->View()->chart(), w->Chart());
    EXPECT_EQ(w->Chart()->title(), seen.title);
    // The largest volume is 32 and the meter reaches 991 before it rolls over.
    EXPECT_GE(seen.volume, 32);
    EXPECT_GE(seen.meter, 991);
    EXPECT_DOUBLE_EQ(valueAxis(w->Chart(), Qt::AlignLeft)->max(), seen.volume);
    EXPECT_DOUBLE_EQ(valueAxis(w->Chart(), Qt::AlignRight)->max(), seen.meter);
    QElapsedTimer drawing;
    drawing.start();
    while (w->Plot()->Paints() == 0 && drawing.elapsed() < 5000) QApplication::processEvents();
    EXPECT_GT(w->Plot()->Paints(), 0);
    Free(w);
}

TEST_P(MeterHistoryTest, EachPointsToolTipNamesItsDocument) {
    TfrmMeterHistory* w = Window();
    ASSERT_TRUE(w->Open("EQ-100", "20240301", "20240331"));
    struct Case {
        int index;
        std::string has;
    } cases[] = {{0, "R502-20240301001"}, {7, "R502-20240311001"}, {8, "R502-20240312001"}, {8, "仪表归零"}, {16, "R502-20240320001"}};
    for (const Case& c : cases) EXPECT_NE(w->PointToolTip(c.index).find(c.has), std::string::npos) << w->PointToolTip(c.index);
    // The pointer near a line shows the reading nearest to it in time; in a gap, no tip.
    w->SetBounds(0, 0, 900, 560);
    w->Show();
    QApplication::processEvents();
    const TMeterPlot* plot = w->Plot();
    ASSERT_NE(plot, nullptr);
    const auto meter = Runs(w, "仪表读数");
    ASSERT_EQ(meter.size(), 2u);  // the second run: the 11th, 12th, 13th...
    const TMeterPlot::Line& line = plot->Lines()[3];
    auto hover = [&](double day, double value) {
        const QPointF at = w->View()->mapFromScene(plot->Position(day * 86400000.0, value, line.axis));
        QMouseEvent move(QEvent::MouseMove, at, w->View()->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(w->View()->viewport(), &move);
    };
    hover(meter[1][2].first + 1.0 / 24, meter[1][2].second);  // an hour after the 13th
    EXPECT_NE(w->LastToolTip().find("R502-20240313001"), std::string::npos) << w->LastToolTip();
    EXPECT_TRUE(QToolTip::isVisible());
    hover(MeterDayOf("20240309120000000"), meter[1][2].second);  // no document covers the 9th
    QElapsedTimer fading;  // the tip fades out rather than vanishing
    fading.start();
    while (QToolTip::isVisible() && fading.elapsed() < 2000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(QToolTip::isVisible());
    hover(meter[0].front().first, meter[0].front().second);
    EXPECT_NE(w->LastToolTip().find("R502-20240301001"), std::string::npos) << w->LastToolTip();
    Free(w);
}

TEST_P(MeterHistoryTest, TheChartSavesAsPngAndPdfByItsKeys) {
    TfrmMeterHistory* w = Window();
    w->SetBounds(0, 0, 900, 560);
    ASSERT_TRUE(w->Open("EQ-100", "20240301", "20240331"));
    w->Show();
    QApplication::processEvents();
    modal_.Answer(mrOk);
    SendKey(*w, 'S', {ssCtrl});
    modal_.Answer(mrOk);
    SendKey(*w, 'P', {ssCtrl});
    const fs::path png = w->ExportPath("png"), pdf = w->ExportPath("pdf");
    EXPECT_EQ(png.filename(), "meter-EQ-100-20240301-20240331.png");
    ASSERT_TRUE(fs::exists(png));
    QImage image(QString::fromStdString(png.string()));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), w->View()->size());
    // The meter's colour is drawn: the chart is there, not an empty frame.
    int purple = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (image.pixelColor(x, y) == QColor(148, 103, 189)) ++purple;
    EXPECT_GT(purple, 20);
    const std::string text = PdfText(pdf);
    EXPECT_NE(text.find("EQ-100"), std::string::npos) << text;
    // Each save told the user where the file went.
    ASSERT_GE(modal_.Dialogs().size(), 2u);
    EXPECT_NE(modal_.Dialogs()[0].text.find(png.filename().string()), std::string::npos);
    Free(w);
}

TEST_P(MeterHistoryTest, TheWindowRefusesUnknownEquipmentAndBadDatesAndTakesTheKeyboard) {
    TfrmMeterHistory* w = Window();
    struct Case {
        std::string equipment, from, to;
    } cases[] = {{"EQ-999", "20240301", "20240331"}, {"EQ-100", "2024-3-1", "20240331"}, {"EQ-100", "20240230", "20240331"},
                 {"EQ-100'--", "20240301", "20240331"}};
    for (const Case& c : cases) {
        modal_.Answer(mrOk);
        EXPECT_FALSE(w->Open(c.equipment, c.from, c.to)) << c.equipment << " " << c.from;
    }
    EXPECT_EQ(modal_.Dialogs().size(), 4u);
    // Typed and shown by the keyboard: Enter through the fields, the last one shows.
    w->Show();
    w->edEquipment->SetFocus();
    QApplication::processEvents();
    w->edEquipment->SetText("EQ-100");
    SendKey(*w, VK_RETURN);
    ASSERT_TRUE(w->edFrom->Focused());
    w->edFrom->SetText("2024/03/01");
    SendKey(*w, VK_RETURN);
    ASSERT_TRUE(w->edTo->Focused());
    w->edTo->SetText("2024/03/20");
    SendKey(*w, VK_RETURN);
    EXPECT_EQ(w->History().points.size(), 17u);
    // A refusal leaves the chart shown as it was.
    modal_.Answer(mrOk);
    EXPECT_FALSE(w->Open("EQ-999", "20240301", "20240331"));
    EXPECT_EQ(w->History().points.size(), 17u);
    ASSERT_NE(w->Plot(), nullptr);
    EXPECT_EQ(w->View()->chart(), w->Chart());
    EXPECT_EQ(w->Plot()->parentItem(), w->Chart());
    EXPECT_EQ(w->Plot()->Lines().size(), 4u);
    EXPECT_FALSE(w->Plot()->Lines()[0].runs.empty());
    Free(w);
    EXPECT_EQ(RunMeterHistoryProgram("EQTR11", Context(), Variant(), Variant()), -1);
}

TEST_P(MeterHistoryTest, PicturesInEachCodePage) {
    std::ofstream(dir_ / "registry.ini") << "[HKEY_LOCAL_MACHINE\\Software\\KLB\\Veltrane]\nClientPath="
                                         << (dir_ / "client").string() << "/\n";
    setenv("TV_REGISTRY", (dir_ / "registry.ini").c_str(), 1);
    fs::create_directories(dir_ / "client" / "MultiLanguage");
    fs::copy(fs::path(TV_SOURCE_DIR) / "host/meterhistory/resources/MultiLanguage/ENG",
             dir_ / "client" / "MultiLanguage" / "ENG");
    for (int cp : {936, 950, 437}) {
        std::ofstream(dir_ / "client" / "VeltraneC.ini") << "[CodePage]\r\nUICodePage=" << cp << "\r\n";
        std::string show, tip;
        modal_.AnswerForm([&](TForm& f) {
            auto& w = dynamic_cast<TfrmMeterHistory&>(f);
            f.Widget()->activateWindow();
            QApplication::processEvents();
            show = cp == 950 ? ToUtf8(w.btnShow->Caption(), 950) : U(w.btnShow->Caption());
            tip = w.PointToolTip(8);
            const fs::path out = fs::path(TV_BINARY_DIR) / "screenshots";
            fs::create_directories(out);
            const std::string name = "MeterHistory_" + std::to_string(cp) + (Postgres() ? "_pg" : "") + ".png";
            EXPECT_TRUE(f.Widget()->grab().save(QString::fromStdString((out / name).string())));
            SendKey(f, VK_ESCAPE);
        });
        const Variant modes = Variant::ArrayOf({6, 0, Variant::ArrayOf({Variant("EQ-100"), Variant("20240301"), Variant("20240320")})});
        EXPECT_EQ(RunMeterHistoryProgram("EQTR12", Context(), Variant(), modes), 0);
        EXPECT_EQ(show, cp == 437 ? "Show  F5" : cp == 950 ? "顯示 F5" : "显示 F5") << cp;
        EXPECT_NE(tip.find(cp == 437 ? "meter rollover" : cp == 950 ? "儀表歸零" : "仪表归零"), std::string::npos) << tip;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, MeterHistoryTest, HubBackends(), BackendName);

}  // namespace
}  // namespace tv::test
