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

}  // namespace tv
