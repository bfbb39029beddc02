#pragma once
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileWatch.hpp"

namespace digitalsignatures::extension {

// Hands requests of a secondary instance to the primary through files in the
// user's private temporary folder, and serves them in the primary.
//
// A request travels as requests/<id>.tmp -> <id>.req -> <id>.work, its reply
// as responses/<id>.tmp -> <id>.resp; every step is a rename, so neither side
// ever reads a half-written file. Failures are platform::Exception.
class HostIPC {
public:
    static constexpr std::chrono::milliseconds RESPONSE_TIMEOUT_MS{300000};
    static constexpr std::chrono::milliseconds POLL_SLEEP_MS{50};
    // How long a primary that is told to end lets the request it serves
    // finish before it hands the request back (below the couple of seconds
    // a browser waits before it kills a host outright).
    static constexpr std::chrono::milliseconds STOP_GRACE_MS{1000};

    // Returns the reply text for one request text; a throw becomes the
    // {"success":false,"message":"error","details":...} reply.
    using Dispatcher = std::function<std::string(const std::string& request)>;
    // Hands a forwarded request's reply on to the caller's own caller.
    using Delivery = std::function<void(const std::string& reply)>;

    // Creates the exchange folders when missing (0700, refused when a link or
    // foreign).
    explicit HostIPC(std::chrono::milliseconds responseTimeout = RESPONSE_TIMEOUT_MS,
                     std::chrono::milliseconds pollSleep = POLL_SLEEP_MS);
    // Stops the processor thread; a request being served is finished first.
    ~HostIPC();
    HostIPC(const HostIPC&) = delete;
    HostIPC& operator=(const HostIPC&) = delete;

    // Primary: clears exchange files older than the reply time-out and starts
    // the "IPC-Processor" thread. Called once; the sender operations below
    // are not for this object from then on.
    void startProcessorThread(Dispatcher dispatch);
    // Primary, before it lets go of the lock at its end: the processor
    // claims nothing more, finishes the request it serves and stops.
    void stopServing();
    // The same when the process is told to end, from any thread (also while
    // stopServing() waits): a request whose dispatch has not returned within
    // `grace` is handed back (renamed to .req again, its age kept, so that
    // the next primary serves it first) and its reply, if one still comes,
    // is dropped. The processor may then still be inside the dispatcher:
    // the process is to end, not to destroy this object.
    void stopServing(std::chrono::milliseconds grace);

    // How a waiting secondary finds that its primary has gone: the lock file
    // to watch (the primary's going closes it) and the attempt to take the
    // lock, true once this process holds it and so is the primary.
    struct Takeover {
        std::filesystem::path lockFile;
        std::function<bool()> tryLock;
    };

    // Secondary: publishes a request.
    void writeRequest(const std::string& id, const std::string& request);
    // Secondary: the reply text. On time-out a request the primary has not
    // claimed is withdrawn, then "IPC timeout waiting for response id=<id>".
    // Wakes when a reply lands; polls every pollSleep as the fallback.
    std::string waitForResponse(const std::string& id);
    // writeRequest + waitForResponse under a fresh id.
    std::string sendAndWait(const std::string& request);
    // Secondary: hands `request` to the primary under a fresh id and passes
    // its reply to `deliver` before anything is cleared away; true then.
    // False once this process has taken the lock over from a primary that
    // has gone before it claimed the request: the request is then withdrawn
    // and the caller serves it itself. A request that a gone primary had
    // claimed without replying fails (its outcome is unknown; it is not
    // served twice). The exchange folders are made again when missing, and
    // the one watch of this object is re-armed for every request.
    bool forward(const std::string& request, const Takeover& takeover, const Delivery& deliver);

    // The program's instance: the standard waits unless the start-up
    // properties "talvor-ipc-timeout-ms" / "talvor-ipc-poll-ms" shorten them
    // (tests with real processes do).
    static std::unique_ptr<HostIPC> fromSettings();

    // A random UUID in its 36-character text form.
    static std::string newRequestId();

    const std::filesystem::path& reqDir() const noexcept { return reqDir_; }
    const std::filesystem::path& respDir() const noexcept { return respDir_; }

private:
    void ensureFolders() const;
    void processorLoop(std::stop_token stop);
    // One cycle; false when there was nothing to serve.
    bool processNextRequest();
    // The reply, read and left in place for the caller to remove.
    std::optional<std::string> awaitReply(const std::string& id, const Takeover* takeover);
    void checkSender() const;
    std::vector<std::filesystem::path> listRequests() const;
    void writeResponse(const std::string& id, const std::string& reply);
    void removeStaleFiles() const;
    std::optional<std::string> readReply(const std::string& id) const;

    std::filesystem::path base_;
    std::filesystem::path reqDir_;
    std::filesystem::path respDir_;
    std::chrono::milliseconds responseTimeout_;
    std::chrono::milliseconds pollSleep_;
    Dispatcher dispatch_;
    // The sender's reply folder and lock file, or the processor's request
    // folder: one user at a time.
    platform::FileWatch watch_;
    std::filesystem::path watchedLock_;

    // What the processor is serving, shared with whoever stops it.
    struct Serving {
        std::mutex mutex;
        std::condition_variable stoppedOrDone;
        std::optional<std::stop_source> stop;  // the processor's, once it runs
        std::optional<std::string> claimed;    // the id of the .work file being served
        bool handedBack = false;               // no claim and no reply any more
        bool stopped = false;                  // the loop has ended
    } serving_;
    std::mutex joining_;      // one thread joins the processor
    std::jthread processor_;  // last: stopped and joined before the rest goes
};

}  // namespace digitalsignatures::extension
