#pragma once
// The one place where the system's own path texts ("C:\Tarvo\Log\") become native paths.
//
// The system builds paths by joining with "\" and keeps them in that form in its fields and
// settings; only the moment a file is touched do they become native:
//
//   NativePath("C:\\Tarvo\\\\Log\\Alert_x.log") == "/Tarvo/Log/Alert_x.log"
//   NativePath("Profile\\me\\")              == "Profile/me/"
//
// Rules: every "\" becomes "/"; a drive prefix "X:" is dropped, so a drive-rooted path becomes
// rooted at "/" (an installation on Linux writes its folders without drive letters; one copied
// from Windows keeps working when the same folder names exist under "/"); runs of separators
// collapse to one. Paths are handled as bytes and are expected in ASCII or UTF-8, where 0x5C
// is always a separator; a path in a double-byte code page whose trail byte is 0x5C must be
// converted to UTF-8 first.

#include <string>
#include <string_view>

namespace tv {

std::string NativePath(std::string_view systemPath);

// The system's own texts: append or remove one trailing "\" (an empty text gets "\", as the
// class library does).
std::string IncludeTrailingBackslash(std::string_view path);
std::string ExcludeTrailingBackslash(std::string_view path);

// True for "X:" followed by anything, X an ASCII letter.
bool HasDriveLetter(std::string_view path);

}  // namespace tv
