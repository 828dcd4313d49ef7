#pragma once
// TExtPageControl: a page control whose tabs the control draws: the active tab in the
// active-title colours and bold, the others in the inactive-title colours, or by OnDrawTab.
// CollectLastControls finds the last control of each page (Enter on it moves to the next page).

#include <string>
#include <vector>

#include "platform/component/StringList.h"
#include "platform/ui/PageControl.h"

namespace tv {

struct TRectI {
    int Left, Top, Right, Bottom;
};
using TDrawTabEvent = TEvent<TObject*, int, const TRectI&, bool>;

class TExtPageControl : public TPageControl {
public:
    explicit TExtPageControl(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    // The page shown by the tab at tabIndex (tabs of hidden pages do not count); nullptr when
    // there is none.
    TTabSheet* PageOfTab(int tabIndex) const;
    // Draws the tab (OnDrawTab when assigned).
    void DrawTab(QPainter& painter, int tabIndex, const QRect& rect, bool active);

    TDrawTabEvent OnDrawTab;
};

// Appends to names the name of the last control (highest tab order) lying directly on each of
// the first 16 pages and sets finalControl to the last one found; trailing pages "TbsBrowse"
// and then "TbsUDF" are not counted.
void CollectLastControls(TPageControl& pageControl, TStrings& names, TWinControl*& finalControl);

}  // namespace tv
