// Regex, file filter, MIME table, gzip and random texts. Where a library
// does the same work, its raw call is the floor (PCRE2, zlib, RAND_bytes);
// prints the ratios at the end.
#include <benchmark/benchmark.h>

// Must come before pcre2.h, which uses it to map the unsuffixed names to the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <openssl/rand.h>
#include <pcre2.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "RatioReporter.hpp"
#include "digitalsignatures/io/FileExtensionFilter.hpp"
#include "digitalsignatures/util/IOUtils.hpp"
#include "digitalsignatures/util/MimeUtils.hpp"
#include "digitalsignatures/util/StringUtils.hpp"
#include "platform/Regex.hpp"

namespace {

// Repeatable pseudo-random words from a fixed seed, so both benchmarks of a pair work on identical
// input. Words are appended whole, at most eight characters each, so the result can run up to
// seven characters past n.
std::string text(std::size_t n) {
    std::string out;
    std::uint32_t x = 7;
    while (out.size() < n) {
        // Unsigned arithmetic wraps modulo 2^32. The number is taken from the upper bits because
        // the low bits of such a generator repeat quickly. The first step gives x = 3429651764,
        // whose upper half 52332 yields "word332"; x is not a multiple of 5, so a space follows.
        x = x * 1103515245 + 12345;
        out += "word" + std::to_string((x >> 16) % 1000) + (x % 5 == 0 ? "-" : " ");
    }
    return out;
}

void RegexCompile(benchmark::State& state) {
    // The temporary is destroyed within the iteration, so releasing the pattern is timed along
    // with compiling it, as in the PCRE2 counterpart.
    for (auto _ : state) benchmark::DoNotOptimize(platform::Regex("\\.([pP][dD][fF]|[pP][77][sS])\\z"));
}
BENCHMARK(RegexCompile);

using Pcre2Code = std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)>;

// Compiles a zero-terminated pattern and ties the result to its release function. PCRE2 requires
// both the error and offset outputs even though they are not read here; a pattern it rejects gives
// an empty pointer.
Pcre2Code pcre2(const char* pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    return Pcre2Code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, PCRE2_UTF, &error,
                                   &offset, nullptr),
                     pcre2_code_free);
}

void RegexCompilePcre2(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(pcre2("\\.([pP][dD][fF]|[pP][77][sS])\\z"));
}
BENCHMARK(RegexCompilePcre2);

