#pragma once
// Alert logs and exception reports: lines appended to text files in the installation's "Log"
// folder. The writers never raise; a false result says the line could not be written.
//
//   WriteAlertLog("Class RadicalCF-461", "connect failed: " + reason, "D");
//     -> <ClientPath>\Log\Alert_Class RadicalCF-461_20261209.log
//        [2026/12/09 14:03:05:120] connect failed: ...
//
// The root folder is the registry stand-in's "ClientPath" under
// HKEY_LOCAL_MACHINE\Software\KLB\Veltrane, else its "ServerPath", else the executable's
// folder (alert logs) or the temporary folder (reports). Every line ends with CR LF, the
// files' line end on every platform, and is appended and closed at once so that several
// processes can share a file.

#include "platform/text/DateTime.h"

#include <exception>
#include <string>
#include <string_view>

namespace tv {

// Period "D": one file per day, "M" per month, "Y" per year (any other: per day). A source
// with a "." is the whole file-name tail, as in "trace.txt"; otherwise ".log" follows. Path
// separators in the source become "_" so that a source can never leave the Log folder.
bool WriteAlertLog(std::string_view source, std::string_view message, std::string_view period = "D");
// One line of the generator's report file "Alert_TesselGenerator_<YYYYMMDD>.log".
bool WriteReportLine(std::string_view text);
// A block describing the exception (or none) where it happened, with the programmer's note.
// Messages are written as the exception carries them; never pass secrets in them.
bool ReportException(const std::exception* error, std::string_view location,
                     std::string_view programmerMessage);

// The native file names the writers use for the given moment.
std::string AlertLogFileName(std::string_view source, std::string_view period, TDateTime when);
std::string ReportFileName(TDateTime when);

}  // namespace tv
