/*
 * Implements the tarvo-admin command line. Parse checks the arguments against a fixed option table
 * and splits them into command words, valued options and flags; RunAdminTool then picks the
 * command from the first one or two words. Each command opens the installation's storage, works
 * through the schema, auth, check, document store or sign-workflow services, and prints to the
 * streams it is given. Storage is the PostgreSQL or settings-file database when one is named, and
 * the SQLite data folder otherwise. A UsageError maps to kExitUsage with the short usage line; any
 * other exception maps to kExitFailed with its message only.
 */
#include "AdminTool.h"

#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <iostream>
#include <map>
#include <optional>

#include <libpq-fe.h>
#include <openssl/rand.h>

#include "appserver/DocumentStore.h"
#include "schema/DemoData.h"
#include "schema/Installation.h"
#include "schema/Schema.h"
#include "appserver/SignQueue.h"
#include "services/AuthService.h"
#include "services/CheckCatalogue.h"
#include "services/CheckService.h"
#include "config/ServerSettings.h"
#include "storage/PostgresStorage.h"
#include "storage/SqliteStorage.h"
#include "txn/SignWorkflow.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"

namespace tv {

namespace {

namespace fs = std::filesystem;

// The full text is printed only for --help or the help command. A wrong command line shows just
// kUsageLine.
const char* kUsage =
    "Usage: tarvo-admin COMMAND [OPTIONS]\n"
    "\n"
    "Creates and maintains the databases of the application server.\n"
    "\n"
    "Commands:\n"
    "  init [--demo]                      create the system database; --demo also loads the demo\n"
    "                                     company DEMO and its users and prints their new passwords\n"
    "  upgrade                            brings an installation made by an older release up to\n"
    "                                     this one (tables, columns, messages, demo programs)\n"
    "  add-company --id ID --name NAME --database DB [--english NAME]\n"
    "              [--date-style 1-5] [--separator C] [--code-page 936|950|437]\n"
    "  add-user --id ID --name NAME [--group G] [--group-list LIST] [--batches]\n"
    "           [--company ID --power E0,E1,E2,E3,E4,E5 [--program P] [--extra-power TEXT]]\n"
    "  set-password --user ID             reads the new password from standard input\n"
    "                                     (prompts without echo on a terminal)\n"
    "  checks list                        the checks and look-ups the server answers\n"
    "  checks run NAME NUMBER [KEY...] --company ID [--user ID]\n"
    "                                     runs one check and prints its answer\n"
    "  schema dictionary                  prints the data dictionary (Markdown)\n"
    "  esign list --company ID            the e-sign jobs waiting for the workflow\n"
    "  esign approve KEY --company ID --user ID [--program P] [--opinion TEXT] [--pass]\n"
    "  esign return KEY --company ID --user ID [--program P] --opinion TEXT\n"
    "                                     answers the job of the document whose key values\n"
    "                                     joined by || are KEY (program default RVMI32) as the\n"
    "                                     signer ID: --pass signs and passes it on, approve alone\n"
    "                                     carries out the job's action, return sends it back\n"
    "  put-document FILE --company ID [--name NAME]\n"
    "                                     puts FILE into the company's document store, from which\n"
    "                                     the server checks out item documents; NAME (default: the\n"
    "                                     file's own name) is a plain file name without '/', '\\'\n"
    "                                     or '..'; the store is $TV_DOCVAULT_DIR, else docvault in\n"
    "                                     the data folder\n"
    "\n"
    "Options for every command:\n"
    "  --data-dir DIR   the installation's data folder (default: $TV_DATA_DIR, else\n"
    "                   ~/.local/share/tarvo)\n"
    "  --postgres CONN  a PostgreSQL installation instead: a libpq connection string or URI\n"
    "                   without a password (PGPASSWORD, PGPASSFILE or ~/.pgpass supplies it)\n"
    "  --config FILE    the database the server settings file (VeltraneS.ini) names\n"
    "  --help           this text\n"
    "\n"
    "Exit codes: 0 done, 1 the command failed, 2 the command line is wrong.\n";

const char* kUsageLine = "Usage: tarvo-admin COMMAND [OPTIONS]\n";

// Thrown only for command-line mistakes, so that RunAdminTool can tell them apart from failures of
// the work and return a different exit code.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Args {
    std::vector<std::string> words;              // command words and positional values
    std::map<std::string, std::string> options;  // --name value
    std::map<std::string, bool> flags;           // --name
};

// password is listed so that Parse reads it and then refuses it with a clear message, instead of
// reporting it as an unknown option.
const std::map<std::string, bool>& KnownOptions() {  // name -> takes a value
    static const std::map<std::string, bool> known = {
        {"data-dir", true},  {"demo", false},       {"id", true},         {"name", true},
        {"database", true},  {"english", true},     {"date-style", true}, {"separator", true},
        {"code-page", true}, {"group", true},       {"group-list", true}, {"batches", false},
        {"company", true},   {"power", true},       {"program", true},    {"extra-power", true},
        {"user", true},      {"help", false},       {"password", true},   {"postgres", true},
        {"config", true},    {"opinion", true},     {"pass", false}};
    return known;
}

// A password in a connection string (password=..., or user:secret@ and ?password= in a URI)
// would show in the process list to every local user. libpq's own parser decides, so no
// spelling it understands slips past.
void RefusePasswordIn(const std::string& conninfo) {
    // On a parse failure, libpq's trimmed error text becomes the usage message, and the error
    // buffer is freed. Only a non-empty password value counts, so "password=" with nothing after
    // it is let through.
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
    if (!options) {
        std::string why = error ? Trim(error) : "cannot be read";
        PQfreemem(error);
        throw UsageError("--postgres: " + why);
    }
    bool password = false;
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (std::string_view(o->keyword) == "password" && o->val && *o->val) password = true;
    PQconninfoFree(options);
    if (password)
        throw UsageError("--postgres holds a password, which other users could read in the process list; "
                         "pass it in PGPASSWORD, or in ~/.pgpass or the file PGPASSFILE names, instead");
}

// Anything not starting with "--", and a bare "--", is kept in order as a word. An option takes
// its value either inline (--name=value) or from the next argument, which is consumed even if it
// starts with "--"; for example, --name --demo sets name to "--demo". A flag written as --demo=x
// has its inline value ignored, and a repeated option keeps its last value.
Args Parse(const std::vector<std::string>& argv) {
    Args a;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        const std::string& s = argv[i];
        if (s.rfind("--", 0) != 0 || s == "--") {
            a.words.push_back(s);
            continue;
        }
        std::string name = s.substr(2), value;
        const auto eq = name.find('=');
        const bool inlineValue = eq != std::string::npos;
        if (inlineValue) value = name.substr(eq + 1), name = name.substr(0, eq);
        auto it = KnownOptions().find(name);
        if (it == KnownOptions().end()) throw UsageError("unknown option --" + name);
        if (!it->second) {
            a.flags[name] = true;
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= argv.size()) throw UsageError("--" + name + " needs a value");
            value = argv[++i];
        }
        a.options[name] = value;
    }
    // Checked after the loop, so --password anywhere, even with an empty value, is refused before
    // any command runs.
    if (a.options.count("password"))
        throw UsageError("passwords are never taken from the command line; use set-password and standard input");
    if (auto it = a.options.find("postgres"); it != a.options.end()) RefusePasswordIn(it->second);
    return a;
}

