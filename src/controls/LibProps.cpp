/*
 * Shares helpers for reading and writing published properties by name, and for holding and
 * restoring event handlers. Each property helper finds a PropInfo through the object's class info
 * and calls an accessor only when the property's kind matches. Hold functions move handlers out
 * and clear them, and the matching Restore assigns the saved ones back. Field-bound operations
 * scan the form's components for a matching DataField. Colouring consults a registry of classes
 * that take only the key-field colour.
 */
#include "controls/LibProps.h"

#include <mutex>
#include <set>

#include "platform/component/Component.h"
#include "platform/component/TypInfo.h"
#include "platform/text/Strings.h"
#include "platform/grid/DBGrid.h"
#include "platform/ui/Form.h"
#include "platform/ui/ListBox.h"

#include <QApplication>
#include <QStyle>

namespace tv {

namespace {

// Hold and Restore both index this list, so slot i of a DataSetEvents always belongs to the event
// named here at position i.
const std::array<const char*, 10> kDataSetEventNames{"AfterEdit",    "AfterInsert", "AfterOpen", "AfterPost",
                                                     "BeforeEdit",   "BeforeInsert", "BeforeOpen", "BeforePost",
                                                     "BeforeScroll", "AfterScroll"};

const PropInfo* Find(const TObject* obj, std::string_view name) {
    // A null object or an empty name returns null without any lookup.
    return obj && !name.empty() ? obj->ClassType().FindProperty(name) : nullptr;
}

bool IsOrdinal(TypeKind k) {
    return k == TypeKind::Integer || k == TypeKind::Boolean || k == TypeKind::Enumeration || k == TypeKind::Set;
}

std::set<const TClassInfo*>& KeyColorOnly() {
    // Lives for the whole program. It stores class-info addresses, which stay valid because each
    // StaticClass info is a function-local static.
    static std::set<const TClassInfo*> classes;
    return classes;
}

bool TakesKeyColorOnly(const TComponent& c) {
    for (const TClassInfo* cls : KeyColorOnly())
        if (c.InheritsFrom(*cls)) return true;
    return false;
}

// Calls fn for every component of form bound to one of the listed fields.
template <class Fn>
void ForFieldControls(const TComponent& form, std::string_view fields, char separator, bool cutAtBlank, Fn fn) {
    for (const std::string& part : SplitString(fields, separator)) {
        std::string name = Trim(part);
        // Example: " Code desc " is trimmed to "Code desc" and then cut to "Code". With no blank,
        // find returns npos and the whole name is kept.
        if (cutAtBlank) name = Trim(name.substr(0, name.find(' ')));
        // An empty name ends the whole walk, so "A,,B" handles only A.
        if (name.empty()) return;
        for (int i = 0; i < form.ComponentCount(); ++i) {
            TComponent* c = form.Components(i);
            // Components without a text DataField give an empty string. The name here is never
            // empty, so they never match.
            if (SameText(GetPropText(c, "DataField"), name)) fn(*c);
        }
    }
}

}  // namespace

std::string GetPropText(const TObject* obj, std::string_view name) {
    const PropInfo* p = Find(obj, name);
    // A property of another kind, such as an integer, reads as an empty string.
    return p && p->kind == TypeKind::Text ? p->getText(*obj) : std::string();
}

void SetPropText(TObject* obj, std::string_view name, const std::string& text) {
    const PropInfo* p = Find(obj, name);
    // A property without a setter is left unchanged.
    if (p && p->kind == TypeKind::Text && p->setText) p->setText(*obj, text);
}

std::int64_t GetPropOrd(const TObject* obj, std::string_view name) {
    const PropInfo* p = Find(obj, name);
    if (!p) return 0;
    if (IsOrdinal(p->kind)) return p->getOrd(*obj);
    if (p->kind == TypeKind::Object)
        return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(p->getObject(*obj)));
    return 0;
}

void SetPropOrd(TObject* obj, std::string_view name, std::int64_t value) {
    const PropInfo* p = Find(obj, name);
    if (p && IsOrdinal(p->kind) && p->setOrd) p->setOrd(*obj, value);
}

TMethod GetPropMethod(const TObject* obj, std::string_view name) {
    const PropInfo* p = Find(obj, name);
    return p && p->kind == TypeKind::Method ? p->getMethod(*obj) : TMethod();
}

void SetPropMethod(TObject* obj, std::string_view name, const TMethod& value) {
    const PropInfo* p = Find(obj, name);
    if (p && p->kind == TypeKind::Method) p->setMethod(*obj, value);
}

bool HasProperty(const TObject* obj, std::string_view name) { return Find(obj, name) != nullptr; }

DataSetEvents HoldDataSetEvents(TDataSet& dataSet) {
    DataSetEvents held;
    for (std::size_t i = 0; i < kDataSetEventNames.size(); ++i) {
        TDataSet::TDataSetNotifyEvent* e = dataSet.EventByName(kDataSetEventNames[i]);
        held[i] = std::move(*e);
        *e = nullptr;
    }
    return held;
}

