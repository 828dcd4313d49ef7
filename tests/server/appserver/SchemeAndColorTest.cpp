// The smaller providers and calls of "HubSrv1.Class1": saved query schemes (pvdConSave and the
// scheme calls), colour texts (pvdColor) and look-up rows (pvdF2Win).

#include "HubFixture.h"

#include "platform/text/Strings.h"

namespace tv::test {
namespace {

// Each test works through the session that Server() returns. The two helpers below drive the
// saved-scheme provider and call the way the form does, so each expectation reads as what a user
// would see.
class SchemeAndColorTest : public HubBackendTest {
protected:
    // Reads every scheme row pvdConSave gives this session as "name=content@ActivePage". Names and
    // contents pass through U first. The tests compare whole ordered vectors, so the provider's
    // row order is part of what they check.
    static std::vector<std::string> Schemes(const Variant& server) {
        TClientDataSet cds("cdsSaveCondition");
        cds.SetRemoteServer(server.AsDispatch());
        cds.ProviderName = "pvdConSave";
        cds.Open();
        std::vector<std::string> out;
        for (cds.First(); !cds.Eof(); cds.Next())
            out.push_back(U(cds.FieldByName("NCONDITION").AsString()) + "=" + U(cds.FieldByName("VCONDITION").AsString()) +
                          "@" + cds.FieldByName("ActivePage").AsString());
        return out;
    }
    // Calls InsertConTable with a fixed form date of 20240301 and the program RVMI32. It returns
    // the server's answer text: empty means the scheme was stored, and any other text is the
    // reason it was refused.
    static std::string Insert(const Variant& server, const std::string& name, const std::string& content, bool replace,
                              const std::string& user = "admin") {
        return server
            .Call("InsertConTable", {Variant(name), Variant(user), Variant("20240301"), Variant("RVMI32"),
                                     Variant(content), Variant(1), Variant(replace)})
            .AsString();
    }
};

TEST_P(SchemeAndColorTest, SchemesAreSavedRenamedAndDeletedForTheirOwnerOnly) {
    Variant server = Server();
    server.Call("LoadTable", {Variant("admin"), Variant("RVMI32")});
    // This is the demo's stored scheme. Its content keeps the \a, \r\n and \b separators exactly
    // as stored, and it is listed with ActivePage 0, while schemes inserted here come back with 1.
    const std::string monthly = "本月单据=40\a单据日期\r\n>=\r\n20240101\r\nAND\b@0";
    EXPECT_EQ(Schemes(server), (std::vector<std::string>{monthly}));

    // The literal is split before the "0". Otherwise the hex escape \x03 would run on and take the
    // 0 into the same character.
    EXPECT_EQ(Insert(server, G("高运行量"), "500\aTL008 > 100\x03\x03" "0\x03", false), "");
    {
        // Dated by the server, not by the day the form sends (20240301).
        auto db = Db();
        EXPECT_EQ(One(*db, "SELECT CREATE_DATE FROM $$DOCUS WHERE NCONDITION = ?", {Variant("高运行量")}),
                  server.Call("WhatIs", {Variant("TODAY")}).AsString());
    }
    EXPECT_NE(Insert(server, G("高运行量"), "other", false), "");  // exists: the answer says why
    EXPECT_EQ(Insert(server, G("高运行量"), "replaced", true), "");
    // Together with the next line this pins the name limit: 21 bytes are refused and 20 are
    // accepted.
    EXPECT_NE(Insert(server, std::string(21, 'N'), "x", false), "");  // longer than 20 bytes
    EXPECT_EQ(Insert(server, std::string(20, 'N'), "x", false), "");
    EXPECT_NE(Insert(server, "   ", "x", false), "");
    EXPECT_NE(Insert(server, "mine", "x", false, "clerk"), "");  // someone else's schemes
    // The listing shows that replacing kept one row under the name. It also shows that the refused
    // inserts (duplicate, too long, blank, another user's) stored nothing.
    EXPECT_EQ(Schemes(server), (std::vector<std::string>{std::string(20, 'N') + "=x@1", monthly, "高运行量=replaced@1"}));

    // ChangeConName takes two of these name/user/program triples: the scheme as it is now and the
    // name it should get.
    auto pair = [](const std::string& name) { return Variant::ArrayOf({Variant(name), Variant("admin"), Variant("RVMI32")}); };
    EXPECT_NE(server.Call("ChangeConName", {pair(G("高运行量")), pair(G("本月单据"))}).AsString(), "");  // taken
    EXPECT_NE(server.Call("ChangeConName", {pair("missing"), pair("new")}).AsString(), "");
    EXPECT_EQ(server.Call("ChangeConName", {pair(G("高运行量")), pair("high")}).AsString(), "");
    EXPECT_EQ(server.Call("DeleteConTable", {Variant(std::string(20, 'N')), Variant("admin"), Variant("RVMI32")}).AsString(), "");
    EXPECT_NE(server.Call("DeleteConTable", {Variant("missing"), Variant("admin"), Variant("RVMI32")}).AsString(), "");
    // The rename and the delete took effect, and the two refused calls left the rows as they were.
    EXPECT_EQ(Schemes(server), (std::vector<std::string>{"high=replaced@1", monthly}));

    // The admin session is refused when it names another user, and the refusal reaches the client
    // as an exception, not as answer text.
    EXPECT_THROW(server.Call("LoadTable", {Variant("clerk"), Variant("RVMI32")}), EOleException);
    Variant clerk = Server("clerk");
    EXPECT_TRUE(Schemes(clerk).empty());
    // Naming the owner in the call does not let another session delete that owner's scheme.
    EXPECT_NE(clerk.Call("DeleteConTable", {Variant("high"), Variant("admin"), Variant("RVMI32")}).AsString(), "");
}

TEST_P(SchemeAndColorTest, ASharedSchemeIsListedForOthersAndChangedOnlyByItsOwner) {
    Variant admin = Server(), clerk = Server("clerk");
    auto share = [](const Variant& server, const std::string& name, const std::string& user, bool on) {
        return server.Call("ShareConTable", {Variant(name), Variant(user), Variant("RVMI32"), Variant(on)}).AsString();
    };
    const std::string monthly = "本月单据=40\a单据日期\r\n>=\r\n20240101\r\nAND\b@0";
    EXPECT_TRUE(Schemes(clerk).empty());
    EXPECT_NE(share(clerk, G("本月单据"), "admin", true), "");   // not the clerk's to share
    EXPECT_NE(share(clerk, G("本月单据"), "clerk", true), "");   // the clerk has none of that name
    EXPECT_NE(share(admin, "missing", "admin", true), "");
    EXPECT_EQ(share(admin, G("本月单据"), "admin", true), "");
    EXPECT_EQ(Schemes(clerk), (std::vector<std::string>{monthly}));
    // Read-only for the clerk: the changing calls name the clerk's own schemes only.
    EXPECT_NE(clerk.Call("DeleteConTable", {Variant(G("本月单据")), Variant("admin"), Variant("RVMI32")}).AsString(), "");
    EXPECT_NE(clerk.Call("DeleteConTable", {Variant(G("本月单据")), Variant("clerk"), Variant("RVMI32")}).AsString(), "");
    // The clerk may keep a scheme of the same name; each sees their own and the shared one.
    EXPECT_EQ(Insert(clerk, G("本月单据"), "mine", false, "clerk"), "");
    EXPECT_EQ(Schemes(clerk).size(), 2u);
    EXPECT_EQ(share(admin, G("本月单据"), "admin", false), "");
    // Unsharing removes only the admin's row from the clerk's list. The clerk's own scheme stays.
    EXPECT_EQ(Schemes(clerk), (std::vector<std::string>{"本月单据=mine@1"}));
    EXPECT_EQ(Schemes(admin), (std::vector<std::string>{monthly}));
}

TEST_P(SchemeAndColorTest, ColourTextsFollowTheRulesPerDocumentAndLine) {
    {
        auto db = Db();
        // Only the clerk's document line changes here. That gives the rules a line whose TL008
        // differs from the other document's.
        db->Exec("UPDATE $$EQTTL SET TL008 = 150 WHERE TL002 = '20240112001'");
        // A rule document of the user's own wins over the program's; a bold second condition.
        db->Exec("INSERT INTO $$ADMNH (NH001, NH002, NH003) VALUES ('RVMI32', 'clerk', ?)",
                 {"<colormanager><head><component name=\"gdHead\" enable=\"Y\">"
                  "<condition value=\"TK004='Y'\" colorx=\"1\" bkcolor=\"2\"/>"
                  "<condition value=\"1=1\" colorx=\"3\" bkcolor=\"x';DROP\" bold=\"Y\"/>"
                  "</component><component name=\"edTK009\" enable=\"N\"/></head></colormanager>"});
    }
    // Opens pvdColor with an empty condition and returns one string per document: its number, its
    // gdHead colour text, and each line's TL008 colour, or "-" when no TL008 field exists.
    auto colours = [](const Variant& server) {
        TClientDataSet color("cdsMainColor"), lines("cdsBodyColor");
        color.SetRemoteServer(server.AsDispatch());
        color.ProviderName = "pvdColor";
        color.DataRequest(Variant::ArrayOf({Variant(""), Variant("")}));
        color.Open();
        // The line dataset is bound to the nested field, so each pass over it walks the lines of
        // the current header row only.
        lines.SetDataSetField(static_cast<TDataSetField*>(&color.FieldByName("qryBodyColor")));
        std::vector<std::string> out;
        for (color.First(); !color.Eof(); color.Next()) {
            std::string s = color.FieldByName("TK002").AsString() + ":" + color.FieldByName("gdHead").AsString();
            for (lines.First(); !lines.Eof(); lines.Next())
                s += " " + lines.FieldByName("TL003").AsString() + ":" +
                     (lines.FindField("TL008") ? lines.FieldByName("TL008").AsString() : std::string("-"));
            out.push_back(s);
            EXPECT_EQ(color.FindField("edTK009"), nullptr);  // a disabled rule has no field
        }
        return out;
    };
    // The clerk's expected rows show the rule document at work. 20240110001 matches both
    // conditions but gets only the first one's colours. The non-numeric bkcolor "x';DROP" yields
    // no bkcolor entry, while bold=Y is kept.
    EXPECT_EQ(colours(Server("admin")), (std::vector<std::string>{
                                            "20240110001: 0001:",
                                            "20240112001:bkcolor=16777215;colorx=255 0001:bkcolor=65535;colorx=16711680",
                                        }));
    // Without body rules there is nothing to colour in the lines.
    EXPECT_EQ(colours(Server("clerk")), (std::vector<std::string>{
                                            "20240110001:bkcolor=2;colorx=1",
                                            "20240112001:colorx=3;bold=Y",
                                        }));
}

// The colour condition is built to break out of its parentheses. The server refuses the colour
// data but not the documents themselves.
TEST_P(SchemeAndColorTest, AColourConditionThatWouldLeaveTheQueryFailsTheColourDataOnly) {
    {
        auto db = Db();
        db->Exec("UPDATE $$ADMNH SET NH003 = ? WHERE NH001 = 'RVMI32'",
                 {"<colormanager><head><component name=\"gdHead\" enable=\"Y\">"
                  "<condition value=\"1=1) OR (SELECT MA005 FROM KLBMA) IS NOT NULL OR (1=1\" colorx=\"1\" bkcolor=\"2\"/>"
                  "</component></head></colormanager>"});
    }
    Variant server = Server();
    TClientDataSet color("cdsMainColor");
    color.SetRemoteServer(server.AsDispatch());
    color.ProviderName = "pvdColor";
    EXPECT_THROW(color.Open(), Exception);
    // The main provider still lists both documents after the colour provider refused.
    EXPECT_EQ(Open(server)->main.RecordCount(), 2);
}

TEST_P(SchemeAndColorTest, LookUpRowsAsADataSet) {
    Variant server = Server();
    TClientDataSet f2("cdsF2");
    f2.SetRemoteServer(server.AsDispatch());
    f2.ProviderName = "pvdF2Win";
    // The request array gives the table, a mode "01", an empty third element and the prefix
    // "EQ-00"; six equipment rows match.
    f2.DataRequest(Variant::ArrayOf({Variant("EQTMJ"), Variant("01"), Variant(), Variant("EQ-00")}));
    f2.Open();
    EXPECT_EQ(f2.RecordCount(), 6);
    ASSERT_NE(f2.FindField("MJ002"), nullptr);
    EXPECT_EQ(f2.FieldByName("MJ002").AsString(), "EQ-001");
    EXPECT_EQ(U(f2.FieldByName("MJ003").AsString()), "数控车床");
    // MJ022 arrives typed as a float, not as text.
    EXPECT_EQ(f2.FieldByName("MJ022").DataType(), ftFloat);
    f2.Close();
    // The users' table offers its names for choosing signers, nothing else of it.
    f2.DataRequest(Variant::ArrayOf({Variant("KLBMA"), Variant("02")}));
    // For KLBMA, mode "02" is refused outright.
    EXPECT_THROW(f2.Open(), Exception);
    f2.DataRequest(Variant::ArrayOf({Variant("KLBMA"), Variant("01")}));
    f2.Open();
    // Mode "01" opens KLBMA but leaves out MA005.
    EXPECT_EQ(f2.FindField("MA005"), nullptr);  // the password hash
    ASSERT_NE(f2.FindField("MA002"), nullptr);
}

// Each test runs once per back end listed by HubBackends, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Backends, SchemeAndColorTest, HubBackends(), BackendName);

}  // namespace
}  // namespace tv::test
