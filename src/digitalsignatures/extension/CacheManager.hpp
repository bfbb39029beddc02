#pragma once
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "digitalsignatures/extension/pkcs11/CertificatePrivateKey.hpp"
#include "platform/PrivateFiles.hpp"

namespace digitalsignatures::extension {

// What lives as long as the host process: the single-instance lock, the keys
// found for certificates and the PKCS#11 module paths found on disk. main()
// owns the process's one instance and hands it to the host and the token
// lookup; tests make their own. The caches are safe from any thread; nothing
// is written to disk.
class CacheManager {
public:
    CacheManager() = default;
    // The exit hook: stops the signal waiter, then releases the lock.
    ~CacheManager();
    CacheManager(const CacheManager&) = delete;
    CacheManager& operator=(const CacheManager&) = delete;

    // <private temp folder>/talvor-host.lock
    static std::filesystem::path lockFile();

    // Takes an exclusive, non-blocking lock on the lock file (created 0600
    // when missing). True: this process is the primary; the first time, the
    // exit hook for SIGTERM and SIGINT is set up on a thread of its own
    // (call it from the main thread). False: another process holds it; the
    // file stays open for the next attempt (a secondary takes over the lock
    // when its primary has gone).
    // Throws platform::Exception when the file cannot be opened or locked.
    bool acquireLock();
    bool holdsLock() const;

    // Keyed by the serial text exactly as the request sent it.
    bool containsCertificate(std::string_view serial) const;
    std::shared_ptr<const pkcs11::CertificatePrivateKey> getCertificate(std::string_view serial) const;
    // Stores or replaces, and logs. Throws std::invalid_argument for no entry.
    void putCertificate(const std::string& serial, std::shared_ptr<const pkcs11::CertificatePrivateKey> entry);
    // Drops the entry of exactly that serial text, if any.
    void removeCertificate(std::string_view serial);

    bool hasLibraries() const;
    // A copy: later changes of the cache do not reach it.
    std::set<std::string> getLibraries() const;
    // Replaces the whole cache, and logs.
    void putLibraries(const std::set<std::string>& paths);

    // What must be settled while this process still holds the lock when a
    // termination signal ends it: runs on the signal's thread before the
    // lock goes (the primary's processor finishes or hands back its
    // request). Empty: nothing. Replacing it waits for a running one.
    void onTermination(std::function<void()> settle);

    // Releases the lock and closes the file; no-op when not held. The file
    // stays: removing it would let a later instance lock a new file while
    // another still holds the removed one.
    void release() noexcept;

private:
    void watchTerminationSignals();

    mutable std::mutex lockMutex_;
    platform::UniqueFd channel_;  // the lock file; holds the lock while held_
    bool held_ = false;
    std::thread signalWaiter_;
    std::mutex settleMutex_;
    std::function<void()> settle_;
    // Set while this object stops its waiter: the signal that arrives then is
    // the wake-up call, not a request to end the process.
    std::atomic<bool> stopping_{false};

    mutable std::mutex cacheMutex_;
    std::map<std::string, std::shared_ptr<const pkcs11::CertificatePrivateKey>, std::less<>> certificates_;
    std::set<std::string> libraries_;
};

}  // namespace digitalsignatures::extension