void RestoreDataSetEvents(TDataSet& dataSet, const DataSetEvents& events) {
    for (std::size_t i = 0; i < kDataSetEventNames.size(); ++i) *dataSet.EventByName(kDataSetEventNames[i]) = events[i];
}

SourceEvents HoldSourceEvents(TDataSource& source) {
    SourceEvents held;
    // Without a data set, held.dataSet keeps ten empty handlers.
    if (TDataSet* ds = source.DataSet()) held.dataSet = HoldDataSetEvents(*ds);
    held.onDataChange = std::move(source.OnDataChange);
    held.onStateChange = std::move(source.OnStateChange);
    source.OnDataChange = nullptr;
    source.OnStateChange = nullptr;
    return held;
}

void RestoreSourceEvents(TDataSource& source, const SourceEvents& events) {
    if (TDataSet* ds = source.DataSet()) RestoreDataSetEvents(*ds, events.dataSet);
    source.OnDataChange = events.onDataChange;
    source.OnStateChange = events.onStateChange;
}

NamedEvents HoldNamedEvents(TDataSet& dataSet, const std::vector<std::string>& names) {
    NamedEvents held;
    for (const std::string& name : names) {
        TDataSet::TDataSetNotifyEvent* e = dataSet.EventByName(name);
        if (!e) {
            // A placeholder with an empty name keeps the result's indices aligned with names.
            // RestoreNamedEvents skips these entries.
            held.emplace_back(std::string(), nullptr);
            continue;
        }
        held.emplace_back(name, std::move(*e));
        *e = nullptr;
    }
    return held;
}

void RestoreNamedEvents(TDataSet& dataSet, const NamedEvents& events) {
    for (const auto& [name, handler] : events)
        if (TDataSet::TDataSetNotifyEvent* e = name.empty() ? nullptr : dataSet.EventByName(name)) *e = handler;
}

void RegisterKeyColorOnlyClass(const TClassInfo& cls) { KeyColorOnly().insert(&cls); }

void ColorControlsByFields(const TComponent& form, std::string_view fields, char separator, TColor color) {
    ForFieldControls(form, fields, separator, false, [color](TComponent& c) {
        // Registered classes accept only kKeyFieldColor. Any other colour leaves them unchanged.
        if (TakesKeyColorOnly(c) && color != kKeyFieldColor) return;
        SetPropOrd(&c, "Color", color);
    });
}

void EnableControlsByFields(const TComponent& form, std::string_view fields, char separator, bool enabled) {
    // Enabled is written as the ordinal 1 or 0.
    ForFieldControls(form, fields, separator, true, [enabled](TComponent& c) { SetPropOrd(&c, "Enabled", enabled ? 1 : 0); });
}

void AddSelectedItems(TListBox& source, TListBox& target) {
    for (int i = 0; i < source.Items()->Count(); ++i) {
        if (!source.Selected(i)) continue;
        const std::string& text = source.Items()->Strings(i);
        bool present = false;
        // This is an exact, case-sensitive linear search. The target grows as items are added, so
        // a text selected twice in source is added only once.
        for (int j = 0; j < target.Items()->Count() && !present; ++j) present = target.Items()->Strings(j) == text;
        if (!present) target.Items()->Add(text);
    }
}

void FitGridColumns(TwwDBGrid& grid) {
    TDataSet* ds = grid.DataSet();
    const int n = grid.FieldCount();
    if (!ds || !ds->Active() || n == 0) return;
    // The destructor restores the grid's earlier enabled state on every way out, an exception
    // included.
    struct Reenable {
        TwwDBGrid& g;
        bool was;
        ~Reenable() { g.SetEnabled(was); }
    } reenable{grid, grid.Enabled()};
    grid.SetEnabled(false);
    int sum = grid.HasOption(dgIndicator) ? grid.IndicatorWidth() + 1 : 0;
    // Example: with indicator 11 and columns 64, 64 and 80, the sum is 12+65+65+81 = 223. A scroll
    // extent of 16 then makes it 241.
    for (int i = 0; i < n; ++i) sum += grid.ColWidths(i) + 1;
    sum += QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2;
    const int client = grid.ClientWidth();
    if (sum < client) {
        // Continuing the example, a client width of 300 gives each column (300−241)/3 = 19 extra.
        // The remainder of 2 pixels is dropped by integer division.
        const int extra = (client - sum) / n;
        for (int i = 0; i < n; ++i) grid.SetColWidths(i, grid.ColWidths(i) + extra);
    } else if (TWinControl* parent = grid.Parent()) {
        if (auto* form = dynamic_cast<TForm*>(parent)) form->SetClientWidth(sum);
        else parent->SetWidth(sum + parent->Width() - parent->ClientWidth());
    }
}

bool IsBrowsingWithRecords(const TDataSet* dataSet) {
    if (!dataSet) return false;
    // A data set whose Active throws is treated as not browsing.
    try {
        if (!dataSet->Active()) return false;
    } catch (...) {
        return false;
    }
    // Bof and Eof both true means there are no records.
    return dataSet->State() == dsBrowse && !(dataSet->Bof() && dataSet->Eof());
}

}  // namespace tv
