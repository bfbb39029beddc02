/*
 * Checks how a console program takes its input and reports its end: "--name=value" settings,
 * secrets kept in files, exit statuses, and whole-file reading. The tests build argument arrays by
 * hand, with the program name first, and pass the list of accepted names along with them.
 * Malformed arguments are refused while the CommandLine is constructed, whereas a secret's file is
 * opened only when the secret is asked for. Exceptions meet runConsoleProgram at the end, which
 * turns them into statuses.
 */
#include "platform/CommandLine.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <stdexcept>
#include <vector>

#include "platform/IoError.hpp"
#include "support/TestEnv.hpp"

using platform::CommandLine;
using platform::UsageError;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Index 0 holds the program name as in a real argv, so settings start at index 1. The array dies
// on return while the CommandLine lives on, so callers depend on it not needing the array after
// construction.
CommandLine parse(std::vector<const char*> args) {
    args.insert(args.begin(), "program");
    return CommandLine(static_cast<int>(args.size()), args.data(), {"in", "out"});
}

TEST(CommandLine, Settings) {
    const auto line = parse({"--in=a=b.tif", "--out="});
    EXPECT_EQ(line.get("in"), "a=b.tif");  // the first "=" ends the name
    EXPECT_EQ(line.get("out"), "");
    // An absent setting is nullopt, which stays distinct from "--out=", present with an empty
    // value.
    EXPECT_EQ(parse({}).get("in"), std::nullopt);
    EXPECT_EQ(line.require("in"), "a=b.tif");
    EXPECT_THROW(parse({}).require("in"), UsageError);
}

TEST(CommandLine, Refusals) {
    // In order: no dashes, no "=", a single dash, an empty name, a name not on the list, a
    // repeated setting, and a name in the wrong case.
    for (const auto& args : std::vector<std::vector<const char*>>{
             {"in.tif"}, {"--in"}, {"-in=x"}, {"--=x"}, {"--size=3"}, {"--in=a", "--in=b"}, {"--IN=x"}})
        EXPECT_THROW(parse(args), UsageError) << args.front();
}

TEST(CommandLine, RepeatableSettingKeepsItsOrder) {
    std::vector<const char*> args{"program", "--in=b", "--out=x", "--in=a", "--in=b"};
    const CommandLine line(static_cast<int>(args.size()), args.data(), {"in", "out"}, CommandLine::Repeating{{"in"}});
    // Repeated values stay as given, neither sorted nor merged, so "b" appears twice.
    EXPECT_EQ(line.getAll("in"), (std::vector<std::string>{"b", "a", "b"}));
    EXPECT_EQ(line.getAll("out"), (std::vector<std::string>{"x"}));
    EXPECT_TRUE(line.getAll("none").empty());
    // Only "in" was declared repeatable, so a second "--out" is still refused.
    args.push_back("--out=y");
    EXPECT_THROW(CommandLine(static_cast<int>(args.size()), args.data(), {"in", "out"}, CommandLine::Repeating{{"in"}}), UsageError);
}

TEST(CommandLine, ASecretFromAFileIsItsFirstLine) {
    testenv::TempDir dir;
    const std::string path = (dir / "secret").string();
    // The line ending is dropped whether it is "\n" or "\r\n", and an empty file gives an empty
    // secret instead of an error.
    for (const auto& [text, value] : std::vector<std::pair<std::string, std::string>>{
             {"s3cr3t", "s3cr3t"}, {"s3cr3t\n", "s3cr3t"}, {"s3cr3t\r\nnext\n", "s3cr3t"}, {"\n", ""}, {"", ""}}) {
        testenv::writeFile(path, text);
        // Needs a name of its own: args keeps its c_str(), which would dangle if the string were a
        // temporary.
        const std::string setting = "--key-password-file=" + path;
        std::vector<const char*> args{"program", setting.c_str()};
        const CommandLine line(static_cast<int>(args.size()), args.data(), {"key-password-file"});
        EXPECT_EQ(line.requireSecret("KEY_PASSWORD").view(), value) << text;
    }
    std::vector<const char*> missing{"program", "--key-password-file=/nonexistent/secret"};
    const CommandLine line(static_cast<int>(missing.size()), missing.data(), {"key-password-file"});
    try {
        (void)line.secret("KEY_PASSWORD");
        ADD_FAILURE() << "a missing file gave a secret";
    } catch (const platform::IoError& e) {
        // The message names the setting as the user typed it, not just the path.
        EXPECT_EQ(std::string(e.what()), "cannot read --key-password-file=/nonexistent/secret");
    }
}

TEST(CommandLine, ExitStatuses) {
    EXPECT_EQ(platform::runConsoleProgram("p", "p", [] { return 0; }), 0);
    EXPECT_EQ(platform::runConsoleProgram("p", "p", [] { return 1; }), 1);
    // The return type is spelled out because a lambda that only throws would otherwise be deduced
    // to return void.
    EXPECT_EQ(platform::runConsoleProgram("p", "p", []() -> int { throw UsageError("bad"); }), platform::EXIT_USAGE);
    EXPECT_EQ(platform::runConsoleProgram("p", "p", []() -> int { throw std::runtime_error("broken"); }),
              platform::EXIT_FAILURE_REPORTED);
}

// A regular file lands in one buffer of its exact size; a file whose size
// the system does not report (procfs) and a pipe are read to their end.
TEST(ReadFileBytes, ReadsWholeFilesOfEveryKind) {
    testenv::TempDir dir;
    std::string binary(100'000, '\0');
    // The bytes run through all values from 0 to 250, zero bytes and newlines included, and repeat
    // every 251 positions. That period does not line up with power-of-two blocks, so a lost or
    // doubled block would show.
    for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 7 % 251);
    testenv::writeFile(dir / "b.bin", binary);
    const Bytes bytes = platform::readFileBytes((dir / "b.bin").string());
    EXPECT_EQ(bytes, Bytes(binary.begin(), binary.end()));
    EXPECT_EQ(bytes.capacity(), bytes.size());
    testenv::writeFile(dir / "empty", "");
    EXPECT_TRUE(platform::readFileBytes((dir / "empty").string()).empty());

    const std::string cmdline = testenv::readFile("/proc/self/cmdline");
    // Without this, two empty reads would compare equal and prove nothing.
    ASSERT_FALSE(cmdline.empty());
    EXPECT_EQ(platform::readFileBytes("/proc/self/cmdline"), Bytes(cmdline.begin(), cmdline.end()));

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string piped(40'000, 'p');  // within the pipe's buffer, past the reader's block
    // Nothing reads yet, so a text larger than the pipe's buffer would block here for good. The
    // write end is then closed, since the reader sees the end of the data only once no writer is
    // left.
    ASSERT_EQ(::write(ends[1], piped.data(), piped.size()), static_cast<ssize_t>(piped.size()));
    ::close(ends[1]);
    EXPECT_EQ(platform::readFileBytes("/proc/self/fd/" + std::to_string(ends[0])), Bytes(piped.begin(), piped.end()));
    ::close(ends[0]);
}

TEST(ReadFileBytes, AMissingFileOrAFolderIsAnIoErrorNamingThePath) {
    testenv::TempDir dir;
    // On Linux a folder can be opened for reading and fails only at the read itself, so the two
    // paths fail at different steps but must give the same message.
    for (const auto& path : {(dir / "missing").string(), dir.path().string()}) {
        try {
            platform::readFileBytes(path);
            ADD_FAILURE() << path;
        } catch (const platform::IoError& e) {
            EXPECT_EQ(std::string(e.what()), "cannot read " + path);
        }
    }
}

}  // namespace
