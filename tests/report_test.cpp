#include "report.h"
#include "testing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmap {
namespace {

using namespace std::string_literals;

TEST(LevelTable, FifteenRunsWithTheGamesLevelValues) {
    std::vector<int> values;
    for (std::size_t i = 0; i < levelTable.size(); ++i) {
        if (i == 0 || levelTable[i] != levelTable[i - 1]) {
            EXPECT_EQ(levelTable[i], i) << "a run starts at its own index";
            values.push_back(levelTable[i]);
        }
    }
    const std::vector<int> gameValues = {0, 8, 12, 18, 24, 26, 35, 42, 46, 55, 60, 63, 64, 65, 66};
    EXPECT_EQ(values, gameValues);
    EXPECT_EQ(std::vector<int>(levelValues.begin(), levelValues.end()), gameValues);
}

TEST(ReportText, MatchesTheReferenceReportByteForByte) {
    const std::string expected = readFile(QUILLMAP_TEST_DATA "/report-quill.txt");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(reportText("Quill"), expected);
}

TEST(ReportText, NameLineShowsTheNameAsTypedUpToAZeroByte) {
    const std::string upper = reportText("QUILL");
    const std::string lower = reportText("quill");
    EXPECT_NE(upper.find("\nName: QUILL\n\nLevel  1\n"), std::string::npos);
    EXPECT_NE(lower.find("\nName: quill\n\nLevel  1\n"), std::string::npos);
    EXPECT_EQ(upper.substr(upper.find("\n\nLevel")), lower.substr(lower.find("\n\nLevel")));

    const std::string cut = reportText("ab\0cd"s);
    EXPECT_NE(cut.find("\nName: ab\n\nLevel  1\n"), std::string::npos);
    const std::string whole = reportText("abcd");
    EXPECT_EQ(cut.substr(cut.find("\n\nLevel")), whole.substr(whole.find("\n\nLevel")));
}

TEST(ReportText, EmptyNameStillGivesFifteenLevels) {
    const std::string text = reportText("");
    EXPECT_NE(text.find("\nName: \n\nLevel  1\n--------\n[H][ ][ ][W]\n"), std::string::npos);
    EXPECT_NE(text.find("[ ][H][ ][ ]\n\n\nLevel  2\n"), std::string::npos);
    EXPECT_NE(text.find("\n\n\nLevel 15\n--------\n"), std::string::npos);
    EXPECT_EQ(text.find("Level 16"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 7), "]\n\neof\n");
}

} // namespace
} // namespace quillmap
