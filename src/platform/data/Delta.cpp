/*
 * Writes a client's change log as a delta packet and reads it back into a tree of TDeltaRecord,
 * and writes and reads the error packet that answers it. EncodeDelta hands each changed top-level
 * row to WriteDeltaRow, which emits a kind byte, the row id, one or two record images and then,
 * recursively, the line rows of every nested table. The count of those lines replaces the
 * nested-table slot in the written image. The TDelta constructor reverses this through
 * TDeltaBuilder::Read, which gets each level's line count from that slot. Link then sets parents
 * and paths once every vector has its final size. Error paths written by TUpdateErrorWriter name
 * records by those same paths.
 */
#include "platform/data/Delta.h"

#include <cstring>

#include "platform/data/DataPacket.h"
#include "platform/data/DataStore.h"
#include "platform/text/Format.h"

namespace tv {

using namespace dataimpl;

namespace {

// Reading allows levels 0 through 8; an error path, which also counts the top-level entry, may
// therefore hold up to kMaxDepth + 1 entries.
constexpr int kMaxDepth = 8;

// On the client the nested slots hold store table numbers; the packet carries line counts there
// instead, in level.nested order, and CountOf reads them back on the other side.
std::string RecordWithCounts(const StoreLevel& level, const std::uint8_t* rec, const std::vector<std::size_t>& counts) {
    const RecordLayout& layout = level.layout;
    std::vector<std::uint8_t> tmp(rec, rec + layout.RecordSize(rec));
    std::size_t k = 0;
    for (const auto& [slot, child] : level.nested) layout.Set(tmp, slot, Cell::Int(static_cast<std::int64_t>(counts[k++])));
    return std::string(reinterpret_cast<const char*>(tmp.data()), tmp.size());
}

// A null slot means the row has no nested table yet; otherwise the slot holds the table's number
// in the store.
const RowTable* NestedTable(const StoreLevel& level, DataStore& store, const std::uint8_t* rec, int slot) {
    if (level.layout.IsNull(rec, slot)) return nullptr;
    return store.Nested(static_cast<std::uint32_t>(level.layout.GetInt(rec, slot)));
}

// Lines that exist on the server: everything but inserted (or never stored) lines.
std::vector<RowId> StoredRows(const RowTable& t) {
    std::vector<RowId> out;
    // Scans the whole capacity by row id so that the ids written match the ones DeltaRows and the
    // server use.
    for (RowId r = 0; r < t.RowCapacity(); ++r) {
        RowStatus s = t.Status(r);
        if (s == RowStatus::Unmodified || s == RowStatus::Modified || s == RowStatus::Deleted) out.push_back(r);
    }
    return out;
}

void WriteDeltaRow(std::string& out, const StoreLevel& level, DataStore& store, const RowTable& t, RowId r,
                   bool forceDelete) {
    TDeltaKind kind;
    switch (t.Status(r)) {
        case RowStatus::Modified: kind = TDeltaKind::Modify; break;
        case RowStatus::Inserted: kind = TDeltaKind::Insert; break;
        case RowStatus::Deleted: kind = TDeltaKind::Delete; break;
        // An unmodified master row reaches here only because its lines changed, and goes out with
        // kind None.
        default: kind = TDeltaKind::None; break;
    }
    // A deleted parent forces every line beneath it to be written as a delete, whatever its own
    // status.
    if (forceDelete) kind = TDeltaKind::Delete;
    const std::uint8_t* cur = t.Rec(r);
    const std::uint8_t* orig = t.Original(r);
    out.push_back(static_cast<char>(kind));
    PutU32(out, r);
    // The lines travel with the record that carries the nested table's number.
    const std::uint8_t* carrier = cur;
    std::vector<std::vector<RowId>> lines;
    std::vector<std::size_t> counts;
    for (const auto& [slot, child] : level.nested) {
        const RowTable* nt = NestedTable(level, store, carrier, slot);
        std::vector<RowId> rows;
        // A deleted master sends all its stored lines so the server can delete them; otherwise
        // only the changed lines go out.
        if (nt) rows = kind == TDeltaKind::Delete ? StoredRows(*nt) : nt->DeltaRows();
        counts.push_back(rows.size());
        lines.push_back(std::move(rows));
    }
    // The old image of a modification carries zero counts, because the reader takes counts only
    // from the new image.
    const std::vector<std::size_t> none(level.nested.size(), 0);
    switch (kind) {
        case TDeltaKind::Modify:
            out += RecordWithCounts(level, orig, none);
            out += RecordWithCounts(level, cur, counts);
            break;
        case TDeltaKind::Insert: out += RecordWithCounts(level, cur, counts); break;
        case TDeltaKind::Delete:
        // Falls back to the current record when the table holds no original image for the row.
        case TDeltaKind::None: out += RecordWithCounts(level, orig ? orig : cur, counts); break;
    }
    std::size_t k = 0;
    for (const auto& [slot, child] : level.nested) {
        const RowTable* nt = NestedTable(level, store, carrier, slot);
        // Lines follow the whole record, grouped by nested slot in the same order as the counts,
        // so the reader can consume them level by level.
        for (RowId lr : lines[k]) WriteDeltaRow(out, *child, store, *nt, lr, kind == TDeltaKind::Delete);
        ++k;
    }
}

std::uint64_t CountOf(const StoreLevel& level, const std::string& rec, int slot) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(rec.data());
    // A null slot counts as zero lines; the cast keeps the count within 32 bits.
    return level.layout.IsNull(p, slot) ? 0 : static_cast<std::uint32_t>(level.layout.GetInt(p, slot));
}

std::string TakeRecord(const StoreLevel& level, std::string_view in, std::size_t& pos) {
    // CheckRecord checks the record at pos and returns its length; the copy is then taken and pos
    // moved past it.
    std::uint32_t len = CheckRecord(level, in, pos);
    std::string rec(in.substr(pos, len));
    pos += len;
    return rec;
}

std::vector<TDeltaRecord> ReadDeltaRows(std::string_view in, std::size_t& pos, std::uint64_t count,
                                        const TFieldDefs& defs, const StoreLevel& level, int depth);

}  // namespace

