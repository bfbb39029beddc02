/*
 * Carries a request from one process to another, and the reply back, as files that are renamed
 * into place, so a file's suffix is its state. The sending side publishes a request, arms the
 * watch and looks for the reply until a deadline, with a poll as fallback. The serving side runs
 * one thread that claims the oldest request by renaming it, calls the dispatcher and publishes the
 * reply. One watch serves either role, so an object whose processor runs refuses to forward.
 * Claim, reply and hand-back are settled under the mutex of serving_, which lets another thread
 * stop the processor in the middle of a request.
 */
#include "digitalsignatures/extension/HostIPC.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "digitalsignatures/extension/Utils.hpp"
#include "platform/Exception.hpp"
#include "platform/FileWatch.hpp"
#include "platform/PrivateFiles.hpp"
#include "platform/SystemProperties.hpp"
#include "platform/Random.hpp"

namespace digitalsignatures::extension {

namespace fs = std::filesystem;

namespace {

// The error number is a parameter, so it is read before the string building in here could change
// errno.
std::string reason(const fs::path& path, int err) { return path.string() + ": " + std::strerror(err); }

// The id names files; it must stay a single plain name inside our folders.
void checkId(const std::string& id) {
    // A slash would lead into another folder, and a NUL would cut the path short where c_str()
    // hands it to the system calls.
    if (id.empty() || id == "." || id == ".." || id.find('/') != std::string::npos ||
        id.find('\0') != std::string::npos)
        throw platform::Exception("invalid request id");
}

// With lstat() a symbolic link fails the S_ISREG test itself; with fstat() the test is on the file
// that is really open.
bool isOwnRegular(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_uid == ::geteuid(); }

void writeAll(int fd, const std::string& data, const fs::path& path) {
    const char* p = data.data();
    std::size_t left = data.size();
    // write() may take fewer bytes than offered: of 10 bytes it may take 4, then p moves on by 4
    // and 6 are left. EINTR means nothing was taken, so the same piece is offered again.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw platform::Exception("cannot write " + reason(path, errno));
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

// Reads until read() reports 0, the end of the file, not until a short read. A file of 70000 bytes
// typically comes as 65536, 4464 and 0.
std::string readAll(int fd, const fs::path& path) {
    std::string out;
    std::array<char, 65536> buf;
    for (;;) {
        ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw platform::Exception("cannot read " + reason(path, errno));
        }
        if (n == 0) return out;
        out.append(buf.data(), static_cast<std::size_t>(n));
    }
}

// Reads a file of ours whole; a link fails to open, anything else foreign is
// refused on the open descriptor.
std::optional<std::string> readOwnFile(const fs::path& path) {
    platform::UniqueFd fd = platform::openPrivate(path, O_RDONLY);
    struct stat st{};
    // Inspects the open file, not the name, so exchanging the name after the open cannot change
    // what is checked.
    if (::fstat(fd.get(), &st) != 0) throw platform::Exception("cannot inspect " + reason(path, errno));
    if (!isOwnRegular(st)) return std::nullopt;
    return readAll(fd.get(), path);
}

// Writes dir/id.tmp (new, 0600) and renames it to dir/id<suffix>.
void publish(const fs::path& dir, const std::string& id, const std::string& suffix, const std::string& data) {
    fs::path tmp = dir / (id + ".tmp");
    fs::path target = dir / (id + suffix);
    // Opened before the try block on purpose: when O_EXCL fails because the name already exists,
    // the cleanup below must not delete a file this call did not create.
    platform::UniqueFd fd = platform::openPrivate(tmp, O_WRONLY | O_CREAT | O_EXCL);
    try {
        writeAll(fd.get(), data, tmp);
        // A write error may show only at close, so it is checked before the rename makes the file
        // visible. release() gives the descriptor up first, or the destructor would close it a
        // second time.
        if (::close(fd.release()) != 0) throw platform::Exception("cannot write " + reason(tmp, errno));
        if (::rename(tmp.c_str(), target.c_str()) != 0)
            throw platform::Exception("cannot move " + tmp.string() + " to " + reason(target, errno));
    } catch (...) {
        ::unlink(tmp.c_str());
        throw;
    }
}

// The first 100 characters, never cutting a UTF-8 sequence.
std::string_view head(std::string_view text, std::size_t chars) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted. For "aéb" and chars
        // = 2, the lead bytes of "a" and "é" bring seen to 2, and the cut falls at "b", after 3
        // bytes.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == chars) return text.substr(0, i);
    }
    return text;
}

