// The whole run side by side with its floor: runs quillmap and the floor
// program alternately with the same name on standard input, in a scratch
// directory and without a terminal, then reports the ratio of their median
// wall times, of their instruction counts over the whole process
// (valgrind's callgrind, when it is installed) and of their peak memory.
// The target: each at most 1.10 times the floor's. With `first`, each run
// writes a first report: the one before it is removed.
//   process_bench QUILLMAP FLOOR [RUNS [first]]
#include "spawn-posix.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// Whether each run writes a first report.
bool firstReports = false;

struct Sample {
    double seconds = 0;
    long peakKiB = 0;
};

// Runs `args` in `dir` with `input` as standard input, standard output to
// /dev/null and standard error to `errPath`, without a terminal.
Sample runOnce(const std::vector<std::string>& args, const fs::path& dir, const fs::path& input,
               const char* errPath = "/dev/null") {
    if (firstReports)
        fs::remove(dir / "quillmap_output.txt");
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid =
        quillmap::spawnDetached(args, dir.c_str(), input.c_str(), "/dev/null", errPath);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s did not succeed\n", args[0].c_str());
        std::exit(2);
    }
    return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Instructions of one run under callgrind, or 0 without valgrind.
long long instructions(const std::vector<std::string>& args, const fs::path& dir,
                       const fs::path& input) {
    if (std::system("valgrind --version >/dev/null 2>&1") != 0)
        return 0;
    const fs::path log = dir / "callgrind.log";
    std::vector<std::string> command = {"valgrind", "--tool=callgrind",
                                        "--callgrind-out-file=/dev/null"};
    command.insert(command.end(), args.begin(), args.end());
    runOnce(command, dir, input, log.c_str());
    long long count = 0;
    if (std::FILE* f = std::fopen(log.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, f) != nullptr) {
            const char* at = std::strstr(line, "Collected : ");
            if (at != nullptr)
                count = std::atoll(at + 12);
        }
        std::fclose(f);
    }
    return count;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s QUILLMAP FLOOR [RUNS [first]]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 3 ? std::atoi(argv[3]) : 500;
    firstReports = argc > 4 && std::strcmp(argv[4], "first") == 0;

    std::string templ = (fs::temp_directory_path() / "quillmap-bench-XXXXXX").string();
    const fs::path dir = mkdtemp(templ.data());
    const fs::path input = dir / "name.txt";
    if (std::FILE* f = std::fopen(input.c_str(), "w")) {
        std::fputs("Quill\n", f);
        std::fclose(f);
    }
    const std::vector<std::string> commands[2] = {{fs::absolute(argv[1]).string()},
                                                  {fs::absolute(argv[2]).string()}};

    std::vector<double> seconds[2];
    long peak[2] = {0, 0};
    for (int i = 0; i < runs; ++i) {
        for (int p = 0; p < 2; ++p) {
            const Sample s = runOnce(commands[p], dir, input);
            seconds[p].push_back(s.seconds);
            peak[p] = std::max(peak[p], s.peakKiB);
        }
    }
    const double wall[2] = {median(seconds[0]), median(seconds[1])};
    const long long count[2] = {instructions(commands[0], dir, input),
                                instructions(commands[1], dir, input)};
    fs::remove_all(dir);

    const char* names[2] = {"quillmap", "floor"};
    std::printf("%-9s %14s %16s %12s\n", "", "median wall", "instructions", "peak memory");
    for (int p = 0; p < 2; ++p)
        std::printf("%-9s %11.1f us %16lld %9ld KiB\n", names[p], wall[p] * 1e6, count[p], peak[p]);
    const double wallRatio = wall[0] / wall[1];
    const double peakRatio = static_cast<double>(peak[0]) / static_cast<double>(peak[1]);
    const double countRatio =
        count[1] > 0 ? static_cast<double>(count[0]) / static_cast<double>(count[1]) : 0;
    std::printf("ratio     %14.3f", wallRatio);
    if (count[1] > 0)
        std::printf(" %16.3f", countRatio);
    else
        std::printf(" %16s", "(no valgrind)");
    std::printf(" %13.3f\n", peakRatio);
    const bool within = wallRatio <= 1.10 && peakRatio <= 1.10 && countRatio <= 1.10;
    std::printf("%d runs each, alternating, %s; target: wall time, instructions and peak memory at "
                "most 1.10 times the floor's: %s\n",
                runs, firstReports ? "each a first report" : "each over an old report",
                within ? "met" : "NOT met");
    return within ? 0 : 1;
}
