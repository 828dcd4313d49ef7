/*
 * Exercises CounterService against the demo data on every storage backend. It dispatches a named
 * request through GetCounter, given a parameter array and a company context, and also serves
 * GetSysInfo. The tests cover the SELECT statements the client programs send verbatim, writes and
 * tables that must be refused with nothing changed, and print counting. They also cover statement
 * batches run in one transaction, per-user settings kept as XML, parameterised user-defined field
 * queries, and the sign-job queue with its approval status and web-service answer. Most checks
 * read the database afterwards through db to confirm what did or did not change.
 */
#include <gtest/gtest.h>

#include "DemoFixture.h"
#include "services/CheckService.h"
#include "services/CounterService.h"
#include "platform/text/Strings.h"

#include <map>

namespace tv {
namespace {

using test::DemoTest;

class CounterServiceTest : public DemoTest {
protected:
    // Runs one statement through SimpleSql. The statement goes through G, the field list picks and
    // orders the answer's columns, the third element names the database and the fourth is "N". The
    // context always names DEMO twice.
    Variant Simple(const std::string& utf8Sql, const std::string& fields, const std::string& database = "DEMO") {
        return CounterService(session).GetCounter(
            "SimpleSql", Variant::ArrayOf({G(utf8Sql.c_str()), Variant(fields), Variant(database), "N"}),
            Variant::ArrayOf({"DEMO", "DEMO"}));
    }
    // Reads the first column of the first row as an integer, so the query must return at least one
    // row.
    int Count(const std::string& sql) { return db->Query(sql).rows[0][0].AsInteger(); }
};

TEST_P(CounterServiceTest, SystemValuesComeAsNameValueColumns) {
    Variant v = CounterService(session).GetSysInfo("DEMO");
    // The answer is two-dimensional: first index 0 holds names and 1 holds values, and the second
    // index walks the entries.
    ASSERT_EQ(v.DimCount(), 2);
    EXPECT_EQ(v.LowBound(1), 0);
    EXPECT_EQ(v.HighBound(1), 1);
    std::map<std::string, std::string> values;
    for (int i = v.LowBound(2); i <= v.HighBound(2); ++i) values[v.GetElement({0, i}).AsString()] = U(v.GetElement({1, i}));
    EXPECT_EQ(values["SYS001"], "1");
    EXPECT_EQ(values["SYS002"], "/");
    EXPECT_EQ(values["SYS060"], "Y");
    // Names keep their stored case, so sys011 is looked up in lower case.
    EXPECT_EQ(values["sys011"], "202401");
    EXPECT_EQ(values["KLB002"], "泰沃示范公司");
    // Asking for another company's values throws EServerError.
    EXPECT_THROW(CounterService(session).GetSysInfo("OTHER"), EServerError);
}

struct SqlCase {
    const char* what;
    std::string sql;
    const char* fields;
    int rows;            // expected row count
    int column;          // column of the first row to look at
    const char* value;   // its text (UTF-8), nullptr to skip
};

// The statements the programs send, as they send them, against the demo data.
TEST_P(CounterServiceTest, StatementsTheProgramsSendRunAndAnswerInFieldListOrder) {
    // The programs separate clauses with bare carriage returns, so several statements below keep
    // them.
    const char* cr = "\r";
    const SqlCase cases[] = {
        {"program name", "SELECT MB002,MB011,MB012,MB013 FROM ADMMB WHERE MB001='RVMI32'", "MB002,MB011,MB012,MB013", 1, 1,
         "Equipment Running Volume Entry"},
        {"category without running volume",
         std::string(" SELECT MC024,MJ005 FROM $$EQTMJ ") + cr + " LEFT JOIN $$EQTMC ON MJ005 = MC001 " + cr +
             " WHERE MJ002 = 'EQ-003'",
         "MC024", 1, 0, "Y"},
        {"department of the preceding document",
         std::string(" SELECT TF016 AS DEPARTMENT FROM $$MOCTF ") + cr + " WHERE TF001 = '5801'" + cr +
             " AND TF002 = '20240105001'" + cr + " AND TF006 = 'Y' " + cr + " UNION " + cr +
             " SELECT TH038 AS DEPARTMENT FROM $$MOCTH " + cr + " WHERE TH001 = '5801'" + cr + " AND TH002 = '20240105001'" +
             cr + " AND TH023 = 'Y' " + cr + " UNION " + cr + " SELECT TG049 AS DEPARTMENT FROM $$PURTG " + cr +
             " WHERE TG001 = '5801'" + cr + " AND TG002 = '20240105001'" + cr + " AND TG013 = 'Y' ",
         "DEPARTMENT", 1, 0, "D01"},
        {"currency decimals", "select top 1 MF001,MF003,MF004,MF005,MF006 from $$CMSMF CMSMF where MF001='RMB'",
         "MF001,MF003,MF004,MF005,MF006", 1, 2, "2"},
        {"user-defined field rules",
         " SELECT TL006,TL013,TL012 FROM $$ADMTK ADMTK  LEFT JOIN $$ADMTL ADMTL ON TK001 = TL001 AND TL010 = 'Y'  WHERE "
         " TL012 <> ''  AND TK003 = 'Y' AND TL005 = 'Z01D' AND TL003 = 'RVMI32' ORDER BY TL011 ",
         "TL006,TL013,TL012", 1, 0, "UDF01"},
        {"link fields", "SELECT MR004,MR005 FROM ADMMR WHERE MR001= 'RVMI32'", "MR004,MR005", 2, 0, "TL004"},
        {"link to follow",
         "SELECT * FROM ADMMR AS ADMMR  WHERE MR001='RVMI32' and (MR004='TL004' or MR005='TL004')  order by MR011",
         "MR002,MR003,MR004,MR005,MR006,MR007,MR008,MR009,MR010,MR011", 1, 4, "EQTI01"},
        {"colour rules", "SELECT NH003 FROM $$ADMNH WHERE NH001 = 'RVMI32'", "NH003", 1, -1, nullptr},
        {"copy rules", " SELECT TJ003,TJ005 FROM ADMTJ ADMTJ  WHERE TJ002 = 'F01' AND TJ001 = 'RVMI32'", "TJ003,TJ005", 1, 1, "TK009"},
        {"sign settings",
         " SELECT MQ002,MQ003,MQ004,MR003,MR004,MR005,MR007,MQ006,MQ007,MQ008  FROM $$ADMMQ AS ADMMQ  LEFT JOIN $$ADMMR AS "
         "ADMMR ON (MQ001=MR001 AND MQ002=MR002)  WHERE MQ001= 'RVMI32' order by MQ002",
         "MQ002,MQ003,MQ004,MR003,MR004,MR005,MR007,MQ006,MQ007,MQ008", 1, 1, "Y"},
        {"e-form sign settings",
         " SELECT MC002, MC006, '' AAA, '' MD003, '' MD005, '' MD004,'' BBB, MC007, MC008, 'N' CCC  FROM $$EFSMC  WHERE "
         "MC001 = 'RVMI32' ORDER BY MC002 ",
         "MC002,MC006,AAA,MD003,MD005,MD004,BBB,MC007,MC008,CCC", 1, 9, "N"},
        {"queued for signing",
         "select TOP 1 1 AS REC from EFJOBQUE(nolock) where EF001='DEMO' and EF002='RVMI32' and EF003='R501||1' ", "REC", 0,
         -1, nullptr},
        {"e-form response",
         " SELECT ME007 FROM $$EFSME WHERE ME001 = 'RVMI32' AND ME002 = 'R503' AND ME003 = '20240201001' AND ME004 = '' AND "
         "ME005 = '' AND ME006 = ''",
         "ME007", 1, -1, nullptr},
        {"web service settings", " SELECT MB008, MB009, MB010, MB011 FROM KLBMB WHERE MB001 = 'DEMO'", "MB008,MB009,MB010,MB011",
         1, 0, "local:efservice"},
        {"attachment keys", "SELECT DISTINCT KeyValues FROM ATTACH WHERE Parent = 'RVMI32' AND CompanyID = 'DEMO'", "KeyValues",
         1, 0, "R501||20240110001"},
        {"voucher formats", "select NT001,NT002 from WARRANT where UPPER(NT001) like '%EQTR11%' order by NT002", "NT002", 2, 0,
         "标准格式"},
        {"dialect-0 key concatenation",
         "SELECT TK001+TK002 AS K FROM $$EQTTK WHERE TK001+TK002 >= 'R50120240112001'", "K", 1, 0, "R50120240112001"},
        {"qualified company names", "SELECT MJ003 FROM DEMO..EQTMJ WHERE MJ002 = 'EQ-002'", "MJ003", 1, 0, "叉车"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Variant rows;
        // This case passes an empty database name while the context still names DEMO; it finds no
        // queued job and answers empty.
        ASSERT_NO_THROW(rows = Simple(c.sql, c.fields, c.what == std::string("queued for signing") ? "" : "DEMO"));
        // No rows gives an empty Variant, not an array.
        if (c.rows == 0) {
            EXPECT_TRUE(rows.IsEmpty());
            continue;
        }
        ASSERT_TRUE(rows.IsArray());
        EXPECT_EQ(rows.ElementCount(), c.rows);
        // Each row has one element per name in the field list, whatever the SELECT lists. The
        // "link to follow" case selects * and still gets exactly ten columns.
        EXPECT_EQ(rows[0].ElementCount(), static_cast<int>(SplitString(c.fields, ',').size()));
        if (c.value) {
            EXPECT_EQ(U(rows[0][c.column]), c.value);
        }
    }
}

TEST_P(CounterServiceTest, WritesForeignTablesAndHiddenTablesAreRefusedAndNothingChanges) {
    const char* refused[] = {
        "UPDATE $$EQTMJ SET MJ003 = 'x'",
        "DELETE FROM $$EQTTK",
        "INSERT INTO $$EQTTK (TK001, TK002) VALUES ('X', 'Y')",
        "SELECT MJ002 FROM $$EQTMJ; DELETE FROM $$EQTTK",
        "SELECT MA001, MA005 FROM KLBMA",
        "SELECT * FROM KLBMP",
        "SELECT MU005 FROM KLBMU",
        "SELECT MJ003 FROM OTHER..EQTMJ",
        "SELECT MJ003 FROM OTHER.EQTMJ",
        "SELECT MJ003 FROM $$EQTMJ WHERE MJ002 IN (SELECT MJ002 FROM OTHER.EQTMJ)",
        "DROP TABLE $$EQTTK",
        "ATTACH DATABASE 'x.db' AS X",
    };
    // Baseline document count, compared after every refused attempt.
    const int docs = Count("SELECT COUNT(*) FROM $$EQTTK");
    for (const char* sql : refused) {
        SCOPED_TRACE(sql);
        // Each statement must throw an Exception with a message; reaching ADD_FAILURE means it was
        // accepted.
        try {
            Simple(sql, "A");
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            EXPECT_FALSE(std::string(e.what()).empty());
        }
        EXPECT_EQ(Count("SELECT COUNT(*) FROM $$EQTTK"), docs);
        // EQ-001 must still carry its demo name, so the refused UPDATE left no trace.
        EXPECT_EQ(U(db->Query("SELECT MJ003 FROM $$EQTMJ WHERE MJ002 = 'EQ-001'").rows[0][0]), "数控车床");
    }
    // Another company's database named in the request or its context.
    EXPECT_THROW(Simple("SELECT MJ002 FROM $$EQTMJ", "MJ002", "OTHER"), EServerError);
    EXPECT_THROW(CounterService(session).GetCounter("SimpleSQL", Variant::ArrayOf({"SELECT 1", "A"}),
                                                    Variant::ArrayOf({"OTHER", "OTHER"})),
                 EServerError);
    EXPECT_THROW(CounterService(session).GetCounter("NoSuchProc", Variant(), Variant()), EServerError);
}

TEST_P(CounterServiceTest, QuotedGbkTextsInClientSqlFindTheirRows) {
    // The name holds quotes and a GBK character whose second byte is a backslash.
    const std::string name = FromUtf8("\"老\"车床 O'Neil ", CP_GB) + "\x95\x5C";
    // Writing through a bound parameter stores the bytes exactly as built.
    db->Exec("UPDATE $$EQTMJ SET MJ003 = ? WHERE MJ002 = 'EQ-006'", {name});
    // The request is named SimpleSQL here and SimpleSql in Simple, and both are served. QuotedStr
    // builds the literal in the client SQL. The row must be found and MJ003 must come back byte
    // for byte equal to name, so neither quoting nor code-page handling may alter the trailing
    // bytes.
    Variant rows = CounterService(session).GetCounter(
        "SimpleSQL", Variant::ArrayOf({Variant("SELECT MJ002, MJ003 FROM $$EQTMJ WHERE MJ003 = " + QuotedStr(name)), "MJ002,MJ003"}),
        Variant::ArrayOf({"DEMO", "DEMO"}));
    ASSERT_TRUE(rows.IsArray());
    EXPECT_EQ(rows[0][0].AsString(), "EQ-006");
    EXPECT_EQ(rows[0][1].AsString(), name);
}

TEST_P(CounterServiceTest, APrintIsCountedForAnyUserOfTheCompanyByItsKeys) {
    // The counted document sits in the demo data, and the clerk's session may count its print.
    ServerSession clerk = ServerSession::Open(*db, "clerk", "DEMO");
    CounterService counter(clerk);
    const Variant demo = Variant::ArrayOf({"DEMO", "DEMO"});
    // Each matching call answers 1; after both calls, TK006 of the document is 2.
    EXPECT_EQ(counter.GetCounter("CountPrint", Variant::ArrayOf({"R501", "20240110001"}), demo).AsInteger(), 1);
    EXPECT_EQ(counter.GetCounter("CountPrint", Variant::ArrayOf({"R501", "20240110001"}), demo).AsInteger(), 1);
    // Keys are values: a quoted condition matches nothing and counts nothing.
    EXPECT_EQ(counter.GetCounter("CountPrint", Variant::ArrayOf({"R501", "x' OR '1'='1"}), demo).AsInteger(), 0);
    // An empty number matches no document and answers 0.
    EXPECT_EQ(counter.GetCounter("CountPrint", Variant::ArrayOf({"R501", ""}), demo).AsInteger(), 0);
    EXPECT_EQ(Count("SELECT TK006 FROM $$EQTTK WHERE TK002 = '20240110001'"), 2);
    // The table-wide sum of TK006 is also 2, so no other document was counted.
    EXPECT_EQ(Count("SELECT SUM(TK006) FROM $$EQTTK"), 2);
    EXPECT_EQ(Count("SELECT FLAG FROM $$EQTTK WHERE TK002 = '20240110001'"), 1);
}

TEST_P(CounterServiceTest, StatementBatchesNeedTheRightAndRunInOneTransaction) {
    CounterService counter(session);
    const std::string del =
        " DELETE FROM ATTACH  WHERE Parent = 'RVMI32'        AND CompanyID = 'DEMO'        AND KeyValues = 'R501||20240110001' ";
    // The second statement touches a master table: the whole batch is refused and rolled back.
    EXPECT_THROW(counter.GetCounter("TransactionSQL", Variant(del + "; UPDATE $$EQTMJ SET MJ003 = 'x'"), Variant()), EStorageError);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM $$ATTACH"), 1);
    // The DELETE alone answers 1 and removes the only attachment row.
    EXPECT_EQ(counter.GetCounter("TransactionSQL", Variant(del), Variant()).AsInteger(), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM $$ATTACH"), 0);

    ServerSession clerk = ServerSession::Open(*db, "clerk", "DEMO");
    // The clerk's batch is refused with EServerError, and its UPDATE changes no row.
    EXPECT_THROW(CounterService(clerk).GetCounter("TransactionSQL", Variant("UPDATE $$EQTTK SET TK009 = 'x'"), Variant()),
                 EServerError);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM $$EQTTK WHERE TK009 = 'x'"), 0);
}

TEST_P(CounterServiceTest, UserSettingsAreKeptPerProgramWithAFallbackForEveryProgram) {
    CounterService counter(session);
    // Twenty asterisks stand for every program in the program slot.
    const std::string all(20, '*');
    // get reads admin's settings for RVMI32 under one root name and returns the XML text, which is
    // empty when none is stored.
    auto get = [&](const char* name) {
        return U(counter.GetCounter("GetUserDefine", Variant::ArrayOf({"DEMO", "admin", "RVMI32", name}), Variant()));
    };
    // set writes one value under a root/element path, or replaces the whole document with the
    // given XML when the path is ".".
    auto set = [&](const std::string& program, const char* path, const char* value) {
        counter.GetCounter("SetUserDefine", Variant::ArrayOf({"DEMO", "admin", Variant(program), path, G(value)}), Variant());
    };
    EXPECT_EQ(get("InputSettings002"), "");
    set(all, "InputSettings002/IsKeepOnAdd", "True");
    EXPECT_EQ(get("InputSettings002"), "<InputSettings002><IsKeepOnAdd>True</IsKeepOnAdd></InputSettings002>");
    set(all, "InputSettings002/IsKeepOnAdd", "False");
    set(all, "InputSettings002/Note", "备注");
    // A second element under the same root is appended after the first, and rewriting IsKeepOnAdd
    // replaces only its text.
    EXPECT_EQ(get("InputSettings002"), "<InputSettings002><IsKeepOnAdd>False</IsKeepOnAdd><Note>备注</Note></InputSettings002>");
    // The program's own setting wins over the one for every program.
    set(all, "InputSettings003/IsColorManage", "False");
    EXPECT_NE(get("InputSettings003").find("True"), std::string::npos);
    set("RVMI32", ".",
        "<NumberFieldsSetting Enabled=\"True\">  <QuantityFieldAutoZero>False</QuantityFieldAutoZero>  "
        "<QuantityFieldThousand>True</QuantityFieldThousand>  <MoneyFieldAutoZero>True</MoneyFieldAutoZero>  "
        "<MoneyFieldThousand>True</MoneyFieldThousand></NumberFieldsSetting>");
    EXPECT_NE(get("NumberFieldsSetting").find("<QuantityFieldAutoZero>False</QuantityFieldAutoZero>"), std::string::npos);
    // A path of Bad is refused, as is a document that does not parse as XML.
    EXPECT_THROW(set("RVMI32", "Bad", "x"), EServerError);
    EXPECT_THROW(set("RVMI32", ".", "not xml <"), EServerError);
    // An admin session may not read the clerk's settings.
    EXPECT_THROW(counter.GetCounter("GetUserDefine", Variant::ArrayOf({"DEMO", "clerk", "RVMI32", "InputSettings002"}), Variant()),
                 EServerError);
}

TEST_P(CounterServiceTest, UserDefinedFieldQueriesTakeTheKeysAsParameters) {
    CounterService counter(session);
    // The parameters are the statement with ? placeholders, an empty field list, the database,
    // "N", and the key array bound to the placeholders in order.
    Variant rows = counter.GetCounter(
        "QueryUDFData",
        Variant::ArrayOf({"SELECT MJ010 FROM $$EQTMJ WHERE MJ002 = ?", "", "DEMO", "N", Variant::ArrayOf({"EQ-001"})}),
        Variant());
    ASSERT_TRUE(rows.IsArray());
    EXPECT_EQ(U(rows[0][0]), "一车间");
    // A key matching no row gives an empty Variant.
    EXPECT_TRUE(counter.GetCounter("QueryUDFData",
                                   Variant::ArrayOf({"SELECT MJ010 FROM $$EQTMJ WHERE MJ002 = ?", "", "DEMO", "N",
                                                     Variant::ArrayOf({"NOPE"})}),
                                   Variant())
                    .IsEmpty());
    // A DELETE passed as a user-defined field query throws EStorageError.
    EXPECT_THROW(counter.GetCounter("QueryUDFData", Variant::ArrayOf({"DELETE FROM $$EQTMJ", "", "DEMO", "N", Variant()}), Variant()),
                 EStorageError);
}

TEST_P(CounterServiceTest, SignJobsQueueOnceAndTheStatusAndOpinionCanBeRead) {
    CounterService counter(session);
    // The workflow's record of each queued job, as the server keeps it: a step "S" by the sender.
    std::vector<std::string> queuedJobs;
    // OnJobQueued is called with the job's storage for the job the queue accepts. Here it records
    // the call and writes the log row that GetEFApprove reads later.
    counter.OnJobQueued = [&](Storage& jobDb, const std::string& company, const std::string& program, const std::string& key,
                              const std::string& action, const std::string& sender) {
        queuedJobs.push_back(company + "|" + program + "|" + key + "|" + action + "|" + sender);
        jobDb.Exec("INSERT INTO $$EFJOBLOG (EL001, EL002, EL003, EL004, EL005, EL006, EL007, EL008, EL009)"
                " VALUES (?, ?, ?, 1, ?, 'S', ?, '<b>fine</b> & done', '20240201120000000')",
                {company, program, key, action, sender});
    };
    // The record holds 17 elements: 0 user, 1 company, 2 program, 5 workflow form and 6 set to
    // "0"; the rest stay empty.
    std::vector<Variant> record(17, Variant(""));
    record[0] = "admin", record[1] = "DEMO", record[2] = "RVMI32", record[5] = "EF-RVMI32", record[6] = "0";
    // job wraps one job (company, program, key, sender, the record and further fields) inside the
    // outer array the request takes.
    auto job = [&](const char* key, const char* sender = "admin") {
        return Variant::ArrayOf({Variant::ArrayOf({"DEMO", "RVMI32", key, sender, Variant::ArrayOf(record), "N", "",
                                                   Variant::Null(), Variant::Null(), "", "936", "SP7"})});
    };
    // The first queuing answers 0, the same key again 1, and a job with only a company 2.
    EXPECT_EQ(counter.GetCounter("INSERTEFJOB", job("R503||20240201001"), Variant()).AsInteger(), 0);
    EXPECT_EQ(counter.GetCounter("INSERTEFJOB", job("R503||20240201001"), Variant()).AsInteger(), 1);
    EXPECT_EQ(counter.GetCounter("INSERTEFJOB", Variant::ArrayOf({Variant::ArrayOf({"DEMO"})}), Variant()).AsInteger(), 2);
    // A job is sent by the session's user for the session's company, whoever the job names.
    const int queued = Count("SELECT COUNT(*) FROM $$EFJOBQUE");
    // clerk, ADMIN, a trailing space and an empty name all differ from the session's user, so the
    // match is exact. Each is tried as the sender and, through the swap, as the record's user.
    for (const char* other : {"clerk", "ADMIN", "admin ", ""}) {
        EXPECT_EQ(counter.GetCounter("INSERTEFJOB", job("R503||20240201002", other), Variant()).AsInteger(), 2) << other;
        std::vector<Variant> forged = record;
        forged[0] = other;
        // The swap installs forged as record for one call, and the second swap restores it.
        std::swap(record, forged);
        EXPECT_EQ(counter.GetCounter("INSERTEFJOB", job("R503||20240201002"), Variant()).AsInteger(), 2) << other;
        std::swap(record, forged);
    }
    // A record naming OTHER is refused the same way, answering 2.
    record[1] = "OTHER";
    EXPECT_EQ(counter.GetCounter("INSERTEFJOB", job("R503||20240201002"), Variant()).AsInteger(), 2);
    record[1] = "DEMO";
    // None of the refused jobs reached the queue.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM $$EFJOBQUE"), queued);
    Variant values;
    // The accepted job is found through the EFJOBQUE check.
    EXPECT_TRUE(CheckService(session).CheckValue("EFJOBQUE", "02", "DEMO",
                                                 Variant::ArrayOf({"DEMO", "RVMI32", "R503||20240201001"}), values));
    // GetEFApprove takes the user, the workflow form, a condition on the document's keys and the
    // code page, and answers XML that holds the logged step.
    const std::string status = U(counter.GetCounter(
        "GetEFApprove", Variant::ArrayOf({"admin", "EF-RVMI32", "EQTTK.TK001 = 'R503' and EQTTK.TK002 = '20240201001'", "936"}),
        Variant()));
    EXPECT_NE(status.find("<ErrNum>0</ErrNum>"), std::string::npos) << status;
    EXPECT_NE(status.find("<RecPersonId>admin</RecPersonId>"), std::string::npos) << status;
    // Only the accepted job reached the workflow; its opinion travels escaped, never as markup.
    EXPECT_EQ(queuedJobs, std::vector<std::string>{"DEMO|RVMI32|R503||20240201001|0|admin"});
    EXPECT_NE(status.find("<ApproveOpinion>&lt;b&gt;fine&lt;/b&gt; &amp; done</ApproveOpinion>"), std::string::npos) << status;

    const std::string request =
        "<Request><RequestMethod>GetApproveOpinion</RequestMethod><LogOnInfo><SenderIP>127.0.0.1</SenderIP></LogOnInfo>"
        "<RequestContent><ContentText><Form><TargetFormID>EF-RVMI32</TargetFormID><TargetSheetNo>S0001</TargetSheetNo>"
        "</Form></ContentText></RequestContent></Request>";
    // CallWebService takes the service address, the method, the request XML and "N". The URL in
    // its answer escapes & as &amp;.
    const std::string answer =
        U(counter.GetCounter("CallWebService", Variant::ArrayOf({"local:efservice", "GetApproveOpinion", request, "N"}), Variant()));
    EXPECT_NE(answer.find("<URL>local:efservice/opinion?form=EF-RVMI32&amp;sheet=S0001</URL>"), std::string::npos) << answer;
    // The http address is refused with EServerError.
    EXPECT_THROW(counter.GetCounter("CallWebService", Variant::ArrayOf({"http://example.com/ws", "x", request, "N"}), Variant()),
                 EServerError);
}

// Each TEST_P in this suite runs once per backend, named by test::BackendName.
INSTANTIATE_TEST_SUITE_P(Backends, CounterServiceTest, ::testing::ValuesIn(test::StorageBackends()), test::BackendName);

}  // namespace
}  // namespace tv