std::string errorReply(const std::string& details) {
    nlohmann::ordered_json reply;
    reply["success"] = false;
    reply["message"] = "error";
    reply["details"] = details;
    // Error texts may hold bytes that are not UTF-8, such as a file name; the default handler
    // would throw on them, this one puts a replacement character instead.
    return reply.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::chrono::milliseconds setting(std::string_view name, std::chrono::milliseconds fallback) {
    std::optional<std::string> text = platform::SystemProperties::get(name);
    if (!text) return fallback;
    long long ms = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), ms);
    // The whole text must be a positive number: "50ms" stops at the "m" and is refused, as are
    // "0", "-5" and a value too large for long long. A bad setting fails the start and does not
    // fall back.
    if (ec != std::errc() || end != text->data() + text->size() || ms <= 0)
        throw platform::Exception("invalid value of " + std::string(name) + ": " + *text);
    return std::chrono::milliseconds(ms);
}

// The sender's watch is armed only while it waits for a reply.
struct Disarm {
    platform::FileWatch& watch;
    ~Disarm() { watch.disarm(); }
};

// The predicate is constantly false, so a spurious wake-up does not end the sleep; only the time
// or a stop request does.
void sleepQuietly(std::stop_token stop, std::chrono::milliseconds ms) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    cv.wait_for(lock, stop, ms, [] { return false; });
}

}  // namespace

HostIPC::HostIPC(std::chrono::milliseconds responseTimeout, std::chrono::milliseconds pollSleep)
    : base_(platform::privateTempDir() / "talvor-host-ipc"),
      reqDir_(base_ / "requests"),
      respDir_(base_ / "responses"),
      responseTimeout_(responseTimeout),
      pollSleep_(pollSleep) {
    // The folders must exist before one can be watched. A new object starts out as a sender, hence
    // the reply folder.
    ensureFolders();
    watch_.watchFolder(respDir_);
}

// The destructor of processor_ requests the stop, which interrupts the watch, and then joins, so
// it blocks until a running dispatch returns.
HostIPC::~HostIPC() = default;

void HostIPC::ensureFolders() const {
    platform::ensurePrivateDir(base_);
    platform::ensurePrivateDir(reqDir_);
    platform::ensurePrivateDir(respDir_);
}

std::unique_ptr<HostIPC> HostIPC::fromSettings() {
    return std::make_unique<HostIPC>(setting("talvor-ipc-timeout-ms", RESPONSE_TIMEOUT_MS),
                                     setting("talvor-ipc-poll-ms", POLL_SLEEP_MS));
}

void HostIPC::startProcessorThread(Dispatcher dispatch) {
    if (processor_.joinable()) throw platform::Exception("IPC processor already started");
    // Requests younger than the reply time-out survive this and are served, since their senders
    // may still be waiting.
    removeStaleFiles();
    // Must be set before the thread starts, as the processor reads it without a lock.
    dispatch_ = std::move(dispatch);
    // The sender's watch becomes the processor's: a request that lands wakes
    // it, the poll stays the fallback.
    watch_.unwatchAll();
    watch_.watchFolder(reqDir_);
    watch_.arm();
    processor_ = std::jthread([this](std::stop_token stop) {
        ::pthread_setname_np(::pthread_self(), "IPC-Processor");
        processorLoop(stop);
    });
    std::lock_guard guard(serving_.mutex);
    // Until this is set, stopServing(grace) takes the processor as not started and returns at
    // once.
    serving_.stop = processor_.get_stop_source();
    Utils::log(std::string(Utils::CHECK) + " IPC Processor thread started");
}

