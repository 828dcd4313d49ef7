#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "StorageBackends.h"
#include "admin/AdminTool.h"
#include "services/AuthService.h"
#include "services/ServerSession.h"
#include "platform/text/Strings.h"

namespace tv {
namespace {

struct ToolRun {
    int code;
    std::string out, err;
};

ToolRun Admin(std::vector<std::string> args, const std::string& input = {}) {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int code = RunAdminTool(args, in, out, err);
    return {code, out.str(), err.str()};
}

class AdminToolTest : public ::testing::Test {
protected:
    std::vector<std::string> With(std::vector<std::string> args) {
        args.push_back("--data-dir");
        args.push_back(dir.path().string());
        return args;
    }
    test::TempDir dir;
};

TEST_F(AdminToolTest, BadInputGetsAClearMessageAndANonzeroExit) {
    ASSERT_EQ(Admin(With({"init"})).code, kExitOk);
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* says;
    } cases[] = {
        {{}, kExitUsage, ""},
        {{"frobnicate"}, kExitUsage, "unknown command 'frobnicate'"},
        {{"init", "--colour"}, kExitUsage, "unknown option --colour"},
        {{"add-company", "--id"}, kExitUsage, "--id needs a value"},
        {{"add-company", "--name", "x", "--database", "X"}, kExitUsage, "--id is required"},
        {With({"add-company", "--id", "A", "--name", "x", "--database", "../etc"}), kExitFailed, "Invalid database name"},
        {With({"add-company", "--id", "A", "--name", "x", "--database", "A", "--date-style", "7"}), kExitFailed, "date style"},
        {With({"add-company", "--id", "A", "--name", "x", "--database", "A", "--code-page", "1252"}), kExitUsage, "--code-page"},
        {With({"add-user", "--id", "a b", "--name", "x"}), kExitFailed, "no blanks"},
        {With({"add-user", "--id", "u1", "--name", "x", "--company", "NOPE", "--power", "A"}), kExitFailed, "Unknown company NOPE"},
        {With({"set-password", "--user", "ghost"}), kExitFailed, "Unknown user ghost"},
        {With({"set-password", "--user", "admin", "--password", "hunter22"}), kExitUsage, "never taken from the command line"},
        {With({"checks", "run", "EQTMJ", "99", "X", "--company", "DEMO"}), kExitUsage, "unknown check EQTMJ 99"},
        {{"add-user", "--id", "x", "--name", "y", "--data-dir", (dir.path() / "none").string()}, kExitFailed, "No installation"},
        {With({"esign", "list"}), kExitUsage, "--company is required"},
        {With({"esign", "approve", "--company", "DEMO", "--user", "admin"}), kExitUsage, "needs the document key"},
        {With({"esign", "return", "R503||1", "--company", "DEMO", "--user", "admin"}), kExitUsage, "needs --opinion"},
        {With({"esign", "approve", "R503||1", "--company", "DEMO"}), kExitUsage, "--user is required"},
        {With({"esign", "approve", "R503||1", "--company", "DEMO", "--user", "admin"}), kExitFailed, "refused"},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        ToolRun r = Admin(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    ToolRun help = Admin({"--help"});
    EXPECT_EQ(help.code, kExitOk);
    EXPECT_NE(help.out.find("set-password"), std::string::npos);
}

// A password inside --postgres would show in the process list to every local user: each way
// libpq reads one (keyword, URI user info, URI parameter, percent-encoded) is refused before
// anything connects, with the way to pass it instead; a mere word "password" elsewhere is not.
TEST_F(AdminToolTest, PasswordsInConnectionStringsAreRefused) {
    const char* withPassword[] = {
        "host=/nonexistent password=secret",
        "password=secret",
        "host=/nonexistent dbname=x password = 'two words'",
        "postgresql://someone:secret@%2Fnonexistent/db",
        "postgres://someone:secret@localhost:1/db",
        "postgresql://someone:%73ecret@localhost:1/db",
        "postgresql://localhost:1/db?password=secret",
        "postgresql:///db?host=/nonexistent&user=u&password=secret",
    };
    for (const char* conn : withPassword)
        for (const char* cmd : {"init", "add-company"}) {
            SCOPED_TRACE(std::string(cmd) + " " + conn);
            ToolRun r = Admin({cmd, "--postgres", conn});
            EXPECT_EQ(r.code, kExitUsage);
            EXPECT_NE(r.err.find("PGPASSWORD"), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find("secret"), std::string::npos) << r.err;
        }
    ToolRun inlineForm = Admin({"init", "--postgres=postgresql://u:secret@localhost:1/db"});
    EXPECT_EQ(inlineForm.code, kExitUsage);
    // No password: the tool goes on and fails only at connecting.
    for (const char* conn : {"host=/nonexistent dbname=password_store", "postgresql://password@%2Fnonexistent/db",
                             "postgresql://someone:@%2Fnonexistent/db"}) {
        SCOPED_TRACE(conn);
        ToolRun r = Admin({"init", "--postgres", conn});
        EXPECT_EQ(r.code, kExitFailed) << r.err;
        EXPECT_EQ(r.err.find("PGPASSWORD"), std::string::npos) << r.err;
    }
}

TEST_F(AdminToolTest, CompaniesUsersAndPasswordsFromTheCommandLine) {
    ASSERT_EQ(Admin(With({"init"})).code, kExitOk);
    ToolRun c = Admin(With({"add-company", "--id", "ACME", "--name", "艾克米", "--database", "ACME_DB", "--date-style", "4",
                        "--separator", "-"}));
    ASSERT_EQ(c.code, kExitOk) << c.err;
    ToolRun u = Admin(With({"add-user", "--id", "amy", "--name", "艾米", "--group", "G1", "--company", "ACME", "--power",
                        "A,Y,N,NYYNNNNNYNNN,NNNNNNN,NNNNNNN"}));
    ASSERT_EQ(u.code, kExitOk) << u.err;
    EXPECT_EQ(Admin(With({"set-password", "--user", "amy"}), "short\n").code, kExitFailed);
    ToolRun p = Admin(With({"set-password", "--user", "amy"}), "amy-secret-1\n");
    ASSERT_EQ(p.code, kExitOk) << p.err;
    EXPECT_EQ(p.out.find("amy-secret-1"), std::string::npos);

    auto db = SqliteStorage::Open(dir.path());
    AuthService auth(*db);
    EXPECT_TRUE(auth.Login("amy", "amy-secret-1"));
    ServerSession s = auth.OpenSession("amy", "amy-secret-1", "ACME");
    EXPECT_EQ(s.database, "ACME_DB");
    EXPECT_NE(AuthService::ServerValues(s, "RVMI32").find("POWER_DATA=A,Y,N,NYYNNNNNYNNN"), std::string::npos);
}

// An installation made by an older release: messages, a company table and a demo program it
// lacks are added, what an administrator edited stays, a company whose database is gone is
// reported and skipped, and a second run finds nothing to do.
TEST_F(AdminToolTest, UpgradeAddsWhatAnOlderInstallationLacksAndKeepsWhatWasEdited) {
    ASSERT_EQ(Admin(With({"init", "--demo"})).code, kExitOk);
    {
        auto db = SqliteStorage::Open(dir.path());
        db->SetCodePage(kUtf8CodePage);
        db->Exec("DELETE FROM KLBMG WHERE MG001 IN ('200951', '200952')");
        db->Exec("UPDATE KLBMG SET MG003 = 'Edited here' WHERE MG001 = '200399'");
        db->Exec("DELETE FROM ADMMB WHERE MB001 = 'EQTR12'");
        db->Exec("UPDATE ADMMB SET MB011 = 'Our own name' WHERE MB001 = 'RVMI32'");
        db->OpenCompany("DEMO");
        db->Exec("DROP TABLE $$EFJOBLOG");
    }
    ToolRun up = Admin(With({"upgrade"}));
    ASSERT_EQ(up.code, kExitOk) << up.err;
    for (const char* said : {"Added table EFJOBLOG to company DEMO", "Added 2 catalogue messages", "Added 1 demo programs"})
        EXPECT_NE(up.out.find(said), std::string::npos) << said << " in:\n" << up.out;

    auto db = SqliteStorage::Open(dir.path());
    db->SetCodePage(kUtf8CodePage);
    auto one = [&](const std::string& sql) {
        const SqlRows r = db->Query(sql);
        return r.empty() ? std::string("(none)") : r.rows[0][0].AsString();
    };
    EXPECT_NE(one("SELECT MG003 FROM KLBMG WHERE MG001 = '200952'"), "(none)");
    EXPECT_EQ(one("SELECT MG003 FROM KLBMG WHERE MG001 = '200399'"), "Edited here");
    EXPECT_EQ(one("SELECT MB011 FROM ADMMB WHERE MB001 = 'EQTR12'"), "Equipment Meter History");
    EXPECT_EQ(one("SELECT MB011 FROM ADMMB WHERE MB001 = 'RVMI32'"), "Our own name");
    db->OpenCompany("DEMO");
    EXPECT_EQ(one("SELECT COUNT(*) FROM $$EFJOBLOG"), "0");

    ToolRun again = Admin(With({"upgrade"}));
    EXPECT_EQ(again.out, "The installation is up to date\n");

    ASSERT_EQ(Admin(With({"add-company", "--id", "GONE", "--name", "g", "--database", "GONE_DB"})).code, kExitOk);
    std::filesystem::remove(dir.path() / "GONE_DB.db");
    ToolRun skipped = Admin(With({"upgrade"}));
    EXPECT_EQ(skipped.code, kExitOk);
    EXPECT_NE(skipped.out.find("Company GONE skipped"), std::string::npos) << skipped.out;
}

// From nothing to a working demo installation in one command of the real binary.
TEST(AdminToolBinary, InitDemoCreatesAWorkingInstallation) {
    test::TempDir dir;
    const std::string cmd = std::string(TV_ADMIN_BIN) + " init --demo --data-dir '" + (dir.path() / "inst").string() + "' 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe)) out += buf;
    ASSERT_EQ(pclose(pipe), 0) << out;
    // The passwords are printed once; each one logs its user in.
    std::map<std::string, std::string> passwords;
    for (auto& line : SplitString(out, '\n')) {
        auto parts = SplitString(Trim(line), ' ');
        if (parts.size() == 3 && parts[1].empty()) passwords[parts[0]] = parts[2];
    }
    ASSERT_EQ(passwords.size(), 4u) << out;
    auto db = SqliteStorage::Open(dir.path() / "inst");
    AuthService auth(*db);
    ServerSession s = auth.OpenSession("admin", passwords["admin"], "DEMO");
    EXPECT_EQ(db->Query("SELECT COUNT(*) FROM $$EQTMJ").rows[0][0].AsInteger(), 6);
    EXPECT_TRUE(auth.Login("viewer", passwords["viewer"]));

    const std::string check = std::string(TV_ADMIN_BIN) + " checks run EQTMJ 02 EQ-001 --company DEMO --data-dir '" +
                              (dir.path() / "inst").string() + "'";
    pipe = popen(check.c_str(), "r");
    out.clear();
    while (std::fgets(buf, sizeof buf, pipe)) out += buf;
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_NE(out.find("value 16: 20240110080000000"), std::string::npos) << out;
}

// The binary's output and exit status; the command's standard error is folded in.
ToolRun RunBinary(const std::string& args) {
    FILE* pipe = popen((std::string(TV_ADMIN_BIN) + " " + args + " 2>&1").c_str(), "r");
    if (!pipe) return {-1, {}, {}};
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe)) out += buf;
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, {}};
}

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The document store the server checks item documents out of, filled by the real binary: a
// file goes in under its own name or the one given, a second put replaces it whole, and a
// name that could leave the company's folder or an unknown company is refused with nothing
// written.
TEST(AdminToolBinary, PutDocumentFillsTheStoreWithPlainNamesOnly) {
    unsetenv("TV_DOCVAULT_DIR");
    test::TempDir dir;
    const std::filesystem::path inst = dir.path() / "inst", store = inst / "docvault";
    const std::string dataDir = " --data-dir '" + inst.string() + "'";
    ASSERT_EQ(RunBinary("init --demo" + dataDir).code, 0);
    const std::filesystem::path source = dir.path() / "A-100.pdf";
    std::ofstream(source, std::ios::binary) << std::string("%PDF-1.4\0binary\xff", 17);

    ToolRun r = RunBinary("put-document '" + source.string() + "' --company DEMO" + dataDir);
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(ReadAll(store / "DEMO" / "A-100.pdf"), std::string("%PDF-1.4\0binary\xff", 17));
    std::ofstream(source, std::ios::binary) << "v2";
    r = RunBinary("put-document '" + source.string() + "' --company DEMO --name manual.pdf" + dataDir);
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(ReadAll(store / "DEMO" / "manual.pdf"), "v2");

    struct Refused {
        std::string args, says;
    };
    for (const Refused& c : std::vector<Refused>{
             {"--company DEMO --name ../escape.pdf", "plain file name"},
             {"--company DEMO --name sub/inner.pdf", "plain file name"},
             {"--company DEMO --name ..", "plain file name"},
             {"--company DEMO --name 'a\\b.pdf'", "plain file name"},
             {"--company DEMO --name /etc/passwd", "plain file name"},
             {"--company NOSUCH", "Unknown company NOSUCH"},
             {"--company ../DEMO", "Unknown company"}}) {
        SCOPED_TRACE(c.args);
        r = RunBinary("put-document '" + source.string() + "' " + c.args + dataDir);
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
    // Only the two documents were written, nothing beside the store or its company folder.
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
        if (e.is_regular_file() && e.path().string().find("/inst/") == std::string::npos) files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"A-100.pdf"});
    std::vector<std::string> stored;
    for (const auto& e : std::filesystem::recursive_directory_iterator(store)) stored.push_back(e.path().lexically_relative(store).string());
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (std::vector<std::string>{"DEMO", "DEMO/A-100.pdf", "DEMO/manual.pdf"}));

    r = RunBinary("put-document --company DEMO" + dataDir);
    EXPECT_EQ(r.code, 2) << r.out;
    r = RunBinary("--help");
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("put-document FILE --company ID [--name NAME]"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tv
