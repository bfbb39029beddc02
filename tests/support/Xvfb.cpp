/*
 * Runs an X server as a child process and points DISPLAY at it for the object's lifetime. The
 * server picks its own display number and reports it through a pipe, and the constructor returns
 * only once that number has arrived. The other methods then build shell commands around the number
 * and pass them to run(). Since DISPLAY belongs to the whole process, objects with overlapping
 * lifetimes must end in reverse order of creation.
 */
#include "support/Xvfb.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "support/TestEnv.hpp"

namespace testenv {

Xvfb::Xvfb() {
    if (const char* d = std::getenv("DISPLAY")) {
        previous_ = d;
        hadPrevious_ = true;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        dup2(fds[1], 3);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
        // Reached only when exec fails. _exit skips the exit handlers and stdio buffers inherited
        // from the parent, which would otherwise run or be flushed twice.
        _exit(127);
    }
    // While the parent held this write end, a dead child would not show as end of file, and the
    // loop would wait out its timeout.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // The ten seconds apply to each byte, not to the whole number. Reading "99" and a newline
    // gives display ":99".
    for (char c; poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n';) number += c;
    close(fds[0]);
    if (number.empty()) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        throw std::runtime_error("Xvfb did not start");
    }
    display_ = ":" + number;
    setenv("DISPLAY", display_.c_str(), 1);
}

Xvfb::~Xvfb() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    // An unset DISPLAY differs from an empty one, hence the flag beside the saved text.
    if (hadPrevious_)
        setenv("DISPLAY", previous_.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

void Xvfb::actOnWindow(const std::string& name, const std::string& actions) const {
    // The redirection to /dev/null is what lets run() return at once: a background job still
    // holding the pipe would keep it reading until the job ended.
    run("( (export DISPLAY=" + display_ + "; W=$(xdotool search --sync --onlyvisible --name '^" + name +
        "$' | head -1); xdotool windowfocus --sync $W; " + actions + ") >/dev/null 2>&1 &)");
}

void Xvfb::screenshot(const std::filesystem::path& png) const {
    std::filesystem::create_directories(png.parent_path());
    const auto xwd = png.string() + ".xwd";
    auto r = run("xwd -root -silent -display " + display_ + " -out '" + xwd + "' && python3 '" +
                 (fixturesDir() / "xwd2png.py").string() + "' '" + xwd + "' '" + png.string() + "'");
    // Done before the status check, so the intermediate dump goes away on failure too; a missing
    // file is no error here.
    std::filesystem::remove(xwd);
    if (r.status != 0) throw std::runtime_error("screenshot failed: " + r.output);
}

}  // namespace testenv
