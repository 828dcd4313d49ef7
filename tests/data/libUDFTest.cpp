// User-defined field definitions read from the demo installation through the host's counter
// service, as a form's broker reads them.

#include "data/libUDF.h"

#include <gtest/gtest.h>

#include "platform/data/ClientDataSet.h"
#include "services/HostServices.h"
#include "session/Brokers.h"
#include "tests/server/appserver/HubFixture.h"

namespace tv::test {
namespace {

class UDFDefinitionsTest : public HubBackendTest {
protected:
    void SetUp() override {
        // The base set-up may skip the backend. Returning early then leaves broker null, which
        // TearDown checks before freeing it.
        HubBackendTest::SetUp();
        if (IsSkipped()) return;
        broker = Construct<TBrokers>(nullptr);
        broker->UserID = "admin";
        broker->CompanyID = "DEMO";
        broker->DatabaseName = "DEMO";
        broker->ProgramID = "RVMI32";
        // The broker only takes the host object from services. The member outlives the broker,
        // because TearDown frees the broker before the fixture is destroyed.
        services = std::make_unique<THostServices>("admin", "DEMO");
        broker->HostObject = services->HostObject();
        // Every test here loads through the broker's services, so a failed connection stops the
        // test at once.
        ASSERT_TRUE(broker->ConnectServices());
        // body plays the form's detail data set. It offers TL004 for the resolver to find and
        // UDF01 as a field that no definition relates to.
        body.FieldDefs().Add("TL004", ftString, 20);
        body.FieldDefs().Add("UDF01", ftString, 60);
        body.CreateDataSet();
    }
    void TearDown() override {
        if (broker) Free(broker);
        HubBackendTest::TearDown();
    }
    std::unique_ptr<THostServices> services;
    TBrokers* broker = nullptr;
    TClientDataSet body{"cdsBody1"};
};

TEST_P(UDFDefinitionsTest, KindAndScopeChooseTheDefinitions) {
    struct Case {
        const char* kind;
        const char* scope;
        int count;
        int related;  // related fields of the first definition
    } cases[] = {
        {"Z01", "N", 1, 0},   {"Z01", "Y", 0, 0},   {"Z01", "ALL", 1, 0},
        {"Z01D", "N", 0, 0},  {"Z01D", "Y", 1, 1},  {"Z01D", "ALL", 1, 1},
        {"F01", "ALL", 0, 0},
    };
    for (const Case& c : cases) {
        // Definitions are loaded anew for each kind and scope, with no resolver, so no field is
        // looked up.
        auto defs = LoadUDFDefinitions(*broker, "RVMI32", c.kind, c.scope);
        ASSERT_EQ(defs->Count(), c.count) << c.kind << " " << c.scope;
        if (c.count == 0) continue;
        EXPECT_EQ(defs->Item(0).FieldName, "UDF01") << c.kind << " " << c.scope;
        EXPECT_EQ(defs->Item(0).RelatedFields.Count(), c.related) << c.kind << " " << c.scope;
        EXPECT_FALSE(defs->Item(0).QueryText.empty());
    }
}

TEST_P(UDFDefinitionsTest, RelatedFieldsAreResolvedByTheForm) {
    std::vector<std::string> asked;
    // The resolver is called once for each related field name, and the names it receives are
    // recorded.
    auto defs = LoadUDFDefinitions(*broker, "RVMI32", "Z01D", "ALL", [&](const std::string& name) -> TField* {
        asked.push_back(name);
        // The settings name a field as table, ".", field and one closing character.
        return name.rfind("EQTTL.", 0) == 0 ? body.FindField(name.substr(6, name.size() - 7)) : nullptr;
    });
    ASSERT_EQ(defs->Count(), 1);
    const TUDFField& d = defs->Item(0);
    EXPECT_EQ(d.QueryText, "SELECT MJ010 FROM $$EQTMJ WHERE MJ002 = ?");
    // The resolver gets the raw setting text. "EQTTL.TL004," is 12 characters long, so substr(6,
    // 5) yields "TL004".
    ASSERT_EQ(asked, std::vector<std::string>{"EQTTL.TL004,"});
    // FieldName keeps the raw text, trailing comma included, while Field holds the resolver's
    // result.
    EXPECT_EQ(d.RelatedFields.Item(0).FieldName, "EQTTL.TL004,");
    EXPECT_EQ(d.RelatedFields.Item(0).Field, body.FindField("TL004"));
    // The lookup compares field pointers. An unrelated field and a null field both give null.
    EXPECT_EQ(FindRelatedByField(d.RelatedFields, body.FindField("TL004")), &d.RelatedFields.Item(0));
    EXPECT_EQ(FindRelatedByField(d.RelatedFields, body.FindField("UDF01")), nullptr);
    EXPECT_EQ(FindRelatedByField(d.RelatedFields, nullptr), nullptr);
}

TEST_P(UDFDefinitionsTest, ProgramAndKindAreQuotedIntoTheStatement) {
    // A quote inside the program ID is doubled, so the ID stays one SQL literal.
    EXPECT_NE(UDFDefinitionsSql("RV'MI", "Z01", "N").find("TL003 = 'RV''MI'"), std::string::npos);
    // Program IDs containing quotes, OR clauses and statement separators are read as literal text.
    // They match no definition, and ADMTL still holds its 2 rows afterwards.
    for (const char* program : {"RVMI32' OR '1'='1", "X'; DELETE FROM ADMTL; --"}) {
        auto defs = LoadUDFDefinitions(*broker, program, "Z01D", "ALL");
        EXPECT_EQ(defs->Count(), 0) << program;
    }
    EXPECT_EQ(One(*Db(), "SELECT COUNT(*) FROM ADMTL"), "2");
}

TEST_P(UDFDefinitionsTest, NoCounterServiceGivesNoDefinitions) {
    // With the counter service cleared, loading returns an empty list rather than throwing.
    broker->CounterService.Clear();
    EXPECT_EQ(LoadUDFDefinitions(*broker, "RVMI32", "Z01D", "ALL")->Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, UDFDefinitionsTest, HubBackends(), BackendName);

}  // namespace
}  // namespace tv::test
