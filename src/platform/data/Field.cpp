/*
 * Base behaviour shared by all field classes. Name, kind and size are guarded so they can change
 * only while the data set is closed. Label, width and visibility changes notify the data links,
 * and values are read and written through the data set's cell access. The typed accessors fail
 * with an access error unless a subclass overrides them. The text path chooses between handlers
 * and the field's own formatting, and published properties are read and set by name from a fixed
 * table.
 */
#include "platform/data/Field.h"

#include <algorithm>

#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/text/Format.h"
#include "platform/text/Strings.h"

namespace tv {

// Depends on the order of the type enumeration: every type from ftSmallint to ftBCD, plus
// ftAutoInc, is right-justified.
TField::TField(TFieldType type, int size)
    : Alignment((type >= ftSmallint && type <= ftBCD) || type == ftAutoInc ? taRightJustify : taLeftJustify),
      dataType_(type),
      size_(size) {}

TField::~TField() = default;

void TField::SetFieldName(std::string name) {
    // Renaming is refused while the data set is active.
    if (dataSet_ && dataSet_->Active()) DatabaseError(DataMsg::DataSetOpen, dataSet_);
    fieldName_ = std::move(name);
}

void TField::SetDataSet(TDataSet* dataSet) {
    // Moving a field to the data set it already belongs to does nothing.
    if (dataSet == dataSet_) return;
    std::unique_ptr<TField> self;
    // Extracting from the old list yields the owning pointer; an orphan field is adopted only so
    // that it can be handed on.
    if (dataSet_) self = dataSet_->Fields().Extract(*this);
    else self.reset(this);
    if (dataSet) dataSet->Fields().Add(std::move(self));
    else (void)self.release();  // an orphan field belongs to whoever holds it
}

void TField::SetFieldKind(TFieldKind kind) {
    if (dataSet_ && dataSet_->Active()) DatabaseError(DataMsg::DataSetOpen, dataSet_);
    fieldKind_ = kind;
}

bool TField::IsBlob() const {
    return dataType_ == ftMemo || dataType_ == ftBlob;
}

// An orphan field reports -1.
int TField::Index() const { return dataSet_ ? dataSet_->Fields().IndexOf(*this) : -1; }

void TField::SetIndex(int position) {
    // An orphan field ignores the request.
    if (dataSet_) dataSet_->Fields().Move(*this, position);
}

void TField::SetSize(int size) {
    if (dataSet_ && dataSet_->Active()) DatabaseError(DataMsg::DataSetOpen, dataSet_);
    size_ = size;
}

// The base class reports no data size; subclasses override it where they have one.
int TField::DataSize() const { return 0; }

void TField::SetDisplayLabel(std::string label) {
    displayLabel_ = std::move(label);
    // Label, width and visibility changes raise a layout change so controls can redraw their
    // columns.
    if (dataSet_) dataSet_->DataEvent(deLayoutChange, nullptr);
}

void TField::SetDisplayWidth(int width) {
    displayWidth_ = width;
    if (dataSet_) dataSet_->DataEvent(deLayoutChange, nullptr);
}

void TField::SetVisible(bool on) {
    // Unlike label and width, visibility raises the event only when it actually changes.
    if (visible_ == on) return;
    visible_ = on;
    if (dataSet_) dataSet_->DataEvent(deLayoutChange, nullptr);
}

dataimpl::Cell TField::Read() const {
    // An orphan field reads a default cell, while Write raises an error instead.
    if (!dataSet_) return {};
    return dataSet_->ReadCell(*this);
}

void TField::Write(const dataimpl::Cell& value) {
    if (!dataSet_) DatabaseError(Format("Field '%s' has no dataset", {DisplayName()}));
    dataSet_->WriteCell(*this, value);
}

bool TField::IsNull() const { return Read().null; }

void TField::Clear() { Write(dataimpl::Cell::Null()); }

void TField::AccessError(const char* typeName) const {
    DatabaseError(Format("Cannot access field '%s' as type %s", {DisplayName(), typeName}));
}

void TField::RangeError(double value, double min, double max) const {
    DatabaseError(Format("%s is not a valid value for field '%s'. The allowed range is %s to %s",
                         {FloatToStr(value), DisplayName(), FloatToStr(min), FloatToStr(max)}));
}

// AccessError never returns, so these defaults need no return value; a subclass overrides only the
// types it supports.
std::string TField::AsString() const { AccessError("String"); }
void TField::SetAsString(std::string_view) { AccessError("String"); }
std::int32_t TField::AsInteger() const { AccessError("Integer"); }
void TField::SetAsInteger(std::int32_t) { AccessError("Integer"); }
std::int64_t TField::AsLargeInt() const { return AsInteger(); }
void TField::SetAsLargeInt(std::int64_t v) {
    // Example: 3000000000 is above INT32_MAX and raises a range error before SetAsInteger is
    // reached.
    if (v < INT32_MIN || v > INT32_MAX) RangeError(static_cast<double>(v), INT32_MIN, INT32_MAX);
    SetAsInteger(static_cast<std::int32_t>(v));
}
double TField::AsFloat() const { AccessError("Float"); }
void TField::SetAsFloat(double) { AccessError("Float"); }
// Currency goes through the float accessors by default, so a field supporting only floats still
// accepts currency.
Currency TField::AsCurrency() const { return Currency::FromDouble(AsFloat()); }
void TField::SetAsCurrency(Currency v) { SetAsFloat(v.ToDouble()); }
bool TField::AsBoolean() const { AccessError("Boolean"); }
void TField::SetAsBoolean(bool) { AccessError("Boolean"); }
TDateTime TField::AsDateTime() const { AccessError("DateTime"); }
void TField::SetAsDateTime(TDateTime) { AccessError("DateTime"); }
Variant TField::AsVariant() const { AccessError("Variant"); }
void TField::SetAsVariant(const Variant&) { AccessError("Variant"); }

Variant TField::OldValue() const {
    if (!dataSet_) return Variant::Null();
    return dataSet_->OldFieldValue(*this);
}

bool TField::CanModify() const {
    if (readOnly_ || !dataSet_) return false;
    if (fieldKind_ != fkData) return false;
    return dataSet_->CanModify();
}

void TField::GetText(std::string& text, bool) const { text = AsString(); }

std::string TField::DisplayText() const {
    std::string text;
    // The handler takes a non-const field, hence the cast from this const method.
    if (OnGetText) OnGetText(const_cast<TField&>(*this), text, true);
    else GetText(text, true);
    return text;
}

std::string TField::Text() const {
    std::string text;
    if (OnGetText) OnGetText(const_cast<TField&>(*this), text, false);
    else GetText(text, false);
    return text;
}

void TField::SetText(std::string_view text) {
    // The handler receives a copy of the text as a std::string.
    if (OnSetText) OnSetText(*this, std::string(text));
    else SetTextValue(text);
}

void TField::FocusControl() {
    if (dataSet_) dataSet_->DataEvent(deFocusControl, this);
}

namespace {
struct Published {
    const char* name;
    char type;
};
// Names with type codes: 's' text, 'i' integer, 'b' boolean.
constexpr Published kPublished[] = {
    {"DisplayLabel", 's'}, {"DisplayWidth", 'i'}, {"Visible", 'b'}, {"ReadOnly", 'b'}, {"Required", 'b'},
    {"Index", 'i'},        {"EditMask", 's'},     {"Alignment", 'i'}, {"Size", 'i'},    {"Tag", 'i'},
    {"FieldName", 's'},    {"DisplayFormat", 's'}, {"EditFormat", 's'},
};
}  // namespace

char TField::PublishedType(std::string_view name) const {
    for (const auto& p : kPublished)
        if (SameText(p.name, name)) {
            // The format properties exist only where FormatProperty returns a member; a date-time
            // field, for example, has DisplayFormat but answers nullptr for EditFormat, so
            // EditFormat reports 0.
            if (SameText(name, "DisplayFormat") || SameText(name, "EditFormat")) {
                auto* self = const_cast<TField*>(this);
                if (!self->FormatProperty(SameText(name, "EditFormat"))) return 0;
            }
            return p.type;
        }
    return 0;
}

bool TField::SetPublished(std::string_view name, const Variant& v) {
    // Unknown names are refused before anything is set.
    if (!PublishedType(name)) return false;
    if (SameText(name, "DisplayLabel")) SetDisplayLabel(v.AsString());
    else if (SameText(name, "DisplayWidth")) SetDisplayWidth(v.AsInteger());
    else if (SameText(name, "Visible")) SetVisible(v.AsBoolean());
    else if (SameText(name, "ReadOnly")) SetReadOnly(v.AsBoolean());
    else if (SameText(name, "Required")) SetRequired(v.AsBoolean());
    else if (SameText(name, "Index")) SetIndex(v.AsInteger());
    else if (SameText(name, "EditMask")) EditMask = v.AsString();
    else if (SameText(name, "Alignment")) Alignment = static_cast<TAlignment>(std::clamp(v.AsInteger(), 0, 2));
    else if (SameText(name, "Size")) SetSize(v.AsInteger());
    else if (SameText(name, "Tag")) Tag = v.AsInteger();
    else if (SameText(name, "FieldName")) SetFieldName(v.AsString());
    else {
        *FormatProperty(SameText(name, "EditFormat")) = v.AsString();
        if (dataSet_) dataSet_->DataEvent(deLayoutChange, nullptr);
    }
    return true;
}

Variant TField::GetPublished(std::string_view name) const {
    // An unknown name gives an empty Variant, built by the default constructor rather than by
    // Variant::Null().
    if (!PublishedType(name)) return Variant();
    if (SameText(name, "DisplayLabel")) return Variant(DisplayLabel());
    if (SameText(name, "DisplayWidth")) return Variant(DisplayWidth());
    if (SameText(name, "Visible")) return Variant(visible_);
    if (SameText(name, "ReadOnly")) return Variant(readOnly_);
    if (SameText(name, "Required")) return Variant(required_);
    if (SameText(name, "Index")) return Variant(Index());
    if (SameText(name, "EditMask")) return Variant(EditMask);
    if (SameText(name, "Alignment")) return Variant(static_cast<int>(Alignment));
    if (SameText(name, "Size")) return Variant(size_);
    if (SameText(name, "Tag")) return Variant(static_cast<long long>(Tag));
    if (SameText(name, "FieldName")) return Variant(fieldName_);
    // Only DisplayFormat and EditFormat reach here, with the member already checked by
    // PublishedType.
    return Variant(*const_cast<TField*>(this)->FormatProperty(SameText(name, "EditFormat")));
}

}  // namespace tv
