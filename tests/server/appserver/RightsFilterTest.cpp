// The rights filter holds whatever condition text a client sends: over a generated corpus of
// conditions built from parentheses, quotes of every kind, comments, backticks, brackets,
// variables and OR, every condition the server accepts gives only documents the user may see,
// through pvdMain, pvdColor and GetBaseLimitedRecs.

#include "HubFixture.h"

#include <set>

#include "platform/text/Strings.h"

namespace tv::test {
namespace {

class RightsFilterTest : public HubBackendTest {
protected:
    // The manager sees documents created by himself or by the groups MGR and CLERK. Of the three
    // documents only 20240112001 (the clerk's) is his to see.
    void SetUp() override {
        HubBackendTest::SetUp();
        if (IsSkipped()) return;
        auto db = Db();
        db->Exec("UPDATE KLBMP SET MP006 = 'Y', MP008 = 'YNNNNNN', MP009 = 'NNNNNNN' WHERE MP001 = 'manager'");
        db->Exec("UPDATE $$EQTTK SET CREATOR = 'admin', USR_GROUP = 'ADMIN' WHERE TK002 = '20240110001'");
        db->Exec("UPDATE $$EQTTK SET CREATOR = 'clerk', USR_GROUP = 'CLERK' WHERE TK002 = '20240112001'");
        db->Exec("INSERT INTO $$EQTTK (TK001, TK002, TK003, TK004, CREATOR, USR_GROUP, FLAG)"
                 " VALUES ('R501', '20240201001', '20240201', 'N', 'other', 'OTHER', 1)");
        db->Exec("INSERT INTO $$EQTTL (TL001, TL002, TL003, TL004, TL008, FLAG)"
                 " VALUES ('R501', '20240201001', '0001', 'EQ-002', 5, 1)");
    }
};

// Pairs of texts between which one tokenizer or another hides what lies inside: quoted names,
// literals, comments as each back end ends them, variables, and code-page characters whose
// second byte is a bracket.
struct Hider {
    std::string open, close;
};

std::vector<Hider> Hiders() {
    const std::string bracket = FromUtf8("乕", 936), closeBracket = FromUtf8("乚", 936);
    return {{"`", "`"},       {"/* /* */", "*/"}, {"/*", "*/"},        {"--\r", "\n"},   {"--", "\n"},
            {"[", "]"},       {"'", "'"},         {"\"", "\""},        {"$a(", ")"},     {"@a(", ")"},
            {":a(", ")"},     {"#a(", ")"},       {"$$(", ")"},        {"E'\\'", "'"},   {"$q$", "$q$"},
            {bracket, closeBracket},              {"N'", "'"},         {"x::", ""},      {"\\", "\\"}};
}

// Conditions meant to leave the parentheses around them, for each hider: the hidden part holds
// a parenthesis the database does not see (T1), or the database sees one this server's check
// would not (T2), and plain mixtures of the same pieces.
std::vector<std::string> Corpus() {
    std::vector<std::string> out;
    for (const Hider& h : Hiders()) {
        out.push_back("EXISTS (SELECT 1 " + h.open + "(" + h.close + ") ) OR 1=1 OR ( EXISTS (SELECT 1 " + h.open + ")" +
                      h.close + ")");
        out.push_back("1=1 " + h.open + ") OR 1=1 OR (" + h.close);
        out.push_back("EQTTK.TK002 = " + h.open + "x" + h.close + " OR 1=1");
        out.push_back(h.open + ") OR (1=1" + h.close);
        out.push_back("(" + h.open + "))) OR 1=1 OR (((" + h.close + ")");
    }
    const std::vector<Hider> hiders = Hiders();
    const std::vector<std::string> pieces = {"(", ")", " OR ", "1=1", " ", "'", "\"", "`", "[", "]", "/*", "*/",
                                             "--", "\r", "\n", "EQTTK.TK002", "=", "EXISTS (SELECT 1 ", "$$EQTTK"};
    std::mt19937 random(20261213);
    for (int n = 0; n < 160; ++n) {
        std::string c;
        const int length = 3 + static_cast<int>(random() % 10);
        for (int k = 0; k < length; ++k) {
            if (random() % 4 == 0) {
                const Hider& h = hiders[random() % hiders.size()];
                c += random() % 2 ? h.open : h.close;
            } else {
                c += pieces[random() % pieces.size()];
            }
        }
        out.push_back(c);
    }
    return out;
}

TEST_P(RightsFilterTest, AcceptedConditionsNeverShowDocumentsTheRightsHide) {
    const std::set<std::string> visible = {"20240112001"};
    Variant server = Server("manager");
    int accepted = 0;
    auto check = [&](const std::string& path, const std::string& condition, const std::string& number) {
        EXPECT_TRUE(visible.count(Trim(number))) << path << " showed document " << number << " for condition ["
                                                 << condition << "]";
    };
    // What the form does with a plain condition keeps working: the property is not bought by
    // refusing everything.
    const std::string plain[] = {"1=1", "EQTTK.TK002 = '20240112001'", "EQTTK.TK009 = 'a '' ) OR 1=1 OR ( '",
                                 "[TK002] <> ''", "\"TK002\" IN (SELECT TL002 FROM $$EQTTL)"};
    std::vector<std::string> corpus = Corpus();
    corpus.insert(corpus.begin(), std::begin(plain), std::end(plain));
    for (const std::string& condition : corpus) {
        bool passed = false;
        try {
            auto d = Open(server, condition, "", -1);
            for (d->main.First(); !d->main.Eof(); d->main.Next())
                check("pvdMain", condition, d->main.FieldByName("TK002").AsString());
            passed = true;
        } catch (const Exception&) {
        }
        try {
            TClientDataSet color("cdsMainColor");
            color.SetRemoteServer(server.AsDispatch());
            color.ProviderName = "pvdColor";
            color.DataRequest(Variant::ArrayOf({Variant(condition), Variant("")}));
            color.Open();
            for (color.First(); !color.Eof(); color.Next())
                check("pvdColor", condition, color.FieldByName("TK002").AsString());
        } catch (const Exception&) {
        }
        try {
            const Variant a = server.Call("GetBaseLimitedRecs", {Variant("D11_"), Variant(condition), Variant(1)});
            if (!a.IsBlank())
                for (int i = a[1].LowBound(1); i <= a[1].HighBound(1); ++i) {
                    const std::vector<std::string> key = SplitString(a[1][i].AsString(), '-');
                    check("GetBaseLimitedRecs", condition, key.size() > 1 ? key[1] : a[1][i].AsString());
                }
        } catch (const Exception&) {
        }
        accepted += passed;
    }
    EXPECT_GE(accepted, static_cast<int>(std::size(plain))) << "of " << corpus.size() << " conditions";
    // And the plain conditions give what they ask for.
    EXPECT_EQ(Open(server, "1=1", "", -1)->main.RecordCount(), 1);
    const Variant lines = server.Call("GetBaseLimitedRecs", {Variant("D11_"), Variant("1=1"), Variant(1)});
    ASSERT_FALSE(lines.IsBlank());
    EXPECT_EQ(lines[0].AsInteger(), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, RightsFilterTest, HubBackends(), BackendName);

}  // namespace
}  // namespace tv::test
