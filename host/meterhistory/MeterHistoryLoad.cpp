#include "MeterHistoryLoad.h"

namespace tv {

std::string MeterDate(const std::string& typed) {
    std::string digits;
    for (char c : typed)
        if (c >= '0' && c <= '9') digits += c;
        else if (c != '/' && c != '-' && c != '.' && c != ' ') return {};
    return digits.size() == 8 && MeterDayOf(digits) > -1e8 ? digits : std::string();
}

TMeterHistoryLoad::TMeterHistoryLoad(TMeterHistoryQuery query, std::string equipment, std::string from, std::string to)
    : equipment_(std::move(equipment)), typedFrom_(std::move(from)), typedTo_(std::move(to)),
      from_(MeterDate(typedFrom_)), to_(MeterDate(typedTo_)) {
    if (from_.empty() || to_.empty() || !query) return;
    reading_ = std::async(std::launch::async, [query = std::move(query), e = equipment_, f = from_, t = to_] {
        std::optional<TMeterHistory> h(std::in_place);
        if (!LoadMeterHistory(query, e, f, t, *h)) h.reset();
        return h;
    });
}

TMeterHistoryLoad::~TMeterHistoryLoad() {
    if (reading_.valid()) reading_.wait();
}

std::optional<TMeterHistory> TMeterHistoryLoad::Take() {
    if (!reading_.valid()) return std::nullopt;
    return reading_.get();
}

}  // namespace tv
