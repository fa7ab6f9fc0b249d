// The dialogue's name read, kept here so that the fuzzing harness reads
// names exactly as the program does.
#pragma once

#include "password.h"

#include <cstdio>

namespace quillmap {

// Reads one whitespace-delimited token of at most 8 bytes, the leading
// whitespace skipped; the rest of the input stays unread. A zero byte is
// read like any other byte. End of input before any byte gives "".
inline Name readName(std::FILE* in) {
    Name name{};
    // Its outcome needs no check: a read that takes nothing leaves the name
    // all zero bytes, which is the empty name.
    static_cast<void>(std::fscanf(in, "%8s", name.data()));
    return name;
}

} // namespace quillmap
