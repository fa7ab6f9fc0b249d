// The engine's cost for one name: all 15 levels through checksum,
// record2Cells and id2Icon, as the report writer runs them; and the whole
// report's text.
#include "password.h"
#include "report.h"

#include <benchmark/benchmark.h>

#include <cstddef>

namespace {

using namespace quillmap;

void allLevels(benchmark::State& state) {
    const NameCodes codes = name2Codes({'Q', 'u', 'i', 'l', 'l'});
    for (auto _ : state) {
        for (std::size_t n = 0; n < levelValues.size(); ++n) {
            Icons icons = levelIcons(n, codes);
            benchmark::DoNotOptimize(icons);
        }
    }
}
BENCHMARK(allLevels);

// The whole report text for one name, formatted.
void wholeReport(benchmark::State& state) {
    const Name name = {'Q', 'u', 'i', 'l', 'l'};
    const NameCodes codes = name2Codes(name);
    for (auto _ : state) {
        ReportText text = reportText(codes, name.data());
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(wholeReport);

} // namespace

BENCHMARK_MAIN();
