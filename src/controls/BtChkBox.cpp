/*
 * A check box drawn from bitmaps: one picture per state, each holding one or two cells side by
 * side, with the second cell drawn while the control is disabled. BitCheckWidget is the Qt widget
 * behind the control; it forwards painting to TBitCheckBox::Paint and repaints when focus changes.
 * Mouse release and the space key call Click, which steps the state with Toggle and then raises
 * the base Click. The caption takes "&" mnemonics, and the glyph sits on the left or the right by
 * Alignment.
 */
#include "controls/BtChkBox.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QWidget>

#include "platform/component/ClassBuilder.h"
#include "platform/dbctrls/Pictures.h"
#include "platform/ui/Application.h"

namespace tv {

namespace {
const TEnumInfo kStates{{"cbUnchecked", "cbChecked", "cbGrayed"}};
const TEnumInfo kAlignments{{"taLeftJustify", "taRightJustify", "taCenter"}};
// Indexed by the state value, in the same order as kStates.
const char* const kResourceNames[3] = {"UNCHECKED", "CHECKED", "GRAYED"};

class BitCheckWidget : public QWidget {
public:
    BitCheckWidget() { setFocusPolicy(Qt::StrongFocus); }
    TBitCheckBox* control = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        if (!control) return;
        QPainter p(this);
        control->Paint(p);
    }
    void focusInEvent(QFocusEvent* e) override {
        QWidget::focusInEvent(e);
        update();
    }
    void focusOutEvent(QFocusEvent* e) override {
        QWidget::focusOutEvent(e);
        update();
    }
};

// "&x" shows x underlined; "&&" is one "&".
QString Shown(const QString& caption, int* underline) {
    QString out;
    *underline = -1;
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size()) {
            ++i;
            if (caption[i] != '&' && *underline < 0) *underline = out.size();
        }
        out += caption[i];
    }
    return out;
}
}  // namespace

const TClassInfo& TBitCheckBox::StaticClass() {
    static const TClassInfo info =
        ClassBuilder<TBitCheckBox>("TBitCheckBox", &TWinControl::StaticClass())
            .Creatable()
            .Enum("State", kStates, &TBitCheckBox::State, &TBitCheckBox::SetState)
            .Bool("Checked", &TBitCheckBox::Checked, &TBitCheckBox::SetChecked)
            .Bool("AllowGrayed", &TBitCheckBox::AllowGrayed, &TBitCheckBox::SetAllowGrayed)
            .Enum("Alignment", kAlignments, &TBitCheckBox::Alignment, &TBitCheckBox::SetAlignment)
            .Bool("Ctl3D", &TBitCheckBox::Ctl3D, &TBitCheckBox::SetCtl3D)
            .Int("CheckedNumGlyphs", &TBitCheckBox::CheckedNumGlyphs, &TBitCheckBox::SetCheckedNumGlyphs)
            .Int("GrayedNumGlyphs", &TBitCheckBox::GrayedNumGlyphs, &TBitCheckBox::SetGrayedNumGlyphs)
            .Int("UncheckedNumGlyphs", &TBitCheckBox::UncheckedNumGlyphs, &TBitCheckBox::SetUncheckedNumGlyphs)
            .Build();
    return info;
}

// The application object must exist before the widget is built, and the widget is built before the
// TWinControl base takes it.
TBitCheckBox::TBitCheckBox(TComponent* owner) : TWinControl(owner, [] {
    EnsureApplication();
    return new BitCheckWidget;
}()) {
    // Lets paintEvent reach this control; until this runs the widget paints nothing.
    static_cast<BitCheckWidget*>(Widget())->control = this;
    Widget()->resize(97, 17);
    SetTabStop(true);
    // A null picture makes SetGlyph load the state's built-in resource.
    for (TCheckBoxState s : {cbUnchecked, cbChecked, cbGrayed}) SetGlyph(s, QPixmap());
}

void TBitCheckBox::SetState(TCheckBoxState s) {
    if (s == state_) return;
    state_ = s;
    if (Widget()) Widget()->update();
}

void TBitCheckBox::SetAlignment(TAlignment a) {
    // Centre is stored as right-justified, so only two layouts are ever drawn.
    alignment_ = a == taCenter ? taRightJustify : a;
    if (Widget()) Widget()->update();
}

void TBitCheckBox::SetCtl3D(bool v) {
    ctl3D_ = v;
    if (Widget()) Widget()->update();
}

void TBitCheckBox::SetGlyph(TCheckBoxState s, const QPixmap& picture) {
    glyphs_[s] = picture.isNull() ? LoadResourcePicture(kResourceNames[s]) : picture;
    const QPixmap& g = glyphs_[s];
    // A 32x16 picture gives 2 cells, and 48x16 gives 3, which is clamped to 2. A width that is not
    // a multiple of the height, such as 20x16, leaves the count unchanged.
    if (!g.isNull() && g.height() > 0 && g.width() % g.height() == 0) SetNumGlyphs(s, g.width() / g.height());
    if (Widget()) Widget()->update();
}

