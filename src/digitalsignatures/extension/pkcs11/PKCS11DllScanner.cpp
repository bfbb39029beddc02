/*
 * Finds shared libraries under a set of folders and keeps those the validator accepts as PKCS#11
 * modules. Both stages spread their work over short-lived thread pools: the walk shares a locked
 * queue of folders, and the filter hands out list positions through an atomic counter. Each stage
 * joins its threads before its result is read, so callers see plain blocking calls.
 */
#include "digitalsignatures/extension/pkcs11/PKCS11DllScanner.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "digitalsignatures/extension/pkcs11/PKCS11DllValidator.hpp"

namespace digitalsignatures::extension::pkcs11 {

namespace fs = std::filesystem;

namespace {

// hardware_concurrency() may return 0 when the count is unknown; without at least one worker both
// stages would return nothing.
unsigned poolSize() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

// Accepts the ending in any letter case, but only at the very end: libx.SO passes, libx.so.1 does
// not.
bool endsWithSo(const std::string& path) {
    if (path.size() < 3) return false;
    const char* s = path.data() + path.size() - 3;
    return s[0] == '.' && (s[1] == 's' || s[1] == 'S') && (s[2] == 'o' || s[2] == 'O');
}

// The folder walk: a shared queue of folders, workers that list one folder
// each, and an end when the queue is empty while no worker is listing.
class Walk {
public:
    explicit Walk(const std::vector<std::string>& roots) {
        for (const auto& root : roots) {
            std::error_code ec;
            // The error_code form makes a missing or unreadable root count as no folder instead of
            // throwing.
            if (fs::is_directory(fs::path(root), ec)) queue_.push_back(root);
        }
    }

    std::vector<std::string> run() {
        {
            std::vector<std::jthread> pool;
            for (unsigned i = 0; i < poolSize(); ++i) pool.emplace_back([this] { work(); });
        }
        // The scope above has joined the workers, so found_ needs no lock here. Moving it out
        // makes run() good for one call, and its order depends on thread timing.
        return std::move(found_);
    }

private:
    void work() {
        for (;;) {
            fs::path folder;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return !queue_.empty() || busy_ == 0; });
                if (queue_.empty()) return;  // and nobody is listing: the walk is over
                folder = std::move(queue_.front());
                queue_.pop_front();
                // Raised under the same lock as the pop; otherwise another worker could see an
                // empty queue with nobody busy and quit early.
                ++busy_;
            }
            std::vector<fs::path> folders;
            std::vector<std::string> files;
            list(folder, folders, files);
            {
                std::lock_guard lock(mutex_);
                for (auto& f : folders) queue_.push_back(std::move(f));
                for (auto& f : files) found_.push_back(std::move(f));
                // Lowered only after the new folders are queued, within the same lock, so the end
                // condition cannot hold while work remains. Waking all workers then serves both
                // new folders and the end.
                --busy_;
            }
            ready_.notify_all();
        }
    }

    static void list(const fs::path& folder, std::vector<fs::path>& folders, std::vector<std::string>& files) {
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const auto& entry = *it;
            std::error_code sec;
            // Linked folders are not entered, which keeps a link to a parent from looping the
            // walk; links to library files are still collected.
            if (entry.is_directory(sec) && !entry.is_symlink(sec)) {
                folders.push_back(entry.path());
            } else {
                std::string path = entry.path().string();
                if (endsWithSo(path)) files.push_back(std::move(path));
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<fs::path> queue_;
    unsigned busy_ = 0;
    std::vector<std::string> found_;
};

}  // namespace

const std::vector<std::string> PKCS11DllScanner::COMMON_DLL_PATHS = {"/usr/lib", "/usr/local/lib", "/opt"};

std::vector<std::string> PKCS11DllScanner::listDllPaths(const std::vector<std::string>& roots) {
    return Walk(roots).run();
}

std::vector<std::string> PKCS11DllScanner::filterDllPaths(const std::vector<std::string>& paths) {
    // One char per path lets threads write neighbouring results without a lock; vector<bool> packs
    // bits together and would race.
    std::vector<char> accepted(paths.size(), 0);
    std::atomic<std::size_t> next{0};
    {
        std::vector<std::jthread> pool;
        for (unsigned i = 0; i < poolSize(); ++i)
            pool.emplace_back([&] {
                for (std::size_t k; (k = next.fetch_add(1)) < paths.size();)
                    accepted[k] = PKCS11DllValidator::isValidPKCS11Dll(paths[k]) ? 1 : 0;
            });
    }
    std::vector<std::string> out;
    // Collecting by index keeps the input order, whichever thread finished first.
    for (std::size_t k = 0; k < paths.size(); ++k)
        if (accepted[k]) out.push_back(paths[k]);
    return out;
}

std::vector<std::string> PKCS11DllScanner::detect(const std::vector<std::string>& roots) {
    return filterDllPaths(listDllPaths(roots));
}

}  // namespace digitalsignatures::extension::pkcs11
