#pragma once
// Small data sets shared by the data-layer tests.

#include <string>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/data/Fields.h"

namespace tv::test {

// CODE text 6 (required), NAME text 10, QTY integer, PRICE float; rows (code, name, qty, price).
inline void MakeItems(TClientDataSet& cds, const std::vector<std::vector<Variant>>& rows) {
    cds.FieldDefs().Add("CODE", ftString, 6, true);
    cds.FieldDefs().Add("NAME", ftString, 10);
    cds.FieldDefs().Add("QTY", ftInteger);
    cds.FieldDefs().Add("PRICE", ftFloat);
    cds.CreateDataSet();
    for (const auto& r : rows) cds.AppendRecord(r);
    cds.MergeChangeLog();
    cds.First();
}

// The values of one field down the data set in its current order.
inline std::vector<std::string> Column(TDataSet& ds, const std::string& field) {
    std::vector<std::string> out;
    ds.DisableControls();
    TBookmark here = ds.GetBookmark();
    for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName(field).AsString());
    if (!here.IsEmpty() && ds.BookmarkValid(here)) ds.GotoBookmark(here);
    ds.EnableControls();
    return out;
}

}  // namespace tv::test