void TBitCheckBox::SetNumGlyphs(TCheckBoxState s, int n) {
    numGlyphs_[s] = std::clamp(n, 1, 2);
    if (Widget()) Widget()->update();
}

// With AllowGrayed the cycle is unchecked, grayed, checked; without it, the box flips between
// unchecked and checked.
void TBitCheckBox::Toggle() {
    switch (state_) {
        case cbUnchecked: SetState(allowGrayed_ ? cbGrayed : cbChecked); break;
        case cbChecked: SetState(cbUnchecked); break;
        case cbGrayed: SetState(cbChecked); break;
    }
}

void TBitCheckBox::Click() {
    Toggle();
    TWinControl::Click();
}

void TBitCheckBox::UpdateTexts() {
    if (Widget()) Widget()->update();
}

void TBitCheckBox::KeyPress(char& key) {
    TWinControl::KeyPress(key);
    // Space clicks the box and is consumed so nothing else acts on it.
    if (key == ' ') {
        Click();
        key = 0;
    }
}

void TBitCheckBox::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TWinControl::MouseUp(button, shift, x, y);
    // Only a left-button release inside the control clicks, so dragging off the box cancels it.
    if (button == mbLeft && Enabled() && x >= 0 && y >= 0 && x < Width() && y < Height()) Click();
}

// The caption is placed beside the glyph. Right-justified starts the text at glyph width + 4;
// otherwise it starts at x = 1 with the glyph at the right edge. For a height of 17 and a text
// height of 13, the top is (17 - 13) / 2 - 2 = 0.
QRect TBitCheckBox::CaptionRect() const {
    const QPixmap& g = glyphs_[state_];
    const int w = g.isNull() ? 0 : g.width() / numGlyphs_[state_];
    QFontMetrics fm(Widget()->font());
    int underline = -1;
    const QString text = Shown(Decode(Caption()), &underline);
    const int left = alignment_ == taRightJustify ? w + 4 : 1;
    const int textHeight = fm.height();
    const int top = (Height() - textHeight) / 2 - 2;
    QRect r(QPoint(left, top), QPoint(left + fm.horizontalAdvance(text), top + textHeight + 3));
    // Clipped to the client, so the focus frame below can find edges it must not draw on.
    return r.intersected(QRect(0, 0, Width(), Height()));
}

void TBitCheckBox::Paint(QPainter& p) {
    const QRect client(0, 0, Width(), Height());
    p.fillRect(client, Widget()->palette().color(QPalette::Window));
    p.setFont(Widget()->font());
    int underline = -1;
    const QString text = Shown(Decode(Caption()), &underline);
    const QRect cr = CaptionRect();
    auto drawText = [&](const QRect& r, const QColor& color) {
        p.setPen(color);
        QFont f = p.font();
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        if (underline >= 0) {
            QFontMetrics fm(f);
            const int x = r.left() + fm.horizontalAdvance(text.left(underline));
            const int y = r.top() + (r.height() + fm.ascent()) / 2 + 1;
            p.drawLine(x, y, x + fm.horizontalAdvance(text.mid(underline, 1)) - 1, y);
        }
    };
    if (Enabled()) {
        drawText(cr, Widget()->palette().color(QPalette::WindowText));
    } else {
        // When disabled with Ctl3D, a light copy offset by one pixel sits under the grey text.
        if (ctl3D_) drawText(cr.translated(1, 1), Widget()->palette().color(QPalette::Light));
        drawText(cr, Widget()->palette().color(QPalette::Disabled, QPalette::WindowText));
    }
    if (Widget()->hasFocus()) {
        QRect f = cr.adjusted(-1, -1, 1, 1);
        p.setPen(QPen(Widget()->palette().color(QPalette::WindowText), 1, Qt::DotLine));
        // Frame sides that fall on the client's top, left or bottom edge are left out; the right
        // side is always drawn.
        if (f.top() > 0) p.drawLine(f.left(), f.top(), f.right(), f.top());
        if (f.left() > 0) p.drawLine(f.left(), f.top(), f.left(), f.bottom());
        if (f.bottom() < Height()) p.drawLine(f.left(), f.bottom(), f.right(), f.bottom());
        p.drawLine(f.right(), f.top(), f.right(), f.bottom());
    }
    const QPixmap& g = glyphs_[state_];
    if (g.isNull()) return;
    const int cells = numGlyphs_[state_];
    const int w = g.width() / cells;
    // The second cell is used only while disabled and only when the picture has two cells.
    const int cell = !Enabled() && cells > 1 ? 1 : 0;
    // The right-justified layout puts the glyph at the left, matching CaptionRect.
    const int left = alignment_ == taRightJustify ? 0 : Width() - w;
    const int top = (Height() - g.height()) / 2;
    p.drawPixmap(left, top, g, cell * w, 0, w, g.height());
}

}  // namespace tv
