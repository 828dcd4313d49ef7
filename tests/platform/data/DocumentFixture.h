/*
 * Builds master/detail test data: header field definitions with a nested qryBody data-set field, a
 * memory provider keyed on TK001 and TK002 holding three headers, and a Documents base that opens
 * main from that provider and binds body to the nested field. Members are initialised in
 * declaration order, so the provider exists before main opens it, and main is open before body
 * looks up qryBody.
 */
#pragma once
// Documents with body lines behind a memory provider: the master/detail shape of the forms.

#include <memory>

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetField.h"
#include "platform/data/MemoryProvider.h"

namespace tv::test {

inline TFieldDefs DocumentDefs() {
    TFieldDefs defs;
    defs.Add("TK001", ftString, 4);
    defs.Add("TK002", ftString, 11);
    defs.Add("TK009", ftString, 20);
    TFieldDef& body = defs.Add("qryBody", ftDataSet);
    body.ChildDefs().Add("TL003", ftString, 4);
    body.ChildDefs().Add("TL004", ftString, 20);
    body.ChildDefs().Add("TL008", ftFloat);
    return defs;
}

// EQ01-0001 with lines 0001 and 0002, EQ01-0002 with line 0001, EQ01-0003 without lines.
inline std::shared_ptr<TMemoryProvider> DocumentProvider() {
    auto p = std::make_shared<TMemoryProvider>(DocumentDefs(), std::vector<std::string>{"TK001", "TK002"});
    p->SetLineKeys("qryBody", {"TL003"});
    // lines[3] is keyed by qryBody's field index; each entry holds one line's values in child
    // field order.
    p->AddRow({"EQ01", "0001", "first"}).lines[3] = {{{"0001", "M-1", 5.0}, {}}, {{"0002", "M-2", 7.0}, {}}};
    p->AddRow({"EQ01", "0002", "second"}).lines[3] = {{{"0001", "M-9", 1.0}, {}}};
    p->AddRow({"EQ01", "0003", "third"});
    return p;
}

struct Documents {
    std::shared_ptr<TMemoryProvider> provider = DocumentProvider();
    TClientDataSet main{"cdsMain"};
    TClientDataSet body{"cdsBody1"};
    Documents() {
        main.SetProvider(provider);
        main.Open();
        body.SetDataSetField(static_cast<TDataSetField*>(&main.FieldByName("qryBody")));
    }
};

}  // namespace tv::test
