// "TxnCoordC.Class1": approving and cancelling the approval of a running-volume document with
// the equipment master, and every refusal's answer.

#include "HubFixture.h"

#include "platform/text/Strings.h"

namespace tv::test {
namespace {

class TxnCoordinatorTest : public HubBackendTest {
protected:
    struct Answer {
        bool ok = false;
        std::string code;
        Variant desc;
        std::string text;  // UTF-8
    };
    // The request as the form builds it, for the document R501-<number>, naming `user`; sent
    // with whatever logins the process holds at the time.
    static Answer Request(const std::string& action, const std::string& number, int flag, const std::string& date,
                          const Variant& user) {
        Variant txn(CreateOleObject("TxnCoordC.Class1"));
        Variant p = Variant::ArrayOf({Variant(""), Variant("N"), Variant(action), Variant("R501"), Variant(number),
                                      Variant(flag), Variant(""), Variant(date), Variant("RVMI32")});
        Variant r = Variant::ArrayOf({Variant("TXNRVMI32"), Variant("DEMO"), Variant("S"), user, Variant(""), p,
                                      Variant("936"), Variant("936"), Variant(false), Variant()});
        Answer a;
        a.ok = txn.Call("DoIt2", {r, Variant::ArrayOf({Variant("TxnCoord.TxnManager"), Variant("RVMI32")})}).AsBoolean();
        if (a.ok) {
            EXPECT_EQ(txn.Get("ReturnSeq").AsString(), "");
        } else {
            a.code = txn.Get("ErrorCode").AsString();
            a.desc = txn.Get("ResultDesc");
            a.text = U(txn.Get("ErrorDescript").AsString());
        }
        txn.Call("CloseCOM");
        return a;
    }
    // The request of `user` while the user's form is connected, as the approval command sends it.
    static Answer DoIt2(const std::string& action, const std::string& number, int flag, const std::string& date,
                        const std::string& user = "admin") {
        Variant login = Server(user);
        return Request(action, number, flag, date, Variant(user));
    }
    // The document and the equipment as stored: status, approver, approval date, FLAG, line
    // codes, and each line's equipment's cumulative volume and last cut-off.
    std::string State(const std::string& number) {
        auto db = Db();
        SqlRows h = db->Query("SELECT TK004, TK005, TK011, FLAG FROM $$EQTTK WHERE TK002 = ?", {number});
        std::string s;
        for (const auto& v : h.rows.at(0)) s += VarToStr(v) + "|";
        SqlRows l = db->Query("SELECT TL014, MJ022, MJ023 FROM $$EQTTL LEFT JOIN $$EQTMJ ON MJ002 = TL004"
                              " WHERE TL002 = ? ORDER BY TL003",
                              {number});
        for (const auto& row : l.rows)
            for (const auto& v : row) s += VarToStr(v) + "|";
        return s;
    }
};

TEST_P(TxnCoordinatorTest, ApprovalMovesTheEquipmentForwardAndCancellationMovesItBack) {
    // 20240112001: EQ-004 from its last cut-off 20240105 at 800 by 60 to 20240112.
    const std::string before = State("20240112001");
    EXPECT_EQ(before, "N||20240112|1|N|800|20240105080000000|");

    Answer a = DoIt2("DO", "20240112001", 1, "20240113");
    ASSERT_TRUE(a.ok) << a.text;
    EXPECT_EQ(State("20240112001"), "Y|admin|20240113|2|Y|860|20240112080000000|");

    // The document's counter moved: the client that read FLAG 1 must read it again.
    a = DoIt2("UNDO", "20240112001", 1, "");
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.code, "000009");

    a = DoIt2("UNDO", "20240112001", 2, "");
    ASSERT_TRUE(a.ok) << a.text;
    EXPECT_EQ(State("20240112001"), "N||20240112|3|N|800|20240105080000000|");

