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

// A one-line document R501-<number> of `equipment`, unapproved, as a client would have saved it.
struct MeterLine {
    std::string number, date, equipment, before, after;
    double volume, start, end;
    std::string change;  // TL028
    double oldFinal = 0, newStart = 0;
};

void PutMeterLine(Storage& db, const MeterLine& l) {
    db.Exec("INSERT INTO $$EQTTK (TK001, TK002, TK003, TK004, TK011, FLAG, CREATOR, USR_GROUP) VALUES"
            " ('R501', ?, ?, 'N', ?, 1, 'admin', 'ADMIN')",
            {l.number, l.date, l.date});
    db.Exec("INSERT INTO $$EQTTL (TL001, TL002, TL003, TL004, TL006, TL007, TL008, TL009, TL010, TL011, TL014, TL028,"
            " TL029, TL030, FLAG, CREATOR) VALUES ('R501', ?, '0001', ?, ?, ?, ?, ?, ?, 'HR', 'N', ?, ?, ?, 1, 'admin')",
            {l.number, l.equipment, l.before, l.after, l.volume, l.start, l.end, l.change, l.oldFinal, l.newStart});
}

// Rollover and replacement: approving moves the master to the line's end reading, cancelling puts
// back exactly what was there, on a meter with history and on one read for the first time.
TEST_P(TxnCoordinatorTest, MeterRolloverAndReplacementMoveTheMasterAndCancellationRestoresIt) {
    struct Case {
        const char* name;
        std::string masterSetUp;  // run before the line is written
        MeterLine line;
        std::string masterAfterApproval;
    } cases[] = {
        {"rollover of a five-digit meter", "UPDATE $$EQTMJ SET MJ024 = 1000 WHERE MJ002 = 'EQ-004'",
         {"20240112101", "20240112", "EQ-004", "20240105080000000", "20240112080000000", 260, 800, 60, "1"},
         "60|20240112080000000"},
        {"rollover on the first reading of an equipment",
         "UPDATE $$EQTMJ SET MJ024 = 1000, MJ022 = 990, MJ023 = '' WHERE MJ002 = 'EQ-003'",
         {"20240112102", "20240112", "EQ-003", "", "20240112080000000", 25, 990, 15, "1"}, "15|20240112080000000"},
        {"replacement: 30 on the old meter, 30 on the new one", "",
         {"20240112103", "20240112", "EQ-004", "20240105080000000", "20240112080000000", 60, 800, 35, "2", 830, 5},
         "35|20240112080000000"},
    };
    for (const Case& c : cases) {
        std::string masterBefore;
        {
            auto db = Db();
            db->Exec("DELETE FROM $$EQTTL WHERE TL002 = '20240112001'");  // the demo's open reading of EQ-004
            if (!c.masterSetUp.empty()) db->Exec(c.masterSetUp);
            PutMeterLine(*db, c.line);
            masterBefore = One(*db, "SELECT MJ022 FROM $$EQTMJ WHERE MJ002 = ?", {c.line.equipment}) + "|" +
                           One(*db, "SELECT MJ023 FROM $$EQTMJ WHERE MJ002 = ?", {c.line.equipment});
        }
        auto master = [&] {
            auto db = Db();
            return One(*db, "SELECT MJ022 FROM $$EQTMJ WHERE MJ002 = ?", {c.line.equipment}) + "|" +
                   One(*db, "SELECT MJ023 FROM $$EQTMJ WHERE MJ002 = ?", {c.line.equipment});
        };
        Answer a = DoIt2("DO", c.line.number, 1, c.line.date);
        ASSERT_TRUE(a.ok) << c.name << ": " << a.text;
        EXPECT_EQ(master(), c.masterAfterApproval) << c.name;
        a = DoIt2("UNDO", c.line.number, 2, "");
        ASSERT_TRUE(a.ok) << c.name << ": " << a.text;
        EXPECT_EQ(master(), masterBefore) << c.name;
        // And once more: the restored master takes the same approval again.
        a = DoIt2("DO", c.line.number, 3, c.line.date);
        ASSERT_TRUE(a.ok) << c.name << ": " << a.text;
        EXPECT_EQ(master(), c.masterAfterApproval) << c.name;
        TearDown();
        SetUp();
    }
}

TEST_P(TxnCoordinatorTest, AMeterChangeThatDoesNotFitItsReadingsIsRefusedAndChangesNothing) {
    struct Case {
        const char* name;
        std::string range;
        MeterLine line;
    } cases[] = {
        {"rollover without a meter range", "0",
         {"20240112111", "20240112", "EQ-004", "20240105080000000", "20240112080000000", 260, 800, 60, "1"}},
        {"rollover whose volume does not pass the range", "1000",
         {"20240112112", "20240112", "EQ-004", "20240105080000000", "20240112080000000", 100, 800, -100, "1"}},
        {"rollover whose line holds another end", "1000",
         {"20240112113", "20240112", "EQ-004", "20240105080000000", "20240112080000000", 260, 800, 1060, "1"}},
        {"replacement whose volume is less than the old meter's part", "0",
         {"20240112114", "20240112", "EQ-004", "20240105080000000", "20240112080000000", 20, 800, 5, "2", 830, 5}},
        {"replacement whose old final reading is below the start", "0",
         {"20240112115", "20240112", "EQ-004", "20240105080000000", "20240112080000000", 60, 800, 65, "2", 790, 5}},
    };
    for (const Case& c : cases) {
        {
            auto db = Db();
            db->Exec("DELETE FROM $$EQTTL WHERE TL002 = '20240112001'");
            db->Exec("UPDATE $$EQTMJ SET MJ024 = " + c.range + " WHERE MJ002 = 'EQ-004'");
            PutMeterLine(*db, c.line);
        }
        const std::string before = State(c.line.number);
        const Answer a = DoIt2("DO", c.line.number, 1, c.line.date);
        EXPECT_FALSE(a.ok) << c.name;
        EXPECT_EQ(a.code, "200952") << c.name << ": " << a.text;
        EXPECT_NE(a.text.find("EQ-004"), std::string::npos) << c.name << ": " << a.text;
        EXPECT_EQ(State(c.line.number), before) << c.name;
        TearDown();
        SetUp();
    }
}

