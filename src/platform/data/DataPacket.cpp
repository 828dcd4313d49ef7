/*
 * Encodes and decodes the binary data packet. It has a fixed six-byte start (four magic bytes,
 * version, kind), varint flags, the recursive field defs and a varint row count, followed by rows
 * as raw RecordLayout bytes, each row followed by the rows of its nested tables. In the packet, a
 * nested slot holds its line count: LoadRows replaces it with the id of a new nested table in the
 * DataStore, and WriteRows turns it back into a count. TPacketWriter builds packets row by row and
 * holds each child writer's rows until the parent row ends. TPacketReader checks the whole packet
 * up front, then walks it like a cursor, sharing the bytes with readers for nested lines.
 */
#include "platform/data/DataPacket.h"

#include <cstring>
#include <limits>

#include "platform/data/DataStore.h"
#include "platform/text/Format.h"

namespace tv {
namespace dataimpl {

namespace {

constexpr char kMagic[4] = {'T', 'V', 'D', 'P'};
// ReadDefs accepts depths 0 to 8, so defs nest at most nine levels deep.
constexpr int kMaxDepth = 8;
constexpr std::uint64_t kMaxFields = 4096;

// Size and Precision are written as 0 when negative, because varints are unsigned. Child defs
// follow their data-set field directly.
void WriteDefs(std::string& out, const TFieldDefs& defs) {
    PutVarUInt(out, static_cast<std::uint64_t>(defs.Count()));
    for (int i = 0; i < defs.Count(); ++i) {
        const TFieldDef& d = defs[i];
        PutBytes(out, d.Name);
        out.push_back(static_cast<char>(d.DataType));
        PutVarUInt(out, static_cast<std::uint64_t>(d.Size < 0 ? 0 : d.Size));
        PutVarUInt(out, static_cast<std::uint64_t>(d.Precision < 0 ? 0 : d.Precision));
        PutVarUInt(out, d.Attributes);
        PutVarUInt(out, d.ProviderFlags);
        if (d.DataType == ftDataSet) WriteDefs(out, d.ChildDefs());
    }
}

// Validates while reading: 1 to 4096 fields per level, names of 1 to 255 bytes unique within their
// level, a type strictly between ftUnknown and ftVariant, size up to 0x7fffffff and precision up
// to 64.
void ReadDefs(std::string_view in, std::size_t& pos, TFieldDefs& defs, int depth) {
    if (depth > kMaxDepth) Malformed("nesting too deep");
    std::uint64_t n = GetVarUInt(in, pos);
    if (n == 0 || n > kMaxFields) Malformed("field count");
    for (std::uint64_t i = 0; i < n; ++i) {
        std::string_view name = GetBytes(in, pos);
        if (name.empty() || name.size() > 255) Malformed("field name");
        if (pos >= in.size()) Malformed("truncated metadata");
        auto type = static_cast<std::uint8_t>(in[pos++]);
        if (type == static_cast<std::uint8_t>(ftUnknown) || type >= static_cast<std::uint8_t>(ftVariant))
            Malformed("field type");
        std::uint64_t size = GetVarUInt(in, pos);
        std::uint64_t precision = GetVarUInt(in, pos);
        std::uint64_t attributes = GetVarUInt(in, pos);
        std::uint64_t flags = GetVarUInt(in, pos);
        if (size > 0x7fffffff || precision > 64) Malformed("field size");
        if (defs.IndexOf(name) >= 0) Malformed("duplicate field name");
        TFieldDef& d = defs.Add(std::string(name), static_cast<TFieldType>(type), static_cast<int>(size));
        d.Precision = static_cast<int>(precision);
        d.Attributes = static_cast<TFieldAttributes>(attributes);
        d.ProviderFlags = static_cast<TProviderFlags>(flags);
        if (d.DataType == ftDataSet) ReadDefs(in, pos, d.ChildDefs(), depth + 1);
    }
}

template <class T>
void PatchU32(std::uint8_t* rec, const RecordLayout& layout, int slot, T value) {
    std::uint32_t v = static_cast<std::uint32_t>(value);
    std::memcpy(rec + layout.At(slot).offset, &v, 4);
    rec[layout.NullOffset() + slot / 8] &= static_cast<std::uint8_t>(~(1u << (slot % 8)));
}

std::uint64_t NestedCount(const RecordLayout& layout, const std::uint8_t* rec, int slot) {
    // A null nested slot counts as zero lines.
    return layout.IsNull(rec, slot) ? 0 : static_cast<std::uint32_t>(layout.GetInt(rec, slot));
}

}  // namespace

void Malformed(const char* what) { throw EDecodeError(std::string("Malformed data packet: ") + what); }

StoreKind KindOf(TFieldType type) {
    // Types not listed, such as strings and blobs, are stored as Bytes.
    switch (type) {
        case ftSmallint: return StoreKind::Int16;
        case ftWord: return StoreKind::UInt16;
        case ftInteger:
        case ftAutoInc: return StoreKind::Int32;
        case ftLargeint:
        case ftBCD: return StoreKind::Int64;
        case ftFloat:
        case ftCurrency:
        case ftDate:
        case ftTime:
        case ftDateTime: return StoreKind::Double;
        case ftBoolean: return StoreKind::Bool;
        case ftDataSet: return StoreKind::Nested;
        default: return StoreKind::Bytes;
    }
}

// Adds one layout slot per def, in def order, and pairs each data-set slot with a level built from
// its child defs.
std::unique_ptr<StoreLevel> BuildLevel(const TFieldDefs& defs) {
    auto level = std::make_unique<StoreLevel>();
    for (int i = 0; i < defs.Count(); ++i) {
        int slot = level->layout.Add(KindOf(defs[i].DataType));
        if (defs[i].DataType == ftDataSet) level->nested.emplace_back(slot, BuildLevel(defs[i].ChildDefs()));
    }
    return level;
}

// Wide strings are stored as raw UTF-16 code units of two bytes each, so an odd trailing byte is
// dropped by the division. BCD keeps its scaled integer directly in a Currency.
Variant CellToVariant(TFieldType type, const Cell& c) {
    if (c.null) return Variant::Null();
    switch (type) {
        case ftString:
        case ftFixedChar:
        case ftMemo: return Variant(std::string(c.s));
        case ftWideString: {
            std::u16string w(c.s.size() / 2, u'\0');
            if (!w.empty()) std::memcpy(w.data(), c.s.data(), w.size() * 2);
            return Variant(std::move(w));
        }
        case ftBytes:
        case ftVarBytes:
        case ftBlob: return Variant::FromBytes(c.s);
        case ftSmallint: return Variant::FromSmallint(static_cast<std::int16_t>(c.i));
        case ftWord: return Variant::FromWord(static_cast<std::uint16_t>(c.i));
        case ftInteger:
        case ftAutoInc: return Variant(static_cast<int>(c.i));
        case ftLargeint: return Variant(static_cast<long long>(c.i));
        case ftBCD: return Variant(Currency{c.i});
        case ftFloat: return Variant(c.d);
        case ftCurrency: return Variant(Currency::FromDouble(c.d));
        case ftDate:
        case ftTime:
        case ftDateTime: return Variant::FromDate(c.d);
        case ftBoolean: return Variant(c.i != 0);
        default: return Variant::Null();
    }
}

// storage owns the bytes of any text result, and the returned Cell refers to them, so the caller
// must keep storage alive while using the Cell.
Cell VariantToCell(TFieldType type, const Variant& v, std::string& storage) {
    if (v.IsBlank()) return Cell::Null();
    switch (type) {
        case ftString:
        case ftFixedChar:
        case ftMemo: storage = v.AsString(); return Cell::Text(storage);
        case ftWideString: {
            std::u16string w = v.AsWide();
            storage.assign(reinterpret_cast<const char*>(w.data()), w.size() * 2);
            return Cell::Text(storage);
        }
        case ftBytes:
        case ftVarBytes:
        case ftBlob: storage = v.IsArray() ? v.Bytes() : v.AsString(); return Cell::Text(storage);
        case ftSmallint:
        case ftWord:
        case ftInteger:
        case ftAutoInc:
        case ftLargeint: return Cell::Int(v.AsInt64());
        case ftBCD: return Cell::Int(v.AsCurrency().scaled);
        case ftFloat:
        case ftCurrency: return Cell::Float(v.AsDouble());
        case ftDate:
        case ftTime:
        case ftDateTime: return Cell::Float(v.AsDate());
        case ftBoolean: return Cell::Int(v.AsBoolean() ? 1 : 0);
        default: return Cell::Null();
    }
}

// Writes little-endian base-128: the low seven bits come first, and every byte except the last has
// its high bit set. For example, 300 is written as 0xAC 0x02.
void PutVarUInt(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7f) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

std::uint64_t GetVarUInt(std::string_view in, std::size_t& pos) {
    std::uint64_t v = 0;
    // Reads at most ten bytes (shifts 0 to 63); a continuation bit on the tenth byte raises.
    for (int shift = 0; shift < 64; shift += 7) {
        if (pos >= in.size()) Malformed("truncated number");
        auto b = static_cast<std::uint8_t>(in[pos++]);
        v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
        if ((b & 0x80) == 0) return v;
    }
    Malformed("number too long");
}

void PutBytes(std::string& out, std::string_view bytes) {
    PutVarUInt(out, bytes.size());
    out.append(bytes);
}

std::string_view GetBytes(std::string_view in, std::size_t& pos) {
    std::uint64_t n = GetVarUInt(in, pos);
    // n is compared with the remaining length rather than pos+n, so a huge n cannot wrap around.
    if (n > in.size() - pos) Malformed("truncated text");
    std::string_view s = in.substr(pos, static_cast<std::size_t>(n));
    pos += static_cast<std::size_t>(n);
    return s;
}

void PutU32(std::string& out, std::uint32_t v) {
    // Copies the value in host byte order.
    char b[4];
    std::memcpy(b, &v, 4);
    out.append(b, 4);
}

std::uint32_t GetU32(std::string_view in, std::size_t& pos) {
    if (in.size() - pos < 4 || pos > in.size()) Malformed("truncated number");
    std::uint32_t v;
    std::memcpy(&v, in.data() + pos, 4);
    pos += 4;
    return v;
}

void WriteHeader(std::string& out, TPacketKind kind, unsigned flags, const TFieldDefs& defs) {
    out.append(kMagic, 4);
    out.push_back(static_cast<char>(kPacketVersion));
    out.push_back(static_cast<char>(kind));
    PutVarUInt(out, flags);
    WriteDefs(out, defs);
}

PacketHeader ReadHeader(std::string_view in, TPacketKind expected) {
    // Checks the magic, then the version, so an unknown version gets its own message, then the
    // kind. The body starts at offset 6 and is advanced past the flags and defs.
    if (in.size() < 6 || std::memcmp(in.data(), kMagic, 4) != 0) Malformed("not a data packet");
    if (static_cast<std::uint8_t>(in[4]) != kPacketVersion)
        throw EDecodeError(Format("Unsupported data packet version %d", {static_cast<int>(static_cast<std::uint8_t>(in[4]))}));
    if (static_cast<TPacketKind>(in[5]) != expected) Malformed("unexpected packet kind");
    PacketHeader h{expected, 0, {}, 6};
    h.flags = static_cast<unsigned>(GetVarUInt(in, h.body));
    ReadDefs(in, h.body, h.defs, 0);
    return h;
}

// Returns the length RecordLayout::Check reports for the record at pos; a length of 0 is treated
// as malformed.
std::uint32_t CheckRecord(const StoreLevel& level, std::string_view in, std::size_t pos) {
    if (pos >= in.size() && level.layout.FixedSize() > 0) Malformed("truncated record");
    const std::uint32_t len = level.layout.Check(reinterpret_cast<const std::uint8_t*>(in.data()) + pos, in.size() - pos);
    if (len == 0) Malformed("record");
    return len;
}

// Rejects a row count that cannot fit in the bytes left, taking each row as at least FixedSize
// bytes (or 1 byte when FixedSize is 0). For example, 100 bytes left with FixedSize 12 allow 8
// rows. This bounds the loop before anything is allocated.
static void CheckCount(std::string_view in, std::size_t pos, std::uint64_t count, const StoreLevel& level) {
    const std::uint64_t room = (in.size() - pos) / std::max<std::uint32_t>(1, level.layout.FixedSize());
    if (count > room) Malformed("row count");
}

// Copies each record into the store's arena. For each nested slot, it loads as many child rows as
// the record's count, read directly after the record, into a new nested table, and then overwrites
// the slot with that table's id. Child rows must therefore follow their parent in the order of
// level.nested.
void LoadRows(std::string_view in, std::size_t& pos, std::uint64_t count, const StoreLevel& level, DataStore& store,
              RowTable& table) {
    CheckCount(in, pos, count, level);
    const RecordLayout& layout = level.layout;
    const auto* base = reinterpret_cast<const std::uint8_t*>(in.data());
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint32_t len = CheckRecord(level, in, pos);
        std::uint8_t* rec = store.Arena().Allocate(len);
        std::memcpy(rec, base + pos, len);
        pos += len;
        for (const auto& [slot, child] : level.nested) {
            const std::uint64_t n = NestedCount(layout, rec, slot);
            const std::uint32_t id = store.NewNested(*child);
            LoadRows(in, pos, n, *child, store, *store.Nested(id));
            PatchU32(rec, layout, slot, id);
        }
        table.Load(rec);
    }
}

// Follows the same walk as LoadRows without storing anything. The nested counts are read from the
// packet bytes, which are never patched.
void SkipRows(std::string_view in, std::size_t& pos, std::uint64_t count, const StoreLevel& level) {
    CheckCount(in, pos, count, level);
    const auto* base = reinterpret_cast<const std::uint8_t*>(in.data());
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::size_t at = pos;
        pos += CheckRecord(level, in, pos);
        for (const auto& [slot, child] : level.nested)
            SkipRows(in, pos, NestedCount(level.layout, base + at, slot), *child);
    }
}

