/*
 * Keeps a queue of work and a pool of threads that grows on Post when queued work outnumbers idle
 * threads and shrinks as idle threads time out; threads that left are joined by the next Post.
 */
#include "CallRunner.h"

#include <algorithm>

namespace tv {

void CallRunner::Post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
    // Join the threads that ended meanwhile, so that they do not pile up.
    for (auto id : ended_) {
        auto it = std::find_if(threads_.begin(), threads_.end(), [&](const std::thread& t) { return t.get_id() == id; });
        if (it != threads_.end()) {
            it->join();
            threads_.erase(it);
        }
    }
    ended_.clear();
    // Example: two idle threads and one queued item give 1 <= 2, so an idle one is woken instead
    // of starting a thread.
    if (queue_.size() > idle_) threads_.emplace_back([this] { Work(); });
    else wake_.notify_one();
}

void CallRunner::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        const bool woken = wake_.wait_for(lock, idleLife_, [&] { return stopping_ || !queue_.empty(); });
        --idle_;
        // The queue is checked before stopping_, so Stop still lets every posted item run; a
        // timeout with nothing to do records the thread in ended_ for joining.
        if (queue_.empty()) {
            if (stopping_ || !woken) {
                if (!stopping_) ended_.push_back(std::this_thread::get_id());
                return;
            }
            continue;
        }
        auto work = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        work();
        lock.lock();
    }
}

void CallRunner::Stop() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        threads.swap(threads_);
        ended_.clear();
    }
    wake_.notify_all();
    for (auto& t : threads) {
        if (t.get_id() == std::this_thread::get_id()) t.detach();
        else if (t.joinable()) t.join();
    }
}

std::size_t CallRunner::Threads() const {
    std::lock_guard lock(mutex_);
    return threads_.size() - ended_.size();
}

}  // namespace tv
