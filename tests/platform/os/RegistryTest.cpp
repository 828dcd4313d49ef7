/*
 * Checks TRegistry, which keeps its keys as sections of an ini-style file. That file is named by
 * TV_REGISTRY, otherwise by an installation-wide file, otherwise by the user's config folder.
 * Section names such as "HKEY_LOCAL_MACHINE\\Software\\..." carry the root and the key path, and
 * both keys and value names match without case. Keys open relative to the open key or from the
 * root with a leading backslash. Writes need a key opened for writing and persist to the file,
 * which is created with its folder on first write.
 */
#include "platform/os/Registry.h"

#include "platform/base/Exceptions.h"
#include "tests/platform/os/ScratchFolder.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

using test::ScopedEnv;
using test::ScratchFolder;

TEST(RegistryLocationTest, ExplicitFileThenMachineThenUserConfig)
{
    ScratchFolder dir;
    {
        // An explicitly named file is used even though it does not exist yet.
        ScopedEnv reg("TV_REGISTRY", (dir / "not-yet.ini").c_str());
        EXPECT_EQ(RegistryFileName(), dir / "not-yet.ini");
    }
    // An installation-wide file would take precedence over the user-config paths checked below.
    if (std::filesystem::exists("/etc/tarvo/registry.ini"))
        GTEST_SKIP() << "this machine has an installation-wide registry file";
    // A nullptr value unsets the variable for the scope.
    ScopedEnv reg("TV_REGISTRY", nullptr);
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", dir.Path().c_str());
        EXPECT_EQ(RegistryFileName(), dir / "tarvo/registry.ini");
    }
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    ScopedEnv home("HOME", dir.Path().c_str());
    EXPECT_EQ(RegistryFileName(), dir / ".config/tarvo/registry.ini");
}

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file spells the root and path in mixed case; lookups must still find them.
        dir.Write("registry.ini",
                  "[hkey_local_machine\\SOFTWARE\\klb\\Veltrane]\n"
                  "ClientPath=C:\\Tarvo\\\n"
                  "Count=12\n"
                  "Word=abc\n"
                  "[HKEY_CURRENT_USER\\Software\\KLB\\Veltrane]\n"
                  "ClientPath=/home/u/tarvo/\n");
    }
    ScratchFolder dir;
    // Declared after dir so that its path exists when TV_REGISTRY is set. The variable stays set
    // for the whole test.
    ScopedEnv env{"TV_REGISTRY", (dir / "registry.ini").c_str()};
};

TEST_F(RegistryTest, KeysAndValuesMatchWithoutCase)
{
    TRegistry reg;
    reg.RootKey = HKEY_LOCAL_MACHINE;
    ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\KLB\\Veltrane"));
    EXPECT_EQ(reg.ReadString("clientpath"), "C:\\Tarvo\\");
    EXPECT_EQ(reg.ReadInteger("COUNT"), 12);
    EXPECT_TRUE(reg.ValueExists("Word"));
    // A missing value reads as an empty string, while ReadInteger throws both for a missing value
    // and for non-numeric text.
    EXPECT_EQ(reg.ReadString("Missing"), "");
    EXPECT_THROW(reg.ReadInteger("Word"), ERegistryException);
    EXPECT_THROW(reg.ReadInteger("Missing"), ERegistryException);
    reg.CloseKey();
    reg.RootKey = HKEY_CURRENT_USER;
    // Leading and trailing backslashes in the path are tolerated.
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\software\\klb\\veltrane\\"));
    EXPECT_EQ(reg.ReadString("ClientPath"), "/home/u/tarvo/");
}

TEST_F(RegistryTest, ParentKeysExistAndMissingOnesDoNotOpen)
{
    TRegistry reg;
    reg.RootKey = HKEY_LOCAL_MACHINE;
    EXPECT_TRUE(reg.KeyExists("Software\\KLB"));
    // A key matches only whole path parts, so "KL" is not a prefix match for "KLB".
    EXPECT_FALSE(reg.KeyExists("Software\\KL"));
    EXPECT_FALSE(reg.OpenKeyReadOnly("Software\\Other"));
    // With create set to false, a missing key is not made.
    EXPECT_FALSE(reg.OpenKey("Software\\Other", false));
    EXPECT_FALSE(reg.HasOpenKey());
    // Relative to the open key, or from the root with a leading "\".
    ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\KLB"));
    EXPECT_TRUE(reg.KeyExists("Veltrane"));
    EXPECT_TRUE(reg.KeyExists("\\Software\\KLB\\Veltrane"));
    ASSERT_TRUE(reg.OpenKeyReadOnly("Veltrane"));
    // The path is reported without a leading backslash.
    EXPECT_EQ(reg.CurrentPath(), "Software\\KLB\\Veltrane");
}

TEST_F(RegistryTest, WritesNeedAKeyOpenedForWriting)
{
    TRegistry reg;
    reg.RootKey = HKEY_LOCAL_MACHINE;
    ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\KLB\\Veltrane"));
    // Writing through a key opened read-only throws.
    EXPECT_THROW(reg.WriteString("ClientPath", "x"), ERegistryException);
    ASSERT_TRUE(reg.OpenKey("\\Software\\KLB\\Veltrane", false));
    reg.WriteString("CLIENTPATH", "/srv/tarvo/");
    reg.WriteInteger("ProfileType", 1);
    // Passing true creates the missing sections for the new path.
    ASSERT_TRUE(reg.OpenKey("\\Software\\KLB\\New\\Sub", true));
    reg.WriteString("A", "b");

    // A new instance reads from the file, which shows the writes were saved.
    TRegistry fresh;
    fresh.RootKey = HKEY_LOCAL_MACHINE;
    ASSERT_TRUE(fresh.OpenKeyReadOnly("Software\\KLB\\Veltrane"));
    EXPECT_EQ(fresh.ReadString("ClientPath"), "/srv/tarvo/");
    EXPECT_EQ(fresh.ReadInteger("ProfileType"), 1);
    // "New" exists because it is a parent of "New\\Sub".
    EXPECT_TRUE(fresh.KeyExists("\\Software\\KLB\\New"));
    // The file keeps its own spelling of the section and value names.
    EXPECT_NE(dir.Read("registry.ini").find("[hkey_local_machine\\SOFTWARE\\klb\\Veltrane]\n"
                                            "ClientPath=/srv/tarvo/\n"),
              std::string::npos);
}

TEST(RegistryCreateTest, FirstWriteCreatesTheFileAndItsFolder)
{
    ScratchFolder dir;
    ScopedEnv env("TV_REGISTRY", (dir / "etc/tarvo/registry.ini").c_str());
    TRegistry reg;
    reg.RootKey = HKEY_LOCAL_MACHINE;
    // With no file, every key is missing.
    EXPECT_FALSE(reg.OpenKeyReadOnly("Software\\KLB\\Veltrane")) << "missing file = empty registry";
    ASSERT_TRUE(reg.OpenKey("Software\\KLB\\Veltrane", true));
    reg.WriteString("ServerPath", "/srv/");
    // A new section is written with the root in upper case and the path as given, using "\n"
    // endings.
    EXPECT_EQ(dir.Read("etc/tarvo/registry.ini"),
              "[HKEY_LOCAL_MACHINE\\Software\\KLB\\Veltrane]\nServerPath=/srv/\n");
}

}  // namespace
}  // namespace tv
