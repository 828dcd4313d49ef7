/*
 * Keeps a tab widget's tabs in step with a list of tab sheets and turns tab switches into the
 * sheets' OnHide and OnShow and the control's OnChange. When a sheet is inserted as a control,
 * InsertPage adds its tab and sets its pageControl_; RemovePage undoes both, so pages_ and the
 * tabs hold the same sheets in the same order. Tab changes the control makes itself run with
 * changing_ set, which silences the currentChanged handler, and lastActive_ holds the sheet that
 * gets OnHide on the next switch.
 */
#include "platform/ui/PageControl.h"

#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

#include "platform/component/ClassBuilder.h"
#include "platform/text/Strings.h"
#include "platform/ui/Widgets_p.h"

namespace tv {

const TClassInfo& TTabSheet::StaticClass() {
    static const TClassInfo info = ClassBuilder<TTabSheet>("TTabSheet", &TWinControl::StaticClass())
                                       .Creatable()
                                       .Object<TPageControl>("PageControl", &TTabSheet::PageControl, &TTabSheet::SetPageControl)
                                       .Int("PageIndex", &TTabSheet::PageIndex, &TTabSheet::SetPageIndex)
                                       .Bool("TabVisible", &TTabSheet::TabVisible, &TTabSheet::SetTabVisible)
                                       .Int("ImageIndex", &TTabSheet::ImageIndex, &TTabSheet::SetImageIndex)
                                       .Event("OnShow", &TTabSheet::OnShow)
                                       .Event("OnHide", &TTabSheet::OnHide)
                                       .Build();
    return info;
}

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner, NewWidget<QWidget>()) {}

// Leaves the page control before the sheet goes, so no tab is left holding its widget.
TTabSheet::~TTabSheet() { SetPageControl(nullptr); }

void TTabSheet::SetPageControl(TPageControl* pc) {
    // pageControl_ itself is set only by InsertPage and RemovePage, not here.
    if (pc == pageControl_) return;
    SetParent(pc);
}

void TTabSheet::SetParentComponent(TComponent* parent) {
    if (auto* pc = dynamic_cast<TPageControl*>(parent)) SetPageControl(pc);
}

int TTabSheet::PageIndex() const {
    if (!pageControl_) return -1;
    auto& pages = pageControl_->pages_;
    // A sheet whose pageControl_ is set is in pages_, so the search finds it.
    return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetPageIndex(int index) {
    // A sheet with no page control ignores the call; MovePage ignores indexes out of range.
    if (pageControl_) pageControl_->MovePage(this, index);
}

void TTabSheet::SetTabVisible(bool v) {
    tabVisible_ = v;
    if (pageControl_) pageControl_->UpdateTab(this);
}

void TTabSheet::UpdateTexts() {
    // Refreshes the tab text after a caption change.
    if (pageControl_) pageControl_->UpdateTab(this);
}

const TClassInfo& TPageControl::StaticClass() {
    static const TClassInfo info =
        ClassBuilder<TPageControl>("TPageControl", &TWinControl::StaticClass())
            .Creatable()
            .Object<TTabSheet>("ActivePage", &TPageControl::ActivePage, &TPageControl::SetActivePage)
            .Int("ActivePageIndex", &TPageControl::ActivePageIndex, &TPageControl::SetActivePageIndex)
            .Event("OnChange", &TPageControl::OnChange)
            .Event("OnChanging", &TPageControl::OnChanging)
            .Build();
    return info;
}

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner, NewWidget<QTabWidget>()) {
    Widget()->resize(289, 193);  // the class library's default size
    SetTabStop(true);
    QObject::connect(Tabs(), &QTabWidget::currentChanged, [this](int) {
        // Example: switching from sheet A to sheet B sends A's OnHide, makes B the last active
        // page, then sends B's OnShow and the control's OnChange.
        if (changing_) return;
        TTabSheet* now = ActivePage();
        RunGuarded([this, now] {
            if (lastActive_ && lastActive_ != now) lastActive_->OnHide(lastActive_);
            lastActive_ = now;
            if (now) now->OnShow(now);
            OnChange(this);
        });
    });
}

