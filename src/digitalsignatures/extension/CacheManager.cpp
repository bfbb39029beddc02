#include "digitalsignatures/extension/CacheManager.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

#include "digitalsignatures/extension/Utils.hpp"
#include "platform/Exception.hpp"

namespace digitalsignatures::extension {

namespace {

sigset_t terminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

}  // namespace

std::filesystem::path CacheManager::lockFile() { return platform::privateTempDir() / "talvor-host.lock"; }

CacheManager::~CacheManager() {
    // The waiter uses this object: it goes first, so no signal can reach
    // lock state that is being torn down.
    if (signalWaiter_.joinable()) {
        stopping_ = true;
        ::pthread_kill(signalWaiter_.native_handle(), SIGTERM);
        signalWaiter_.join();
    }
    release();
}

bool CacheManager::acquireLock() {
    {
        std::lock_guard guard(lockMutex_);
        if (held_) return true;
        // A secondary keeps the file open for its later attempts: opening
        // and closing it for each would wake every waiter that watches it.
        if (!channel_) channel_ = platform::openPrivate(lockFile(), O_RDWR | O_CREAT);
        if (::flock(channel_.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) return false;  // the file stays as it is
            const int err = errno;
            channel_.reset();
            throw platform::Exception(std::string("cannot lock ") + lockFile().string() + ": " + std::strerror(err));
        }
        held_ = true;
    }
    Utils::log(std::string(Utils::CHECK) + " Single instance lock adquirido com sucesso");
    if (!signalWaiter_.joinable()) watchTerminationSignals();
    return true;
}

bool CacheManager::holdsLock() const {
    std::lock_guard guard(lockMutex_);
    return held_;
}

// SIGTERM and SIGINT are taken by one thread that runs the exit hook and ends
// the process: a signal handler could not safely take the log lock.
void CacheManager::watchTerminationSignals() {
    const sigset_t set = terminationSignals();
    // Threads started after this inherit the mask, so only the waiter sees them.
    if (::pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
    signalWaiter_ = std::thread([this, set] {
        int sig = 0;
        while (sigwait(&set, &sig) != 0) {
        }
        if (stopping_) return;
        {
            std::lock_guard guard(settleMutex_);
            if (settle_) {
                try {
                    settle_();
                } catch (...) {
                    Utils::log("Error : " + platform::messageOf(std::current_exception()));
                }
            }
        }
        release();
        ::_exit(128 + sig);
    });
}

void CacheManager::onTermination(std::function<void()> settle) {
    std::lock_guard guard(settleMutex_);
    settle_ = std::move(settle);
}

void CacheManager::release() noexcept {
    bool released = false;
    {
        std::lock_guard guard(lockMutex_);
        if (held_) {
            // Closing the descriptor also drops the lock; unlocking first keeps
            // the log line true even if close were to fail.
            ::flock(channel_.get(), LOCK_UN);
            held_ = false;
            released = true;
        }
        channel_.reset();
    }
    if (released) Utils::log(std::string(Utils::CHECK) + " Lock liberado");
}

bool CacheManager::containsCertificate(std::string_view serial) const {
    std::lock_guard guard(cacheMutex_);
    return certificates_.find(serial) != certificates_.end();
}

std::shared_ptr<const pkcs11::CertificatePrivateKey> CacheManager::getCertificate(std::string_view serial) const {
    std::lock_guard guard(cacheMutex_);
    auto it = certificates_.find(serial);
    return it == certificates_.end() ? nullptr : it->second;
}

void CacheManager::putCertificate(const std::string& serial,
                                  std::shared_ptr<const pkcs11::CertificatePrivateKey> entry) {
    if (!entry) throw std::invalid_argument("no certificate key to cache");
    {
        std::lock_guard guard(cacheMutex_);
        certificates_.insert_or_assign(serial, std::move(entry));
    }
    Utils::log(std::string(Utils::CHECK) + " Certificado armazenado em cache: " + serial);
}

void CacheManager::removeCertificate(std::string_view serial) {
    std::lock_guard guard(cacheMutex_);
    if (auto it = certificates_.find(serial); it != certificates_.end()) certificates_.erase(it);
}

bool CacheManager::hasLibraries() const {
    std::lock_guard guard(cacheMutex_);
    return !libraries_.empty();
}

std::set<std::string> CacheManager::getLibraries() const {
    std::lock_guard guard(cacheMutex_);
    return libraries_;
}

void CacheManager::putLibraries(const std::set<std::string>& paths) {
    {
        std::lock_guard guard(cacheMutex_);
        libraries_ = paths;
    }
    Utils::log(std::string(Utils::CHECK) + " " + std::to_string(paths.size()) +
               " bibliotecas PKCS#11 armazenadas em cache");
}

}  // namespace digitalsignatures::extension
