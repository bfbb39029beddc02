// The diagnostic console programs as a user runs them, against the openssl-made
// PKI and loopback servers.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "platform/cms/Attribute.hpp"
#include "platform/cms/SignedData.hpp"
#include "platform/cms/SignerInfo.hpp"
#include "support/IcpPki.hpp"
#include "support/LoopbackHttpServer.hpp"
#include "support/LoopbackTcpServer.hpp"
#include "support/OpensslOcsp.hpp"
#include "support/OpensslTs.hpp"
#include "support/TestEnv.hpp"

namespace {

namespace fs = std::filesystem;

std::string program(const char* name) { return (testenv::binaryDir() / name).string(); }
// Serves only names whose .p12 the PKI already holds, such as person; for the others makeP12()
// builds one.
std::string p12(const std::string& name) { return (testenv::icpPki() / (name + ".p12")).string(); }
bool has(const std::string& output, const std::string& text) { return output.find(text) != std::string::npos; }
// A PKCS#12 of a set certificate that has none, key and certificate only.
std::string makeP12(const testenv::TempDir& dir, const std::string& name, const fs::path& set = testenv::icpPki()) {
    // Expects <name>.key and <name>.pem in `set`. The name also becomes the entry's friendly name,
    // which is what --alias has to match when a program opens the store.
    const std::string out = (dir / (name + ".p12")).string();
    const auto made = testenv::run("openssl pkcs12 -export -inkey " + (set / (name + ".key")).string() + " -in " +
                                   (set / (name + ".pem")).string() + " -name " + name + " -passout pass:" +
                                   testenv::kIcpP12Password + " -out " + out);
    // ASSERT_* returns void and so cannot be used in a helper that returns a value; the exception
    // ends the calling test instead and carries openssl's output.
    if (made.status != 0) throw std::runtime_error(made.output);
    return out;
}
// The signature time-stamp token of a package's first signer, verified by
// `openssl ts -verify` over that signer's signature value.
testenv::CommandResult verifyFirstSignerToken(const std::string& package, const testenv::OpensslTsa& tsa,
                                              const testenv::TempDir& dir) {
    const auto bytes = testenv::tsBytesOf(package);
    const auto view = platform::cms::SignedDataView::read(bytes);
    const auto signer = view.signerInfo(0);
    // A step that fails before openssl is reached is reported as status 1 with a reason in the
    // output, so callers check one kind of result whichever step stopped.
    if (!signer.unsignedAttributes()) return {1, "no unsigned attributes"};
    for (const auto& element : signer.unsignedAttributes()->children()) {
        const auto attribute = platform::cms::Attribute::read(element);
        // Other unsigned attributes are passed over. The first time-stamp attribute decides the
        // result, even if more follow it.
        if (attribute.type != platform::cms::oid::SignatureTimeStampToken) continue;
        const auto signature = signer.signature();
        // A signature time stamp covers the signature value, not the signed document, so these raw
        // bytes are what openssl has to hash and compare with the token's imprint. -token_in tells
        // it that the input is a bare token and not a whole authority reply.
        testenv::writeFile(dir / "signature.bin", std::string(signature.begin(), signature.end()));
        return testenv::opensslTsVerify(attribute.values.at(0),
                                        "-token_in -data " + (dir / "signature.bin").string() + " -CAfile " +
                                            (tsa.pki() / "root.pem").string() + " -untrusted " +
                                            (tsa.pki() / "issuing.pem").string());
    }
    return {1, "no time-stamp token"};
}
// The store password of the PKI, given as a user gives it.
std::string withPassword(const std::string& command) {
    // An assignment in front of a command puts the variable into the environment of that command
    // alone. The test process keeps its own environment, and the password stays out of the
    // program's arguments.
    return std::string("TALVOR_KEYSTORE_PASSWORD=") + testenv::kIcpP12Password + " " + command;
}

TEST(DiagnosticPrograms, VerifySigPolicyParsesEveryEmbeddedPolicyAndList) {
    const fs::path artifacts = testenv::sourceDir() / "resources/digitalsignatures/sign/policy/artifacts";
    // Guards against a loop that checks nothing: with no .der file in the directory, or none whose
    // name starts with LPA, the flag stays false and the test fails after the loop.
    bool sawList = false;
    for (const auto& file : fs::directory_iterator(artifacts)) {
        if (file.path().extension() != ".der") continue;
        sawList = sawList || file.path().filename().string().starts_with("LPA");
        const auto result = testenv::run(program("VerifySigPolicy") + " --policy=" + file.path().string());
        EXPECT_EQ(result.status, 0) << file.path() << result.output;
        EXPECT_TRUE(has(result.output, "SEQUENCE of ")) << result.output;
    }
    EXPECT_TRUE(sawList);

    testenv::TempDir dir;
    const std::string whole = testenv::readFile(artifacts / "PA_AD_RT_v2_1.der");
    // DER states the length of the outer element up front. With the last 7 bytes gone that length
    // promises more than the file holds, so the program has to report a failure and not print a
    // partial policy as a success.
    testenv::writeFile(dir / "cut.der", whole.substr(0, whole.size() - 7));
    const auto cut = testenv::run(program("VerifySigPolicy") + " --policy=" + (dir / "cut.der").string());
    EXPECT_EQ(cut.status, 3) << cut.output;
    EXPECT_TRUE(has(cut.output, "VerifySigPolicy: ")) << cut.output;
    // A file that cannot be opened counts as a failed run, status 3, just as damaged data does;
    // leaving out the option altogether is a usage error, status 2.
    EXPECT_EQ(testenv::run(program("VerifySigPolicy") + " --policy=" + (dir / "absent.der").string()).status, 3);
    EXPECT_EQ(testenv::run(program("VerifySigPolicy")).status, 2);
}

TEST(DiagnosticPrograms, ValidateCertificateCAAgainstTheEmbeddedBundle) {
    testenv::TempDir dir;
    const std::string qaPerson = makeP12(dir, "qa-person");
    const auto good = testenv::run(withPassword(program("ValidateCertificateCA") + " --keystore=" + qaPerson));
    EXPECT_EQ(good.status, 0) << good.output;
    EXPECT_TRUE(has(good.output, "VALID - Issued by ")) << good.output;
    EXPECT_TRUE(has(good.output, "Certificate OK")) << good.output;

    // The password from a file, as the other way to give it.
    testenv::writeFile(dir / "pass", std::string(testenv::kIcpP12Password) + "\n");
    const auto foreign = testenv::run(program("ValidateCertificateCA") + " --keystore=" + p12("person") +
                                      " --keystore-password-file=" + (dir / "pass").string());
    // The statuses keep three outcomes apart: 1 is a verdict against a certificate that was read,
    // 3 a run that could not reach a verdict, as with the wrong password below, and 2 a command
    // line or setting that is refused.
    EXPECT_EQ(foreign.status, 1) << foreign.output;
    EXPECT_TRUE(has(foreign.output, "Certificate NOT VALID")) << foreign.output;

    const auto wrong = testenv::run("TALVOR_KEYSTORE_PASSWORD=wrong " + program("ValidateCertificateCA") +
                                    " --keystore=" + qaPerson);
    EXPECT_EQ(wrong.status, 3) << wrong.output;
    // A password on the command line is refused, and so is a store without one.
    EXPECT_EQ(testenv::run(program("ValidateCertificateCA") + " --keystore=" + qaPerson +
                           " --keystore-password=123456").status,
              2);
    // env -u removes the variable even if the environment that runs the tests has it set, so the
    // program really starts without a password.
    EXPECT_EQ(testenv::run("env -u TALVOR_KEYSTORE_PASSWORD " + program("ValidateCertificateCA") +
                           " --keystore=" + qaPerson).status,
              2);
}

// A time-stamp authority over HTTP: /tsa answers with `openssl ts -reply`,
// /fail with a server error; /flipped with a bit of the token's signature
// flipped, /altered also with a bit of the certificate it carries flipped.
class HttpTsa {
public:
    // The handler runs for each request: it makes a genuine reply with tsa_ first and then damages
    // it according to the path. It reaches tsa_ through the captured `this`, so the object has to
    // stay at the address where it was constructed.
    explicit HttpTsa(testenv::OpensslTsaOptions options = {})
        : tsa_(std::move(options)), server_([this](const testenv::HttpRequestSeen& request) {
              // Answered before the request is looked at, so no token is made. The response is
              // spelled out to fix the reason phrase, which the tests look for in the programs'
              // output.
              if (request.target == "/fail")
                  return std::string(
                      "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
              // A query without the time-stamp media type gets 415 and no token, so a program that
              // stops sending the header fails the tests that expect a stamp.
              const auto type = request.headers.find("content-type");
              if (type == request.headers.end() || type->second != "application/timestamp-query")
                  return testenv::LoopbackHttpServer::response(415, "");
              std::string reply = testenv::tsTextOf(tsa_.reply(testenv::tsBytesOf(request.body)));
              // The certificate is found by its DER bytes inside the reply. Its last byte belongs
              // to the certificate's own signature value, so names, serial and key stay readable
              // while its hash changes, and it no longer matches the hash that the token's signer
              // refers to.
              if (request.target == "/altered") flipLastByteOf(reply, testenv::readFile(tsa_.pki() / "tsa.der"));
              // With no unsigned attributes, the signature value is the last field of the token
              // and so of the reply. The 20th byte from the end therefore lies inside it, and
              // flipping one bit there leaves every DER length intact: the reply still parses and
              // only the signature check can notice.
              if (request.target == "/flipped" || request.target == "/altered")
                  reply[reply.size() - 20] = static_cast<char>(reply[reply.size() - 20] ^ 0x01);
              return testenv::LoopbackHttpServer::response(200, reply, {{"Content-Type", "application/timestamp-reply"}});
          }) {}
    std::string url(const std::string& path) const { return server_.url(path); }
    const testenv::OpensslTsa& tsa() const { return tsa_; }

private:
    // Changes nothing when `part` does not occur, as for an authority that sends no certificate.
    // XOR with 0x01 turns exactly one bit, so a byte that is found always ends up different.
    static void flipLastByteOf(std::string& reply, const std::string& part) {
        if (const auto at = reply.find(part); at != std::string::npos)
            reply[at + part.size() - 1] = static_cast<char>(reply[at + part.size() - 1] ^ 0x01);
    }

    // Must stay declared before server_: members are built in this order and destroyed in reverse,
    // so the authority exists before the server can take a request and outlives the server.
    testenv::OpensslTsa tsa_;
    testenv::LoopbackHttpServer server_;
};

TEST(DiagnosticPrograms, TestTSTRequestAgainstAnOpensslAuthority) {
    const HttpTsa tsa;
    const auto good = testenv::run(program("TestTSTRequest") + " --tsa-url=" + tsa.url("/tsa"));
    EXPECT_EQ(good.status, 0) << good.output;
    // The line breaks on both sides of 1.2.3.4.1 require it to stand on a line of its own; a bare
    // search would also accept 11.2.3.4.10. After "[B@" the text is left open, so only the prefix
    // is compared.
    for (const char* line : {"Digest : [B@", "Solicitando com certificado ? : true\n", "code:200\n", "resMessage:",
                             "\n1.2.3.4.1\n", "Issuer ", "OK? : true\n"})
        EXPECT_TRUE(has(good.output, line)) << line << "\n" << good.output;

    // An authority sending its chain: the verdict is the signer's; the
    // issuing CA is listed.
    testenv::OpensslTsaOptions chain;
    chain.sends = testenv::OpensslTsaOptions::Sends::Chain;
    const HttpTsa withChain(chain);
    const auto listed = testenv::run(program("TestTSTRequest") + " --tsa-url=" + withChain.url("/tsa"));
    EXPECT_EQ(listed.status, 0) << listed.output;
    // The searched text runs across the line end, which ties the verdict to this certificate: the
    // one issued by AC Teste, the signer's, has to be followed at once by a true result.
    EXPECT_TRUE(has(listed.output, "Issuer CN=AC Teste, OU=AC Raiz Teste, O=ICP-Brasil, C=BR\nOK? : true\n"))
        << listed.output;
    EXPECT_TRUE(has(listed.output, "Issuer CN=AC Raiz Teste")) << listed.output;
    // The CA certificate did not sign the token, so judging it as if it had would print a false
    // verdict next to the signer's true one. No such line may appear.
    EXPECT_FALSE(has(listed.output, "OK? : false")) << listed.output;

    // Tokens whose signature the program cannot or does not verify.
    testenv::OpensslTsaOptions nothing;
    nothing.sends = testenv::OpensslTsaOptions::Sends::Nothing;
    const HttpTsa withoutCertificate(nothing);
    // Each case pairs an address with a piece of the message for its own cause, so a refusal for
    // some other reason does not pass. /altered damages the signature as well, yet the certificate
    // message is expected: the signer's certificate has to be matched before the signature is
    // checked.
    for (const auto& [url, message] : std::vector<std::pair<std::string, std::string>>{
             {withoutCertificate.url("/tsa"), "carries no certificate, though the request asked for its signer's"},
             {tsa.url("/altered"), "no certificate in the time-stamp token is the one"},
             {tsa.url("/flipped"), "signature does not verify"},
         }) {
        const auto refused = testenv::run(program("TestTSTRequest") + " --tsa-url=" + url);
        EXPECT_EQ(refused.status, 3) << url << refused.output;
        EXPECT_TRUE(has(refused.output, "TestTSTRequest: ")) << refused.output;
        EXPECT_TRUE(has(refused.output, message)) << message << "\n" << refused.output;
        // A refused token must not leave a verdict in the output, not even a false one, since none
        // of its certificates was judged.
        EXPECT_FALSE(has(refused.output, "OK? :")) << refused.output;
    }

    const auto failed = testenv::run(program("TestTSTRequest") + " --tsa-url=" + tsa.url("/fail"));
    EXPECT_EQ(failed.status, 3) << failed.output;
    // The HTTP status shows up twice, once as the response was received and once in the failure
    // message, so the cause is visible even to someone who reads only the last line.
    EXPECT_TRUE(has(failed.output, "code:500\nresMessage:Internal Server Error\n")) << failed.output;
    EXPECT_TRUE(has(failed.output, "Received HTTP error: 500 - Internal Server Error")) << failed.output;
    EXPECT_EQ(testenv::run(program("TestTSTRequest")).status, 2);
}

TEST(DiagnosticPrograms, TestPKCS7VerifiesAndSigns) {
    testenv::TempDir dir;
    const fs::path set = testenv::icpPki();
    testenv::writeFile(dir / "content.txt", "conteudo assinado");
    // -nodetach places the content inside the package, so --pkcs7 alone is enough to verify it.
    // -binary keeps openssl from converting line ends, and -certfile adds the issuing CA beside
    // the signer's certificate.
    ASSERT_EQ(testenv::run("openssl cms -sign -nodetach -binary -in " + (dir / "content.txt").string() + " -signer " +
                           (set / "person.pem").string() + " -inkey " + (set / "person.key").string() + " -certfile " +
                           (set / "issuing.pem").string() + " -outform DER -out " + (dir / "signed.p7s").string())
                  .status,
              0);
    // crl2pkcs7 with -nocrl builds a well-formed PKCS#7 that holds a certificate and no signer,
    // which tests the empty signer list and not a parse error.
    ASSERT_EQ(testenv::run("openssl crl2pkcs7 -nocrl -certfile " + (set / "person.pem").string() +
                           " -outform DER -out " + (dir / "nosigner.p7s").string())
                  .status,
              0);
    testenv::writeFile(dir / "chain.pem", testenv::readFile(set / "issuing.pem") + testenv::readFile(set / "root.pem"));
    const std::string anchors = " --anchors=" + (dir / "chain.pem").string();
    // `with` is appended to the command as it stands, so it must be empty or begin with a space.
    // Empty leaves the program with its embedded anchors.
    const auto verify = [&](const std::string& file, const std::string& with) {
        return testenv::run(program("TestPKCS7") + " --pkcs7=" + (dir / file).string() + with);
    };

    // The person's key and signing-certificate attribute beside the
    // certificate of another person over the same key (same issuer name and
    // serial, from a look-alike CA that is taken as the anchor here).
    const fs::path forged = testenv::icpForged();
    // -cades signs an attribute holding the hash of person.pem, while -nocerts keeps person.pem
    // itself out. The certificate from -certfile is then the only one in the package: its key fits
    // the signature, but its hash does not fit the attribute.
    ASSERT_EQ(testenv::run("openssl cms -sign -nodetach -binary -cades -nocerts -in " + (dir / "content.txt").string() +
                           " -signer " + (set / "person.pem").string() + " -inkey " + (set / "person.key").string() +
                           " -certfile " + (forged / "swap-person.pem").string() + " -outform DER -out " +
                           (dir / "swapped.p7s").string())
                  .status,
              0);
    const std::string lookalike = " --anchors=" + (forged / "lookalike.pem").string();
    EXPECT_EQ(testenv::run("openssl cms -verify -binary -inform DER -purpose any -in " + (dir / "swapped.p7s").string() +
                           " -CAfile " + (forged / "lookalike.pem").string() + " -out /dev/null")
                  .status,
              0);  // only the binding refuses it, as openssl -cades does below

    const auto good = verify("signed.p7s", anchors);
    EXPECT_EQ(good.status, 0) << good.output;
    EXPECT_TRUE(has(good.output, "VERIFICACAO DA ASSINATURA : true\n")) << good.output;
    EXPECT_NE(testenv::run("openssl cms -verify -cades -binary -inform DER -purpose any -in " +
                           (dir / "swapped.p7s").string() + " -CAfile " + (forged / "lookalike.pem").string() +
                           " -out /dev/null")
                  .status,
              0);
    for (const auto& [file, with] : std::vector<std::pair<std::string, std::string>>{
             {"nosigner.p7s", anchors},  // no signer vouches for nothing
             {"signed.p7s", ""},         // the test root is not among the embedded anchors
             {"swapped.p7s", lookalike},
         }) {
        const auto refused = verify(file, with);
        // These packages can all be read, so the answer is a verdict of false with status 1, not
        // the status 3 of a run that breaks off.
        EXPECT_EQ(refused.status, 1) << file << with << refused.output;
        EXPECT_TRUE(has(refused.output, "VERIFICACAO DA ASSINATURA : false\n")) << refused.output;
    }

    // The JKS store the program opens, made by the JDK's keytool.
    ASSERT_EQ(testenv::run("keytool -importkeystore -noprompt -srckeystore " + p12("person") +
                           " -srcstoretype PKCS12 -srcstorepass 123456 -destkeystore " + (dir / "person.jks").string() +
                           " -deststoretype JKS -deststorepass 123456 -destkeypass 123456 2>&1")
                  .status,
              0);
    const HttpTsa tsa;
    // Everything except the operation, the authority's address and the output name is held
    // constant, so a difference between two calls comes from one of these three. The alias is the
    // one keytool carried over from the PKCS#12 store.
    const auto sign = [&](const std::string& operation, const std::string& tsaUrl, const std::string& out) {
        return testenv::run(withPassword(program("TestPKCS7") + " " + operation + " --keystore=" +
                                         (dir / "person.jks").string() + " --alias=person --content=" +
                                         (dir / "content.txt").string() + " --out=" + (dir / out).string() +
                                         " --tsa-url=" + tsaUrl));
    };
    // Both operations have to give an equally complete package: openssl accepts the signature and
    // the chain, the token fits the signature value, and the program's own verification accepts
    // the result.
    for (const std::string operation : {"sign", "signOldWay"}) {
        const auto made = sign(operation, tsa.url("/tsa"), operation + ".p7s");
        ASSERT_EQ(made.status, 0) << operation << made.output;
        const auto checked = testenv::run("openssl cms -verify -binary -inform DER -purpose any -in " +
                                          (dir / (operation + ".p7s")).string() + " -CAfile " +
                                          (dir / "chain.pem").string() + " -out /dev/null");
        EXPECT_EQ(checked.status, 0) << operation << checked.output;
        const auto printed = testenv::run("openssl cms -cmsout -print -inform DER -in " +
                                          (dir / (operation + ".p7s")).string());
        // The token sits among the unsigned attributes, which the signature does not cover, so the
        // openssl verification above would also succeed without it. Its presence needs this check
        // of its own.
        EXPECT_TRUE(has(printed.output, "id-smime-aa-timeStampToken")) << printed.output;
        EXPECT_TRUE(has(printed.output, "sha1")) << printed.output;
        const auto token = verifyFirstSignerToken(testenv::readFile(dir / (operation + ".p7s")), tsa.tsa(), dir);
        EXPECT_EQ(token.status, 0) << operation << token.output;
        EXPECT_EQ(verify(operation + ".p7s", anchors).status, 0);
    }
    // No token, no package.
    const auto failed = sign("sign", tsa.url("/fail"), "unstamped.p7s");
    EXPECT_EQ(failed.status, 3) << failed.output;
    EXPECT_TRUE(has(failed.output, "Received HTTP error: 500 - Internal Server Error")) << failed.output;
    // The status alone is not enough: a file left behind by the failed run could later be taken
    // for a stamped package.
    EXPECT_FALSE(fs::exists(dir / "unstamped.p7s"));
    // Nor with a token whose signature was not verified: its certificate
    // altered on the way, or left out.
    const auto altered = sign("sign", tsa.url("/altered"), "altered.p7s");
    EXPECT_EQ(altered.status, 3) << altered.output;
    EXPECT_TRUE(has(altered.output, "no certificate in the time-stamp token is the one")) << altered.output;
    EXPECT_FALSE(fs::exists(dir / "altered.p7s"));
    testenv::OpensslTsaOptions nothing;
    nothing.sends = testenv::OpensslTsaOptions::Sends::Nothing;
    const HttpTsa withoutCertificate(nothing);
    // This authority leaves its certificate out, and /flipped damages the signature too. The
    // message expected is about the missing certificate, because without one there is no key to
    // check the signature with.
    const auto left = sign("sign", withoutCertificate.url("/flipped"), "left.p7s");
    EXPECT_EQ(left.status, 3) << left.output;
    EXPECT_TRUE(has(left.output, "carries no certificate")) << left.output;
    EXPECT_FALSE(fs::exists(dir / "left.p7s"));
    // The store, the password and the authority are the ones that worked above, so only the
    // unknown alias can make this run fail.
    const auto noKey = testenv::run(withPassword(program("TestPKCS7") + " sign --keystore=" +
                                                 (dir / "person.jks").string() + " --alias=nobody --content=" +
                                                 (dir / "content.txt").string() + " --out=" + (dir / "x").string() +
                                                 " --tsa-url=" + tsa.url("/tsa")));
    EXPECT_EQ(noKey.status, 3) << noKey.output;
    EXPECT_TRUE(has(noKey.output, "PrivateKey not found ")) << noKey.output;
    EXPECT_EQ(testenv::run(program("TestPKCS7") + " unknown").status, 2);
}

TEST(DiagnosticPrograms, ValidateCertificateRunsTheVerifiersOverTheDownloadedChain) {
    std::map<std::string, std::string> files;  // path -> body, set once the set exists
    // Empty until the PKI exists. Until then a request to /ocsp falls through to the lookup in
    // `files` and gets a 404 like any unknown path.
    std::optional<testenv::OpensslOcspResponder> ocsp;
    // Taken by the handler for each request and by the test for each change to `files` or `ocsp`,
    // because requests can be served on another thread while the test goes on.
    std::mutex lock;
    // The server has to be running before the PKI can be made, since the set is generated from the
    // server's address. That is why the handler captures its data by reference and finds it filled
    // in later.
    testenv::LoopbackHttpServer server([&](const testenv::HttpRequestSeen& request) {
        const std::lock_guard guard(lock);
        if (request.target == "/ocsp" && ocsp)
            return testenv::LoopbackHttpServer::response(200, testenv::tsTextOf(ocsp->respond(testenv::tsBytesOf(request.body))));
        const auto it = files.find(request.target);
        if (it == files.end()) return testenv::LoopbackHttpServer::response(404, "");
        return testenv::LoopbackHttpServer::response(200, it->second);
    });
    const fs::path set = testenv::icpRevocationPki(server.url(""));
    {
        // The inner scope releases the lock before a program is started. Held any longer, it would
        // block the handler while the test waits for the program, and the program waits for the
        // handler.
        const std::lock_guard guard(lock);
        files["/crl/rca.crl"] = testenv::readFile(set / "rca.crl");
        files["/ca/rca.p7c"] = testenv::readFile(set / "rca.p7c");
        ocsp = testenv::OpensslOcspResponder{set / "rca.db" / "index.txt", set / "rca.pem", set / "rca.pem",
                                             set / "rca.key", 10, ""};
    }
    testenv::TempDir dir;
    const auto run = [&](const std::string& name, const std::string& anchors) {
        // Every call exports the store again, so a second run with the same name replaces the
        // earlier file with an equal one.
        return testenv::run(withPassword(program("ValidateCertificate") + " --keystore=" + makeP12(dir, name, set) +
                                         " --alias=" + name + anchors));
    };
    const std::string rcaAnchor = " --anchors=" + (set / "rca.pem").string();

    const auto good = run("rca-good", rcaAnchor);
    EXPECT_EQ(good.status, 0) << good.output;
    for (const char* line : {"Alias: 'rca-good'\n", "PESSOA_FISICA\nCertificado de PF\n", "Formato         : A1\n",
                             "Status of OCSPCertificateVerifier ok", "OK: true\n"})
        EXPECT_TRUE(has(good.output, line)) << line << "\n" << good.output;

    const auto revoked = run("rca-revoked", rcaAnchor);
    EXPECT_EQ(revoked.status, 1) << revoked.output;
    // The hierarchy check still passes for this certificate, so the overall false can be put down
    // to the revocation and not to a broken chain.
    EXPECT_TRUE(has(revoked.output, "Status of CRLCertificateVerifier fail")) << revoked.output;
    EXPECT_TRUE(has(revoked.output, "Status of HierarchyCertificateVerifier ok")) << revoked.output;
    EXPECT_TRUE(has(revoked.output, "OK: false\n")) << revoked.output;

    // The downloaded issuer is not its own anchor: against the embedded
    // bundle the same chain fails.
    const auto untrusted = run("rca-good", "");
    EXPECT_EQ(untrusted.status, 1) << untrusted.output;
    EXPECT_TRUE(has(untrusted.output, "Status of HierarchyCertificateVerifier fail")) << untrusted.output;
    EXPECT_TRUE(has(untrusted.output, "OK: false\n")) << untrusted.output;

    // No issuer at the address: a failure report, no verifier run.
    {
        const std::lock_guard guard(lock);
        files.erase("/ca/rca.p7c");
    }
    const auto noIssuer = run("rca-good", rcaAnchor);
    // The erased path now answers 404. A chain that cannot be put together is a failed run, status
    // 3, whereas a chain that a verifier rejects, as in the two cases before, is a verdict, status
    // 1.
    EXPECT_EQ(noIssuer.status, 3) << noIssuer.output;
    EXPECT_FALSE(has(noIssuer.output, "Verify using")) << noIssuer.output;
}

TEST(DiagnosticPrograms, TalvorTestIssuesSignsAndVerifies) {
    testenv::TempDir dir;
    const fs::path set = testenv::icpPki();
    const testenv::OpensslTsa tsa;
    // The framed TCP authority: the request arrives signed (CMS), the reply
    // is openssl's answer to the request inside.
    std::mutex lock;
    testenv::LoopbackTcpServer framed(
        [&](const std::string& frame) {
            // Both files below have fixed names in the shared directory, so two requests handled
            // at once would overwrite each other's data.
            const std::lock_guard guard(lock);
            testenv::writeFile(dir / "signed-request.der", testenv::LoopbackTcpServer::unframe(frame));
            // -noverify skips only the check of the signer's certificate chain; the signature over
            // the request is still verified. The content written by -out is the bare time-stamp
            // query that the openssl authority can answer.
            const auto opened = testenv::run("openssl cms -verify -noverify -binary -inform DER -in " +
                                             (dir / "signed-request.der").string() + " -out " +
                                             (dir / "inner.tsq").string());
            // A request that does not open gets a frame with an empty body, so the program
            // receives no token and a signing run that needs one cannot succeed.
            if (opened.status != 0) return testenv::LoopbackTcpServer::frame(5, "");
            return testenv::LoopbackTcpServer::frame(
                5, testenv::tsTextOf(tsa.reply(testenv::tsBytesOf(testenv::readFile(dir / "inner.tsq")))));
        },
        testenv::LoopbackTcpServer::Reading::Frame);
    testenv::writeFile(dir / "documento.txt", "documento a assinar");
    // One option string serves all the operations and links them through files. --out and
    // --signature name the same package, so validatePKCS7 reads what the latest signing wrote, and
    // --keystore is the very store that createCert fills. The document's name is relative to
    // --work-dir.
    const std::string common =
        " --work-dir=" + dir.path().string() + " --document=documento.txt --ca-keystore=" + (dir / "ca.p12").string() +
        " --ca-alias=ca --person-keystore=" + (dir / "person.p12").string() + " --person-alias=fulano --person-cert=" +
        (dir / "person.der").string() + " --keystore=" + (dir / "person.p12").string() + " --request-keystore=" +
        p12("person") + " --tsa-host-1=127.0.0.1 --tsa-host-2=127.0.0.1 --tsa-port=" + std::to_string(framed.port()) +
        " --out=" + (dir / "signed.p7s").string() + " --signature=" + (dir / "signed.p7s").string();
    // The CA's store and the person's store have different passwords, so a program that mixes up
    // the variables cannot open them. TZ=UTC keeps daylight-saving shifts out of the validity
    // period, which is checked below to be a whole number of days.
    const std::string secrets = "TZ=UTC TALVOR_CA_PASSWORD=ca-secret TALVOR_PERSON_PASSWORD=person-secret "
                                "TALVOR_KEYSTORE_PASSWORD=person-secret TALVOR_REQUEST_KEYSTORE_PASSWORD=" +
                                std::string(testenv::kIcpP12Password) + " ";
    // An empty `operation` leaves just the options on the command line, which makes the program
    // run its default.
    const auto talvor = [&](const std::string& operation, const std::string& more = "") {
        return testenv::run(secrets + program("TalvorTest") + " " + operation + common + more);
    };

    // The order of the calls matters: createCA writes ca.p12, createCert uses it to issue
    // person.p12 and person.der, and the signing operations need person.p12. The assertions stop
    // the test at the first link that fails.
    const auto ca = talvor("createCA");
    ASSERT_EQ(ca.status, 0) << ca.output;
    // Opening the store with openssl proves its format and password. -nokeys limits the output to
    // certificates, and the resulting ca.pem is the trust anchor of the later checks.
    const auto info = testenv::run("openssl pkcs12 -info -nokeys -in " + (dir / "ca.p12").string() +
                                   " -passin pass:ca-secret -out " + (dir / "ca.pem").string());
    EXPECT_EQ(info.status, 0) << info.output;
    const auto person = talvor("createCert");
    ASSERT_EQ(person.status, 0) << person.output;
    EXPECT_EQ(testenv::run("openssl pkcs12 -info -nokeys -in " + (dir / "person.p12").string() +
                           " -passin pass:person-secret -out /dev/null").status,
              0);
    // -partial_chain lets openssl stop at ca.pem as the anchor whether or not it is a self-signed
    // root. The converted person.pem is used again for the validity dates.
    const auto verified = testenv::run("openssl x509 -inform DER -in " + (dir / "person.der").string() + " -out " +
                                       (dir / "person.pem").string() + " && openssl verify -partial_chain -CAfile " +
                                       (dir / "ca.pem").string() + " " + (dir / "person.pem").string());
    EXPECT_EQ(verified.status, 0) << verified.output;
    // Valid from a day before issue to one calendar year after it: the same
    // time of day, 366 days later (367 across a 29 February).
    const auto seconds = [&](const char* which) {
        // openssl prints a line such as notAfter=<time>; cut keeps what follows the equals sign
        // and date turns it into seconds since the epoch, so the two ends can be subtracted
        // without calendar arithmetic.
        const auto r = testenv::run("date -u +%s -d \"$(openssl x509 -noout -" + std::string(which) + " -in " +
                                    (dir / "person.pem").string() + " | cut -d= -f2)\"");
        return std::stoll(r.output);
    };
    const long long span = seconds("enddate") - seconds("startdate");
    // 366 days are 31622400 seconds, which 86400 divides without remainder; an end that is one
    // hour off would leave 3600 or 82800.
    EXPECT_EQ(span % 86400, 0) << span;
    EXPECT_TRUE(span / 86400 == 366 || span / 86400 == 367) << span;

    const auto icp = talvor("testICPBrasil");
    EXPECT_EQ(icp.status, 0) << icp.output;
    EXPECT_TRUE(has(icp.output, "PESSOA_FISICA\nCertificado de PF\n")) << icp.output;
    EXPECT_TRUE(has(icp.output, "CPF             : 12345678909\n")) << icp.output;
    EXPECT_TRUE(has(icp.output, "Emissor RG      : SSP/SP\n")) << icp.output;
    EXPECT_TRUE(has(icp.output, "Formato         : A3\n")) << icp.output;
    // A field without a value is still printed, with the word null in its place, so the set of
    // lines stays the same for every certificate.
    EXPECT_TRUE(has(icp.output, "Registro SINCOR : null\n")) << icp.output;

    const auto signedOnce = talvor("signFile", " --external=false");
    ASSERT_EQ(signedOnce.status, 0) << signedOnce.output;
    EXPECT_TRUE(has(signedOnce.output, "Validacao da primeira assinatura : true\n")) << signedOnce.output;
    // Here openssl is given the document through -content and checks the signature against the
    // file itself.
    const auto checked = testenv::run("openssl cms -verify -cades -binary -inform DER -purpose any -partial_chain -in " +
                                      (dir / "signed.p7s").string() + " -content " + (dir / "documento.txt").string() +
                                      " -CAfile " + (dir / "ca.pem").string() + " -out /dev/null");
    EXPECT_EQ(checked.status, 0) << checked.output;
    const auto printed = testenv::run("openssl cms -cmsout -print -inform DER -in " + (dir / "signed.p7s").string());
    EXPECT_TRUE(has(printed.output, "id-smime-aa-timeStampToken")) << printed.output;
    // Checks the token against the signature just written; this has to happen before the next
    // signing replaces signed.p7s.
    const auto token = verifyFirstSignerToken(testenv::readFile(dir / "signed.p7s"), tsa, dir);
    EXPECT_EQ(token.status, 0) << token.output;

    // Two steps (the default), no time stamp on this path.
    const auto twoStep = talvor("");
    ASSERT_EQ(twoStep.status, 0) << twoStep.output;
    EXPECT_TRUE(has(twoStep.output, "Primeira assinatura OK\nValidacao da primeira assinatura : true\n")) << twoStep.output;
    // No -content this time: the two-step package has to carry the document, and openssl extracts
    // it from there for the comparison that follows.
    const auto twoStepChecked = testenv::run("openssl cms -verify -cades -binary -inform DER -purpose any -partial_chain -in " +
                                             (dir / "signed.p7s").string() + " -CAfile " + (dir / "ca.pem").string() +
                                             " -out " + (dir / "content.out").string());
    EXPECT_EQ(twoStepChecked.status, 0) << twoStepChecked.output;
    EXPECT_EQ(testenv::readFile(dir / "content.out"), "documento a assinar");

    // Validates the package from the two-step run, which has replaced the one from signFile at the
    // same path.
    const auto ret = talvor("validatePKCS7");
    EXPECT_EQ(ret.status, 0) << ret.output;
    EXPECT_TRUE(has(ret.output, "ret = true\n")) << ret.output;
    // With anchors the signer must chain to them.
    const auto trusted = talvor("validatePKCS7", " --anchors=" + (dir / "ca.pem").string());
    EXPECT_EQ(trusted.status, 0) << trusted.output;
    EXPECT_TRUE(has(trusted.output, "ret = true\n")) << trusted.output;
    // This root belongs to the prepared PKI and not to the CA created above, so the chain cannot
    // reach it. The package is the one accepted a moment ago, which leaves the anchor as the only
    // cause of the false result.
    const auto untrusted = talvor("validatePKCS7", " --anchors=" + (testenv::icpPki() / "root.pem").string());
    EXPECT_EQ(untrusted.status, 1) << untrusted.output;
    EXPECT_TRUE(has(untrusted.output, "ret = false\n")) << untrusted.output;
    // Comes after all the signing and the successful validations, since they need the original
    // text. The package still carries that text, so a false result shows that validation compares
    // it with the document on disk.
    testenv::writeFile(dir / "documento.txt", "outro documento");
    const auto changed = talvor("validatePKCS7");
    EXPECT_EQ(changed.status, 1) << changed.output;
    EXPECT_TRUE(has(changed.output, "ret = false\n")) << changed.output;

    // Option values are checked too: --external takes neither more nor less than its known words,
    // and 99999 lies above 65535, the highest TCP port. Both end as usage errors.
    EXPECT_EQ(talvor("signFile", " --external=maybe").status, 2);
    EXPECT_EQ(talvor("signFile", " --tsa-port=99999").status, 2);
}

TEST(DiagnosticPrograms, Base64EncodingTestSignsAndCompares) {
    const auto result = testenv::run(withPassword(program("Base64EncodingTest") + " --keystore=" + p12("person")));
    ASSERT_EQ(result.status, 0) << result.output;
    // The first Base64 text has 35 characters, one short of a multiple of four. The line break
    // directly after it therefore requires output without the `=` padding.
    for (const char* line : {"Assinatura : [B@", "Texto em Base64 : VGV4dG8gZGUgZXhlbXBsbyBlbSBCYXNlNjQ\n",
                             "Revert : Texto revertido\n", "Resultado comparacao : true\n", "Texto Exemplo : VGFsdm9y\n"})
        EXPECT_TRUE(has(result.output, line)) << line << "\n" << result.output;
    EXPECT_TRUE(has(result.output, "\nDigest to Sign : ")) << result.output;
    EXPECT_FALSE(has(result.output, "Byte array Size : 0\n")) << result.output;

    // The URL-safe signature verifies with openssl over the fixed attribute set.
    const std::string label = "Assinatura Base64 : ";
    const auto at = result.output.find(label);
    // Has to stop the test here: npos plus the label's 20 characters wraps round to 19, and the
    // code below would go on to cut an unrelated piece out of the output.
    ASSERT_NE(at, std::string::npos) << result.output;
    std::string signature = result.output.substr(at + label.size());
    signature = signature.substr(0, signature.find('\n'));
    EXPECT_EQ(signature.find_first_of("+/="), std::string::npos) << signature;
    testenv::TempDir dir;
    // The openssl command reads the standard alphabet, so the two URL-safe characters are mapped
    // back and the padding is restored. A 256-byte signature, for example, gives 342 characters
    // and gets two `=` to reach 344.
    for (char& c : signature) c = c == '-' ? '+' : c == '_' ? '/' : c;
    while (signature.size() % 4 != 0) signature += '=';
    testenv::writeFile(dir / "sig.b64", signature + "\n");
    // The signature covers these exact bytes, so any change in what the program signs needs a new
    // constant here.
    testenv::writeFile(dir / "attrs.b64",
                       "MUswGAYJKoZIhvcNAQkDMQsGCSqGSIb3DQEHATAvBgkqhkiG9w0BCQQxIgQgVZrq0IJk1XldOQlxjN0Fq9SVcuhP5VWQ7vMaiKCP3/0=\n");
    const auto d = dir.path().string() + "/";
    // Decodes both files, takes the public key from the person's certificate and lets openssl
    // compute the SHA-256 hash itself, so the result does not rest on the program's own comparison
    // line.
    const auto verified = testenv::run("openssl base64 -d -A -in " + d + "sig.b64 -out " + d + "sig && openssl base64 -d -in " + d +
                                       "attrs.b64 -out " + d + "attrs && openssl x509 -in " +
                                       (testenv::icpPki() / "person.pem").string() + " -pubkey -noout -out " + d +
                                       "pub.pem && openssl dgst -sha256 -verify " + d + "pub.pem -signature " + d + "sig " + d + "attrs");
    EXPECT_EQ(verified.status, 0) << verified.output;
    EXPECT_EQ(testenv::run(program("Base64EncodingTest") + " --keystore=" + p12("person") + " --keystore-password=1").status, 2);
}

TEST(DiagnosticPrograms, ExternalSignTestWrapsAnOutsideSignature) {
    testenv::TempDir dir;
    const auto made = testenv::run(withPassword(program("ExternalSignTest") + " --keystore=" + p12("person") +
                                                " --out=" + (dir / "external.p7s").string()));
    ASSERT_EQ(made.status, 0) << made.output;
    testenv::writeFile(dir / "chain.pem", testenv::readFile(testenv::icpPki() / "issuing.pem") +
                                              testenv::readFile(testenv::icpPki() / "root.pem"));
    // The package has to contain its content, as no -content is given, and the chain file supplies
    // the issuing CA and the root in case the package brings only the signer's certificate.
    const auto checked = testenv::run("openssl cms -verify -binary -inform DER -purpose any -in " +
                                      (dir / "external.p7s").string() + " -CAfile " + (dir / "chain.pem").string() +
                                      " -out " + (dir / "content.out").string());
    EXPECT_EQ(checked.status, 0) << checked.output;
    EXPECT_EQ(testenv::readFile(dir / "content.out"), "XPTO");
    EXPECT_EQ(testenv::run(program("ExternalSignTest") + " --keystore=" + p12("person")).status, 2);
}

}  // namespace