// An option that is present but empty counts as missing, so --id= fails as required.
std::string Need(const Args& a, const std::string& name) {
    auto it = a.options.find(name);
    if (it == a.options.end() || it->second.empty()) throw UsageError("--" + name + " is required");
    return it->second;
}

// Unlike Need, an empty value given on the command line is returned as empty rather than replaced
// by the default.
std::string Opt(const Args& a, const std::string& name, const std::string& def = {}) {
    auto it = a.options.find(name);
    return it == a.options.end() ? def : it->second;
}

// --data-dir wins over TV_DATA_DIR, which wins over ~/.local/share/tarvo under HOME. An empty
// environment value is skipped.
fs::path DataDir(const Args& a) {
    if (auto it = a.options.find("data-dir"); it != a.options.end()) return it->second;
    if (const char* env = std::getenv("TV_DATA_DIR"); env && *env) return env;
    const char* home = std::getenv("HOME");
    if (!home || !*home) throw UsageError("no --data-dir given and HOME is not set");
    return fs::path(home) / ".local" / "share" / "tarvo";
}

// The database an option names, or nullptr for the SQLite data folder.
std::unique_ptr<Storage> OpenNamedDatabase(const Args& a) {
    // --postgres wins when both it and --config are given.
    if (auto it = a.options.find("postgres"); it != a.options.end()) return PostgresStorage::Open(it->second);
    if (auto it = a.options.find("config"); it != a.options.end())
        return OpenStorage(ServerSettings::Load(it->second).database);
    return nullptr;
}

