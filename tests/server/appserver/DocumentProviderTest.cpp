// pvdMain reading: packets of the requested size with their lines, conditions and orders from
// the form, fragments that try to leave the query, and the user's rights on records.

#include "HubFixture.h"

#include <set>

#include "platform/text/Strings.h"

namespace tv::test {
namespace {

class DocumentProviderTest : public HubBackendTest {
protected:
    // `count` documents of type R501 numbered 20240201001.., each with `lines` lines.
    void AddDocuments(int count, int lines, const std::string& creator = "admin", const std::string& group = "ADMIN") {
        auto db = Db();
        Transaction tx(*db);
        for (int i = 1; i <= count; ++i) {
            char no[16];
            std::snprintf(no, sizeof no, "20240201%03d", i);
            db->Exec("INSERT INTO $$EQTTK (TK001, TK002, TK003, TK004, TK009, CREATOR, USR_GROUP, FLAG)"
                     " VALUES ('R501', ?, '20240201', 'N', ?, ?, ?, 1)",
                     {std::string(no), "doc " + std::to_string(i), creator, group});
            for (int l = 1; l <= lines; ++l) {
                char line[8];
                std::snprintf(line, sizeof line, "%04d", l);
                db->Exec("INSERT INTO $$EQTTL (TL001, TL002, TL003, TL004, TL008, FLAG) VALUES ('R501', ?, ?, ?, ?, 1)",
                         {std::string(no), std::string(line), "EQ-00" + std::to_string(l % 6 + 1), i * 10.0 + l});
            }
        }
        tx.Commit();
    }
    static std::vector<std::string> Numbers(TClientDataSet& cds) {
        std::vector<std::string> out;
        cds.First();
        while (!cds.Eof()) {
            out.push_back(cds.FieldByName("TK002").AsString());
            cds.Next();
        }
        return out;
    }
};

TEST_P(DocumentProviderTest, PacketsOfTheRequestedSizeCarryTheirLines) {
    AddDocuments(95, 3);
    Variant server = Server();
    auto d = Open(server, "EQTTK.TK003 = '20240201'", "", 40);
    EXPECT_EQ(d->main.RecordCount(), 40);
    EXPECT_TRUE(d->main.HasMoreData());
    EXPECT_EQ(server.Call("GetRecCount").AsInteger(), 95);
    EXPECT_EQ(d->main.GetNextPacket(), 40);
    EXPECT_EQ(d->main.GetNextPacket(), 15);
    EXPECT_FALSE(d->main.HasMoreData());
    EXPECT_EQ(d->main.GetNextPacket(), 0);

    // Every document of every packet has its own lines, in line order, with the looked-up texts.
    d->main.First();
    int documents = 0;
    while (!d->main.Eof()) {
        const int n = StrToInt(d->main.FieldByName("TK002").AsString().substr(8));
        ASSERT_EQ(d->body.RecordCount(), 3) << n;
        d->body.First();
        EXPECT_EQ(d->body.FieldByName("TL003").AsString(), "0001");
        EXPECT_DOUBLE_EQ(d->body.FieldByName("TL008").AsFloat(), n * 10.0 + 1);
        EXPECT_EQ(d->body.FieldByName("TL002").AsString(), d->main.FieldByName("TK002").AsString());
        EXPECT_EQ(U(d->main.FieldByName("TK001C").AsString()), "设备运行量单");
        ++documents;
        d->main.Next();
    }
    EXPECT_EQ(documents, 95);
}

// The lines of the packet after the last one are read ahead; a packet of another size than the
// last, a save between packets and a new open must not hand a document lines that are not its
// own, nor lose any.
TEST_P(DocumentProviderTest, EveryPacketCarriesItsOwnLinesWhenTheClientChangesStep) {
    AddDocuments(30, 2);
    Variant server = Server();
    struct Case {
        const char* what;
        const char* order;
        std::vector<int> sizes;  // PacketRecords of each packet after the open's 4
        bool saveBetween;
    };
    const std::vector<Case> cases = {
        {"the same size", "", {4, 4, 4, 4, 4, 4, 4}, false},
        {"growing and shrinking", "", {7, 7, 1, 3, 9}, false},
        {"descending", "EQTTK.TK002 DESC", {4, 9, 2, -1}, false},
        {"a save between packets", "", {4, 4, 4, 4, 4, 4, 4}, true},
        {"the rest at once", "", {-1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = Open(server, "EQTTK.TK003 = '20240201'", c.order, 4);
        int expected = 4;
        for (int size : c.sizes) {
            if (c.saveBetween && expected == 8) {
                d->main.First();
                d->main.Edit();
                d->main.FieldByName("TK009").SetAsString("saved between packets");
                d->main.Post();
                ASSERT_EQ(d->main.ApplyUpdates(0), 0);
            }
            d->main.PacketRecords = size;
            d->main.GetNextPacket();
            expected = size < 0 ? 30 : std::min(30, expected + size);
            ASSERT_EQ(d->main.RecordCount(), expected);
        }
        ASSERT_EQ(d->main.RecordCount(), 30);
        std::set<std::string> seen;
        for (d->main.First(); !d->main.Eof(); d->main.Next()) {
            const std::string no = d->main.FieldByName("TK002").AsString();
            const int n = StrToInt(no.substr(8));
            SCOPED_TRACE(no);
            seen.insert(no);
            ASSERT_EQ(d->body.RecordCount(), 2);
            int l = 1;
            for (d->body.First(); !d->body.Eof(); d->body.Next(), ++l) {
                EXPECT_EQ(d->body.FieldByName("TL002").AsString(), no);
                EXPECT_DOUBLE_EQ(d->body.FieldByName("TL008").AsFloat(), n * 10.0 + l);
            }
        }
        EXPECT_EQ(seen.size(), 30u);
    }
    // The save landed once.
    EXPECT_EQ(Db()->Query("SELECT COUNT(*) FROM $$EQTTK WHERE TK009 = 'saved between packets'").rows[0][0].AsInteger(), 1);
}

// Every line reaches its own document, and its derived and looked-up columns come from its own
// values, when neighbouring lines repeat a value, change it and change it back, when the
// documents come in another order than their lines, and across packets.
TEST_P(DocumentProviderTest, EveryLineCarriesItsOwnDerivedValuesWhateverItsNeighboursHold) {
    struct LineCase {
        const char* start;     // TL006
        Variant employee;      // TL012
        const char* name;      // TL012C as read, nullptr: null
    };
    const std::vector<LineCase> pattern = {
        {"20240102080000000", Variant("E001"), "张伟"}, {"20240102080000000", Variant("E001"), "张伟"},
        {"20240103091500000", Variant("E002"), "李娜"}, {"20240102080000000", Variant("E001"), "张伟"},
        {"20240104000000000", Variant("E999"), nullptr}, {"20240104000000000", Variant::Null(), nullptr},
        {"20240105120000000", Variant("E002"), "李娜"},
    };
    constexpr int kDocs = 9;
    {
        auto db = Db();
        Transaction tx(*db);
        for (int i = 1; i <= kDocs; ++i) {
            const std::string no = "2024030100" + std::to_string(i);
            db->Exec("INSERT INTO $$EQTTK (TK001, TK002, TK003, TK004, CREATOR, USR_GROUP, FLAG)"
                     " VALUES ('R501', ?, '20240301', 'N', 'admin', 'ADMIN', 1)",
                     {no});
            // Each document starts the pattern elsewhere, so packets and documents begin mid-run.
            for (std::size_t l = 0; l < pattern.size(); ++l) {
                const LineCase& c = pattern[(l + static_cast<std::size_t>(i)) % pattern.size()];
                const std::string line = std::string(l + 1 < 10 ? "000" : "00") + std::to_string(l + 1);
                db->Exec("INSERT INTO $$EQTTL (TL001, TL002, TL003, TL006, TL012, TL008, FLAG) VALUES ('R501', ?, ?, ?, ?, ?, 1)",
                         {no, line, std::string(c.start), c.employee, i * 100.0 + static_cast<double>(l)});
            }
        }
        tx.Commit();
    }
    Variant server = Server();
    for (const char* order : {"", "EQTTK.TK002 DESC"}) {
        SCOPED_TRACE(*order ? order : "key order");
        auto d = Open(server, "EQTTK.TK003 = '20240301'", order, 4);
        d->main.FetchAll();
        ASSERT_EQ(d->main.RecordCount(), kDocs);
        for (d->main.First(); !d->main.Eof(); d->main.Next()) {
            const std::string no = d->main.FieldByName("TK002").AsString();
            const int i = StrToInt(no.substr(10));
            SCOPED_TRACE(no);
            ASSERT_EQ(d->body.RecordCount(), static_cast<int>(pattern.size()));
            std::size_t l = 0;
            for (d->body.First(); !d->body.Eof(); d->body.Next(), ++l) {
                const LineCase& c = pattern[(l + static_cast<std::size_t>(i)) % pattern.size()];
                SCOPED_TRACE(l);
                EXPECT_EQ(d->body.FieldByName("TL002").AsString(), no);
                EXPECT_DOUBLE_EQ(d->body.FieldByName("TL008").AsFloat(), i * 100.0 + static_cast<double>(l));
                EXPECT_EQ(d->body.FieldByName("TL006C1").AsString(), std::string(c.start).substr(0, 8));
                EXPECT_EQ(d->body.FieldByName("TL006C2").AsString(), std::string(c.start).substr(8, 9));
                if (c.name) EXPECT_EQ(U(d->body.FieldByName("TL012C").AsString()), c.name);
                else EXPECT_TRUE(d->body.FieldByName("TL012C").IsNull());
            }
        }
    }
}

TEST_P(DocumentProviderTest, LookedUpNamesAndDerivedDatesTravelReadOnly) {
    Variant server = Server();
    auto d = Open(server, "EQTTK.TK002 = '20240110001'");
    ASSERT_EQ(d->main.RecordCount(), 1);
    EXPECT_EQ(U(d->main.FieldByName("TK005C").AsString()), "系统管理员");  // approver's user name
    EXPECT_EQ(U(d->main.FieldByName("TK010C").AsString()), "张伟");
    EXPECT_EQ(d->body.FieldByName("TL006C1").AsString(), "20240102");
    EXPECT_EQ(d->body.FieldByName("TL007C2").AsString(), "080000000");
    EXPECT_EQ(U(d->body.FieldByName("TL012C").AsString()), "张伟");
}

TEST_P(DocumentProviderTest, ConditionsAndOrdersFromTheQueryForm) {
    AddDocuments(5, 2);
    Variant server = Server();
    struct Case {
        std::string condition, order;
        std::vector<std::string> expected;
    } cases[] = {
        {"", "", {"20240110001", "20240112001", "20240201001", "20240201002", "20240201003", "20240201004", "20240201005"}},
        {"All", "EQTTK.TK002 desc", {"20240201005", "20240201004", "20240201003", "20240201002", "20240201001", "20240112001", "20240110001"}},
        {" (EQTTK.TK003 >= '20240111') AND (EQTTK.TK002 < '20240201003') ", "EQTTK.TK002 asc",
         {"20240112001", "20240201001", "20240201002"}},
        {"EQTTK.TK002 IN ('20240110001','20240201004')", "", {"20240110001", "20240201004"}},
        {"SUBSTRING(EQTTK.TK002 ,1,8 ) = '20240112'", "", {"20240112001"}},
        // The query form's body filter: a sub-query over the lines with the detail join.
        {"(EQTTK.TK004 = 'N') and  ( select count(*) FROM DEMO..EQTTL EQTTL LEFT JOIN $$CMSMV CMSMV ON "
         "CMSMV.MV001 = EQTTL.TL012 where  (EQTTK.TK001=EQTTL.TL001) and  (EQTTK.TK002=EQTTL.TL002) and  ( "
         "EQTTL.TL004 = 'EQ-004' ) ) > 0 ",
         "", {"20240112001"}},
        {"CMSMQ.MQ002 like '" + G("设备%") + "' and EQTTK.TK009 = 'doc 3'", "", {"20240201003"}},
        {"EQTTK.TK009 = 'it''s -- not a comment'", "", {}},
    };
    for (const Case& c : cases) {
        auto d = Open(server, c.condition, c.order, -1);
        EXPECT_EQ(Numbers(d->main), c.expected) << c.condition << " / " << c.order;
    }
}

TEST_P(DocumentProviderTest, FragmentsThatWouldLeaveTheQueryAreRefused) {
    Variant server = Server();
    const std::string refused[] = {
        "1=1) OR (1=1",                                          // closes the provider's parenthesis
        "1=1; DELETE FROM EQTTK",                                // a second statement
        "EQTTK.TK001 = 'R501",                                   // an open literal
        "1=1 /* swallow the rights filter",                      // an open comment
        "1=1 -- a comment\n AND EQTTK.TK002 = '20240201002'",    // comments have no use in a condition
        "EQTTK.TK001 = ?",                                       // a parameter of its own
        "EXISTS (SELECT 1 FROM KLBMA WHERE MA005 <> '')",        // users are not readable
        "EQTTK.TK001 IN (SELECT MP001 FROM KLBMP)",              // nor are power records
        "EQTTK.TK001 = 'R501' AND (SELECT COUNT(*) FROM sqlite_master) > 0",
    };
    for (const auto& condition : refused) {
        EXPECT_THROW(
            {
                auto d = Open(server, condition);
                ADD_FAILURE() << "opened with " << d->main.RecordCount() << " records";
            },
            Exception)
            << condition;
    }
    EXPECT_THROW(Open(server, "", "EQTTK.TK001) UNION SELECT (1"), Exception);
    // The connection is still usable afterwards.
    EXPECT_EQ(Open(server)->main.RecordCount(), 2);
}

TEST_P(DocumentProviderTest, RecordRightsNarrowWhatAUserSees) {
    AddDocuments(2, 1, "clerk", "CLERK");  // 20240201001, 20240201002 by the clerk
    {
        auto db = Db();
        db->Exec("UPDATE $$EQTTK SET CREATOR = 'other', USR_GROUP = 'MGR' WHERE TK002 = '20240201002'");
        db->Exec("UPDATE $$EQTTK SET CREATOR = '' WHERE TK002 = '20240110001'");
        db->Exec("UPDATE $$EQTTK SET CREATOR = NULL, USR_GROUP = 'MGR' WHERE TK002 = '20240112001'");
    }
    struct Case {
        const char *perRecord, *group, *others, *groupList;
        std::vector<std::string> expected;
    } cases[] = {
        // Without rights per record every document is visible.
        {"N", "NNNNNNN", "NNNNNNN", "'CLERK'", {"20240110001", "20240112001", "20240201001", "20240201002"}},
        // Own documents only: a document without a creator is nobody's own (20240110001 is in
        // group ADMIN, 20240112001 in MGR).
        {"Y", "NNNNNNN", "NNNNNNN", "'CLERK'", {"20240201001"}},
        // The group's documents too: the other user's document and the one without a creator
        // are in group MGR.
        {"Y", "YNNNNNN", "NNNNNNN", "'CLERK','MGR'", {"20240112001", "20240201001", "20240201002"}},
        {"Y", "YNNNNNN", "NNNNNNN", "\"CLERK\"", {"20240201001"}},
        // Other groups' documents.
        {"Y", "NNNNNNN", "YNNNNNN", "'CLERK'", {"20240110001", "20240112001", "20240201001", "20240201002"}},
    };
    for (const Case& c : cases) {
        {
            auto db = Db();
            db->Exec("UPDATE KLBMP SET MP006 = ?, MP008 = ?, MP009 = ? WHERE MP001 = 'clerk'",
                     {c.perRecord, c.group, c.others});
            db->Exec("UPDATE KLBMA SET MA008 = ? WHERE MA001 = 'clerk'", {c.groupList});
        }
        auto d = Open(Server("clerk"), "", "", -1);
        EXPECT_EQ(Numbers(d->main), c.expected) << c.perRecord << c.group << c.others << c.groupList;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, DocumentProviderTest, HubBackends(), BackendName);

}  // namespace
}  // namespace tv::test
