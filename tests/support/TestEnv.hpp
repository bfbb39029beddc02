#pragma once
#include <filesystem>
#include <string>

namespace testenv {

// A fresh folder below the system temp folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::filesystem::path sourceDir();
std::filesystem::path binaryDir();
std::filesystem::path fixturesDir();  // tests/fixtures
// This build's test hierarchy (root, pessoa, servidor: NAME.pem and NAME.key),
// the one the embedded QA bundle trusts; read only.
std::filesystem::path testHierarchyDir();

struct CommandResult {
    int status;          // exit status, or -1 when it did not exit normally
    std::string output;  // standard output and standard error together
};

// Runs a shell command line and collects its output.
CommandResult run(const std::string& command);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& content);

}  // namespace testenv