// Refuses a place without an installation: a named database must have system tables, and the data
// folder must have system.db. The error names the place and points to init. The code page is set
// to UTF-8 in both cases.
std::unique_ptr<Storage> OpenExisting(const Args& a) {
    if (auto db = OpenNamedDatabase(a)) {
        if (db->Tables(StorageScope::System).empty())
            throw EServerError("No installation in " + db->BackendName() + " database (run tarvo-admin init first)");
        db->SetCodePage(kUtf8CodePage);
        return db;
    }
    const fs::path dir = DataDir(a);
    if (!fs::exists(dir / "system.db"))
        throw EServerError("No installation in " + dir.string() + " (run tarvo-admin init first)");
    auto db = SqliteStorage::Open(dir);
    db->SetCodePage(kUtf8CodePage);
    return db;
}

// Builds sixteen characters from an alphabet of 56 that leaves out l, o, I, O, 0 and 1; each
// random byte picks one character through b % 56. It throws instead of falling back when OpenSSL
// yields no random bytes.
std::string GeneratePassword() {
    static const char* alphabet = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw EServerError("No random numbers for passwords");
    std::string p;
    for (unsigned char b : bytes) p += alphabet[b % 56];
    return p;
}

// Prompts and turns echo off only when reading the real standard input from a terminal; piped
// input or another stream is read as a single line with no prompt and no repeat. Prompts go to
// err, so out stays clean. Echo is restored before the end-of-input check throws, and a trailing
// carriage return from a CRLF line is dropped.
std::string ReadPassword(std::istream& in, std::ostream& err) {
    const bool terminal = &in == &std::cin && isatty(STDIN_FILENO);
    auto readLine = [&](const char* prompt) {
        termios old{};
        if (terminal) {
            err << prompt << std::flush;
            tcgetattr(STDIN_FILENO, &old);
            termios quiet = old;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
        }
        std::string line;
        const bool got = static_cast<bool>(std::getline(in, line));
        if (terminal) {
            tcsetattr(STDIN_FILENO, TCSANOW, &old);
            err << "\n";
        }
        if (!got) throw EServerError("No password on standard input");
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
    };
    std::string p = readLine("New password: ");
    // Only a terminal user is asked twice, and the second line must match exactly.
    if (terminal && readLine("Repeat it: ") != p) throw EServerError("The two passwords differ");
    return p;
}

// Creates the system tables in the named database, or by default in the SQLite data folder; where
// is computed first so the message names the backend or folder. With --demo it also loads the demo
// company and prints a fresh password for each demo user that has none, with the header line
// printed only if at least one is set.
int Init(const Args& a, std::ostream& out) {
    auto db = OpenNamedDatabase(a);
    const std::string where = db ? db->BackendName() + " database" : DataDir(a).string();
    if (!db) db = SqliteStorage::Open(DataDir(a));
    db->SetCodePage(kUtf8CodePage);
    Installation(*db).CreateSystem();
    out << "System database ready in " << where << "\n";
    if (!a.flags.count("demo")) return kExitOk;
    LoadDemoData(*db);
    db->SetCodePage(kUtf8CodePage);
    out << "Demo company " << kDemoCompany << " loaded (database " << kDemoDatabase << ").\n";
    AuthService auth(*db);
    bool printed = false;
    for (const auto& user : DemoUsers()) {
        SqlRows r = db->Query("SELECT MA005 FROM KLBMA WHERE MA001 = ?", {user});
        // A non-empty MA005 is treated as an existing password, so running init --demo again keeps
        // those passwords and prints only the new ones.
        if (!r.empty() && !r.rows[0][0].AsString().empty()) continue;  // keep passwords set before
        const std::string password = GeneratePassword();
        auth.SetPassword(user, password);
        if (!printed) out << "New passwords (shown once; change them with set-password):\n";
        printed = true;
        out << "  " << user << "  " << password << "\n";
    }
    return kExitOk;
}

