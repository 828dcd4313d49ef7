#pragma once
// The installation's store of item documents: one folder per company under the store root,
// documents named by their path inside it ("docs/A-100.pdf"). The root is $TV_DOCVAULT_DIR,
// else "docvault" in the installation's data folder ($TV_DATA_DIR, else
// ~/.local/share/tarvo).
//
//   std::string bytes;
//   if (ReadStoredDocument("DEMO", "docs/A-100.pdf", bytes)) ...
//
// A name that is empty, absolute, holds "..", a backslash or a NUL, or that resolves (through
// links) outside the company's folder is refused, whatever the file system holds there.

#include <string>

namespace tv {

std::string DocumentStoreRoot();
// True when name is a plain relative path inside a store folder.
bool IsStoreName(const std::string& name);
// Reads the company's document; false (bytes unchanged) when the name is refused or there is
// no such regular file.
bool ReadStoredDocument(const std::string& company, const std::string& name, std::string& bytes);
// Puts bytes into the company's folder under root as the plain file name (no separator, not
// "." or ".."), replacing a document of that name whole (written aside, then renamed). Throws
// std::runtime_error saying why when the name is refused or the file cannot be written.
void WriteStoredDocument(const std::string& root, const std::string& company, const std::string& name,
                         const std::string& bytes);

}  // namespace tv