    // Approving again after the cancellation, with today's date when none is given.
    a = DoIt2("DO", "20240112001", 3, "");
    ASSERT_TRUE(a.ok) << a.text;
    EXPECT_EQ(State("20240112001").substr(0, 8), "Y|admin|");
}

TEST_P(TxnCoordinatorTest, EveryRefusalIsACodedAnswerAndChangesNothing) {
    struct Case {
        const char* name;
        std::function<void(Storage&)> prepare;
        std::string action, number;
        int flag;
        std::string date, user;
        std::string code;
        std::vector<std::string> args;
    } cases[] = {
        {"changed since read", {}, "DO", "20240112001", 7, "20240113", "admin", "000009", {}},
        {"approve an approved document", {}, "DO", "20240110001", 1, "20240113", "admin", "200909", {"R501-20240110001", "Y"}},
        {"cancel an unapproved document", {}, "UNDO", "20240112001", 1, "", "admin", "200910", {"R501-20240112001", "N"}},
        {"approve a void document", [](Storage& db) { db.Exec("UPDATE $$EQTTK SET TK004 = 'V' WHERE TK002 = '20240112001'"); },
         "DO", "20240112001", 1, "20240113", "admin", "200909", {"R501-20240112001", "V"}},
        {"equipment moved on by another reading",
         [](Storage& db) { db.Exec("UPDATE $$EQTMJ SET MJ023 = '20240111080000000' WHERE MJ002 = 'EQ-004'"); },
         "DO", "20240112001", 1, "20240113", "admin", "200911", {"EQ-004"}},
        {"equipment volume changed",
         [](Storage& db) { db.Exec("UPDATE $$EQTMJ SET MJ022 = 805 WHERE MJ002 = 'EQ-004'"); },
         "DO", "20240112001", 1, "20240113", "admin", "200911", {"EQ-004"}},
        {"cancel after an approved maintenance", {}, "UNDO", "20240110001", 1, "", "admin", "200912", {"EQ-001"}},
        {"cancel after a later reading",
         [](Storage& db) {
             db.Exec("DELETE FROM $$EQTTE");
             db.Exec("UPDATE $$EQTMJ SET MJ023 = '20240120080000000', MJ022 = 1300 WHERE MJ002 = 'EQ-001'");
         },
         "UNDO", "20240110001", 1, "", "admin", "200912", {"EQ-001"}},
        {"approval date before the document date", {}, "DO", "20240112001", 1, "20240111", "admin", "200913",
         {"20240111", "20240112"}},
        {"no right to approve", {}, "DO", "20240112001", 1, "20240113", "clerk", "200905", {}},
        {"no right to cancel", [](Storage& db) { db.Exec("UPDATE KLBMP SET MP007 = 'NYNYNNNNYNNN' WHERE MP001 = 'clerk'"); },
         "UNDO", "20240110001", 1, "", "clerk", "200906", {}},
        {"no such document", {}, "DO", "20249999999", 1, "20240113", "admin", "200914", {"R501-20249999999"}},
        {"unknown equipment", [](Storage& db) { db.Exec("DELETE FROM $$EQTMJ WHERE MJ002 = 'EQ-004'"); },
         "DO", "20240112001", 1, "20240113", "admin", "200916", {"EQ-004"}},
    };
    for (const Case& c : cases) {
        if (c.prepare) {
            auto db = Db();
            c.prepare(*db);
        }
        const std::string before = c.number == "20249999999" ? "" : State(c.number);
        const Answer a = DoIt2(c.action, c.number, c.flag, c.date, c.user);
        EXPECT_FALSE(a.ok) << c.name;
        EXPECT_EQ(a.code, c.code) << c.name << ": " << a.text;
        // ResultDesc is the coded message the form shows: severity, code, arguments.
        ASSERT_TRUE(a.desc.IsArray()) << c.name;
        EXPECT_EQ(a.desc[0].AsString(), "E") << c.name;
        EXPECT_EQ(a.desc[1].AsString(), c.code) << c.name;
        std::vector<std::string> args;
        for (int i = a.desc[2].LowBound(1); i <= a.desc[2].HighBound(1); ++i) args.push_back(a.desc[2][i].AsString());
        EXPECT_EQ(args, c.args) << c.name;
        EXPECT_FALSE(a.text.empty()) << c.name;
        for (const auto& arg : c.args) EXPECT_NE(a.text.find(arg), std::string::npos) << c.name << ": " << a.text;
        if (!before.empty()) {
            EXPECT_EQ(State(c.number), before) << c.name;
        }
        TearDown();
        SetUp();
    }
}

// The transaction manager acts for the user the connection logged in, never for the user a
// request names: every other name, however close to a real user, is refused and moves nothing,
// and the logged-in user's own rights decide.
TEST_P(TxnCoordinatorTest, ARequestActsOnlyForTheLoggedInUserWithThatUsersRights) {
    const Variant others[] = {Variant("admin"), Variant("manager"), Variant("ADMIN"), Variant("Admin"), Variant("admin "),
                              Variant(" admin"), Variant(std::string("admin\0", 6)), Variant("admin\t"), Variant(""),
                              Variant("nobody"), Variant(), Variant::Null(), Variant(1), Variant::ArrayOf({"admin"})};
    const std::string unapproved = State("20240112001"), approved = State("20240110001");
    {
        Variant clerk = Server("clerk");  // no right to approve or to cancel an approval
        for (const Variant& user : others) {
            const std::string name = user.IsArray() ? "<array>" : VarToStr(user);
            Answer a = Request("DO", "20240112001", 1, "20240113", user);
            EXPECT_FALSE(a.ok) << "DO as [" << name << "]";
            a = Request("UNDO", "20240110001", 1, "", user);
            EXPECT_FALSE(a.ok) << "UNDO as [" << name << "]";
            EXPECT_EQ(State("20240112001"), unapproved) << name;
            EXPECT_EQ(State("20240110001"), approved) << name;
        }
        EXPECT_EQ(Request("DO", "20240112001", 1, "20240113", Variant("clerk")).code, "200905");
        EXPECT_EQ(Request("UNDO", "20240110001", 1, "", Variant("clerk")).code, "200906");
    }
    // A login counts while its connection lasts: afterwards nobody is logged in.
    for (const char* user : {"clerk", "admin"}) {
        { Variant gone = Server(user); }
        EXPECT_FALSE(Request("DO", "20240112001", 1, "20240113", Variant(user)).ok) << user;
    }
    EXPECT_EQ(State("20240112001"), unapproved);

    // The logged-in approver approves as itself.
    Variant admin = Server("admin");
    const Answer a = Request("DO", "20240112001", 1, "20240113", Variant("admin"));
    ASSERT_TRUE(a.ok) << a.text;
    EXPECT_EQ(State("20240112001").substr(0, 8), "Y|admin|");
}

TEST_P(TxnCoordinatorTest, MalformedRequestsAndUnknownUsersAreRefusedWithAMessage) {
    Variant txn(CreateOleObject("TxnCoordC.Class1"));
    const Variant pair = Variant::ArrayOf({Variant("TxnCoord.TxnManager"), Variant("RVMI32")});
    EXPECT_FALSE(txn.Call("DoIt2", {Variant("DO"), pair}).AsBoolean());
    EXPECT_EQ(txn.Get("ErrorCode").AsString(), "000032");
    EXPECT_FALSE(txn.Get("ErrorDescript").AsString().empty());

    Variant p = Variant::ArrayOf({Variant(""), Variant("N"), Variant("DO"), Variant("R501"), Variant("20240112001"),
                                  Variant(1), Variant(""), Variant("20240113"), Variant("RVMI32")});
    Variant r = Variant::ArrayOf({Variant("TXNRVMI32"), Variant("DEMO"), Variant("S"), Variant("nobody"), Variant(""), p,
                                  Variant("936"), Variant("936"), Variant(false)});
    EXPECT_FALSE(txn.Call("DoIt2", {r, pair}).AsBoolean());
    EXPECT_EQ(State("20240112001").substr(0, 2), "N|");
}

INSTANTIATE_TEST_SUITE_P(Backends, TxnCoordinatorTest, HubBackends(), BackendName);

}  // namespace
}  // namespace tv::test
