/*
 * Connects a check box to one field through its data link. DataChange maps the field's value to a
 * box state, and a click puts the data set in edit and writes the state back through UpdateData.
 * The checked and unchecked texts come from the control's own properties once either is set;
 * before that they come from a client data set's check-box field control when one is declared.
 * showing_ marks the box as being set from data, so that Click does not treat the change as the
 * user's.
 */
#include "platform/dbctrls/DBCheckBox.h"

#include "platform/data/ClientDataSet.h"

#include <QCheckBox>

#include "platform/data/Field.h"
#include "platform/dbctrls/DataControlSupport.h"
#include "platform/text/Strings.h"

namespace tv {

namespace {
// The texts are split on ';' and empty pieces are kept: "Yes;Y" gives two texts, "" gives one
// empty text and "A;" gives "A" and "". The result therefore always has a front().
std::vector<std::string> Alternatives(const std::string& values) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        auto semi = values.find(';', start);
        out.push_back(values.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
    return out;
}
}  // namespace

TCheckBoxState FieldCheckState(const TField* field, const std::string& valueChecked,
                               const std::string& valueUnchecked) {
    // A missing or null field shows unchecked, not grayed. A Boolean field ignores the texts.
    if (!field || field->IsNull()) return cbUnchecked;
    if (field->DataType() == ftBoolean) return field->AsBoolean() ? cbChecked : cbUnchecked;
    const std::string text = field->Text();
    // The checked texts are tried first, so a text in both lists shows checked; a text in neither
    // shows grayed.
    for (const std::string& v : Alternatives(valueChecked))
        if (SameText(text, v)) return cbChecked;
    for (const std::string& v : Alternatives(valueUnchecked))
        if (SameText(text, v)) return cbUnchecked;
    return cbGrayed;
}

void WriteFieldCheckState(TField& field, TCheckBoxState state, const std::string& valueChecked,
                          const std::string& valueUnchecked) {
    if (state == cbGrayed) {
        // Grayed writes null.
        field.Clear();
    } else if (field.DataType() == ftBoolean) {
        field.SetAsBoolean(state == cbChecked);
    } else {
        // Only the first alternative is written: with "Y;Yes", checking writes "Y".
        field.SetText(Alternatives(state == cbChecked ? valueChecked : valueUnchecked).front());
    }
}

const TClassInfo& TDBCheckBox::StaticClass() {
    static const TClassInfo info = [] {
        ClassBuilder<TDBCheckBox> b("TDBCheckBox", &TCheckBox::StaticClass());
        b.Creatable()
            .Bool("ReadOnly", &TDBCheckBox::ReadOnly, &TDBCheckBox::SetReadOnly)
            .Text("ValueChecked", &TDBCheckBox::ValueChecked, &TDBCheckBox::SetValueChecked)
            .Text("ValueUnchecked", &TDBCheckBox::ValueUnchecked, &TDBCheckBox::SetValueUnchecked);
        PublishDataLink(b);
        return b.Build();
    }();
    return info;
}

TDBCheckBox::TDBCheckBox(TComponent* owner) : TCheckBox(owner) {
    link_.OnDataChange = [this] { DataChange(); };
    link_.OnUpdateData = [this] { UpdateData(); };
    WatchFocus(*this, link_, nullptr, nullptr);
}

void TDBCheckBox::Values(std::string& checked, std::string& unchecked) const {
    checked = valueChecked_;
    unchecked = valueUnchecked_;
    // Once either property has been set, the control's own texts win even when empty; until then a
    // check-box field control replaces both.
    if (!ownValues_) ControlTypeCheckValues(link_, checked, unchecked);
}

void ControlTypeCheckValues(const TFieldDataLink& link, std::string& checked, std::string& unchecked) {
    auto* cds = dynamic_cast<const TClientDataSet*>(link.DataSet());
    if (!cds || !link.Field()) return;
    const auto control = cds->FieldControl(link.Field()->FieldName());
    if (control.kind != TClientDataSet::TFieldControl::CheckBox) return;
    checked = control.checked;
    unchecked = control.unchecked;
}

void TDBCheckBox::SetValueChecked(const std::string& v) {
    ownValues_ = true;
    valueChecked_ = v;
    DataChange();
}

void TDBCheckBox::SetValueUnchecked(const std::string& v) {
    ownValues_ = true;
    valueUnchecked_ = v;
    DataChange();
}

void TDBCheckBox::DataChange() {
    showing_ = true;
    try {
        std::string on, off;
        Values(on, off);
        SetState(FieldCheckState(link_.Field(), on, off));
    } catch (...) {
        // showing_ is reset before rethrowing; left set, it would make Click ignore every later
        // user click.
        showing_ = false;
        throw;
    }
    showing_ = false;
}

void TDBCheckBox::UpdateData() {
    std::string on, off;
    Values(on, off);
    if (TField* f = link_.Field()) WriteFieldCheckState(*f, State(), on, off);
}

// The box has already changed when the user clicked it; a field that cannot change takes it
// back, otherwise the change is written now, as the user sees it.
void TDBCheckBox::Click() {
    if (!showing_ && link_.Field()) {
        const TCheckBoxState wanted = State();
        // When the data set cannot enter edit, DataChange shows the field's value again, which
        // takes the click back.
        if (!link_.Edit()) {
            DataChange();
            return;
        }
        if (State() != wanted) {  // entering edit state showed the record again
            showing_ = true;
            SetState(wanted);
            showing_ = false;
        }
        // Modify marks the link changed, and UpdateRecord writes the state at once through
        // UpdateData.
        link_.Modify();
        link_.UpdateRecord();
    }
    TCheckBox::Click();
}

void TDBCheckBox::KeyPress(char& key) {
    TCheckBox::KeyPress(key);
    // Escape (27) after a change restores the field's value and consumes the key.
    if (key == 27 && link_.Modified()) {
        link_.Reset();
        key = 0;
    }
}

void TDBCheckBox::Notification(TComponent* component, TOperation operation) {
    TCheckBox::Notification(component, operation);
    // The link is forwarded the same notification, so it also learns of components being removed.
    link_.Notification(component, operation);
}

}  // namespace tv
