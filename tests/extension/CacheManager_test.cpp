#include "digitalsignatures/extension/CacheManager.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "digitalsignatures/extension/Utils.hpp"
#include "support/HostLog.hpp"

using namespace digitalsignatures::extension;

namespace {

// Runs `body` in a child process (the lock's signal handling changes the
// process) and returns its exit status.
template <class Body>
int inChild(Body body) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(body());
    int raw = 0;
    ::waitpid(child, &raw, 0);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

}  // namespace

TEST(CacheManagerLock, TheExitHookStopsTheSignalWaiterBeforeTheLockStateGoes) {
    testenv::HostLog runtime;
    const int status = inChild([] {
        {
            CacheManager caches;
            if (!caches.acquireLock()) return 2;
        }
        // Nothing acts on a termination signal once the hook has run.
        ::kill(::getpid(), SIGTERM);
        const int fd = ::open(CacheManager::lockFile().c_str(), O_RDWR);
        return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 3;
    });
    EXPECT_EQ(status, 0);
    const std::string text = runtime.text();
    const auto released = text.find("Lock liberado");
    ASSERT_NE(released, std::string::npos) << text;
    EXPECT_EQ(text.find("Lock liberado", released + 1), std::string::npos) << text;
}
