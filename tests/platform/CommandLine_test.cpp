/*
 * Exercises the parsing of --name=value arguments against a list of permitted names, and the
 * mapping of a program body's outcome to an exit status. A helper supplies the program name and
 * the two permitted settings, so most cases list only the arguments themselves.
 */
#include "platform/CommandLine.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using platform::CommandLine;
using platform::UsageError;

namespace {

CommandLine parse(std::vector<const char*> args) {
    // The first entry of argv is the program's name and is not read as a setting.
    args.insert(args.begin(), "program");
    return CommandLine(static_cast<int>(args.size()), args.data(), {"in", "out"});
}

TEST(CommandLine, Settings) {
    const auto line = parse({"--in=a=b.tif", "--out="});
    EXPECT_EQ(line.get("in"), "a=b.tif");  // the first "=" ends the name
    EXPECT_EQ(line.get("out"), "");
    // An absent setting gives nullopt, which keeps it apart from one given with an empty value.
    EXPECT_EQ(parse({}).get("in"), std::nullopt);
    EXPECT_EQ(line.require("in"), "a=b.tif");
    EXPECT_THROW(parse({}).require("in"), UsageError);
}

TEST(CommandLine, Refusals) {
    for (const auto& args : std::vector<std::vector<const char*>>{
             {"in.tif"}, {"--in"}, {"-in=x"}, {"--=x"}, {"--size=3"}, {"--in=a", "--in=b"}, {"--IN=x"}})
        EXPECT_THROW(parse(args), UsageError) << args.front();
}

TEST(CommandLine, RepeatableSettingKeepsItsOrder) {
    std::vector<const char*> args{"program", "--in=b", "--out=x", "--in=a", "--in=b"};
    const CommandLine line(static_cast<int>(args.size()), args.data(), {"in", "out"}, CommandLine::Repeating{{"in"}});
    EXPECT_EQ(line.getAll("in"), (std::vector<std::string>{"b", "a", "b"}));
    EXPECT_EQ(line.getAll("out"), (std::vector<std::string>{"x"}));
    EXPECT_TRUE(line.getAll("none").empty());
    // Only "in" may repeat here, so a second "out" is refused.
    args.push_back("--out=y");
    EXPECT_THROW(CommandLine(static_cast<int>(args.size()), args.data(), {"in", "out"}, CommandLine::Repeating{{"in"}}), UsageError);
}

TEST(CommandLine, ExitStatuses) {
    // A returned value passes through as the status, while an exception is caught and turned into
    // one.
    EXPECT_EQ(platform::runConsoleProgram("p", "p", [] { return 0; }), 0);
    EXPECT_EQ(platform::runConsoleProgram("p", "p", [] { return 1; }), 1);
    EXPECT_EQ(platform::runConsoleProgram("p", "p", []() -> int { throw UsageError("bad"); }), platform::EXIT_USAGE);
    EXPECT_EQ(platform::runConsoleProgram("p", "p", []() -> int { throw std::runtime_error("broken"); }),
              platform::EXIT_FAILURE_REPORTED);
}

}  // namespace
