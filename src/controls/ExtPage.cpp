/*
 * Replaces the tab bar's painting. TabPainter catches paint events on the bar and calls DrawTab
 * for each visible tab, numbering only the visible ones. PageOfTab maps that number back to a page
 * by skipping hidden pages, and DrawTab either hands the tab to OnDrawTab or fills and labels it
 * itself. CollectLastControls is independent of this: it scans the page control's owner for the
 * highest-tab-order control on each page.
 */
#include "controls/ExtPage.h"

#include <QEvent>
#include <QPainter>
#include <QTabBar>
#include <QTabWidget>

#include "platform/component/ClassBuilder.h"
#include "platform/text/Strings.h"
#include "platform/ui/Application.h"

namespace tv {

namespace {

// The system's title-bar colours (active and inactive caption, and their texts).
const QColor kActiveCaption(153, 180, 209), kCaptionText(0, 0, 0);
const QColor kInactiveCaption(191, 205, 219), kInactiveCaptionText(67, 78, 84);

// Paints the tab bar instead of the style.
class TabPainter : public QObject {
public:
    TabPainter(QTabBar* bar, TExtPageControl& control) : QObject(bar), bar_(bar), control_(control) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Returning true for paint events means the style never draws the bar; every other event
        // passes on.
        if (watched != bar_ || event->type() != QEvent::Paint) return false;
        QPainter p(bar_);
        int shown = 0;
        for (int i = 0; i < bar_->count(); ++i) {
            if (!bar_->isTabVisible(i)) continue;
            const QRect r = bar_->tabRect(i);
            const bool active = i == bar_->currentIndex();
            // Only visible tabs are counted, matching PageOfTab's numbering, so hidden tabs leave
            // no gaps.
            const int tabIndex = shown++;
            RunGuarded([&] { control_.DrawTab(p, tabIndex, r, active); });
        }
        return true;
    }

private:
    QTabBar* bar_;
    TExtPageControl& control_;
};

}  // namespace

const TClassInfo& TExtPageControl::StaticClass() {
    static const TClassInfo info = ClassBuilder<TExtPageControl>("TExtPageControl", &TPageControl::StaticClass())
                                       .Creatable()
                                       .Event("OnDrawTab", &TExtPageControl::OnDrawTab)
                                       .Build();
    return info;
}

TExtPageControl::TExtPageControl(TComponent* owner) : TPageControl(owner) {
    QTabBar* bar = Tabs()->tabBar();
    // The filter is parented to the bar and is deleted with it.
    bar->installEventFilter(new TabPainter(bar, *this));
}

TTabSheet* TExtPageControl::PageOfTab(int tabIndex) const {
    int shown = 0;
    for (int i = 0; i < PageCount(); ++i) {
        if (!Pages(i)->TabVisible()) continue;
        if (shown++ == tabIndex) return Pages(i);
    }
    return nullptr;
}

void TExtPageControl::DrawTab(QPainter& p, int tabIndex, const QRect& rect, bool active) {
    if (OnDrawTab) {
        // QRect's right and bottom are inclusive, so one is added to give exclusive edges: a tab
        // spanning x 0 to 79 is passed Right 80.
        OnDrawTab(this, tabIndex, TRectI{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1}, active);
        return;
    }
    QRect r = rect;
    QFont f = Widget()->font();
    QColor text, back;
    if (active) {
        // The active tab is filled 2 pixels inside its rectangle on every side. Inactive tabs are
        // filled whole, and their text is moved 2 pixels down.
        r.adjust(2, 2, -2, -2);
        text = kCaptionText;
        back = kActiveCaption;
        f.setBold(true);
    } else {
        text = kInactiveCaptionText;
        back = kInactiveCaption;
        f.setBold(false);
    }
    p.fillRect(r, back);
    if (!active) r.setTop(r.top() + 2);
    TTabSheet* page = PageOfTab(tabIndex);
    // A tab with no matching page keeps its fill but gets no text.
    if (!page) return;
    p.setFont(f);
    p.setPen(text);
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, page->Decode(page->Caption()));
}

void CollectLastControls(TPageControl& pageControl, TStrings& names, TWinControl*& finalControl) {
    struct Entry {
        std::string name;
        int tabOrder = 0;
    };
    // One slot per page index; controls on pages 16 and above are ignored.
    Entry entries[16];
    TComponent* owner = pageControl.Owner();
    // Without an owner, names and finalControl are left untouched.
    if (!owner) return;
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        auto* c = dynamic_cast<TWinControl*>(owner->Components(i));
        if (!c || !c->Visible() || !c->Enabled() || !c->Parent()) continue;
        auto* page = dynamic_cast<TTabSheet*>(c->Parent());
        if (!page || page->PageControl() != &pageControl) continue;
        const int p = page->PageIndex();
        if (p < 0 || p >= 16) continue;
        // Keeps the control with the highest tab order on each page. An empty name marks a free
        // slot, so on a tie the control found first wins.
        if (entries[p].name.empty() || c->TabOrder() > entries[p].tabOrder) entries[p] = {c->Name(), c->TabOrder()};
    }
    int count = pageControl.PageCount();
    // The order of the checks matters. With pages ending TbsUDF, TbsBrowse, both are dropped; with
    // pages ending TbsBrowse, TbsUDF, only TbsUDF is dropped.
    if (count > 0 && SameText(pageControl.Pages(count - 1)->Name(), "TbsBrowse")) --count;
    if (count > 0 && SameText(pageControl.Pages(count - 1)->Name(), "TbsUDF")) --count;
    for (int p = 0; p < count && p < 16; ++p) {
        if (entries[p].name.empty()) continue;
        names.Add(entries[p].name);
        // finalControl is overwritten for every page that has an entry, so it ends as the last
        // such page's control.
        finalControl = owner->Find<TWinControl>(entries[p].name);
    }
}

}  // namespace tv