// TDelta's reading needs TDeltaRecord's privates; a local helper class would too, so the
// recursion lives in one friend-accessible function.
class TDeltaBuilder {
public:
    static std::vector<TDeltaRecord> Read(std::string_view in, std::size_t& pos, std::uint64_t count,
                                          const TFieldDefs& defs, const StoreLevel& level, int depth) {
        if (depth > kMaxDepth) Malformed("nesting too deep");
        // Every row takes at least its kind byte, so a count larger than the bytes left cannot be
        // valid; this also bounds the reserve below.
        if (count > in.size() - pos) Malformed("row count");
        std::vector<TDeltaRecord> rows;
        rows.reserve(static_cast<std::size_t>(count));
        for (std::uint64_t i = 0; i < count; ++i) {
            if (pos >= in.size()) Malformed("truncated delta");
            auto kind = static_cast<std::uint8_t>(in[pos++]);
            // Only the four TDeltaKind values, 0 to 3, are accepted.
            if (kind > 3) Malformed("change kind");
            TDeltaRecord r;
            r.defs_ = &defs;
            r.level_ = &level;
            r.kind_ = static_cast<TDeltaKind>(kind);
            r.row_ = GetU32(in, pos);
            // The image that holds the line counts, chosen as the writer chooses it: new for
            // modify and insert, old for delete and none.
            const std::string* carrier;
            switch (r.kind_) {
                case TDeltaKind::Modify:
                    r.old_ = TakeRecord(level, in, pos);
                    r.new_ = TakeRecord(level, in, pos);
                    carrier = &r.new_;
                    break;
                case TDeltaKind::Insert:
                    r.new_ = TakeRecord(level, in, pos);
                    carrier = &r.new_;
                    break;
                default:
                    r.old_ = TakeRecord(level, in, pos);
                    carrier = &r.old_;
                    break;
            }
            for (const auto& [slot, child] : level.nested) {
                std::uint64_t n = CountOf(level, *carrier, slot);
                // Each nested slot's lines are read with that field's child definitions one level
                // deeper, which is how kMaxDepth limits recursion.
                r.lines_.emplace_back(slot, Read(in, pos, n, defs[slot].ChildDefs(), *child, depth + 1));
            }
            rows.push_back(std::move(r));
        }
        return rows;
    }
    static void Link(std::vector<TDeltaRecord>& rows, const TDeltaRecord* parent, int field) {
        for (TDeltaRecord& r : rows) {
            r.parent_ = parent;
            if (parent) r.path_ = parent->path_;
            r.path_.emplace_back(field, r.row_);
            for (auto& [slot, lines] : r.lines_) Link(lines, &r, slot);
        }
    }
};

