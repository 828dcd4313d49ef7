/*
 * Binds each TControl to a Qt widget that it owns, and publishes the control's properties through
 * a class description. The constructor installs an event filter that turns the widget's resize,
 * focus and context-menu events into Resized, OnEnter/OnExit and ContextMenu. It also tags the
 * widget with a name unique to this copy of the file, so FindControl can lead back from a widget,
 * and it wires the font's change event. Parent links go through TWinControl's InsertControl and
 * RemoveControl, and bound or visibility changes of an aligned control make the parent realign.
 * Colour and font follow the parent while ParentColor or ParentFont is set.
 */
#include "platform/ui/Control.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QObject>
#include <cstdio>
#include <string>

#include "platform/component/ClassBuilder.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "platform/ui/InputRouter.h"
#include "platform/ui/Menus.h"
#include "platform/ui/TextCodec.h"
#include "platform/ui/WinControl.h"
#include "platform/ui/Widgets_p.h"

namespace tv {

// Forwards the widget's Qt events that the control publishes as its own.
class ControlEventFilter : public QObject {
public:
    // The filter is created as a Qt child of the widget, so Qt destroys it together with the
    // widget.
    explicit ControlEventFilter(TControl* control) : QObject(control->Widget()), control_(control) {}

    // Only a context menu that opens the control's popup menu is consumed. Every other event
    // returns false, so the widget still handles resizes and focus itself, and events of other
    // watched objects are left alone.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != control_->Widget()) return false;
        switch (event->type()) {
            case QEvent::Resize:
                // Resized's default fires OnResize; subclasses override it to lay out first.
                RunGuarded([this] { control_->Resized(); });
                break;
            case QEvent::FocusIn:
            case QEvent::FocusOut: {
                // Another window or a pop-up taking the keyboard (a look-up dialog opened from
                // a field, a menu) is no move between the form's controls: a grid line left
                // that way must not be posted half typed.
                const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) break;
                // Only windowed controls publish OnEnter and OnExit; for a plain TControl the cast
                // yields null and focus changes are ignored.
                auto* w = dynamic_cast<TWinControl*>(control_);
                if (!w) break;
                // FocusIn reaches OnEnter and FocusOut reaches OnExit, each with the control as
                // sender.
                if (event->type() == QEvent::FocusIn)
                    RunGuarded([w] { w->OnEnter(w); });
                else
                    RunGuarded([w] { w->OnExit(w); });
                break;
            }
            case QEvent::ContextMenu:
                // Without a popup menu the event is left to the widget. With one, the menu opens
                // at the global cursor position and the event is consumed, so Qt adds no menu of
                // its own.
                if (control_->PopupMenu()) {
                    QPoint pos = static_cast<QContextMenuEvent*>(event)->globalPos();
                    RunGuarded([this, pos] { control_->ContextMenu(pos); });
                    return true;
                }
                break;
            default: break;
        }
        return false;
    }

private:
    TControl* control_;
};

namespace {
// Leads from a widget back to its control: input arrives at widgets. A host and the module it
// loads each carry their own copy of this layer in one process, each with its own input
// router; the name is this copy's own, so a router never takes the other copy's controls for
// its own (both would publish every key).
const char* ControlProperty() {
    // Each copy of this file in the process has its own anchor at its own address, and that
    // address makes the property name differ between copies.
    static const char anchor = 0;  // one per copy of this file in the process
    // A static local is built on the first call only, so every call returns the same pointer and
    // it stays valid for the life of the process.
    static const std::string name = [] {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "tvControl@%p", static_cast<const void*>(&anchor));
        return std::string(buffer);
    }();
    return name.c_str();
}
// Names are listed in declaration order, so each name's index equals its TAlign or TAnchorKind
// value.
const TEnumInfo kAligns{{"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"}};
const TEnumInfo kAnchors{{"akLeft", "akTop", "akRight", "akBottom"}};
}  // namespace

