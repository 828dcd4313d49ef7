#pragma once
// The compact record of the data-set layer: one contiguous byte block per record.
//
//   [fixed slots, in slot order][null bitmap][variable bytes]
//
// Numbers sit in fixed slots of their natural width; a text, byte string or blob slot holds
// the u32 end offset of its bytes inside the variable part (its start is the previous
// variable slot's end), so a record costs its field bytes plus four bytes per text. A nested
// data-set slot holds a u32 identifier of the nested row table. All values are little endian
// and read with memcpy, so records need no alignment. The data-packet rows use the same
// layout, which lets a packet load with one copy and one bounds check per row.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tv::dataimpl {

enum class StoreKind : std::uint8_t { Bool, Int16, UInt16, Int32, Int64, Double, Bytes, Nested };

// A value read from a record or about to be written to one. Bytes refer to the record (or to
// the writer's storage) and stay valid only until the record changes.
struct Cell {
    bool null = true;
    std::int64_t i = 0;  // Bool, Int16, UInt16, Int32, Int64, Nested
    double d = 0;        // Double
    std::string_view s;  // Bytes

    static Cell Null() { return {}; }
    static Cell Int(std::int64_t v) { Cell c; c.null = false; c.i = v; return c; }
    static Cell Float(double v) { Cell c; c.null = false; c.d = v; return c; }
    static Cell Text(std::string_view v) { Cell c; c.null = false; c.s = v; return c; }
};

class RecordLayout {
public:
    struct Slot {
        StoreKind kind;
        std::uint32_t offset;  // inside the fixed part
        int prevVar;           // previous variable slot, -1 for the first
    };

    void Clear();
    int Add(StoreKind kind);  // returns the slot number
    int Count() const { return static_cast<int>(slots_.size()); }
    const Slot& At(int slot) const { return slots_[slot]; }
    std::uint32_t FixedSize() const { return fixed_; }     // fixed slots and null bitmap
    std::uint32_t NullOffset() const { return nullOffset_; }
    bool HasNested() const { return hasNested_; }
    bool SameShape(const RecordLayout& other) const;

    std::uint32_t VarLength(const std::uint8_t* rec) const;
    std::uint32_t RecordSize(const std::uint8_t* rec) const { return fixed_ + VarLength(rec); }

    bool IsNull(const std::uint8_t* rec, int slot) const {
        return (rec[nullOffset_ + slot / 8] >> (slot % 8)) & 1u;
    }
    Cell Get(const std::uint8_t* rec, int slot) const;
    std::int64_t GetInt(const std::uint8_t* rec, int slot) const;
    double GetDouble(const std::uint8_t* rec, int slot) const;
    std::string_view GetBytes(const std::uint8_t* rec, int slot) const;

    // An all-null record.
    void InitEmpty(std::vector<std::uint8_t>& rec) const;
    void Set(std::vector<std::uint8_t>& rec, int slot, const Cell& value) const;
    // Fills the variable part of a record that has none yet (every text slot empty) with
    // bytes[slot] for each text slot, in one pass instead of one move per text.
    void AppendBytes(std::vector<std::uint8_t>& rec, const std::vector<std::string>& bytes) const;
    bool IsBytes(int slot) const { return slots_[slot].kind == StoreKind::Bytes; }
    void SetNullFlag(std::vector<std::uint8_t>& rec, int slot, bool null) const {
        std::uint8_t& b = rec[nullOffset_ + static_cast<std::size_t>(slot) / 8];
        const auto bit = static_cast<std::uint8_t>(1u << (slot % 8));
        b = null ? static_cast<std::uint8_t>(b | bit) : static_cast<std::uint8_t>(b & ~bit);
    }

    // Orders two values of one slot: null first, numbers by value, bytes by unsigned byte
    // order (ASCII letters folded when caseInsensitive).
    int Compare(const std::uint8_t* a, const std::uint8_t* b, int slot, bool caseInsensitive) const;
    int CompareCell(const std::uint8_t* rec, int slot, const Cell& value, bool caseInsensitive) const;
    bool Equal(const std::uint8_t* a, const std::uint8_t* b, int slot) const;

    // Checks that size bytes at p hold one whole record of this layout and returns its length;
    // 0 when they do not (a variable offset running backwards or past the end).
    std::uint32_t Check(const std::uint8_t* p, std::size_t size) const;

private:
    std::vector<Slot> slots_;
    std::vector<int> varSlots_;
    std::uint32_t nullOffset_ = 0;
    std::uint32_t fixed_ = 0;
    bool hasNested_ = false;
};

int CompareBytes(std::string_view a, std::string_view b, bool caseInsensitive);

// Bump allocation of immutable records; a store frees its records all at once.
class RecordArena {
public:
    const std::uint8_t* Store(const std::uint8_t* data, std::size_t size);
    std::uint8_t* Allocate(std::size_t size);
    void Clear();
    std::size_t BytesReserved() const { return reserved_; }

private:
    std::vector<std::unique_ptr<std::uint8_t[]>> chunks_;
    std::vector<std::unique_ptr<std::uint8_t[]>> big_;
    std::uint8_t* cur_ = nullptr;
    std::size_t left_ = 0;
    std::size_t reserved_ = 0;
};

}  // namespace tv::dataimpl
