/*
 * Resolves resource locations and opens what they name: resources embedded in the program, files
 * under a loader's folders, and entries of zip archives. Location strings are first reduced to a
 * URI, which the table of cases covers without touching the disk. The remaining tests build
 * folders and archives in a temporary directory and read the content back through the returned
 * streams. They also fix which failures are a missing resource, a syntax error or an I/O error.
 */
#include "digitalsignatures/util/ClassLoaderUtils.hpp"

#include <gtest/gtest.h>

#include "platform/IoError.hpp"
#include <zip.h>

#include <filesystem>
#include <iterator>

#include "support/ParamNames.hpp"
#include "support/TestEnv.hpp"

using digitalsignatures::util::ClassLoaderUtils;
using platform::ResourceLoader;
using platform::ResourceNotFoundError;
using platform::UriSyntaxError;

namespace {

// Stream buffer iterators do not skip white space, so the text comes back byte for byte, trailing
// newline included.
std::string slurp(std::istream& in) {
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The function must return void, because the ASSERT macros leave it with a plain return.
void makeArchive(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    int error = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(za, nullptr);
    for (const auto& [name, content] : entries) {
        // The last argument 0 tells libzip that it does not own the buffer. It is not copied
        // either, so the entries must stay alive until zip_close has run.
        zip_source_t* src = zip_source_buffer(za, content.data(), content.size(), 0);
        ASSERT_GE(zip_file_add(za, name.c_str(), src, ZIP_FL_OVERWRITE), 0);
    }
    // The archive is written only here, so a problem with an entry's data may not show before this
    // call.
    ASSERT_EQ(zip_close(za), 0);
}

struct UriCase {
    const char* location;
    const char* uri;  // nullptr: a syntax failure
};

// Lets GoogleTest print the location of a failing case in place of the raw bytes of the struct.
void PrintTo(const UriCase& c, std::ostream* os) { *os << c.location; }

class GetUri : public ::testing::TestWithParam<UriCase> {};

TEST_P(GetUri, Case) {
    const auto& c = GetParam();
    if (c.uri == nullptr) {
        EXPECT_THROW(ClassLoaderUtils::getURI(c.location), UriSyntaxError) << c.location;
    } else {
        EXPECT_EQ(ClassLoaderUtils::getURI(c.location).text(), c.uri) << c.location;
    }
}

// The first six cases are accepted: the jar: prefix and everything from "!/" on are dropped, and
// vfszip: and vfsfile: turn into file:. The rest fail for a nested location without a scheme, a
// missing "!/" in jar: or vfszip:, a raw blank, a cut-off percent escape, and a scheme that starts
// with a digit.
INSTANTIATE_TEST_SUITE_P(
    Forms, GetUri,
    ::testing::Values(UriCase{"jar:file:/C:/lib/x.jar!/a/b.txt", "file:/C:/lib/x.jar"},
                      UriCase{"jar:file:/opt/my%20lib/x.jar!/a", "file:/opt/my%20lib/x.jar"},
                      UriCase{"vfszip:/srv/app.ear!/lib/x.jar", "file:/srv/app.ear"},
                      UriCase{"vfsfile:/srv/a", "file:/srv/a"},
                      UriCase{"file:/srv/a/b.txt", "file:/srv/a/b.txt"},
                      UriCase{"embedded:/version.properties", "embedded:/version.properties"},
                      UriCase{"jar:x.jar!/a", nullptr},
                      UriCase{"jar:file:/x.jar", nullptr},
                      UriCase{"vfszip:/srv/app.ear/lib", nullptr},
                      UriCase{"jar:file:/my lib/x.jar!/a", nullptr},
                      UriCase{"file:/a%2", nullptr},
                      UriCase{"1ab:/x", nullptr}),
    testenv::caseNameBy([](const UriCase& c) { return c.location; }));

TEST(ClassLoaderUtils, FindsEmbeddedThenFolderResources) {
    testenv::TempDir dir;
    std::filesystem::create_directories(dir / "with space/sub");
    // The same name exists as an embedded resource, so this file shows the search order and not
    // just a successful lookup.
    testenv::writeFile(dir / "with space/version.properties", "version=from-folder\n");
    testenv::writeFile(dir / "with space/sub/only.txt", "folder");
    ResourceLoader loader({dir / "with space"});

    auto all = ClassLoaderUtils::getResources(loader, "version.properties");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all.front(), "embedded:/version.properties");
    // A leading slash makes no difference to the lookup, and the single result is the first of the
    // full list.
    EXPECT_EQ(ClassLoaderUtils::getResource(loader, "/version.properties"), all.front());
    // The folder name has a blank, which must appear as %20 in the returned location.
    EXPECT_NE(all.back().find("with%20space/version.properties"), std::string::npos) << all.back();

    auto streams = ClassLoaderUtils::getResourcesAsStream(loader, "version.properties");
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_NE(slurp(*streams.front()).find("version=1.3.5"), std::string::npos);
    EXPECT_EQ(slurp(*streams.back()), "version=from-folder\n");

    EXPECT_EQ(slurp(*ClassLoaderUtils::getResourceAsStream(loader, "sub/only.txt")), "folder");
    EXPECT_FALSE(ClassLoaderUtils::getResource("sub/only.txt").has_value());  // the default loader has no folders
}

TEST(ClassLoaderUtils, MissingResources) {
    testenv::TempDir dir;
    std::filesystem::create_directories(dir / "root/inner");
    // The file sits beside the loader's root and really exists, so a lookup that followed ".."
    // would find it and fail the checks below.
    testenv::writeFile(dir / "secret.txt", "outside");
    ResourceLoader loader({dir / "root"});
    EXPECT_TRUE(ClassLoaderUtils::getResourcesAsStream(loader, "no/such/name").empty());
    // The list form answers a missing name with an empty list, the single form with an exception.
    EXPECT_THROW(ClassLoaderUtils::getResourceAsStream(loader, "no/such/name"), ResourceNotFoundError);
    // A name never leaves its folder, nor names a folder.
    EXPECT_FALSE(ClassLoaderUtils::getResource(loader, "../secret.txt").has_value());
    EXPECT_FALSE(ClassLoaderUtils::getResource(loader, "inner/../../secret.txt").has_value());
    EXPECT_FALSE(ClassLoaderUtils::getResource(loader, "inner").has_value());
    // The location exists but is a folder, which is reported as a missing resource. The vfsfile:
    // location below passes getURI but cannot be opened.
    EXPECT_THROW(ClassLoaderUtils::getInputStream("file:" + (dir / "root").string(), "x"), ResourceNotFoundError);
    EXPECT_THROW(ClassLoaderUtils::getInputStream("vfsfile:/srv/a", "a"), platform::IoError);
}

TEST(ClassLoaderUtils, ReadsTheNamedEntryOfAnArchive) {
    testenv::TempDir dir;
    std::filesystem::create_directories(dir / "my lib");
    auto archive = dir / "my lib/x.jar";
    // A large entry, to show that the stream delivers the content in full and not just a first
    // part.
    std::string big(100000, 'z');
    makeArchive(archive, {{"a/b.txt", "inside"}, {"big.bin", big}});
    // The path after "!/" is not used to pick the entry; the second argument is. The archive path
    // has to be encoded because getURI refuses the raw blank in "my lib".
    std::string location = "jar:file:" + platform::Uri::encodePath(archive.string()) + "!/ignored/path";

    auto in = ClassLoaderUtils::getInputStream(location, "a/b.txt");
    EXPECT_EQ(slurp(*in), "inside");
    EXPECT_EQ(slurp(*ClassLoaderUtils::getInputStream(location, "big.bin")), big);
    // A missing entry and a missing archive raise the same error, so callers cannot tell them
    // apart by type.
    EXPECT_THROW(ClassLoaderUtils::getInputStream(location, "a/none.txt"), ResourceNotFoundError);
    std::string missing = "jar:file:" + platform::Uri::encodePath((dir / "none.jar").string()) + "!/a";
    EXPECT_THROW(ClassLoaderUtils::getInputStream(missing, "a"), ResourceNotFoundError);
    // A file URI that names a host is an I/O error and not a missing resource.
    EXPECT_THROW(ClassLoaderUtils::getInputStream("jar:file://host/x.jar!/a", "a"), platform::IoError);
}

}  // namespace