// Built once, on the first call. Color and Cursor also accept identifiers, turned into numbers by
// ColorIdentToInt and CursorIdentToInt. Font is registered with a null setter and a getter that
// returns the control's own TFont.
const TClassInfo& TControl::StaticClass() {
    static const TClassInfo info =
        ClassBuilder<TControl>("TControl", &TComponent::StaticClass())
            .Int("Left", &TControl::Left, &TControl::SetLeft)
            .Int("Top", &TControl::Top, &TControl::SetTop)
            .Int("Width", &TControl::Width, &TControl::SetWidth)
            .Int("Height", &TControl::Height, &TControl::SetHeight)
            .Text("Caption", &TControl::Caption, &TControl::SetCaption)
            .Text("Text", &TControl::Text, &TControl::SetText)
            .Text("Hint", &TControl::Hint, &TControl::SetHint)
            .Bool("ShowHint", &TControl::ShowHint, &TControl::SetShowHint)
            .Bool("Enabled", &TControl::Enabled, &TControl::SetEnabled)
            .Bool("Visible", &TControl::Visible, &TControl::SetVisible)
            .Int("Color", &TControl::Color, &TControl::SetColor, &ColorIdentToInt)
            .Bool("ParentColor", &TControl::ParentColor, &TControl::SetParentColor)
            .Object<TFont>("Font", [](const TControl& c) { return const_cast<TFont*>(c.Font()); }, nullptr)
            .Bool("ParentFont", &TControl::ParentFont, &TControl::SetParentFont)
            .Enum("Align", kAligns, &TControl::Align, &TControl::SetAlign)
            .Set("Anchors", kAnchors, &TControl::Anchors, &TControl::SetAnchors)
            .Object<TPopupMenu>("PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu)
            .Int("Cursor", &TControl::Cursor, &TControl::SetCursor, &CursorIdentToInt)
            .Event("OnClick", &TControl::OnClick)
            .Event("OnDblClick", &TControl::OnDblClick)
            .Event("OnResize", &TControl::OnResize)
            .Event("OnMouseDown", &TControl::OnMouseDown)
            .Event("OnMouseUp", &TControl::OnMouseUp)
            .Event("OnMouseMove", &TControl::OnMouseMove)
            .Build();
    return info;
}

// WA_DeleteOnClose is switched off because the control owns the widget and deletes it in its
// destructor; the widget must not vanish on close. The property tag lets FindControl map input
// arriving at this widget back to this control.
TControl::TControl(TComponent* owner, QWidget* widget) : TComponent(owner), widget_(widget), color_(clBtnFace) {
    widget_->setAttribute(Qt::WA_DeleteOnClose, false);
    widget_->installEventFilter(new ControlEventFilter(this));
    widget_->setProperty(ControlProperty(), QVariant::fromValue(static_cast<void*>(this)));
    InstallInputRouter();
    // Every change of font_, whether made directly or by ParentFontChanged, passes through
    // OwnFontChanged.
    font_.OnChange = [this](TObject*) { OwnFontChanged(); };
    widget_->setFont(font_.ToQFont());
}

// Leaving the parent first means the parent holds no pointer to a dead control. widget_ is a
// QPointer, so if Qt already destroyed the widget, data() is null and the delete does nothing.
TControl::~TControl() {
    if (parent_) parent_->RemoveControl(this);
    delete widget_.data();
}

// Setting the current parent again does nothing. parent_ is cleared before InsertControl sets it
// again; passing null only detaches the control.
void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) return;
    if (parent == this) throw EComponentError("A control cannot have itself as its parent");
    if (parent_) parent_->RemoveControl(this);
    parent_ = nullptr;
    if (parent) parent->InsertControl(this);  // sets parent_
}

// A parent component that is not a TWinControl is ignored.
void TControl::SetParentComponent(TComponent* parent) {
    if (auto* w = dynamic_cast<TWinControl*>(parent)) SetParent(w);
}

TComponent* TControl::GetParentComponent() const { return parent_; }

// widget_ becomes null once Qt destroys the widget; the getters then report 0.
int TControl::Left() const { return widget_ ? widget_->x() : 0; }
int TControl::Top() const { return widget_ ? widget_->y() : 0; }
int TControl::Width() const { return widget_ ? widget_->width() : 0; }
int TControl::Height() const { return widget_ ? widget_->height() : 0; }
// Each single setter passes the other three current values through SetBounds, so an override of
// SetBounds sees every geometry change.
void TControl::SetLeft(int v) { SetBounds(v, Top(), Width(), Height()); }
void TControl::SetTop(int v) { SetBounds(Left(), v, Width(), Height()); }
void TControl::SetWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
void TControl::SetHeight(int v) { SetBounds(Left(), Top(), Width(), v); }

// Negative sizes are clamped, e.g. SetWidth(-5) gives a width of 0. Only a control with an
// alignment other than alNone makes its parent realign.
void TControl::SetBounds(int left, int top, int width, int height) {
    if (!widget_) return;
    widget_->setGeometry(left, top, std::max(0, width), std::max(0, height));
    if (parent_ && align_ != alNone) parent_->Realign();
}

// By default the client area is the whole control; subclasses override these.
int TControl::ClientWidth() const { return Width(); }
int TControl::ClientHeight() const { return Height(); }

// Setting the same caption again skips UpdateTexts.
void TControl::SetCaption(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    UpdateTexts();
}

void TControl::SetHint(const std::string& hint) {
    hint_ = hint;
    // The hint is stored as bytes and decoded in the current code page; FontChanged decodes it
    // again when the font changes.
    if (widget_) widget_->setToolTip(Decode(hint));
}

void TControl::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (widget_) widget_->setEnabled(enabled);
}

