/*
 * Lays out a record as one flat byte buffer with three parts. First come the fixed-width slots in
 * the order they were added, then a null bitmap with one bit per slot, then the bytes of all Bytes
 * slots back to back. A Bytes slot stores the end offset of its value within the variable area
 * rather than its length. Its start is the end stored in the previous Bytes slot (prevVar), so
 * resizing one value shifts every later end. Records are built with InitEmpty and Set, or from a
 * fixed part plus AppendBytes, and Check validates a foreign buffer before it is read. RecordArena
 * gives finished records storage from 1 MiB chunks and frees them only all at once.
 */
#include "platform/data/RecordLayout.h"

#include <algorithm>
#include <cstdint>

namespace tv::dataimpl {

namespace {

// Gives the fixed-part width of each kind. Bytes slots hold a 4-byte end offset and Nested slots a
// 4-byte value.
std::uint32_t Width(StoreKind k) {
    switch (k) {
        case StoreKind::Bool: return 1;
        case StoreKind::Int16:
        case StoreKind::UInt16: return 2;
        case StoreKind::Int32:
        case StoreKind::Bytes:
        case StoreKind::Nested: return 4;
        case StoreKind::Int64:
        case StoreKind::Double: return 8;
    }
    return 0;
}

// memcpy is used because slots are packed without padding and may be unaligned.
template <class T>
T Load(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
void StoreAt(std::uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// Upper-cases ASCII a-z only; every other byte compares as it is.
inline unsigned char Fold(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

}  // namespace

// Returns -1, 0 or 1. When one value is a prefix of the other, the shorter sorts first, so "AB"
// comes before "ABC".
int CompareBytes(std::string_view a, std::string_view b, bool caseInsensitive) {
    const std::size_t n = std::min(a.size(), b.size());
    if (!caseInsensitive) {
        int r = n ? std::memcmp(a.data(), b.data(), n) : 0;
        if (r != 0) return r < 0 ? -1 : 1;
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            unsigned char x = Fold(static_cast<unsigned char>(a[i]));
            unsigned char y = Fold(static_cast<unsigned char>(b[i]));
            if (x != y) return x < y ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

void RecordLayout::Clear() {
    slots_.clear();
    varSlots_.clear();
    nullOffset_ = fixed_ = 0;
    hasNested_ = false;
}

// Each slot takes the next fixed offset. For example, Int32, Bytes, Int16 get offsets 0, 4 and 8,
// with nullOffset_ 10 and fixed_ 11 for one bitmap byte. Adding a slot moves the bitmap, so
// records written under the earlier layout no longer fit.
int RecordLayout::Add(StoreKind kind) {
    Slot s{kind, nullOffset_, -1};
    if (kind == StoreKind::Bytes) {
        // The previous Bytes slot's stored end is where this slot's bytes start.
        s.prevVar = varSlots_.empty() ? -1 : varSlots_.back();
        varSlots_.push_back(static_cast<int>(slots_.size()));
    }
    if (kind == StoreKind::Nested) hasNested_ = true;
    slots_.push_back(s);
    nullOffset_ += Width(kind);
    // The bitmap rounds up to whole bytes: 8 slots need 1 byte, 9 need 2.
    fixed_ = nullOffset_ + static_cast<std::uint32_t>((slots_.size() + 7) / 8);
    return static_cast<int>(slots_.size()) - 1;
}

// Only the kinds in order are compared, so two layouts with the same kinds can read each other's
// records.
bool RecordLayout::SameShape(const RecordLayout& other) const {
    if (slots_.size() != other.slots_.size()) return false;
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].kind != other.slots_[i].kind) return false;
    return true;
}

// The last Bytes slot's end is the total length of the variable area.
std::uint32_t RecordLayout::VarLength(const std::uint8_t* rec) const {
    if (varSlots_.empty()) return 0;
    return Load<std::uint32_t>(rec + slots_[varSlots_.back()].offset);
}

std::int64_t RecordLayout::GetInt(const std::uint8_t* rec, int slot) const {
    const Slot& s = slots_[slot];
    const std::uint8_t* p = rec + s.offset;
    switch (s.kind) {
        case StoreKind::Bool: return *p ? 1 : 0;
        case StoreKind::Int16: return Load<std::int16_t>(p);
        case StoreKind::UInt16: return Load<std::uint16_t>(p);
        case StoreKind::Int32: return Load<std::int32_t>(p);
        case StoreKind::Int64: return Load<std::int64_t>(p);
        case StoreKind::Nested: return Load<std::uint32_t>(p);
        // A Double read as an integer is truncated toward zero.
        case StoreKind::Double: return static_cast<std::int64_t>(Load<double>(p));
        case StoreKind::Bytes: return 0;
    }
    return 0;
}

double RecordLayout::GetDouble(const std::uint8_t* rec, int slot) const {
    const Slot& s = slots_[slot];
    if (s.kind == StoreKind::Double) return Load<double>(rec + s.offset);
    return static_cast<double>(GetInt(rec, slot));
}

std::string_view RecordLayout::GetBytes(const std::uint8_t* rec, int slot) const {
    const Slot& s = slots_[slot];
    if (s.kind != StoreKind::Bytes) return {};
    std::uint32_t end = Load<std::uint32_t>(rec + s.offset);
    // The first Bytes slot starts at 0. With ends 3 and 7, the second value covers bytes 3 to 7,
    // length 4.
    std::uint32_t start = s.prevVar < 0 ? 0 : Load<std::uint32_t>(rec + slots_[s.prevVar].offset);
    return {reinterpret_cast<const char*>(rec + fixed_ + start), end - start};
}

Cell RecordLayout::Get(const std::uint8_t* rec, int slot) const {
    Cell c;
    // The null bit is checked first, and the value is read only for a non-null slot.
    if (IsNull(rec, slot)) return c;
    c.null = false;
    switch (slots_[slot].kind) {
        case StoreKind::Double: c.d = GetDouble(rec, slot); break;
        case StoreKind::Bytes: c.s = GetBytes(rec, slot); break;
        default: c.i = GetInt(rec, slot); break;
    }
    return c;
}

void RecordLayout::InitEmpty(std::vector<std::uint8_t>& rec) const {
    rec.assign(fixed_, 0);
    // Every slot starts null, with a zeroed fixed part and no variable bytes; all ends are 0, so
    // every Bytes value is empty.
    for (std::size_t i = 0; i < slots_.size(); ++i) rec[nullOffset_ + i / 8] |= std::uint8_t(1u << (i % 8));
}

void RecordLayout::Set(std::vector<std::uint8_t>& rec, int slot, const Cell& v) const {
    const Slot& s = slots_[slot];
    // A set bit means null. Slot 10, for example, is bit 2 of bitmap byte 1.
    std::uint8_t& nullByte = rec[nullOffset_ + slot / 8];
    const std::uint8_t bit = std::uint8_t(1u << (slot % 8));
    if (v.null) nullByte |= bit;
    else nullByte &= std::uint8_t(~bit);
    std::uint8_t* p = rec.data() + s.offset;
    switch (s.kind) {
        // A null value also writes zero, so a null slot's fixed bytes are zero.
        case StoreKind::Bool: *p = (!v.null && v.i) ? 1 : 0; break;
        case StoreKind::Int16: StoreAt<std::int16_t>(p, v.null ? 0 : static_cast<std::int16_t>(v.i)); break;
        case StoreKind::UInt16: StoreAt<std::uint16_t>(p, v.null ? 0 : static_cast<std::uint16_t>(v.i)); break;
        case StoreKind::Int32: StoreAt<std::int32_t>(p, v.null ? 0 : static_cast<std::int32_t>(v.i)); break;
        case StoreKind::Int64: StoreAt<std::int64_t>(p, v.null ? 0 : v.i); break;
        case StoreKind::Nested: StoreAt<std::uint32_t>(p, v.null ? 0 : static_cast<std::uint32_t>(v.i)); break;
        case StoreKind::Double: StoreAt<double>(p, v.null ? 0.0 : v.d); break;
        case StoreKind::Bytes: {
            std::uint32_t end = Load<std::uint32_t>(p);
            std::uint32_t start = s.prevVar < 0 ? 0 : Load<std::uint32_t>(rec.data() + slots_[s.prevVar].offset);
            std::string_view bytes = v.null ? std::string_view() : v.s;
            // The value may point into this very record; then it is copied before bytes move.
            std::string copy;
            const auto from = reinterpret_cast<std::uintptr_t>(bytes.data()),
                       first = reinterpret_cast<std::uintptr_t>(rec.data());
            if (!bytes.empty() && from >= first && from < first + rec.size()) {
                copy.assign(bytes);
                bytes = copy;
            }
            // This is the change in length; replacing 3 bytes with 5 gives 2.
            const std::int64_t delta = static_cast<std::int64_t>(bytes.size()) - (end - start);
            const std::size_t at = fixed_ + start;
            // Equal lengths overwrite in place. Otherwise the old bytes are cut out and the new
            // ones inserted, which moves all later bytes and may reallocate rec.
            if (delta == 0) {
                std::copy(bytes.begin(), bytes.end(), rec.begin() + static_cast<std::ptrdiff_t>(at));
            } else {
                rec.erase(rec.begin() + at, rec.begin() + at + (end - start));
                rec.insert(rec.begin() + at, bytes.begin(), bytes.end());
            }
            if (delta != 0) {
                // Shifts this slot's end and every later Bytes slot's end by delta, because each
                // later value moved by that much. This relies on varSlots_ being in slot order;
                // negative deltas wrap correctly in 32-bit arithmetic.
                auto it = std::find(varSlots_.begin(), varSlots_.end(), slot);
                for (; it != varSlots_.end(); ++it) {
                    std::uint8_t* q = rec.data() + slots_[*it].offset;
                    StoreAt<std::uint32_t>(q, static_cast<std::uint32_t>(Load<std::uint32_t>(q) + delta));
                }
            }
            break;
        }
    }
}

// Expects rec to hold exactly the fixed part, with bytes indexed by slot number; only Bytes slots
// are read. Each value is appended in order and the running end is stored, so sizes 3 and 4 store
// ends 3 and 7.
void RecordLayout::AppendBytes(std::vector<std::uint8_t>& rec, const std::vector<std::string>& bytes) const {
    std::size_t total = 0;
    for (int slot : varSlots_) total += bytes[static_cast<std::size_t>(slot)].size();
    rec.reserve(rec.size() + total);
    std::uint32_t end = 0;
    for (int slot : varSlots_) {
        const std::string& b = bytes[static_cast<std::size_t>(slot)];
        rec.insert(rec.end(), b.begin(), b.end());
        end += static_cast<std::uint32_t>(b.size());
        StoreAt<std::uint32_t>(rec.data() + slots_[slot].offset, end);
    }
}

int RecordLayout::Compare(const std::uint8_t* a, const std::uint8_t* b, int slot, bool ci) const {
    const bool na = IsNull(a, slot), nb = IsNull(b, slot);
    // Nulls sort first: null against a value gives -1, and two nulls are equal.
    if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
    switch (slots_[slot].kind) {
        case StoreKind::Double: {
            double x = GetDouble(a, slot), y = GetDouble(b, slot);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        case StoreKind::Bytes: return CompareBytes(GetBytes(a, slot), GetBytes(b, slot), ci);
        default: {
            std::int64_t x = GetInt(a, slot), y = GetInt(b, slot);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
    }
}

int RecordLayout::CompareCell(const std::uint8_t* rec, int slot, const Cell& v, bool ci) const {
    const bool na = IsNull(rec, slot);
    if (na || v.null) return na == v.null ? 0 : (na ? -1 : 1);
    switch (slots_[slot].kind) {
        case StoreKind::Double: {
            double x = GetDouble(rec, slot);
            return x < v.d ? -1 : (x > v.d ? 1 : 0);
        }
        case StoreKind::Bytes: return CompareBytes(GetBytes(rec, slot), v.s, ci);
        default: {
            std::int64_t x = GetInt(rec, slot);
            return x < v.i ? -1 : (x > v.i ? 1 : 0);
        }
    }
}

bool RecordLayout::Equal(const std::uint8_t* a, const std::uint8_t* b, int slot) const {
    if (slots_[slot].kind == StoreKind::Double) {
        // Bitwise, so that a value written back unchanged never counts as a change.
        if (IsNull(a, slot) != IsNull(b, slot)) return false;
        return IsNull(a, slot) || std::memcmp(a + slots_[slot].offset, b + slots_[slot].offset, 8) == 0;
    }
    // Non-double slots use Compare, so two nulls are equal and text is compared case-sensitively.
    return Compare(a, b, slot, false) == 0;
}

// Returns the full record size when the buffer holds a valid record of this layout, else 0. The
// fixed part must fit, the ends must not decrease, and the last end must fit in the bytes after
// the fixed part.
std::uint32_t RecordLayout::Check(const std::uint8_t* p, std::size_t size) const {
    if (size < fixed_) return 0;
    std::uint32_t prev = 0;
    for (int v : varSlots_) {
        std::uint32_t end = Load<std::uint32_t>(p + slots_[v].offset);
        if (end < prev) return 0;
        prev = end;
    }
    // The subtraction cannot wrap because size is at least fixed_ here.
    if (prev > size - fixed_) return 0;
    // Unused bits of the null bitmap must be clear so that equal records compare equal.
    const std::size_t n = slots_.size();
    if (n % 8 != 0 && (p[nullOffset_ + n / 8] >> (n % 8)) != 0) return 0;
    return fixed_ + prev;
}

std::uint8_t* RecordArena::Allocate(std::size_t size) {
    constexpr std::size_t kChunk = 1u << 20;
    // A request over a quarter chunk gets its own block so it does not waste chunk space. Smaller
    // requests come from the current chunk; when that chunk lacks room, a new one starts and the
    // old tail stays unused.
    if (size > kChunk / 4) {
        big_.emplace_back(new std::uint8_t[size]);
        reserved_ += size;
        return big_.back().get();
    }
    if (size > left_) {
        chunks_.emplace_back(new std::uint8_t[kChunk]);
        cur_ = chunks_.back().get();
        left_ = kChunk;
        reserved_ += kChunk;
    }
    std::uint8_t* p = cur_;
    cur_ += size;
    left_ -= size;
    return p;
}

const std::uint8_t* RecordArena::Store(const std::uint8_t* data, std::size_t size) {
    // A zero-size store still takes one byte, so each call returns its own address.
    std::uint8_t* p = Allocate(size == 0 ? 1 : size);
    if (size) std::memcpy(p, data, size);
    return p;
}

// Frees every record at once; pointers returned by Store are invalid after this.
void RecordArena::Clear() {
    chunks_.clear();
    big_.clear();
    cur_ = nullptr;
    left_ = 0;
    reserved_ = 0;
}

}  // namespace tv::dataimpl
