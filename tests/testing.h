// Helpers shared by the tests: whole files as strings, the report expected
// for a name, and waiting for a child process with a time limit.
#pragma once

#include "report.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/wait.h>

namespace quillmap {

inline std::string readAll(std::FILE* f) {
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;)
        text += static_cast<char>(c);
    return text;
}

// The file's bytes, or "" when it cannot be read.
inline std::string readFile(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr)
        return "";
    std::string text = readAll(f);
    std::fclose(f);
    return text;
}

// The report text for a name read as `name` (up to 8 bytes, zeros kept).
inline std::string reportText(const std::string& name) {
    Name bytes{};
    name.copy(bytes.data(), 8);
    std::FILE* f = std::tmpfile();
    if (f == nullptr)
        return "";
    writeReportText(f, name2Codes(bytes), bytes.data());
    std::rewind(f);
    std::string text = readAll(f);
    std::fclose(f);
    return text;
}

// Waits for `pid` and returns its wait status; a child still running after
// `seconds` fails the test and is killed with its process group.
inline int waitFor(pid_t pid, int seconds) {
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the child was still running after " << seconds << " s";
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return status;
}

} // namespace quillmap
