// The CpfCnpj, Teste and ThumbsUtil programs as a user runs them.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/ImageFixtures.hpp"
#include "support/TestEnv.hpp"

namespace {

std::string program(const char* name) { return (testenv::binaryDir() / name).string(); }

TEST(ConsolePrograms, CpfCnpj) {
    const auto result = testenv::run(program("CpfCnpj"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "cpf numero = 01234567890\ncpf formatado = 012.345.678-90\n");
    // An unknown setting is refused rather than ignored, even though the program runs well without
    // any settings.
    const auto refused = testenv::run(program("CpfCnpj") + " --cpf=123");
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.output.find("unknown setting --cpf"), std::string::npos) << refused.output;
}

TEST(ConsolePrograms, Teste) {
    const auto result = testenv::run(program("Teste"));
    EXPECT_EQ(result.status, 0);
    // run() merges both output streams, so this also proves that nothing went to standard error.
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(testenv::run(program("Teste") + " extra").status, 2);
}

// Follows one output file through a good run and a failed one. Exit status 2 stands for a wrong
// command line, 3 for input that could not be processed, and a script can tell them apart.
TEST(ConsolePrograms, ThumbsUtil) {
    testenv::TempDir dir;
    const auto tiff = imagefixtures::gm(dir, "-size 300x120 gradient:yellow-green", "tiff");
    testenv::writeFile(dir / "in.tif", std::string(tiff.begin(), tiff.end()));
    // The output exists beforehand, so the good run has to replace it.
    testenv::writeFile(dir / "out.png", "old contents");
    const std::string command = program("ThumbsUtil") + " --in=" + (dir / "in.tif").string();

    const auto made = testenv::run(command + " --out=" + (dir / "out.png").string());
    EXPECT_EQ(made.status, 0) << made.output;
    EXPECT_EQ(made.output, "");
    const auto png = imagefixtures::readBytes(dir / "out.png");
    // A 300x120 source comes out as 50x50, so the proportions are not kept.
    EXPECT_EQ(imagefixtures::pngSize(png), std::make_pair(50u, 50u));
    EXPECT_EQ(imagefixtures::pngcheckErrors(dir, png), "");

    // Not a TIFF: reported, non-zero, and the output is left alone.
    testenv::writeFile(dir / "in.tif", "not an image");
    // command still names the same input path, whose content has just been replaced by text.
    const auto failed = testenv::run(command + " --out=" + (dir / "out.png").string());
    EXPECT_EQ(failed.status, 3);
    EXPECT_NE(failed.output.find("ThumbsUtil: "), std::string::npos) << failed.output;
    // png holds the bytes of the good run; equality shows that the failed run neither emptied nor
    // rewrote the file.
    EXPECT_EQ(imagefixtures::readBytes(dir / "out.png"), png);

    const auto missing = testenv::run(program("ThumbsUtil") + " --in=" + (dir / "absent.tif").string() +
                                      " --out=" + (dir / "x.png").string());
    EXPECT_EQ(missing.status, 3);
    // An input that cannot be opened must not leave an empty output behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "x.png"));

    EXPECT_EQ(testenv::run(command).status, 2);  // no --out
    // A repeated setting is an error; neither the first nor the last value wins.
    EXPECT_EQ(testenv::run(command + " --out=a --out=b").status, 2);
}

}  // namespace
