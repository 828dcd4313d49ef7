#pragma once
// The suite's edits with their own caption label ("EditLabel", placed by LabelPosition and
// LabelSpacing, following the control's bounds, parent, enabled state and visibility):
//
//   TKlDBEdit       data-aware edit
//   TKlBtnDBEdit    the same with a look-up button ("F2Button", picture GlyphIndex) beside it;
//                   a click runs OnDialog, or else focuses the box and sends its owner form the
//                   look-up request
//   TKlDBComboBox   data-aware combo with mapped "text<TAB>code" items
//   TKlComboBox     plain combo

#include "controls/GSpdBtn.h"
#include "platform/dbctrls/DBEdit.h"
#include "platform/dbctrls/wwDBComboBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Label.h"

namespace tv {

enum TLabelPosition { lpAbove, lpBelow, lpLeft, lpRight };

// The attached label of one control.
class TEditLabelKeeper {
public:
    explicit TEditLabelKeeper(TControl& control);
    TLabel* Label() const noexcept { return label_; }
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    TLabelPosition Position() const noexcept { return position_; }
    void SetPosition(TLabelPosition p);
    int Spacing() const noexcept { return spacing_; }
    void SetSpacing(int v);  // negative values are ignored
    // Places the label by the control's bounds.
    void Place();
    void ParentChanged();
    void EnabledChanged();
    void VisibleChanged();
    void Notification(TComponent* component, TOperation operation);

private:
    TControl& control_;
    TLabel* label_ = nullptr;
    TLabelPosition position_ = lpLeft;
    int spacing_ = 4;
};

// The label's place for a control at (left, top, width, height) and a label of that size.
struct LabelPlace {
    int left;
    int top;
};
LabelPlace PlaceLabel(TLabelPosition position, int spacing, int left, int top, int width, int height,
                      int labelWidth, int labelHeight);

class TKlDBEdit : public TDBEdit {
public:
    explicit TKlDBEdit(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TLabel* EditLabel() const noexcept { return label_.Label(); }
    std::string LabelCaption() const { return label_.Caption(); }
    void SetLabelCaption(const std::string& c) { label_.SetCaption(c); }
    TLabelPosition LabelPosition() const noexcept { return label_.Position(); }
    void SetLabelPosition(TLabelPosition p) { label_.SetPosition(p); }
    int LabelSpacing() const noexcept { return label_.Spacing(); }
    void SetLabelSpacing(int v) { label_.SetSpacing(v); }
    // Assigning the field takes the field's display label as caption.
    void SetDataField(const std::string& name);

    void SetBounds(int left, int top, int width, int height) override;
    void SetParent(TWinControl* parent) override;
    void SetEnabled(bool enabled) override;
    void SetVisible(bool visible) override;
    void Notification(TComponent* component, TOperation operation) override;

protected:
    TEditLabelKeeper label_{*this};
};

class TKlBtnDBEdit : public TKlDBEdit {
public:
    explicit TKlBtnDBEdit(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TGSpeedButton* Button() const noexcept { return button_; }
    int ButtonSpacing() const noexcept { return buttonSpacing_; }
    void SetButtonSpacing(int v);
    int GlyphIndex() const { return button_ ? button_->GlyphIndex() : 0; }
    void SetGlyphIndex(int v);
    const std::string& ButtonHint() const noexcept { return buttonHint_; }
    void SetButtonHint(const std::string& v);
    // Left = box right + ButtonSpacing, top = box top, square of the box's height.
    void PlaceButton();
    void ButtonClick();

    TNotifyEvent OnDialog;

    void SetBounds(int left, int top, int width, int height) override;
    void SetParent(TWinControl* parent) override;
    void SetEnabled(bool enabled) override;
    void SetVisible(bool visible) override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    TGSpeedButton* button_ = nullptr;
    int buttonSpacing_ = 2;
    std::string buttonHint_;
};

class TKlDBComboBox : public TwwDBComboBox {
public:
    explicit TKlDBComboBox(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TLabel* EditLabel() const noexcept { return label_.Label(); }
    std::string LabelCaption() const { return label_.Caption(); }
    void SetLabelCaption(const std::string& c) { label_.SetCaption(c); }
    TLabelPosition LabelPosition() const noexcept { return label_.Position(); }
    void SetLabelPosition(TLabelPosition p) { label_.SetPosition(p); }
    int LabelSpacing() const noexcept { return label_.Spacing(); }
    void SetLabelSpacing(int v) { label_.SetSpacing(v); }
    void SetDataField(const std::string& name);

    void SetBounds(int left, int top, int width, int height) override;
    void SetParent(TWinControl* parent) override;
    void SetEnabled(bool enabled) override;
    void SetVisible(bool visible) override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    TEditLabelKeeper label_{*this};
};

class TKlComboBox : public TComboBox {
public:
    explicit TKlComboBox(TComponent* owner);
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    TLabel* EditLabel() const noexcept { return label_.Label(); }
    std::string LabelCaption() const { return label_.Caption(); }
    void SetLabelCaption(const std::string& c) { label_.SetCaption(c); }
    TLabelPosition LabelPosition() const noexcept { return label_.Position(); }
    void SetLabelPosition(TLabelPosition p) { label_.SetPosition(p); }
    int LabelSpacing() const noexcept { return label_.Spacing(); }
    void SetLabelSpacing(int v) { label_.SetSpacing(v); }

    void SetBounds(int left, int top, int width, int height) override;
    void SetParent(TWinControl* parent) override;
    void SetEnabled(bool enabled) override;
    void SetVisible(bool visible) override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    TEditLabelKeeper label_{*this};
};

}  // namespace tv
