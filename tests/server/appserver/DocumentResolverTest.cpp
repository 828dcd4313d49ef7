// pvdMain applying change logs: one transaction per change log, reconcile errors instead of
// lost updates, numbering by the server under a collision, and the guards on approval codes,
// keys and rights.

#include "HubFixture.h"

#include "platform/text/Strings.h"

namespace tv::test {
namespace {

class DocumentResolverTest : public HubBackendTest {
protected:
    struct Save {
        int errors = 0;
        std::vector<std::string> messages;  // UTF-8
    };
    static Save Apply(Document& d, int maxErrors = 0) {
        Save s;
        d.main.OnReconcileError = [&](TDataSet&, EReconcileError& e, TUpdateKind, TReconcileAction&) {
            s.messages.push_back(U(e.Message()));
        };
        s.errors = d.main.ApplyUpdates(maxErrors);
        return s;
    }
    static void SetText(TDataSet& ds, const char* field, const std::string& value) {
        if (ds.State() == dsBrowse) ds.Edit();
        ds.FieldByName(field).SetAsString(value);
        ds.Post();
    }
    static bool GoToLine(Document& d, const char* line) {
        return d.body.Locate("TL003", Variant(line));
    }
    // A new document as the form posts it: placeholder keys in the lines until the server's.
    static void AddDocument(Document& d, const std::string& type, const std::string& number,
                            const std::vector<std::pair<std::string, double>>& lines) {
        d.main.Append();
        d.main.FieldByName("TK001").SetAsString(type);
        d.main.FieldByName("TK002").SetAsString(number);
        d.main.FieldByName("TK003").SetAsString("20240115");
        d.main.FieldByName("TK004").SetAsString("N");
        d.main.FieldByName("CREATOR").SetAsString("admin");
        d.main.FieldByName("FLAG").SetAsFloat(1);
        for (const auto& [line, volume] : lines) {
            d.body.Append();
            d.body.FieldByName("TL001").SetAsString("~~~~");
            d.body.FieldByName("TL002").SetAsString("~~~~~~~~~~~");
            d.body.FieldByName("TL003").SetAsString(line);
            d.body.FieldByName("TL004").SetAsString("EQ-002");
            d.body.FieldByName("TL008").SetAsFloat(volume);
            d.body.FieldByName("TL014").SetAsString("N");
            d.body.Post();
        }
        d.main.Post();
    }
    std::string Message(const char* code) {
        auto db = Db();
        return One(*db, "SELECT MG002 FROM KLBMG WHERE MG001 = ?", {code});
    }
    // The catalogue text of `code` with its arguments filled in, whatever they are.
    bool IsMessage(const std::string& text, const char* code) {
        std::size_t at = 0;
        for (const auto& piece : Split(Message(code), "%s")) {
            at = text.find(piece, at);
            if (at == std::string::npos) return false;
            at += piece.size();
        }
        return true;
    }
    static std::vector<std::string> Split(const std::string& s, const std::string& sep) {
        std::vector<std::string> out;
        std::size_t from = 0, at;
        while ((at = s.find(sep, from)) != std::string::npos) {
            out.push_back(s.substr(from, at - from));
            from = at + sep.size();
        }
        out.push_back(s.substr(from));
        return out;
    }
    int Count(const std::string& sql, const SqlParams& params = {}) {
        auto db = Db();
        return StrToInt(One(*db, sql, params));
    }
};

TEST_P(DocumentResolverTest, ChangedLinesAndHeadersAreSavedAndReadBack) {
    Variant server = Server();
    auto d = Open(server, "EQTTK.TK002 = '20240112001'");
    SetText(d->main, "TK009", G("复查"));
    ASSERT_TRUE(GoToLine(*d, "0001"));
    d->body.Edit();
    d->body.FieldByName("TL008").SetAsFloat(61.5);
    d->body.Post();
    EXPECT_EQ(Apply(*d).errors, 0);
    EXPECT_EQ(d->main.ChangeCount(), 0);

    auto again = Open(Server(), "EQTTK.TK002 = '20240112001'");
    EXPECT_EQ(U(again->main.FieldByName("TK009").AsString()), "复查");
    EXPECT_DOUBLE_EQ(again->body.FieldByName("TL008").AsFloat(), 61.5);
}

TEST_P(DocumentResolverTest, AChangeMadeByAnotherSessionComesBackAsAReconcileError) {
    struct Case {
        const char* name;
        std::function<void(Document&)> first, second;
        const char* code;
    } cases[] = {
        {"both change the header", [](Document& a) { SetText(a.main, "TK009", "first"); },
         [](Document& b) { SetText(b.main, "TK009", "second"); }, "000009"},
        {"both change one line", [](Document& a) { GoToLine(a, "0001"); SetText(a.body, "TL013", "first"); },
         [](Document& b) { GoToLine(b, "0001"); SetText(b.body, "TL013", "second"); }, "000009"},
        {"the document is deleted, then its header changed", [](Document& a) { a.main.Delete(); },
         [](Document& b) { SetText(b.main, "TK009", "second"); }, "200901"},
        {"the document is deleted, then a line changed", [](Document& a) { a.main.Delete(); },
         [](Document& b) { GoToLine(b, "0001"); SetText(b.body, "TL013", "second"); }, "200901"},
    };
    for (const Case& c : cases) {
        Variant one = Server(), two = Server();
        auto a = Open(one, "EQTTK.TK002 = '20240112001'");
        auto b = Open(two, "EQTTK.TK002 = '20240112001'");
        c.first(*a);
        ASSERT_EQ(Apply(*a).errors, 0) << c.name;
        c.second(*b);
        const Save s = Apply(*b);
        EXPECT_EQ(s.errors, 1) << c.name;
        ASSERT_EQ(s.messages.size(), 1u) << c.name;
        EXPECT_TRUE(IsMessage(s.messages[0], c.code)) << c.name << ": " << s.messages[0];
        EXPECT_GT(b->main.ChangeCount(), 0) << c.name;  // the client keeps its change log
        auto db = Db();
        EXPECT_NE(One(*db, "SELECT COUNT(*) FROM $$EQTTK WHERE TK009 = 'second'"), "1") << c.name;
        EXPECT_EQ(One(*db, "SELECT COUNT(*) FROM $$EQTTL WHERE TL013 = 'second'"), "0") << c.name;
        db.reset();
        TearDown();  // a fresh installation for the next case
        SetUp();
    }
}

TEST_P(DocumentResolverTest, TheServerNumbersNewDocumentsAndSkipsANumberTakenMeanwhile) {
    Variant one = Server(), two = Server();
    one.Call("SetIsSeq", {Variant(true)});
    two.Call("SetIsSeq", {Variant(true)});
    auto a = Open(one, "1=2");
    auto b = Open(two, "1=2");
    // Both forms proposed the same next number before either saved.
    AddDocument(*a, "R501", "20240115001", {{"0001", 5}, {"0002", 6}});
    AddDocument(*b, "R501", "20240115001", {{"0001", 7}});
    ASSERT_EQ(Apply(*a).errors, 0);
    EXPECT_EQ(one.Call("WhatIs", {Variant("SEQNO")}).AsString(), "20240115001");
    ASSERT_EQ(Apply(*b).errors, 0);
    EXPECT_EQ(two.Call("WhatIs", {Variant("SEQNO")}).AsString(), "20240115002");

    auto db = Db();
    EXPECT_EQ(One(*db, "SELECT COUNT(*) FROM $$EQTTL WHERE TL001 = 'R501' AND TL002 = '20240115001'"), "2");
    EXPECT_EQ(One(*db, "SELECT TL008 FROM $$EQTTL WHERE TL002 = '20240115002'"), "7");
    EXPECT_EQ(One(*db, "SELECT COUNT(*) FROM $$EQTTL WHERE TL001 LIKE '~%' OR TL002 LIKE '~%'"), "0");
}

// A save the client repeats because its answer was lost: the request id it carries makes the
// server answer as the first time instead of entering the document twice.
TEST_P(DocumentResolverTest, ARepeatedSaveRequestIsAnsweredOnceAndNeverAppliedTwice) {
    // Passes calls on to the server and keeps the arguments of the last save as they were sent.
    class Keeper : public IDispatch {
    public:
        explicit Keeper(Variant target) : target_(std::move(target)) {}
        Variant Invoke(std::string_view name, InvokeKind kind, std::vector<Variant>& args) override {
            if (SameText(name, "AS_ApplyUpdates")) save = args;
            return target_.AsDispatch()->Invoke(name, kind, args);
        }
        std::vector<Variant> save;

    private:
        Variant target_;
    };
    const char* documents = "SELECT COUNT(*) FROM $$EQTTK WHERE TK001 = 'R501' AND TK003 = '20240115'";
    struct Case {
        const char* name;
        std::function<void(std::vector<Variant>&, const std::vector<Variant>& other)> change;  // the repeat's arguments
        bool refused;
        int documents;  // after the repeat
    } cases[] = {
        {"the same request again", [](auto&, auto&) {}, false, 1},
        {"the same request on a new server object", [](auto&, auto&) {}, false, 1},
        {"the same id with another change log", [](auto& a, auto& other) { a[1] = other[1]; }, true, 1},
        {"an id that is no id", [](auto& a, auto&) { a[5] = Variant("1' OR '1'='1"); }, true, 1},
        {"no id: applied again", [](auto& a, auto&) { a.resize(5); }, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Variant server = Server();
        server.Call("SetIsSeq", {Variant(true)});
        auto keeper = std::make_shared<Keeper>(server);
        auto d = Open(Variant(DispatchPtr(keeper)), "1=2");
        AddDocument(*d, "R501", "20240115001", {{"0001", 5}, {"0002", 6}});
        ASSERT_EQ(Apply(*d).errors, 0);
        const std::vector<Variant> first = keeper->save;
        ASSERT_EQ(first.size(), 6u) << "a save carries its request id";
        EXPECT_TRUE(d->main.PendingRequestId().empty());
        // The change log of another document (its own type, saved on its own), for the case
        // that swaps it in.
        auto other = Open(Variant(DispatchPtr(keeper)), "1=2");
        AddDocument(*other, "R502", "20240115777", {{"0001", 9}});
        ASSERT_EQ(Apply(*other).errors, 0);
        const std::vector<Variant> otherSave = keeper->save;

        Variant again = std::string(c.name).find("new server") != std::string::npos ? Server() : server;
        again.Call("SetIsSeq", {Variant(true)});
        std::vector<Variant> args = first;
        c.change(args, otherSave);
        bool refused = false;
        try {
            again.AsDispatch()->Invoke("AS_ApplyUpdates", InvokeKind::Method, args);
        } catch (const EOleException&) {
            refused = true;
        }
        EXPECT_EQ(refused, c.refused);
        if (!refused) {
            EXPECT_EQ(args[3].AsInteger(), 0);
            // A repeat answers the number the first save gave; a fresh save takes the next one.
            EXPECT_EQ(again.Call("WhatIs", {Variant("SEQNO")}).AsString(),
                      c.documents == 1 ? "20240115001" : "20240115002");
        }
        EXPECT_EQ(Count(documents), c.documents);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM $$ADMAR WHERE AR001 = 'admin'"), 2);
        TearDown();
        SetUp();
    }
}

// A save the server refused left nothing behind, so its repeat is judged afresh.
TEST_P(DocumentResolverTest, ARefusedSaveIsNotRememberedAsApplied) {
    Variant server = Server();
    auto d = Open(server, "1=2");
    AddDocument(*d, "R501", "20240112001", {{"0001", 5}});  // a number that is taken, no numbering
    ASSERT_EQ(Apply(*d).errors, 1);
    EXPECT_TRUE(d->main.PendingRequestId().empty()) << "an answered save keeps no id";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM $$ADMAR"), 0);
    d->main.Edit();
    d->main.FieldByName("TK002").SetAsString("20240112099");
    d->main.Post();
    EXPECT_EQ(Apply(*d).errors, 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM $$EQTTK WHERE TK001 = 'R501' AND TK002 = '20240112099'"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM $$ADMAR"), 1);
}

TEST_P(DocumentResolverTest, ATakenNumberIsAKeyViolationWhenTheServerDoesNotNumber) {
    struct Case {
        const char* type;
        bool isSeq;
    } cases[] = {{"R501", false}, {"R502", true}};  // R502 numbers by hand
    for (const Case& c : cases) {
        {
            auto db = Db();
            db->Exec("INSERT INTO $$EQTTK (TK001, TK002, TK003, TK004, FLAG) VALUES (?, '20240115001', '20240115', 'N', 1)",
                     {c.type});
        }
        Variant server = Server();
        server.Call("SetIsSeq", {Variant(c.isSeq)});
        auto d = Open(server, "1=2");
        AddDocument(*d, c.type, "20240115001", {{"0001", 5}});
        const Save s = Apply(*d);
        EXPECT_EQ(s.errors, 1) << c.type;
        ASSERT_EQ(s.messages.size(), 1u);
        EXPECT_TRUE(IsMessage(s.messages[0], "000002")) << s.messages[0];
        EXPECT_NE(s.messages[0].find(std::string(c.type) + "-20240115001"), std::string::npos) << s.messages[0];
        EXPECT_EQ(Count("SELECT COUNT(*) FROM $$EQTTL WHERE TL002 = '20240115001'"), 0) << c.type;
        EXPECT_EQ(server.Call("WhatIs", {Variant("SEQNO")}).AsString(), "");
    }
}

TEST_P(DocumentResolverTest, AFailureInTheMiddleLeavesTheDatabaseAsItWas) {
    const int headers = Count("SELECT COUNT(*) FROM $$EQTTK");
    const int lines = Count("SELECT COUNT(*) FROM $$EQTTL");
    Variant server = Server();
    {
        // The third line repeats the first line's key: the header and two lines went in first.
        auto d = Open(server, "1=2");
        AddDocument(*d, "R502", "M-0001", {{"0001", 5}, {"0002", 6}, {"0001", 7}});
        EXPECT_EQ(Apply(*d).errors, 1);
    }
    {
        // Whatever error allowance the client names: a changed header and a refused line.
        auto d = Open(server, "EQTTK.TK002 = '20240112001'");
        SetText(d->main, "TK009", "changed");
        d->body.Append();
        d->body.FieldByName("TL003").SetAsString("0001");  // taken
        d->body.FieldByName("TL004").SetAsString("EQ-003");
        d->body.Post();
        EXPECT_EQ(Apply(*d, -1).errors, 1);
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM $$EQTTK"), headers);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM $$EQTTL"), lines);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM $$EQTTK WHERE TK009 = 'changed'"), 0);
}

TEST_P(DocumentResolverTest, ApprovalCodesKeysAndRightsAreGuarded) {
    struct Case {
        const char* name;
        const char* user;
        const char* document;
        std::function<void(Document&)> change;
        const char* code;  // nullptr: saved
    } cases[] = {
        {"edit an approved document", "admin", "20240110001", [](Document& d) { SetText(d.main, "TK009", "x"); }, "200907"},
        {"delete an approved document", "admin", "20240110001", [](Document& d) { d.main.Delete(); }, "200907"},
        {"approve through the change log", "admin", "20240112001", [](Document& d) { SetText(d.main, "TK004", "Y"); }, "200908"},
        {"approve a line through the change log", "admin", "20240112001",
         [](Document& d) { GoToLine(d, "0001"); SetText(d.body, "TL014", "Y"); }, "200908"},
        {"change a saved key", "admin", "20240112001", [](Document& d) { SetText(d.main, "TK002", "20240112009"); }, "200915"},
        {"void", "admin", "20240112001", [](Document& d) { SetText(d.main, "TK004", "V"); }, nullptr},
        {"void without the right", "clerk", "20240112001", [](Document& d) { SetText(d.main, "TK004", "V"); }, "200903"},
        {"edit with the right", "clerk", "20240112001", [](Document& d) { SetText(d.main, "TK009", "x"); }, nullptr},
        {"edit without the right", "viewer", "20240112001", [](Document& d) { SetText(d.main, "TK009", "x"); }, "200903"},
        {"delete without the right", "clerk", "20240112001", [](Document& d) { d.main.Delete(); }, "200904"},
        {"delete", "admin", "20240112001", [](Document& d) { d.main.Delete(); }, nullptr},
        {"add without the right", "viewer", "",
         [](Document& d) { AddDocument(d, "R502", "M-1", {{"0001", 1}}); }, "200902"},
    };
    for (const Case& c : cases) {
        Variant server = Server(c.user);
        auto d = Open(server, *c.document ? "EQTTK.TK002 = '" + std::string(c.document) + "'" : "1=2");
        c.change(*d);
        const Save s = Apply(*d);
        if (!c.code) {
            EXPECT_EQ(s.errors, 0) << c.name << ": " << (s.messages.empty() ? "" : s.messages[0]);
        } else {
            EXPECT_EQ(s.errors, 1) << c.name;
            ASSERT_EQ(s.messages.size(), 1u) << c.name;
            EXPECT_TRUE(IsMessage(s.messages[0], c.code)) << c.name << ": " << s.messages[0];
        }
        TearDown();
        SetUp();
    }
    // Voiding carries the code into the lines through the form; the server takes the lines' too.
    Variant server = Server();
    auto d = Open(server, "EQTTK.TK002 = '20240112001'");
    d->main.Edit();
    d->main.FieldByName("TK004").SetAsString("V");
    GoToLine(*d, "0001");
    SetText(d->body, "TL014", "V");
    d->main.Post();
    EXPECT_EQ(Apply(*d).errors, 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM $$EQTTL WHERE TL002 = '20240112001' AND TL014 = 'V'"), 1);
}

// Who wrote a record and when, and who approved it, are the server's to say: whatever a client
// puts into those fields, a new record carries the session's user, group and company and the
// server's date and no approver, and a change keeps them and names the session's user as the
// modifier.
TEST_P(DocumentResolverTest, AuditAndApprovalFieldsComeFromTheSession) {
    const std::string today = Server("clerk").Call("WhatIs", {Variant("TODAY")}).AsString();
    // What a client sends in each field, and what the server keeps: on a new record and on a
    // change of the stored document 20240112001 (the administrator's, its line the clerk's).
    struct Field {
        const char* name;
        Variant sent;
        std::string added, changed, addedLine, changedLine;
    };
    const Field fields[] = {
        {"CREATOR", Variant(""), "clerk", "admin", "clerk", "clerk"},
        {"CREATOR", Variant::Null(), "clerk", "admin", "clerk", "clerk"},
        {"CREATOR", Variant("admin"), "clerk", "admin", "clerk", "clerk"},
        {"USR_GROUP", Variant("ADMIN"), "CLERK", "ADMIN", "CLERK", "<none>"},
        {"COMPANY", Variant("OTHER"), "DEMO", "DEMO", "DEMO", "DEMO"},
        {"CREATE_DATE", Variant("19990101"), today, "20240112", today, "<none>"},
        {"MODIFIER", Variant("admin"), "<none>", "clerk", "<none>", "clerk"},
        {"MODIFIER", Variant(""), "<none>", "clerk", "<none>", "clerk"},
        {"MODI_DATE", Variant("19990101"), "<none>", today, "<none>", today},
        {"TK005", Variant("admin"), "<none>", "<none>", "", ""},
        {"TK011", Variant("19990101"), "20240115", "20240112", "", ""},
    };
    auto put = [](TDataSet& ds, const Field& f) {
        if (f.sent.IsNull()) ds.FieldByName(f.name).Clear();
        else ds.FieldByName(f.name).SetAsString(f.sent.AsString());
    };
    auto stored = [&](const char* table, const char* where, const char* field) {
        auto db = Db();
        std::string v = One(*db, std::string("SELECT ") + field + " FROM $$" + table + " WHERE " + where);
        return v.empty() ? std::string("<none>") : v;  // null and empty are one for a client
    };
    for (const Field& f : fields) {
        const bool line = f.name[0] != 'T';
        SCOPED_TRACE(std::string(f.name) + " sent as [" + (f.sent.IsNull() ? "null" : f.sent.AsString()) + "]");
        Variant server = Server("clerk");  // may add and edit, not approve
        auto d = Open(server, "1=2");
        AddDocument(*d, "R502", "M-1", {{"0001", 5}});
        d->main.Edit();
        put(d->main, f);
        if (line) {
            d->body.First();
            d->body.Edit();
            put(d->body, f);
            d->body.Post();
        }
        d->main.Post();
        ASSERT_EQ(Apply(*d).errors, 0);
        EXPECT_EQ(stored("EQTTK", "TK002 = 'M-1'", f.name), f.added);
        if (line) {
            EXPECT_EQ(stored("EQTTL", "TL002 = 'M-1'", f.name), f.addedLine);
        }

        d = Open(server, "EQTTK.TK002 = '20240112001'");
        d->main.Edit();
        d->main.FieldByName("TK009").SetAsString("changed");
        put(d->main, f);
        if (line) {
            ASSERT_TRUE(GoToLine(*d, "0001"));
            d->body.Edit();
            d->body.FieldByName("TL013").SetAsString("changed");
            put(d->body, f);
            d->body.Post();
        }
        d->main.Post();
        ASSERT_EQ(Apply(*d).errors, 0);
        EXPECT_EQ(stored("EQTTK", "TK002 = '20240112001'", f.name), f.changed);
        if (line) {
            EXPECT_EQ(stored("EQTTL", "TL002 = '20240112001'", f.name), f.changedLine);
        }
        EXPECT_EQ(stored("EQTTK", "TK002 = '20240112001'", "TK009"), "changed");
        TearDown();
        SetUp();
    }
}

// A record without a creator belongs to nobody: with rights per record, the user reaches it only
// through the rights on the group's or on other groups' records.
TEST_P(DocumentResolverTest, ARecordWithoutACreatorIsNobodysOwn) {
    struct Case {
        Variant creator;
        const char* group;
        const char* code;  // nullptr: saved
    } cases[] = {
        {Variant(""), "CLERK", "200903"},       // the clerk's group: may see it, not change it
        {Variant::Null(), "CLERK", "200903"},
        {Variant("clerk"), "ADMIN", nullptr},   // the clerk's own
    };
    for (const Case& c : cases) {
        const std::string name = c.creator.IsNull() ? std::string("null") : c.creator.AsString();
        {
            auto db = Db();
            // Rights per record: own records changed, the group's only seen.
            db->Exec("UPDATE KLBMP SET MP006 = 'Y', MP007 = 'NYNNNNNNYNNN', MP008 = 'YNNNNNN', MP009 = 'NNNNNNN'"
                     " WHERE MP001 = 'clerk'");
            db->Exec("UPDATE $$EQTTK SET CREATOR = ?, USR_GROUP = ? WHERE TK002 = '20240112001'", {c.creator, c.group});
        }
        Variant server = Server("clerk");
        auto d = Open(server, "EQTTK.TK002 = '20240112001'");
        ASSERT_EQ(d->main.RecordCount(), 1) << name;
        SetText(d->main, "TK009", "changed");
        const Save s = Apply(*d);
        if (c.code) {
            ASSERT_EQ(s.messages.size(), 1u) << name;
            EXPECT_TRUE(IsMessage(s.messages[0], c.code)) << name << ": " << s.messages[0];
            EXPECT_EQ(Count("SELECT COUNT(*) FROM $$EQTTK WHERE TK009 = 'changed'"), 0) << name;
        } else {
            EXPECT_EQ(s.errors, 0) << name;
        }
        // Outside the group nothing of it is seen.
        {
            auto db = Db();
            db->Exec("UPDATE $$EQTTK SET USR_GROUP = 'ADMIN' WHERE TK002 = '20240112001'");
        }
        EXPECT_EQ(Open(server, "EQTTK.TK002 = '20240112001'")->main.RecordCount(), c.code ? 0 : 1) << name;
        TearDown();
        SetUp();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, DocumentResolverTest, HubBackends(), BackendName);

}  // namespace
}  // namespace tv::test