// Works only on an existing installation. Prints each step the upgrade reports, plus the count of
// demo programs added; if there is neither, it reports the installation as up to date.
int Upgrade(const Args& a, std::ostream& out) {
    auto db = OpenExisting(a);
    std::vector<std::string> done = Installation(*db).Upgrade();
    if (const int n = AddMissingDemoPrograms(*db)) done.push_back("Added " + std::to_string(n) + " demo programs");
    for (const auto& line : done) out << line << "\n";
    if (done.empty()) out << "The installation is up to date\n";
    return kExitOk;
}

// The code page and separator are checked before the database is opened, so a wrong value never
// touches storage. The defaults are code page 936, date style 1 and separator "/". An existing id
// is updated, and asking for it before the add lets the message say which happened.
int AddCompany(const Args& a, std::ostream& out) {
    CompanyInfo c{Need(a, "id"), Need(a, "name"), Need(a, "database"), Opt(a, "english"),
                  Opt(a, "code-page", "936"), Opt(a, "date-style", "1"), Opt(a, "separator", "/")};
    if (c.codePage != "936" && c.codePage != "950" && c.codePage != "437") throw UsageError("--code-page is 936, 950 or 437");
    if (c.dateSeparator.size() != 1) throw UsageError("--separator is one character");
    auto db = OpenExisting(a);
    Installation in(*db);
    const bool existed = in.CompanyExists(c.id);
    in.AddCompany(c);
    out << (existed ? "Updated company " : "Added company ") << c.id << " with database " << c.database << "\n";
    return kExitOk;
}

// Creates or updates the user with code page 936. When either --power or --company is given, both
// become required and a power record is written for that company. --program defaults to twenty
// asterisks, and --power allows one to six elements; for example, "1,1" gives two.
int AddUser(const Args& a, std::ostream& out) {
    UserInfo u{Need(a, "id"), Need(a, "name"), Opt(a, "group"), a.flags.count("batches") > 0, Opt(a, "group-list"), "936"};
    auto db = OpenExisting(a);
    Installation in(*db);
    const bool existed = in.UserExists(u.id);
    in.AddUser(u);
    if (a.options.count("power") || a.options.count("company")) {
        const std::string company = Need(a, "company");
        if (!in.CompanyExists(company)) throw EServerError("Unknown company " + company);
        auto elements = SplitString(Need(a, "power"), ',');
        if (elements.size() > 6) throw UsageError("--power has at most six comma-separated elements");
        in.SetPower({u.id, company, Opt(a, "program", std::string(20, '*')), elements, Opt(a, "extra-power"), 40});
    }
    out << (existed ? "Updated user " : "Added user ") << u.id
        << (existed ? "\n" : " (no password yet: run set-password)\n");
    return kExitOk;
}

// The user's existence is checked before the password is read, so an unknown user fails without a
// prompt.
int SetPassword(const Args& a, std::istream& in, std::ostream& out, std::ostream& err) {
    const std::string user = Need(a, "user");
    auto db = OpenExisting(a);
    if (!Installation(*db).UserExists(user)) throw EServerError("Unknown user " + user);
    AuthService(*db).SetPassword(user, ReadPassword(in, err));
    out << "Password of " << user << " set\n";
    return kExitOk;
}

// Reads only the built-in catalogues and needs no database.
int ChecksList(std::ostream& out) {
    out << "Checks (CheckValue / QueryData):\n";
    for (const auto& c : CheckCatalogue())
        out << "  " << c.table << " " << c.number << "  keys: " << c.keys << "\n      answer: " << c.values << "\n";
    out << "Look-ups (F2GetData):\n";
    for (const auto& l : LookupCatalogue()) {
        out << "  " << l.table << " " << l.kind << "  columns:";
        for (const auto& t : l.englishTitles) out << " " << t << ";";
        out << "\n";
    }
    return kExitOk;
}

