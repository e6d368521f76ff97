#pragma once
// A program data folder with one ordering organisation and its standards (written at run time in
// Shift_JIS, as shipped data is), deliverable discs, and a clean process state for each GUI test.

#include "TestSupport.h"
#include "support/ReadingFixture.h"

#include <QString>

#include <filesystem>
#include <string>
#include <vector>

namespace veritan::test {

class AppFixture {
public:
    AppFixture();
    ~AppFixture();

    // Writes medium `number` of `count` of the deliverable below name and returns its folder: the top
    // management file with its DTD, MEET with two meeting records (one original present), PHOTO with
    // three photographs (the ones listed in photos present), and OTHRS with one sub-folder.
    std::filesystem::path writeDisc(const std::string& name, int number, int count,
                                    const std::vector<std::string>& photos = {"P1.JPG", "P2.JPG", "P3.JPG"});
    // Makes the organisation list a second standard (code 54) for the same DTD, so the standard page is
    // not skipped.
    void addSecondCandidate();

    QString qpath(const std::filesystem::path& p) const { return QString::fromStdString(p.string()); }

    readtest::TempFolder temp;
    std::filesystem::path programFolder; // the executable's folder; its "Veritan" holds OwnerDat
    std::filesystem::path ownerFolder;   // OwnerDat/Zarad
    MemorySettings settings;
    MessageRecorder messages;
    ModalDriver driver;
};

// Clears the observer, the inspection data, the system settings and the XML documents.
void resetProcessState();

} // namespace veritan::test
