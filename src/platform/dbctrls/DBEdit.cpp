#include "platform/dbctrls/DBEdit.h"

#include <QLineEdit>

#include "platform/data/Field.h"
#include "platform/dbctrls/DataControlSupport.h"

namespace tv {

const TClassInfo& TDBEdit::StaticClass() {
    static const TClassInfo info = [] {
        ClassBuilder<TDBEdit> b("TDBEdit", &TEdit::StaticClass());
        b.Creatable().Bool("ReadOnly", &TDBEdit::ReadOnly, &TDBEdit::SetReadOnly);
        PublishDataLink(b);
        return b.Build();
    }();
    return info;
}

TDBEdit::TDBEdit(TComponent* owner) : TEdit(owner) {
    link_.OnDataChange = [this] { DataChange(); };
    link_.OnEditingChange = [this] { EditingChange(); };
    link_.OnUpdateData = [this] { UpdateData(); };
    WatchFocus(
        *this, link_,
        [this] {
            focused_ = true;
            if (link_.CanModify() && !link_.Modified()) DataChange();
        },
        [this] {
            focused_ = false;
            DataChange();
        });
    EditingChange();
}

void TDBEdit::SetReadOnly(bool v) {
    link_.SetReadOnly(v);
    EditingChange();
}

void TDBEdit::EditingChange() {
    // The widget takes keys only while the data set is in edit state; KeyPress starts it.
    if (Edit()) Edit()->setReadOnly(link_.ReadOnly() || (link_.Field() && !link_.CanModify()));
}

void TDBEdit::DataChange() {
    TField* f = link_.Field();
    std::string text;
    if (f) {
        text = focused_ && link_.CanModify() ? f->Text() : f->DisplayText();
        // The size bounds the typed bytes (a two-byte character counts 2); a field with a
        // formatting text handler shows a text of another length (a date with separators),
        // which the handler turns back on writing.
        if (f->DataType() == ftString || f->DataType() == ftFixedChar)
            SetMaxLength(f->OnGetText && !f->TextHasStoredLength ? 0 : f->Size());
    }
    showing_ = true;
    try {
        ApplyEditMask(f);
        SetText(text);
    } catch (...) {
        showing_ = false;
        throw;
    }
    showing_ = false;
    EditingChange();
}

void TDBEdit::ApplyEditMask(const TField* f) {
    const std::string mask = f && focused_ && link_.CanModify() ? QtInputMask(f->EditMask) : std::string();
    if (mask == mask_ || !Edit()) return;
    mask_ = mask;
    Edit()->setInputMask(QString::fromLatin1(mask.c_str()));
}

void TDBEdit::UpdateData() {
    TField* f = link_.Field();
    if (!f) return;
    // A masked text goes with its blanks, as the field's handlers read it ("  :  :  " is empty).
    if (!mask_.empty() && Edit()) {
        const char blank = mask_.back();
        f->SetText(Encode(Edit()->displayText().replace(QChar(blank), QChar(' '))));
        return;
    }
    f->SetText(Text());
}

void TDBEdit::Change() {
    if (!showing_) {
        if (!link_.Editing() && link_.Field()) {
            // Text that came without a key press (an input method's): keep it over the record
            // that entering edit state shows again.
            const std::string typed = Text();
            link_.Edit();
            showing_ = true;
            SetText(typed);
            showing_ = false;
        }
        link_.Modify();
    }
    TEdit::Change();
}

void TDBEdit::KeyDown(Word& key, TShiftState shift) {
    TEdit::KeyDown(key, shift);
    const bool ctrl = shift.Contains(ssCtrl), shiftOnly = shift == TShiftState{ssShift};
    const bool changes = key == VK_DELETE || (ctrl && (key == 'X' || key == 'V')) || (shiftOnly && key == VK_INSERT);
    if (changes && !link_.Edit()) key = 0;
}

void TDBEdit::KeyPress(char& key) {
    TEdit::KeyPress(key);
    const unsigned char k = static_cast<unsigned char>(key);
    if ((k >= 32 || k == 8) && link_.Field() && !link_.Edit()) {
        key = 0;
    } else if (k == 27 && link_.Modified()) {
        link_.Reset();
        SelectAll();
        key = 0;
    }
}

void TDBEdit::Notification(TComponent* component, TOperation operation) {
    TEdit::Notification(component, operation);
    link_.Notification(component, operation);
}

}  // namespace tv
