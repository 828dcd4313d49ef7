/*
 * Declares the short-cut type and its modifier bits, the menu item tree, the abstract menu that
 * owns the tree's root, and the main and popup menus, each of which owns one Qt widget through a
 * QPointer. Items hold raw pointers: a parent owns the children listed in its items_, and each
 * child points back through parent_. The setters for hint, group index, the radio and auto-check
 * flags and the image index only store their value; the setters defined out of line also refresh
 * the item's action.
 */
#pragma once
// Menus: items with captions, checks, short cuts and click handlers, in a form's main menu or
// a popup menu. An item frees its sub-items when it is freed; the menu rebuilds its Qt menus
// whenever an item changes.

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <cstdint>
#include <vector>

#include "platform/component/Component.h"

namespace tv {

class TMenu;

// The class library's short-cut value: key code plus shift states.
using TShortCut = std::uint16_t;
// The modifier bits sit above the low byte that holds the key code; Shift, Ctrl and A together are
// 0x2000 | 0x4000 | 0x41 = 0x6041.
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;
QKeySequence ShortCutToKeySequence(TShortCut shortCut);

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    const std::string& Caption() const noexcept { return caption_; }
    void SetCaption(const std::string& caption);
    bool Checked() const noexcept { return checked_; }
    void SetChecked(bool v);
    bool Enabled() const noexcept { return enabled_; }
    void SetEnabled(bool v);
    bool Visible() const noexcept { return visible_; }
    void SetVisible(bool v);
    TShortCut ShortCut() const noexcept { return shortCut_; }
    void SetShortCut(TShortCut v);
    const std::string& Hint() const noexcept { return hint_; }
    void SetHint(const std::string& v) { hint_ = v; }
    int GroupIndex() const noexcept { return groupIndex_; }
    void SetGroupIndex(int v) { groupIndex_ = v; }
    bool RadioItem() const noexcept { return radioItem_; }
    // Setting RadioItem or GroupIndex leaves the current checks alone; the group excludes its
    // other items only when an item is next checked.
    void SetRadioItem(bool v) { radioItem_ = v; }
    bool AutoCheck() const noexcept { return autoCheck_; }
    void SetAutoCheck(bool v) { autoCheck_ = v; }
    int ImageIndex() const noexcept { return imageIndex_; }
    void SetImageIndex(int v) { imageIndex_ = v; }

    int Count() const noexcept { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int index) const;
    TMenuItem* Parent() const noexcept { return parent_; }
    int MenuIndex() const;
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    void Remove(TMenuItem* item);
    int IndexOf(const TMenuItem* item) const;
    // A caption of exactly "-" makes the item a separator that shows no text.
    bool IsLine() const { return caption_ == "-"; }

    virtual void Click();
    TNotifyEvent OnClick;

    QAction* Action() const { return action_; }
    void SetParentComponent(TComponent* parent) override;
    TComponent* GetParentComponent() const override;

private:
    // TMenu reads the root's items_ and action_ and calls BuildMenu to fill its Qt widget.
    friend class TMenu;
    void Changed();
    void UpdateAction();
    QMenu* BuildMenu();
    int CodePage() const;

    std::string caption_;
    std::string hint_;
    bool checked_ = false;
    bool enabled_ = true;
    bool visible_ = true;
    bool radioItem_ = false;
    bool autoCheck_ = false;
    TShortCut shortCut_ = 0;
    int groupIndex_ = 0;
    int imageIndex_ = -1;
    // Not owning; null for the root and for a detached item.
    TMenuItem* parent_ = nullptr;
    TMenu* menu_ = nullptr;  // set on the root item only
    // Owned: the destructor frees them from last to first.
    std::vector<TMenuItem*> items_;
    // A QPointer becomes null when Qt deletes the object, and the null checks before each use rely
    // on that.
    QPointer<QAction> action_;
    QPointer<QMenu> subMenu_;
};

class TMenu : public TComponent {
public:
    explicit TMenu(TComponent* owner);
    ~TMenu() override;
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TMenuItem* Items() const noexcept { return items_; }
    // Rebuilds the Qt menus from the items.
    virtual void Rebuild() = 0;
    void Loaded() override;

protected:
    void AddItemsTo(QWidget* target);

private:
    // The root item, created in the constructor and freed in the destructor; it is never null in
    // between.
    TMenuItem* items_;
};

class TMainMenu : public TMenu {
public:
    explicit TMainMenu(TComponent* owner);
    ~TMainMenu() override;
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }
    QMenuBar* MenuBar() const { return bar_; }
    void Rebuild() override;

private:
    QPointer<QMenuBar> bar_;
};

class TPopupMenu : public TMenu {
public:
    explicit TPopupMenu(TComponent* owner);
    ~TPopupMenu() override;
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }
    QMenu* Menu() const { return menu_; }
    void Rebuild() override;
    virtual void Popup(int x, int y);
    TComponent* PopupComponent() const noexcept { return popupComponent_; }
    void SetPopupComponent(TComponent* c) { popupComponent_ = c; }
    TNotifyEvent OnPopup;

private:
    QPointer<QMenu> menu_;
    // Only stored and returned here.
    TComponent* popupComponent_ = nullptr;
};

}  // namespace tv
