/*
 * Builds one radio button per Items line inside the group box and keeps itemIndex_ as the single
 * choice, since the buttons are not auto-exclusive. Changing Items rebuilds and lays out the
 * buttons again; changing Values or the field's data reselects the button whose value matches the
 * field's text. A click enters edit state, marks the link modified, writes the record at once and
 * fires OnChange; when the data set cannot be edited the click is undone by showing the field
 * again.
 */
#include "platform/dbctrls/DBRadioGroup.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QGroupBox>
#include <QRadioButton>

#include "platform/data/Field.h"
#include "platform/dbctrls/DataControlSupport.h"
#include "platform/ui/Application.h"

namespace tv {

const TClassInfo& TDBRadioGroup::StaticClass() {
    static const TClassInfo info = [] {
        ClassBuilder<TDBRadioGroup> b("TDBRadioGroup", &TGroupBox::StaticClass());
        b.Creatable()
            .Bool("ReadOnly", &TDBRadioGroup::ReadOnly, &TDBRadioGroup::SetReadOnly)
            .Object<TStrings>("Items", [](const TDBRadioGroup& c) { return const_cast<TDBRadioGroup&>(c).Items(); },
                              [](TDBRadioGroup& c, TStrings* s) {
                                  // A null list leaves the items as they are; Assign copies the
                                  // lines into the group's own list.
                                  if (s) c.Items()->Assign(*s);
                              })
            .Object<TStrings>("Values", [](const TDBRadioGroup& c) { return const_cast<TDBRadioGroup&>(c).Values(); },
                              [](TDBRadioGroup& c, TStrings* s) {
                                  if (s) c.Values()->Assign(*s);
                              })
            .Int("Columns", &TDBRadioGroup::Columns, &TDBRadioGroup::SetColumns)
            .Int("ItemIndex", &TDBRadioGroup::ItemIndex, &TDBRadioGroup::SetItemIndex)
            .Event("OnChange", &TDBRadioGroup::OnChange);
        PublishDataLink(b);
        return b.Build();
    }();
    return info;
}

TDBRadioGroup::TDBRadioGroup(TComponent* owner) : TGroupBox(owner) {
    items_.OnChange = [this](TObject*) { Rebuild(); };
    values_.OnChange = [this](TObject*) { DataChange(); };
    link_.OnDataChange = [this] { DataChange(); };
    link_.OnUpdateData = [this] {
        if (TField* f = link_.Field()) f->SetText(Value());
    };
    SetTabStop(true);
}

QRadioButton* TDBRadioGroup::Button(int index) const {
    return index >= 0 && index < static_cast<int>(buttons_.size()) ? buttons_[index] : nullptr;
}

void TDBRadioGroup::SetColumns(int v) {
    // Columns is kept within 1 to 16; the lower bound keeps the divisions in ArrangeButtons from
    // dividing by zero.
    columns_ = std::clamp(v, 1, 16);
    ArrangeButtons();
}

std::string TDBRadioGroup::Value() const {
    if (itemIndex_ < 0) return {};
    if (itemIndex_ < values_.Count()) return values_.Strings(itemIndex_);
    return itemIndex_ < items_.Count() ? items_.Strings(itemIndex_) : std::string();
}

void TDBRadioGroup::Rebuild() {
    // All buttons are made anew because each click handler captures its own index i.
    for (QRadioButton* b : buttons_) delete b;
    buttons_.clear();
    for (int i = 0; i < items_.Count(); ++i) {
        auto* b = new QRadioButton(Decode(items_.Strings(i)), Box());
        b->setAutoExclusive(false);  // the group decides which one is on
        QObject::connect(b, &QRadioButton::clicked, [this, i] { RunGuarded([this, i] { ButtonClicked(i); }); });
        b->show();
        buttons_.push_back(b);
    }
    ArrangeButtons();
    DataChange();
}

void TDBRadioGroup::ArrangeButtons() {
    if (buttons_.empty() || !Box()) return;
    const int top = QFontMetrics(Box()->font()).height() + 2;
    // Buttons fill columns top to bottom: 5 buttons in 2 columns give rows = (5 + 1) / 2 = 3, so
    // buttons 0 to 2 go in column 0 and 3 to 4 in column 1.
    const int rows = (static_cast<int>(buttons_.size()) + columns_ - 1) / columns_;
    const int colWidth = std::max(1, (Width() - 10) / columns_);
    const int rowHeight = std::max(1, (Height() - top - 4) / std::max(1, rows));
    for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) {
        const int col = i / rows, row = i % rows;
        // Each button is no taller than its row and is centred vertically in it.
        const int h = std::min(rowHeight, buttons_[i]->sizeHint().height());
        buttons_[i]->setGeometry(8 + col * colWidth, top + row * rowHeight + (rowHeight - h) / 2, colWidth - 2, h);
    }
}

void TDBRadioGroup::Resized() {
    TGroupBox::Resized();
    ArrangeButtons();
}

void TDBRadioGroup::UpdateTexts() {
    TGroupBox::UpdateTexts();
    for (int i = 0; i < static_cast<int>(buttons_.size()) && i < items_.Count(); ++i)
        buttons_[i]->setText(Decode(items_.Strings(i)));
}

void TDBRadioGroup::SetItemIndex(int index) {
    // Any index out of range, including every index when there are no buttons, clears the choice
    // to -1.
    if (index < -1 || index >= static_cast<int>(buttons_.size())) index = -1;
    itemIndex_ = index;
    for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) buttons_[i]->setChecked(i == index);
}

void TDBRadioGroup::DataChange() {
    TField* f = link_.Field();
    int index = -1;
    if (f) {
        const std::string text = f->Text();
        // The first item whose value equals the field's text wins, taking the Items line where
        // Values is shorter; no match leaves -1.
        for (int i = 0; i < items_.Count() && index < 0; ++i)
            if ((i < values_.Count() ? values_.Strings(i) : items_.Strings(i)) == text) index = i;
    } else if (link_.FieldName().empty()) {
        index = itemIndex_;  // unbound: keeps its own choice
    }
    showing_ = true;
    SetItemIndex(index);
    showing_ = false;
}

void TDBRadioGroup::ButtonClicked(int index) {
    if (link_.Field()) {
        // Edit fails when the data set or field cannot change; showing the field again unchecks
        // the clicked button, and OnChange does not fire.
        if (!link_.Edit()) {
            DataChange();
            return;
        }
        SetItemIndex(index);
        link_.Modify();
        // The record is written now, not on focus exit, through OnUpdateData storing Value().
        link_.UpdateRecord();
    } else {
        SetItemIndex(index);
    }
    OnChange(this);
}

void TDBRadioGroup::Notification(TComponent* component, TOperation operation) {
    TGroupBox::Notification(component, operation);
    link_.Notification(component, operation);
}

}  // namespace tv
