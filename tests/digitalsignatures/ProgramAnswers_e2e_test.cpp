// What the console programs answer to a bad setting: a usage error (exit 2,
// the usage line) before anything is read, or a failure that names its
// cause (exit 3).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/IcpPki.hpp"
#include "support/TestEnv.hpp"

namespace {

namespace fs = std::filesystem;

// Runs the built console programs as shell commands, with settings that are wrong or that name
// something unreadable, and compares exit status and output text. One test first makes a temporary
// folder with a document, a subfolder and a JKS store. Two lambdas then fill in the settings that
// are right, so that a row of the table varies just the part it is about. The loop at the end runs
// the rows one after another over that same folder.
std::string program(const char* name) { return (testenv::binaryDir() / name).string(); }

// One command and what its output must show. Each text in present has to occur somewhere in the
// output and no text in absent may. The default for absent lets a row stop after present.
struct Row {
    const char* name;
    std::string command;
    int status;
    std::vector<std::string> present;
    std::vector<std::string> absent = {};
};

}  // namespace

TEST(ProgramAnswers, BadSettingsAreNamedWithTheirExitStatus) {
    testenv::TempDir dir;
    const std::string d = dir.path().string();
    // The folder is used where a file is expected. It exists, so a check for existence alone would
    // let it pass, and the failure has to come from reading it.
    fs::create_directory(dir / "folder");
    const std::string folder = (dir / "folder").string();
    testenv::writeFile(dir / "doc.txt", "documento");
    const std::string person = (testenv::icpPki() / "person.p12").string();
    // The TestPKCS7 rows need a JKS store. Store and key both get the password 123456, so a row
    // can open the store correctly and still fail at the key. The import is asserted because
    // without it those rows would fail for another reason.
    ASSERT_EQ(testenv::run("keytool -importkeystore -noprompt -srckeystore " + person +
                           " -srcstoretype PKCS12 -srcstorepass 123456 -destkeystore " + d +
                           "/person.jks -deststoretype JKS -deststorepass 123456 -destkeypass 123456")
                  .status,
              0);

    // These are environment assignments placed before the command. The text ends in a blank so
    // that a program path, or one more assignment such as TALVOR_KEY_PASSWORD=wrong, can follow
    // directly.
    const std::string passwords = "TALVOR_KEYSTORE_PASSWORD=123456 TALVOR_REQUEST_KEYSTORE_PASSWORD=123456 "
                                  "TALVOR_CA_PASSWORD=123456 TALVOR_PERSON_PASSWORD=123456 ";
    // Every setting signFile needs, with a store that is not there: a port
    // refused before it means the stores were never read.
    const std::string absent = d + "/absent.p12";
    // An empty store means the absent file. The request store is the absent file in each case, and
    // the port setting under test comes last through more.
    const auto signFile = [&](const std::string& more, const std::string& store = "") {
        return passwords + program("TalvorTest") + " signFile --work-dir=" + d + " --document=doc.txt --keystore=" +
               (store.empty() ? absent : store) + " --request-keystore=" + absent +
               " --tsa-host-1=127.0.0.1 --out=" + d + "/out.p7s " + more;
    };
    // The whole environment comes from the caller, so a row can put a wrong password in place of
    // the good ones. The rows that use this expect to fail at the store or at the key, so nothing
    // has to answer at the --tsa-url address.
    const auto sign = [&](const std::string& env, const std::string& store, const std::string& alias) {
        return env + program("TestPKCS7") + " sign --keystore=" + store + " --alias=" + alias + " --content=" + d +
               "/doc.txt --out=" + d + "/out.p7s --tsa-url=http://127.0.0.1:1/";
    };
    const std::string usage = "usage: TalvorTest [OPERATION] --name=value ...\n";
    // Starts with the quote that closes the value. A row writes the text up to the value and adds
    // this: bad --tsa-port="abc is completed to bad --tsa-port="abc": a port is a number from 1 to
    // 65535.
    const std::string range = "\": a port is a number from 1 to 65535\n";

    // The values 0 and 65536 lie just outside the range at either end. Ports with a blank are in
    // single quotes so that the shell hands the blank over as part of the argument. With port 318
    // the run gets as far as the missing store, and the absent text "usage:" proves it was not a
    // usage error. The wrong key password row also rules out "PrivateKey not found", which belongs
    // to a missing alias such as nobody.
    const std::vector<Row> rows = {
        {"port of letters", signFile("--tsa-port=abc"), 2, {"TalvorTest: bad --tsa-port=\"abc" + range, usage}},
        {"empty port", signFile("--tsa-port="), 2, {"TalvorTest: bad --tsa-port=\"" + range, usage}},
        {"port after a blank", signFile("'--tsa-port= 318'"), 2, {"bad --tsa-port=\" 318" + range}},
        {"port before a blank", signFile("'--tsa-port=318 '"), 2, {"bad --tsa-port=\"318 " + range}},
        {"signed port", signFile("--tsa-port=+318"), 2, {"bad --tsa-port=\"+318" + range}},
        {"port 0", signFile("--tsa-port=0"), 2, {"bad --tsa-port=\"0" + range}},
        {"port 65536", signFile("--tsa-port=65536"), 2, {"bad --tsa-port=\"65536" + range}},
        {"a good port reaches the store", signFile("--tsa-port=318"), 3, {"TalvorTest: cannot read " + absent + "\n"},
         {"usage:"}},
        {"store that is a folder", signFile("--tsa-port=318", folder), 3, {"TalvorTest: cannot read " + folder + "\n"}},
        {"CA store that is a folder",
         passwords + program("TalvorTest") + " createCert --ca-keystore=" + folder +
             " --ca-alias=ca --person-keystore=" + d + "/p.p12 --person-alias=p --person-cert=" + d + "/p.der",
         3,
         {"TalvorTest: cannot read " + folder + "\n"}},
        {"TestPKCS7 store that is a folder", sign(passwords, folder, "person"), 3,
         {"TestPKCS7: cannot read " + folder + "\n"}},
        {"policy file that is a folder", program("VerifySigPolicy") + " --policy=" + folder, 3,
         {"VerifySigPolicy: cannot read " + folder + "\n"}},
        {"certificate file that is a folder", program("TalvorTest") + " testICPBrasil --person-cert=" + folder, 3,
         {"TalvorTest: cannot read " + folder + "\n"}},
        {"ValidateCertificateCA store that is a folder", passwords + program("ValidateCertificateCA") + " --keystore=" + folder,
         3, {"ValidateCertificateCA: cannot read " + folder + "\n"}},
        {"wrong key password", sign(passwords + "TALVOR_KEY_PASSWORD=wrong ", d + "/person.jks", "person"), 3,
         {"TestPKCS7: Cannot recover key: the password does not unlock the key of person\n"},
         {"PrivateKey not found"}},
        {"wrong store password", sign("TALVOR_KEYSTORE_PASSWORD=wrong ", d + "/person.jks", "person"), 3,
         {"TestPKCS7: Keystore was tampered with, or password was incorrect\n"}},
        {"missing key entry", sign(passwords, d + "/person.jks", "nobody"), 3, {"TestPKCS7: PrivateKey not found \n"}},
        // Each usage names the operations and the settings each needs.
        {"TalvorTest usage", program("TalvorTest") + " unknown", 2,
         {"TalvorTest: unknown operation unknown\n", usage,
          "  signFile (the default): --work-dir=DIR --document=NAME --keystore=FILE.p12 --request-keystore=FILE.p12\n",
          "--external=false --tsa-host-2=HOST", "  createCA: --ca-keystore=FILE.p12 --ca-alias=NAME\n",
          "  createCert: --ca-keystore=FILE.p12 --ca-alias=NAME --person-keystore=FILE.p12 --person-alias=NAME\n",
          "  testICPBrasil: --person-cert=FILE.der\n",
          "  validatePKCS7: --work-dir=DIR --document=NAME --signature=FILE.p7s [--anchors=CAS.pem]\n",
          "--request-keystore-password-file=PATH", "TALVOR_PERSON_PASSWORD"}},
        {"TestPKCS7 usage", program("TestPKCS7") + " unknown", 2,
         {"usage: TestPKCS7 [verify] --pkcs7=FILE.p7s",
          "TestPKCS7 sign|signOldWay --keystore=FILE.jks --alias=NAME --content=FILE --out=FILE.p7s --tsa-url=URL\n",
          "--key-password-file=PATH or TALVOR_KEY_PASSWORD"}},
        {"ValidateCertificate usage", program("ValidateCertificate"), 2,
         {"usage: ValidateCertificate --keystore=FILE.p12 --alias=NAME", "--entry-password-file=PATH"}},
        {"ExternalSignTest usage", program("ExternalSignTest"), 2,
         {"usage: ExternalSignTest --keystore=FILE.p12 --out=FILE.p7s",
          "--keystore-password-file=PATH or TALVOR_KEYSTORE_PASSWORD"}},
    };
    for (const Row& row : rows) {
        // Names the row in any failure below, since the long commands look much alike.
        SCOPED_TRACE(row.name);
        const auto result = testenv::run(row.command);
        // EXPECT rather than ASSERT, so one failing row does not hide the results of those after
        // it.
        EXPECT_EQ(result.status, row.status) << result.output;
        for (const auto& text : row.present) EXPECT_NE(result.output.find(text), std::string::npos) << text << "\n" << result.output;
        for (const auto& text : row.absent) EXPECT_EQ(result.output.find(text), std::string::npos) << text << "\n" << result.output;
    }
}
