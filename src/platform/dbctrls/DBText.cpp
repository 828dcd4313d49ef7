/*
 * Sets the label's caption to the linked field's DisplayText on each data change, and empties it
 * when no field is bound; AutoSize is off so the label keeps its own size.
 */
#include "platform/dbctrls/DBText.h"

#include "platform/data/Field.h"
#include "platform/dbctrls/DataControlSupport.h"

namespace tv {

const TClassInfo& TDBText::StaticClass() {
    static const TClassInfo info = [] {
        ClassBuilder<TDBText> b("TDBText", &TLabel::StaticClass());
        b.Creatable();
        PublishDataLink(b);
        return b.Build();
    }();
    return info;
}

TDBText::TDBText(TComponent* owner) : TLabel(owner) {
    SetAutoSize(false);
    link_.OnDataChange = [this] {
        TField* f = link_.Field();
        SetCaption(f ? f->DisplayText() : std::string());
    };
}

void TDBText::Notification(TComponent* component, TOperation operation) {
    TLabel::Notification(component, operation);
    link_.Notification(component, operation);
}

}  // namespace tv
