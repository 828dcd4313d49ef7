/*
 * Keeps registry-style keys and values in one INI file read through TIniFile, where a section is
 * named by the root key's name, a backslash and the key path. TRegistry holds only the open key's
 * path and mode. FullPath resolves a requested key against that path, KeyExists and OpenSection
 * search the file's sections without regard to case, and reads and writes go to the section
 * OpenSection finds. A key must be opened with OpenKey or OpenKeyReadOnly before values are read
 * or written, and the store file is located again on each access.
 */
#include "platform/os/Registry.h"

#include "platform/base/Exceptions.h"
#include "platform/os/Environment.h"
#include "platform/os/Files.h"
#include "platform/text/Strings.h"

namespace tv {

namespace {

// "a\\b\" and "\a\b" name the same key: empty segments are dropped.
std::string NormalizeKey(std::string_view key)
{
    std::string out;
    for (const std::string& part : SplitString(key, '\\')) {
        if (part.empty()) continue;
        if (!out.empty()) out.push_back('\\');
        out += part;
    }
    return out;
}

std::string JoinKey(std::string_view a, std::string_view b)
{
    // An empty side adds no separator, so a key joined onto an empty base stays as given.
    if (a.empty()) return std::string(b);
    if (b.empty()) return std::string(a);
    return std::string(a) + "\\" + std::string(b);
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

std::string RootKeyName(HKEY root)
{
    switch (root) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS: return "HKEY_USERS";
    case HKEY_CURRENT_CONFIG: return "HKEY_CURRENT_CONFIG";
    default: return {};
    }
}

std::string RegistryFileName()
{
    // An explicit file wins even before it exists, so that a test or a second installation
    // never reads the machine's settings by accident.
    if (std::string explicitFile = GetEnv("TV_REGISTRY"); !explicitFile.empty()) return explicitFile;
    const std::string machine = "/etc/tarvo/registry.ini";
    if (FileExists(machine)) return machine;
    std::string config = GetEnv("XDG_CONFIG_HOME");
    if (config.empty()) config = HomeFolder() + "/.config";
    return config + "/tarvo/registry.ini";
}

TRegistry::TRegistry() = default;

TRegistry::~TRegistry() = default;

TIniFile& TRegistry::Store() const
{
    // The file is located again on every access, so a change of TV_REGISTRY between calls swaps in
    // a TIniFile for the new file; store_ is mutable so const readers can do this.
    const std::string file = RegistryFileName();
    if (!store_ || store_->FileName() != file) store_ = std::make_unique<TIniFile>(file);
    return *store_;
}

std::string TRegistry::FullPath(std::string_view key) const
{
    // With "Software\KLB" open, "Veltrane" gives "Software\KLB\Veltrane" and "\Veltrane" gives
    // "Veltrane"; normalizing both sides keeps stray separators out of section names.
    const bool fromRoot = !key.empty() && key.front() == '\\';
    const std::string base = (open_ && !fromRoot) ? currentPath_ : std::string();
    return NormalizeKey(JoinKey(base, NormalizeKey(key)));
}

bool TRegistry::KeyExists(std::string_view key) const
{
    const std::string root = RootKeyName(RootKey);
    if (root.empty()) return false;
    const std::string path = FullPath(key);
    // An empty path names the root, which exists even in an empty file.
    if (path.empty()) return true;
    const std::string section = root + "\\" + path;
    // The trailing backslash keeps a sibling such as "...\KLBX" from counting as a key below
    // "...\KLB".
    const std::string below = section + "\\";
    for (const std::string& name : Store().ReadSections()) {
        const std::string normal = NormalizeKey(name);
        if (SameText(normal, section)) return true;
        if (normal.size() > below.size() && SameText(normal.substr(0, below.size()), below))
            return true;
    }
    return false;
}

bool TRegistry::OpenKey(std::string_view key, bool canCreate)
{
    if (RootKeyName(RootKey).empty()) return false;
    // With canCreate nothing is written here; the section first appears with a WriteString.
    if (!canCreate && !KeyExists(key)) return false;
    currentPath_ = FullPath(key);
    open_ = true;
    readOnly_ = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(std::string_view key)
{
    if (!KeyExists(key)) return false;
    currentPath_ = FullPath(key);
    open_ = true;
    readOnly_ = true;
    return true;
}

void TRegistry::CloseKey()
{
    currentPath_.clear();
    open_ = false;
    readOnly_ = false;
}

bool TRegistry::ValueExists(std::string_view name) const
{
    if (!open_) return false;
    return Store().ValueExists(OpenSection(), name);
}

std::string TRegistry::ReadString(std::string_view name) const
{
    if (!open_) return {};
    return Store().ReadString(OpenSection(), name, "");
}

int TRegistry::ReadInteger(std::string_view name) const
{
    // A missing value and text that TryStrToInt rejects end in the same exception; no default is
    // given.
    std::int32_t value = 0;
    if (!ValueExists(name) || !TryStrToInt(ReadString(name), value))
        throw ERegistryException("Invalid data type for '" + std::string(name) + "'");
    return value;
}

std::string TRegistry::OpenSection() const
{
    // The file may spell the section with other letter case or stray backslashes.
    const std::string wanted = RootKeyName(RootKey) + "\\" + currentPath_;
    // Using the file's own spelling makes a write update that section rather than add one
    // differing only in case.
    for (const std::string& name : Store().ReadSections())
        if (SameText(NormalizeKey(name), wanted)) return name;
    return wanted;
}

void TRegistry::RequireWritable(std::string_view name) const
{
    // An empty path is the root itself, which holds no values here, so writing there throws too.
    if (!open_ || readOnly_ || currentPath_.empty())
        throw ERegistryException("Failed to set data for '" + std::string(name) + "'");
}

void TRegistry::WriteString(std::string_view name, std::string_view value)
{
    RequireWritable(name);
    TIniFile& store = Store();
    // The folder is made first so the first write on a fresh installation can create the file.
    ForceDirectories(FolderOf(store.FileName()));
    try {
        store.WriteString(OpenSection(), name, value);
    } catch (const EIniFileException&) {
        throw ERegistryException("Failed to set data for '" + std::string(name) + "'");
    }
}

void TRegistry::WriteInteger(std::string_view name, int value)
{
    WriteString(name, std::to_string(value));
}

bool TRegistry::DeleteValue(std::string_view name)
{
    // Unlike the writes, a refused or failed delete answers false rather than throwing.
    if (!open_ || readOnly_ || !ValueExists(name)) return false;
    try {
        Store().DeleteKey(OpenSection(), name);
    } catch (const EIniFileException&) {
        return false;
    }
    return true;
}

}  // namespace tv
