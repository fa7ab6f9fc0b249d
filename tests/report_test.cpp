/*
 * Compares the report built for a name with reference reports read from the test data folder, byte
 * for byte. Each name goes through name2Codes into reportText, which gets both the codes and the
 * typed bytes. The span checks find their expected text by searching the reference, not the report
 * under test, so a wrong span cannot confirm itself.
 */
#include "report.h"
#include "testing.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmap {
namespace {

using namespace std::string_literals;

// Copies at most 8 bytes into a zeroed Name, so a shorter name stays zero-padded and a longer one
// is cut.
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
        // A std::string, not a char pointer, so that the zero-byte case keeps all five bytes.
        std::string name;
        const char* reference;
    } cases[] = {
        {"", "empty"},      {"Quill", "quill"},          {"Belmonts", "belmonts"},
        {"a19Z", "digits"}, {"\xe9t\xe9", "high-bytes"}, {"ab\0cd"s, "zero-byte"},
    };
    for (const auto& c : cases) {
        const std::string expected = reference(c.reference);
        // readFile gives "" for a missing file, so this stops before a misleading mismatch.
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
    // Cutting at the first "\n\nLevel" drops the name line, the one part where letter case may
    // show.
    EXPECT_EQ(upper.substr(upper.find("\n\nLevel")), quill.substr(quill.find("\n\nLevel")));
    EXPECT_EQ(typed.substr(typed.find("\n\nLevel")), quill.substr(quill.find("\n\nLevel")));
}

TEST(ReportText, TheNameLineAndEachLevelsHeadingAndRowsAreWhereTheirSpansSay) {
    // Read off the reference report: the "Name:" line, then per level the
    // heading line, the rule under it, then four rows of four cells.
    for (const char* typed : {"", "Belmonts"}) {
        Name name{};
        std::string(typed).copy(name.data(), 8);
        const ReportText text = reportText(name2Codes(name), name.data());
        const std::string expected = reference(*typed == '\0' ? "empty" : "belmonts");
        // A span ends on the line feed that closes its last line, so the returned text lacks it.
        const auto at = [&text](TextSpan span) {
            EXPECT_LE(span.end, text.size);
            EXPECT_EQ(text.bytes[span.end], '\n');
            return std::string(text.bytes.data() + span.begin, span.end - span.begin);
        };
        const std::size_t nameAt = expected.find("\nName: ");
        ASSERT_NE(nameAt, std::string::npos);
        EXPECT_EQ(at(text.nameLine),
                  expected.substr(nameAt + 1, expected.find('\n', nameAt + 1) - nameAt - 1))
            << typed;
        for (std::size_t n = 0; n < levelValues.size(); ++n) {
            const std::string heading = (n < 9 ? "Level  " : "Level ") + std::to_string(n + 1);
            const std::size_t found = expected.find("\n\n" + heading + "\n--------\n");
            ASSERT_NE(found, std::string::npos) << heading;
            EXPECT_EQ(at(text.headings[n]), heading) << typed;
            // Skips two line feeds, the heading, and 10 bytes for the rule and its line feeds:
            // with "Level  1", 2 + 8 + 10 = 20. Four rows of 13 bytes, less the last line feed,
            // make 51.
            EXPECT_EQ(at(text.rows[n]),
                      expected.substr(found + 2 + heading.size() + 10, 4 * 13 - 1))
                << typed << " " << heading;
        }
    }
}

} // namespace
} // namespace quillmap
