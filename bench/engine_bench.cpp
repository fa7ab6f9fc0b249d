// The engine's cost for one name: all 15 levels through checksum,
// record2Cells and id2Icon, as the report writer runs them.
#include "password.h"
#include "report.h"

#include <benchmark/benchmark.h>

namespace {

using namespace quillmap;

void allLevels(benchmark::State& state) {
    const NameCodes codes = name2Codes({'Q', 'u', 'i', 'l', 'l'});
    for (auto _ : state) {
        for (const std::uint8_t value : levelValues) {
            Icons icons = id2Icon(record2Cells(checksum(value, codes)));
            benchmark::DoNotOptimize(icons);
        }
    }
}
BENCHMARK(allLevels);

} // namespace

BENCHMARK_MAIN();
