// Helpers shared by the tests on every platform: whole files as strings.
#pragma once

#include <cstdio>
#include <string>

namespace quillmap {

// The file's bytes, or "" when it cannot be read.
inline std::string readFile(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr)
        return "";
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(f);
    return text;
}

} // namespace quillmap
