// The report's file: the report text of report.h written to
// quillmap_output.txt in the current directory, for the console program.
#pragma once

#include "password.h"

namespace quillmap {

// The report's file, in the current directory.
constexpr const char* reportPath = "quillmap_output.txt";

// What became of the report.
enum class Written {
    done,      // the whole report is under reportPath
    notOpened, // the file could not be made, or reportPath is no file to replace
    failed,    // a write, the close or the rename failed
};

// Replaces reportPath with the report, whole or not at all: the report is
// written into a new file beside it, which is renamed over it only once
// every byte is out. On failure the old report stays as it was.
Written writeReport(const NameCodes& nameCodes, const char* nameCopy);

} // namespace quillmap
