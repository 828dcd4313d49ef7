/*
 * Checks password hashing and the authentication service built on it. HashPassword produces a
 * self-describing salted string that VerifyPassword parses back. AuthService stores such hashes
 * for demo users, checks them at login and opens a ServerSession for a company. ServerValues turns
 * a session's power records into NAME=VALUE text. The fixture tests run once for each storage
 * backend from test::StorageBackends, reaching the demo data through db and session.
 */
#include <gtest/gtest.h>

#include "DemoFixture.h"
#include "services/AuthService.h"
#include "platform/text/Strings.h"

#include <map>

namespace tv {
namespace {

using test::DemoTest;

TEST(PasswordHash, SaltedSlowAndVerifiable) {
    // Two hashes of the same password with the same iteration count must differ, and each starts
    // with the scheme name and the iteration count, so a stored hash carries everything
    // VerifyPassword needs.
    const std::string a = HashPassword("correct horse", 1000), b = HashPassword("correct horse", 1000);
    EXPECT_NE(a, b);  // a fresh salt each time
    EXPECT_EQ(a.rfind("pbkdf2-sha256$1000$", 0), 0u);
    EXPECT_EQ(a.find("correct"), std::string::npos);
    EXPECT_TRUE(VerifyPassword("correct horse", a));
    EXPECT_FALSE(VerifyPassword("correct horsE", a));
    EXPECT_FALSE(VerifyPassword("", a));
    std::string tampered = a;
    // Flipping the last character between '0' and '1' always changes it, even when it already was
    // '0', so the stored digest no longer matches.
    tampered.back() = tampered.back() == '0' ? '1' : '0';
    EXPECT_FALSE(VerifyPassword("correct horse", tampered));
    // Malformed or foreign strings must yield false rather than an exception, which would fail the
    // test. These include an empty or plain text, an iteration count of 1, an unknown scheme and a
    // salt of "zz".
    for (const char* bad : {"", "plain", "pbkdf2-sha256$1$00$00", "md5$1000$00$00", "pbkdf2-sha256$1000$zz$00"})
        EXPECT_FALSE(VerifyPassword("x", bad)) << bad;
    // The one-argument HashPassword uses kPasswordIterations, which must stay at 100000 or more.
    EXPECT_GE(kPasswordIterations, 100000);
    EXPECT_EQ(HashPassword("x").rfind("pbkdf2-sha256$" + std::to_string(kPasswordIterations) + "$", 0), 0u);
}

class AuthServiceTest : public DemoTest {};

TEST_P(AuthServiceTest, LoginNeedsAStoredPasswordThatMatches) {
    AuthService auth(*db);
    EXPECT_FALSE(auth.Login("admin", ""));  // demo users start without a password
    // SetPassword refuses a five-character password and an unknown user by throwing EServerError.
    EXPECT_THROW(auth.SetPassword("admin", "short"), EServerError);
    EXPECT_THROW(auth.SetPassword("nobody", "long enough"), EServerError);
    auth.SetPassword("admin", "s3cret-pass");
    EXPECT_TRUE(auth.Login("admin", "s3cret-pass"));
    EXPECT_FALSE(auth.Login("admin", "s3cret-pasS"));
    EXPECT_FALSE(auth.Login("nobody", "s3cret-pass"));
    // The stored column MA005 must not contain the plain password text.
    EXPECT_EQ(db->Query("SELECT COUNT(*) FROM KLBMA WHERE MA005 LIKE '%s3cret%'").rows[0][0].AsInteger(), 0);
    // Setting MA007 to 'N' for the user makes Login fail and OpenSession throw, even with the
    // right password.
    db->Exec("UPDATE KLBMA SET MA007 = 'N' WHERE MA001 = 'admin'");
    EXPECT_FALSE(auth.Login("admin", "s3cret-pass"));
    EXPECT_THROW(auth.OpenSession("admin", "s3cret-pass", "DEMO"), EServerError);
}

TEST_P(AuthServiceTest, SessionsOpenTheCompanysDatabase) {
    AuthService auth(*db);
    auth.SetPassword("clerk", "clerk-pass-1");
    EXPECT_THROW(auth.OpenSession("clerk", "wrong-pass-1", "DEMO"), EServerError);
    // OpenSession checks the password first; ServerSession::Open takes no password and throws for
    // the company NOPE.
    ServerSession s = auth.OpenSession("clerk", "clerk-pass-1", "DEMO");
    EXPECT_EQ(s.database, "DEMO");
    EXPECT_EQ(s.codePage, 936);
    EXPECT_FALSE(s.mayRunBatches);
    EXPECT_THROW(ServerSession::Open(*db, "clerk", "NOPE"), EServerError);
}

// Parses NAME=VALUE lines into a map. CRLF becomes LF first, so values keep no trailing carriage
// return. Lines without '=' are skipped. The split is at the first '=', so "a=b=c" gives a ->
// "b=c", and a repeated name keeps its last value.
std::map<std::string, std::string> Values(const std::string& text) {
    std::map<std::string, std::string> m;
    for (auto& line : SplitString(StringReplaceAll(text, "\r\n", "\n"), '\n'))
        if (auto eq = line.find('='); eq != std::string::npos) m[line.substr(0, eq)] = line.substr(eq + 1);
    return m;
}

TEST_P(AuthServiceTest, PowerRecordsGiveTheServerValuesTheFormsRead) {
    // Admin's record for RVMI32 gives full rights and a record limit of 40.
    auto admin = Values(AuthService::ServerValues(session, "RVMI32"));
    EXPECT_EQ(admin["USER_GROUP"], "ADMIN");
    EXPECT_EQ(admin["POWER_DATA"], "A,Y,Y,YYYYYYYYYYYY,YYYYYYY,YYYYYYY");
    EXPECT_EQ(admin["MAX_RECORD"], "40");
    EXPECT_EQ(admin["BaseLimited"], "N");

    auto manager = Values(AuthService::ServerValues(ServerSession::Open(*db, "manager", "DEMO"), "RVMI32"));
    EXPECT_EQ(manager["POWER_DATA"], "A,Y,n,XYYYYNRRYNNN,YYNNNNN,NNNNNNN");
    EXPECT_EQ(manager["BaseLimited"], "Y");  // rights per record
    EXPECT_EQ(manager["GROUP_LIST"], "'MGR','CLERK'");

    auto clerk = Values(AuthService::ServerValues(ServerSession::Open(*db, "clerk", "DEMO"), "RVMI32"));
    EXPECT_EQ(clerk["EX_POWER"], "btnPrint=N");

    // A record for the program itself wins over the one for every program.
    Installation(*db).SetPower({"clerk", "DEMO", "RVMI32", {"A", "N", "N", "NNNNNNNNNNNN", "NNNNNNN", "NNNNNNN"}, "", 10});
    clerk = Values(AuthService::ServerValues(ServerSession::Open(*db, "clerk", "DEMO"), "RVMI32"));
    EXPECT_EQ(clerk["POWER_DATA"], "A,N,N,NNNNNNNNNNNN,NNNNNNN,NNNNNNN");
    EXPECT_EQ(clerk["MAX_RECORD"], "10");

    // No power record: an empty POWER_DATA, which the forms answer with minimal rights.
    Installation(*db).AddUser({"newbie", "新人", "CLERK", false, ""});
    auto none = Values(AuthService::ServerValues(ServerSession::Open(*db, "newbie", "DEMO"), "RVMI32"));
    EXPECT_EQ(none["POWER_DATA"], "");
}

// Each TEST_P in this suite runs once per backend, named by test::BackendName.
INSTANTIATE_TEST_SUITE_P(Backends, AuthServiceTest, ::testing::ValuesIn(test::StorageBackends()), test::BackendName);

}  // namespace
}  // namespace tv
