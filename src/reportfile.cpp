/*
 * Builds the whole report in memory, then hands it to replaceFile in one call and maps the outcome
 * to Written.
 */
#include "reportfile.h"

#include "platform.h"
#include "report.h"

namespace quillmap {

Written writeReport(const NameCodes& nameCodes, const char* nameCopy) {
    const ReportText text = reportText(nameCodes, nameCopy);
    switch (replaceFile(reportPath, text.bytes.data(), text.size)) {
    case Replaced::renamed:
    case Replaced::inPlace:
        return Written::done;
    case Replaced::refused:
        return Written::notOpened;
    // Breaks instead of returning, so that the final return also covers any value without a case.
    case Replaced::failed:
        break;
    }
    return Written::failed;
}

} // namespace quillmap
