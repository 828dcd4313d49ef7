#pragma once
// Helpers that forms, data modules and the code converter share: published properties by name,
// holding back a data set's event handlers while the program changes it, and form-wide
// operations over the controls bound to fields.
//
//   DataSetEvents held = HoldDataSetEvents(cds);   // the program's handlers stay quiet
//   try { ...fill cds... } catch (...) { RestoreDataSetEvents(cds, held); throw; }
//   RestoreDataSetEvents(cds, held);
//
// A property counts only when the object's class publishes it; names match without regard to
// case. The property helpers answer empty values and do nothing for a missing object, an
// empty name or a property the class does not have.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/component/Colors.h"
#include "platform/component/Method.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"

namespace tv {

class TObject;
class TComponent;
class TClassInfo;
class TListBox;
class TwwDBGrid;

std::string GetPropText(const TObject* obj, std::string_view name);
void SetPropText(TObject* obj, std::string_view name, const std::string& text);
// Integer, boolean, enumeration and set properties; 0 when missing.
std::int64_t GetPropOrd(const TObject* obj, std::string_view name);
void SetPropOrd(TObject* obj, std::string_view name, std::int64_t value);
TMethod GetPropMethod(const TObject* obj, std::string_view name);
void SetPropMethod(TObject* obj, std::string_view name, const TMethod& value);
bool HasProperty(const TObject* obj, std::string_view name);

// The ten handlers of a data set: AfterEdit, AfterInsert, AfterOpen, AfterPost, BeforeEdit,
// BeforeInsert, BeforeOpen, BeforePost, BeforeScroll, AfterScroll.
using DataSetEvents = std::array<TDataSet::TDataSetNotifyEvent, 10>;
// The data set's ten, then the data source's OnDataChange and OnStateChange.
struct SourceEvents {
    DataSetEvents dataSet;
    std::function<void(TDataSource&, TField*)> onDataChange;
    std::function<void(TDataSource&)> onStateChange;
};
// One entry per requested name; a name the data set has no event for keeps an empty name.
using NamedEvents = std::vector<std::pair<std::string, TDataSet::TDataSetNotifyEvent>>;

// Each Hold clears the handlers it returns; Restore puts them back, empty ones included.
DataSetEvents HoldDataSetEvents(TDataSet& dataSet);
void RestoreDataSetEvents(TDataSet& dataSet, const DataSetEvents& events);
SourceEvents HoldSourceEvents(TDataSource& source);
void RestoreSourceEvents(TDataSource& source, const SourceEvents& events);
NamedEvents HoldNamedEvents(TDataSet& dataSet, const std::vector<std::string>& names);
void RestoreNamedEvents(TDataSet& dataSet, const NamedEvents& events);

// Look-up combo boxes, data-aware radio groups and the suite's data-aware check boxes take only
// the key-field colour; their classes register here.
inline constexpr TColor kKeyFieldColor = RGB(0, 200, 200);
void RegisterKeyColorOnlyClass(const TClassInfo& cls);

// Colours (or enables) every component owned by form whose DataField is one of the listed
// fields. The list is split at separator; names are trimmed (EnableControlsByFields also cuts
// each at its first blank); an empty name ends the list.
void ColorControlsByFields(const TComponent& form, std::string_view fields, char separator, TColor color);
void EnableControlsByFields(const TComponent& form, std::string_view fields, char separator, bool enabled);

// Appends each selected source item that the target does not have yet.
void AddSelectedItems(TListBox& source, TListBox& target);

// Widens the grid's columns to fill it, or its parent to show them all (every column's width
// plus one, the indicator's included, then a scroll bar's thickness plus two). Nothing happens
// without an open data set or a shown field; the grid is disabled meanwhile.
void FitGridColumns(TwwDBGrid& grid);

// Open, browsing and not empty (neither at the start and the end at once).
bool IsBrowsingWithRecords(const TDataSet* dataSet);

}  // namespace tv
