// The Base64 and hex codec against OpenSSL's own encoders over the same
// bytes. Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "RatioReporter.hpp"
#include "platform/codec/Base64.hpp"
#include "platform/codec/Hex.hpp"

namespace {

// Neither size divides by three: 256 is 85 * 3 + 1 and 1048576 is 349525 * 3 + 1, so both leave
// one byte over and exercise the padded end of the encoding.
constexpr int kSmall = 256;
constexpr int kLarge = 1 << 20;

// The factor 131 is odd, so any 256 consecutive bytes take every value once; the sequence starts
// 7, 138, 13. The same n gives the same bytes, which keeps paired benchmarks on equal input.
std::vector<std::uint8_t> payload(std::size_t n) {
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(i * 131 + 7);
    return out;
}

void Base64Encode(benchmark::State& state) {
    const auto in = payload(static_cast<std::size_t>(state.range(0)));
    // The second argument is cast straight to the layout, so 0, 1 and 2 must keep matching the
    // order of the labels in main.
    const auto layout = static_cast<platform::base64::Layout>(state.range(1));
    for (auto _ : state) benchmark::DoNotOptimize(platform::base64::encode(in, layout));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
// The product of both lists gives six runs, named from Base64Encode/256/0 to
// Base64Encode/1048576/2.
BENCHMARK(Base64Encode)->ArgsProduct({{kSmall, kLarge}, {0, 1, 2}});

// One unbroken line into a string of the final size, as the codec returns.
void Base64EncodeOpenssl(benchmark::State& state) {
    const auto in = payload(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // Four characters for each started group of three bytes, plus one for the NUL that
        // EVP_EncodeBlock writes. For 256 bytes that is 4 * 86 + 1 = 345, and the resize to the
        // returned 344 drops the NUL.
        std::string out(4 * ((in.size() + 2) / 3) + 1, '\0');
        const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), in.data(), static_cast<int>(in.size()));
        out.resize(static_cast<std::size_t>(n));
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(Base64EncodeOpenssl)->Arg(kSmall)->Arg(kLarge);

void Base64DecodeMime(benchmark::State& state) {
    // Encoding happens once, outside the loop. The throughput below counts characters of text
    // read, not bytes produced, and the OpenSSL counterpart counts the same way.
    const auto text = platform::base64::encode(payload(static_cast<std::size_t>(state.range(0))),
                                               platform::base64::Layout::Mime);
    for (auto _ : state) benchmark::DoNotOptimize(platform::base64::decode(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(Base64DecodeMime)->Arg(kSmall)->Arg(kLarge);

// The streaming decoder, which skips the CR LF line ends as ours does.
void Base64DecodeMimeOpenssl(benchmark::State& state) {
    const auto in = payload(static_cast<std::size_t>(state.range(0)));
    const auto text = platform::base64::encode(in, platform::base64::Layout::Mime);
    // One context serves the whole run; EVP_DecodeInit clears its state at the start of each
    // round.
    std::unique_ptr<EVP_ENCODE_CTX, decltype(&EVP_ENCODE_CTX_free)> ctx(EVP_ENCODE_CTX_new(), EVP_ENCODE_CTX_free);
    for (auto _ : state) {
        // Three bytes per four characters, plus slack. The line ends count as characters too, so
        // this overestimates: 256 bytes need at least 344 characters, which reserve at least 261
        // bytes.
        std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
        int n = 0, tail = 0;
        EVP_DecodeInit(ctx.get());
        // EVP_DecodeUpdate returns 0 once it has met the end of the data and 1 when more may
        // follow, so only a negative value is an error. EVP_DecodeFinal adds its output after the
        // first n bytes.
        if (EVP_DecodeUpdate(ctx.get(), out.data(), &n, reinterpret_cast<const unsigned char*>(text.data()),
                             static_cast<int>(text.size())) < 0 ||
            EVP_DecodeFinal(ctx.get(), out.data() + n, &tail) != 1) {
            state.SkipWithError("EVP_DecodeUpdate failed");
            break;
        }
        out.resize(static_cast<std::size_t>(n + tail));
        // A decoder that stops early without reporting an error would look fast, so the length is
        // compared with the input's. The bytes themselves are not compared.
        if (out.size() != in.size()) {
            state.SkipWithError("EVP_DecodeUpdate read another length");
            break;
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(Base64DecodeMimeOpenssl)->Arg(kSmall)->Arg(kLarge);

void HexRoundTrip(benchmark::State& state) {
    const auto in = payload(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(platform::hex::decode(platform::hex::encode(in)));
    // The binary size is counted once per round trip, although the bytes are both written as text
    // and read back.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(HexRoundTrip)->Arg(64)->Arg(kLarge);

// OpenSSL's hex text without separators, and back.
void HexRoundTripOpenssl(benchmark::State& state) {
    const auto in = payload(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // Two digits per byte and a closing NUL: 64 bytes need 129 characters. The '\0' separator
        // argument means no separator, otherwise the text would need more room.
        std::string text(2 * in.size() + 1, '\0');
        std::size_t length = 0;
        std::vector<std::uint8_t> back(in.size());
        std::size_t backLength = 0;
        // The second conversion runs only if the first succeeded, since it reads the text up to
        // the NUL the first one wrote.
        if (OPENSSL_buf2hexstr_ex(text.data(), text.size(), &length, in.data(), in.size(), '\0') != 1 ||
            OPENSSL_hexstr2buf_ex(back.data(), back.size(), &backLength, text.c_str(), '\0') != 1) {
            state.SkipWithError("OpenSSL hex conversion failed");
            break;
        }
        benchmark::DoNotOptimize(back);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(HexRoundTripOpenssl)->Arg(64)->Arg(kLarge);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Indexed by the layout number that Base64Encode receives as its second argument.
    const char* layouts[] = {"76-column CR LF", "unbroken", "URL-safe"};
    // The names are rebuilt from the registered arguments, such as Base64Encode/256/0 against
    // Base64EncodeOpenssl/256. All three layouts are divided by the same unbroken OpenSSL run, so
    // line breaking shows up in the first ratio.
    for (int size : {kSmall, kLarge})
        for (int layout = 0; layout < 3; ++layout)
            reporter.printRatio("Base64Encode/" + std::to_string(size) + "/" + std::to_string(layout),
                                "Base64EncodeOpenssl/" + std::to_string(size),
                                "Base64 of " + std::to_string(size) + " bytes, " + layouts[layout] +
                                    " / EVP_EncodeBlock");
    for (int size : {kSmall, kLarge})
        reporter.printRatio("Base64DecodeMime/" + std::to_string(size), "Base64DecodeMimeOpenssl/" + std::to_string(size),
                            "reading the 76-column Base64 of " + std::to_string(size) + " bytes / EVP_DecodeUpdate");
    // The small hex size is 64, not kSmall, and must match the Arg calls of both hex benchmarks.
    for (int size : {64, kLarge})
        reporter.printRatio("HexRoundTrip/" + std::to_string(size), "HexRoundTripOpenssl/" + std::to_string(size),
                            "hex of " + std::to_string(size) + " bytes and back / OPENSSL_buf2hexstr_ex and OPENSSL_hexstr2buf_ex");
    benchmark::Shutdown();
    return 0;
}
