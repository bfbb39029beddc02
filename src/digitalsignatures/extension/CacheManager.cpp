#include "digitalsignatures/extension/CacheManager.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <pthread.h>
#include <stdexcept>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include "digitalsignatures/extension/Utils.hpp"
#include "platform/Exception.hpp"
#include "platform/PrivateFiles.hpp"

namespace digitalsignatures::extension {

namespace {

struct LockState {
    std::mutex lock;
    platform::UniqueFd channel;  // holds the lock while open
    bool held = false;
    bool hookRegistered = false;
};

LockState& lockState() {
    static LockState s;
    return s;
}

struct Caches {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<const pkcs11::CertificatePrivateKey>, std::less<>> certificates;
    std::set<std::string> libraries;
};

Caches& caches() {
    static Caches c;
    return c;
}

void exitHook() { CacheManager::release(); }

// SIGTERM and SIGINT are taken by one thread that runs the exit hook and ends
// the process: a signal handler could not safely take the log lock.
void handleTerminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    // Threads started after this inherit the mask, so only the waiter sees them.
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
    std::thread([set] {
        int sig = 0;
        while (sigwait(&set, &sig) != 0) {
        }
        CacheManager::release();
        ::_exit(128 + sig);
    }).detach();
}

}  // namespace

std::filesystem::path CacheManager::lockFile() { return platform::privateTempDir() / "talvor-host.lock"; }

bool CacheManager::acquireLock() {
    LockState& s = lockState();
    std::lock_guard guard(s.lock);
    if (s.held) return true;
    platform::UniqueFd fd = platform::openPrivate(lockFile(), O_RDWR | O_CREAT);
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return false;  // the file stays as it is
        throw platform::Exception(std::string("cannot lock ") + lockFile().string() + ": " + std::strerror(errno));
    }
    s.channel = std::move(fd);
    s.held = true;
    Utils::log(std::string(Utils::CHECK) + " Single instance lock adquirido com sucesso");
    if (!s.hookRegistered) {
        s.hookRegistered = true;
        std::atexit(exitHook);
        handleTerminationSignals();
    }
    return true;
}

void CacheManager::release() noexcept {
    LockState& s = lockState();
    std::lock_guard guard(s.lock);
    if (s.held) {
        // Closing the descriptor also drops the lock; unlocking first keeps
        // the log line true even if close were to fail.
        ::flock(s.channel.get(), LOCK_UN);
        s.held = false;
        Utils::log(std::string(Utils::CHECK) + " Lock liberado");
    }
    s.channel.reset();
    // The file stays: removing it here would let a later instance lock a new
    // file while another still holds the removed one.
}

bool CacheManager::containsCertificate(std::string_view serial) {
    std::lock_guard guard(caches().lock);
    return caches().certificates.find(serial) != caches().certificates.end();
}

std::shared_ptr<const pkcs11::CertificatePrivateKey> CacheManager::getCertificate(std::string_view serial) {
    std::lock_guard guard(caches().lock);
    auto it = caches().certificates.find(serial);
    return it == caches().certificates.end() ? nullptr : it->second;
}

void CacheManager::putCertificate(const std::string& serial,
                                  std::shared_ptr<const pkcs11::CertificatePrivateKey> entry) {
    if (!entry) throw std::invalid_argument("no certificate key to cache");
    {
        std::lock_guard guard(caches().lock);
        caches().certificates.insert_or_assign(serial, std::move(entry));
    }
    Utils::log(std::string(Utils::CHECK) + " Certificado armazenado em cache: " + serial);
}

void CacheManager::removeCertificate(std::string_view serial) {
    std::lock_guard guard(caches().lock);
    if (auto it = caches().certificates.find(serial); it != caches().certificates.end())
        caches().certificates.erase(it);
}

bool CacheManager::hasLibraries() {
    std::lock_guard guard(caches().lock);
    return !caches().libraries.empty();
}

std::set<std::string> CacheManager::getLibraries() {
    std::lock_guard guard(caches().lock);
    return caches().libraries;
}

void CacheManager::putLibraries(const std::set<std::string>& paths) {
    {
        std::lock_guard guard(caches().lock);
        caches().libraries = paths;
    }
    Utils::log(std::string(Utils::CHECK) + " " + std::to_string(paths.size()) +
               " bibliotecas PKCS#11 armazenadas em cache");
}

}  // namespace digitalsignatures::extension
