#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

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

    // Returns the reply text for one request text; a throw becomes the
    // {"success":false,"message":"error","details":...} reply.
    using Dispatcher = std::function<std::string(const std::string& request)>;

    // Creates the exchange folders when missing (0700, refused when a link or
    // foreign).
    explicit HostIPC(std::chrono::milliseconds responseTimeout = RESPONSE_TIMEOUT_MS,
                     std::chrono::milliseconds pollSleep = POLL_SLEEP_MS);
    // Stops the processor thread; a request being served is finished first.
    ~HostIPC();
    HostIPC(const HostIPC&) = delete;
    HostIPC& operator=(const HostIPC&) = delete;

    // Primary: clears exchange files older than the reply time-out and starts
    // the "IPC-Processor" thread. Called once.
    void startProcessorThread(Dispatcher dispatch);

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
    // Secondary: hands `request` to the primary and returns its reply, or
    // nothing once this process has taken the lock over from a primary that
    // has gone before it claimed the request: the request is then withdrawn
    // and the caller serves it itself. A request that a gone primary had
    // claimed without replying fails (its outcome is unknown; it is not
    // served twice).
    std::optional<std::string> forward(const std::string& request, const Takeover& takeover);

    // The program's instance: the standard waits unless the start-up
    // properties "talvor-ipc-timeout-ms" / "talvor-ipc-poll-ms" shorten them
    // (tests with real processes do).
    static std::unique_ptr<HostIPC> fromSettings();

    // A random UUID in its 36-character text form.
    static std::string newRequestId();

    const std::filesystem::path& reqDir() const noexcept { return reqDir_; }
    const std::filesystem::path& respDir() const noexcept { return respDir_; }

private:
    void processorLoop(std::stop_token stop);
    // One cycle; false when there was nothing to serve.
    bool processNextRequest();
    std::optional<std::string> awaitReply(const std::string& id, const Takeover* takeover);
    std::vector<std::filesystem::path> listRequests() const;
    void writeResponse(const std::string& id, const std::string& reply);
    void removeStaleFiles() const;
    std::optional<std::string> takeReply(const std::string& id) const;

    std::filesystem::path reqDir_;
    std::filesystem::path respDir_;
    std::chrono::milliseconds responseTimeout_;
    std::chrono::milliseconds pollSleep_;
    Dispatcher dispatch_;
    std::jthread processor_;  // last: stopped and joined before the rest goes
};

}  // namespace digitalsignatures::extension
