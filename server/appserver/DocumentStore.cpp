/*
 * Resolves the document store root from the environment, checks store names, and reads or writes
 * company documents beneath that root. Reads work out the root themselves and accept nested
 * relative names, but serve only regular files whose resolved path stays inside the company
 * folder. Writes take the root from the caller and accept only single-component names, replacing
 * the target by writing a hidden sibling file and renaming it over. Both refuse a company name
 * containing '/'.
 */
#include "DocumentStore.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace tv {

namespace fs = std::filesystem;

std::string DocumentStoreRoot() {
    // An empty variable counts as unset, so TV_DOCVAULT_DIR="" falls through to TV_DATA_DIR.
    if (const char* dir = std::getenv("TV_DOCVAULT_DIR"); dir && *dir) return dir;
    if (const char* data = std::getenv("TV_DATA_DIR"); data && *data) return (fs::path(data) / "docvault").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (fs::path(home) / ".local/share/tarvo/docvault").string();
    // With no variable set the root is empty: reads then return false and writes throw.
    return {};
}

bool IsStoreName(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos || name.find('\\') != std::string::npos) return false;
    const fs::path p(name);
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
    // Iterating a path yields its components, so "docs/../x" gives "docs", "..", "x" and is
    // refused.
    for (const fs::path& part : p)
        if (part == ".." || part == ".") return false;
    return true;
}

bool ReadStoredDocument(const std::string& company, const std::string& name, std::string& bytes) {
    const std::string root = DocumentStoreRoot();
    if (root.empty() || !IsStoreName(company) || company.find('/') != std::string::npos || !IsStoreName(name))
        return false;
    std::error_code ec;
    // canonical needs the company folder to exist; a missing folder sets ec and the read fails.
    const fs::path folder = fs::canonical(fs::path(root) / company, ec);
    if (ec) return false;
    // weakly_canonical resolves links in the existing prefix but tolerates a missing file, which
    // is_regular_file below then rejects.
    const fs::path file = fs::weakly_canonical(folder / name, ec);
    if (ec) return false;
    // Links may point anywhere: only what resolves inside the company's folder is served.
    const std::string inside = folder.string() + "/";
    // The trailing '/' keeps folder "/r/DEMO" from matching "/r/DEMO2/x".
    if (file.string().compare(0, inside.size(), inside) != 0) return false;
    if (!fs::is_regular_file(file, ec)) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream out;
    out << in.rdbuf();
    // bytes is assigned only here, so every earlier return leaves it unchanged.
    bytes = out.str();
    return true;
}

void WriteStoredDocument(const std::string& root, const std::string& company, const std::string& name,
                         const std::string& bytes) {
    auto plain = [](const std::string& n) { return IsStoreName(n) && n.find('/') == std::string::npos; };
    if (!plain(company)) throw std::runtime_error("the company '" + company + "' is no plain name");
    if (!plain(name))
        throw std::runtime_error("the document name '" + name + "' must be a plain file name, without '/', '\\' or '..'");
    if (root.empty()) throw std::runtime_error("no document store folder");
    std::error_code ec;
    fs::create_directories(fs::path(root) / company, ec);
    if (ec) throw std::runtime_error("cannot create " + (fs::path(root) / company).string() + ": " + ec.message());
    const fs::path store = fs::canonical(root, ec);
    const fs::path folder = ec ? fs::path() : fs::canonical(fs::path(root) / company, ec);
    // A company folder that is a link out of the store is not written through.
    if (ec || folder.parent_path() != store)
        throw std::runtime_error("the company folder " + (fs::path(root) / company).string() + " is outside the store");
    const fs::path target = folder / name;
    // symlink_status judges a link itself, so only a real folder is refused; a missing target is
    // not a folder.
    if (fs::is_directory(fs::symlink_status(target, ec))) throw std::runtime_error(target.string() + " is a folder");
    // For "a.pdf" in process 4321 this is ".a.pdf.part4321", in the same folder so the rename
    // stays on one file system.
    const fs::path aside = folder / ("." + name + ".part" + std::to_string(::getpid()));
    {
        std::ofstream out(aside, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            fs::remove(aside, ec);
            throw std::runtime_error("cannot write " + aside.string());
        }
    }
    // rename replaces an existing target whole; on failure the aside file is removed.
    fs::rename(aside, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(aside, ignored);
        throw std::runtime_error("cannot store " + target.string() + ": " + ec.message());
    }
}

}  // namespace tv
