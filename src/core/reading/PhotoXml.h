#pragma once
// Finishing the photograph management file of a merged copy: every photograph was delivered on the
// one medium the copy now is, so its medium number becomes 1.

#include "reading/ManagementFile.h"

#include <filesystem>
#include <vector>

namespace veritan {

// A photograph management file with the layout it was written in:
//   0: no top-level node "photodata" (treated as 1),
//   1: "photodata" present, root without attributes: "メディア番号" directly in "写真情報",
//   2: "photodata" present, root with attributes: "メディア番号" in "写真情報"/"写真ファイル情報".
// A document type declaration named "photodata" counts as such a node, as does the root element.
class TPhotoXMLDocument : public TManagementDocument {
public:
    // Loads the file and determines its format kind.
    void Load(const std::filesystem::path& path) override;

    int FormatKind() const { return m_formatKind; }
    // Number of child nodes of the root.
    int RecordCount() const { return static_cast<int>(m_records.size()); }
    // Index of the first root child named "写真情報"; -1 when there is none.
    int FirstPhotoRecord() const;
    // The i-th root child is named "写真情報" (false for an index out of range).
    bool IsPhotoRecord(int i) const;
    // Sets the medium number of the i-th root child to number when it holds one above 0; a missing,
    // empty, zero or non-numeric medium number stays as it is.
    void SetMediumNumber(int i, int number);

private:
    int m_formatKind = 0;
    std::vector<pugi::xml_node> m_records; // the root's children, for access by index
};

// Sets every medium number of Destination/PHOTO/PHOTO.XML (names matched without regard to case) to 1
// and writes the file back with WriteManagementFile. Does nothing when there is no such file or it
// holds no "写真情報" record. Parse and write errors propagate.
void FinishPhotoXML(const std::filesystem::path& destination);

} // namespace veritan
