// What the console programs write, where it can go wrong: a sink that fails
// (the run exits 3 and any earlier file stays whole), a link planted beside
// the output, several runs writing one output at once, a key store's
// permissions.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/SmallTmpfs.hpp"
#include "support/TestEnv.hpp"

namespace {

namespace fs = std::filesystem;

// Runs the built programs where their output is at risk: a full sink, a link in the way, several
// writers at once, a full disk. The fixture makes the signatures a, b and c, and merge() turns a
// choice of them into a command line that the tests run alone, with redirects or in the
// background. The CA store test stands outside the fixture because it needs a small filesystem
// instead of signatures. Files are compared by their whole content, so a partial or mixed write
// shows up.
std::string program(const char* name) { return (testenv::binaryDir() / name).string(); }
bool has(const std::string& output, const std::string& text) { return output.find(text) != std::string::npos; }

// Three detached signatures over one content, each by its own openssl key.
class ProgramOutputs : public ::testing::Test {
protected:
    // Each pass of the shell loop leaves a key, a certificate and a .p7s named after its letter.
    // set -e stops at the first openssl call that fails; otherwise the loop would report only the
    // status of its last command. -nodes leaves the keys unencrypted, so that signing asks for no
    // password.
    void SetUp() override {
        const auto made = testenv::run(
            "cd " + dir.path().string() + " && set -e; printf 'conteudo' > content.bin; for s in a b c; do"
            " openssl req -x509 -newkey rsa:2048 -nodes -keyout $s.key -out $s.pem -subj /CN=$s -days 30 2>/dev/null;"
            " openssl cms -sign -binary -in content.bin -signer $s.pem -inkey $s.key -outform DER -out $s.p7s; done");
        // A fatal failure in SetUp keeps the test body from running on missing files.
        ASSERT_EQ(made.status, 0) << made.output;
    }
    // The signatures go on the command line in the order given. The inputs are full paths but out
    // is used as it stands, so a bare name such as shared.p7s lands in the shell's current folder.
    std::string merge(const std::vector<std::string>& signatures, const std::string& out) const {
        std::string command = program("P7sUtil") + " --content=" + (dir / "content.bin").string();
        for (const auto& s : signatures) command += " --signature=" + (dir / (s + ".p7s")).string();
        return command + " --out=" + out;
    }

