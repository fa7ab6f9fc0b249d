// The dialogue's name read, kept here so that the fuzzing harness and the web
// page read names exactly as the program does.
#pragma once

#include "password.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>

namespace quillmap {

// Reads one whitespace-delimited token of at most 8 bytes, the leading
// whitespace skipped, as scanf's "%8s" does; the rest of the input stays
// unread. A zero byte is read like any other byte. End of input before any
// byte gives "". A read that fails is given to `retry`, when there is one,
// and tried again while it returns true (the console's awaitInput: a
// standard input that does not block is waited on). Not fscanf itself: its
// number parsing would come into the web page too, and about double its
// engine (bench/README.md).
inline Name readName(std::FILE* in, bool (*retry)(std::FILE*) = nullptr) {
    // The C locale's whitespace: blank, tab, line feed, vertical tab, form
    // feed and carriage return.
    const auto isWhitespace = [](int c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const auto next = [in, retry] {
        int c = std::getc(in);
        while (c == EOF && retry != nullptr && std::ferror(in) != 0 && retry(in))
            c = std::getc(in);
        return c;
    };
    Name name{};
    int c = next();
    while (isWhitespace(c))
        c = next();
    for (std::size_t n = 0; c != EOF && !isWhitespace(c); c = next()) {
        name[n++] = static_cast<char>(c);
        if (n == nameLength)
            return name;
    }
    // The byte that ended the token belongs to what follows.
    if (c != EOF)
        std::ungetc(c, in);
    return name;
}

// Whether the read above ended on an error rather than at the end of the
// input: a terminal that fails reads (EIO), a folder as standard input
// (EISDIR). A closed standard input has no input at all, as an empty one:
// its read fails with EBADF, and on Windows with EINVAL, as the C runtime
// finds no handle behind it.
inline bool nameReadFailed(std::FILE* in) {
#ifdef _WIN32
    return std::ferror(in) != 0 && errno != EBADF && errno != EINVAL;
#else
    return std::ferror(in) != 0 && errno != EBADF;
#endif
}

} // namespace quillmap
