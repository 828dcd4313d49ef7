#pragma once
// The registry stand-in: the installation's key/value settings, kept in one INI file whose
// sections are full key paths, matched without regard to letter case:
//
//   [HKEY_LOCAL_MACHINE\Software\KLB\Veltrane]
//   ClientPath=/opt/tarvo/
//
//   TRegistry reg;
//   reg.RootKey = HKEY_LOCAL_MACHINE;
//   if (reg.OpenKeyReadOnly("Software\\KLB\\Veltrane")) path = reg.ReadString("ClientPath");
//
// The file (RegistryFileName): $TV_REGISTRY when set, whether or not the file exists yet;
// else /etc/tarvo/registry.ini when it exists; else $XDG_CONFIG_HOME/tarvo/registry.ini (or
// ~/.config/tarvo/registry.ini). A missing file is an empty registry. Writing goes to the same
// file, creating it and its folder. A key exists when its section or a section below it does;
// a key opened for writing gets its section with the first value written.

#include "platform/os/IniFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tv {

using HKEY = std::uint32_t;
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr HKEY HKEY_USERS = 0x80000003u;
inline constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;

// "HKEY_LOCAL_MACHINE" and so on; "" for an unknown root.
std::string RootKeyName(HKEY root);
// The native path of the store file, by the rule above.
std::string RegistryFileName();

class TRegistry {
public:
    TRegistry();
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey = HKEY_CURRENT_USER;

    // A path starting with "\" is taken from the root, any other below the open key (or the
    // root when none is open). OpenKey without create fails for a missing key.
    bool OpenKey(std::string_view key, bool canCreate);
    bool OpenKeyReadOnly(std::string_view key);
    void CloseKey();
    bool KeyExists(std::string_view key) const;
    bool HasOpenKey() const { return open_; }
    // The open key's path below the root, without a leading "\".
    const std::string& CurrentPath() const { return currentPath_; }

    bool ValueExists(std::string_view name) const;
    // "" for a missing value, as the class library answers.
    std::string ReadString(std::string_view name) const;
    // ERegistryException for a missing value or one that is not a number.
    int ReadInteger(std::string_view name) const;
    // ERegistryException without an open key, on a key opened read-only, or on a failed write.
    void WriteString(std::string_view name, std::string_view value);
    void WriteInteger(std::string_view name, int value);
    bool DeleteValue(std::string_view name);

private:
    std::string FullPath(std::string_view key) const;
    TIniFile& Store() const;
    std::string OpenSection() const;
    void RequireWritable(std::string_view name) const;

    std::string currentPath_;
    bool open_ = false;
    bool readOnly_ = false;
    mutable std::unique_ptr<TIniFile> store_;
};

}  // namespace tv