namespace {
std::vector<TDeltaRecord> ReadDeltaRows(std::string_view in, std::size_t& pos, std::uint64_t count,
                                        const TFieldDefs& defs, const StoreLevel& level, int depth) {
    return TDeltaBuilder::Read(in, pos, count, defs, level, depth);
}
}  // namespace

TUpdateKind TDeltaRecord::UpdateKind() const {
    switch (kind_) {
        case TDeltaKind::Insert: return ukInsert;
        case TDeltaKind::Delete: return ukDelete;
        // Kind None falls here too and reports as a modification.
        default: return ukModify;
    }
}

Variant TDeltaRecord::OldValue(int field) const {
    // old_ is empty for an insert; data-set fields give Null because their slot holds a line
    // count, not a value.
    if (old_.empty() || field < 0 || field >= defs_->Count() || (*defs_)[field].DataType == ftDataSet)
        return Variant::Null();
    return CellToVariant((*defs_)[field].DataType,
                         level_->layout.Get(reinterpret_cast<const std::uint8_t*>(old_.data()), field));
}

Variant TDeltaRecord::NewValue(int field) const {
    if (new_.empty() || field < 0 || field >= defs_->Count() || (*defs_)[field].DataType == ftDataSet)
        return Variant::Null();
    return CellToVariant((*defs_)[field].DataType,
                         level_->layout.Get(reinterpret_cast<const std::uint8_t*>(new_.data()), field));
}

Variant TDeltaRecord::Value(int field) const {
    return (kind_ == TDeltaKind::Insert || kind_ == TDeltaKind::Modify) ? NewValue(field) : OldValue(field);
}

bool TDeltaRecord::Changed(int field) const {
    // Outside a modification, or for a field index out of range, the answer is true only for an
    // insert.
    if (kind_ != TDeltaKind::Modify || field < 0 || field >= defs_->Count()) return kind_ == TDeltaKind::Insert;
    // Data-set fields never count as changed; their lines report their own changes.
    if ((*defs_)[field].DataType == ftDataSet) return false;
    return !level_->layout.Equal(reinterpret_cast<const std::uint8_t*>(old_.data()),
                                 reinterpret_cast<const std::uint8_t*>(new_.data()), field);
}

const std::vector<TDeltaRecord>& TDeltaRecord::Lines(int field) const {
    // Returning a static empty vector keeps the reference valid for fields that have no lines.
    static const std::vector<TDeltaRecord> kNone;
    for (const auto& [slot, lines] : lines_)
        if (slot == field) return lines;
    return kNone;
}

TDelta::TDelta(std::string_view packet) {
    PacketHeader h = ReadHeader(packet, TPacketKind::Delta);
    // The records keep raw pointers to these definitions and this level, so TDelta owns both for
    // as long as its records live.
    defs_ = std::make_shared<TFieldDefs>(std::move(h.defs));
    level_ = BuildLevel(*defs_);
    std::size_t pos = h.body;
    std::uint64_t n = GetVarUInt(packet, pos);
    records_ = ReadDeltaRows(packet, pos, n, *defs_, *level_, 0);
    // The whole packet must be consumed; bytes left after the last row are rejected.
    if (pos != packet.size()) Malformed("trailing bytes");
    TDeltaBuilder::Link(records_, nullptr, -1);
}

// --- errors ---------------------------------------------------------------------------------

void TUpdateErrorWriter::Add(const TDeltaRecord& record, int errorCode, std::string message, std::string context,
                             const std::vector<Variant>& current) {
    // The path is copied, so the delta record need not outlive the writer.
    errors_.push_back({record.Path(), errorCode, std::move(message), std::move(context), current});
}

