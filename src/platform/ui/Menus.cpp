/*
 * Turns the class library's short-cut values into Qt key sequences and keeps a tree of menu items,
 * each with a QAction that mirrors its caption, check mark, enabled and visible flags and short
 * cut. A TMenu owns a root item with no owner, whose menu_ points back at the menu. Structural,
 * caption and visibility changes climb to that root and ask the menu to rebuild, unless the menu
 * is loading or being destroyed. A rebuild clears the main menu's bar or the popup's QMenu and
 * adds each top-level item: a leaf adds its own action, and an item with children adds a QMenu
 * that BuildMenu builds recursively.
 */
#include "platform/ui/Menus.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "platform/component/ClassBuilder.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"
#include "platform/ui/Control.h"
#include "platform/ui/TextCodec.h"
#include "platform/ui/Widgets_p.h"

namespace tv {

// Only upper-case letters, digits, F1 to F24 (codes 0x70 to 0x87) and the keys in the switch map
// to a key; anything else gives an empty sequence, so the action has no short cut. Example: scCtrl
// | 'S' is 0x4053, its low byte 0x53 is 'S', and the result is Ctrl+S; 0x74 gives Qt::Key_F1 + 4,
// which is F5.
QKeySequence ShortCutToKeySequence(TShortCut shortCut) {
    // The modifier bits sit above the low byte, so masking leaves only the key code.
    int vk = shortCut & 0xFF;
    int key = 0;
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) key = vk;
    else if (vk >= 0x70 && vk <= 0x87) key = Qt::Key_F1 + (vk - 0x70);
    else {
        switch (vk) {
            case 0x08: key = Qt::Key_Backspace; break;
            case 0x09: key = Qt::Key_Tab; break;
            case 0x0D: key = Qt::Key_Return; break;
            case 0x1B: key = Qt::Key_Escape; break;
            case 0x20: key = Qt::Key_Space; break;
            case 0x21: key = Qt::Key_PageUp; break;
            case 0x22: key = Qt::Key_PageDown; break;
            case 0x23: key = Qt::Key_End; break;
            case 0x24: key = Qt::Key_Home; break;
            case 0x25: key = Qt::Key_Left; break;
            case 0x26: key = Qt::Key_Up; break;
            case 0x27: key = Qt::Key_Right; break;
            case 0x28: key = Qt::Key_Down; break;
            case 0x2D: key = Qt::Key_Insert; break;
            case 0x2E: key = Qt::Key_Delete; break;
            // Returns before the modifiers are read, so Shift, Ctrl or Alt with an unmapped key
            // also give no short cut.
            default: return QKeySequence();
        }
    }
    int mods = 0;
    if (shortCut & scShift) mods |= Qt::SHIFT;
    if (shortCut & scCtrl) mods |= Qt::CTRL;
    if (shortCut & scAlt) mods |= Qt::ALT;
    return QKeySequence(key | mods);
}