void HostIPC::processorLoop(std::stop_token stop) {
    // Runs in the thread that requests the stop and ends a wait early, so stopping need not sit
    // out pollSleep_.
    std::stop_callback wake(stop, [this] { watch_.interrupt(); });
    // A served request leads straight to the next look without a wait, so a backlog is worked off
    // one request a turn, with the stop checked in between.
    while (!stop.stop_requested()) {
        try {
            // A quiet spell re-arms the watch: the folder may have been made
            // anew meanwhile.
            if (!processNextRequest() && !watch_.wait(pollSleep_)) watch_.arm();
        } catch (...) {
            Utils::log("IPC Processor error: " + platform::messageOf(std::current_exception()));
            // Keeps a lasting failure, such as a folder that cannot be listed, from turning the
            // loop into a busy one. An exception leaving the thread would end the process.
            sleepQuietly(stop, pollSleep_);
        }
    }
    // Set under the mutex so that the waiter in stopServing(grace) cannot miss the change between
    // its test and its wait.
    std::lock_guard guard(serving_.mutex);
    serving_.stopped = true;
    serving_.stoppedOrDone.notify_all();
}

void HostIPC::stopServing() {
    // Requested before joining_ is taken, so the processor hears of it even while another thread
    // holds that mutex. Without a started processor this whole method does nothing.
    processor_.request_stop();
    std::lock_guard guard(joining_);
    if (processor_.joinable()) processor_.join();
}

void HostIPC::stopServing(std::chrono::milliseconds grace) {
    {
        std::unique_lock lock(serving_.mutex);
        if (!serving_.stop) return;
        // The stop callback of processorLoop runs right here with serving_.mutex held, so it must
        // never lock that mutex.
        serving_.stop->request_stop();
        if (!serving_.stoppedOrDone.wait_for(lock, grace, [this] { return serving_.stopped; })) {
            // Set before the rename and under the same mutex: from here on processNextRequest
            // neither claims a request nor writes a reply. The return paths below do not join,
            // because the thread may still be in the dispatcher.
            serving_.handedBack = true;
            if (!serving_.claimed) return;
            const fs::path work = reqDir_ / (*serving_.claimed + ".work");
            const fs::path req = reqDir_ / (*serving_.claimed + ".req");
            if (::rename(work.c_str(), req.c_str()) == 0) {
                Utils::log("IPC request " + *serving_.claimed + " handed back unanswered");
            } else {
                Utils::log("Warning: could not hand back request file: " + reason(work, errno));
            }
            return;
        }
    }
    // Stopped: joined here unless stopServing() is joining it already.
    std::unique_lock join(joining_, std::try_to_lock);
    if (join && processor_.joinable()) processor_.join();
}

bool HostIPC::processNextRequest() {
    std::vector<fs::path> pending = listRequests();
    if (pending.empty()) return false;
    std::string name = pending.front().filename().string();
    // listRequests lets through only names longer than 4 characters that end in ".req", so
    // "ab.req" gives "ab" and the id is never empty.
    std::string id = name.substr(0, name.size() - 4);
    fs::path work = reqDir_ / (id + ".work");
    std::string request;
    {
        // Claimed and read whole, or not at all, for whoever stops the
        // processor meanwhile.
        std::lock_guard guard(serving_.mutex);
        if (serving_.handedBack) return false;
        // This rename competes with the sender's unlink of the same file, and only one of them can
        // succeed. When the sender has withdrawn the request, true makes the loop look again at
        // once.
        if (::rename(pending.front().c_str(), work.c_str()) != 0) {
            Utils::log("Warning: could not lock request file: " + reason(pending.front(), errno));
            return true;
        }
        std::optional<std::string> text = readOwnFile(work);
        if (!text) throw platform::Exception("not a private file: " + work.string());
        request = std::move(*text);
        // Set only once the text is in hand, so a failed read leaves nothing marked for handing
        // back.
        serving_.claimed = id;
    }
    Utils::log("IPC request " + id + ": " + std::string(head(request, 100)));

    std::string reply;
    // The dispatcher runs without the mutex; otherwise stopServing(grace) could not hand the
    // request back while it is busy.
    try {
        reply = dispatch_(request);
    } catch (...) {
        std::string message = platform::messageOf(std::current_exception());
        Utils::log("Error processing IPC request " + id + ": " + message);
        // A failure is answered too, so the sender learns of it now and not by its time-out.
        reply = errorReply(message);
    }
    // Held to the end: a hand-back either came earlier, and the reply is dropped, or comes later
    // and finds nothing claimed.
    std::lock_guard guard(serving_.mutex);
    if (serving_.handedBack) return true;  // the next primary serves it
    // Clears the claim also when writeResponse throws. Being declared after the guard, it is
    // destroyed first, while the mutex is still held.
    struct Unclaim {
        Serving& serving;
        ~Unclaim() { serving.claimed.reset(); }
    } unclaim{serving_};
    // The reply goes out before the .work file is removed, so a claimed request does not vanish
    // without one if the process ends in between.
    writeResponse(id, reply);
    Utils::log("IPC response " + id + " written");
    if (::unlink(work.c_str()) != 0 && errno != ENOENT)
        Utils::log("Warning: could not delete request file: " + reason(work, errno));
    return true;
}

