/*
 * Wraps a QComboBox whose item list mirrors the items_ string list: each change to items_ calls
 * FillItems, which rebuilds the Qt list with signals blocked and keeps the edit text. The
 * updating_ flag marks changes made from code so Qt's index and text signals don't reach OnChange,
 * while a new selection and typing with focus in the edit do. Style decides whether Qt's combo is
 * editable; text moves between byte strings and QString through Encode and Decode.
 */
#include "platform/ui/ComboBox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

#include "platform/component/ClassBuilder.h"
#include "platform/ui/Widgets_p.h"

namespace tv {

namespace {
const TEnumInfo kStyles{{"csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed", "csOwnerDrawVariable"}};
}  // namespace

const TClassInfo& TComboBox::StaticClass() {
    static const TClassInfo info =
        ClassBuilder<TComboBox>("TComboBox", &TWinControl::StaticClass())
            .Creatable()
            .Object<TStrings>("Items", [](const TComboBox& c) { return const_cast<TComboBox&>(c).Items(); },
                              [](TComboBox& c, TStrings* s) {
                                  // A null source leaves the items alone; Assign copies into the
                                  // combo's own list rather than replacing it.
                                  if (s) c.Items()->Assign(*s);
                              })
            .Int("ItemIndex", &TComboBox::ItemIndex, &TComboBox::SetItemIndex)
            .Enum("Style", kStyles, &TComboBox::Style, &TComboBox::SetStyle)
            .Int("DropDownCount", &TComboBox::DropDownCount, &TComboBox::SetDropDownCount)
            .Int("MaxLength", &TComboBox::MaxLength, &TComboBox::SetMaxLength)
            .Bool("Sorted", &TComboBox::Sorted, &TComboBox::SetSorted)
            .Text("ImeName", &TComboBox::ImeName, &TComboBox::SetImeName)
            .Event("OnChange", &TComboBox::OnChange)
            .Event("OnDropDown", &TComboBox::OnDropDown)
            .Build();
    return info;
}

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner, NewWidget<QComboBox>()) {
    Widget()->resize(145, 21);  // the class library's default size
    SetTabStop(true);
    // NoInsert stops Enter from adding typed text as a Qt item, which would put the Qt list out of
    // step with items_.
    Combo()->setEditable(true);
    Combo()->setInsertPolicy(QComboBox::NoInsert);
    items_.OnChange = [this](TObject*) { FillItems(); };
    QObject::connect(Combo(), &QComboBox::currentIndexChanged, [this](int) {
        if (!updating_) RunGuarded([this] { OnChange(this); });
    });
    QObject::connect(Combo(), &QComboBox::editTextChanged, [this](const QString&) {
        // Text changes count only while the line edit has focus, so text set by code while the
        // widget is unfocused fires nothing.
        if (!updating_ && Combo()->isEditable() && Combo()->lineEdit() && Combo()->lineEdit()->hasFocus())
            RunGuarded([this] { OnChange(this); });
    });
}

QComboBox* TComboBox::Combo() const { return static_cast<QComboBox*>(Widget()); }

void TComboBox::FillItems() {
    if (!Combo()) return;
    {
        // The blocker lifts at the end of this scope, before update and ItemsFilled run.
        const QSignalBlocker quiet(Combo());
        updating_ = true;
        QString text = Combo()->currentText();
        Combo()->clear();
        for (int i = 0; i < items_.Count(); ++i) Combo()->addItem(Decode(items_.Strings(i)));
        // After any refill nothing is selected; an editable combo gets its old text back, so
        // ItemIndex reads -1.
        Combo()->setCurrentIndex(-1);
        if (Combo()->isEditable()) Combo()->setEditText(text);
        updating_ = false;
    }
    Combo()->update();
    ItemsFilled();
}

int TComboBox::ItemIndex() const { return Combo() ? Combo()->currentIndex() : -1; }

void TComboBox::SetItemIndex(int index) {
    if (!Combo()) return;
    updating_ = true;
    // With three items SetItemIndex(5) selects nothing but keeps the edit text, since only a
    // negative index clears it.
    Combo()->setCurrentIndex(index >= 0 && index < items_.Count() ? index : -1);
    if (index < 0 && Combo()->isEditable()) Combo()->setEditText(QString());
    updating_ = false;
}

void TComboBox::SetStyle(TComboBoxStyle s) {
    style_ = s;
    // Only csDropDown and csSimple are editable; csDropDownList and both owner-draw styles are
    // list-only.
    if (Combo()) Combo()->setEditable(s == csDropDown || s == csSimple);
    if (Combo() && Combo()->isEditable()) Combo()->setInsertPolicy(QComboBox::NoInsert);
}

void TComboBox::SetDropDownCount(int v) {
    dropDownCount_ = v;
    // Qt gets at least one visible row even for 0 or a negative count.
    if (Combo()) Combo()->setMaxVisibleItems(std::max(1, v));
}

const std::string& TComboBox::GetText() const {
    // The result is kept in textCache_ so the returned reference stays valid until the next call.
    textCache_ = Combo() ? Encode(Combo()->currentText()) : std::string();
    return textCache_;
}

void TComboBox::SetTextValue(const std::string& text) {
    if (!Combo()) return;
    updating_ = true;
    if (Combo()->isEditable()) {
        Combo()->setEditText(Decode(text));
    } else {
        // A list-only combo cannot show free text, so the matching item in items_ is selected
        // instead.
        Combo()->setCurrentIndex(items_.IndexOf(text));
    }
    updating_ = false;
}

void TComboBox::UpdateTexts() {
    if (!Combo()) return;
    // The same items in another font or code page: no one may take the refill for a choice (a
    // data-aware combo would put its record into edit state while the window is browsing).
    int index = Combo()->currentIndex();
    {
        const QSignalBlocker quiet(Combo());
        FillItems();
        updating_ = true;
        // FillItems left the index at -1, so the saved index is restored here with signals blocked
        // and updating_ raised, and OnChange does not fire.
        Combo()->setCurrentIndex(index);
        updating_ = false;
    }
}

}  // namespace tv
