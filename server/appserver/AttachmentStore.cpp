/*
 * Lists, stores, reads and removes files attached to documents of the connection's program. Each
 * public call first passes CheckDocument, which splits the "||" key against the header's key
 * fields and looks the document up under the user's rights filter; Put and Remove also need the
 * edit right on that row. ATTACH holds one row per file and ANXTF its bytes, both matched on
 * program, company, key text and file name. Put and Remove change both tables inside one
 * transaction.
 */
#include "AttachmentStore.h"

#include "platform/text/Strings.h"

namespace tv {

namespace {

// Splits on "||": "R501||20240110001" gives ["R501", "20240110001"], an empty key gives one empty
// value, and "a||" gives ["a", ""].
std::vector<std::string> KeyValues(const std::string& key) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = key.find("||", from);
        out.push_back(key.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return out;
        from = at + 2;
    }
}

std::string Megabytes(std::int64_t bytes) {
    // Counts tenths of 2^20 bytes, rounded up: 1,048,577 bytes gives (10,485,770 + 1,048,575) >>
    // 20 = 11, so "1.1 MB", while 1,572,864 bytes gives 15, so "1.5 MB".
    const std::int64_t tenths = (bytes * 10 + (1 << 20) - 1) >> 20;  // rounded up: never shown under the limit
    // A zero tenth is dropped, so 10 tenths reads "1 MB" rather than "1.0 MB".
    return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : std::string()) + " MB";
}

}  // namespace

bool IsAttachmentName(const std::string& name) {
    // The 255 limit counts bytes, not characters.
    if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
    // Bytes are read unsigned, so UTF-8 letters (0x80 and up) pass; only control bytes, DEL and
    // both slash kinds are refused.
    for (unsigned char ch : name)
        if (ch < 0x20 || ch == 0x7f || ch == '/' || ch == '\\') return false;
    return true;
}

// Read from the database's client limits on every call, not cached.
std::int64_t AttachmentStore::Limit() const { return c_.db().ClientLimits().maxAttachmentBytes; }

void AttachmentStore::CheckDocument(const std::string& program, const std::string& key, Need need) {
    if (!SameText(program, c_.Program().program))
        throw EServerError("Attachments: " + program + " is not the program of this connection");
    const DocumentTableDef& h = c_.Program().header;
    const std::vector<std::string> values = KeyValues(key);
    // The value count must equal the header's key field count; a two-field key needs exactly one
    // "||".
    if (values.size() != h.key.size()) throw EServerError("Attachments: not a document key: " + key);
    SqlParams params;
    std::string where;
    // One bound "table.field = ?" per key field, so no key text is pasted into the statement.
    for (std::size_t i = 0; i < h.key.size(); ++i) {
        where += (i ? " AND " : "") + h.table + "." + h.key[i] + " = ?";
        params.push_back(Variant(values[i]));
    }
    where += " AND (" + c_.Rights().QueryFilter(h.table, params) + ")";
    // CREATOR and USR_GROUP are fetched only for the edit check below.
    SqlRows r = c_.db().Query("SELECT " + h.table + ".CREATOR, " + h.table + ".USR_GROUP FROM $$" + h.table + " " +
                                  h.table + " WHERE " + where,
                              params);
    // A missing document and one the rights filter hides give the same error.
    if (r.empty()) throw EServerError("Attachments: no such document: " + key);
    if (need == Need::Edit) {
        // A blank value becomes an empty text; any other value is trimmed.
        const auto text = [](const Variant& v) { return v.IsBlank() ? std::string() : Trim(VarToStr(v)); };
        if (!c_.Rights().May(RecordRight::Edit, text(r.rows[0][0]), text(r.rows[0][1])))
            throw EServerError("Attachments: no right to change the attachments of " + key);
    }
}

Variant AttachmentStore::List(const std::string& program, const std::string& key) {
    CheckDocument(program, key, Need::Query);
    // LEFT JOIN keeps an ATTACH row that has no ANXTF bytes; its LENGTH is blank and is shown as
    // size 0.
    SqlRows r = c_.db().Query(
        "SELECT A.FileName, A.DocName, A.DocType, A.Description, LENGTH(D.TF005) FROM $$ATTACH A LEFT JOIN "
        "$$ANXTF D ON D.TF001 = A.Parent AND D.TF002 = A.CompanyID AND D.TF003 = A.KeyValues AND D.TF004 = A.FileName "
        "WHERE A.Parent = ? AND A.CompanyID = ? AND A.KeyValues = ? ORDER BY A.FileName",
        {Variant(c_.Program().program), Variant(c_.Session().company), Variant(key)});
    std::vector<Variant> rows;
    for (const auto& row : r.rows) {
        std::vector<Variant> out;
        for (std::size_t i = 0; i < 4; ++i) out.push_back(Variant(row[i].IsBlank() ? std::string() : VarToStr(row[i])));
        out.push_back(Variant(row[4].IsBlank() ? 0ll : row[4].AsInt64()));
        rows.push_back(Variant::ArrayOf(out));
    }
    return Variant::ArrayOf(rows);
}

