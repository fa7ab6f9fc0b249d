// Helpers shared by the tests on every platform: whole files as strings and
// the report expected for a name.
#pragma once

#include "report.h"

#include <cstdio>
#include <string>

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

} // namespace quillmap
