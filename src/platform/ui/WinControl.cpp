/*
 * Implements windowed controls: the list of placed controls, the parenting of their widgets,
 * focus, passing font and color changes down, and the edge layout. InsertControl and RemoveControl
 * keep controls_, each child's Parent and its widget's Qt parent in step, and both lay out again
 * when the child is aligned. SetBounds and Resized both lead to Realign, and the aligning_ flag
 * turns away a nested call while children are being placed.
 */
#include "platform/ui/WinControl.h"

#include <algorithm>

#include "platform/component/ClassBuilder.h"
#include "platform/text/Strings.h"

namespace tv {

const TClassInfo& TWinControl::StaticClass() {
    static const TClassInfo info = ClassBuilder<TWinControl>("TWinControl", &TControl::StaticClass())
                                       .Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop)
                                       .Int("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder)
                                       .Event("OnEnter", &TWinControl::OnEnter)
                                       .Event("OnExit", &TWinControl::OnExit)
                                       .Event("OnKeyDown", &TWinControl::OnKeyDown)
                                       .Event("OnKeyPress", &TWinControl::OnKeyPress)
                                       .Event("OnKeyUp", &TWinControl::OnKeyUp)
                                       .Build();
    return info;
}

TWinControl::TWinControl(TComponent* owner, QWidget* widget) : TControl(owner, widget) {}

// Children are freed from the last inserted back; the loop ends only as each freed child leaves
// controls_.
TWinControl::~TWinControl() {
    // The controls placed here go with it, as their widgets would.
    while (!controls_.empty()) Free(controls_.back());
}

TControl* TWinControl::Controls(int index) const {
    // An index outside 0 to ControlCount - 1 raises EListError naming it, e.g. index 3 with three
    // children.
    if (index < 0 || index >= ControlCount()) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    return controls_[index];
}

// Walks from control up its Parent chain: true when this is the control itself or any of its
// ancestors, false once the chain runs out.
bool TWinControl::ContainsControl(const TControl* control) const {
    for (const TControl* c = control; c; c = c->Parent())
        if (c == this) return true;
    return false;
}

// A windowed control that already holds this one, or this control itself, would make a parent
// cycle, so it is refused before anything changes.
void TWinControl::InsertControl(TControl* control) {
    if (control->ClassType().InheritsFrom(TWinControl::StaticClass()) &&
        static_cast<TWinControl*>(control)->ContainsControl(this))
        throw EComponentError("Control cannot have itself or a child as parent");
    controls_.push_back(control);
    control->SetParentInternal(this);
    // Qt hides a widget whose parent changes, so visibility is set again from Visible, and the
    // geometry read before the move is put back.
    if (QWidget* w = control->Widget()) {
        QRect g = w->geometry();
        w->setParent(ClientWidget());
        w->setGeometry(g);
        w->setVisible(control->Visible());
    }
    // The child may take its font and color from its new parent, so both are worked out again
    // after the parent link is set.
    control->ParentFontChanged();
    control->ParentColorChanged();
    if (control->Align() != alNone) Realign();
}

void TWinControl::RemoveControl(TControl* control) {
    auto it = std::find(controls_.begin(), controls_.end(), control);
    // A control that is not here is ignored, so a second removal does nothing.
    if (it == controls_.end()) return;
    controls_.erase(it);
    control->SetParentInternal(nullptr);
    if (QWidget* w = control->Widget()) {
        // The widget is hidden before it loses its parent, so it is never shown as a window of its
        // own.
        w->hide();
        w->setParent(nullptr);
    }
    if (control->Align() != alNone) Realign();
}

void TWinControl::SetTabStop(bool v) {
    tabStop_ = v;
    // A tab stop takes the focus by Tab and by click; any other control only by click.
    if (Widget()) Widget()->setFocusPolicy(v ? Qt::StrongFocus : Qt::ClickFocus);
}

bool TWinControl::Focused() const { return Widget() && Widget()->hasFocus(); }

// False as soon as this control or any parent is hidden or disabled.
bool TWinControl::CanFocus() const {
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

void TWinControl::SetFocus() {
    if (Widget()) Widget()->setFocus(Qt::OtherFocusReason);
}

void TWinControl::FontChanged() {
    TControl::FontChanged();
    for (TControl* c : controls_) c->ParentFontChanged();
}

void TWinControl::ColorChanged() {
    TControl::ColorChanged();
    for (TControl* c : controls_) c->ParentColorChanged();
}

// Hidden widgets get their resize events only when shown; the layout must not wait for that.
void TWinControl::SetBounds(int left, int top, int width, int height) {
    TControl::SetBounds(left, top, width, height);
    Realign();
}

void TWinControl::Resized() {
    Realign();
    TControl::Resized();
}

void TWinControl::Realign() {
    QWidget* client = ClientWidget();
    // A nested call made while children are placed returns at once, and with no client widget
    // there is nothing to place.
    if (aligning_ || !client) return;
    aligning_ = true;
    // rect is the space still free; each band taken from an edge shrinks it.
    QRect rect(0, 0, client->width(), client->height());
    auto aligned = [&](TAlign a) {
        std::vector<TControl*> list;
        for (TControl* c : controls_)
            if (c->Align() == a && c->Visible() && c->Widget()) list.push_back(c);
        // Bands nearest their edge come first: top by Top, bottom by bottom edge highest first,
        // left by Left, right by right edge highest first. Equal keys keep list order.
        std::stable_sort(list.begin(), list.end(), [a](TControl* x, TControl* y) {
            switch (a) {
                case alTop: return x->Top() < y->Top();
                case alBottom: return x->Top() + x->Height() > y->Top() + y->Height();
                case alLeft: return x->Left() < y->Left();
                case alRight: return x->Left() + x->Width() > y->Left() + y->Width();
                default: return false;
            }
        });
        return list;
    };
    for (TControl* c : aligned(alTop)) {
        c->Widget()->setGeometry(rect.left(), rect.top(), rect.width(), c->Height());
        rect.setTop(rect.top() + c->Height());
    }
    for (TControl* c : aligned(alBottom)) {
        // QRect's bottom is top + height - 1: in a client 100 high a band 20 high starts at 99 + 1
        // - 20 = 80, and the free bottom becomes 79.
        c->Widget()->setGeometry(rect.left(), rect.bottom() + 1 - c->Height(), rect.width(), c->Height());
        rect.setBottom(rect.bottom() - c->Height());
    }
    for (TControl* c : aligned(alLeft)) {
        // Left and right bands get only the height left between the top and bottom bands.
        c->Widget()->setGeometry(rect.left(), rect.top(), c->Width(), rect.height());
        rect.setLeft(rect.left() + c->Width());
    }
    for (TControl* c : aligned(alRight)) {
        c->Widget()->setGeometry(rect.right() + 1 - c->Width(), rect.top(), c->Width(), rect.height());
        rect.setRight(rect.right() - c->Width());
    }
    // Each client-aligned control gets the whole remaining rect, so several of them overlap.
    for (TControl* c : aligned(alClient)) c->Widget()->setGeometry(rect);
    aligning_ = false;
}

}  // namespace tv
