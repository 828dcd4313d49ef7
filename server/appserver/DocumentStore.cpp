#include "DocumentStore.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tv {

namespace fs = std::filesystem;

std::string DocumentStoreRoot() {
    if (const char* dir = std::getenv("TV_DOCVAULT_DIR"); dir && *dir) return dir;
    if (const char* data = std::getenv("TV_DATA_DIR"); data && *data) return (fs::path(data) / "docvault").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (fs::path(home) / ".local/share/tarvo/docvault").string();
    return {};
}

bool IsStoreName(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos || name.find('\\') != std::string::npos) return false;
    const fs::path p(name);
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
    for (const fs::path& part : p)
        if (part == ".." || part == ".") return false;
    return true;
}

bool ReadStoredDocument(const std::string& company, const std::string& name, std::string& bytes) {
    const std::string root = DocumentStoreRoot();
    if (root.empty() || !IsStoreName(company) || company.find('/') != std::string::npos || !IsStoreName(name))
        return false;
    std::error_code ec;
    const fs::path folder = fs::canonical(fs::path(root) / company, ec);
    if (ec) return false;
    const fs::path file = fs::weakly_canonical(folder / name, ec);
    if (ec) return false;
    // Links may point anywhere: only what resolves inside the company's folder is served.
    const std::string inside = folder.string() + "/";
    if (file.string().compare(0, inside.size(), inside) != 0) return false;
    if (!fs::is_regular_file(file, ec)) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream out;
    out << in.rdbuf();
    bytes = out.str();
    return true;
}

}  // namespace tv