// Rows with no nested slots are copied as stored. Otherwise, a copy has each nested slot replaced
// by its table's row count (0 for null), and the child rows follow in each table's Order,
// mirroring LoadRows.
void WriteRows(std::string& out, const StoreLevel& level, DataStore& store, const RowTable& table,
               const std::vector<RowId>& rows) {
    const RecordLayout& layout = level.layout;
    std::vector<std::uint8_t> tmp;
    for (RowId r : rows) {
        const std::uint8_t* rec = table.Rec(r);
        const std::uint32_t size = layout.RecordSize(rec);
        if (!layout.HasNested()) {
            out.append(reinterpret_cast<const char*>(rec), size);
            continue;
        }
        tmp.assign(rec, rec + size);
        std::vector<const RowTable*> lines;
        for (const auto& [slot, child] : level.nested) {
            const RowTable* t = layout.IsNull(rec, slot)
                                    ? nullptr
                                    : store.Nested(static_cast<std::uint32_t>(layout.GetInt(rec, slot)));
            lines.push_back(t);
            PatchU32(tmp.data(), layout, slot, t ? t->Order().size() : 0);
        }
        out.append(reinterpret_cast<const char*>(tmp.data()), tmp.size());
        std::size_t k = 0;
        for (const auto& [slot, child] : level.nested) {
            if (const RowTable* t = lines[k++]) WriteRows(out, *child, store, *t, t->Order());
        }
    }
}

}  // namespace dataimpl

