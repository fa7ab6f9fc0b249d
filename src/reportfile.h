// The report's file: the report text of report.h written to
// quillmap_output.txt in the current directory, for the console program.
#pragma once

#include "password.h"

namespace quillmap {

// What became of the report.
enum class Written {
    done,      // the whole report is under reportPath
    notOpened, // the file could not be made, or reportPath is no file to replace
    failed,    // a write, the flush, the close, the rename or the cut failed
};

// Replaces reportPath with the report (replaceFile in platform.h): whole or
// not at all where a new file beside it keeps all the old report had, else
// rewritten in place.
Written writeReport(const NameCodes& nameCodes, const char* nameCopy);

} // namespace quillmap
