#pragma once
// The deliverable generator: makes a deliverable of any standard code as real ones are made, on one or
// several media: Shift_JIS management files with their DTD files (a one-line comment of ours under the
// right name), upper-case names on disc, photographs with real texture, PDF documents that open, CAD
// exchange files, a binder file. The same options and seed give the same bytes.

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace veritan::gen {

struct GenOptions {
    int code = 52;                // standard code 1 to 74 (a sub-folder standard makes its parent's)
    std::filesystem::path outDir; // the deliverable; with several media, one folder per medium in it
    int media = 1;                // number of media (folders MEDIA1, MEDIA2, ... when more than one)
    std::uint64_t seed = 1;
    int photos = 30;     // photograph records
    int documents = 4;   // records per document folder
    int subFolders = 2;  // ORGnnn folders of the other-documents and register folders
    int refDrawings = 1; // photographs with a reference drawing
    int borings = 2;
    int corePhotos = 2; // core photographs per boring
    int photoWidth = 1024;
    int photoHeight = 768;
    int jpegQuality = 85;
    // 0: every picture is made from its own seed. N > 0: N distinct pictures of each kind, written once per
    // medium, in sizes of 3/4, 1 and 5/4 of the one asked for; every further file of that kind is a hard link
    // to one of them (a copy where links fail). For deliverables of 100,000 photographs, which would
    // otherwise take hours and tens of gigabytes.
    int distinctPictures = 0;
    bool binder = true;         // write BINDER.XML (civil and electrical construction only)
    std::set<std::string> omit; // top-level folders left out (e.g. "BORING", "ICON")
};

struct GenFile {
    std::string path; // from the medium's root, '/'-separated, as written on disc
    int medium = 1;
};

struct GenResult {
    int code = 0;
    int mainCode = 0;                              // the standard of the deliverable's own index file
    std::string indexFile;                         // e.g. "INDEX_C.XML"
    std::vector<std::filesystem::path> mediaRoots; // one per medium
    std::vector<GenFile> files;                    // delivered files (not management files or DTDs)
    std::vector<std::string> managementFiles;      // on every medium, '/'-separated paths
};

// Makes the deliverable. Throws std::invalid_argument for a code without layout or bad options and
// std::runtime_error when a file cannot be written. outDir is created; existing files are overwritten.
GenResult generateDeliverable(const GenOptions& options);

// The name of medium n's folder inside outDir when there are several media.
std::string mediumFolderName(int medium);

} // namespace veritan::gen
