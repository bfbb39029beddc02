#include "platform/Log.hpp"

#include <cstdio>
#include <memory>
#include <mutex>

namespace platform::log {

namespace {

struct State {
    std::mutex lock;
    std::shared_ptr<const Sink> sink;
};

State& state() {
    static State instance;
    return instance;
}

void toStandardOutput(std::string_view text) {
    static std::mutex lock;  // whole lines, even from several threads
    std::lock_guard guard(lock);
    // C stdio, which the standard streams share: no <iostream> start-up cost
    // in every program that logs.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

void setSink(Sink sink) {
    auto next = sink ? std::make_shared<const Sink>(std::move(sink)) : nullptr;
    std::lock_guard guard(state().lock);
    state().sink = std::move(next);
}

void line(std::string_view text) {
    std::shared_ptr<const Sink> sink;
    {
        std::lock_guard guard(state().lock);
        sink = state().sink;
    }
    // Called outside the lock: a sink may log through this very function.
    if (sink) {
        (*sink)(text);
    } else {
        toStandardOutput(text);
    }
}

}  // namespace platform::log
