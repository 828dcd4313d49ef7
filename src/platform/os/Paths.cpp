/*
 * Converts the system's backslash-joined path texts to native ones and adds or trims one trailing
 * backslash; nothing is kept between calls.
 */
#include "platform/os/Paths.h"

namespace tv {

bool HasDriveLetter(std::string_view path)
{
    if (path.size() < 2 || path[1] != ':') return false;
    const char c = path[0];
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string NativePath(std::string_view systemPath)
{
    // The drive goes before the loop, so "C:\a" becomes "/a" and a bare "C:" gives "".
    if (HasDriveLetter(systemPath)) systemPath.remove_prefix(2);
    std::string out;
    out.reserve(systemPath.size());
    for (char c : systemPath) {
        if (c == '\\') c = '/';
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out.push_back(c);
    }
    return out;
}

std::string IncludeTrailingBackslash(std::string_view path)
{
    std::string out(path);
    if (out.empty() || out.back() != '\\') out.push_back('\\');
    return out;
}

std::string ExcludeTrailingBackslash(std::string_view path)
{
    if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    return std::string(path);
}

}  // namespace tv
