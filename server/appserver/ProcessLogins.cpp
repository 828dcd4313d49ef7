/*
 * Counts logins per exact (user, company) pair in one process-wide map guarded by one mutex. Each
 * Entry adds one to its pair when built and takes one away when destroyed, so Has stays true while
 * any Entry for that pair is alive.
 */
#include "ProcessLogins.h"

#include <map>
#include <mutex>
#include <utility>

namespace tv {

namespace {

std::mutex& Mutex() {
    static std::mutex m;
    return m;
}
// Several forms of one user keep one login each.
std::map<std::pair<std::string, std::string>, int>& Logins() {
    static std::map<std::pair<std::string, std::string>, int> logins;
    return logins;
}

}  // namespace

ProcessLogins::Entry::Entry(std::string user, std::string company) : user_(std::move(user)), company_(std::move(company)) {
    std::lock_guard lock(Mutex());
    ++Logins()[{user_, company_}];
}

ProcessLogins::Entry::~Entry() {
    std::lock_guard lock(Mutex());
    auto it = Logins().find(std::make_pair(user_, company_));
    // The pair is erased when its count reaches zero, because Has only tests whether the pair is
    // present.
    if (it != Logins().end() && --it->second == 0) Logins().erase(it);
}

bool ProcessLogins::Has(std::string_view user, std::string_view company) {
    std::lock_guard lock(Mutex());
    return Logins().count(std::make_pair(std::string(user), std::string(company))) > 0;
}

}  // namespace tv
