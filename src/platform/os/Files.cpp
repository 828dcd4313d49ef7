/*
 * Wraps POSIX calls in functions that answer false or an empty text instead of raising. WriteAll
 * and ReadAll loop over write and read so that short or interrupted transfers still move the whole
 * content. WriteFileAtomic stages the content in a mkstemp file in the target's folder and renames
 * it over the target. ReadOwnerOnlyFile checks the type and permissions of the descriptor it then
 * reads from.
 */
#include "platform/os/Files.h"

#include "platform/os/Environment.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tv {

namespace {

bool WriteAll(int fd, std::string_view content)
{
    while (!content.empty()) {
        // write may take fewer bytes than asked; the loop resumes after the written prefix, and
        // EINTR retries without losing progress.
        const ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool ReadAll(int fd, std::string& content)
{
    content.clear();
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        content.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string WithTrailingSlash(std::string path)
{
    if (path.empty() || path.back() != '/') path.push_back('/');
    return path;
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    // The slash is kept, so "/usr/bin/app" gives "/usr/bin/"; a path with no slash gives "".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

bool FileExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& path)
{
    if (path.empty()) return false;
    std::string partial;
    partial.reserve(path.size());
    // The loop runs one step past the end so that the last component is created as well; each "/"
    // marks a prefix to create, so "a/b/c" tries "a", "a/b", then "a/b/c". Empty prefixes from a
    // leading slash, and "." or "..", are skipped.
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') {
            partial.push_back(path[i]);
            continue;
        }
        if (!partial.empty() && partial != "." && partial != ".." && !DirectoryExists(partial)) {
            // EEXIST is accepted because the folder may appear between the check and mkdir; the
            // final DirectoryExists decides the answer.
            if (::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) return false;
        }
        if (i < path.size()) partial.push_back('/');
    }
    return DirectoryExists(path);
}

bool DeleteFile(const std::string& path)
{
    return !path.empty() && ::unlink(path.c_str()) == 0;
}

bool ReadFileBytes(const std::string& path, std::string& content)
{
    content.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ReadAll(fd, content);
    ::close(fd);
    return ok;
}

bool WriteFileAtomic(const std::string& path, std::string_view content)
{
    if (path.empty()) return false;
    // mkstemp replaces the trailing "XXXXXX", so the temporary file sits in the target's own
    // folder, which rename needs.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    struct stat st {};
    // mkstemp makes the file 0600; a new file gets the usual mode, an existing one keeps its own.
    mode_t mode;
    if (::stat(path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        // umask can only be read by setting it, so it is set to 0 and restored at once; with a
        // umask of 022 a new file gets 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, content) && ::fsync(fd) == 0;
    // The descriptor is closed whatever failed before it, and a failed close also counts as a
    // failure.
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
    // On any failure the temporary file is removed and the target is left as it was.
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

bool AppendToFile(const std::string& path, std::string_view content)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, content);
    ok = ::close(fd) == 0 && ok;
    return ok;
}

SecretFileStatus ReadOwnerOnlyFile(const std::string& path, std::string& content)
{
    content.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return SecretFileStatus::Unreadable;
    // The checks look at the opened file itself, so a swapped path cannot slip past them.
    struct stat st {};
    SecretFileStatus status = SecretFileStatus::Ok;
    if (::fstat(fd, &st) != 0) status = SecretFileStatus::Unreadable;
    else if (!S_ISREG(st.st_mode)) status = SecretFileStatus::NotRegular;
    else if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) status = SecretFileStatus::TooOpen;
    else if (!ReadAll(fd, content)) status = SecretFileStatus::Unreadable;
    ::close(fd);
    if (status != SecretFileStatus::Ok) content.clear();
    return status;
}

std::string TempFolder()
{
    std::string dir = GetEnv("TMPDIR");
    if (dir.empty() || !DirectoryExists(dir)) dir = "/tmp";
    return WithTrailingSlash(std::move(dir));
}

std::string ExeFolder()
{
    char buffer[PATH_MAX];
    // readlink adds no terminator; one byte is kept spare and the string is built from the length
    // n.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return FolderOf(std::string(buffer, static_cast<std::size_t>(n)));
}

std::string ModuleFileName(const void* address)
{
    if (!address) address = reinterpret_cast<const void*>(&ModuleFileName);
    Dl_info info {};
    if (::dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname) return {};
    char resolved[PATH_MAX];
    // A path that realpath cannot resolve is returned as dladdr gave it.
    if (::realpath(info.dli_fname, resolved)) return resolved;
    return info.dli_fname;
}

}  // namespace tv
