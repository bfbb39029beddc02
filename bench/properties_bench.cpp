#include <benchmark/benchmark.h>

#include <string>

#include "digitalsignatures/util/MessageBundle.hpp"
#include "digitalsignatures/util/PlainPropertiesReader.hpp"
#include "digitalsignatures/util/XMLPropertiesReader.hpp"

using namespace digitalsignatures::util;

namespace {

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
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PlainProperties)->Arg(10)->Arg(1000);

void BM_XmlProperties(benchmark::State& state) {
    std::string text = xmlText(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(XMLPropertiesReader::parse(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_XmlProperties)->Arg(10)->Arg(1000);

void BM_MessageFormat(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(MessageBundle::format("Certificate {0} of {1} expires in {2} days", {"a", "b", 30}));
    }
}
BENCHMARK(BM_MessageFormat);

}  // namespace
BENCHMARK_MAIN();
