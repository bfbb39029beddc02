/*
 * Opens a listening TCP socket on the loopback address and runs one thread that takes clients in
 * turn, passing each descriptor to the given function and closing it when that returns. The
 * destructor raises the stop flag, which the thread checks between clients, and joins the thread
 * before closing the socket.
 */
#include "support/LoopbackListener.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace testenv {

LoopbackListener::LoopbackListener(Serve serve) : serve_(std::move(serve)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(listener_);
        throw std::runtime_error("bind/listen failed");
    }
    // The bind asked for port 0, so the real number is known only once getsockname has written it
    // back into the address.
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
}

LoopbackListener::~LoopbackListener() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
}

void LoopbackListener::run() {
    while (!stopping_) {
        pollfd p{listener_, POLLIN, 0};
        // Waits at most 100 ms at a time, so the loop gets back to the stop flag even when no
        // client connects.
        if (::poll(&p, 1, 100) <= 0) continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        serve_(fd);
        ::close(fd);
    }
}

}  // namespace testenv
