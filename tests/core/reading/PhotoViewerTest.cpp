// The photo viewer's rules: where it is found, which version a deliverable needs, and the message when
// the photographs are on another medium.

#include "reading/PhotoViewer.h"

#include "support/ReadingFixture.h"

#include <gtest/gtest.h>

#include <chrono>

namespace veritan {
namespace {

namespace fs = std::filesystem;

// Checks the photo viewer rules with table-driven cases and with a step-by-step setup. The cases
// cover the message shown when PHOTO.XML is missing, built from the media numbers that hold
// photographs, and the viewer version a set of books needs, together with version parsing and
// comparison. They also cover the order LocateViewer searches four temporary folders in. The
// locate test adds files one at a time, so each expectation depends on every file created above
// it. The OnFixedDrive hook is replaced partway through to exclude one copy.
TEST(PhotoViewerTest, MissingPhotoMessageNamesTheMediaThatHoldPhotographs) {
    struct Case {
        std::vector<int> media;
        const char* expected;
    };
    // An empty list gives the short message and one medium is named alone. Several media are
    // joined with ", " before one いずれかの phrase, as in "1, 3枚目".
    const Case cases[] = {
        {{}, "PHOTO.XMLがありません。"},
        {{2}, "現在のメディアに 'PHOTO.XML' がありません。\r\n\r\n2枚目のメディアを挿入し更新を行ってください。"},
        {{1, 3},
         "現在のメディアに 'PHOTO.XML' がありません。\r\n\r\n1, 3枚目のいずれかのメディアを挿入し更新を行ってください。"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MissingPhotoMessage(c.media), c.expected);
}

TEST(PhotoViewerTest, RequiredVersionFollowsTheFirstDecidingStandard) {
    struct Case {
        std::vector<int> kinds;
        double required;
    };
    // Each case lists book Kind values in order. 13 decides nothing, because {43, 13} gives 4.7
    // while {28, 13} gives 6.0, and no books at all gives 6.0.
    const Case cases[] = {{{43, 13}, 4.7}, {{28, 13}, 6.0}, {{12}, 4.7}, {{52}, 6.0}, {{}, 6.0}};
    for (const Case& c : cases) {
        TBooks books;
        for (int kind : c.kinds)
            books.Add().Kind = static_cast<std::uint8_t>(kind);
        // The streamed size tells the failing cases apart in the output.
        EXPECT_DOUBLE_EQ(RequiredViewerVersion(books), c.required) << c.kinds.size();
    }
    EXPECT_DOUBLE_EQ(LeadingVersion("4.7.0.0"), 4.7);
    EXPECT_DOUBLE_EQ(LeadingVersion("ver 6"), 0.0);
    // 4.695 is accepted for 4.7 but 4.6 is not, so the check is not a plain greater-or-equal.
    EXPECT_TRUE(VersionMeets(4.695, 4.7));
    EXPECT_FALSE(VersionMeets(4.6, 4.7));
}

TEST(PhotoViewerTest, LocateTakesTheDeliverableFirstThenTheNewestInstalledCopyThenOurs) {
    readtest::TempFolder temp;
    const fs::path root = temp.folder("disc");
    const fs::path last = temp.folder("last");
    const fs::path program = temp.folder("program");
    const fs::path ins = temp.folder("ins");
    TViewerSearch search{root, last, program, ins, {}};

    // No viewer file exists yet in any of the four folders, so the result is an empty path.
    EXPECT_TRUE(LocateViewer(search).empty());
    temp.file("program/veritan-photoview", "#!/bin/sh");
    EXPECT_EQ(LocateViewer(search), program / "veritan-photoview");

    const fs::path older = temp.file("last/PvwXMLViewer.exe", "old");
    const fs::path newer = temp.file("ins/PvwXMLViewer.EXE", "new");
    // Backdating the copy in last by two hours makes the ins copy the newer one. That copy wins
    // over both the older copy and the program-folder script.
    fs::last_write_time(older, fs::file_time_type::clock::now() - std::chrono::hours(2));
    EXPECT_EQ(LocateViewer(search), newer) << "the newer installed copy";

    // A copy on a drive that is not fixed is never taken from the installation folders.
    search.OnFixedDrive = [&](const fs::path& p) { return p != newer; };
    // With the newer copy excluded, the older installed copy is still taken ahead of the program
    // folder's viewer.
    EXPECT_EQ(LocateViewer(search), older);

    // PvwView.EXE wins over the PvwXMLViewer copies whatever their times.
    const fs::path first = temp.file("last/PvwView.EXE", "preferred name");
    EXPECT_EQ(LocateViewer(search), first) << "PvwView.EXE before PvwXMLViewer.EXE";
    // The lowercase name on the deliverable is still recognised and overrides every installed
    // copy.
    const fs::path onDisc = temp.file("disc/pvwxmlviewer.exe", "on the deliverable");
    EXPECT_EQ(LocateViewer(search), onDisc) << "the deliverable's own viewer, whatever its drive";

    // Recognised viewer names come back as the bare file name in their own case, and any other
    // file gives an empty string.
    EXPECT_EQ(ViewerFileName(onDisc), "pvwxmlviewer.exe");
    EXPECT_EQ(ViewerFileName(program / "veritan-photoview"), "veritan-photoview");
    EXPECT_EQ(ViewerFileName(root / "other.exe"), "");
}

} // namespace
} // namespace veritan