// The words are checks, run, NAME, NUMBER and then the keys; the check must be in the catalogue
// before any database is opened. The session opens as --user (default admin) in the required
// company, and the keys are passed as an array of strings. Values are numbered from 1 whatever the
// array's lower bound, so bounds 0..2 print value 1 to value 3.
int ChecksRun(const Args& a, std::ostream& out) {
    if (a.words.size() < 4) throw UsageError("checks run needs a check name and number");
    const std::string table = a.words[2], number = a.words[3];
    if (!FindCheck(table, number)) throw UsageError("unknown check " + table + " " + number + " (see checks list)");
    auto db = OpenExisting(a);
    ServerSession session = ServerSession::Open(*db, Opt(a, "user", "admin"), Need(a, "company"));
    db->SetCodePage(kUtf8CodePage);  // the tool speaks UTF-8 on both sides
    session.codePage = kUtf8CodePage;
    std::vector<Variant> keys(a.words.begin() + 4, a.words.end());
    Variant values;
    if (!CheckService(session).CheckValue(table, number, "", Variant::ArrayOf(keys), values)) {
        out << "not found\n";
        return kExitFailed;
    }
    out << "found\n";
    for (int i = values.LowBound(1); i <= values.HighBound(1); ++i)
        out << "  value " << (i - values.LowBound(1) + 1) << ": " << VarToStr(values[i]) << "\n";
    return kExitOk;
}

// The store the server reads: $TV_DOCVAULT_DIR, else "docvault" in the data folder.
int PutDocument(const Args& a, std::ostream& out) {
    // Exactly two words are allowed: put-document and the file.
    if (a.words.size() != 2) throw UsageError("put-document needs the file to put");
    const fs::path file = a.words[1];
    const std::string company = Need(a, "company");
    const std::string name = Opt(a, "name", file.filename().string());
    {
        // The storage is opened only to check the company, and it closes at the end of this block,
        // before the file is read.
        auto db = OpenExisting(a);
        if (!Installation(*db).CompanyExists(company)) throw EServerError("Unknown company " + company);
    }
    std::error_code ec;
    // The error_code overload keeps a permission or path error from throwing; any such case is
    // reported as no such file.
    if (!fs::is_regular_file(file, ec)) throw EServerError("no such file " + file.string());
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // A file that could not be opened leaves in failed without reaching end of file, and is
    // reported here.
    if (!in && !in.eof()) throw EServerError("cannot read " + file.string());
    const char* env = std::getenv("TV_DOCVAULT_DIR");
    const std::string root = env && *env ? std::string(env) : (DataDir(a) / "docvault").string();
    WriteStoredDocument(root, company, name, bytes.str());
    out << "Stored " << name << " for company " << company << " (" << bytes.str().size() << " bytes) in " << root << "\n";
    return kExitOk;
}

// Maps the job's action code 0 to 3 to a word for the listing; any other code shows as "?".
const char* ActionName(const std::string& code) {
    return code == "0" ? "approve" : code == "1" ? "cancel approval" : code == "2" ? "void" : code == "3" ? "cancel void" : "?";
}

// Opens a session in the company (default user admin) and lists the jobs queued for it. Status "1"
// shows as being signed and any other status as queued. When picture sizes are set, the page count
// is the number of ";"-separated parts, so "1200;3400" gives pages 2.
int EsignList(const Args& a, std::ostream& out) {
    const std::string company = Need(a, "company");
    auto db = OpenExisting(a);
    ServerSession session = ServerSession::Open(*db, Opt(a, "user", "admin"), company);
    const auto jobs = SignQueue::Queued(*db, session.company);
    if (jobs.empty()) {
        out << "No e-sign jobs waiting in company " << company << "\n";
        return kExitOk;
    }
    for (const SignJobRow& j : jobs)
        out << j.program << "  " << j.documentKey << "  " << ActionName(j.action) << "  "
            << (j.status == "1" ? "being signed" : "queued") << "  sent by " << j.sender << " at " << j.queuedAt
            << (j.pictureSizes.empty() ? std::string()
                                       : "  pages " + std::to_string(SplitString(j.pictureSizes, ';').size()) +
                                             " (bytes " + j.pictureSizes + ")")
            << "\n";
    return kExitOk;
}