std::vector<fs::path> HostIPC::listRequests() const {
    struct Pending {
        struct timespec mtime;
        fs::path path;
    };
    std::vector<Pending> found;
    std::error_code ec;
    fs::directory_iterator it(reqDir_, ec);
    if (ec) throw platform::Exception("cannot list " + reqDir_.string() + ": " + ec.message());
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        std::string name = path.filename().string();
        // Skips .tmp files still being written and .work files already claimed.
        if (name.size() <= 4 || !name.ends_with(".req")) continue;
        struct stat st{};
        // Links and files of other users are never served.
        if (::lstat(path.c_str(), &st) != 0 || !isOwnRegular(st)) continue;
        found.push_back({st.st_mtim, path});
    }
    // A failed increment() also turns the iterator into the end, so only ec tells a broken listing
    // from a complete one.
    if (ec) throw platform::Exception("cannot list " + reqDir_.string() + ": " + ec.message());
    // Oldest first, with nanoseconds deciding only within the same second: 10 s 900 ns comes
    // before 11 s 100 ns.
    std::stable_sort(found.begin(), found.end(), [](const Pending& a, const Pending& b) {
        return a.mtime.tv_sec != b.mtime.tv_sec ? a.mtime.tv_sec < b.mtime.tv_sec : a.mtime.tv_nsec < b.mtime.tv_nsec;
    });
    std::vector<fs::path> paths;
    paths.reserve(found.size());
    for (Pending& p : found) paths.push_back(std::move(p.path));
    return paths;
}

void HostIPC::writeRequest(const std::string& id, const std::string& request) {
    checkId(id);
    publish(reqDir_, id, ".req", request);
}

// The id comes from a directory entry's name, which can hold neither a slash nor a NUL, so checkId
// is not repeated.
void HostIPC::writeResponse(const std::string& id, const std::string& reply) { publish(respDir_, id, ".resp", reply); }

std::optional<std::string> HostIPC::readReply(const std::string& id) const {
    fs::path resp = respDir_ / (id + ".resp");
    struct stat st{};
    if (::lstat(resp.c_str(), &st) != 0) {
        // No file yet is the normal answer while waiting; other errors end the wait.
        if (errno == ENOENT) return std::nullopt;
        throw platform::Exception("cannot inspect " + reason(resp, errno));
    }
    // A link or another user's file under the reply's name counts as no reply, so the sender goes
    // on waiting.
    if (!isOwnRegular(st)) return std::nullopt;
    return readOwnFile(resp);
}

void HostIPC::checkSender() const {
    // Once the processor runs, the watch is on the request folder and would not wake a sender.
    if (processor_.joinable()) throw platform::Exception("a primary's IPC does not forward");
}