void RegexReplaceAll(benchmark::State& state) {
    const auto in = text(static_cast<std::size_t>(state.range(0)));
    // The greedy first group must give back one digit for the second: "word332-" splits into
    // "word33" and "2" and becomes "2word33+". Words followed by a space are left alone.
    const platform::Regex re("(\\w+)(\\d)-");
    for (auto _ : state) benchmark::DoNotOptimize(re.replaceAll(in, "$2$1+"));
    // Throughput counts the requested size rather than the slightly longer text; the PCRE2 version
    // counts the same way, so the two stay comparable.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(RegexReplaceAll)->Arg(1 << 10)->Arg(1 << 20);

// pcre2_substitute over the whole subject, the output buffer sized once.
void RegexReplaceAllPcre2(benchmark::State& state) {
    const auto in = text(static_cast<std::size_t>(state.range(0)));
    const auto re = pcre2("(\\w+)(\\d)-");
    // Sized from the pattern so that it has room for the capture groups, and reused by every pass.
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> match(
        pcre2_match_data_create_from_pattern(re.get(), nullptr), pcre2_match_data_free);
    const auto replacement = reinterpret_cast<PCRE2_SPTR>("$2$1+");
    // The replacement only reorders the groups and swaps one sign for another, so the output is as
    // long as the input and the terminating zero fits as well.
    std::string out(in.size() * 2 + 16, '\0');
    for (auto _ : state) {
        // The length goes in as the buffer's capacity and comes out as the length of the result,
        // so it must be reset before each call.
        PCRE2_SIZE length = out.size();
        if (pcre2_substitute(re.get(), reinterpret_cast<PCRE2_SPTR>(in.data()), in.size(), 0, PCRE2_SUBSTITUTE_GLOBAL,
                             match.get(), nullptr, replacement, PCRE2_ZERO_TERMINATED,
                             reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length) < 0) {
            state.SkipWithError("pcre2_substitute failed");
            break;
        }
        benchmark::DoNotOptimize(std::string(out.data(), length));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(RegexReplaceAllPcre2)->Arg(1 << 10)->Arg(1 << 20);

void ExtensionFilterAccept(benchmark::State& state) {
    const digitalsignatures::io::FileExtensionFilter filter({"pdf", "p7s"});
    // The path is built once outside the loop, leaving only accept in the timing. The file name's
    // extension is upper case while the filter's list is lower case.
    const std::filesystem::path folder = "/nonexistent-folder";
    for (auto _ : state) benchmark::DoNotOptimize(filter.accept(folder, "contract-2024-final.PDF"));
}
BENCHMARK(ExtensionFilterAccept);

void MimeLookups(benchmark::State& state) {
    using digitalsignatures::util::MimeUtils;
    // One iteration holds a lookup in each direction, so the reported time is for the two
    // together. This benchmark and the filter's have no counterpart and appear in no ratio.
    for (auto _ : state) {
        benchmark::DoNotOptimize(MimeUtils::getMimeType("ice"));
        benchmark::DoNotOptimize(MimeUtils::getExtension("X-CONFERENCE/X-COOLTALK"));
    }
}
BENCHMARK(MimeLookups);

void GzipRoundTrip(benchmark::State& state) {
    const auto in = text(static_cast<std::size_t>(state.range(0)));
    // The conversion to bytes happens before timing starts.
    const std::vector<std::uint8_t> bytes(in.begin(), in.end());
    using digitalsignatures::util::IOUtils;
    for (auto _ : state) benchmark::DoNotOptimize(IOUtils::gunzip(IOUtils::gzip(bytes)));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(GzipRoundTrip)->Arg(1 << 10)->Arg(1 << 20);

// zlib's own gzip wrapper, each way in one call into a buffer of known size.
void GzipRoundTripZlib(benchmark::State& state) {
    const auto in = text(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        z_stream d{};
        // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its
        // own format; inflateInit2 below needs the same addition to read them.
        deflateInit2(&d, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        // The bound depends on the stream's settings, so it is asked for after initialisation. It
        // lets a single Z_FINISH call complete.
        std::vector<std::uint8_t> packed(deflateBound(&d, static_cast<uLong>(in.size())) + 32);
        // next_in may be declared without const, but deflate only reads through it.
        d.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        d.avail_in = static_cast<uInt>(in.size());
        d.next_out = packed.data();
        d.avail_out = static_cast<uInt>(packed.size());
        const int packedRc = deflate(&d, Z_FINISH);
        // Cut to the bytes actually written, so that inflate is given the compressed stream and
        // not the spare room behind it.
        packed.resize(d.total_out);
        deflateEnd(&d);
        z_stream i{};
        inflateInit2(&i, 16 + MAX_WBITS);
        // The original length is known, so the output needs no growing.
        std::vector<std::uint8_t> back(in.size());
        i.next_in = packed.data();
        i.avail_in = static_cast<uInt>(packed.size());
        i.next_out = back.data();
        i.avail_out = static_cast<uInt>(back.size());
        const int backRc = inflate(&i, Z_FINISH);
        inflateEnd(&i);
        // Z_STREAM_END from both calls means each stream was finished in one go. The check comes
        // after deflateEnd and inflateEnd, so leaving the loop keeps no zlib state alive.
        if (packedRc != Z_STREAM_END || backRc != Z_STREAM_END) {
            state.SkipWithError("zlib round trip failed");
            break;
        }
        benchmark::DoNotOptimize(back);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(GzipRoundTripZlib)->Arg(1 << 10)->Arg(1 << 20);

void RandomIdentifiers(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(digitalsignatures::util::StringUtils::random(32));
}
BENCHMARK(RandomIdentifiers);

// RAND_bytes of the same count, one alphabet character per byte.
void RandBytesText(benchmark::State& state) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (auto _ : state) {
        // One random byte is drawn for each of the 32 characters, the same length that the library
        // call above is asked for.
        unsigned char bytes[32];
        if (RAND_bytes(bytes, sizeof bytes) != 1) {
            state.SkipWithError("RAND_bytes failed");
            break;
        }
        std::string out(sizeof bytes, ' ');
        // sizeof counts the terminating zero, so one is subtracted to leave the 62 usable
        // characters: byte 70 gives index 8, the letter I.
        for (std::size_t k = 0; k < sizeof bytes; ++k) out[k] = kAlphabet[bytes[k] % (sizeof kAlphabet - 1)];
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(RandBytesText);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("RegexCompile", "RegexCompilePcre2", "pattern compiled / pcre2_compile");
    // These are 1 << 10 and 1 << 20 in decimal, as the names show them. There is no /real_time
    // ending because these benchmarks are registered without UseRealTime.
    for (const char* size : {"1024", "1048576"}) {
        reporter.printRatio(std::string("RegexReplaceAll/") + size, std::string("RegexReplaceAllPcre2/") + size,
                            std::string("replaceAll over ") + size + " bytes / pcre2_substitute");
        reporter.printRatio(std::string("GzipRoundTrip/") + size, std::string("GzipRoundTripZlib/") + size,
                            std::string("gzip and gunzip of ") + size + " bytes / zlib's gzip wrapper in one call each");
    }
    reporter.printRatio("RandomIdentifiers", "RandBytesText", "32-character random text / RAND_bytes mapped to letters");
    benchmark::Shutdown();
    return 0;
}
