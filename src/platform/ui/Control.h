#pragma once
// Controls: components shown by a Qt widget. The widget's Qt parent follows the control's
// Parent (a TWinControl); ownership stays with the component owner. Texts are byte strings
// shown in the code page of the control's font's character set; with ParentFont the control
// follows its parent's font until its own font is changed.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/component/Colors.h"
#include "platform/component/Component.h"
#include "platform/ui/Font.h"
#include "platform/ui/Input.h"

namespace tv {

class TWinControl;
class TForm;
class TPopupMenu;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = std::uint32_t;

class TControl : public TComponent {
public:
    // Takes ownership of widget.
    TControl(TComponent* owner, QWidget* widget);
    ~TControl() override;

    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    QWidget* Widget() const noexcept { return widget_; }
    // The widget whose top left corner is the origin of client coordinates (for a form, the
    // area below its menu bar).
    virtual QWidget* ClientOrigin() const { return widget_; }

    TWinControl* Parent() const noexcept { return parent_; }
    virtual void SetParent(TWinControl* parent);
    void SetParentComponent(TComponent* parent) override;
    TComponent* GetParentComponent() const override;

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int v);
    void SetTop(int v);
    void SetWidth(int v);
    void SetHeight(int v);
    virtual void SetBounds(int left, int top, int width, int height);
    virtual int ClientWidth() const;
    virtual int ClientHeight() const;

    const std::string& Caption() const noexcept { return text_; }
    void SetCaption(const std::string& text);
    const std::string& Text() const { return GetText(); }
    void SetText(const std::string& text) { SetTextValue(text); }
    const std::string& Hint() const noexcept { return hint_; }
    void SetHint(const std::string& hint);
    bool ShowHint() const noexcept { return showHint_; }
    void SetShowHint(bool v) { showHint_ = v; }

    bool Enabled() const noexcept { return enabled_; }
    virtual void SetEnabled(bool enabled);
    bool Visible() const noexcept { return visible_; }
    virtual void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }

    TColor Color() const noexcept { return color_; }
    void SetColor(TColor color);
    bool ParentColor() const noexcept { return parentColor_; }
    void SetParentColor(bool v);
    TFont* Font() noexcept { return &font_; }
    const TFont* Font() const noexcept { return &font_; }
    bool ParentFont() const noexcept { return parentFont_; }
    void SetParentFont(bool v);

    TAlign Align() const noexcept { return align_; }
    void SetAlign(TAlign align);
    TAnchors Anchors() const noexcept { return anchors_; }
    void SetAnchors(TAnchors a) { anchors_ = a; }
    TPopupMenu* PopupMenu() const noexcept { return popupMenu_; }
    void SetPopupMenu(TPopupMenu* menu);
    int Cursor() const noexcept { return cursor_; }
    void SetCursor(int c) { cursor_ = c; }

    // The code page this control shows its texts in, and the conversions through it.
    int CodePage() const { return font_.CodePage(); }
    QString Decode(const std::string& bytes) const;
    std::string Encode(const QString& text) const;

    virtual void Click();
    void BringToFront();
    void Repaint();

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnResize;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;

    void Notification(TComponent* component, TOperation operation) override;
    void Loaded() override;

    // Called by the parent when its font or colour changes.
    void ParentFontChanged();
    void ParentColorChanged();

protected:
    // Text and Caption share one value; edits keep theirs in the widget.
    virtual const std::string& GetText() const { return text_; }
    virtual void SetTextValue(const std::string& text) { SetCaption(text); }
    // Pushes the byte texts to the widget in the current code page.
    virtual void UpdateTexts() {}
    virtual void FontChanged();
    virtual void ColorChanged();
    virtual TColor DefaultColor() const { return clBtnFace; }
    // The widget's background role that Color paints.
    virtual QPalette::ColorRole ColorRole() const { return QPalette::Window; }
    virtual void Resized() { OnResize(this); }
    virtual void ContextMenu(const QPoint& globalPos);
    // The mouse as the control receives it; controls override these to act before or after
    // their handlers. Positions are relative to ClientOrigin().
    virtual void DblClick() { OnDblClick(this); }
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
        OnMouseDown(this, button, shift, x, y);
    }
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
        OnMouseUp(this, button, shift, x, y);
    }
    virtual void MouseMove(TShiftState shift, int x, int y) { OnMouseMove(this, shift, x, y); }

    std::string text_;

private:
    friend class ControlEventFilter;
    friend class InputRouter;
    friend class TWinControl;
    void SetParentInternal(TWinControl* parent) { parent_ = parent; }
    void OwnFontChanged();

    QPointer<QWidget> widget_;
    TWinControl* parent_ = nullptr;
    std::string hint_;
    bool showHint_ = false;
    bool enabled_ = true;
    bool visible_ = true;
    TColor color_;
    bool parentColor_ = false;
    TFont font_;
    bool parentFont_ = true;
    bool followingParent_ = false;
    TAlign align_ = alNone;
    TAnchors anchors_ = (1u << akLeft) | (1u << akTop);
    TPopupMenu* popupMenu_ = nullptr;
    int cursor_ = 0;
};

// The control whose widget this is, or nullptr.
TControl* FindControl(const QWidget* widget);

// The form a control sits on, or nullptr.
TForm* GetParentForm(const TControl* control);

}  // namespace tv
