#pragma once
// What is known about the deliverable being read: where it lies, whose it is, which standards it follows.

#include "standards/Books.h"

#include <cstdint>
#include <string>
#include <vector>

namespace veritan {

struct TDataInfo {
    std::string DataPath;        // root folder of the deliverable, with trailing delimiter
    std::uint8_t OwnerType = 0;  // ordering-organisation type
    TBooks Books;                // applied standards, in order of first application
    std::string OwnerName;       // ordering-organisation name
    std::vector<int> PhotoMedia; // media on which a photograph management file was found
    bool Merged = false;         // read from a merged work folder

    // Appends the medium number unless it is already listed.
    void AddPhotoMedium(int number);
};

} // namespace veritan
