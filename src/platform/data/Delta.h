#pragma once
// The delta (a client's change log as a packet) and the error packet that answers it.
//
// A delta holds, for every changed record, the kind of change, the values before it and the
// values after it; the lines nested in a master row travel inside that row, and a master row
// whose own values did not change but whose lines did appears with kind "none". A server
// reads it with TDelta; TBaseProvider walks it for the resolver. The answer names each refused
// record by its place in the delta, with the server's message, context, error code and,
// optionally, the values it holds now. Formats: docs/data-packets.md.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/data/DataTypes.h"
#include "platform/data/FieldDefs.h"
#include "platform/variant/Variant.h"

namespace tv {

namespace dataimpl {
class DataStore;
class RowTable;
struct StoreLevel;
}  // namespace dataimpl

class TDeltaBuilder;

enum class TDeltaKind : std::uint8_t { None = 0, Modify = 1, Insert = 2, Delete = 3 };

class TDeltaRecord {
public:
    const TFieldDefs& FieldDefs() const { return *defs_; }
    TDeltaKind Kind() const { return kind_; }
    bool HasOwnChange() const { return kind_ != TDeltaKind::None; }
    TUpdateKind UpdateKind() const;  // None counts as ukModify
    std::uint32_t RowId() const { return row_; }
    int FieldIndex(std::string_view name) const { return defs_->IndexOf(name); }
    Variant OldValue(int field) const;  // Null for an insert
    Variant NewValue(int field) const;  // Null for a delete
    // New value for inserts and modifications, old value for deletes and "none" rows.
    Variant Value(int field) const;
    Variant Value(std::string_view name) const { return Value(FieldIndex(name)); }
    bool Changed(int field) const;  // modification of this field
    const TDeltaRecord* Parent() const { return parent_; }
    // The changed lines nested in this row for a data-set field (empty for other fields).
    const std::vector<TDeltaRecord>& Lines(int field) const;
    // (nested field in the parent, row) from the top level down to this record.
    const std::vector<std::pair<int, std::uint32_t>>& Path() const { return path_; }

private:
    friend class TDelta;
    friend class TDeltaBuilder;
    const TFieldDefs* defs_ = nullptr;
    const dataimpl::StoreLevel* level_ = nullptr;
    TDeltaKind kind_ = TDeltaKind::None;
    std::uint32_t row_ = 0;
    std::string old_, new_;
    std::vector<std::pair<int, std::vector<TDeltaRecord>>> lines_;
    const TDeltaRecord* parent_ = nullptr;
    std::vector<std::pair<int, std::uint32_t>> path_;
};

class TDelta {
public:
    explicit TDelta(std::string_view packet);  // EDecodeError on malformed input
    const TFieldDefs& FieldDefs() const { return *defs_; }
    const std::vector<TDeltaRecord>& Records() const { return records_; }

private:
    std::shared_ptr<TFieldDefs> defs_;
    std::shared_ptr<dataimpl::StoreLevel> level_;
    std::vector<TDeltaRecord> records_;
};

// One refused record, as the server reports it.
struct TUpdateError {
    std::vector<std::pair<int, std::uint32_t>> path;
    int errorCode = 0;
    std::string message;
    std::string context;
    std::vector<Variant> current;  // the server's values in field order; empty when not sent
};

// Builds the answer to a delta.
class TUpdateErrorWriter {
public:
    explicit TUpdateErrorWriter(const TFieldDefs& defs) : defs_(defs) {}
    void Add(const TDeltaRecord& record, int errorCode, std::string message, std::string context,
             const std::vector<Variant>& current = {});
    int Count() const { return static_cast<int>(errors_.size()); }
    std::string Finish(bool committed) const;

private:
    TFieldDefs defs_;
    std::vector<TUpdateError> errors_;
};

struct TUpdateErrors {
    bool committed = true;  // false: the server rolled everything back
    std::vector<TUpdateError> errors;
};
TUpdateErrors DecodeUpdateErrors(std::string_view packet);

namespace dataimpl {
// The delta of a change log (the top-level rows of root and everything nested).
std::string EncodeDelta(const TFieldDefs& defs, const StoreLevel& level, DataStore& store, const RowTable& root);
}  // namespace dataimpl

}  // namespace tv
