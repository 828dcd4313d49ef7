#pragma once
// Enumerations and small value types of the client data-set layer, with the class library's
// names, and the helper that raises its database errors.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/Exceptions.h"
#include "platform/base/Types.h"

namespace tv {

enum class TFieldType : std::uint8_t {
    ftUnknown,
    ftString,
    ftFixedChar,
    ftWideString,
    ftMemo,
    ftSmallint,
    ftInteger,
    ftWord,
    ftLargeint,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftBoolean,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftDataSet,
    ftVariant,
};
using enum TFieldType;

// The class library's name of a field type ("String", "Integer", ...), used in messages.
const char* FieldTypeName(TFieldType t);

enum class TFieldKind : std::uint8_t { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };
using enum TFieldKind;

enum class TDataSetState : std::uint8_t {
    dsInactive,
    dsBrowse,
    dsEdit,
    dsInsert,
    dsSetKey,
    dsCalcFields,
    dsFilter,
    dsNewValue,
    dsOldValue,
    dsCurValue,
    dsBlockRead,
    dsInternalCalc,
    dsOpening,
};
using enum TDataSetState;

enum class TUpdateStatus : std::uint8_t { usUnmodified, usModified, usInserted, usDeleted };
using enum TUpdateStatus;

enum class TUpdateKind : std::uint8_t { ukModify, ukInsert, ukDelete };
using enum TUpdateKind;

enum class TReconcileAction : std::uint8_t { raSkip, raAbort, raMerge, raCorrect, raCancel, raRefresh };
using enum TReconcileAction;

enum class TDataAction : std::uint8_t { daFail, daAbort, daRetry };
using enum TDataAction;

// What a data set tells its data sources and links.
enum class TDataEvent : std::uint8_t {
    deFieldChange,
    deRecordChange,
    deDataSetChange,
    deDataSetScroll,
    deLayoutChange,
    deUpdateRecord,
    deUpdateState,
    deCheckBrowseMode,
    dePropertyChange,
    deFieldListChange,
    deFocusControl,
    deParentScroll,
};
using enum TDataEvent;

// Locate options, combinable with |.
enum TLocateOption : unsigned { loCaseInsensitive = 1u, loPartialKey = 2u };
using TLocateOptions = unsigned;

// Index options, combinable with |.
enum TIndexOption : unsigned {
    ixPrimary = 1u,
    ixUnique = 2u,
    ixDescending = 4u,
    ixCaseInsensitive = 8u,
    ixExpression = 16u,
    ixNonMaintained = 32u,
};
using TIndexOptions = unsigned;

// Provider flags of a field: how the resolver uses it.
enum TProviderFlag : unsigned { pfInUpdate = 1u, pfInWhere = 2u, pfInKey = 4u, pfHidden = 8u };
using TProviderFlags = unsigned;

// A position in a data set that survives scrolling and re-sorting; clones of one data set
// understand each other's bookmarks. An empty bookmark is not valid anywhere.
struct TBookmark {
    const void* table = nullptr;  // the record store the row belongs to
    std::uint32_t row = UINT32_MAX;
    bool IsEmpty() const { return table == nullptr; }
    friend bool operator==(const TBookmark&, const TBookmark&) = default;
};

class TDataSet;

// Raises EDatabaseError; with a data set that has a name the message starts "name: ", as the
// class library prefixes messages raised on behalf of a component.
[[noreturn]] void DatabaseError(std::string_view message, const TDataSet* dataSet = nullptr);

// The class library's message texts.
namespace DataMsg {
inline constexpr const char* FieldRequired = "Field '%s' must have a value";
inline constexpr const char* FieldReadOnly = "Field '%s' cannot be modified";
inline constexpr const char* FieldNotFound = "Field '%s' not found";
inline constexpr const char* NotEditing = "Dataset not in edit or insert mode";
inline constexpr const char* DataSetClosed = "Cannot perform this operation on a closed dataset";
inline constexpr const char* DataSetOpen = "Cannot perform this operation on an open dataset";
inline constexpr const char* DataSetEmpty = "Cannot perform this operation on an empty dataset";
inline constexpr const char* DataSetReadOnly = "Cannot modify a read-only dataset";
inline constexpr const char* NotBrowsing = "Operation not allowed on a dataset in edit or insert mode";
inline constexpr const char* FieldTypeMismatch = "Type mismatch for field '%s', expecting: %s actual: %s";
inline constexpr const char* InvalidValue = "'%s' is not a valid value for field '%s'";
inline constexpr const char* InvalidBookmark = "Bookmark not found";
inline constexpr const char* IndexNotFound = "Index '%s' not found";
inline constexpr const char* DuplicateIndexName = "Duplicate index name '%s'";
inline constexpr const char* NoProvider = "Missing data provider or data packet";
inline constexpr const char* DuplicateFieldName = "Duplicate field name '%s'";
inline constexpr const char* KeyViolation = "Key violation";
inline constexpr const char* RefreshWithChanges = "Must apply updates before refreshing data";
inline constexpr const char* CircularDataLink = "Circular datalinks are not allowed";
}  // namespace DataMsg

}  // namespace tv
