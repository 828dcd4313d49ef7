/*
 * Gives edits and combo boxes a caption label that follows them. A TEditLabelKeeper holds the
 * TLabel sub-component and computes its place with PlaceLabel. Each host control runs its base
 * SetBounds, SetParent, SetEnabled or SetVisible first and then tells its keeper, so the keeper
 * reads the control's new state. Notification passes to the keeper, which drops its pointer when
 * the label is freed. TKlBtnDBEdit inherits the label and handles its speed button the same way.
 */
#include "controls/KlbEdit.h"

#include "controls/F2Button.h"
#include "platform/component/ClassBuilder.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/dbctrls/DataControlSupport.h"
#include "platform/ui/WinControl.h"

namespace tv {

namespace {
const TEnumInfo kLabelPositions{{"lpAbove", "lpBelow", "lpLeft", "lpRight"}};

// Publishes the attached label's properties of a class T.
template <class T>
void PublishLabel(ClassBuilder<T>& b) {
    // The label's caption is published as "Caption". It goes through the host's SetLabelCaption,
    // so it reaches the keeper.
    b.Text("Caption", &T::LabelCaption, &T::SetLabelCaption)
        .Enum("LabelPosition", kLabelPositions, &T::LabelPosition, &T::SetLabelPosition)
        .Int("LabelSpacing", &T::LabelSpacing, &T::SetLabelSpacing);
}

std::string DisplayLabelOf(const TFieldDataLink& link, const std::string& name) {
    TDataSet* ds = link.DataSet();
    // Returns an empty string when there is no data set, the name is empty or the field is not
    // found. Callers treat that as no label.
    TField* f = ds && !name.empty() ? ds->FindField(name) : nullptr;
    return f ? f->DisplayLabel() : std::string();
}
}  // namespace

LabelPlace PlaceLabel(TLabelPosition position, int spacing, int left, int top, int width, int height,
                      int labelWidth, int labelHeight) {
    switch (position) {
        case lpAbove: return {left, top - labelHeight - spacing};
        case lpBelow: return {left, top + height + spacing};
        // Example: with spacing 4, a control at (100, 50, 120, 21) and a label of 40×13, the label
        // goes to left 100−40−4 = 56 and top 50+(21−13)/2 = 54, vertically centred. lpAbove would
        // give top 50−13−4 = 33.
        case lpLeft: return {left - labelWidth - spacing, top + (height - labelHeight) / 2};
        case lpRight: return {left + width + spacing, top + (height - labelHeight) / 2};
    }
    // A position outside the four cases puts the label at the control's own top-left corner.
    return {left, top};
}

// --- TEditLabelKeeper ---

TEditLabelKeeper::TEditLabelKeeper(TControl& control) : control_(control) {
    label_ = new TLabel(&control);  // a sub-component, freed with the control
    label_->SetName("EditLabel");
    // This makes the host control receive opRemove when the label is freed. The host then forwards
    // it to this keeper's Notification.
    label_->FreeNotification(&control);
}

std::string TEditLabelKeeper::Caption() const { return label_ ? label_->Caption() : std::string(); }

void TEditLabelKeeper::SetCaption(const std::string& caption) {
    if (!label_) return;
    label_->SetCaption(caption);
    // Placement reads the label's current width and height, so it runs after the caption is set.
    Place();
}

void TEditLabelKeeper::SetPosition(TLabelPosition p) {
    position_ = p;
    Place();
}

void TEditLabelKeeper::SetSpacing(int v) {
    // A negative spacing keeps the previous value and skips re-placing.
    if (v < 0) return;
    spacing_ = v;
    Place();
}

void TEditLabelKeeper::Place() {
    if (!label_) return;
    LabelPlace at = PlaceLabel(position_, spacing_, control_.Left(), control_.Top(), control_.Width(),
                               control_.Height(), label_->Width(), label_->Height());
    label_->SetBounds(at.left, at.top, label_->Width(), label_->Height());
}

void TEditLabelKeeper::ParentChanged() {
    if (!label_) return;
    // The label shares the control's parent because Place computes its coordinates from the
    // control's Left and Top in that parent.
    label_->SetParent(control_.Parent());
    label_->SetVisible(control_.Visible());
    Place();
}

void TEditLabelKeeper::EnabledChanged() {
    if (label_) label_->SetEnabled(control_.Enabled());
}

void TEditLabelKeeper::VisibleChanged() {
    if (label_) label_->SetVisible(control_.Visible());
}

void TEditLabelKeeper::Notification(TComponent* component, TOperation operation) {
    // Only the removal of this label clears the pointer. Every method here then checks label_
    // before use.
    if (operation == TOperation::opRemove && component == label_) label_ = nullptr;
}

// --- TKlDBEdit ---

const TClassInfo& TKlDBEdit::StaticClass() {
    // Built inside a lambda because PublishLabel needs a named builder between the other calls.
    static const TClassInfo info = [] {
        ClassBuilder<TKlDBEdit> b("TKlDBEdit", &TDBEdit::StaticClass());
        b.Creatable().Text("DataField", [](const TKlDBEdit& c) { return c.DataLink().FieldName(); },
                           &TKlDBEdit::SetDataField);
        PublishLabel(b);
        return b.Build();
    }();
    return info;
}

TKlDBEdit::TKlDBEdit(TComponent* owner) : TDBEdit(owner) {}

void TKlDBEdit::SetDataField(const std::string& name) {
    DataLink().SetFieldName(name);
    // While loading, the stored caption is kept. The field's display label is taken only when
    // DataField is set outside loading.
    if (!Loading()) {
        std::string label = DisplayLabelOf(DataLink(), name);
        // An empty display label leaves the current caption unchanged.
        if (!label.empty()) SetLabelCaption(label);
    }
}

void TKlDBEdit::SetBounds(int left, int top, int width, int height) {
    TDBEdit::SetBounds(left, top, width, height);
    // Placed after the base call, so the label reads the new bounds.
    label_.Place();
}

void TKlDBEdit::SetParent(TWinControl* parent) {
    TDBEdit::SetParent(parent);
    label_.ParentChanged();
}

void TKlDBEdit::SetEnabled(bool enabled) {
    TDBEdit::SetEnabled(enabled);
    label_.EnabledChanged();
}

void TKlDBEdit::SetVisible(bool visible) {
    TDBEdit::SetVisible(visible);
    label_.VisibleChanged();
}

void TKlDBEdit::Notification(TComponent* component, TOperation operation) {
    TDBEdit::Notification(component, operation);
    label_.Notification(component, operation);
}

// --- TKlBtnDBEdit ---

const TClassInfo& TKlBtnDBEdit::StaticClass() {
    static const TClassInfo info =
        ClassBuilder<TKlBtnDBEdit>("TKlBtnDBEdit", &TKlDBEdit::StaticClass())
            .Creatable()
            .Int("ButtonSpacing", &TKlBtnDBEdit::ButtonSpacing, &TKlBtnDBEdit::SetButtonSpacing)
            .Int("GlyphIndex", &TKlBtnDBEdit::GlyphIndex, &TKlBtnDBEdit::SetGlyphIndex)
            .Text("ButtonHint", &TKlBtnDBEdit::ButtonHint, &TKlBtnDBEdit::SetButtonHint)
            .Event("OnDialog", &TKlBtnDBEdit::OnDialog)
            .Build();
    return info;
}

TKlBtnDBEdit::TKlBtnDBEdit(TComponent* owner) : TKlDBEdit(owner) {
    // The edit owns the button. FreeNotification lets the Notification below clear button_ when
    // the button is freed, which is why every use checks it.
    button_ = new TGSpeedButton(this);
    button_->SetName("F2Button");
    button_->SetFlat(true);
    button_->SetGlyphIndex(8);
    button_->FreeNotification(this);
    // Clicks route to ButtonClick.
    button_->OnClick = TNotifyEvent([this](TObject*) { ButtonClick(); });
}

void TKlBtnDBEdit::SetButtonSpacing(int v) {
    buttonSpacing_ = v;
    PlaceButton();
}

void TKlBtnDBEdit::SetGlyphIndex(int v) {
    if (button_) button_->SetGlyphIndex(v);
}

void TKlBtnDBEdit::SetButtonHint(const std::string& v) {
    buttonHint_ = v;
    if (button_) {
        button_->SetHint(v);
        // The hint is shown only when it is non-empty.
        button_->SetShowHint(!v.empty());
    }
}

void TKlBtnDBEdit::PlaceButton() {
    if (!button_) return;
    // Example: with the box at (10, 20, 100, 21) and ButtonSpacing 2, the button goes to (112, 20,
    // 21, 21).
    button_->SetBounds(Left() + Width() + buttonSpacing_, Top(), Height(), Height());
}

void TKlBtnDBEdit::ButtonClick() {
    // An OnDialog handler replaces the default look-up completely.
    if (OnDialog) {
        OnDialog(this);
        return;
    }
    if (CanFocus()) SetFocus();
    // The look-up request is sent only if focus actually arrived, so a disabled or hidden box
    // sends nothing.
    if (Focused()) SendLookupRequest(*this);
}

void TKlBtnDBEdit::SetBounds(int left, int top, int width, int height) {
    TKlDBEdit::SetBounds(left, top, width, height);
    PlaceButton();
}

void TKlBtnDBEdit::SetParent(TWinControl* parent) {
    TKlDBEdit::SetParent(parent);
    if (!button_) return;
    // The button shares the parent because PlaceButton computes its bounds in the parent's
    // coordinates. Its visibility is copied from the edit.
    button_->SetParent(parent);
    button_->SetVisible(Visible());
    PlaceButton();
}

void TKlBtnDBEdit::SetEnabled(bool enabled) {
    TKlDBEdit::SetEnabled(enabled);
    if (button_) button_->SetEnabled(enabled);
}

void TKlBtnDBEdit::SetVisible(bool visible) {
    TKlDBEdit::SetVisible(visible);
    if (button_) button_->SetVisible(visible);
}

void TKlBtnDBEdit::Notification(TComponent* component, TOperation operation) {
    TKlDBEdit::Notification(component, operation);
    // The base call runs first and forwards to the label keeper. This class then clears its own
    // button pointer.
    if (operation == TOperation::opRemove && component == button_) button_ = nullptr;
}

// --- TKlDBComboBox ---

const TClassInfo& TKlDBComboBox::StaticClass() {
    static const TClassInfo info = [] {
        ClassBuilder<TKlDBComboBox> b("TKlDBComboBox", &TwwDBComboBox::StaticClass());
        b.Creatable().Text("DataField", [](const TKlDBComboBox& c) { return c.DataLink().FieldName(); },
                           &TKlDBComboBox::SetDataField);
        PublishLabel(b);
        return b.Build();
    }();
    return info;
}

TKlDBComboBox::TKlDBComboBox(TComponent* owner) : TwwDBComboBox(owner) { SetMapList(true); }

void TKlDBComboBox::SetDataField(const std::string& name) {
    DataLink().SetFieldName(name);
    if (!Loading()) {
        std::string label = DisplayLabelOf(DataLink(), name);
        // A caption that is already equal is not set again, which also skips re-placing the label.
        if (!label.empty() && label != LabelCaption()) SetLabelCaption(label);
    }
}

void TKlDBComboBox::SetBounds(int left, int top, int width, int height) {
    TwwDBComboBox::SetBounds(left, top, width, height);
    label_.Place();
}

void TKlDBComboBox::SetParent(TWinControl* parent) {
    TwwDBComboBox::SetParent(parent);
    label_.ParentChanged();
}

void TKlDBComboBox::SetEnabled(bool enabled) {
    TwwDBComboBox::SetEnabled(enabled);
    label_.EnabledChanged();
}

void TKlDBComboBox::SetVisible(bool visible) {
    TwwDBComboBox::SetVisible(visible);
    label_.VisibleChanged();
}

void TKlDBComboBox::Notification(TComponent* component, TOperation operation) {
    TwwDBComboBox::Notification(component, operation);
    label_.Notification(component, operation);
}

// --- TKlComboBox ---

const TClassInfo& TKlComboBox::StaticClass() {
    static const TClassInfo info = [] {
        ClassBuilder<TKlComboBox> b("TKlComboBox", &TComboBox::StaticClass());
        b.Creatable();
        PublishLabel(b);
        return b.Build();
    }();
    return info;
}

// A plain combo box with no DataField. Only the label is published and followed.
TKlComboBox::TKlComboBox(TComponent* owner) : TComboBox(owner) {}

void TKlComboBox::SetBounds(int left, int top, int width, int height) {
    TComboBox::SetBounds(left, top, width, height);
    label_.Place();
}

void TKlComboBox::SetParent(TWinControl* parent) {
    TComboBox::SetParent(parent);
    label_.ParentChanged();
}

void TKlComboBox::SetEnabled(bool enabled) {
    TComboBox::SetEnabled(enabled);
    label_.EnabledChanged();
}

void TKlComboBox::SetVisible(bool visible) {
    TComboBox::SetVisible(visible);
    label_.VisibleChanged();
}

void TKlComboBox::Notification(TComponent* component, TOperation operation) {
    TComboBox::Notification(component, operation);
    label_.Notification(component, operation);
}

}  // namespace tv
