#pragma once
// What is known about the deliverable being read: where it lies, whose it is, which standards it follows.

#include "standards/Books.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace veritan {

class PathResolver;

// One medium as the reader read it. The listing is the one the reader made while it looked for the
// medium's files; it is kept so that what looks at the whole medium afterwards (the deliverable check)
// need not list it again.
struct TMediumRead {
    std::string Root; // data root, with trailing delimiter
    int Number = 0;   // the medium number its index file gives; -1 when it gives none
    std::shared_ptr<const PathResolver> Listing;
};

struct TDataInfo {
    std::string DataPath;        // root folder of the deliverable, with trailing delimiter
    std::uint8_t OwnerType = 0;  // ordering-organisation type
    TBooks Books;                // applied standards, in order of first application
    std::string OwnerName;       // ordering-organisation name
    std::vector<int> PhotoMedia; // media on which a photograph management file was found
    bool Merged = false;         // read from a merged work folder
    std::vector<TMediumRead> Media; // every medium read, in reading order (a medium read again repeats)

    // Appends the medium number unless it is already listed.
    void AddPhotoMedium(int number);
};

} // namespace veritan
