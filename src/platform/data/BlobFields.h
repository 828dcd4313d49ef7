#pragma once
// Byte strings and blobs. TBytesField has a fixed width (shorter values are padded with zero
// bytes), TVarBytesField holds up to Size bytes, blobs and memos any length. A memo is text; a
// blob is binary and reads as a byte array Variant.

#include "platform/data/Field.h"

namespace tv {

class TBinaryField : public TField {
public:
    std::string AsString() const override;
    void SetAsString(std::string_view value) override;
    Variant AsVariant() const override;
    void SetAsVariant(const Variant& value) override;

protected:
    using TField::TField;
};

class TBytesField : public TBinaryField {
public:
    TBytesField() : TBinaryField(ftBytes, 16) {}
    int DataSize() const override { return Size(); }
    void SetAsString(std::string_view value) override;
    const char* ClassName() const override { return "TBytesField"; }
};

class TVarBytesField : public TBinaryField {
public:
    TVarBytesField() : TBinaryField(ftVarBytes, 16) {}
    int DataSize() const override { return Size() + 2; }
    void SetAsString(std::string_view value) override;
    const char* ClassName() const override { return "TVarBytesField"; }
};

class TBlobField : public TBinaryField {
public:
    TBlobField() : TBlobField(ftBlob) {}
    const char* ClassName() const override { return "TBlobField"; }

protected:
    explicit TBlobField(TFieldType type) : TBinaryField(type, 0) {}
    // A grid shows "(BLOB)" (upper case when there is a value), as the class library does.
    void GetText(std::string& text, bool displayText) const override;
};

class TMemoField : public TBlobField {
public:
    TMemoField() : TBlobField(ftMemo) {}
    Variant AsVariant() const override;
    const char* ClassName() const override { return "TMemoField"; }
};

}  // namespace tv