// Built once, on the first call; each entry pairs a property name with its getter and setter, so a
// property set by name goes through the same setters that refresh the action.
const TClassInfo& TMenuItem::StaticClass() {
    static const TClassInfo info = ClassBuilder<TMenuItem>("TMenuItem", &TComponent::StaticClass())
                                       .Creatable()
                                       .Text("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption)
                                       .Bool("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked)
                                       .Bool("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled)
                                       .Bool("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible)
                                       .Int("ShortCut", &TMenuItem::ShortCut, &TMenuItem::SetShortCut)
                                       .Text("Hint", &TMenuItem::Hint, &TMenuItem::SetHint)
                                       .Int("GroupIndex", &TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex)
                                       .Bool("RadioItem", &TMenuItem::RadioItem, &TMenuItem::SetRadioItem)
                                       .Bool("AutoCheck", &TMenuItem::AutoCheck, &TMenuItem::SetAutoCheck)
                                       .Int("ImageIndex", &TMenuItem::ImageIndex, &TMenuItem::SetImageIndex)
                                       .Event("OnClick", &TMenuItem::OnClick)
                                       .Build();
    return info;
}

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {
    EnsureApplication();
    action_ = new QAction();
    // Every trigger of the action goes through Click, so a disabled item ignores it and an
    // auto-check item toggles before OnClick runs.
    QObject::connect(action_, &QAction::triggered, [this] { RunGuarded([this] { Click(); }); });
}

// Each child's destructor calls Remove on this item, which erases the child from items_, so
// freeing the last child on each pass ends the loop once the list is empty. The item then leaves
// its parent, which rebuilds the menu, and deletes its Qt objects; a QPointer that Qt has already
// cleared yields null, and deleting null does nothing.
TMenuItem::~TMenuItem() {
    while (!items_.empty()) Free(items_.back());
    if (parent_) parent_->Remove(this);
    delete subMenu_.data();
    delete action_.data();
}

TMenuItem* TMenuItem::Items(int index) const {
    if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    return items_[index];
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[i] == item) return i;
    return -1;
}

// Gives -1 for the root item and for an item that is in no list.
int TMenuItem::MenuIndex() const { return parent_ ? parent_->IndexOf(this) : -1; }

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
    // An item can sit in only one list; it must be removed before it is inserted anywhere else.
    if (item->parent_) throw EComponentError("Menu inserted twice");
    // An index equal to Count appends, which is what Add relies on.
    if (index < 0 || index > Count()) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    items_.insert(items_.begin() + index, item);
    item->parent_ = this;
    item->UpdateAction();
    Changed();
}

// Removing an item that is not a child does nothing; a removed item is not freed here.
void TMenuItem::Remove(TMenuItem* item) {
    int i = IndexOf(item);
    if (i < 0) return;
    items_.erase(items_.begin() + i);
    item->parent_ = nullptr;
    Changed();
}

void TMenuItem::SetParentComponent(TComponent* parent) {
    // Under a TMenu the item goes to the end of the menu's root item; a parent of any other type
    // is ignored.
    if (auto* menu = dynamic_cast<TMenu*>(parent)) menu->Items()->Add(this);
    else if (auto* item = dynamic_cast<TMenuItem*>(parent)) item->Add(this);
}

TComponent* TMenuItem::GetParentComponent() const {
    // A top-level item reports the TMenu instead of the hidden root item, so callers see the menu
    // as its parent.
    if (parent_ && parent_->menu_) return parent_->menu_;
    return parent_;
}

// Captions are decoded with the code page of the first TControl found by walking the owner chain,
// or the system code page when no owner is a control.
int TMenuItem::CodePage() const {
    for (const TComponent* c = this; c; c = c->Owner())
        if (auto* control = dynamic_cast<const TControl*>(c)) return control->CodePage();
    return SystemCodePage();
}

void TMenuItem::SetCaption(const std::string& caption) {
    caption_ = caption;
    UpdateAction();
    Changed();
}

void TMenuItem::SetChecked(bool v) {
    // Unchecking touches only this item.
    checked_ = v;
    // Items of one radio group exclude each other.
    if (v && radioItem_ && parent_)
        for (TMenuItem* sibling : parent_->items_)
            if (sibling != this && sibling->radioItem_ && sibling->groupIndex_ == groupIndex_) {
                // Sets the sibling's field directly, so the sibling runs no group logic of its
                // own. Example: checking the second of three radio items with GroupIndex 1 clears
                // the other two, while a radio item with GroupIndex 2 keeps its check.
                sibling->checked_ = false;
                sibling->UpdateAction();
            }
    // A change to the checks does not call Changed: updating the actions is enough, and no rebuild
    // is needed.
    UpdateAction();
}

void TMenuItem::SetEnabled(bool v) {
    enabled_ = v;
    UpdateAction();
}

// For an item with children, visibility lives on its submenu's action, and only a rebuild sets
// that action, so Changed is needed here.
void TMenuItem::SetVisible(bool v) {
    visible_ = v;
    UpdateAction();
    Changed();
}

void TMenuItem::SetShortCut(TShortCut v) {
    shortCut_ = v;
    UpdateAction();
}

void TMenuItem::UpdateAction() {
    // The action is held by a QPointer, so it may already be gone during teardown.
    if (!action_) return;
    // A separator is a line only: some styles draw a separator's text beside it.
    action_->setText(IsLine() ? QString() : DecodeText(caption_, CodePage()));
    action_->setSeparator(IsLine());
    // An item is checkable whenever it can show a check, so a plain item that is checked in code
    // still draws the mark.
    action_->setCheckable(checked_ || autoCheck_ || radioItem_);
    action_->setChecked(checked_);
    action_->setEnabled(enabled_);
    action_->setVisible(visible_);
    action_->setShortcut(ShortCutToKeySequence(shortCut_));
}

void TMenuItem::Click() {
    if (!enabled_) return;
    // Goes through SetChecked, so an auto-check radio item also clears the rest of its group.
    if (autoCheck_) SetChecked(!checked_);
    OnClick(this);
}

void TMenuItem::Changed() {
    TMenuItem* root = this;
    while (root->parent_) root = root->parent_;
    // Only the root has menu_. While the menu is loading, changes skip the rebuild and Loaded
    // rebuilds once; while it is being destroyed, no rebuild runs.
    if (root->menu_ && !root->menu_->Loading() && !root->menu_->Destroying()) root->menu_->Rebuild();
}

QMenu* TMenuItem::BuildMenu() {
    // One QMenu per item is created on first use and then cleared and refilled on each rebuild, so
    // the parent keeps receiving the same pointer.
    if (!subMenu_) subMenu_ = new QMenu();
    subMenu_->clear();
    subMenu_->setTitle(DecodeText(caption_, CodePage()));
    for (TMenuItem* item : items_) {
        if (item->items_.empty()) {
            subMenu_->addAction(item->action_);
        } else {
            QMenu* sub = item->BuildMenu();
            // An item with children appears through its submenu's action, not through action_, so
            // its visible and enabled flags are copied there on each build.
            sub->menuAction()->setVisible(item->visible_);
            sub->menuAction()->setEnabled(item->enabled_);
            subMenu_->addMenu(sub);
        }
    }
    return subMenu_;
}

const TClassInfo& TMenu::StaticClass() {
    static const TClassInfo info = ClassBuilder<TMenu>("TMenu", &TComponent::StaticClass())
                                       .Object<TMenuItem>("Items", &TMenu::Items, nullptr)
                                       .Build();
    return info;
}

// The root item has no owner; the menu owns it and frees it in its destructor.
TMenu::TMenu(TComponent* owner) : TComponent(owner), items_(new TMenuItem(nullptr)) { items_->menu_ = this; }

TMenu::~TMenu() {
    items_->menu_ = nullptr;  // no rebuilds while the items go
    Free(items_);
}

// Changes made while loading skipped the rebuild, so the Qt menus are built once here.
void TMenu::Loaded() {
    TComponent::Loaded();
    Rebuild();
}

// Does the same as BuildMenu for the top level, but a QWidget has no addMenu, so a submenu joins
// the target through its menuAction.
void TMenu::AddItemsTo(QWidget* target) {
    for (TMenuItem* item : items_->items_) {
        if (item->items_.empty()) {
            target->addAction(item->action_);
        } else {
            QMenu* sub = item->BuildMenu();
            sub->menuAction()->setVisible(item->visible_);
            sub->menuAction()->setEnabled(item->enabled_);
            target->addAction(sub->menuAction());
        }
    }
}

const TClassInfo& TMainMenu::StaticClass() {
    static const TClassInfo info = ClassBuilder<TMainMenu>("TMainMenu", &TMenu::StaticClass()).Creatable().Build();
    return info;
}

TMainMenu::TMainMenu(TComponent* owner) : TMenu(owner), bar_(NewWidget<QMenuBar>()) {}

TMainMenu::~TMainMenu() {
    // Items go first: their actions must leave the bar before the bar goes.
    delete bar_.data();
}

void TMainMenu::Rebuild() {
    // The bar is held by a QPointer; if Qt has already deleted it, there is nothing to fill.
    if (!bar_) return;
    bar_->clear();
    AddItemsTo(bar_);
}

const TClassInfo& TPopupMenu::StaticClass() {
    static const TClassInfo info = ClassBuilder<TPopupMenu>("TPopupMenu", &TMenu::StaticClass())
                                       .Creatable()
                                       .Event("OnPopup", &TPopupMenu::OnPopup)
                                       .Build();
    return info;
}

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner), menu_(NewWidget<QMenu>()) {}

TPopupMenu::~TPopupMenu() { delete menu_.data(); }

void TPopupMenu::Rebuild() {
    if (!menu_) return;
    menu_->clear();
    AddItemsTo(menu_);
}

void TPopupMenu::Popup(int x, int y) {
    // OnPopup runs before the rebuild, so any items it changes appear in the menu that is shown.
    OnPopup(this);
    Rebuild();
    // x and y are passed as the global screen position that QMenu::popup expects.
    if (menu_) menu_->popup(QPoint(x, y));
}

}  // namespace tv
