#include "runtime/UserDefINI.h"

#include "tests/platform/os/ScratchFolder.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

using test::ScopedEnv;
using test::ScratchFolder;

TEST(EscapeIniKeyTest, EveryEqualsSignIsEscaped)
{
    EXPECT_EQ(EscapeIniKey("A=B==C"), "A$EQUAL$B$EQUAL$$EQUAL$C");
    EXPECT_EQ(EscapeIniKey("plain"), "plain");
    EXPECT_EQ(EscapeIniKey(""), "");
}

class TUserDefIniTest : public ::testing::Test {
protected:
    ScratchFolder dir;
    // The client path in the system's form, without its trailing "\".
    std::string clientPath = dir.Path() + "\\client";
    void SetUp() override { dir.Write("client/keep.txt", ""); }
};

TEST_F(TUserDefIniTest, MissingFileAnswersNew)
{
    TUserDefIni formats(clientPath);
    EXPECT_EQ(formats.FileName(), clientPath + "\\UserDef.ini");
    EXPECT_TRUE(formats.Entries().empty());
    EXPECT_EQ(formats.GetPrintFormat("RVMI32", "Voucher"), "<New>");
}

TEST_F(TUserDefIniTest, PrintKeysWithEqualsSignsAreStoredAndFoundAgain)
{
    TUserDefIni formats(clientPath);
    ASSERT_TRUE(formats.SetPrintFormat("RVMI32", "TK001=A1", "Format \xC9\xE8"));
    ASSERT_TRUE(formats.SetPrintFormat("RVMI32", "Plain", "F2"));
    EXPECT_EQ(formats.GetPrintFormat("RVMI32", "TK001=A1"), "Format \xC9\xE8");
    EXPECT_EQ(dir.Read("client/UserDef.ini"),
              "[VoucherFormatDef]\nRVMI32_TK001$EQUAL$A1=Format \xC9\xE8\nRVMI32_Plain=F2\n");
    TUserDefIni reread(clientPath + "\\");
    EXPECT_EQ(reread.GetPrintFormat("rvmi32", "plain"), "F2") << "keys match without case";
    EXPECT_EQ(reread.GetPrintFormat("RVMI32", "TK001"), "<New>");
}

TEST_F(TUserDefIniTest, NewInAnyCaseDeletesTheEntry)
{
    TUserDefIni formats(clientPath);
    formats.SetPrintFormat("P", "K", "F");
    formats.SetPrintFormat("P", "Other", "G");
    ASSERT_TRUE(formats.SetPrintFormat("P", "K", "<new>"));
    EXPECT_EQ(formats.GetPrintFormat("P", "K"), "<New>");
    EXPECT_EQ(formats.GetPrintFormat("P", "Other"), "G");
    ASSERT_TRUE(formats.DeletePrintFormat("P", "Other"));
    EXPECT_TRUE(formats.Entries().empty());
    EXPECT_EQ(dir.Read("client/UserDef.ini"), "[VoucherFormatDef]\n");
}

TEST_F(TUserDefIniTest, FollowsTheRegistryAndFailsSoftly)
{
    dir.Write("registry.ini", "[HKEY_LOCAL_MACHINE\\Software\\KLB\\Veltrane]\nClientPath=" + clientPath + "\n");
    dir.Write("client/UserDef.ini", "[VoucherFormatDef]\nX_Y=Z\n");
    ScopedEnv env("TV_REGISTRY", (dir / "registry.ini").c_str());
    EXPECT_EQ(TUserDefIni().GetPrintFormat("X", "Y"), "Z");

    TUserDefIni nowhere(dir.Path() + "\\no\\such");
    EXPECT_FALSE(nowhere.SetPrintFormat("X", "Y", "Z"));
    EXPECT_EQ(nowhere.GetPrintFormat("X", "Y"), "<New>");
}

}  // namespace
}  // namespace tv