// A reading dated before approved readings of its equipment waits until they are unapproved;
// the refusal names every one of them, and the document goes through once they are.
TEST_P(TxnCoordinatorTest, ABackDatedDocumentIsRefusedNamingTheLaterApprovedDocuments) {
    {
        auto db = Db();
        db->Exec("DELETE FROM $$EQTTE");  // the demo's maintenance would hold the later approval
        // A second approved reading of EQ-001 after the demo's 20240110001.
        PutMeterLine(*db, {"20240115001", "20240115", "EQ-001", "20240110080000000", "20240115080000000", 40, 1200, 1240, ""});
        db->Exec("UPDATE $$EQTTK SET TK004 = 'Y' WHERE TK002 = '20240115001'");
        db->Exec("UPDATE $$EQTTL SET TL014 = 'Y' WHERE TL002 = '20240115001'");
        db->Exec("UPDATE $$EQTMJ SET MJ022 = 1240, MJ023 = '20240115080000000' WHERE MJ002 = 'EQ-001'");
        // The back-dated reading, entered from the master as it stood.
        PutMeterLine(*db, {"20240108001", "20240108", "EQ-001", "20240115080000000", "20240116080000000", 8, 1240, 1248, ""});
        // Same-day readings are not back-dated: a document of the 15th is not held by the 15th.
        PutMeterLine(*db, {"20240115002", "20240115", "EQ-006", "20240110080000000", "20240115080000000", 30, 90, 120, ""});
    }
    Answer a = DoIt2("DO", "20240108001", 1, "20240108");
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.code, "200951") << a.text;
    ASSERT_TRUE(a.desc.IsArray());
    EXPECT_EQ(a.desc[2][0].AsString(), "EQ-001");
    EXPECT_EQ(a.desc[2][1].AsString(), "R501-20240110001, R501-20240115001");
    EXPECT_NE(a.text.find("R501-20240115001"), std::string::npos) << a.text;
    EXPECT_EQ(State("20240108001").substr(0, 2), "N|");

    ASSERT_TRUE(DoIt2("DO", "20240115002", 1, "20240115").ok);

    // Unapproving the later one is not enough: the earlier one still follows the date.
    ASSERT_TRUE(DoIt2("UNDO", "20240115001", 1, "").ok);
    a = DoIt2("DO", "20240108001", 1, "20240108");
    EXPECT_EQ(a.code, "200951");
    EXPECT_EQ(a.desc[2][1].AsString(), "R501-20240110001");
    ASSERT_TRUE(DoIt2("UNDO", "20240110001", 1, "").ok);
    // Now the line must start where the master stands again, as any line must.
    a = DoIt2("DO", "20240108001", 1, "20240108");
    EXPECT_EQ(a.code, "200911") << a.text;
    {
        auto db = Db();
        db->Exec("UPDATE $$EQTTL SET TL006 = '20240102080000000', TL009 = 1136, TL010 = 1144,"
                 " TL007 = '20240108080000000' WHERE TL002 = '20240108001'");
    }
    a = DoIt2("DO", "20240108001", 1, "20240108");
    ASSERT_TRUE(a.ok) << a.text;
    EXPECT_EQ(State("20240108001"), "Y|admin|20240108|2|Y|1144|20240108080000000|");
}

// A database made before the meter columns existed: the first session adds them with their
// defaults, its old documents read and approve as before.
TEST_P(TxnCoordinatorTest, AnOlderDatabaseGainsTheMeterColumnsWhenASessionOpensIt) {
    {
        auto db = Db();
        for (const char* col : {"TL028", "TL029", "TL030"}) db->Exec(std::string("ALTER TABLE $$EQTTL DROP COLUMN ") + col);
        db->Exec("ALTER TABLE $$EQTMJ DROP COLUMN MJ024");
        EXPECT_FALSE(db->TryExec("SELECT TL028 FROM $$EQTTL"));
    }
    const Answer a = DoIt2("DO", "20240112001", 1, "20240113");
    ASSERT_TRUE(a.ok) << a.text;
    EXPECT_EQ(State("20240112001"), "Y|admin|20240113|2|Y|860|20240112080000000|");
    auto db = Db();
    EXPECT_EQ(One(*db, "SELECT COUNT(*) FROM $$EQTTL WHERE TL028 = '' AND TL029 = 0 AND TL030 = 0"),
              One(*db, "SELECT COUNT(*) FROM $$EQTTL"));
    EXPECT_EQ(One(*db, "SELECT COUNT(*) FROM $$EQTMJ WHERE MJ024 = 0"), One(*db, "SELECT COUNT(*) FROM $$EQTMJ"));
}

INSTANTIATE_TEST_SUITE_P(Backends, TxnCoordinatorTest, HubBackends(), BackendName);

}  // namespace
}  // namespace tv::test
