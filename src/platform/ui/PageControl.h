/*
 * Declares TTabSheet, a windowed control placed on a TPageControl, and TPageControl, which keeps
 * the ordered list of its sheets beside a QTabWidget. Each holds a raw pointer to the other, set
 * and cleared only by the page control. The page control reaches the sheet's private fields as a
 * friend, and the sheet reaches the control's page operations the same way.
 */
#pragma once
// Page controls and their tab sheets. A sheet with TabVisible false keeps its place among the
// pages but shows no tab.

#include <vector>

#include "platform/ui/WinControl.h"

class QTabWidget;

namespace tv {

class TPageControl;

class TTabSheet : public TWinControl {
public:
    explicit TTabSheet(TComponent* owner);
    ~TTabSheet() override;
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TPageControl* PageControl() const noexcept { return pageControl_; }
    void SetPageControl(TPageControl* pc);
    int PageIndex() const;
    void SetPageIndex(int index);
    bool TabVisible() const noexcept { return tabVisible_; }
    void SetTabVisible(bool v);
    int ImageIndex() const noexcept { return imageIndex_; }
    void SetImageIndex(int v) { imageIndex_ = v; }
    void SetParentComponent(TComponent* parent) override;

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;

protected:
    void UpdateTexts() override;

private:
    friend class TPageControl;
    // Set by the page control's InsertPage and cleared by its RemovePage.
    TPageControl* pageControl_ = nullptr;
    bool tabVisible_ = true;
    int imageIndex_ = -1;
};

class TPageControl : public TWinControl {
public:
    explicit TPageControl(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    int PageCount() const noexcept { return static_cast<int>(pages_.size()); }
    TTabSheet* Pages(int index) const;
    TTabSheet* ActivePage() const;
    void SetActivePage(TTabSheet* page);
    int ActivePageIndex() const;
    void SetActivePageIndex(int index);
    QTabWidget* Tabs() const;

    void InsertControl(TControl* control) override;
    void RemoveControl(TControl* control) override;

    TNotifyEvent OnChange;
    TEvent<TObject*, bool&> OnChanging;

private:
    friend class TTabSheet;
    void InsertPage(TTabSheet* page);
    void RemovePage(TTabSheet* page);
    void MovePage(TTabSheet* page, int index);
    void UpdateTab(TTabSheet* page);
    // Kept in page-index order, which is also the order of the tabs.
    std::vector<TTabSheet*> pages_;
    // The sheet that gets OnHide on the next tab switch.
    TTabSheet* lastActive_ = nullptr;
    // Set while the control changes tabs itself, so the tab widget's change signal sends no
    // events.
    bool changing_ = false;
};

}  // namespace tv
