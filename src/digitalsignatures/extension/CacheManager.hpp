#pragma once
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "digitalsignatures/extension/pkcs11/CertificatePrivateKey.hpp"

namespace digitalsignatures::extension {

// What lives as long as the host process: the single-instance lock, the keys
// found for certificates and the PKCS#11 module paths found on disk. Both
// caches are safe from any thread; nothing is written to disk.
class CacheManager {
public:
    CacheManager() = delete;

    // <private temp folder>/talvor-host.lock
    static std::filesystem::path lockFile();

    // Takes an exclusive, non-blocking lock on the lock file (created 0600
    // when missing). True: this process is the primary, and the exit hook is
    // registered (normal exit, SIGTERM, SIGINT). False: another process holds
    // it. Throws platform::Exception when the file cannot be opened or locked.
    static bool acquireLock();

    // Keyed by the serial text exactly as the request sent it.
    static bool containsCertificate(std::string_view serial);
    static std::shared_ptr<const pkcs11::CertificatePrivateKey> getCertificate(std::string_view serial);
    // Stores or replaces, and logs. Throws std::invalid_argument for no entry.
    static void putCertificate(const std::string& serial,
                               std::shared_ptr<const pkcs11::CertificatePrivateKey> entry);

    // Drops the entry of exactly that serial text, if any.
    static void removeCertificate(std::string_view serial);

    static bool hasLibraries();
    // A copy: later changes of the cache do not reach it.
    static std::set<std::string> getLibraries();
    // Replaces the whole cache, and logs.
    static void putLibraries(const std::set<std::string>& paths);

    // The exit hook: releases the lock and closes the file. Each step runs
    // even when an earlier one failed; runs once; no-op in a secondary.
    static void release() noexcept;
};

}  // namespace digitalsignatures::extension
