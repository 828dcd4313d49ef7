/*
 * Keeps one check flag per item next to the list's strings and paints every row itself through a
 * delegate that calls back into DrawItem. Presses and Space both go through SetChecked, which
 * stores the flag, requests a repaint and then fires ClickCheck. BoxRect is used both to draw the
 * box and to hit-test presses, so the box that is drawn is the box that takes clicks. The flag
 * vector follows the item count whenever the strings change.
 */
#include "controls/ChkList.h"

#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include "platform/component/ClassBuilder.h"
#include "platform/text/CodePage.h"
#include "platform/ui/Application.h"

namespace tv {

namespace {

// Row painting and sizing are forwarded to the list control, so every row is ItemHeight high
// whatever its text. save/restore keeps DrawItem's pen, font and render hints from carrying over
// into the next row.
class CheckItemDelegate : public QStyledItemDelegate {
public:
    CheckItemDelegate(QObject* parent, TFCheckListBox& list) : QStyledItemDelegate(parent), list_(list) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        p->save();
        list_.DrawItem(*p, index.row(), option.rect, option.state & QStyle::State_Selected);
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(10, list_.ItemHeight());
    }

private:
    TFCheckListBox& list_;
};

// Once ColorToRGB has resolved the colour, red sits in the low byte, green in the next byte and
// blue in the third.
QColor Rgb(TColor c) {
    TColor rgb = ColorToRGB(c);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// The symbol-font marks: 0xA8 an empty box, 0xFE a box with a tick, 0xE9 and 0xEA arrows.
void DrawMark(QPainter& p, int mark, const QRect& box, const QColor& color) {
    p.setRenderHint(QPainter::Antialiasing);
    // The pen width scales with the box: an 18-pixel box gives 1 and a 24-pixel box gives 2.
    QPen pen(color, std::max(1, box.width() / 10));
    p.setPen(pen);
    // The tick and the arrows are placed as fractions of this inner rectangle, which is inset 1.5
    // on every side.
    const QRectF r = QRectF(box).adjusted(1.5, 1.5, -1.5, -1.5);
    switch (mark) {
        case 0xA8: p.drawRect(r); break;
        case 0xFE: {
            p.drawRect(r);
            QPainterPath tick;
            tick.moveTo(r.left() + r.width() * 0.2, r.top() + r.height() * 0.5);
            tick.lineTo(r.left() + r.width() * 0.42, r.top() + r.height() * 0.75);
            tick.lineTo(r.left() + r.width() * 0.8, r.top() + r.height() * 0.22);
            p.drawPath(tick);
            break;
        }
        case 0xE9:  // arrow up
        case 0xEA: {  // arrow down
            const bool up = mark == 0xE9;
            QPolygonF head;
            const double cx = r.center().x(), t = r.top(), b = r.bottom(), h = r.height();
            // For the up arrow, the head runs from the top centre to the corners 45% down, and the
            // stem runs from 40% down to the bottom. The down arrow mirrors this.
            if (up) head << QPointF(cx, t) << QPointF(r.left(), t + h * 0.45) << QPointF(r.right(), t + h * 0.45);
            else head << QPointF(cx, b) << QPointF(r.left(), b - h * 0.45) << QPointF(r.right(), b - h * 0.45);
            p.setBrush(color);
            p.drawPolygon(head);
            p.drawLine(QPointF(cx, t + (up ? h * 0.4 : 0)), QPointF(cx, b - (up ? 0 : h * 0.4)));
            break;
        }
        // Any other value, including the padding 0, draws nothing.
        default: break;
    }
}

}  // namespace

const TClassInfo& TFCheckListBox::StaticClass() {
    static const TClassInfo info =
        ClassBuilder<TFCheckListBox>("TFCheckListBox", &TListBox::StaticClass())
            .Creatable()
            .Int("ItemHeight", &TFCheckListBox::ItemHeight, &TFCheckListBox::SetItemHeight)
            .Int("BoxSize", &TFCheckListBox::BoxSize, &TFCheckListBox::SetBoxSize)
            .Int("BarColor", &TFCheckListBox::BarColor, &TFCheckListBox::SetBarColor)
            .Int("CheckStyle", &TFCheckListBox::CheckStyle, &TFCheckListBox::SetCheckStyle)
            .Event("OnCheck", &TFCheckListBox::OnCheck)
            .Build();
    return info;
}

TFCheckListBox::TFCheckListBox(TComponent* owner) : TListBox(owner) {
    List()->setItemDelegate(new CheckItemDelegate(List(), *this));
    // Uniform sizes match the delegate, which reports the same height for every row.
    List()->setUniformItemSizes(true);
    Font()->SetName(FromUtf8("宋体", CP_GB));
    Font()->SetSize(11);
    Items()->OnChange = [this](TObject*) {
        // New items start unchecked, and the vector shrinks when items are removed.
        checked_.resize(Items()->Count(), false);
        UpdateTexts();
    };
}

void TFCheckListBox::Refresh() {
    if (List()) List()->viewport()->update();
}

void TFCheckListBox::SetItemHeight(int v) {
    // The height is at least 1 and the box is pulled down to it: height 12 with box 18 leaves a
    // box of 12. doItemsLayout makes the view ask sizeHint again.
    itemHeight_ = std::max(1, v);
    if (boxSize_ >= itemHeight_) boxSize_ = itemHeight_;
    if (List()) List()->doItemsLayout();
    Refresh();
}

void TFCheckListBox::SetBoxSize(int v) {
    // A box equal to or larger than ItemHeight becomes ItemHeight; smaller values stand as given.
    boxSize_ = v >= itemHeight_ ? itemHeight_ : v;
    Refresh();
}

void TFCheckListBox::SetBarColor(TColor c) {
    barColor_ = c;
    Refresh();
}

void TFCheckListBox::SetCheckStyle(int v) {
    checkStyle_ = v;
    Refresh();
}

bool TFCheckListBox::Checked(int index) const {
    // An index out of range, including one past a flag vector that has not grown yet, reads as
    // unchecked.
    return index >= 0 && index < static_cast<int>(checked_.size()) && checked_[index];
}

void TFCheckListBox::SetChecked(int index, bool v) {
    if (index < 0 || index >= Items()->Count()) return;
    // Grows the flags if they lag behind the items, so the write below stays in range.
    if (static_cast<int>(checked_.size()) < Items()->Count()) checked_.resize(Items()->Count(), false);
    checked_[index] = v;
    Refresh();
    // ClickCheck runs after the flag is stored, so an OnCheck handler reads the new value through
    // Checked.
    ClickCheck(index);
}

QRect TFCheckListBox::BoxRect(const QRect& item) const {
    // The box sits 4 pixels in and is centred vertically: with height 24 and box 18, its top is 3
    // below the item's top.
    return QRect(item.left() + 4, item.top() + (itemHeight_ - boxSize_) / 2, boxSize_, boxSize_);
}

int TFCheckListBox::TextLeft(const QRect& item) const {
    // With box 18, the text starts at item.left + 26.
    return item.left() + (checkStyle_ <= 0 ? 8 : boxSize_ + 8);
}

void TFCheckListBox::DrawItem(QPainter& p, int index, const QRect& rect, bool selected) {
    const QPalette pal = List()->palette();
    p.fillRect(rect, selected ? Rgb(barColor_) : pal.color(QPalette::Base));
    // Styles 1 to 4 draw a mark. Larger styles draw none but still reserve room for the box,
    // because TextLeft only tests for <= 0.
    if (checkStyle_ > 0 && checkStyle_ <= 4) {
        // Each row is {mark when checked, mark when unchecked}; row 0 pads the table so that the
        // style can index it directly.
        static const int marks[5][2] = {{0, 0}, {0xFE, 0xA8}, {0xA8, 0xFE}, {0xE9, 0xEA}, {0xEA, 0xE9}};
        const bool on = Checked(index);
        const int mark = marks[checkStyle_][on ? 0 : 1];
        // The ticked box and the up arrow are drawn red. The other marks are black, or the
        // highlighted-text colour on a selected row.
        const bool red = mark == 0xFE || mark == 0xE9;
        QColor color = red ? QColor(255, 0, 0) : (selected ? pal.color(QPalette::HighlightedText) : QColor(0, 0, 0));
        DrawMark(p, mark, BoxRect(rect), color);
    }
    p.setFont(List()->font());
    p.setPen(selected && checkStyle_ > 0 ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
    const QRect textRect(TextLeft(rect), rect.top(), rect.right() - TextLeft(rect), rect.height());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               index < Items()->Count() ? Decode(Items()->Strings(index)) : QString());
}

void TFCheckListBox::KeyPress(char& key) {
    TListBox::KeyPress(key);
    // Runs after the base handler, which may move ItemIndex. Clearing key marks the Space as
    // consumed for the caller.
    if (key == ' ' && ItemIndex() >= 0) {
        SetChecked(ItemIndex(), !Checked(ItemIndex()));
        key = 0;
    }
}

void TFCheckListBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TListBox::MouseDown(button, shift, x, y);
    if (button != mbLeft || !List()) return;
    // x and y are in the list widget's coordinates, while itemAt and visualItemRect work in the
    // viewport's, hence the mapping.
    const QPoint at = List()->viewport()->mapFrom(List(), QPoint(x, y));
    QListWidgetItem* item = List()->itemAt(at);
    if (!item) return;
    const int index = List()->row(item);
    // A press on the text only selects the row through the base handler; only a press in the box
    // toggles the flag.
    if (BoxRect(List()->visualItemRect(item)).contains(at)) SetChecked(index, !Checked(index));
}

}  // namespace tv