// visible_ is recorded even without a parent.
void TControl::SetVisible(bool visible) {
    visible_ = visible;
    // A control without a parent is not shown: in Qt it would become a window of its own.
    if (widget_ && parent_) widget_->setVisible(visible);
    if (parent_ && align_ != alNone) parent_->Realign();
}

// Any call, even one with the current colour, turns ParentColor off.
void TControl::SetColor(TColor color) {
    parentColor_ = false;
    if (color == color_) return;
    color_ = color;
    ColorChanged();
}

// Switching ParentColor on copies the parent's colour at once; switching it off keeps the current
// colour.
void TControl::SetParentColor(bool v) {
    parentColor_ = v;
    if (v) ParentColorChanged();
}

void TControl::ParentColorChanged() {
    if (!parentColor_ || !parent_) return;
    color_ = parent_->Color();
    ColorChanged();
}

// The background is filled only when the colour differs from DefaultColor or follows the parent,
// so an untouched control keeps the style's own background. ColorRole decides which palette role
// is painted, e.g. Base for edits.
void TControl::ColorChanged() {
    if (!widget_) return;
    QPalette pal = widget_->palette();
    pal.setColor(ColorRole(), ToQColor(color_));
    widget_->setPalette(pal);
    widget_->setAutoFillBackground(color_ != DefaultColor() || parentColor_);
}

void TControl::SetParentFont(bool v) {
    parentFont_ = v;
    if (v) ParentFontChanged();
}

// followingParent_ marks this Assign so that OwnFontChanged, reached through font_.OnChange, keeps
// ParentFont on. The catch clears the flag before rethrowing, so a failed Assign does not make
// later own changes count as the parent's. If both fonts are already equal, Assign fires no
// change.
void TControl::ParentFontChanged() {
    if (!parentFont_ || !parent_) return;
    followingParent_ = true;
    try {
        font_.Assign(*parent_->Font());
    } catch (...) {
        followingParent_ = false;
        throw;
    }
    followingParent_ = false;
}

// A change made outside ParentFontChanged, e.g. Font()->SetSize(12), turns ParentFont off.
void TControl::OwnFontChanged() {
    if (!followingParent_) parentFont_ = false;
    FontChanged();
}

// The three text palette roles are recoloured only when the font colour differs from clWindowText.
// Texts and the tooltip are decoded again because a new charset can mean a new code page.
void TControl::FontChanged() {
    if (!widget_) return;
    widget_->setFont(font_.ToQFont());
    if (font_.Color() != clWindowText) {
        QPalette pal = widget_->palette();
        pal.setColor(QPalette::WindowText, ToQColor(font_.Color()));
        pal.setColor(QPalette::Text, ToQColor(font_.Color()));
        pal.setColor(QPalette::ButtonText, ToQColor(font_.Color()));
        widget_->setPalette(pal);
    }
    UpdateTexts();
    if (!hint_.empty()) widget_->setToolTip(Decode(hint_));
}

// Switching to alNone also realigns, so the remaining aligned siblings fill the freed space.
void TControl::SetAlign(TAlign align) {
    if (align == align_) return;
    align_ = align;
    if (parent_) parent_->Realign();
}

// The free notification lets Notification clear popupMenu_ when the menu is destroyed; the old
// menu is unregistered first.
void TControl::SetPopupMenu(TPopupMenu* menu) {
    if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
    popupMenu_ = menu;
    if (menu) menu->FreeNotification(this);
}

void TControl::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == popupMenu_) popupMenu_ = nullptr;
}

void TControl::Loaded() { TComponent::Loaded(); }

QString TControl::Decode(const std::string& bytes) const { return DecodeText(bytes, CodePage()); }
std::string TControl::Encode(const QString& text) const { return EncodeText(text, CodePage()); }

void TControl::Click() { OnClick(this); }

void TControl::BringToFront() {
    if (widget_) widget_->raise();
}

void TControl::Repaint() {
    if (widget_) widget_->repaint();
}

// SetPopupComponent runs before Popup, so the menu's handlers can tell which control opened it.
void TControl::ContextMenu(const QPoint& globalPos) {
    if (popupMenu_) {
        popupMenu_->SetPopupComponent(this);
        popupMenu_->Popup(globalPos.x(), globalPos.y());
    }
}

// Reads the pointer stored by the constructor. A widget that belongs to no control, or to a
// control of another copy of this file, has no property under this name, and the empty QVariant
// yields nullptr.
TControl* FindControl(const QWidget* widget) {
    if (!widget) return nullptr;
    return static_cast<TControl*>(widget->property(ControlProperty()).value<void*>());
}

// Follows Parent links up to the topmost control and returns it only if that control is a TForm,
// so a control not yet placed on a form gives nullptr.
TForm* GetParentForm(const TControl* control) {
    const TControl* c = control;
    while (c && c->Parent()) c = c->Parent();
    return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

}  // namespace tv
