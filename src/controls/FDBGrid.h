#pragma once
// TFDBGrid: the document grid of the forms. Over the data grid it colours rows by record
// number (odd, even) and the current record, draws check-box cells with the module's pictures,
// continues the grid lines into the empty area below the last record (GrawGridInBlank), appends
// a record when that area is clicked, and can draw amount columns accounting-style, one digit
// per ruled position (CHNCurrencyFields).

#include <memory>
#include <string>

#include "platform/component/StringList.h"
#include "platform/grid/DBGrid.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"  // TTextLayout

namespace tv {

class TFDBGrid;

// Row colours; changing one repaints the grid.
class TFDBGridColors : public TPersistent {
public:
    explicit TFDBGridColors(TFDBGrid* grid = nullptr) : grid_(grid) {}
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TColor OddRecColor() const noexcept { return odd_; }
    void SetOddRecColor(TColor c);
    TColor EvenRecColor() const noexcept { return even_; }
    void SetEvenRecColor(TColor c);
    TColor FocusRecColor() const noexcept { return focus_; }
    void SetFocusRecColor(TColor c);
    // The colour of record recNo (1-based) when it is not the current one.
    TColor RecordColor(int recNo) const { return recNo % 2 ? odd_ : even_; }

private:
    void Changed();
    TFDBGrid* grid_;
    TColor odd_ = 15532027;   // RGB(251, 255, 236)
    TColor even_ = 15202766;  // RGB(206, 249, 231)
    TColor focus_ = 15916215; // RGB(183, 220, 242)
};

// Accounting-style drawing of amount cells; every change notifies OnChange.
class TCurrencyStyle : public TPersistent {
public:
    TCurrencyStyle();
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    bool Enabled() const noexcept { return enabled_; }
    void SetEnabled(bool v) { enabled_ = v; Changed(); }
    TStrings* CurrencyNames() noexcept { return &names_; }
    int DigitalNumber() const noexcept { return digits_; }
    void SetDigitalNumber(int v);
    int DecimalNumber() const noexcept { return decimals_; }
    void SetDecimalNumber(int v);  // ignored outside 0 .. DigitalNumber - 1
    bool FixColWidth() const noexcept { return fixColWidth_; }
    void SetFixColWidth(bool v) { fixColWidth_ = v; Changed(); }
    const std::string& CurrencySymbol() const noexcept { return symbol_; }
    void SetCurrencySymbol(const std::string& v) { symbol_ = v; Changed(); }
    bool CurrencySymbolAligned() const noexcept { return symbolAligned_; }
    void SetCurrencySymbolAligned(bool v) { symbolAligned_ = v; Changed(); }
    int GridLineWidth() const noexcept { return lineWidth_; }
    void SetGridLineWidth(int v) { lineWidth_ = std::max(0, v); Changed(); }
    TColor GridLineColor() const noexcept { return lineColor_; }
    void SetGridLineColor(TColor v) { lineColor_ = v; Changed(); }
    TColor KilobitSeparatorColor() const noexcept { return kiloColor_; }
    void SetKilobitSeparatorColor(TColor v) { kiloColor_ = v; Changed(); }
    TColor DecimalSeparatorColor() const noexcept { return decimalColor_; }
    void SetDecimalSeparatorColor(TColor v) { decimalColor_ = v; Changed(); }
    TColor Color() const noexcept { return color_; }
    void SetColor(TColor v) { color_ = v; Changed(); }
    bool ColorUseGridCellColor() const noexcept { return useCellColor_; }
    void SetColorUseGridCellColor(bool v) { useCellColor_ = v; Changed(); }
    TColor NegativeColor() const noexcept { return negativeColor_; }
    void SetNegativeColor(TColor v) { negativeColor_ = v; Changed(); }
    bool ShowNegativeColor() const noexcept { return showNegativeColor_; }
    void SetShowNegativeColor(bool v) { showNegativeColor_ = v; Changed(); }
    bool ShowNegativeFont() const noexcept { return showNegativeFont_; }
    void SetShowNegativeFont(bool v) { showNegativeFont_ = v; Changed(); }
    bool ShowNegativeSign() const noexcept { return showNegativeSign_; }
    void SetShowNegativeSign(bool v) { showNegativeSign_ = v; Changed(); }
    bool ZeroEmpty() const noexcept { return zeroEmpty_; }
    void SetZeroEmpty(bool v) { zeroEmpty_ = v; Changed(); }
    TTextLayout TextLayout() const noexcept { return layout_; }
    void SetTextLayout(TTextLayout v) { layout_ = v; Changed(); }
    int MaxLength() const noexcept { return maxLength_; }
    void SetMaxLength(int v) { maxLength_ = v; Changed(); }
    TFont* NegativeFont() noexcept { return &negativeFont_; }
    TFont* CurrencyFont() noexcept { return &currencyFont_; }