using namespace dataimpl;

// --- writer ---------------------------------------------------------------------------------

TPacketWriter::TPacketWriter(const TFieldDefs& defs) : defs_(defs), level_(BuildLevel(defs_)) {
    if (defs_.Count() == 0) throw EDatabaseError("A data packet needs at least one field");
    // children_ and bytes_ are indexed by field number; bytes_ holds each field's pending text
    // until the row ends.
    children_.resize(static_cast<std::size_t>(defs_.Count()));
    bytes_.resize(static_cast<std::size_t>(defs_.Count()));
}

TPacketWriter::~TPacketWriter() = default;

void TPacketWriter::BeginRow() {
    // Ends any open row first, so starting a new row never drops the previous one. It then resets
    // the row buffer and the pending texts.
    if (open_) EndRow();
    level_->layout.InitEmpty(row_);
    for (auto& b : bytes_) b.clear();
    open_ = true;
}

TFieldType TPacketWriter::CheckedType(int field) {
    // The first write into a writer opens a row implicitly.
    if (!open_) BeginRow();
    if (field < 0 || field >= defs_.Count()) throw EDatabaseError(Format("Field index %d out of range", {field}));
    if (defs_[field].DataType == ftDataSet) throw EDatabaseError("Nested lines are written through Nested()");
    return defs_[field].DataType;
}

