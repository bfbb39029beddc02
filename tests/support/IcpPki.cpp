#include "support/IcpPki.hpp"

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unistd.h>

#include "support/TestEnv.hpp"

namespace testenv {

namespace {

namespace fs = std::filesystem;

std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

fs::path script() { return fixturesDir() / "make-icp-pki.sh"; }

// The qa-* certificates are issued by this build's test hierarchy.
std::string hierarchyEnvironment() { return "TALVOR_TEST_HIERARCHY=" + quoted(testHierarchyDir().string()); }

// Under ctest the set is made once per run by the fixture test
// (tests/CMakeLists.txt), which names its folder in TALVOR_ICP_PKI. A test
// binary run on its own makes it once per build (keyed by the script's text
// and the hierarchy's root) and then only reads it: a maker works in a
// folder of its own and renames it into place; a process that loses the
// race uses the winner's set.
fs::path makeShared() {
    if (const char* made = std::getenv("TALVOR_ICP_PKI"); made != nullptr && *made != '\0') {
        if (!fs::exists(fs::path(made) / "person-expired.der"))
            throw std::runtime_error(std::string("the PKI fixture is missing: ") + made);
        return made;
    }
    const auto key = std::hash<std::string>{}(readFile(script()) + readFile(testHierarchyDir() / "root.pem"));
    const fs::path cache = binaryDir() / "test-fixtures";
    const fs::path target = cache / ("icp-pki-" + std::to_string(key));
    if (fs::exists(target / "person-expired.der")) return target;
    fs::create_directories(cache);
    const fs::path work = cache / ("making-" + std::to_string(getpid()));
    fs::remove_all(work);
    auto r = run(hierarchyEnvironment() + " bash " + quoted(script().string()) + " " + quoted(work.string()));
    if (r.status != 0) {
        fs::remove_all(work);
        throw std::runtime_error("make-icp-pki.sh failed: " + r.output);
    }
    std::error_code ec;
    fs::rename(work, target, ec);
    if (ec) fs::remove_all(work);
    return target;
}

}  // namespace

const std::filesystem::path& icpPki() {
    static const fs::path shared = makeShared();
    return shared;
}

std::vector<std::uint8_t> icpDer(const std::string& name) {
    const std::string bytes = readFile(icpPki() / (name + ".der"));
    return {bytes.begin(), bytes.end()};
}

namespace {

// Extra certificates go into a private copy: the shared set is never
// written. Runs the script in that copy under the lock; returns the copy.
const fs::path& runInOwnCopy(const std::string& environment, const std::string& arguments, const std::string& what) {
    static std::mutex lock;
    static std::unique_ptr<TempDir> own;
    std::lock_guard guard(lock);
    if (!own) {
        auto copy = std::make_unique<TempDir>();
        fs::copy(icpPki(), copy->path(), fs::copy_options::recursive);
        own = std::move(copy);
    }
    auto r = run(environment + " bash " + quoted(script().string()) + " " + quoted(own->path().string()) + " " +
                 arguments);
    if (r.status != 0) throw std::runtime_error("make-icp-pki.sh " + what + " failed: " + r.output);
    return own->path();
}

}  // namespace

std::vector<std::uint8_t> icpLeaf(const std::string& name, const std::string& subject, const std::string& san,
                                  const std::string& policies) {
    const fs::path& dir = runInOwnCopy("ICP_KEY=ec",
                                       "leaf " + quoted(name) + " " + quoted(subject) + " " + quoted(san) + " " +
                                           quoted(policies),
                                       "leaf " + name);
    const std::string bytes = readFile(dir / (name + ".der"));
    return {bytes.begin(), bytes.end()};
}

std::filesystem::path icpTsa(const std::string& name, const std::string& extendedKeyUsage, bool selfSigned) {
    static std::mutex lock;
    static std::map<std::string, fs::path> made;
    std::lock_guard guard(lock);
    const std::string key = name + "\n" + extendedKeyUsage + (selfSigned ? "\nself" : "");
    if (auto it = made.find(key); it != made.end()) return it->second;
    const fs::path& dir = runInOwnCopy(
        "ICP_KEY=rsa", "tsa " + quoted(name) + " " + quoted(extendedKeyUsage) + (selfSigned ? " self" : ""), "tsa " + name);
    return made[key] = dir;
}

namespace {

// A mode of the script that adds to the private copy, run once per process.
fs::path onceInOwnCopy(const std::string& environment, const std::string& mode) {
    static std::mutex lock;
    static std::map<std::string, fs::path> made;
    std::lock_guard guard(lock);
    auto& dir = made[mode];
    if (dir.empty()) dir = runInOwnCopy(environment, mode, mode);
    return dir;
}

}  // namespace

fs::path icpForged() { return onceInOwnCopy("ICP_KEY=rsa", "forged"); }

fs::path icpConstraints() { return onceInOwnCopy("ICP_KEY=ec", "constraints"); }

fs::path icpRevocationPki(const std::string& baseUrl) {
    static std::mutex lock;
    static std::map<std::string, std::unique_ptr<TempDir>> made;
    std::lock_guard guard(lock);
    auto& dir = made[baseUrl];
    if (!dir) {
        auto fresh = std::make_unique<TempDir>();
        auto r = run("bash " + quoted(script().string()) + " " + quoted(fresh->path().string()) + " revocation " +
                     quoted(baseUrl));
        if (r.status != 0) throw std::runtime_error("make-icp-pki.sh revocation failed: " + r.output);
        dir = std::move(fresh);
    }
    return dir->path();
}

namespace {

std::vector<std::uint8_t> revocationCrl(const fs::path& set, const std::string& ca, const std::string& validity) {
    static std::mutex lock;
    static int made = 0;
    std::lock_guard guard(lock);
    const fs::path out = set / ("made-" + std::to_string(++made) + ".crl");
    auto r = run("bash " + quoted(script().string()) + " " + quoted(set.string()) + " crl " + quoted(ca) + " " +
                 quoted(out.string()) + validity);
    if (r.status != 0) throw std::runtime_error("make-icp-pki.sh crl " + ca + " failed: " + r.output);
    const std::string bytes = readFile(out);
    return {bytes.begin(), bytes.end()};
}

}  // namespace

std::vector<std::uint8_t> icpRevocationCrl(const fs::path& set, const std::string& ca, int seconds) {
    return revocationCrl(set, ca, seconds > 0 ? " " + std::to_string(seconds) : std::string());
}

std::vector<std::uint8_t> icpRevocationCrlBetween(const fs::path& set, const std::string& ca, long from, long to) {
    return revocationCrl(set, ca, " " + std::to_string(from) + " " + std::to_string(to));
}

}  // namespace testenv
