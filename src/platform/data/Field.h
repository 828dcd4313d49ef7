#pragma once
// TField: one column of a data set, the way controls, handlers and data modules reach values.
//
// A field is owned by its data set and found there by name without regard to case. Reading
// takes the value of the data set's current record (or of the record being edited); writing
// requires edit or insert state, refuses a read-only field ("Field '%s' cannot be modified"),
// runs OnValidate with the new value already visible (an exception, EAbort included, leaves
// the old value), stores the value, then runs OnChange and tells the data links.
//
// The text path: DisplayText and Text (the edit text) come from OnGetText when it is set, else
// from the field's own formatting (display and edit formats); assigning Text goes through
// OnSetText when it is set, else through SetAsString.
//
//   TField& f = cds.FieldByName("TK003");
//   f.OnGetText = [](TField& s, std::string& text, bool display) { text = Pretty(s.AsString()); };
//   cds.Edit(); f.SetText("2024/03/15"); cds.Post();

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/data/DataTypes.h"
#include "platform/data/RecordLayout.h"
#include "platform/text/DateTime.h"
#include "platform/variant/Variant.h"

namespace tv {

class TDataSet;
class TFieldDef;

class TField {
public:
    using TFieldNotifyEvent = std::function<void(TField& sender)>;
    using TFieldGetTextEvent = std::function<void(TField& sender, std::string& text, bool displayText)>;
    using TFieldSetTextEvent = std::function<void(TField& sender, const std::string& text)>;

    virtual ~TField();
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    // Identity and place.
    const std::string& FieldName() const { return fieldName_; }
    void SetFieldName(std::string name);
    const std::string& Name() const { return name_; }  // component name, e.g. "cdsMainTK001"
    void SetName(std::string name) { name_ = std::move(name); }
    TDataSet* DataSet() const { return dataSet_; }
    // Moves the field into the data set's field list (the data set owns it from then on).
    void SetDataSet(TDataSet* dataSet);
    TFieldType DataType() const { return dataType_; }
    TFieldKind FieldKind() const { return fieldKind_; }
    void SetFieldKind(TFieldKind kind);
    bool Calculated() const { return fieldKind_ == fkCalculated || fieldKind_ == fkInternalCalc; }
    bool Lookup() const { return fieldKind_ == fkLookup; }
    bool IsBlob() const;
    int Index() const;            // position in the data set's field list
    void SetIndex(int position);  // moves the field there
    int FieldNo() const { return fieldNo_; }  // position among the data set's stored columns, 1-based

    // Properties.
    int Size() const { return size_; }
    void SetSize(int size);
    virtual int DataSize() const;  // a text field counts its terminating zero, as the class library does
    const std::string& DisplayLabel() const { return displayLabel_.empty() ? fieldName_ : displayLabel_; }
    void SetDisplayLabel(std::string label);
    std::string DisplayName() const { return DisplayLabel(); }
    int DisplayWidth() const { return displayWidth_ > 0 ? displayWidth_ : DefaultWidth(); }
    void SetDisplayWidth(int width);
    bool Visible() const { return visible_; }
    void SetVisible(bool on);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on) { readOnly_ = on; }
    bool Required() const { return required_; }
    void SetRequired(bool on) { required_ = on; }
    std::string EditMask;
    TAlignment Alignment;  // numbers right-justified, everything else left
    std::string Origin;  // table.column the resolver writes to; the field name when empty
    TProviderFlags ProviderFlags = pfInUpdate | pfInWhere;
    std::intptr_t Tag = 0;

    // Lookup fields: the value of LookupResultField in LookupDataSet where LookupKeyFields
    // equal this data set's KeyFields.
    TDataSet* LookupDataSet = nullptr;
    std::string KeyFields;
    std::string LookupKeyFields;
    std::string LookupResultField;

    // Values.
    bool IsNull() const;
    void Clear();
    virtual std::string AsString() const;
    virtual void SetAsString(std::string_view value);
    virtual std::int32_t AsInteger() const;
    virtual void SetAsInteger(std::int32_t value);
    virtual std::int64_t AsLargeInt() const;
    virtual void SetAsLargeInt(std::int64_t value);
    virtual double AsFloat() const;
    virtual void SetAsFloat(double value);
    virtual Currency AsCurrency() const;
    virtual void SetAsCurrency(Currency value);
    virtual bool AsBoolean() const;
    virtual void SetAsBoolean(bool value);
    virtual TDateTime AsDateTime() const;
    virtual void SetAsDateTime(TDateTime value);
    virtual Variant AsVariant() const;  // Null for a null value
    virtual void SetAsVariant(const Variant& value);
    Variant Value() const { return AsVariant(); }
    void SetValue(const Variant& value) { SetAsVariant(value); }
    // The value the server knows (before the logged change); Null for an inserted record.
    Variant OldValue() const;
    bool CanModify() const;

    // The text path.
    std::string DisplayText() const;
    std::string Text() const;  // edit text
    void SetText(std::string_view text);

    TFieldGetTextEvent OnGetText;
    TFieldSetTextEvent OnSetText;
    // The text handlers only convert code pages: the text has the stored value's length in
    // bytes, so an editor stops typing at Size (a formatting handler's text is longer).
    bool TextHasStoredLength = false;
    TFieldNotifyEvent OnValidate;
    TFieldNotifyEvent OnChange;

    // Asks the data links to focus the control that shows this field.
    void FocusControl();

    // Published properties by name (case ignored), as resources and the customisation
    // document set them: DisplayLabel, DisplayWidth, Visible, ReadOnly, Required, Index,
    // EditMask, Alignment, Size, Tag, FieldName and, where the class has them, DisplayFormat and
    // EditFormat. PublishedType gives 'b' (boolean), 'i' (integer) or 's' (text), 0 when the
    // field has no such property; SetPublished answers false then.
    char PublishedType(std::string_view name) const;
    bool SetPublished(std::string_view name, const Variant& value);
    Variant GetPublished(std::string_view name) const;

    // The class library's name of the field class ("TStringField"), used in messages.
    virtual const char* ClassName() const = 0;

protected:
    TField(TFieldType type, int size);

    // The field's own text when no OnGetText is set.
    virtual void GetText(std::string& text, bool displayText) const;
    // The field's own parsing of typed text when no OnSetText is set.
    virtual void SetTextValue(std::string_view text) { SetAsString(text); }
    virtual int DefaultWidth() const { return 10; }
    // The field's DisplayFormat or EditFormat member, when its class has one.
    virtual std::string* FormatProperty(bool edit) { (void)edit; return nullptr; }

    // Raw storage access for the typed subclasses.
    dataimpl::Cell Read() const;
    void Write(const dataimpl::Cell& value);
    [[noreturn]] void AccessError(const char* typeName) const;
    [[noreturn]] void RangeError(double value, double min, double max) const;

private:
    friend class TDataSet;
    friend class TClientDataSet;
    friend class TFields;

    std::string fieldName_;
    std::string name_;
    std::string displayLabel_;
    TDataSet* dataSet_ = nullptr;
    TFieldType dataType_;
    TFieldKind fieldKind_ = fkData;
    int size_ = 0;
    int displayWidth_ = 0;
    bool visible_ = true;
    bool readOnly_ = false;
    bool required_ = false;
    int fieldNo_ = 0;
    int slot_ = -1;         // slot in the data set's record layout (data) or calc layout
    bool bound_ = false;
    std::uint32_t writes_ = 0;  // values stored, so that a refusing handler's own write is seen
};

}  // namespace tv
