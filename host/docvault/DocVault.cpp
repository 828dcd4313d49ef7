/*
 * Serves one automation method, CheckOut, which fetches a document's bytes over the AppServer
 * connection set beforehand and writes them into the user's cache folder. It answers the file's
 * path in the output argument. CacheFolder picks that folder from the environment, and PlainName
 * screens the user and file names that become parts of the path.
 */
#include "DocVault.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/automation/Automation.h"
#include "platform/text/Strings.h"

namespace tv {

namespace fs = std::filesystem;

namespace {

// A user or file name that stays one name inside a folder.
bool PlainName(const std::string& name) {
    // Rejects empty, "." and "..", any slash, backslash or colon, and embedded NULs, so the name
    // cannot climb out of the folder or nest inside it.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

TDocVaultClient::TDocVaultClient() : TAutoObject(kClassName) {
    AddProperty("AppServer", [this](Args&) { return server_; }, [this](Args& a) { server_ = a.back(); });
    AddMethod(
        "CheckOut",
        [this](Args& a) {
            return Variant(CheckOut(VarToStr(a[0]), VarToStr(a[1]), VarToStr(a[2]), VarToStr(a[3]), a[4]));
        },
        5);
}

std::string TDocVaultClient::CacheFolder(const std::string& user) {
    fs::path base;
    // For example, with XDG_CACHE_HOME unset and HOME=/home/u, user admin maps to
    // /home/u/.cache/tarvo/documents/admin.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache) base = cache;
    else if (const char* home = std::getenv("HOME"); home && *home) base = fs::path(home) / ".cache";
    else base = fs::temp_directory_path();
    return (base / "tarvo" / "documents" / user).string();
}

int TDocVaultClient::CheckOut(const std::string& user, const std::string& mode, const std::string& document,
                              const std::string&, Variant& output) {
    // Cleared first so that every failure leaves an empty output.
    output = Variant();
    if (!server_.IsObject() || !SameText(mode, "R") || !PlainName(user)) return -1;
    // Only the document's own file name reaches the cache folder.
    const std::string fileName = fs::path(document).filename().string();
    if (!PlainName(fileName)) return -1;
    std::string bytes;
    try {
        const Variant company = server_.Call("WhatIs", {Variant("COMPANY")});
        bytes = server_.Call("CheckOutDocument", {company, Variant(document)}).Bytes();
    } catch (const Exception&) {
        return -1;
    }
    // A folder that cannot be created is not reported here; the file then fails to open, the write
    // fails and -1 is returned.
    std::error_code ec;
    const fs::path folder = CacheFolder(user);
    fs::create_directories(folder, ec);
    const fs::path file = folder / fileName;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return -1;
    output = VarArrayOf({file.string()});
    return 0;
}

}  // namespace tv

TV_AUTOMATION_ENTRY(className) {
    if (className && tv::SameText(className, tv::TDocVaultClient::kClassName)) return new tv::TDocVaultClient;
    return nullptr;
}
