#include "platform/automation/AfterAnswer.h"

namespace tv {

namespace {
thread_local AfterAnswer::Scope* t_scope = nullptr;
}

AfterAnswer::Scope::Scope() : outer_(t_scope) { t_scope = this; }

AfterAnswer::Scope::~Scope() { t_scope = outer_; }

void AfterAnswer::Scope::Run() noexcept {
    // Work posted while this runs has no answer to wait for: it is not kept.
    t_scope = outer_;
    std::vector<std::function<void()>> work;
    work.swap(work_);
    for (auto& w : work) {
        try {
            w();
        } catch (...) {
        }
    }
    t_scope = this;
}

bool AfterAnswer::Post(std::function<void()> work) {
    if (!t_scope) return false;
    t_scope->work_.push_back(std::move(work));
    return true;
}

}  // namespace tv
