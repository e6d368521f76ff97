#pragma once
// Turns a deliverable on one or more media into the entity tree: builds the folder skeleton of the
// delivery standard, lets the standard manager give every folder its property, walks the folders
// handing each to the reader its property names, asks its owner for every further medium, and
// records after each medium which files were found on it. Progress and questions go through the
// optional callbacks; an unassigned callback is skipped.

#include "model/EntityTree.h"
#include "standards/Books.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace veritan {

class PathResolver;
class TInfoManager;
struct TDataInfo;
class TXMLContainer;

class TDeliveredDataReader {
public:
    // The management-information structures go to info, the applied standards and organisation name to
    // dataInfo, and the loaded management files to container (which must outlive the tree).
    TDeliveredDataReader(TInfoManager& info, TDataInfo& dataInfo, TXMLContainer& container);

    // The number of progress steps of the whole read.
    std::function<void(int steps)> OnSetMax;
    // The display name of the folder about to be read.
    std::function<void(const std::string& displayName)> OnFolder;
    // The progress total after a folder was read.
    std::function<void(int total)> OnProgress;
    // Asks for another medium; the data root may be changed; false stops the read. Without it the read
    // ends after the first medium.
    std::function<bool(int mediumNumber, std::string& dataRoot)> OnNextMedium;
    // A medium on which the photograph management file exists.
    std::function<void(int mediumNumber)> OnPhotoXMLFound;
    // Chooses among several standards that fit one folder.
    std::function<TBook(const TBooks& candidates)> OnSelectStandard;
    // Set (from any thread) to stop: the read ends with EOperationCancelled before the next folder or
    // medium. What was built so far stays in the tree for the caller to discard.
    const std::atomic<bool>* Cancel = nullptr;

    // Full read of a possibly multi-medium deliverable. Errors at the root (an index file that cannot be
    // parsed, the construction folder's reader failing, missing standard data) propagate; what was
    // built so far stays.
    void Read(TConstructionFolder& construction, std::string dataRoot, std::uint8_t kind,
              std::string ownerFolder);
    // Reads one medium into an existing tree (also used alone to refresh from another medium).
    void ReadMedium(TConstructionFolder& construction, std::string dataRoot, std::uint8_t kind,
                    std::string ownerFolder);

    // Progress steps reported so far.
    int ProgressTotal() const { return m_progress; }

private:
    void readSubFolders(TConstructionFolder& construction, const PathResolver& root, std::uint8_t kind,
                        const std::string& ownerFolder);
    void reportProgress(const TEdlFolder& folder, bool readSomething);
    void stopWhenCancelled() const;
    void stampFiles(TConstructionFolder& construction, const PathResolver& root);

    TInfoManager& m_info;
    TDataInfo& m_dataInfo;
    TXMLContainer& m_container;
    int m_progress = 0;
    bool m_firstRead = false;
};

// The first file of the data root matching "INDEX*.XML" without regard to case, in the resolver's
// (name) order; nullopt when there is none.
std::optional<std::filesystem::path> FirstIndexFile(const PathResolver& root);

// The data root or owner folder with a trailing delimiter.
std::string withTrailingSeparator(std::string folder);

} // namespace veritan
