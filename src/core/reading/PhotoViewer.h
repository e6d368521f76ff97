#pragma once
// The rules around the photo viewer, a program outside the main window: where it is looked for, which
// version a deliverable needs, and what the inspector is told when the photographs are not at hand.

#include "standards/Books.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace veritan {

// The viewer's file names, in the order they are preferred.
inline constexpr const char* kViewerFileNames[] = {"PvwView.EXE", "PvwXMLViewer.EXE"};
// Our own viewer, installed beside the executables.
inline constexpr const char* kOwnViewerName = "veritan-photoview";
// Window titles by which a running viewer is recognised.
inline constexpr const char* kViewerTitlePrefixes[] = {"綴影堂 XML ビューア", "ひなたアルバム XML ビューア",
                                                       "Veritan 写真ビューア"};

struct TViewerSearch {
    std::filesystem::path DataRoot;      // the deliverable now read
    std::filesystem::path LastInsFolder; // where the viewer's set-up last installed it (may be empty)
    std::filesystem::path ProgramFolder; // the folder of the executables
    std::filesystem::path InsFolder;     // where the viewer's set-up installed it (may be empty)
    // Whether a file lies on a fixed (local) drive; a copy on a network or removable drive is never
    // taken from the candidate folders. Empty: every drive counts as fixed.
    std::function<bool(const std::filesystem::path&)> OnFixedDrive;
};

// The viewer program: one of kViewerFileNames on the data root itself; else the newest (by modification
// time, to the second) of the first name found on a fixed drive in the data root, LastInsFolder, the
// program folder and InsFolder, then the same for the second name; else our own viewer in the program
// folder. Names are matched without regard to case. Empty when there is none.
std::filesystem::path LocateViewer(const TViewerSearch& search);

// The file name of the viewer when it is one of the viewer names (or our own), else empty.
std::string ViewerFileName(const std::filesystem::path& viewer);
bool IsOwnViewer(const std::filesystem::path& viewer);

// The version the deliverable needs: 4.7 when the first applied standard among 12, 13, 28, 29 and 32 is
// 12 or 13, else 6.
double RequiredViewerVersion(const TBooks& books);
// The leading decimal number of a version text ("4.7.0.0" gives 4.7); 0 when there is none.
double LeadingVersion(std::string_view text);
// At least the required version; versions closer than 0.01 count as equal.
bool VersionMeets(double version, double required);

// The explanation shown when the photo management file is not on the inserted medium, by the media on
// which one was seen while reading.
std::string MissingPhotoMessage(const std::vector<int>& photoMedia);

} // namespace veritan
