/*
 * Keeps a local list of the current user's and program's saved query schemes, and passes each
 * change on to the application server. Refresh asks the server's LoadTable for that user and
 * program, then reopens the module's cdsSaveCondition and copies its rows into records_. Find
 * searches only that copy. Save, Remove, Rename and Share go through Call and return the server's
 * answer as text; records_ does not change until the next Refresh.
 */
#include "query/QuerySchemes.h"

#include "data/DataComponents.h"
#include "data/RadicalCD.h"
#include "platform/text/Strings.h"
#include "platform/variant/Variant.h"
#include "session/Brokers.h"

namespace tv {

namespace {
// Without a broker these helpers give an empty text, so requests carry an empty user and program,
// and Own holds only for rows whose creator is empty.
std::string UserOf(const TdmRadical& dm) { return dm.Brokers ? dm.Brokers->UserID : std::string(); }
std::string ProgramOf(const TdmRadical& dm) { return dm.Brokers ? dm.Brokers->ProgramID : std::string(); }
}  // namespace

std::string TQuerySchemes::Call(const char* method, const std::vector<Variant>& args) {
    // Gives a non-empty text when there is no server object, so the caller reads it as a refusal
    // and never as success.
    if (!dm_.AppServer.IsObject()) return "no server";
    return VarToStr(dm_.AppServer.Call(method, args));
}

void TQuerySchemes::Refresh() {
    records_.clear();
    // The list is cleared before this guard, so a missing server or dataset leaves it empty rather
    // than stale.
    if (!dm_.AppServer.IsObject() || !dm_.cdsSaveCondition) return;
    dm_.AppServer.Call("LoadTable", {Variant(UserOf(dm_)), Variant(ProgramOf(dm_))});
    TClientDataSet& ds = *dm_.cdsSaveCondition;
    ds.Close();
    ds.Open();
    TField* shared = ds.FindField("SHARED");
    for (ds.First(); !ds.Eof(); ds.Next()) {
        TSchemeRecord r;
        r.Name = ds.FieldByName("NCONDITION").AsString();
        r.Creator = ds.FieldByName("CREATOR").AsString();
        // The date is trimmed and then cut to its first 8 characters; a shorter value is kept
        // whole.
        r.Date = Trim(ds.FieldByName("CREATE_DATE").AsString()).substr(0, 8);
        r.Content = ds.FieldByName("VCONDITION").AsString();
        r.Page = ds.FieldByName("ActivePage").IsNull() ? 0 : ds.FieldByName("ActivePage").AsInteger();
        r.Shared = shared && shared->AsString() == "Y";
        r.Own = r.Creator == UserOf(dm_);
        records_.push_back(std::move(r));
    }
}

// The pointer refers into records_, so the next Refresh invalidates it.
const TSchemeRecord* TQuerySchemes::Find(const std::string& name, bool ownOnly) const {
    // The user's own scheme wins over a shared one of the same name.
    for (const auto& r : records_)
        if (r.Own && r.Name == name) return &r;
    if (ownOnly) return nullptr;
    for (const auto& r : records_)
        if (r.Name == name) return &r;
    return nullptr;
}

std::string TQuerySchemes::Save(const std::string& name, const std::string& content, int page, bool replace) {
    return Call("InsertConTable", {Variant(name), Variant(UserOf(dm_)), Variant(dm_.Today), Variant(ProgramOf(dm_)),
                                   Variant(content), Variant(page), Variant(replace)});
}

std::string TQuerySchemes::Remove(const std::string& name) {
    return Call("DeleteConTable", {Variant(name), Variant(UserOf(dm_)), Variant(ProgramOf(dm_))});
}

std::string TQuerySchemes::Rename(const std::string& from, const std::string& to) {
    return Call("ChangeConName", {VarArrayOf({from, UserOf(dm_), ProgramOf(dm_)}), VarArrayOf({to, UserOf(dm_), ProgramOf(dm_)})});
}

std::string TQuerySchemes::Share(const std::string& name, bool shared) {
    return Call("ShareConTable", {Variant(name), Variant(UserOf(dm_)), Variant(ProgramOf(dm_)), Variant(shared)});
}

}  // namespace tv
