#pragma once
// TMeterHistoryLoad: one equipment's history read on a thread of its own, so that the chart
// window is made and laid out while the readings come: the query is most of the wait.
//
//   TMeterHistoryLoad load(query, "EQ-001", "2024/01/01", "20241231");  // starts reading
//   auto* w = Construct<TfrmMeterHistory>(nullptr);
//   w->Open(load);                                                      // waits, then draws
//
// Nothing else may use the query's connection until the reading is taken. The destructor
// waits for a reading nobody took.

#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "MeterHistory.h"

namespace tv {

class TMeterHistoryLoad {
public:
    // Dates typed as YYYYMMDD, with or without separators; nothing is read when one is no date.
    TMeterHistoryLoad(TMeterHistoryQuery query, std::string equipment, std::string from, std::string to);
    ~TMeterHistoryLoad();
    TMeterHistoryLoad(const TMeterHistoryLoad&) = delete;
    TMeterHistoryLoad& operator=(const TMeterHistoryLoad&) = delete;

    const std::string& Equipment() const noexcept { return equipment_; }
    const std::string& TypedFrom() const noexcept { return typedFrom_; }
    const std::string& TypedTo() const noexcept { return typedTo_; }
    // "YYYYMMDD", "" when typed wrong.
    const std::string& From() const noexcept { return from_; }
    const std::string& To() const noexcept { return to_; }

    // The equipment and the period's largest values, once read (before the readings).
    std::optional<TMeterHistoryHead> Head() const;
    // The reading is there to take (or there is none); the application's event loop is woken
    // when it comes.
    bool Ready() const;
    // Waits for the reading: the history, or nullopt for unknown equipment or wrong dates. The
    // query's own error is raised here, on the caller's thread. Once only.
    std::optional<TMeterHistory> Take();

private:
    std::string equipment_, typedFrom_, typedTo_, from_, to_;
    std::future<std::optional<TMeterHistory>> reading_;
    struct Shared {
        std::mutex mutex;
        std::optional<TMeterHistoryHead> head;
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

// "YYYYMMDD" from a date typed with or without separators; "" when it is not a date.
std::string MeterDate(const std::string& typed);

}  // namespace tv
