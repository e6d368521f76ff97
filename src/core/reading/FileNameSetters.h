#pragma once
// File-name setters: after a folder's entities exist, the setter that the folder's StructureType
// selects gives each file entity the full path of its physical file on the current medium, following
// the layout the delivery standard prescribes for that kind of folder. A file that already has a path
// keeps it; a composed path is assigned only when a file exists there (a name from a management file
// that would leave the data root never resolves). Setters run on every medium, so files on later
// media get their paths when their medium is read.

#include "model/EntityTree.h"

#include <cstdint>
#include <memory>
#include <string>

namespace veritan {

class PathResolver;

class TCustomFileNameSetter {
public:
    virtual ~TCustomFileNameSetter() = default;
    virtual void SetFileNames(const PathResolver& root, TEdlFolder& folder) const = 0;

protected:
    // Gives the file the path root + treePath when it has none yet and a file exists there.
    static void assignPath(const PathResolver& root, TEdlFile& file, const std::string& treePath);
};

// 1: files of documents in the folder (and recursively in its sub-folders and binders), and files that
// the management file names for a folder itself, in that folder.
class TFileNameSetter : public TCustomFileNameSetter {
public:
    void SetFileNames(const PathResolver& root, TEdlFolder& folder) const override;
};

// The setters that walk the files of each child (a document or a sub-folder) of the folder.
class TChildFilesSetter : public TCustomFileNameSetter {
public:
    void SetFileNames(const PathResolver& root, TEdlFolder& folder) const override;

protected:
    // The tree path of one file of a child of the folder; empty for none.
    virtual std::string PathOf(const TEdlFolder& folder, const TCustomEntity& child,
                               const TEdlFile& file) const = 0;
};

// 2: originals in "ORG\".
class TOrgFileNameSetter : public TChildFilesSetter {
protected:
    std::string PathOf(const TEdlFolder& folder, const TCustomEntity& child,
                       const TEdlFile& file) const override;
};

// 3, 9, 10: originals (files made from the setter's original-file element) in "ORG\", others beside.
class TCustomReportFileNameSetter : public TChildFilesSetter {
protected:
    virtual const char* OriginalElement() const = 0;
    std::string PathOf(const TEdlFolder& folder, const TCustomEntity& child,
                       const TEdlFile& file) const override;
};

class TReportFileNameSetter : public TCustomReportFileNameSetter {
protected:
    const char* OriginalElement() const override { return "報告書オリジナルファイル情報"; }
};

class TEzDocFileNameSetter : public TCustomReportFileNameSetter {
protected:
    const char* OriginalElement() const override { return "資料オリジナルファイル情報"; }
};

class TEzDrawFileNameSetter : public TCustomReportFileNameSetter {
protected:
    const char* OriginalElement() const override { return "図面オリジナルファイル情報"; }
};

// 4: survey results in their category and sub-category folders.
class TSurvFileNameSetter : public TChildFilesSetter {
protected:
    std::string PathOf(const TEdlFolder& folder, const TCustomEntity& child,
                       const TEdlFile& file) const override;
};

// 6: core photographs in "BORING\PIC\".
class TCorePicFileNameSetter : public TChildFilesSetter {
protected:
    std::string PathOf(const TEdlFolder& folder, const TCustomEntity& child,
                       const TEdlFile& file) const override;
};

// 8: photographs in "PIC\".
class TPhotoFileNameSetter : public TChildFilesSetter {
protected:
    std::string PathOf(const TEdlFolder& folder, const TCustomEntity& child,
                       const TEdlFile& file) const override;
};

// 5: boring data in "DATA\", "LOG\" or "DRA\" beside the boring management file, by the file's node.
class TBoringFileNameSetter : public TCustomFileNameSetter {
public:
    void SetFileNames(const PathResolver& root, TEdlFolder& folder) const override;
};

// 7: soil-test files by the file's node.
class TGRNTESTFileNameSetter : public TCustomFileNameSetter {
public:
    void SetFileNames(const PathResolver& root, TEdlFolder& folder) const override;
};

// The setter of a StructureType (only its low seven bits count); null outside 1 to 10.
std::unique_ptr<TCustomFileNameSetter> CreateFileNameSetter(std::uint8_t structureType);

// Runs the folder's setter, when its StructureType has one.
void SetFileNamesOf(const PathResolver& root, TEdlFolder& folder);

} // namespace veritan