    // Whether field is drawn in this style, and with how many decimals.
    bool Covers(const std::string& fieldName, int& decimals) const;

    // The digits and symbol of value as they fill positions, right-aligned: one entry per
    // position ("" for an empty one). Too long an amount fills every position with "#".
    std::vector<std::string> PositionTexts(double value, int decimals, int positions) const;

    TNotifyEvent OnChange;

private:
    void Changed() { OnChange(this); }
    bool enabled_ = false;
    TStringList names_;
    int digits_ = 10;
    int decimals_ = 2;
    bool fixColWidth_ = true;
    std::string symbol_;
    bool symbolAligned_ = false;
    int lineWidth_ = 1;
    TColor lineColor_ = 12632256;
    TColor kiloColor_ = 32768;
    TColor decimalColor_ = 255;
    TColor color_ = 16777215;
    bool useCellColor_ = true;
    TColor negativeColor_ = 255;
    bool showNegativeColor_ = false;
    bool showNegativeFont_ = false;
    bool showNegativeSign_ = true;
    bool zeroEmpty_ = false;
    TTextLayout layout_ = tlTop;
    int maxLength_ = 18;
    TFont negativeFont_;
    TFont currencyFont_;
};

class TFDBGrid : public TwwDBGrid {
public:
    explicit TFDBGrid(TComponent* owner);
    ~TFDBGrid() override;
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TFDBGridColors* GridColors() noexcept { return &colors_; }
    TCurrencyStyle* CHNCurrencyFields() noexcept { return &currency_; }
    bool GrawGridInBlank() const noexcept { return drawBlank_; }
    void SetGrawGridInBlank(bool v);
    // The background the last data row was drawn with.
    TColor LastDrawnRowColor() const { return LastRowColor(); }
    // Empty rows drawn below the records at the last paint.
    int BlankRowsDrawn() const { return blankRows_; }

    void Relayout();

protected:
    void DoCalcCellColors(const TGridCell& cell, TFont& font, TBrush& brush) override;
    void DrawDataCell(QPainter& painter, const QRect& rect, const TGridCell& cell) override;
    void DrawCheckBox(QPainter& painter, const QRect& rect, bool checked, const TBrush& brush) override;
    void PaintOver(QPainter& painter) override;
    void PaintIndicatorOver(QPainter& painter) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    // The rows below the records: their count, the first one's top and the colour of the first
    // (in viewport coordinates).
    int BlankRowCount(int& top) const;
    void DrawAmount(QPainter& painter, const QRect& rect, const std::string& text, int decimals, TColor cellColor,
                    bool blank);
    void AppendByClick(int x, int y);

    TFDBGridColors colors_{this};
    TCurrencyStyle currency_;
    bool drawBlank_ = true;
    int blankRows_ = 0;
};

// Registers the document grid's classes (and the grid package's) for resources; idempotent.
void RegisterFDBGrid();

}  // namespace tv
