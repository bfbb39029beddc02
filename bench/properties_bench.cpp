// The properties readers and message formats. Floors: pugixml parsing the
// same XML into a map, a plain key=value line split of the same text (no
// escapes or continuations), and ICU's MessageFormat compiling and
// formatting the same pattern. Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <unicode/msgfmt.h>

#include <map>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "RatioReporter.hpp"

#include "digitalsignatures/util/MessageBundle.hpp"
#include "digitalsignatures/util/PlainPropertiesReader.hpp"
#include "digitalsignatures/util/XMLPropertiesReader.hpp"

using namespace digitalsignatures::util;

namespace {

// Generates properties text of a chosen size in plain and XML form and times the library's readers
// on it against simpler parsers that fill a std::map. The size arrives as the benchmark argument,
// 10 or 1000 entries, and becomes part of the name main uses to pair results. Message formatting
// is measured separately, with one pattern and three arguments. The generators run before the
// loops, so building the text costs no measured time.
std::string plainText(int lines) {
    std::string text = "# generated\n";
    for (int i = 0; i < lines; ++i) {
        text += "key." + std::to_string(i) + " = value number " + std::to_string(i) + " caf\\u00e9 \\\n    continued\n";
    }
    return text;
}

std::string xmlText(int lines) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE properties SYSTEM \"properties.dtd\">\n<properties>\n";
    for (int i = 0; i < lines; ++i) {
        text += "  <entry key=\"key." + std::to_string(i) + "\">value number " + std::to_string(i) + "</entry>\n";
    }
    return text + "</properties>\n";
}

void BM_PlainProperties(benchmark::State& state) {
    std::string text = plainText(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(PlainPropertiesReader::parse(text));
    // Passes times text length gives the total bytes, from which the library reports a throughput
    // that can be compared between the two sizes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PlainProperties)->Arg(10)->Arg(1000);

void BM_PlainLineSplit(benchmark::State& state) {
    const std::string text = plainText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::map<std::string, std::string, std::less<>> table;
        std::string_view rest = text;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            // On a last line without a newline, end is npos and substr takes the remainder; the
            // next statement then empties rest, which ends the loop.
            const std::string_view line = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            const std::size_t eq = line.find('=');
            // The empty check must come before line[0]. Continuation lines such as "    continued"
            // have no equals sign and are dropped here, so the table still gets one entry per key.
            if (line.empty() || line[0] == '#' || eq == std::string_view::npos) continue;
            // Nothing is trimmed: "key.0 = value" is stored as "key.0 " with its trailing space
            // and " value" with its leading one.
            table.emplace(line.substr(0, eq), line.substr(eq + 1));
        }
        benchmark::DoNotOptimize(table);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PlainLineSplit)->Arg(10)->Arg(1000);

void BM_XmlProperties(benchmark::State& state) {
    std::string text = xmlText(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(XMLPropertiesReader::parse(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_XmlProperties)->Arg(10)->Arg(1000);

void BM_PugixmlEntries(benchmark::State& state) {
    const std::string text = xmlText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        pugi::xml_document document;
        // load_buffer parses a private copy of the text, so the same constant string can be used
        // again in the next pass.
        if (!document.load_buffer(text.data(), text.size())) {
            state.SkipWithError("pugixml refused the text");
            // SkipWithError only marks the run as failed; leaving the loop is up to the caller.
            break;
        }
        std::map<std::string, std::string, std::less<>> table;
        for (const auto& entry : document.child("properties").children("entry"))
            table.emplace(entry.attribute("key").value(), entry.child_value());
        benchmark::DoNotOptimize(table);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PugixmlEntries)->Arg(10)->Arg(1000);

void BM_MessageFormat(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(MessageBundle::format("Certificate {0} of {1} expires in {2} days", {"a", "b", 30}));
    }
}
BENCHMARK(BM_MessageFormat);

void BM_IcuMessageFormat(benchmark::State& state) {
    // The pattern is converted to UTF-16 once, while the arguments and the result are converted in
    // each pass.
    const icu::UnicodeString pattern = icu::UnicodeString::fromUTF8("Certificate {0} of {1} expires in {2} days");
    for (auto _ : state) {
        const icu::Formattable arguments[] = {icu::UnicodeString(u"a"), icu::UnicodeString(u"b"), int32_t{30}};
        icu::UnicodeString out;
        UErrorCode status = U_ZERO_ERROR;
        // The 3 is the number of elements in arguments and has to follow any change to that array.
        icu::MessageFormat::format(pattern, arguments, 3, out, status);
        std::string text;
        benchmark::DoNotOptimize(out.toUTF8String(text));
    }
}
BENCHMARK(BM_IcuMessageFormat);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The loop strings must match the values given to Arg, since they complete the names, for
    // example "BM_XmlProperties/1000".
    for (const char* lines : {"10", "1000"}) {
        reporter.printRatio(std::string("BM_PlainProperties/") + lines, std::string("BM_PlainLineSplit/") + lines,
                            std::string("properties text of ") + lines + " entries / a plain key=value line split");
        reporter.printRatio(std::string("BM_XmlProperties/") + lines, std::string("BM_PugixmlEntries/") + lines,
                            std::string("XML properties of ") + lines + " entries / pugixml into a map");
    }
    reporter.printRatio("BM_MessageFormat", "BM_IcuMessageFormat", "message format / ICU MessageFormat::format");
    benchmark::Shutdown();
    return 0;
}
