/*
 * Serves the client's server procedures by name, plus the company's system values. GetCounter
 * checks the company and database named in the call context, then dispatches to one member that
 * reads its positional arguments through Param and Text. Client SQL goes through ClientSql's
 * translation and table limits. Settings are XML per user, program and section in KLBMU, workflow
 * jobs are queued in $$EFJOBQUE and their steps are read back from $$EFJOBLOG. Each procedure that
 * writes does so inside one Transaction, committed as its last database step.
 */
#include "CounterService.h"

#include <pugixml.hpp>

#include <chrono>
#include <sstream>

#include "ClientSql.h"
#include "CheckService.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"

namespace tv {

namespace {

// The MU003 value that stands for every program: twenty asterisks.
const std::string kEveryProgram(20, '*');

// Index i counts from the array's own lower bound; a single non-array value is argument 0, and any
// index past the end gives an empty Variant.
Variant Param(const Variant& params, int i) {
    if (!params.IsArray()) return i == 0 ? params : Variant();
    const int at = params.LowBound(1) + i;
    return at <= params.HighBound(1) ? params[at] : Variant();
}

// An empty Variant counts as no arguments, and any other single value counts as one.
int ParamCount(const Variant& params) { return params.IsArray() ? params.ElementCount() : (params.IsEmpty() ? 0 : 1); }

Variant RowsVariant(const std::vector<std::vector<Variant>>& rows) {
    // No rows give an empty Variant, not an empty array.
    if (rows.empty()) return Variant();
    std::vector<Variant> out;
    for (const auto& r : rows) out.push_back(Variant::ArrayOf(r));
    return Variant::ArrayOf(out);
}

// Local time as 17 digits, YYYYMMDDhhmmss followed by milliseconds; the first eight digits are the
// date.
std::string NowStamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto t = system_clock::to_time_t(now);
    // Milliseconds come from the epoch count modulo 1000, the part of a second that to_time_t
    // drops.
    const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d%03d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return buf;
}

// Replaces the four characters <, >, & and " for text placed inside XML.
std::string XmlEscape(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

// Null and blank values read as the empty text instead of going through AsString.
std::string CounterService::Text(const Variant& v) const { return v.IsBlank() ? std::string() : v.AsString(); }

Variant CounterService::GetSysInfo(std::string_view company) {
    if (!SameText(company, session_.company)) throw EServerError("System values of another company were asked for");
    SqlRows r = session_.db().Query("SELECT MS002, MS003 FROM KLBMS WHERE MS001 = ? ORDER BY MS002", {session_.company});
    // One column per setting in name order: row 0 holds the names (MS002) and row 1 the values
    // (MS003).
    Variant out = Variant::CreateArray({{0, 1}, {0, static_cast<int>(r.rows.size()) - 1}});
    for (std::size_t i = 0; i < r.rows.size(); ++i) {
        out.PutElement({0, static_cast<int>(i)}, r.rows[i][0]);
        out.PutElement({1, static_cast<int>(i)}, r.rows[i][1]);
    }
    return out;
}

Variant CounterService::GetCounter(std::string_view procedure, const Variant& params, const Variant& context) {
    // An empty company in the context is accepted and only a different one raises; context element
    // 1 names the database.
    const std::string company = Text(Param(context, 0));
    if (!company.empty() && !SameText(company, session_.company))
        throw EServerError("The request names company " + company + ", not this session's");
    session_.RequireDatabase(Text(Param(context, 1)));
    using Proc = Variant (CounterService::*)(const Variant&);
    static const std::pair<std::string_view, Proc> kProcs[] = {
        {"SimpleSQL", &CounterService::SimpleSql},         {"TransactionSQL", &CounterService::TransactionSql},
        {"GetUserDefine", &CounterService::GetUserDefine}, {"SetUserDefine", &CounterService::SetUserDefine},
        {"QueryUDFData", &CounterService::QueryUdfData},   {"INSERTEFJOB", &CounterService::InsertEfJob},
        {"GetEFApprove", &CounterService::GetEfApprove},   {"CallWebService", &CounterService::CallWebService},
        {"CountPrint", &CounterService::CountPrint}};
    // Names match without regard to case, and the member runs on this session.
    for (const auto& [name, proc] : kProcs)
        if (SameText(name, procedure)) return (this->*proc)(params);
    throw EServerError("Unknown server procedure " + std::string(procedure));
}

Variant CounterService::SimpleSql(const Variant& params) {
    // Arguments: 0 the statement, 1 the field list, 2 the database, which is checked again here.
    const std::string sql = Text(Param(params, 0));
    session_.RequireDatabase(Text(Param(params, 2)));
    SqlRows r = RunClientQuery(session_, sql);
    // Answer in the order of the field list; a listed name the statement does not give takes
    // the column at its position.
    std::vector<int> order;
    const auto fields = SplitString(Text(Param(params, 1)), ',');
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::string f = Trim(fields[i]);
        if (f.empty()) continue;
        // A qualifier is dropped: "a.MA001" looks up MA001.
        if (auto dot = f.rfind('.'); dot != std::string::npos) f = f.substr(dot + 1);
        int at = r.ColumnIndex(f);
        // For columns MA001 and MA002 with fields "a.MA001,X,MA002": MA001 maps to 0, X is missing
        // and takes position 1, MA002 maps to 1, so each row answers [col0, col1, col1]; a missing
        // name past the last column answers null.
        if (at < 0) at = static_cast<int>(order.size()) < static_cast<int>(r.columns.size()) ? static_cast<int>(order.size()) : -1;
        order.push_back(at);
    }
    // An empty field list answers every column in statement order.
    if (order.empty())
        for (std::size_t i = 0; i < r.columns.size(); ++i) order.push_back(static_cast<int>(i));
    std::vector<std::vector<Variant>> rows;
    for (auto& row : r.rows) {
        std::vector<Variant> out;
        for (int at : order) out.push_back(at >= 0 ? row[static_cast<std::size_t>(at)] : Variant::Null());
        rows.push_back(std::move(out));
    }
    return RowsVariant(rows);
}

Variant CounterService::TransactionSql(const Variant& params) {
    if (!session_.mayRunBatches) throw EServerError("User " + session_.user + " may not send statement batches");
    std::vector<std::string> statements;
    // Each argument is a batch of its own, split at its semicolons; with no arguments the loop
    // still runs once and collects nothing.
    for (int i = 0; i < std::max(1, ParamCount(params)); ++i)
        for (auto& s : SplitStatements(Text(Param(params, i)))) statements.push_back(s);
    Storage& db = session_.db();
    std::int64_t changed = 0;
    // All statements share one transaction, and Commit is reached only after every statement has
    // run, so a raise ends the call before any commit.
    Transaction tx(db);
    for (const auto& s : statements) {
        // Each statement is translated on its own and runs under ClientWriteLimits, whose write
        // set holds only the company's document tables.
        db.ExecLimited(TranslateClientSql(s), {}, ClientWriteLimits());
        changed += db.ChangedRows();
    }
    tx.Commit();
    // The answer is the sum of ChangedRows over all statements.
    return Variant(static_cast<long long>(changed));
}

Variant CounterService::GetUserDefine(const Variant& params) {
    const std::string company = Text(Param(params, 0)), user = Text(Param(params, 1));
    // Only the session's own settings: the company compares without case, the user exactly.
    if (!SameText(company, session_.company) || user != session_.user)
        throw EServerError("Settings of another user or company were asked for");
    const std::string program = Text(Param(params, 2)), name = Text(Param(params, 3));
    // Arguments 2 and 3 are the program and the section name; the answer is the stored XML text,
    // or an empty text when there is none.
    SqlRows r = session_.db().Query(
        "SELECT MU005, MU003 FROM KLBMU WHERE MU001 = ? AND MU002 = ? AND MU003 IN (?, ?) AND MU004 = ? ORDER BY MU003 DESC",
        {session_.company, user, program, kEveryProgram, name});
    // A program's own setting wins over the one for every program ("*" sorts first).
    return r.empty() ? Variant(std::string()) : r.rows[0][0];
}

Variant CounterService::SetUserDefine(const Variant& params) {
    const std::string company = Text(Param(params, 0)), user = Text(Param(params, 1));
    if (!SameText(company, session_.company) || user != session_.user)
        throw EServerError("Settings of another user or company may not be changed");
    const std::string program = Text(Param(params, 2));
    const int cp = session_.codePage;
    // The path and the value arrive in the session's code page and are stored as UTF-8.
    auto utf8 = [&](const std::string& s) { return cp == kUtf8CodePage ? s : ToUtf8(s, cp); };
    const std::string path = utf8(Text(Param(params, 3))), value = utf8(Text(Param(params, 4)));
    if (program.empty() || path.empty()) throw EServerError("SetUserDefine needs a program and a setting path");

    pugi::xml_document doc;
    std::string section;
    // "." replaces a whole section: the value is the section's XML, and its root element names the
    // section.
    if (path == ".") {
        if (!doc.load_string(value.c_str()) || !doc.document_element())
            throw EServerError("SetUserDefine: the setting is not an XML document");
        section = doc.document_element().name();
    } else {
        // Any other path must be Section/Element with exactly one slash; "S", "S/", "/E" and
        // "S/E/F" all raise.
        const auto slash = path.find('/');
        section = path.substr(0, slash);
        const std::string element = slash == std::string::npos ? std::string() : path.substr(slash + 1);
        if (section.empty() || element.empty() || element.find('/') != std::string::npos)
            throw EServerError("SetUserDefine: the path must be Section/Element or \".\"");
        // The stored XML is read under UTF-8 so that it parses as it was written.
        CodePageScope u(session_.db(), kUtf8CodePage);
        SqlRows old = session_.db().Query("SELECT MU005 FROM KLBMU WHERE MU001 = ? AND MU002 = ? AND MU003 = ? AND MU004 = ?",
                                          {session_.company, user, program, section});
        // A missing or unreadable stored value, or one with a different root, starts a fresh
        // document holding only the section root.
        if (old.empty() || !doc.load_string(old.rows[0][0].AsString().c_str()) || !doc.child(section.c_str()))
            doc.reset(), doc.append_child(section.c_str());
        pugi::xml_node root = doc.child(section.c_str());
        pugi::xml_node node = root.child(element.c_str());
        if (!node) node = root.append_child(element.c_str());
        // The element is created if it is absent and its text replaced: path "S/E" with value 80
        // on an empty store gives <S><E>80</E></S>.
        node.text().set(value.c_str());
    }
    std::ostringstream xml;
    // format_raw prints with no indentation or line breaks.
    doc.document_element().print(xml, "", pugi::format_raw);
    CodePageScope u(session_.db(), kUtf8CodePage);
    Storage& db = session_.db();
    Transaction tx(db);
    // Delete then insert keeps one row per company, user, program and section; CREATE_DATE takes
    // the date part of the stamp.
    db.Exec("DELETE FROM KLBMU WHERE MU001 = ? AND MU002 = ? AND MU003 = ? AND MU004 = ?",
            {session_.company, user, program, section});
    db.Exec("INSERT INTO KLBMU (MU001, MU002, MU003, MU004, MU005, COMPANY, CREATOR, CREATE_DATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {session_.company, user, program, section, xml.str(), session_.company, user, NowStamp().substr(0, 8)});
    tx.Commit();
    return Variant();
}

Variant CounterService::QueryUdfData(const Variant& params) {
    session_.RequireDatabase(Text(Param(params, 2)));
    SqlParams keys;
    // Argument 4 holds the parameters, an array or one value, bound as they are, without padding
    // or conversion to text; argument 0 is the statement and argument 2 the database.
    const Variant k = Param(params, 4);
    if (k.IsArray())
        for (int i = k.LowBound(1); i <= k.HighBound(1); ++i) keys.push_back(k[i]);
    else if (!k.IsEmpty())
        keys.push_back(k);
    SqlRows r = RunClientQuery(session_, Text(Param(params, 0)), keys);
    return RowsVariant(r.rows);
}

Variant CounterService::InsertEfJob(const Variant& params) {
    const Variant job = Param(params, 0);
    // Answers 2 for a malformed or foreign job, 1 when the key is already queued in a state other
    // than "9", and 0 once the job is queued.
    if (!job.IsArray() || job.ElementCount() < 12) return 2;
    auto at = [&](int i) { return Param(job, i); };
    // Job layout: 0 company, 1 program, 2 document key, 3 user, 4 a record of at least 17 values;
    // the job's last element is stored in EF010.
    const Variant record = at(4);
    if (!record.IsArray() || record.ElementCount() < 17) return 2;
    const std::string company = Text(at(0)), program = Text(at(1)), key = Text(at(2)), user = Text(at(3));
    if (!SameText(company, session_.company) || program.empty() || key.empty()) return 2;
    // The sender is the session's user: a job naming anyone else, in the call or in its record,
    // is not this session's to queue.
    if (user != session_.user || Text(Param(record, 0)) != session_.user ||
        !SameText(Text(Param(record, 1)), session_.company))
        return 2;
    Storage& db = session_.db();
    Transaction tx(db);
    SqlRows queued = db.Query("SELECT EF006 FROM $$EFJOBQUE WHERE EF001 = ? AND EF002 = ? AND EF003 = ?", {company, program, key});
    if (!queued.empty() && queued.rows[0][0].AsString() != "9") return 1;
    std::string text;
    // The record is kept as one text with its values joined by a one-byte separator; array values
    // become the placeholder <bytes>.
    for (int i = 0; i < record.ElementCount(); ++i) {
        const Variant v = Param(record, i);
        text += (i ? "\x03" : "") + (v.IsArray() ? std::string("<bytes>") : Text(v));
    }
    // Delete then insert replaces a row left in state "9" and restarts EF006 at '0'; record value
    // 6 goes to EF005 and value 5 to EF009, which GetEfApprove matches against its form argument.
    db.Exec("DELETE FROM $$EFJOBQUE WHERE EF001 = ? AND EF002 = ? AND EF003 = ?", {company, program, key});
    db.Exec("INSERT INTO $$EFJOBQUE (EF001, EF002, EF003, EF004, EF005, EF006, EF007, EF008, EF009, EF010, COMPANY, CREATOR)"
            " VALUES (?, ?, ?, ?, ?, '0', ?, ?, ?, ?, ?, ?)",
            {company, program, key, user, Text(Param(record, 6)), text, NowStamp(), Text(Param(record, 5)),
             Text(at(job.ElementCount() - 1)), company, session_.user});
    // With pictures the call carries their bytes and sizes before the version tag; sizes that
    // do not add up to the bytes are not kept, so a reader never splits them wrongly.
    if (job.ElementCount() >= 14 && at(11).IsArray()) {
        const std::string bytes = at(11).Bytes(), sizes = Text(at(12));
        std::size_t total = 0;
        bool whole = !sizes.empty();
        for (const std::string& n : SplitString(sizes, ';')) {
            // Sizes "100;250" with 350 bytes are kept; any size that stoull cannot read marks the
            // list as not whole.
            try {
                total += static_cast<std::size_t>(std::stoull(n));
            } catch (const std::exception&) {
                whole = false;
            }
        }
        if (whole && total == bytes.size())
            db.Exec("UPDATE $$EFJOBQUE SET EF011 = ?, EF012 = ? WHERE EF001 = ? AND EF002 = ? AND EF003 = ?",
                    {Variant::FromBytes(bytes), sizes, company, program, key});
    }
    // The hook, when set, runs inside the transaction before Commit, with record value 6 among its
    // arguments.
    if (OnJobQueued) OnJobQueued(db, company, program, key, Text(Param(record, 6)), session_.user);
    tx.Commit();
    return 0;
}

Variant CounterService::GetEfApprove(const Variant& params) {
    // Argument 1 is the form, matched against EF009; argument 2 is the condition text.
    const std::string form = Text(Param(params, 1)), condition = Text(Param(params, 2));
    // The document key text is the condition's quoted values in order, joined by "||".
    std::string key;
    for (std::size_t i = 0; i < condition.size(); ++i) {
        if (condition[i] != '\'') continue;
        std::string value;
        for (++i; i < condition.size(); ++i) {
            if (condition[i] == '\'') {
                // A doubled quote stands for one quote: TK001='A' AND TK002='O''K' gives the key
                // A||O'K.
                if (i + 1 < condition.size() && condition[i + 1] == '\'') {
                    value += '\'';
                    ++i;
                    continue;
                }
                break;
            }
            value += condition[i];
        }
        key += (key.empty() ? "" : "||") + value;
    }
    Storage& db = session_.db();
    CodePageScope utf8(db, kUtf8CodePage);
    // The job's program (EF002) selects the log rows; when there is no job or no log row, the
    // answer carries ErrNum 1.
    SqlRows job = db.Query("SELECT EF002 FROM $$EFJOBQUE WHERE EF001 = ? AND EF009 = ? AND EF003 = ?", {session_.company, form, key});
    SqlRows r;
    if (!job.empty())
        r = db.Query("SELECT EL006, EL007, EL009, EL008, MA002 FROM $$EFJOBLOG LEFT JOIN KLBMA ON MA001 = EL007"
                     " WHERE EL001 = ? AND EL002 = ? AND EL003 = ? ORDER BY EL004",
                     {session_.company, job.rows[0][0], key});
    const int cp = session_.codePage;
    // Values read under UTF-8 are converted back to the session's code page before escaping.
    auto out = [cp](const std::string& s) { return cp == kUtf8CodePage ? s : FromUtf8(s, cp); };
    std::string xml = "<RetVal><RetInfo><ErrNum>" + std::string(r.empty() ? "1" : "0") + "</ErrNum><ErrDis>" +
                      (r.empty() ? "No signing record for this document" : "") + "</ErrDis></RetInfo><ApproveInfo><PassNoInfoList>";
    // Stamps read as the date and time they are.
    auto shown = [](const std::string& t) {
        // Texts of fourteen or more characters show as YYYY/MM/DD hh:mm:ss; shorter texts pass
        // unchanged.
        if (t.size() < 14) return t;
        return t.substr(0, 4) + "/" + t.substr(4, 2) + "/" + t.substr(6, 2) + " " + t.substr(8, 2) + ":" + t.substr(10, 2) + ":" +
               t.substr(12, 2);
    };
    // One pass per step; the sender of the job receives each answer.
    std::string sender, senderName, received;
    int pass = 0;
    for (const auto& row : r.rows) {
        const std::string step = Text(row[0]), who = Text(row[1]), when = Text(row[2]), opinion = Text(row[3]),
                          name = Text(row[4]).empty() ? who : Text(row[4]);
        // A sent row (S) sets the sender and the received time to its own, and every later pass
        // names that sender as the receiver.
        if (step == "S") {
            sender = who, senderName = name, received = when;
        }
        static const std::pair<const char*, const char*> kSteps[] = {
            {"S", "Sent"}, {"1", "Signed"}, {"3", "Approved"}, {"2", "Returned"}, {"R", "Refused"}};
        // Step codes not in the table pass through as they are.
        std::string result = step;
        for (const auto& [code, text] : kSteps)
            if (step == code) result = text;
        xml += "<PassNoInfo><PassNo>" + std::to_string(++pass) + "</PassNo><BranchInfoList><BranchInfo><BranchNo>1</BranchNo>"
               "<FlowRole>" + std::string(step == "S" ? "Sender" : step == "R" ? "Workflow" : "Signer") + "</FlowRole><RecTime>" +
               shown(received) + "</RecTime><ApproveTime>" + shown(when) + "</ApproveTime><ApproveRet>" + result +
               "</ApproveRet><RecPersonId>" + XmlEscape(out(sender)) + "</RecPersonId><RecPersonName>" +
               XmlEscape(out(senderName)) + "</RecPersonName><ApprovePersonId>" + XmlEscape(out(who)) +
               "</ApprovePersonId><ApprovePersonName>" + XmlEscape(out(name)) + "</ApprovePersonName><ApproveOpinion>" +
               XmlEscape(out(opinion)) + "</ApproveOpinion></BranchInfo></BranchInfoList></PassNoInfo>";
        // Each pass's received time is the previous row's time: rows S at t1 and then 1 at t2 give
        // the passes (t1, t1) and (t1, t2) as received and approved.
        received = when;
    }
    return Variant(xml + "</PassNoInfoList></ApproveInfo></RetVal>");
}

Variant CounterService::CountPrint(const Variant& params) {
    const std::string type = Text(Param(params, 0)), number = Text(Param(params, 1));
    // An empty type or number answers 0 without touching the database.
    if (type.empty() || number.empty()) return 0;
    Storage& db = session_.db();
    Transaction tx(db);
    // Only the count: a print is no change of the document, so FLAG stays and an edit open
    // meanwhile still saves.
    db.Exec("UPDATE $$EQTTK SET TK006 = COALESCE(TK006, 0) + 1 WHERE TK001 = ? AND TK002 = ?", {type, number});
    const auto changed = db.ChangedRows();
    tx.Commit();
    // 1 when a document row matched and 0 when none did; a null TK006 counts as 0 before the
    // increment.
    return Variant(changed > 0 ? 1 : 0);
}

Variant CounterService::CallWebService(const Variant& params) {
    const std::string address = Text(Param(params, 0)), request = Text(Param(params, 2));
    // The workflow's web service is outside; the stand-in answers addresses of the form
    // "local:NAME" itself and reaches nothing else.
    if (address.rfind("local:", 0) != 0) throw EServerError("Web service " + address + " cannot be reached");
    pugi::xml_document doc;
    if (!doc.load_string(request.c_str())) throw EServerError("The web service request is not XML");
    // The request must be XML whose /Request/RequestMethod is GetApproveOpinion; TargetFormID and
    // TargetSheetNo are taken from anywhere in the document and are empty when absent.
    const std::string method = doc.select_node("/Request/RequestMethod").node().text().get();
    if (method != "GetApproveOpinion") throw EServerError("Unknown web service method " + method);
    const std::string formId = doc.select_node("//TargetFormID").node().text().get();
    const std::string sheet = doc.select_node("//TargetSheetNo").node().text().get();
    // The URL is the address plus /opinion with the form and the sheet; the & between them is
    // written as &amp; because it sits in XML text.
    return Variant("<Response><ResponseContent><ContentText><URL>" + address + "/opinion?form=" + XmlEscape(formId) +
                   "&amp;sheet=" + XmlEscape(sheet) + "</URL></ContentText></ResponseContent></Response>");
}

}  // namespace tv
