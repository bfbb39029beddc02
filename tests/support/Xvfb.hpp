#pragma once
#include <filesystem>
#include <string>

#include <sys/types.h>

namespace testenv {

// A private X server for one test: started on a free display number,
// exported as DISPLAY for the process, ended (and DISPLAY restored) with it.
class Xvfb {
public:
    Xvfb();
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    const std::string& display() const { return display_; }
    // Runs shell commands in the background once a window of that exact name
    // is on screen, with its id in $W: how a test acts as the user would.
    void actOnWindow(const std::string& name, const std::string& actions) const;
    // The whole screen as a PNG file.
    void screenshot(const std::filesystem::path& png) const;

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string previous_;
    bool hadPrevious_ = false;
};

}  // namespace testenv
