/*
 * Binds a memo to one field through its TFieldDataLink: data changes fill the memo with the
 * field's AsString, any text change outside that refresh marks the link modified, and the link's
 * update writes the text back with SetAsString. WatchFocus makes leaving the memo write the
 * record, with no extra enter or exit actions.
 */
#include "platform/dbctrls/DBMemo.h"

#include <QPlainTextEdit>

#include "platform/data/Field.h"
#include "platform/dbctrls/DataControlSupport.h"
#include "platform/ui/Application.h"

namespace tv {

const TClassInfo& TDBMemo::StaticClass() {
    static const TClassInfo info = [] {
        ClassBuilder<TDBMemo> b("TDBMemo", &TMemo::StaticClass());
        b.Creatable().Bool("ReadOnly", &TDBMemo::ReadOnly, &TDBMemo::SetReadOnly);
        PublishDataLink(b);
        return b.Build();
    }();
    return info;
}

TDBMemo::TDBMemo(TComponent* owner) : TMemo(owner) {
    link_.OnDataChange = [this] { DataChange(); };
    link_.OnEditingChange = [this] { EditingChange(); };
    link_.OnUpdateData = [this] {
        if (TField* f = link_.Field()) f->SetAsString(Text());
    };
    QObject::connect(Editor(), &QPlainTextEdit::textChanged, [this] {
        // showing_ is true while DataChange sets the text, so refreshes are not counted as edits.
        if (!showing_) link_.Modify();
    });
    WatchFocus(*this, link_, nullptr, nullptr);
}

void TDBMemo::SetReadOnly(bool v) {
    link_.SetReadOnly(v);
    EditingChange();
}

void TDBMemo::EditingChange() {
    if (Editor()) Editor()->setReadOnly(link_.ReadOnly() || (link_.Field() && !link_.CanModify()));
}

void TDBMemo::DataChange() {
    showing_ = true;
    try {
        TField* f = link_.Field();
        SetText(f ? f->AsString() : std::string());
    } catch (...) {
        showing_ = false;
        throw;
    }
    showing_ = false;
    EditingChange();
}

void TDBMemo::KeyPress(char& key) {
    TMemo::KeyPress(key);
    const unsigned char k = static_cast<unsigned char>(key);
    // Enter (13) also changes a memo's text, so it needs edit state as printable keys and
    // Backspace do.
    if ((k >= 32 || k == 8 || k == 13) && link_.Field() && !link_.Edit()) key = 0;
    else if (k == 27 && link_.Modified()) {
        link_.Reset();
        key = 0;
    }
}

void TDBMemo::Notification(TComponent* component, TOperation operation) {
    TMemo::Notification(component, operation);
    link_.Notification(component, operation);
}

}  // namespace tv