void TPacketWriter::Set(int field, const Variant& value) {
    const TFieldType type = CheckedType(field);
    const RecordLayout& layout = level_->layout;
    std::string& bytes = bytes_[static_cast<std::size_t>(field)];
    // A byte string goes into the row as it is; the row copies it before value can go.
    if ((type == ftString || type == ftFixedChar || type == ftMemo) && value.Type() == varString) {
        bytes.assign(value.RawString());
        layout.SetNullFlag(row_, field, false);
        return;
    }
    std::string storage;
    Cell c = VariantToCell(type, value, storage);
    if (layout.IsBytes(field)) {
        // Texts join the row when it ends, all in one pass.
        bytes.assign(c.null ? std::string_view() : c.s);
        layout.SetNullFlag(row_, field, c.null);
        return;
    }
    layout.Set(row_, field, c);
}

void TPacketWriter::SetNull(int field) { Set(field, Variant::Null()); }

void TPacketWriter::SetText(int field, std::string_view bytes) {
    const TFieldType type = CheckedType(field);
    // Non-text types go through Set, so the bytes are converted as a string Variant.
    if (type != ftString && type != ftFixedChar && type != ftMemo) return Set(field, Variant(bytes));
    bytes_[static_cast<std::size_t>(field)].assign(bytes);
    level_->layout.SetNullFlag(row_, field, false);
}

