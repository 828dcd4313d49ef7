/*
 * Checks the file helpers against a fresh ScratchFolder per test. They must create nested folders,
 * append to files and replace files atomically while keeping permissions, and read secret files
 * only when group and others have no access. The tests also cover the module and executable paths,
 * the temp folder and the user name. ScopedEnv changes an environment variable for one scope,
 * which lets TMPDIR, USER and LOGNAME be varied without affecting later tests.
 */
#include "platform/os/Files.h"

#include "platform/os/Environment.h"
#include "tests/platform/os/ScratchFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace tv {
namespace {

using test::ScopedEnv;
using test::ScratchFolder;

// Keeps the permission bits along with the setuid, setgid and sticky bits. If stat fails, the
// zeroed struct yields 0.
mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(FilesTest, ForceDirectoriesCreatesEveryMissingParent)
{
    ScratchFolder dir;
    // The trailing slash must be accepted, and the check without it must find the folder.
    const std::string deep = dir / "a/b/c/";
    EXPECT_TRUE(ForceDirectories(deep));
    EXPECT_TRUE(DirectoryExists(dir / "a/b/c"));
    EXPECT_TRUE(ForceDirectories(deep)) << "an existing folder is success";
    dir.Write("file", "x");
    // A regular file where a folder is needed makes creation fail rather than replacing the file.
    EXPECT_FALSE(ForceDirectories(dir / "file/sub")) << "a file in the way";
    EXPECT_TRUE(FileExists(dir / "file"));
    EXPECT_FALSE(FileExists(dir / "a")) << "a folder is not a file";
    EXPECT_FALSE(DirectoryExists(dir / "file"));
}

TEST(FilesTest, AppendAddsToTheEndAndCreatesTheFile)
{
    ScratchFolder dir;
    EXPECT_TRUE(AppendToFile(dir / "log", "one\n"));
    EXPECT_TRUE(AppendToFile(dir / "log", "two\n"));
    EXPECT_EQ(dir.Read("log"), "one\ntwo\n");
    // Appending does not create missing parent folders.
    EXPECT_FALSE(AppendToFile(dir / "missing/log", "x"));
    EXPECT_TRUE(DeleteFile(dir / "log"));
    // Deleting a file that is already gone reports failure.
    EXPECT_FALSE(DeleteFile(dir / "log"));
}

TEST(FilesTest, AtomicWriteReplacesContentAndKeepsPermissions)
{
    ScratchFolder dir;
    dir.Write("s.ini", "old");
    ::chmod((dir / "s.ini").c_str(), 0600);
    // Non-ASCII bytes must be written verbatim.
    ASSERT_TRUE(WriteFileAtomic(dir / "s.ini", "new\xC9\xE8"));
    EXPECT_EQ(dir.Read("s.ini"), "new\xC9\xE8");
    // The replacement keeps the old file's 0600 mode instead of taking the process default.
    EXPECT_EQ(ModeOf(dir / "s.ini"), 0600u);
    // No temporary file is left behind.
    int entries = 0;
    // The folder held only s.ini before the write, so one entry shows no leftovers.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++entries;
    EXPECT_EQ(entries, 1);
    EXPECT_FALSE(WriteFileAtomic(dir / "missing/x", "y"));
}

TEST(FilesTest, SecretFileMustBeClosedToGroupAndOthers)
{
    ScratchFolder dir;
    dir.Write("secret", "pw");
    // Any group or other bit, whether read or write, makes the file TooOpen; owner-only modes,
    // including read-only 0400, are Ok.
    const struct {
        mode_t mode;
        SecretFileStatus status;
    } cases[] = {
        {0600, SecretFileStatus::Ok},
        {0400, SecretFileStatus::Ok},
        {0640, SecretFileStatus::TooOpen},
        {0604, SecretFileStatus::TooOpen},
        {0620, SecretFileStatus::TooOpen},
    };
    for (const auto& c : cases) {
        ::chmod((dir / "secret").c_str(), c.mode);
        // Preset to "stale" to show that a refused read clears the output instead of leaving old
        // content.
        std::string content = "stale";
        EXPECT_EQ(ReadOwnerOnlyFile(dir / "secret", content), c.status) << std::oct << c.mode;
        EXPECT_EQ(content, c.status == SecretFileStatus::Ok ? "pw" : "");
    }
    std::string content;
    EXPECT_EQ(ReadOwnerOnlyFile(dir / "none", content), SecretFileStatus::Unreadable);
    // A missing path is Unreadable, while a folder that exists is NotRegular.
    EXPECT_EQ(ReadOwnerOnlyFile(dir.Path(), content), SecretFileStatus::NotRegular);
}

TEST(FilesTest, ModuleAndExecutableFoldersPointAtThisTestProgram)
{
    char exe[PATH_MAX];
    // readlink does not null-terminate, so the string is built from the returned length n; one
    // byte is reserved.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    const std::string exePath(exe, static_cast<std::size_t>(n));
    // The platform is linked statically, so its code lives in the test executable.
    EXPECT_EQ(ModuleFileName(), exePath);
    // ExeFolder keeps the trailing slash.
    EXPECT_EQ(ExeFolder(), exePath.substr(0, exePath.rfind('/') + 1));
    // An address inside the C library names that library instead.
    EXPECT_NE(ModuleFileName(reinterpret_cast<const void*>(&::write)).find("libc"), std::string::npos);
}

TEST(FilesTest, TempFolderFollowsTmpdirWhenItExists)
{
    ScratchFolder dir;
    {
        ScopedEnv tmp("TMPDIR", dir.Path().c_str());
        // The folder is returned with a trailing slash added.
        EXPECT_EQ(TempFolder(), dir.Path() + "/");
    }
    // TMPDIR naming a folder that does not exist falls back to /tmp/.
    ScopedEnv tmp("TMPDIR", (dir / "gone").c_str());
    EXPECT_EQ(TempFolder(), "/tmp/");
}

TEST(FilesTest, UserNameDoesNotDependOnTheEnvironment)
{
    const std::string name = UserName();
    ASSERT_FALSE(name.empty());
    // USER and LOGNAME are overridden, yet the result must not change.
    ScopedEnv user("USER", "someone-else");
    ScopedEnv logname("LOGNAME", "someone-else");
    EXPECT_EQ(UserName(), name);
}

}  // namespace
}  // namespace tv