std::string TUpdateErrorWriter::Finish(bool committed) const {
    std::string out;
    WriteHeader(out, TPacketKind::Errors, 0, defs_);
    out.push_back(committed ? 1 : 0);
    PutVarUInt(out, errors_.size());
    for (const TUpdateError& e : errors_) {
        PutVarUInt(out, e.path.size());
        for (const auto& [field, row] : e.path) {
            // Written as field + 1 so that the top level's -1 fits an unsigned varint; the decoder
            // subtracts 1.
            PutVarUInt(out, static_cast<std::uint64_t>(field + 1));
            PutU32(out, row);
        }
        // A negative code survives the trip: -1 is written as 4294967295 and read back as -1.
        PutVarUInt(out, static_cast<std::uint32_t>(e.errorCode));
        PutBytes(out, e.message);
        PutBytes(out, e.context);
        // The server's values as one record of the refused record's level.
        const TFieldDefs* defs = &defs_;
        // Entry 0 names the top-level row, so the walk to the refused record's definitions starts
        // at entry 1.
        for (std::size_t d = 1; d < e.path.size(); ++d) defs = &(*defs)[e.path[d].first].ChildDefs();
        // A flag byte says whether a record of current values follows.
        out.push_back(e.current.empty() ? 0 : 1);
        if (!e.current.empty()) {
            auto level = BuildLevel(*defs);
            std::vector<std::uint8_t> rec;
            level->layout.InitEmpty(rec);
            // Fields beyond the supplied values keep the empty record's defaults, and data-set
            // fields are left as they are.
            for (int f = 0; f < defs->Count() && f < static_cast<int>(e.current.size()); ++f) {
                if ((*defs)[f].DataType == ftDataSet) continue;
                std::string storage;
                level->layout.Set(rec, f, VariantToCell((*defs)[f].DataType, e.current[static_cast<std::size_t>(f)], storage));
            }
            out.append(reinterpret_cast<const char*>(rec.data()), rec.size());
        }
    }
    return out;
}

TUpdateErrors DecodeUpdateErrors(std::string_view in) {
    PacketHeader h = ReadHeader(in, TPacketKind::Errors);
    std::size_t pos = h.body;
    if (pos >= in.size()) Malformed("truncated errors");
    TUpdateErrors out;
    const auto committed = static_cast<std::uint8_t>(in[pos++]);
    if (committed > 1) Malformed("commit flag");
    out.committed = committed == 1;
    std::uint64_t n = GetVarUInt(in, pos);
    // Each error takes well over one byte, so a count above the bytes left is rejected before
    // looping.
    if (n > in.size() - pos) Malformed("error count");
    for (std::uint64_t i = 0; i < n; ++i) {
        TUpdateError e;
        std::uint64_t depth = GetVarUInt(in, pos);
        // A path must name at least the top-level row and at most kMaxDepth + 1 levels.
        if (depth == 0 || depth > kMaxDepth + 1) Malformed("error path");
        for (std::uint64_t d = 0; d < depth; ++d) {
            std::uint64_t field = GetVarUInt(in, pos);
            // Bounds the field before the int cast; an encoded 0 becomes the top level's -1.
            if (field > 4096) Malformed("error path");
            e.path.emplace_back(static_cast<int>(field) - 1, GetU32(in, pos));
        }
        e.errorCode = static_cast<int>(static_cast<std::uint32_t>(GetVarUInt(in, pos)));
        e.message = std::string(GetBytes(in, pos));
        e.context = std::string(GetBytes(in, pos));
        if (pos >= in.size()) Malformed("truncated errors");
        const auto hasCurrent = static_cast<std::uint8_t>(in[pos++]);
        if (hasCurrent > 1) Malformed("value flag");
        if (hasCurrent) {
            const TFieldDefs* defs = &h.defs;
            for (std::size_t d = 1; d < e.path.size(); ++d) {
                const int f = e.path[d].first;
                // Path fields are checked against the definitions only here, where the values
                // record needs them to find its level.
                if (f < 0 || f >= defs->Count() || (*defs)[f].DataType != ftDataSet) Malformed("error path");
                defs = &(*defs)[f].ChildDefs();
            }
            auto level = BuildLevel(*defs);
            const std::uint32_t len = CheckRecord(*level, in, pos);
            const auto* rec = reinterpret_cast<const std::uint8_t*>(in.data()) + pos;
            // One value per field of the refused record's level, Null for data-set fields.
            for (int f = 0; f < defs->Count(); ++f)
                e.current.push_back((*defs)[f].DataType == ftDataSet ? Variant::Null()
                                                                     : CellToVariant((*defs)[f].DataType, level->layout.Get(rec, f)));
            pos += len;
        }
        out.errors.push_back(std::move(e));
    }
    // As with the delta, bytes left after the last error are rejected.
    if (pos != in.size()) Malformed("trailing bytes");
    return out;
}

namespace dataimpl {

std::string EncodeDelta(const TFieldDefs& defs, const StoreLevel& level, DataStore& store, const RowTable& root) {
    std::string out;
    WriteHeader(out, TPacketKind::Delta, 0, defs);
    std::vector<RowId> rows = root.DeltaRows();
    PutVarUInt(out, rows.size());
    // Top-level rows are never forced to deletes; forcing starts only below a deleted master.
    for (RowId r : rows) WriteDeltaRow(out, level, store, root, r, false);
    return out;
}

}  // namespace dataimpl
}  // namespace tv