void TPacketWriter::SetInt(int field, std::int64_t value) {
    const TFieldType type = CheckedType(field);
    switch (type) {
        case ftSmallint:
        case ftWord:
        case ftInteger:
        case ftAutoInc:
        case ftLargeint: return level_->layout.Set(row_, field, Cell::Int(value));
        case ftFloat:
        case ftCurrency: return level_->layout.Set(row_, field, Cell::Float(static_cast<double>(value)));
        default:
            // Boxed as a database gives it, so the conversion is Set's own.
            if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
                return Set(field, Variant(static_cast<int>(value)));
            return Set(field, Variant(static_cast<long long>(value)));
    }
}

void TPacketWriter::SetFloat(int field, double value) {
    const TFieldType type = CheckedType(field);
    if (type == ftFloat || type == ftCurrency) return level_->layout.Set(row_, field, Cell::Float(value));
    Set(field, Variant(value));
}

TPacketWriter& TPacketWriter::Nested(int field) {
    if (!open_) BeginRow();
    if (field < 0 || field >= defs_.Count() || defs_[field].DataType != ftDataSet)
        throw EDatabaseError(Format("Field %d is not a data-set field", {field}));
    // A child writer is created once per field and reused for every parent row. Its buffered rows
    // belong to the current parent row until AppendRowTo takes them.
    auto& child = children_[static_cast<std::size_t>(field)];
    if (!child) child = std::make_unique<TPacketWriter>(defs_[field].ChildDefs());
    return *child;
}

// Joins the pending texts onto the fixed row, closes any open child row and stores each child's
// row count in its nested slot. It then writes the parent row, followed by the children's rows,
// and resets the children for the next parent. For example, two rows written through Nested(3)
// give slot 3 a count of 2, followed by those two rows.
void TPacketWriter::AppendRowTo(std::string& out) {
    level_->layout.AppendBytes(row_, bytes_);
    for (const auto& [slot, child] : level_->nested) {
        auto& w = children_[static_cast<std::size_t>(slot)];
        if (w && w->open_) w->EndRow();
        level_->layout.Set(row_, slot, Cell::Int(w ? w->count_ : 0));
    }
    out.append(reinterpret_cast<const char*>(row_.data()), row_.size());
    for (const auto& [slot, child] : level_->nested) {
        auto& w = children_[static_cast<std::size_t>(slot)];
        if (!w) continue;
        out += w->rows_;
        w->rows_.clear();
        w->count_ = 0;
    }
}

void TPacketWriter::EndRow() {
    if (!open_) return;
    AppendRowTo(rows_);
    ++count_;
    open_ = false;
}

