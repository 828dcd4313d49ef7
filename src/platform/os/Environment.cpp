/*
 * Answers environment lookups through getenv, and the user's name and home folder from the
 * password database entry of the effective user. The two identity calls fall back in opposite
 * orders: UserName prefers the database over $USER and $LOGNAME, while HomeFolder prefers $HOME
 * over the database.
 */
#include "platform/os/Environment.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace tv {

namespace {

// getpwuid_r into a buffer of our own: getpwuid's static result is not safe across threads.
bool LookUpUser(std::string& name, std::string& home)
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when it has no limit, and then 16384 bytes are used; an entry too large
    // for the buffer makes getpwuid_r fail, and the lookup answers false.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* result = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result)
        return false;
    name = result->pw_name ? result->pw_name : "";
    home = result->pw_dir ? result->pw_dir : "";
    return true;
}

}  // namespace

std::string GetEnv(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    return value ? std::string(value) : std::string();
}

bool EnvIsSet(const std::string& name)
{
    return std::getenv(name.c_str()) != nullptr;
}

std::string UserName()
{
    std::string name, home;
    if (LookUpUser(name, home) && !name.empty()) return name;
    name = GetEnv("USER");
    return name.empty() ? GetEnv("LOGNAME") : name;
}

std::string HomeFolder()
{
    std::string home = GetEnv("HOME");
    if (home.empty()) {
        std::string name;
        LookUpUser(name, home);
    }
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    return home;
}

}  // namespace tv
