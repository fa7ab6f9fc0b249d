#include "reportfile.h"

#include "platform.h"
#include "report.h"

#include <cstdio>

namespace quillmap {

Written writeReport(const NameCodes& nameCodes, const char* nameCopy) {
    Replacement out = beginReplace(reportPath);
    if (out.file == nullptr)
        return Written::notOpened;
    // A write that fails (a full disk) shows in the write's count or, once
    // the buffer goes out, in the flush. The flush is checked on its own, as
    // not every C runtime reports it from the close (Wine's does not).
    const ReportText text = reportText(nameCodes, nameCopy);
    if (std::fwrite(text.bytes.data(), 1, text.size, out.file) != text.size ||
        std::fflush(out.file) != 0 || std::ferror(out.file) != 0) {
        abandonReplace(out);
        return Written::failed;
    }
    return finishReplace(out, reportPath) ? Written::done : Written::failed;
}

} // namespace quillmap