QTabWidget* TPageControl::Tabs() const { return static_cast<QTabWidget*>(Widget()); }

TTabSheet* TPageControl::Pages(int index) const {
    if (index < 0 || index >= PageCount()) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    return pages_[index];
}

void TPageControl::InsertControl(TControl* control) {
    auto* page = dynamic_cast<TTabSheet*>(control);
    // Controls that are not sheets are inserted as usual and get no tab.
    if (!page) return TWinControl::InsertControl(control);
    TWinControl::InsertControl(control);
    InsertPage(page);
}

void TPageControl::RemoveControl(TControl* control) {
    if (auto* page = dynamic_cast<TTabSheet*>(control)) RemovePage(page);
    TWinControl::RemoveControl(control);
}

void TPageControl::InsertPage(TTabSheet* page) {
    pages_.push_back(page);
    page->pageControl_ = this;
    // Adding the first tab makes it current and emits currentChanged; with changing_ set the
    // handler does nothing, and lastActive_ is set below instead, so the first page gets no
    // OnShow.
    changing_ = true;
    Tabs()->addTab(page->Widget(), page->Decode(page->Caption()));
    changing_ = false;
    UpdateTab(page);
    if (!lastActive_) lastActive_ = ActivePage();
}

void TPageControl::RemovePage(TTabSheet* page) {
    auto it = std::find(pages_.begin(), pages_.end(), page);
    if (it == pages_.end()) return;
    // Removing the current tab moves the current index, which likewise fires no events;
    // lastActive_ is then reset quietly.
    changing_ = true;
    int i = Tabs()->indexOf(page->Widget());
    if (i >= 0) Tabs()->removeTab(i);
    changing_ = false;
    pages_.erase(it);
    page->pageControl_ = nullptr;
    if (lastActive_ == page) lastActive_ = ActivePage();
}

void TPageControl::MovePage(TTabSheet* page, int index) {
    int from = page->PageIndex();
    // A move outside 0 to PageCount-1, or onto the same place, does nothing. Example: with pages
    // A, B, C, moving A to index 2 gives B, C, A, which is the order moveTab(0, 2) gives the tabs.
    if (index < 0 || index >= PageCount() || from == index) return;
    pages_.erase(pages_.begin() + from);
    pages_.insert(pages_.begin() + index, page);
    changing_ = true;
    Tabs()->tabBar()->moveTab(from, index);
    changing_ = false;
}

void TPageControl::UpdateTab(TTabSheet* page) {
    int i = Tabs()->indexOf(page->Widget());
    // A sheet with no tab in this control is ignored.
    if (i < 0) return;
    Tabs()->setTabText(i, page->Decode(page->Caption()));
    // A hidden tab keeps its index, so page indexes and tab indexes stay equal.
    Tabs()->setTabVisible(i, page->TabVisible());
}

TTabSheet* TPageControl::ActivePage() const {
    // Maps the current widget back to its sheet; null when there is no current tab or the current
    // widget is not one of the sheets.
    QWidget* w = Tabs() ? Tabs()->currentWidget() : nullptr;
    for (TTabSheet* p : pages_)
        if (p->Widget() == w) return p;
    return nullptr;
}

void TPageControl::SetActivePage(TTabSheet* page) {
    // A null sheet, or a sheet of another page control, is ignored.
    if (!page || page->pageControl_ != this) return;
    Tabs()->setCurrentWidget(page->Widget());
}

int TPageControl::ActivePageIndex() const {
    TTabSheet* p = ActivePage();
    return p ? p->PageIndex() : -1;
}

void TPageControl::SetActivePageIndex(int index) {
    // An index out of range leaves the active page as it is.
    if (index >= 0 && index < PageCount()) SetActivePage(pages_[index]);
}

}  // namespace tv
