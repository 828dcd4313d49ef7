#pragma once
// Data packets: the binary form in which a provider hands records to a client data set (and
// in which Data saves them). The format is documented in docs/data-packets.md.
//
// A server builds a packet with TPacketWriter and reads one with TPacketReader; both reject
// malformed input with EDecodeError and never read outside the bytes they are given.
//
//   TFieldDefs defs;
//   defs.Add("TK001", ftString, 4);
//   auto& lines = defs.Add("qryBody", ftDataSet);
//   lines.ChildDefs().Add("TL003", ftString, 4);
//   TPacketWriter w(defs);
//   w.BeginRow(); w.Set(0, "EQ01");
//   TPacketWriter& l = w.Nested(1); l.BeginRow(); l.Set(0, "0001"); l.EndRow();
//   w.EndRow();
//   std::string packet = w.Finish(/*moreData*/ false);

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/FieldDefs.h"
#include "platform/data/RecordLayout.h"
#include "platform/data/RowTable.h"
#include "platform/variant/Variant.h"

namespace tv {

namespace dataimpl {
class DataStore;
struct StoreLevel;
}  // namespace dataimpl

enum class TPacketKind : std::uint8_t { Data = 1, Delta = 2, Errors = 3 };
inline constexpr std::uint8_t kPacketVersion = 1;
inline constexpr unsigned kPacketMoreData = 1u;  // flag: the provider has more records

class TPacketWriter {
public:
    explicit TPacketWriter(const TFieldDefs& defs);
    ~TPacketWriter();
    TPacketWriter(const TPacketWriter&) = delete;
    TPacketWriter& operator=(const TPacketWriter&) = delete;

    void BeginRow();
    void Set(int field, const Variant& value);  // empty or Null give null
    void SetNull(int field);
    // The same as Set with a byte string, an integer or a double, without boxing the value:
    // a server writing rows straight from its database's results uses these.
    void SetText(int field, std::string_view bytes);
    void SetInt(int field, std::int64_t value);
    void SetFloat(int field, double value);
    // The writer for the lines of the current row in a nested data-set field.
    TPacketWriter& Nested(int field);
    void EndRow();
    int RowCount() const { return count_; }
    std::string Finish(bool moreData = false) const;

private:
    friend class TDeltaWriter;
    TFieldType CheckedType(int field);  // opens a row; raises for a bad or nested field
    void AppendRowTo(std::string& out);
    TFieldDefs defs_;
    std::unique_ptr<dataimpl::StoreLevel> level_;
    std::vector<std::uint8_t> row_;     // the open row's fixed part; its texts wait in bytes_
    std::vector<std::string> bytes_;    // per field, the open row's text (buffers kept from row to row)
    std::string rows_;
    int count_ = 0;
    bool open_ = false;
    std::vector<std::unique_ptr<TPacketWriter>> children_;  // per field; nullptr for others
};

class TPacketReader {
public:
    explicit TPacketReader(std::string_view packet);
    const TFieldDefs& FieldDefs() const { return *defs_; }
    bool MoreData() const { return (flags_ & kPacketMoreData) != 0; }
    int RowCount() const { return count_; }
    bool Next();  // to the next row; false after the last
    bool IsNull(int field) const;
    Variant Value(int field) const;
    Variant Value(std::string_view fieldName) const;
    TPacketReader Nested(int field) const;  // the lines of the current row

private:
    TPacketReader() = default;
    std::shared_ptr<const std::string> bytes_;
    std::shared_ptr<const TFieldDefs> defs_;
    std::shared_ptr<const dataimpl::StoreLevel> level_;
    const TFieldDefs* levelDefs_ = nullptr;
    const dataimpl::StoreLevel* lvl_ = nullptr;
    unsigned flags_ = 0;
    int count_ = 0;
    int index_ = -1;
    std::size_t next_ = 0;     // offset of the next row
    std::size_t cur_ = 0;      // offset of the current row
    std::vector<std::size_t> nestedStart_;  // per nested field of the current row
    std::vector<int> nestedCount_;
};

namespace dataimpl {

std::unique_ptr<StoreLevel> BuildLevel(const TFieldDefs& defs);
StoreKind KindOf(TFieldType type);

// Conversions between field values and stored cells; `storage` keeps converted text alive.
Variant CellToVariant(TFieldType type, const Cell& cell);
Cell VariantToCell(TFieldType type, const Variant& value, std::string& storage);

// Byte-level pieces shared by the packet, delta and error codecs.
void PutVarUInt(std::string& out, std::uint64_t v);
std::uint64_t GetVarUInt(std::string_view in, std::size_t& pos);
void PutBytes(std::string& out, std::string_view bytes);
std::string_view GetBytes(std::string_view in, std::size_t& pos);
void PutU32(std::string& out, std::uint32_t v);
std::uint32_t GetU32(std::string_view in, std::size_t& pos);
void WriteHeader(std::string& out, TPacketKind kind, unsigned flags, const TFieldDefs& defs);
struct PacketHeader {
    TPacketKind kind;
    unsigned flags;
    TFieldDefs defs;
    std::size_t body;  // offset after the metadata
};
PacketHeader ReadHeader(std::string_view in, TPacketKind expected);
[[noreturn]] void Malformed(const char* what);

// Record of `level` at pos: checked, its length returned (nested counts still in place).
std::uint32_t CheckRecord(const StoreLevel& level, std::string_view in, std::size_t pos);
// Data rows: count records of level at pos with their nested lines, loaded into table.
void LoadRows(std::string_view in, std::size_t& pos, std::uint64_t count, const StoreLevel& level,
              DataStore& store, RowTable& table);
// Writes the given rows of table with their nested lines.
void WriteRows(std::string& out, const StoreLevel& level, DataStore& store, const RowTable& table,
               const std::vector<RowId>& rows);
// Skips count data rows of level (with their lines), checking them.
void SkipRows(std::string_view in, std::size_t& pos, std::uint64_t count, const StoreLevel& level);

}  // namespace dataimpl
}  // namespace tv
