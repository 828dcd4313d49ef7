/*
 * Registers the tool bar class with its four published properties and places its visible children
 * side by side in one row. Changing either button size rearranges at once. An insertion rearranges
 * only when no resource is loading, and Loaded arranges once after loading ends.
 */
#include "platform/ui/ToolBar.h"

#include <QWidget>
#include <algorithm>

#include "platform/component/ClassBuilder.h"
#include "platform/ui/Widgets_p.h"

namespace tv {

const TClassInfo& TToolBar::StaticClass() {
    static const TClassInfo info = ClassBuilder<TToolBar>("TToolBar", &TWinControl::StaticClass())
                                       .Creatable()
                                       .Int("ButtonWidth", &TToolBar::ButtonWidth, &TToolBar::SetButtonWidth)
                                       .Int("ButtonHeight", &TToolBar::ButtonHeight, &TToolBar::SetButtonHeight)
                                       .Bool("ShowCaptions", &TToolBar::ShowCaptions, &TToolBar::SetShowCaptions)
                                       .Bool("Flat", &TToolBar::Flat, &TToolBar::SetFlat)
                                       .Build();
    return info;
}

TToolBar::TToolBar(TComponent* owner) : TWinControl(owner, NewWidget<QWidget>()) {
    SetAlign(alTop);
    Widget()->resize(100, 29);
}

void TToolBar::SetButtonWidth(int v) {
    buttonWidth_ = v;
    Arrange();
}

void TToolBar::SetButtonHeight(int v) {
    buttonHeight_ = v;
    Arrange();
}

void TToolBar::InsertControl(TControl* control) {
    TWinControl::InsertControl(control);
    // Each insertion during a load would lay out again; Loaded does it once instead.
    if (!Loading()) Arrange();
}

void TToolBar::Loaded() {
    TWinControl::Loaded();
    Arrange();
}

void TToolBar::Arrange() {
    std::vector<TControl*> list;
    for (int i = 0; i < ControlCount(); ++i)
        if (Controls(i)->Visible()) list.push_back(Controls(i));
    // Stable sort, so controls with equal Left keep their order in the control list.
    std::stable_sort(list.begin(), list.end(), [](TControl* a, TControl* b) { return a->Left() < b->Left(); });
    int x = 0;
    for (TControl* c : list) {
        // A zero or negative width takes ButtonWidth: a 40 wide button then an unsized one (23 by
        // default) end at x 63.
        int w = c->Width() > 0 ? c->Width() : buttonWidth_;
        c->Widget()->setGeometry(x, 2, w, buttonHeight_);
        x += w;
    }
}

}  // namespace tv
