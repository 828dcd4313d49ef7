// The attachment dialog's library as the module reaches it: through the registration file of
// the installation, by class name, with the calls the document window makes.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/automation/Automation.h"

namespace tv::test {
namespace {

TEST(AnnexPluginTest, TheRegisteredLibraryServesTheWindowsCalls) {
    setenv("TV_AUTOMATION_REGISTRY", TV_AUTOMATION_INI, 1);
    Variant annex(CreateOleObject("annexsvcc.class1"));
    ASSERT_TRUE(annex.IsObject());
    // Init takes exactly the six values the window passes.
    EXPECT_THROW(annex.Call("Init", {Variant("DEMO"), Variant("admin")}), Exception);
    EXPECT_TRUE(annex.Call("Init", {Variant("DEMO"), Variant("admin"), Variant("RVMI32"), Variant("R501||20240110001"),
                                    Variant("TK001||TK002"), Variant("1")})
                    .AsBoolean());
    annex.Set("ParentHandle", Variant(4242ll));
    EXPECT_EQ(annex.Get("ParentHandle").AsInt64(), 4242);
    // Without the window's connection there is nothing to show.
    EXPECT_EQ(annex.Call("ShowModal").AsInteger(), 0);
    EXPECT_THROW(annex.Call("Unknown"), Exception);
}

}  // namespace
}  // namespace tv::test