std::string TPacketWriter::Finish(bool moreData) const {
    // Closes any open row before writing; moreData sets kPacketMoreData, which LoadPacket copies
    // into the store.
    if (open_) const_cast<TPacketWriter*>(this)->EndRow();
    std::string out;
    WriteHeader(out, TPacketKind::Data, moreData ? kPacketMoreData : 0, defs_);
    PutVarUInt(out, static_cast<std::uint64_t>(count_));
    out += rows_;
    return out;
}

// --- reader ---------------------------------------------------------------------------------

TPacketReader::TPacketReader(std::string_view packet) {
    // The packet is held in a shared buffer, so the readers that Nested returns keep the same
    // bytes alive.
    bytes_ = std::make_shared<const std::string>(packet);
    PacketHeader h = ReadHeader(*bytes_, TPacketKind::Data);
    flags_ = h.flags;
    defs_ = std::make_shared<const TFieldDefs>(std::move(h.defs));
    level_ = BuildLevel(*defs_);
    levelDefs_ = defs_.get();
    lvl_ = level_.get();
    std::size_t pos = h.body;
    std::uint64_t n = GetVarUInt(*bytes_, pos);
    // The count is capped at the int maximum, since the reader counts rows with int.
    if (n > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) Malformed("row count");
    count_ = static_cast<int>(n);
    next_ = pos;
    // Check every row now, so that walking them later cannot fail.
    SkipRows(*bytes_, pos, n, *lvl_);
    if (pos != bytes_->size()) Malformed("trailing bytes");
}

bool TPacketReader::Next() {
    // Moves to the next row, records where each nested table's rows start and how many there are,
    // and skips past them so next_ points at the following row.
    if (index_ + 1 >= count_) return false;
    ++index_;
    cur_ = next_;
    const std::string_view in = *bytes_;
    std::size_t p = cur_ + CheckRecord(*lvl_, in, cur_);
    nestedStart_.clear();
    nestedCount_.clear();
    const auto* rec = reinterpret_cast<const std::uint8_t*>(in.data()) + cur_;
    for (const auto& [slot, child] : lvl_->nested) {
        const std::uint64_t n = lvl_->layout.IsNull(rec, slot) ? 0 : static_cast<std::uint32_t>(lvl_->layout.GetInt(rec, slot));
        nestedStart_.push_back(p);
        nestedCount_.push_back(static_cast<int>(n));
        SkipRows(in, p, n, *child);
    }
    next_ = p;
    return true;
}

bool TPacketReader::IsNull(int field) const {
    // Before the first Next, or for an out-of-range field, the field reports null.
    if (index_ < 0 || field < 0 || field >= lvl_->layout.Count()) return true;
    return lvl_->layout.IsNull(reinterpret_cast<const std::uint8_t*>(bytes_->data()) + cur_, field);
}

Variant TPacketReader::Value(int field) const {
    if (index_ < 0 || field < 0 || field >= lvl_->layout.Count()) return Variant::Null();
    const TFieldType t = (*levelDefs_)[field].DataType;
    if (t == ftDataSet) return Variant::Null();
    return CellToVariant(t, lvl_->layout.Get(reinterpret_cast<const std::uint8_t*>(bytes_->data()) + cur_, field));
}

Variant TPacketReader::Value(std::string_view fieldName) const { return Value(levelDefs_->IndexOf(fieldName)); }

// Returns a reader over the current row's lines of the given field, sharing the bytes, defs and
// level tree. It raises when no row is current or the field is not a data-set field.
TPacketReader TPacketReader::Nested(int field) const {
    TPacketReader r;
    r.bytes_ = bytes_;
    r.defs_ = defs_;
    r.level_ = level_;
    r.flags_ = flags_;
    std::size_t k = 0;
    for (const auto& [slot, child] : lvl_->nested) {
        if (slot == field && index_ >= 0) {
            r.levelDefs_ = &(*levelDefs_)[field].ChildDefs();
            r.lvl_ = child.get();
            r.count_ = nestedCount_[k];
            r.next_ = nestedStart_[k];
            return r;
        }
        ++k;
    }
    throw EDatabaseError(Format("Field %d has no nested lines here", {field}));
}

}  // namespace tv
