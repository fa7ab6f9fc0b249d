#include "report.h"
#include "testing.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmap {
namespace {

using namespace std::string_literals;

std::string reportOf(const std::string& typed) {
    Name name{};
    typed.copy(name.data(), 8);
    const ReportText text = reportText(name2Codes(name), name.data());
    return {text.bytes.data(), text.size};
}

std::string reference(const char* name) {
    return readFile((std::string(QUILLMAP_TEST_DATA "/report-") + name + ".txt").c_str());
}

TEST(ReportText, MatchesTheReferenceReportsByteForByte) {
    const struct {
        std::string name;
        const char* reference;
    } cases[] = {
        {"", "empty"},      {"Quill", "quill"},          {"Belmonts", "belmonts"},
        {"a19Z", "digits"}, {"\xe9t\xe9", "high-bytes"}, {"ab\0cd"s, "zero-byte"},
    };
    for (const auto& c : cases) {
        const std::string expected = reference(c.reference);
        ASSERT_FALSE(expected.empty()) << "no reference report " << c.reference;
        EXPECT_EQ(reportOf(c.name), expected) << c.reference;
    }
}

TEST(ReportText, NameLineShowsTheNameAsTypedAndOnlyItsCodesCount) {
    const std::string upper = reportOf("QUILL");
    const std::string typed = reportOf("quill");
    EXPECT_NE(upper.find("\nName: QUILL\n\nLevel  1\n"), std::string::npos);
    EXPECT_NE(typed.find("\nName: quill\n\nLevel  1\n"), std::string::npos);
    const std::string quill = reference("quill");
    EXPECT_EQ(upper.substr(upper.find("\n\nLevel")), quill.substr(quill.find("\n\nLevel")));
    EXPECT_EQ(typed.substr(typed.find("\n\nLevel")), quill.substr(quill.find("\n\nLevel")));
}

} // namespace
} // namespace quillmap