    testenv::TempDir dir;
};

TEST_F(ProgramOutputs, ASinkThatFailsEndsTheRunWithItsReport) {
    struct Case {
        std::string name;
        std::string command;
        std::string report;
    };
    // P7sUtil opens /dev/full itself through --out, so its report names the path and the system's
    // reason. The others write to standard output, which the loop redirects. CryptDBPass without
    // an argument prints its usage, and failing to print that must also end in 3.
    const Case cases[] = {
        {"CryptDBPass", "TALVOR_DBPASS_PASSPHRASE=frase " + program("CryptDBPass") + " segredo",
         "CryptDBPass: cannot write standard output"},
        {"CryptDBPass usage", "TALVOR_DBPASS_PASSPHRASE=frase " + program("CryptDBPass"),
         "CryptDBPass: cannot write standard output"},
        {"P7sUtil", merge({"a"}, "/dev/full"), "P7sUtil: cannot write /dev/full: No space left on device"},
        {"P7SValidatorUtil", program("P7SValidatorUtil") + " --signature=" + (dir / "a.p7s").string(),
         "P7SValidatorUtil: cannot write standard output"},
    };
    for (const auto& c : cases) {
        // The order of the redirects matters. Standard error is first joined to the captured
        // output, and only then does standard output go to /dev/full. The other way round, the
        // reports would be lost as well.
        const auto r = testenv::run(c.command + " 2>&1 >/dev/full");
        EXPECT_EQ(r.status, 3) << c.name << "\n" << r.output;
        EXPECT_TRUE(has(r.output, c.report)) << c.name << "\n" << r.output;
    }
    // The first command again with a working sink, to show that the 3 above came from the sink and
    // not from the arguments.
    const auto fine = testenv::run("TALVOR_DBPASS_PASSPHRASE=frase " + program("CryptDBPass") + " segredo");
    EXPECT_EQ(fine.status, 0) << fine.output;
}

TEST_F(ProgramOutputs, ALinkPlantedBesideTheOutputIsNeverFollowed) {
    testenv::writeFile(dir / "victim", "untouched");
    // Writing through this name would change victim, whose content is checked after the run.
    fs::create_symlink(dir / "victim", dir / "out.p7s.partial");
    const auto r = testenv::run(merge({"a", "b"}, (dir / "out.p7s").string()) + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(testenv::readFile(dir / "victim"), "untouched");
    // A package with two signatures must be larger than the one holding a alone, so the output was
    // really written.
    EXPECT_GT(fs::file_size(dir / "out.p7s"), fs::file_size(dir / "a.p7s"));
}

TEST_F(ProgramOutputs, EightRunsWritingOneOutputAllSucceedAndOneWins) {
    // Eight different choices, with the three signatures together in two orders.
    const std::vector<std::vector<std::string>> inputs = {{"a"},      {"b"},      {"c"},      {"a", "b"},
                                                          {"b", "c"}, {"a", "c"}, {"a", "b", "c"}, {"c", "b", "a"}};
    // What each run writes on its own.
    std::vector<std::string> outputs;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const auto alone = (dir / ("alone" + std::to_string(i))).string();
        const auto r = testenv::run(merge(inputs[i], alone) + " 2>&1");
        ASSERT_EQ(r.status, 0) << r.output;
        outputs.push_back(testenv::readFile(alone));
    }
    // The set drops duplicates, so its size is 8 only if all outputs differ. Only then does a
    // match further down point to one particular run.
    ASSERT_EQ(std::set<std::string>(outputs.begin(), outputs.end()).size(), inputs.size());

    // Each run goes to the background in its own subshell and leaves its exit status in a file,
    // because a plain wait returns 0 whatever the jobs returned. The wait also makes sure that all
    // the files are finished before they are read.
    std::string script = "cd " + dir.path().string() + "; ";
    for (std::size_t i = 0; i < inputs.size(); ++i)
        script += "(" + merge(inputs[i], "shared.p7s") + "; echo $? > status" + std::to_string(i) + ") & ";
    script += "wait";
    ASSERT_EQ(testenv::run(script).status, 0);
    for (std::size_t i = 0; i < inputs.size(); ++i)
        EXPECT_EQ(testenv::readFile(dir / ("status" + std::to_string(i))), "0\n") << i;
    // A file mixed from two runs would equal none of the outputs written alone.
    const std::string shared = testenv::readFile(dir / "shared.p7s");
    EXPECT_NE(std::find(outputs.begin(), outputs.end(), shared), outputs.end());
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_FALSE(entry.path().extension() == ".tmp") << entry.path();
}

// TalvorTest's CA store: owner-only under the usual umask, read by openssl and
// keytool, and kept whole when a second run finds the disk full.
TEST(ProgramStores, TheCaStoreIsOwnerOnlyAndOutlivesAFullDisk) {
    // Filling a disk needs a filesystem of its own, so the test is skipped where none can be
    // mounted.
    const auto disk = testenv::SmallTmpfs::mount(64 * 1024);
    if (!disk) GTEST_SKIP() << "this process may not mount a tmpfs";
    const std::string store = (*disk / "ca.p12").string();
    const auto createCA = [&] {
        // The umask is set in the same shell, so the result does not depend on the caller's. A
        // file created with mode 0666 would come out as 0644 under it, so 0600 has to be the
        // program's doing.
        return testenv::run("umask 022; TALVOR_CA_PASSWORD=ca-secret " + program("TalvorTest") +
                            " createCA --ca-alias=ca --ca-keystore=" + store + " 2>&1");
    };
    const auto first = createCA();
    ASSERT_EQ(first.status, 0) << first.output;
    struct stat st {};
    ASSERT_EQ(::stat(store.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Each command ends in the option that takes the store's path, which is added in the loop.
    for (const std::string check : {"openssl pkcs12 -info -nokeys -passin pass:ca-secret -out /dev/null -in ",
                                    "keytool -list -storetype PKCS12 -storepass ca-secret -keystore "}) {
        const auto r = testenv::run(check + store + " 2>&1");
        EXPECT_EQ(r.status, 0) << check << "\n" << r.output;
    }

    const std::string earlier = testenv::readFile(store);
    // Filled only now, so that the first run had room and the second, with the same command, does
    // not.
    disk->fill(1024);
    const auto second = createCA();
    EXPECT_EQ(second.status, 3) << second.output;
    EXPECT_TRUE(has(second.output, "TalvorTest: cannot write " + store + ": No space left on device")) << second.output;
    EXPECT_EQ(testenv::readFile(store), earlier);
}

}  // namespace