// The words are esign, approve or return, and the document key. return needs an opinion, and
// approve with --pass passes the job on instead of approving it. The block below only confirms
// that an installation exists and closes it again; the workflow is then given a factory that opens
// storage the same way.
int EsignAnswer(const Args& a, std::ostream& out, std::ostream& err) {
    if (a.words.size() != 3) throw UsageError("esign " + a.words[1] + " needs the document key");
    SignAnswer answer;
    answer.company = Need(a, "company");
    answer.signer = Need(a, "user");
    answer.program = Opt(a, "program", "RVMI32");
    answer.documentKey = a.words[2];
    answer.opinion = Opt(a, "opinion");
    if (a.words[1] == "return") {
        if (answer.opinion.empty()) throw UsageError("esign return needs --opinion");
        answer.verdict = SignVerdict::Return;
    } else {
        answer.verdict = a.flags.count("pass") ? SignVerdict::Pass : SignVerdict::Approve;
    }
    {
        auto db = OpenExisting(a);  // an installation must be there
    }
    const SignAnswerResult r = SignWorkflow::Answer([&a] { return OpenExisting(a); }, answer);
    // A refusal is reported with the workflow's reason as a failed run, not as a usage error.
    if (!r.applied) {
        err << "tarvo-admin: refused: " << r.reason << "\n";
        return kExitFailed;
    }
    out << answer.program << " " << answer.documentKey << ": e-sign status " << r.signStatus << "\n";
    return kExitOk;
}

}  // namespace

// help wins over any command, even when other words follow. noMoreWords(n) rejects extra words for
// commands with a fixed shape, while checks run, put-document and the esign answers check their
// own word counts. The comma operator in each return runs that check before the command. An
// unknown first word, or a known one with an unknown second word, ends in the unknown-command
// error naming up to two words.
int RunAdminTool(const std::vector<std::string>& argv, std::istream& in, std::ostream& out, std::ostream& err) {
    try {
        const Args a = Parse(argv);
        if (a.flags.count("help") || (!a.words.empty() && a.words[0] == "help")) {
            out << kUsage;
            return kExitOk;
        }
        if (a.words.empty()) throw UsageError("no command given");
        const std::string& cmd = a.words[0];
        auto noMoreWords = [&](std::size_t n) {
            if (a.words.size() > n) throw UsageError("unexpected argument '" + a.words[n] + "'");
        };
        if (cmd == "init") return noMoreWords(1), Init(a, out);
        if (cmd == "upgrade") return noMoreWords(1), Upgrade(a, out);
        if (cmd == "add-company") return noMoreWords(1), AddCompany(a, out);
        if (cmd == "add-user") return noMoreWords(1), AddUser(a, out);
        if (cmd == "set-password") return noMoreWords(1), SetPassword(a, in, out, err);
        if (cmd == "checks" && a.words.size() >= 2 && a.words[1] == "list") return noMoreWords(2), ChecksList(out);
        if (cmd == "checks" && a.words.size() >= 2 && a.words[1] == "run") return ChecksRun(a, out);
        if (cmd == "put-document") return PutDocument(a, out);
        if (cmd == "esign" && a.words.size() >= 2 && a.words[1] == "list") return noMoreWords(2), EsignList(a, out);
        if (cmd == "esign" && a.words.size() >= 2 && (a.words[1] == "approve" || a.words[1] == "return"))
            return EsignAnswer(a, out, err);
        // schema dictionary takes exactly two words and opens no database.
        if (cmd == "schema" && a.words.size() == 2 && a.words[1] == "dictionary") return out << DataDictionaryMarkdown(), kExitOk;
        throw UsageError("unknown command '" + cmd + (a.words.size() > 1 ? " " + a.words[1] : "") + "'");
    } catch (const UsageError& e) {
        err << "tarvo-admin: " << e.what() << "\n" << kUsageLine << "Run tarvo-admin --help for the commands.\n";
        return kExitUsage;
    } catch (const std::exception& e) {
        err << "tarvo-admin: " << e.what() << "\n";
        return kExitFailed;
    }
}

}  // namespace tv
