#pragma once
// Demo data that lets every path of the running-volume program run: the company DEMO (database
// DEMO) with its masters, document types of every numbering and approval kind, equipment with
// and without previous readings, a working calendar, preceding documents of the three kinds,
// e-sign settings, user-defined fields, and users with different rights. Users get no password
// here; the caller sets them (tarvo-admin prints generated ones).

#include <string>
#include <vector>

#include "Installation.h"

namespace tv {

inline constexpr const char* kDemoCompany = "DEMO";
inline constexpr const char* kDemoDatabase = "DEMO";

// The demo users, in the order they are created.
std::vector<std::string> DemoUsers();

// Creates the system tables when missing and loads the demo company and users. Idempotent.
void LoadDemoData(Storage& storage);

// An installation with the demo company gains the demo programs added since it was made; rows
// already there are kept. Returns how many were added (none without the demo company).
int AddMissingDemoPrograms(Storage& storage);

// A meter history for the chart: equipment `code` (a lathe at `rate` a day, meter range `range`,
// 0 for none) read every day at 08:00 from `first` ("YYYYMMDD") for `days` days, except the days
// listed in `skip` (counted from 0), each reading its own approved document R502-<date>001 whose
// volume varies around the rate; a reading whose meter would pass the range rolls over. The
// master ends at the last reading. Writes into the open company database of `storage`.
void AddDemoMeterHistory(Storage& storage, const std::string& code, const std::string& first, int days,
                         const std::vector<int>& skip, double rate = 8, double range = 0);

}  // namespace tv
