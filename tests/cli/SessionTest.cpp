// Choices the command line makes in the window's place.

#include "Session.h"

#include "inspection/InspectData.h"

#include <gtest/gtest.h>

#include <vector>

namespace veritan {
namespace {

// Kinds 52 and 53 are loaded as books already applied; each case then checks which candidate is
// chosen.
TEST(SubFolderStandard, TheLastCandidateAlreadyAppliedWinsAsInTheWindow) {
    TDataInfo& info = InspectData().DataInfo();
    info.Books.Clear();
    for (std::uint8_t kind : {52, 53})
        info.Books.Add().Kind = kind;
    const struct {
        std::vector<std::uint8_t> candidates;
        std::uint8_t expected;
    } cases[] = {
        {{52, 53}, 53},
        {{53, 52}, 52},
        {{60, 53, 61}, 53},
        {{60, 61}, 60}, // none applied: the first, without asking
    };
    for (const auto& c : cases) {
        TBooks candidates;
        for (std::uint8_t kind : c.candidates)
            candidates.Add().Kind = kind;
        EXPECT_EQ(cli::chooseSubFolderStandard(candidates).Kind, c.expected)
            << ::testing::PrintToString(c.candidates);
    }
    // The inspection data is shared state, so it is discarded so later tests do not see these
    // books.
    DiscardInspectData();
}

} // namespace
} // namespace veritan
