// Data sets, data sources and fields as resource components: the handlers a resource names are
// the module's, a name the module lacks or a handler of the wrong shape fails the load naming
// it, and the platform objects behind the components are the ones the module works with.

#include <gtest/gtest.h>

#include "DataTestSupport_p.h"
#include "ProbeModule_p.h"
#include "platform/component/ResourceLoader.h"

namespace tv::test {
namespace {

class DataComponentsTest : public ::testing::Test {
protected:
    void SetUp() override { dm = Construct<TdmProbe>(nullptr); }
    void TearDown() override { Free(dm); }
    // Reads one more resource into the module and answers the error text, "" when it loads.
    std::string Read(const std::string& body) {
        try {
            ReadComponentResource(*dm, "inherited dmProbe: TdmProbe\n" + body + "end\n");
        } catch (const EReadError& e) {
            return e.what();
        }
        return {};
    }
    TdmProbe* dm = nullptr;
};

TEST_F(DataComponentsTest, ResourcesBindTheModulesHandlersByName) {
    EXPECT_EQ(Read("  object cdsProbeX: TStringField\n    FieldName = 'X'\n    DataSet = cdsProbe\n"
                   "    OnGetText = YMFieldGetText\n  end\n"),
              "");
    TField* x = dm->cdsProbe->FindField("X");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(FindFieldComponent(*dm, "cdsProbeX"), x);
    dm->cdsProbe->CreateDataSet();
    dm->cdsProbe->Append();
    x->SetAsString("202403");
    EXPECT_EQ(x->DisplayText(), "2024/03");

    const std::string missing = Read("  object cdsProbeY: TStringField\n    OnGetText = NoSuchHandler\n  end\n");
    EXPECT_NE(missing.find("NoSuchHandler"), std::string::npos) << missing;
    const std::string shape = Read("  object cdsProbeZ: TStringField\n    OnValidate = DateFieldGetText\n  end\n");
    EXPECT_FALSE(shape.empty()) << "a get-text handler cannot validate";
}

TEST_F(DataComponentsTest, DataSetEventsAndSourcesAreThePlatformObjects) {
    TClientDataSet& main = *dm->cdsMain;
    EXPECT_EQ(main.Name(), "cdsMain");
    EXPECT_EQ(dm->dsMain->DataSet(), &main);
    EXPECT_TRUE(main.BeforePost) << "bound in the base module's resource";
    EXPECT_TRUE(main.OnNewRecord);
    EXPECT_FALSE(main.AfterPost);
    EXPECT_EQ(dm->cdsMainColor->PacketRecords, 20);
    EXPECT_FALSE(dm->cdsMainColor->FetchOnDemand);
    EXPECT_EQ(dm->cdsSaveCondition->ProviderName, "pvdConSave");
    EXPECT_EQ(dm->cdsSaveCondition->IndexDefs.Count(), 1);
    EXPECT_EQ(dm->scLookUpData->ServerName(), "LookupWinS.Class1");
}

}  // namespace
}  // namespace tv::test
