// Starting a program as a user's script would, in a scratch folder, for the
// tests and the benchmarks that run it (POSIX only).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace quillmap {

// Starts `args` (looked up on PATH) in `dir`, in a session of its own, so
// that it has no controlling terminal: standard input from `in` (closed when
// null), standard output to `out` and standard error to `err`, both created
// or truncated; `prepare`, when given, runs in the child just before the
// program starts. Returns the child's pid; a child that cannot set itself up
// exits with status 127.
inline pid_t spawnDetached(const std::vector<std::string>& args, const char* dir, const char* in,
                           const char* out, const char* err, void (*prepare)() = nullptr) {
    std::vector<char*> argv;
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    setsid();
    const int inFd = in == nullptr ? open("/dev/null", O_RDONLY) : open(in, O_RDONLY);
    const int outFd = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = open(err, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (inFd < 0 || outFd < 0 || errFd < 0 || chdir(dir) != 0)
        _exit(127);
    dup2(inFd, 0);
    if (in == nullptr)
        close(0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    if (prepare != nullptr)
        prepare();
    execvp(argv[0], argv.data());
    _exit(127);
}

// A fresh folder for the runs of one test, removed afterwards.
struct Scratch {
    std::filesystem::path dir;
    Scratch() {
        std::string templ =
            (std::filesystem::temp_directory_path() / "quillmap-test-XXXXXX").string();
        dir = mkdtemp(templ.data());
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::filesystem::path report() const {
        return dir / "quillmap_output.txt";
    }
};

} // namespace quillmap
