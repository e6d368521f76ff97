#pragma once
// The built-in check of a deliverable that has been read: every finding of every rule, each tied to the
// entity it concerns (or to a file on the medium that no entity stands for). The rules and their levels
// come from the check data of the applied standards (CheckRules.h); the tree, the management files and
// the management-information structures are the ones the reading sequence produced.

#include "check/CheckRules.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace veritan {

class TCustomEntity;
class TInspectData;

struct TCheckFinding {
    std::string Rule;
    TCheckLevel Level = TCheckLevel::Error;
    const TCustomEntity* Entity = nullptr; // the entity concerned; null for a file no entity stands for
    std::string File;                      // path on the medium, '/' between names; empty when none
    std::string Element;                   // management-information element; empty when none
    std::string Message;                   // Japanese, one line
};

struct TCheckOptions {
    // Decode every photograph and compare its Exif date; the costly part, spread over the cores.
    bool Pictures = true;
    unsigned Threads = 0; // workers for the file checks; 0: one per core
    // Called on the calling thread: files checked so far of all to check.
    std::function<void(int done, int total)> OnProgress;
    const std::atomic<bool>* Cancel = nullptr; // set to stop early; the result is then marked
    // The media given are not all the deliverable's media (the others are not at hand): their numbers
    // are not held to their places among the media given, nor their count to the media total.
    bool MediaIncomplete = false;
};

struct TCheckResult {
    std::uint8_t Code = 0; // the deliverable's own standard
    std::vector<TCheckFinding> Findings;
    int Errors = 0, Warnings = 0, Infos = 0;
    bool Cancelled = false;
};

// Checks the deliverable read into data. mediaRoots are the media read (first first); files on them
// are looked at for the file rules. The tree must not change while this runs (the window keeps reading
// disabled meanwhile); nothing of it is modified. Findings are ordered by rule, then by tree order.
TCheckResult CheckDeliverable(const TInspectData& data, const std::vector<std::filesystem::path>& mediaRoots,
                              const TCheckOptions& options = {});

// The media of the deliverable read into data that the check can look at now: the data root of every
// medium read, once, in the order of the medium numbers, where the disc there is still the medium last
// read from it (reading one disc after another in one drive leaves only the last one in it). The numbers
// of the media read that are not at hand go to Missing, in ascending order.
struct TCheckMedia {
    std::vector<std::filesystem::path> Roots;
    std::vector<int> Missing;
};
TCheckMedia MediaToCheck(const TInspectData& data);

// The Exif date (DateTimeOriginal, else DateTime) of a JPEG file as "CCYY-MM-DD"; empty when none.
std::string ReadExifDate(const std::filesystem::path& path);

// Whether a text is a date "CCYY-MM-DD" that exists.
bool IsValidCheckDate(std::string_view text);

} // namespace veritan
