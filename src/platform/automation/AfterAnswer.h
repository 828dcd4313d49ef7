#pragma once
// Work a server object leaves to run once its answer is on its way to the client, before the
// session's next call: a daemon runs it while the client takes the answer in (a provider builds
// the packet it will most likely be asked for next). Called in-process there is no such moment:
// Post refuses and the object does the work when asked.
//
//   AfterAnswer::Scope after;              // the daemon, around one call
//   ... the call; an object may AfterAnswer::Post([this] { ... }) ...
//   ... the answer is sent ...
//   after.Run();                           // the session's next call waits for this

#include <functional>
#include <vector>

namespace tv {

class AfterAnswer {
public:
    // Collects what the calls on this thread post while it lives.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        // Runs what was posted, in order; a failure is the work's own affair and is dropped.
        void Run() noexcept;

    private:
        Scope* outer_;
        std::vector<std::function<void()>> work_;
        friend class AfterAnswer;
    };

    // False when no scope collects on this thread (the work is not kept).
    static bool Post(std::function<void()> work);
};

}  // namespace tv
