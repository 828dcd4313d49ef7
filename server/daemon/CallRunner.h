#pragma once
// Runs the daemon's server calls off its network threads, each on a thread of its own while it
// runs. A call may take long (a client statement runs up to its time limit); it then holds only
// its own session, never the logins, reads and answers of the others, however many long calls
// run at once. A session runs one call at a time, so there are at most as many threads as
// sessions; a thread left idle waits for the next call and ends after a minute without one.
//
//   CallRunner calls;
//   calls.Post([] { ... the call ... });
//   calls.Stop();   // after the last Post: waits for the calls that run

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tv {

class CallRunner {
public:
    explicit CallRunner(std::chrono::milliseconds idleLife = std::chrono::minutes(1)) : idleLife_(idleLife) {}
    ~CallRunner() { Stop(); }
    CallRunner(const CallRunner&) = delete;
    CallRunner& operator=(const CallRunner&) = delete;

    void Post(std::function<void()> work);
    // Runs what was posted, then ends every thread (a thread of the runner itself is left to end
    // on its own).
    void Stop();
    std::size_t Threads() const;

private:
    void Work();

    const std::chrono::milliseconds idleLife_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> threads_;
    std::vector<std::thread::id> ended_;  // threads that left for want of work, to be joined
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace tv
