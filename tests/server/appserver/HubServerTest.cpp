// "HubSrv1.Class1" through automation: connecting and refusing, server values, WhatIs,
// GetFormat and the record total.

#include "HubFixture.h"

#include <ctime>

#include "platform/text/Strings.h"

namespace tv::test {
namespace {

// An empty subclass so each TEST_P runs once per back end from HubBackends; the postgres run is
// skipped when TV_PG_TEST_DSN is unset.
class HubServerTest : public HubBackendTest {};

// Returns the trimmed right side of the first line whose name before its first '=' matches
// exactly, so "USER_GROUP=ADMIN" gives "ADMIN"; an absent name gives "<missing>".
std::string ValueOf(const std::string& lines, const std::string& name) {
    for (const auto& line : SplitString(lines, '\n')) {
        const auto eq = line.find('=');
        if (eq != std::string::npos && line.substr(0, eq) == name) return TrimRight(line.substr(eq + 1));
    }
    return "<missing>";
}

// Unlike the fixture's Server, this returns Connect's code unchecked, on a fresh object each time,
// with the same two trailing flags.
int ConnectCode(const std::vector<std::string>& request) {
    Variant server(CreateOleObject("HubSrv1.Class1"));
    std::vector<Variant> items;
    for (const auto& s : request) items.push_back(Variant(s));
    items.push_back(Variant(true));
    items.push_back(Variant(false));
    return server.Call("Connect", {Variant::ArrayOf(items)}).AsInteger();
}

// A lowercase program name and an empty database name both still connect.
TEST_P(HubServerTest, ConnectChecksUserCompanyProgramAndRights) {
    {
        auto db = Db();
        // These three edits set up the inactive, login-disabled and no-power-record cases below.
        db->Exec("UPDATE KLBMA SET MA007 = 'N' WHERE MA001 = 'manager'");
        db->Exec("UPDATE KLBMA SET MA005 = '' WHERE MA001 = 'clerk'");  // login disabled
        db->Exec("DELETE FROM KLBMP WHERE MP001 = 'viewer'");
    }
    struct Case {
        std::vector<std::string> request;  // program, user, company, database
        int expected;
    } cases[] = {
        {{"RVMI32", "admin", "DEMO", "DEMO"}, 0},
        {{"rvmi32", "admin", "DEMO", ""}, 0},           // the company's own database when none is named
        {{"RVMI32", "nobody", "DEMO", "DEMO"}, 1},
        {{"RVMI32", "manager", "DEMO", "DEMO"}, 1},      // inactive
        {{"RVMI32", "clerk", "DEMO", "DEMO"}, 1},        // no password hash: login disabled
        {{"RVMI32", "admin", "NOPE", "DEMO"}, 2},
        {{"RVMI32", "admin", "DEMO", "OTHER"}, 2},       // not the company's database
        {{"XXXX99", "admin", "DEMO", "DEMO"}, 3},
        {{"EQTI01", "admin", "DEMO", "DEMO"}, 3},        // a program this server has no provider for
        {{"RVMI32", "viewer", "DEMO", "DEMO"}, 4},       // no power record
    };
    // Codes: 0 accepted, 1 user refused, 2 company or database wrong, 3 program unknown, 4 no
    // power record.
    for (const Case& c : cases) EXPECT_EQ(ConnectCode(c.request), c.expected) << c.request[0] << "/" << c.request[1];
}

TEST_P(HubServerTest, EveryCallButConnectNeedsAConnection) {
    Variant server(CreateOleObject("HubSrv1.Class1"));
    // Before Connect, calls throw rather than answering empty.
    EXPECT_THROW(server.Call("SvrData"), EOleException);
    // A refused Connect returns 1 and leaves the object unconnected, so WhatIs still throws after
    // it.
    EXPECT_EQ(server.Call("Connect", {Variant::ArrayOf({Variant("RVMI32"), Variant("nobody"), Variant("DEMO"),
                                                        Variant("DEMO"), Variant(true), Variant(false)})})
                  .AsInteger(),
              1);
    EXPECT_THROW(server.Call("WhatIs", {Variant("TODAY")}), EOleException);
    // Invoked directly through the dispatch interface, so the provider call is checked for a
    // connection as well.
    std::vector<Variant> args{Variant("pvdMain"), Variant(-1), Variant(0), Variant(1), Variant(""), Variant(), Variant()};
    EXPECT_THROW(server.AsDispatch()->Invoke("AS_GetRecords", InvokeKind::Method, args), EOleException);
}

TEST_P(HubServerTest, ServerValuesComeFromTheUsersAndTheProgramsRecords) {
    const std::string admin = Server("admin").Call("SvrData").AsString();
    for (const char* name : {"USER_GROUP", "EX_POWER", "GROUP_LIST", "POWER_DATA", "MAX_RECORD", "BaseLimited",
                             "M11_TABLE", "M11_KEY", "M11_SELECT", "D11_SELECT", "D11_KEY", "D11_TABLE", "H11_KEY",
                             "F11_KEY"})
        EXPECT_NE(ValueOf(admin, name), "<missing>") << name;
    EXPECT_EQ(ValueOf(admin, "USER_GROUP"), "ADMIN");
    EXPECT_EQ(ValueOf(admin, "M11_TABLE"), "EQTTK");
    EXPECT_EQ(ValueOf(admin, "M11_KEY"), "TK001,TK002");
    EXPECT_EQ(ValueOf(admin, "D11_TABLE"), "EQTTL");
    EXPECT_EQ(ValueOf(admin, "D11_KEY"), "TL001,TL002,TL003");
    EXPECT_EQ(ValueOf(admin, "BaseLimited"), "N");
    // The forms drop the first item of the select and read the looked-up columns from the rest.
    const std::string select = ValueOf(admin, "M11_SELECT");
    // Position 0 pins the master table's star as the first item, which the forms drop.
    EXPECT_EQ(select.find("SELECT EQTTK.*,"), 0u) << select;
    EXPECT_NE(select.find("CMSMQ.MQ002 AS TK001C"), std::string::npos) << select;
    const std::string detail = ValueOf(admin, "D11_SELECT");
    EXPECT_NE(detail.find(" LEFT JOIN $$CMSMV CMSMV ON"), std::string::npos) << detail;

    const std::string clerk = Server("clerk").Call("SvrData").AsString();
    // clerk's rights and button override come from its own records, unlike admin's.
    EXPECT_EQ(ValueOf(clerk, "POWER_DATA"), "A,N,N,NYNNNNNNYNNN,YNNNNNN,NNNNNNN");
    EXPECT_EQ(ValueOf(clerk, "EX_POWER"), "btnPrint=N");
    EXPECT_EQ(ValueOf(Server("manager").Call("SvrData").AsString(), "BaseLimited"), "Y");
}

TEST_P(HubServerTest, WhatIsAnswersDialectTodayAndTheLastNumber) {
    Variant server = Server();
    EXPECT_EQ(server.Call("WhatIs", {Variant("SQLTYPE")}).AsInteger(), 1);
    // Today's date as YYYYMMDD from local time, e.g. 20240112; a run across midnight could see the
    // two dates differ.
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char today[16];
    std::strftime(today, sizeof today, "%Y%m%d", &tm);
    // Spelled Whatis, the call must still reach WhatIs.
    EXPECT_EQ(server.Call("Whatis", {Variant("TODAY")}).AsString(), today);
    // A fresh connection has no last number yet, so SEQNO is empty.
    EXPECT_EQ(server.Call("WhatIs", {Variant("SEQNO")}).AsString(), "");
    // PASSWORD is refused with an exception rather than answered.
    EXPECT_THROW(server.Call("WhatIs", {Variant("PASSWORD")}), EOleException);
}

TEST_P(HubServerTest, GetFormatGivesTheUsersDocumentOfTheOwnCompanyOnly) {
    Variant server = Server();
    // A program without a document gives an empty string; another company throws.
    EXPECT_NE(server.Call("GetFormat", {Variant("DEMO"), Variant("RVMI32")}).AsString().find("<MT_User>"),
              std::string::npos);
    EXPECT_EQ(server.Call("GetFormat", {Variant("DEMO"), Variant("EQTI01")}).AsString(), "");
    EXPECT_THROW(server.Call("GetFormat", {Variant("OTHER"), Variant("RVMI32")}), EOleException);
}

TEST_P(HubServerTest, RecordTotalFollowsTheLastQueryAndTheTopRowLimit) {
    Variant server = Server();
    auto all = Open(server);
    // The demo has two main records; each Open makes GetRecCount report the rows its condition
    // matched, 0 for "1=2".
    EXPECT_EQ(server.Call("GetRecCount").AsInteger(), 2);
    auto none = Open(server, "1=2");
    EXPECT_EQ(none->main.RecordCount(), 0);
    EXPECT_EQ(server.Call("GetRecCount").AsInteger(), 0);
    // SetTopRow(1) caps the next query at one row, and the total follows that cap.
    server.Call("SetTopRow", {Variant(1)});
    auto top = Open(server);
    EXPECT_EQ(top->main.RecordCount(), 1);
    EXPECT_EQ(server.Call("GetRecCount").AsInteger(), 1);
}

TEST_P(HubServerTest, BaseDataRightsLimitLinesWhoseEquipmentIsOutOfUse) {
    const Variant prefix("D11_"), condition("EQTTL.TL001='R501' and EQTTL.TL002='20240112001'");
    // A blank answer means not limited; otherwise the count at index 0, then each key of the array
    // at index 1 in brackets, e.g. "1:[R501-20240112001-0001]".
    auto answer = [&](const Variant& server) {
        const Variant a = server.Call("GetBaseLimitedRecs", {prefix, condition, Variant(1)});
        if (a.IsBlank()) return std::string("not limited");
        std::string s = a[0].AsString() + ":";
        for (int i = a[1].LowBound(1); i <= a[1].HighBound(1); ++i) s += "[" + a[1][i].AsString() + "]";
        return s;
    };
    EXPECT_EQ(answer(Server("admin")), "not limited");  // BaseLimited is N
    Variant manager = Server("manager");
    EXPECT_EQ(answer(manager), "1:[R501-20240112001-0001]");
    // A condition matching no line gives a blank answer, as does the H11_ prefix next.
    EXPECT_EQ(manager.Call("GetBaseLimitedRecs", {prefix, Variant("EQTTL.TL002='new'"), Variant(2)}).IsBlank(), true);
    EXPECT_TRUE(manager.Call("GetBaseLimitedRecs", {Variant("H11_"), condition, Variant(1)}).IsBlank());
    // With EQ-004's MJ009 set to '3', the answer becomes a count of 0 with an empty key list.
    Db()->Exec("UPDATE $$EQTMJ SET MJ009 = '3' WHERE MJ002 = 'EQ-004'");  // scrapped
    EXPECT_EQ(answer(manager), "0:");
    // A condition with unbalanced parentheses, which would widen the WHERE clause if spliced in,
    // must throw.
    EXPECT_THROW(manager.Call("GetBaseLimitedRecs", {prefix, Variant("1=1) OR (1=1"), Variant(1)}), EOleException);
}

INSTANTIATE_TEST_SUITE_P(Backends, HubServerTest, HubBackends(), BackendName);

}  // namespace
}  // namespace tv::test
