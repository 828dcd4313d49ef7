/*
 * Reads and writes binary and memo field contents as cells of raw bytes. Fixed-size byte fields
 * are cut or padded to Size, variable ones only cut, and blob fields show a placeholder instead of
 * their contents as display text.
 */
#include "platform/data/BlobFields.h"

namespace tv {

using dataimpl::Cell;

std::string TBinaryField::AsString() const {
    Cell c = Read();
    return c.null ? std::string() : std::string(c.s);
}

void TBinaryField::SetAsString(std::string_view value) { Write(Cell::Text(value)); }

Variant TBinaryField::AsVariant() const {
    Cell c = Read();
    // A null cell gives Null; otherwise the bytes come back as a byte array Variant rather than a
    // string.
    return c.null ? Variant::Null() : Variant::FromBytes(c.s);
}

void TBinaryField::SetAsVariant(const Variant& v) {
    // A blank Variant clears the field; a byte array is written from its bytes and anything else
    // from its string form.
    if (v.IsBlank()) return Clear();
    if (v.IsArray()) SetAsString(v.Bytes());
    else SetAsString(v.AsString());
}

// The value is cut or padded with zero bytes to exactly Size: with Size 4, "ab" is stored as
// "ab\0\0".
void TBytesField::SetAsString(std::string_view value) {
    std::string fixed(value.substr(0, static_cast<std::size_t>(Size())));
    fixed.resize(static_cast<std::size_t>(Size()), '\0');
    Write(Cell::Text(fixed));
}

void TVarBytesField::SetAsString(std::string_view value) {
    Write(Cell::Text(value.substr(0, static_cast<std::size_t>(Size()))));
}

void TBlobField::GetText(std::string& text, bool displayText) const {
    if (!displayText) {
        text = AsString();
        return;
    }
    // Display text is "(Memo)" or "(Blob)" while the field is null and the upper-case form, such
    // as "(MEMO)", once it holds data.
    const bool empty = IsNull();
    std::string name = DataType() == ftMemo ? "Memo" : "Blob";
    if (!empty)
        for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    text = "(" + name + ")";
}

// Unlike TBinaryField, a memo's value is given as a string rather than a byte array.
Variant TMemoField::AsVariant() const {
    Cell c = Read();
    return c.null ? Variant::Null() : Variant(std::string(c.s));
}

}  // namespace tv
