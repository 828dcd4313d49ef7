#pragma once
// TfrmMeterHistory: the chart of one equipment's approved readings over a period: the running
// volume of each reading with the proposal the daily rate makes for the same period beside it,
// the period's daily rate, and the meter after each reading on a second axis. Readings join
// into lines at their usual spacing and break where no document covers the days between; a
// point's tool tip names its document. The chart saves as PNG and PDF.
//
//   auto* w = Construct<TfrmMeterHistory>(nullptr);
//   w->Query = [&](const std::string& sql, const std::string& cols) { return counter SimpleSQL; };
//   w->Open("EQ-001", "20240101", "20241231");   // false (with a message) for unknown equipment
//   w->ShowModal();
//
// Keys: F5 shows the period typed, Ctrl+S saves PNG, Ctrl+P saves PDF, Esc closes; Enter moves
// through the equipment and the dates and shows the chart from the last one.

#include <string>

#include "MeterHistory.h"
#include "lookupwin/HostDialog.h"

class QChart;
class QDateTimeAxis;
class QValueAxis;
class QChartView;
class QString;

namespace tv {

class TButton;
class TEdit;
class TLabel;
class TMeterHistoryLoad;
class TMeterPlot;
class TPanel;

class TfrmMeterHistory : public THostDialog {
public:
    explicit TfrmMeterHistory(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TPanel* pnlTools = nullptr;
    TLabel* lblEquipment = nullptr;
    TEdit* edEquipment = nullptr;
    TLabel* lblFrom = nullptr;
    TEdit* edFrom = nullptr;
    TLabel* lblTo = nullptr;
    TEdit* edTo = nullptr;
    TButton* btnShow = nullptr;
    TButton* btnPng = nullptr;
    TButton* btnPdf = nullptr;
    TButton* btnClose = nullptr;
    TLabel* lblSummary = nullptr;
    TPanel* pnlChart = nullptr;

    TMeterHistoryQuery Query;
    // Where Ctrl+S and Ctrl+P write ("" : the user's documents folder).
    std::string ExportFolder;

    // Reads and draws the period; false (the user told why) for unknown equipment or bad dates.
    bool Open(const std::string& equipment, const std::string& from, const std::string& to);
    // The same over a reading already under way: the chart's frame is made meanwhile.
    bool Open(TMeterHistoryLoad& load);
    // The first opening of a window about to be shown (ShowModal): the frame is made now and
    // painted when the window shows; the readings are drawn into it when they come, the user's
    // input waiting until then. `load` lives until the window has been shown.
    void OpenWhenShown(TMeterHistoryLoad& load);
    void SetVisible(bool visible) override;
    const TMeterHistory& History() const noexcept { return history_; }
    QChart* Chart() const noexcept { return chart_; }
    QChartView* View() const noexcept { return view_; }
    // The lines drawn over the chart's plot area.
    const TMeterPlot* Plot() const noexcept { return plot_; }

    // The tool tip of reading `index` (UTF-8), and the one shown last by hovering.
    std::string PointToolTip(int index) const;
    const std::string& LastToolTip() const noexcept { return lastToolTip_; }
    // The chart as it shows, to a PNG file or an A4 landscape PDF page.
    bool ExportPng(const std::string& path) const;
    bool ExportPdf(const std::string& path) const;
    // The file Ctrl+S / Ctrl+P write for the period shown.
    std::string ExportPath(const char* extension) const;

    void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
    void btnShowClick(TObject* sender);
    void btnPngClick(TObject* sender);
    void btnPdfClick(TObject* sender);
    void btnCloseClick(TObject* sender);

private:
    // A chart without data yet: axes, legend and the item that will draw the lines.
    struct Frame {
        QChart* chart = nullptr;
        QDateTimeAxis* time = nullptr;
        QValueAxis* volume = nullptr;
        QValueAxis* meter = nullptr;
        TMeterPlot* plot = nullptr;
        std::string title, perDay, summary;  // language texts (screen code page)
        bool head = false;                    // titles and axes shown from the load's head
    };
    Frame MakeFrame(const std::string& from, const std::string& to);
    bool Begin(TMeterHistoryLoad& load);
    void ShowHead(Frame& f, const TMeterHistoryLoad& load, const TMeterHistoryHead& head);
    void SetTexts(const Frame& f, const std::string& equipment, const std::string& name, const std::string& unit,
                  const std::string& from, const std::string& to);
    bool Finish(TMeterHistoryLoad& load);
    void Draw(const Frame& frame);
    QString Q(const std::string& screenText) const;
    std::string Utf8(const std::string& screenText) const;
    void Tell(const std::string& screenText) const;
    void ShowToolTip(int index);

    TMeterHistory history_;
    std::string from_, to_;
    QChart* chart_ = nullptr;
    TMeterPlot* plot_ = nullptr;  // the chart's lines, owned by the chart
    QChartView* view_ = nullptr;
    std::string lastToolTip_;
    Frame frame_;                            // made, waiting for its readings
    TMeterHistoryLoad* pending_ = nullptr;  // drawn when the window shows
};

}  // namespace tv
