#pragma once
// What the check needs to know of a PDF: whether it opens, and whether it is encrypted and with which
// permissions. The PDF library stays inside this unit, as its headers do not build as C++20 with every
// compiler.

#include <filesystem>

namespace veritan {

struct TPdfInspection {
    bool Opens = false;         // read as a PDF (an encrypted file that opens without a password too)
    bool NeedsPassword = false; // refused for want of a password
    bool Encrypted = false;
    bool PrintAllowed = true; // in high resolution
    bool CopyAllowed = true;
    bool ModifyAllowed = true;
};

// Reads the file; never throws (a file that cannot be read is one that does not open).
TPdfInspection InspectPdf(const std::filesystem::path& file);

} // namespace veritan
