/*
 * Lists the saved query conditions in DOCUS for the connection's user and program, and changes
 * them with direct SQL. Each changing call first uses CheckOwner to require that the user and
 * program it names are the session's own. A refusal comes back as message text, and success as an
 * empty string. GetRecords caches the listed rows in rows_ and pages through them with cursor_;
 * Insert and Share clear that cache, so the next fetch queries again. ApplyRecord refuses every
 * delta.
 */
#include "SchemeProvider.h"

#include "platform/data/DataPacket.h"
#include "platform/text/Strings.h"

namespace tv {

namespace {
// The limit is in bytes; Insert and Rename apply it after trailing spaces are trimmed.
constexpr std::size_t kNameSize = 20;  // DOCUS.NCONDITION, bytes in the code page
}

TSchemeProvider::TSchemeProvider(HubConnection& connection)
    : c_(connection), program_(connection.Program().program) {
    // The field order must match the column order of GetRecords' SELECT, because rows are copied
    // into the packet by position.
    defs_.Add("NCONDITION", ftString, static_cast<int>(kNameSize)).ProviderFlags |= pfInKey;
    defs_.Add("CREATOR", ftString, 10).ProviderFlags |= pfInKey;
    defs_.Add("PROGRAMME", ftString, 20).ProviderFlags |= pfInKey;
    defs_.Add("CREATE_DATE", ftString, 17);
    defs_.Add("VCONDITION", ftMemo);
    defs_.Add("ActivePage", ftInteger);
    defs_.Add("SHARED", ftString, 1);
}

std::string TSchemeProvider::CheckOwner(const std::string& user, const std::string& program) {
    // The user is compared exactly and the program case-insensitively; any mismatch answers
    // message "200920".
    if (user != c_.Session().user || !SameText(program, c_.Program().program)) return c_.Message("200920");
    return {};
}

void TSchemeProvider::LoadTable(const std::string& user, const std::string& program) {
    if (const std::string refused = CheckOwner(user, program); !refused.empty()) throw EServerError(refused);
    // Only the spelling of the program used by later listings changes, since it must already name
    // the connection's program.
    program_ = program;
}

bool TSchemeProvider::Exists(const std::string& name, const std::string& user, const std::string& program) {
    return !c_.db()
                .Query("SELECT 1 FROM $$DOCUS WHERE NCONDITION = ? AND CREATOR = ? AND PROGRAMME = ?", {name, user, program})
                .empty();
}

std::string TSchemeProvider::GetRecords(int count, int& recsOut, int options, const std::string&, const Variant&,
                                        Variant&) {
    recsOut = 0;
    // A metadata request or a count of 0 gets a packet with the field definitions and no rows,
    // marked as having no more data.
    if ((options & grMetaData) || count == 0) return TPacketWriter(defs_).Finish(false);
    // Queries again on a reset or when the cache is empty, so an empty listing is queried anew on
    // every call.
    if (options & grReset || rows_.empty()) {
        rows_ = c_.db()
                    .Query("SELECT NCONDITION, CREATOR, PROGRAMME, CREATE_DATE, VCONDITION, ActivePage, SHARED"
                           " FROM $$DOCUS WHERE PROGRAMME = ? AND (CREATOR = ? OR SHARED = 'Y')"
                           " ORDER BY NCONDITION, CREATOR",
                           {program_, c_.Session().user})
                    .rows;
        cursor_ = 0;
    }
    TPacketWriter w(defs_);
    // A negative count sends every remaining row. For example, with 10 rows, cursor 8 and count 5,
    // end is 10, so 2 rows are sent and Finish(false) reports nothing left.
    const std::size_t end = count < 0 ? rows_.size() : std::min(rows_.size(), cursor_ + static_cast<std::size_t>(count));
    for (; cursor_ < end; ++cursor_, ++recsOut) {
        w.BeginRow();
        for (std::size_t i = 0; i < rows_[cursor_].size(); ++i) w.Set(static_cast<int>(i), rows_[cursor_][i]);
        w.EndRow();
    }
    return w.Finish(cursor_ < rows_.size());
}

std::string TSchemeProvider::Insert(const std::string& name, const std::string& user, const std::string& program,
                                    const std::string& content, int page, bool replace) {
    if (std::string refused = CheckOwner(user, program); !refused.empty()) return refused;
    // Only trailing spaces are dropped; leading ones stay, and a name of spaces only is refused.
    const std::string n = TrimRight(name);
    if (Trim(n).empty() || n.size() > kNameSize) return c_.Message("200919");
    const std::string date = ServerToday();
    // The existence check, the delete and the insert run in one transaction that is committed only
    // after the insert.
    Transaction tx(c_.db());
    if (Exists(n, user, program)) {
        if (!replace) return c_.Message("200917", {n});
        // Replacing deletes the old row and inserts a new one, so the date, company and group are
        // set afresh.
        c_.db().Exec("DELETE FROM $$DOCUS WHERE NCONDITION = ? AND CREATOR = ? AND PROGRAMME = ?", {n, user, program});
    }
    c_.db().Exec(
        "INSERT INTO $$DOCUS (NCONDITION, CREATOR, PROGRAMME, VCONDITION, ActivePage, CREATE_DATE, COMPANY, USR_GROUP,"
        " FLAG) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1)",
        {n, user, program, content, page, date, c_.Session().company, c_.Session().userGroup});
    tx.Commit();
    if (rows_.size()) rows_.clear();
    return {};
}

std::string TSchemeProvider::Remove(const std::string& name, const std::string& user, const std::string& program) {
    if (std::string refused = CheckOwner(user, program); !refused.empty()) return refused;
    if (!Exists(name, user, program)) return c_.Message("200918", {name});
    c_.db().Exec("DELETE FROM $$DOCUS WHERE NCONDITION = ? AND CREATOR = ? AND PROGRAMME = ?", {name, user, program});
    return {};
}

std::string TSchemeProvider::Rename(const Variant& from, const Variant& to) {
    auto item = [](const Variant& a, int i) {
        // Takes element i counting from the array's low bound; a non-array or an array that is too
        // short gives "".
        return a.IsArray() && a.HighBound(1) >= a.LowBound(1) + i ? VarToStr(a[a.LowBound(1) + i]) : std::string();
    };
    const std::string oldName = item(from, 0), user = item(from, 1), program = item(from, 2);
    const std::string newName = TrimRight(item(to, 0));
    if (std::string refused = CheckOwner(user, program); !refused.empty()) return refused;
    // The target must keep the same user and program; only the name may change.
    if (item(to, 1) != user || !SameText(item(to, 2), program)) return c_.Message("200920");
    if (Trim(newName).empty() || newName.size() > kNameSize) return c_.Message("200919");
    // Keeping the same name succeeds without writing anything.
    if (newName == oldName) return {};
    Transaction tx(c_.db());
    if (!Exists(oldName, user, program)) return c_.Message("200918", {oldName});
    if (Exists(newName, user, program)) return c_.Message("200917", {newName});
    c_.db().Exec("UPDATE $$DOCUS SET NCONDITION = ? WHERE NCONDITION = ? AND CREATOR = ? AND PROGRAMME = ?",
                 {newName, oldName, user, program});
    tx.Commit();
    return {};
}

std::string TSchemeProvider::Share(const std::string& name, const std::string& user, const std::string& program,
                                   bool shared) {
    if (std::string refused = CheckOwner(user, program); !refused.empty()) return refused;
    if (!Exists(name, user, program)) return c_.Message("200918", {name});
    c_.db().Exec("UPDATE $$DOCUS SET SHARED = ? WHERE NCONDITION = ? AND CREATOR = ? AND PROGRAMME = ?",
                 {std::string(shared ? "Y" : "N"), name, user, program});
    if (rows_.size()) rows_.clear();
    return {};
}

void TSchemeProvider::ApplyRecord(const TDeltaRecord&) {
    // Every delta is refused with the same message, so schemes change only through the calls
    // above.
    throw EUpdateError(c_.Message("200920"), kErrApplyFailed);
}

}  // namespace tv
