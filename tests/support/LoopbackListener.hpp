#pragma once
// The listening half the loopback servers share: a socket on 127.0.0.1 (port
// chosen by the system) and a background thread that accepts connections one
// at a time and hands each to the server's function, then closes it.
// Stopped and joined by the destructor.
#include <atomic>
#include <functional>
#include <thread>

namespace testenv {

class LoopbackListener {
public:
    // Serves one accepted connection; the listener closes `fd` afterwards.
    using Serve = std::function<void(int fd)>;

    explicit LoopbackListener(Serve serve);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int port() const { return port_; }
    // True once the destructor has begun: long replies stop early.
    bool stopping() const { return stopping_; }

private:
    void run();

    Serve serve_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace testenv
