/*
 * Reads one equipment's history on a single reader thread shared by all loads, while the caller
 * goes on building its window. The constructor turns the typed dates into "YYYYMMDD", wraps
 * LoadMeterHistory in a packaged task, keeps the task's future and posts the task to the reader's
 * queue. The reader hands the head to the load through a mutex-guarded shared block as soon as it
 * is read, then posts an empty event after the head and after the whole reading, so a waiting
 * event loop wakes. Take collects the result once, and the destructor waits for a result nobody
 * took.
 */
#include "MeterHistoryLoad.h"

#include <QCoreApplication>
#include <QEvent>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace tv {

namespace {

// Wakes a window waiting for the reading while it paints.
void Wake() {
    // Does nothing when no application object exists yet; the posted event only makes a waiting
    // event loop return.
    if (QCoreApplication* app = QCoreApplication::instance()) QCoreApplication::postEvent(app, new QEvent(QEvent::None));
}

// One thread reads for every chart, one reading at a time: a thread of its own per chart would
// start each time with cold caches and a fresh heap, which cost more than half the query again.
class TReader {
public:
    static TReader& Instance() {
        // Built on the first Post, which starts the thread; destroyed at program exit, where the
        // destructor stops and joins it.
        static TReader reader;
        return reader;
    }
    void Post(std::packaged_task<std::optional<TMeterHistory>()> task) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        wake_.notify_one();
    }

private:
    // thread_ is the last member, so the mutex, the condition and the queue exist before Run
    // starts.
    TReader() : thread_([this] { Run(); }) {}
    ~TReader() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    void Run() {
        for (;;) {
            std::packaged_task<std::optional<TMeterHistory>()> task;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stop_ || !tasks_.empty(); });
                // Returns only on an empty queue, so tasks posted before stop_ are still run.
                if (tasks_.empty()) return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            // An exception from the query is kept in the task's future, and Take rethrows it.
            task();  // the task keeps its own error for the caller
            Wake();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<std::optional<TMeterHistory>()>> tasks_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace

// Digits are kept and / - . and space are skipped; any other character gives "". For example,
// "2024/01/05" gives "20240105", but "2024-1-5" gives "202415", which is six digits and so "".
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
    // With no task, reading_ stays invalid: Ready answers true and Take answers nullopt.
    if (from_.empty() || to_.empty() || !query) return;
    std::packaged_task<std::optional<TMeterHistory>()> task(
        [query = std::move(query), e = equipment_, f = from_, t = to_, shared = shared_] {
            std::optional<TMeterHistory> h(std::in_place);
            auto head = [&](const TMeterHistoryHead& read) {
                {
                    std::lock_guard lock(shared->mutex);
                    shared->head = read;
                }
                Wake();
            };
            // A false answer from LoadMeterHistory empties the optional, so the caller sees
            // nullopt.
            if (!LoadMeterHistory(query, e, f, t, *h, head)) h.reset();
            return h;
        });
    // The future is taken before the task is moved into the queue.
    reading_ = task.get_future();
    TReader::Instance().Post(std::move(task));
}

TMeterHistoryLoad::~TMeterHistoryLoad() {
    // wait does not rethrow, so an error in a reading nobody took goes unseen.
    if (reading_.valid()) reading_.wait();
}

std::optional<TMeterHistoryHead> TMeterHistoryLoad::Head() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->head;
}

bool TMeterHistoryLoad::Ready() const {
    // get invalidates the future, so after Take this also answers true.
    return !reading_.valid() || reading_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

std::optional<TMeterHistory> TMeterHistoryLoad::Take() {
    if (!reading_.valid()) return std::nullopt;
    // A second Take finds the future invalid and answers nullopt.
    return reading_.get();
}

}  // namespace tv
