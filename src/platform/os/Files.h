#pragma once
// File-system services the system asks the operating system for. Every path here is native
// (see NativePath); none of these functions raise, they answer false or an empty text.

#include <string>
#include <string_view>

namespace tv {

bool FileExists(const std::string& path);       // a regular file (not a folder)
bool DirectoryExists(const std::string& path);
// Creates the folder and every missing parent; true when the folder exists afterwards.
bool ForceDirectories(const std::string& path);
bool DeleteFile(const std::string& path);

// Whole-file reads and writes of bytes, as they are.
bool ReadFileBytes(const std::string& path, std::string& content);
// Writes to a temporary file beside the target and renames it over the target, so that a
// reader sees either the old or the new content. An existing file keeps its permission bits.
bool WriteFileAtomic(const std::string& path, std::string_view content);
// Opens for appending (creating the file), writes, closes. One write call per text, so lines
// of several processes appending to the same file do not interleave.
bool AppendToFile(const std::string& path, std::string_view content);

// Reading a file that holds a secret: it must be a regular file that neither its group nor
// others may read or write.
enum class SecretFileStatus { Ok, Unreadable, NotRegular, TooOpen };
SecretFileStatus ReadOwnerOnlyFile(const std::string& path, std::string& content);

// The temporary folder ($TMPDIR, else /tmp), with a trailing "/".
std::string TempFolder();
// The folder of the running executable, with a trailing "/".
std::string ExeFolder();
// The full path of the executable or shared library that holds the code at `address`;
// without an address, the one holding this function. Empty when it cannot be told.
std::string ModuleFileName(const void* address = nullptr);

}  // namespace tv
