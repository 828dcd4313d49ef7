/*
 * Keeps a combo box in step with one field through its TFieldDataLink: the link's data-change
 * callback shows the field's text through ShowValue, its update-data callback writes StoredValue
 * back, and its editing-change callback sets the line edit's read-only state. Picks and typing
 * arrive through Qt signals, put the data set into edit state and mark the link modified; the link
 * writes the value itself later. The showing_ flag tells the control's own refreshes apart from
 * the user's changes.
 */
#include "platform/dbctrls/DBComboBox.h"

#include <QComboBox>
#include <QLineEdit>

#include "platform/data/Field.h"
#include "platform/dbctrls/DataControlSupport.h"
#include "platform/ui/Application.h"

namespace tv {

const TClassInfo& TDBComboBox::StaticClass() {
    static const TClassInfo info = [] {
        ClassBuilder<TDBComboBox> b("TDBComboBox", &TComboBox::StaticClass());
        b.Creatable().Bool("ReadOnly", &TDBComboBox::ReadOnly, &TDBComboBox::SetReadOnly);
        PublishDataLink(b);
        return b.Build();
    }();
    return info;
}

TDBComboBox::TDBComboBox(TComponent* owner) : TComboBox(owner) {
    link_.OnDataChange = [this] { DataChange(); };
    link_.OnEditingChange = [this] { EditingChange(); };
    link_.OnUpdateData = [this] { UpdateData(); };
    // Both signals also fire while DataChange sets the text; UserChanged ignores them then through
    // showing_.
    QObject::connect(Combo(), &QComboBox::currentIndexChanged, [this](int) { UserChanged(); });
    QObject::connect(Combo(), &QComboBox::editTextChanged, [this](const QString&) { UserChanged(); });
    WatchFocus(*this, link_, nullptr, [this] { DataChange(); });
}

void TDBComboBox::UserChanged() {
    if (showing_) return;
    RunGuarded([this] {
        if (!link_.Field()) return;
        const int index = ItemIndex();
        const std::string text = Text();
        // The index and text are taken before Edit() because entering edit state can run
        // DataChange and replace what the user chose.
        if (link_.Edit()) {
            if (ItemIndex() != index || Text() != text) {  // entering edit state showed the record again
                showing_ = true;
                // An item pick is restored by index, typed text by text; showing_ keeps these
                // calls from re-entering UserChanged.
                index >= 0 ? SetItemIndex(index) : SetText(text);
                showing_ = false;
            }
            link_.Modify();
        } else {
            DataChange();  // the field cannot change: show it again
        }
    });
}

void TDBComboBox::SetReadOnly(bool v) {
    link_.SetReadOnly(v);
    EditingChange();
}

void TDBComboBox::EditingChange() {
    // The line edit exists only for an editable combo; an unbound combo stays writable.
    if (Combo() && Combo()->lineEdit())
        Combo()->lineEdit()->setReadOnly(link_.ReadOnly() || (link_.Field() && !link_.CanModify()));
}

void TDBComboBox::DataChange() {
    showing_ = true;
    try {
        TField* f = link_.Field();
        ShowValue(f ? f->Text() : std::string());
    } catch (...) {
        showing_ = false;
        throw;
    }
    showing_ = false;
    EditingChange();
}

void TDBComboBox::UpdateData() {
    if (TField* f = link_.Field()) f->SetText(StoredValue());
}

void TDBComboBox::KeyDown(Word& key, TShiftState shift) {
    TComboBox::KeyDown(key, shift);
    // Delete and the arrow keys would change the value, so they are swallowed when a bound field
    // cannot enter edit state.
    if ((key == VK_DELETE || key == VK_UP || key == VK_DOWN) && link_.Field() && !link_.Edit()) key = 0;
}

void TDBComboBox::KeyPress(char& key) {
    TComboBox::KeyPress(key);
    const unsigned char k = static_cast<unsigned char>(key);
    // Printable characters (32 and up) and Backspace (8) need edit state; Esc (27) with pending
    // changes drops them by showing the field again.
    if ((k >= 32 || k == 8) && link_.Field() && !link_.Edit()) {
        key = 0;
    } else if (k == 27 && link_.Modified()) {
        link_.Reset();
        key = 0;
    }
}

void TDBComboBox::Notification(TComponent* component, TOperation operation) {
    TComboBox::Notification(component, operation);
    link_.Notification(component, operation);
}

}  // namespace tv
