// tarvo-admin against a PostgreSQL installation: the same commands as on the embedded one.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "../StorageBackends.h"
#include "platform/text/Strings.h"
#include "services/AuthService.h"

namespace tv {
namespace {

struct AdminRun {
    int status;
    std::string out;
};

// Runs TV_ADMIN_BIN through the shell with stderr merged into stdout and collects all of its
// output. The arguments are pasted in unquoted, so callers quote anything with spaces themselves,
// as the DSN below is quoted. The status is -1 when popen fails or the tool did not exit normally.
AdminRun Admin(const std::string& args) {
    const std::string cmd = std::string(TV_ADMIN_BIN) + " " + args + " 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    AdminRun r{-1, {}};
    if (!pipe) return r;
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe)) r.out += buf;
    const int st = pclose(pipe);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

TEST(AdminOnPostgres, InitUsersAndChecksWorkOnAPostgresInstallation) {
    if (!test::PgTestDsn()) GTEST_SKIP() << "TV_PG_TEST_DSN is not set";
    test::PgScratchDatabase scratch;
    const std::string pg = " --postgres '" + scratch.Dsn() + "'";
    AdminRun init = Admin("init --demo" + pg);
    ASSERT_EQ(init.status, 0) << init.out;
    std::map<std::string, std::string> passwords;
    for (auto& line : SplitString(init.out, '\n')) {
        auto parts = SplitString(Trim(line), ' ');
        // Keeps only lines whose user and password are split by two spaces, which gives an empty
        // middle field: "admin  pw" becomes {"admin", "", "pw"}. The demo init must print four
        // such lines.
        if (parts.size() == 3 && parts[1].empty()) passwords[parts[0]] = parts[2];
    }
    ASSERT_EQ(passwords.size(), 4u) << init.out;
    AdminRun user = Admin("add-user --id ops1 --name Operator --group CLERK --company DEMO --power A,Y,Y,YYYYYYYYYYYY,YYYYYYY,YYYYYYY" + pg);
    EXPECT_EQ(user.status, 0) << user.out;
    AdminRun check = Admin("checks run EQTMJ 02 EQ-001 --company DEMO" + pg);
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find("value 16: 20240110080000000"), std::string::npos) << check.out;

    auto db = PostgresStorage::Open(scratch.Dsn());
    AuthService auth(*db);
    // The admin logs in with its own printed password but not with the viewer's, so each user gets
    // a password of its own.
    EXPECT_TRUE(auth.Login("admin", passwords["admin"]));
    EXPECT_FALSE(auth.Login("admin", passwords["viewer"]));
    // The stored name is read back while this code-page scope is alive.
    CodePageScope utf8(*db, kUtf8CodePage);
    EXPECT_EQ(db->Query("SELECT MA002 FROM KLBMA WHERE MA001 = 'ops1'").rows.at(0).at(0).AsString(), "Operator");

    // A password never travels on the command line, not even inside a connection string.
    AdminRun refused = Admin("checks run EQTMJ 02 EQ-001 --company DEMO --postgres '" + scratch.Dsn() + " password=secret'");
    // Exit status 2 is the tool's refusal, and its output must not echo the password it was
    // handed.
    EXPECT_EQ(refused.status, 2) << refused.out;
    EXPECT_EQ(refused.out.find("secret"), std::string::npos);
}

}  // namespace
}  // namespace tv