void AttachmentStore::Put(const std::string& program, const std::string& key, const std::string& fileName,
                          const std::string& bytes, const std::string& description) {
    // The name and size are checked before CheckDocument, so a refused file costs no query.
    if (!IsAttachmentName(fileName)) throw EServerError("Attachments: not a plain file name: " + fileName);
    const std::int64_t size = static_cast<std::int64_t>(bytes.size());
    // A file of exactly Limit() bytes is accepted.
    if (size > Limit())
        throw EServerError("Attachments: " + fileName + " has " + Megabytes(size) + "; a file may have at most " +
                           Megabytes(Limit()));
    CheckDocument(program, key, Need::Edit);
    const std::size_t dot = fileName.rfind('.');
    // "meter.jpg" gives type "JPG" and title "meter"; "a.b.c" gives "C" and "a.b"; ".profile" (dot
    // at 0) and "README" get no type and keep the whole name as title.
    const std::string type = dot == std::string::npos || dot == 0 ? std::string() : UpperCase(fileName.substr(dot + 1));
    const std::string title = dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
    const SqlParams where{Variant(c_.Program().program), Variant(c_.Session().company), Variant(key), Variant(fileName)};
    Transaction tx(c_.db());
    // Deleting any file of the same name in both tables first makes Put a replacement rather than
    // a duplicate.
    c_.db().Exec("DELETE FROM $$ATTACH WHERE Parent = ? AND CompanyID = ? AND KeyValues = ? AND FileName = ?", where);
    c_.db().Exec("DELETE FROM $$ANXTF WHERE TF001 = ? AND TF002 = ? AND TF003 = ? AND TF004 = ?", where);
    // Title, type and description are cut to 60, 20 and 255 bytes to fit the columns; Status is
    // always '1'.
    c_.db().Exec(
        "INSERT INTO $$ATTACH (Parent, CompanyID, KeyValues, FileName, DocName, DocType, Description, Status) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, '1')",
        {where[0], where[1], where[2], where[3], Variant(title.substr(0, 60)), Variant(type.substr(0, 20)),
         Variant(description.substr(0, 255))});
    c_.db().Exec("INSERT INTO $$ANXTF (TF001, TF002, TF003, TF004, TF005) VALUES (?, ?, ?, ?, ?)",
                 {where[0], where[1], where[2], where[3], Variant::FromBytes(bytes)});
    tx.Commit();
}

std::string AttachmentStore::Get(const std::string& program, const std::string& key, const std::string& fileName) {
    CheckDocument(program, key, Need::Query);
    // The file must be listed in ATTACH; bytes alone in ANXTF are not found.
    SqlRows r = c_.db().Query(
        "SELECT D.TF005 FROM $$ATTACH A LEFT JOIN $$ANXTF D ON D.TF001 = A.Parent AND D.TF002 = A.CompanyID AND "
        "D.TF003 = A.KeyValues AND D.TF004 = A.FileName WHERE A.Parent = ? AND A.CompanyID = ? AND A.KeyValues = ? "
        "AND A.FileName = ?",
        {Variant(c_.Program().program), Variant(c_.Session().company), Variant(key), Variant(fileName)});
    if (r.empty()) throw EServerError("Attachments: " + key + " has no file " + fileName);
    // A listed file without an ANXTF row reads as empty rather than failing.
    return r.rows[0][0].IsBlank() ? std::string() : r.rows[0][0].Bytes();
}

bool AttachmentStore::Remove(const std::string& program, const std::string& key, const std::string& fileName) {
    CheckDocument(program, key, Need::Edit);
    const SqlParams where{Variant(c_.Program().program), Variant(c_.Session().company), Variant(key), Variant(fileName)};
    Transaction tx(c_.db());
    // The count is taken inside the transaction, before the deletes, so the result reflects what
    // was there.
    SqlRows r = c_.db().Query(
        "SELECT COUNT(*) FROM $$ATTACH WHERE Parent = ? AND CompanyID = ? AND KeyValues = ? AND FileName = ?", where);
    c_.db().Exec("DELETE FROM $$ATTACH WHERE Parent = ? AND CompanyID = ? AND KeyValues = ? AND FileName = ?", where);
    // ANXTF is cleared even when ATTACH had no row, so leftover bytes under that name go too.
    c_.db().Exec("DELETE FROM $$ANXTF WHERE TF001 = ? AND TF002 = ? AND TF003 = ? AND TF004 = ?", where);
    tx.Commit();
    return !r.empty() && r.rows[0][0].AsInteger() > 0;
}

}  // namespace tv
