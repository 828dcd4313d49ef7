/*
 * Checks the mapping from backslash path text to native paths and the small path-text helpers.
 * Drive letters followed by a colon are dropped, backslashes become "/" and repeated separators
 * collapse to one. A drive with no backslash after its colon gives a relative path. The
 * trailing-backslash helpers add or remove only one backslash.
 */
#include "platform/os/Paths.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

TEST(PathsTest, NativePathMapsTheSystemsPathTexts)
{
    // Each pair is system-style input and the native path expected for it.
    const struct {
        const char* system;
        const char* native;
    } cases[] = {
        {"C:\\Tarvo\\Log\\Alert_x.log", "/Tarvo/Log/Alert_x.log"},
        {"c:\\Tarvo\\\\Log", "/Tarvo/Log"},        // root + "\Log" after a trailing "\"
        {"D:Pkg\\", "Pkg/"},                       // drive-relative stays relative
        {"Profile\\me\\", "Profile/me/"},
        {"/opt/tarvo/\\Log", "/opt/tarvo/Log"},    // a native root with a joined part
        {"\\\\server\\share\\f", "/server/share/f"},
        {"/opt//tarvo///x", "/opt/tarvo/x"},
        {"1:\\x", "1:/x"},                         // not a drive letter
        {"", ""},
        {"\xE4\xB8\xAD\\a", "\xE4\xB8\xAD/a"},     // UTF-8 bytes pass unchanged
    };
    // Printing the input on failure shows which mapping broke.
    for (const auto& c : cases) EXPECT_EQ(NativePath(c.system), c.native) << c.system;
}

TEST(PathsTest, TrailingBackslashIsAddedOrRemovedOnce)
{
    EXPECT_EQ(IncludeTrailingBackslash("C:\\Tarvo"), "C:\\Tarvo\\");
    EXPECT_EQ(IncludeTrailingBackslash("C:\\Tarvo\\"), "C:\\Tarvo\\");
    // Empty text becomes a lone backslash.
    EXPECT_EQ(IncludeTrailingBackslash(""), "\\");
    // Only one of the two trailing backslashes is removed.
    EXPECT_EQ(ExcludeTrailingBackslash("C:\\Tarvo\\\\"), "C:\\Tarvo\\");
    EXPECT_EQ(ExcludeTrailingBackslash("C:\\Tarvo"), "C:\\Tarvo");
    EXPECT_EQ(ExcludeTrailingBackslash(""), "");
}

TEST(PathsTest, DriveLetterNeedsALetterAndAColon)
{
    EXPECT_TRUE(HasDriveLetter("D:\\Pkg"));
    EXPECT_TRUE(HasDriveLetter("z:"));
    EXPECT_FALSE(HasDriveLetter("\\Pkg"));
    // The colon must come right after a single letter at the start.
    EXPECT_FALSE(HasDriveLetter("Pkg:x"));
    EXPECT_FALSE(HasDriveLetter("D"));
}

}  // namespace
}  // namespace tv