std::optional<std::string> HostIPC::awaitReply(const std::string& id, const Takeover* takeover) {
    checkId(id);
    checkSender();
    // Watches first, then looks: nothing that lands in between is missed.
    watch_.arm();
    const fs::path req = reqDir_ / (id + ".req");
    // The steady clock keeps the time-out independent of changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + responseTimeout_;
    for (auto now = std::chrono::steady_clock::now(); now < deadline; now = std::chrono::steady_clock::now()) {
        if (std::optional<std::string> reply = readReply(id)) return reply;
        if (takeover && takeover->tryLock()) {
            // The primary has gone, so it claims nothing more: an unclaimed
            // request is ours, and a claimed one has its reply here by now.
            if (::unlink(req.c_str()) == 0) return std::nullopt;
            // The failed unlink shows that the request was claimed, and its reply may have landed
            // after the look at the top of this turn.
            if (std::optional<std::string> reply = readReply(id)) return reply;
            throw platform::Exception("Forwarded request id=" + id + " was claimed by a primary that ended without a reply");
        }
        // Waits for the shorter of the poll and the time left: with a 50 ms poll and 20 ms to go,
        // 20 ms. The cast rounds down, so the deadline is not overshot.
        watch_.wait(std::chrono::duration_cast<std::chrono::milliseconds>(
            std::min<std::chrono::steady_clock::duration>(pollSleep_, deadline - now)));
    }
    // Withdraw the request so it is not carried out after the caller gave up;
    // if the primary claimed it meanwhile, its reply may just have arrived.
    if (::unlink(req.c_str()) != 0) {
        if (std::optional<std::string> reply = readReply(id)) return reply;
    }
    throw platform::Exception("IPC timeout waiting for response id=" + id);
}

std::string HostIPC::waitForResponse(const std::string& id) {
    Disarm disarm{watch_};
    // Without a takeover awaitReply returns a reply or throws, never an empty value, so it can be
    // dereferenced unchecked.
    std::string reply = *awaitReply(id, nullptr);
    const fs::path resp = respDir_ / (id + ".resp");
    if (::unlink(resp.c_str()) != 0 && errno != ENOENT) throw platform::Exception("cannot delete " + reason(resp, errno));
    return reply;
}

std::string HostIPC::sendAndWait(const std::string& request) {
    std::string id = newRequestId();
    // A reply that lands before the watch is armed is not lost, as awaitReply looks for the file
    // before its first wait.
    writeRequest(id, request);
    return waitForResponse(id);
}

bool HostIPC::forward(const std::string& request, const Takeover& takeover, const Delivery& deliver) {
    checkSender();
    // Getting the lock means there is no primary to ask; nothing has been written yet, so the
    // caller can serve the request itself.
    if (takeover.tryLock()) return false;
    ensureFolders();
    // Adds the lock file once per path, not for each request. The path is remembered only after
    // watchFile returns, so a throw leaves it to be tried again.
    if (watchedLock_ != takeover.lockFile) {
        watch_.watchFile(takeover.lockFile);
        watchedLock_ = takeover.lockFile;
    }
    const std::string id = newRequestId();
    writeRequest(id, request);
    Disarm disarm{watch_};
    std::optional<std::string> reply = awaitReply(id, &takeover);
    if (!reply) return false;
    deliver(*reply);
    // Only now: the page waits for nothing of this.
    const fs::path resp = respDir_ / (id + ".resp");
    // Only logged, unlike in waitForResponse: the reply has been delivered, and a throw would make
    // a finished request look failed.
    if (::unlink(resp.c_str()) != 0 && errno != ENOENT)
        Utils::log("Warning: could not delete reply file: " + reason(resp, errno));
    return true;
}

std::string HostIPC::newRequestId() { return platform::random::uuid(); }

void HostIPC::removeStaleFiles() const {
    using namespace std::chrono;
    // With a time-out of 300 s, a file last changed 301 s ago goes and one of 299 s stays, as its
    // sender may still be waiting.
    const auto cutoff = duration_cast<nanoseconds>((system_clock::now() - responseTimeout_).time_since_epoch());
    for (const fs::path& dir : {reqDir_, respDir_}) {
        std::error_code ec;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            struct stat st{};
            // lstat() judges a link by its own age, and the unlink below removes the link, not its
            // target.
            if (::lstat(it->path().c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
            if (seconds(st.st_mtim.tv_sec) + nanoseconds(st.st_mtim.tv_nsec) < cutoff) ::unlink(it->path().c_str());
        }
    }
}

}  // namespace digitalsignatures::extension
