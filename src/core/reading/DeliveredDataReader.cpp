/*
 * Reads a delivered construction data set, medium by medium, into an already built construction
 * folder tree. Read builds the folders from the folder-structure file, takes the media count from
 * the first INDEX*.XML at the data root, and reads media until every number has been seen, asking
 * the caller through OnNextMedium for each further one. ReadMedium applies a standard and runs the
 * construction folder's reader. It then walks the sub-folders with their own standards and
 * readers, marks which files exist, and records the medium in the data info. m_firstRead is true
 * only while Read runs, and it limits folder notices and progress to folders that are not yet read
 * or that yielded something; the callbacks and Cancel are optional.
 */
#include "reading/DeliveredDataReader.h"

#include "base/Errors.h"
#include "base/FileUtil.h"
#include "base/PathResolver.h"
#include "base/ProgramFolders.h"
#include "base/Xml.h"
#include "reading/DataReaders.h"
#include "reading/FoldersFactory.h"
#include "reading/XmlContainer.h"
#include "standards/DataFiles.h"
#include "standards/OwnerData.h"
#include "standards/STDManager.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace veritan {

// Adds '/' unless the text is empty or already ends in either separator, so "D:\data" becomes
// "D:\data/", while "" and "D:\data\" stay as they are.
std::string withTrailingSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    return folder;
}

namespace {

// Standard managers get a maker that returns a fresh, empty folder factory on each call.
TFoldersFactoryMaker factoryMaker() {
    return [] { return std::make_unique<TFoldersFactory>(); };
}

} // namespace

// Only entries directly at the data root count, and the first matching file in listing order wins;
// nullopt when no INDEX*.XML file is there.
std::optional<std::filesystem::path> FirstIndexFile(const PathResolver& root) {
    for (const auto& entry : root.entries(""))
        if (!entry.isFolder && wildcardMatch("INDEX*.XML", entry.name))
            return root.resolve(entry.name);
    return std::nullopt;
}

TDeliveredDataReader::TDeliveredDataReader(TInfoManager& info, TDataInfo& dataInfo, TXMLContainer& container)
    : m_info(info), m_dataInfo(dataInfo), m_container(container) {}

void TDeliveredDataReader::Read(TConstructionFolder& construction, std::string dataRoot, std::uint8_t kind,
                                std::string ownerFolder) {
    m_firstRead = true;
    dataRoot = withTrailingSeparator(std::move(dataRoot));
    ownerFolder = withTrailingSeparator(std::move(ownerFolder));

    TFoldersFactory factory;
    factory.LoadFromFile(locateDataFile(ownerFolder, kFolderStructureFileName));
    factory.Build(construction, kind);
    if (OnSetMax)
        OnSetMax(construction.ProgressCount());

    // Without an index file, count stays 0, pending stays empty and no medium is read; a count of
    // -1 from the index is taken as a single medium.
    int count = 0;
    if (const auto index = FirstIndexFile(PathResolver(dataRoot))) {
        const auto file = loadXmlFile(*index);
        count = MediaCountOf(file->documentElement());
        if (count == -1)
            count = 1;
    }

    std::vector<int> pending;
    for (int n = 1; n <= count; ++n)
        pending.push_back(n);
    // The first round reads the given data root without asking; each later round stops the loop
    // unless OnNextMedium is set and returns true for the lowest pending number.
    for (bool firstRound = true; !pending.empty(); firstRound = false) {
        if (!firstRound && (!OnNextMedium || !OnNextMedium(pending.front(), dataRoot)))
            break;
        stopWhenCancelled();
        // The root is normalised again before each medium is read.
        dataRoot = withTrailingSeparator(std::move(dataRoot));
        ReadMedium(construction, dataRoot, kind, ownerFolder);
        // Only the medium number found in the construction node is struck off, so a repeated or
        // unknown medium leaves pending unchanged and the next round asks again. For example, with
        // count 3 and medium 1 read, pending is {2,3}; if medium 3 is read next, pending becomes
        // {2}.
        const auto read = std::find(pending.begin(), pending.end(), MediaNumberOf(construction.Node));
        if (read != pending.end())
            pending.erase(read);
    }
    m_firstRead = false;
}

void TDeliveredDataReader::stopWhenCancelled() const {
    // Throwing unwinds the whole read, including the medium loop in Read.
    if (Cancel && Cancel->load(std::memory_order_relaxed))
        throw EOperationCancelled();
}

void TDeliveredDataReader::reportProgress(const TEdlFolder& folder, bool readSomething) {
    // Progress grows by the folder's IncProgress; during the first Read this happens only when the
    // reader read something, afterwards always.
    if (OnProgress && (readSomething || !m_firstRead)) {
        m_progress += folder.IncProgress;
        OnProgress(m_progress);
    }
}

void TDeliveredDataReader::ReadMedium(TConstructionFolder& construction, std::string dataRoot,
                                      std::uint8_t kind, std::string ownerFolder) {
    dataRoot = withTrailingSeparator(std::move(dataRoot));
    ownerFolder = withTrailingSeparator(std::move(ownerFolder));
    stopWhenCancelled();
    // The listing is shared because it is stored with the medium in m_dataInfo.Media after the
    // walk.
    auto listing = std::make_shared<PathResolver>(dataRoot);
    const PathResolver& root = *listing;

    std::unique_ptr<TSTDManager> manager;
    // Kind 0 applies no standard at the construction level.
    if (kind != 0) {
        manager = std::make_unique<TSTDManager>(construction, m_info, m_dataInfo, factoryMaker());
        manager->ApplyStandard(kind, ownerFolder);
    }
    if (OnFolder && (!construction.IsRead || !m_firstRead))
        OnFolder(construction.GetDisplayName());

    std::unique_ptr<TCustomDataReader> reader =
        CreateDataReader(construction.Property.ReaderType, m_container);
    const bool readSomething = reader->Read(root, construction);
    // The fallback reader builds the whole disc tree as folders, so the progress maximum is taken
    // again after it has run.
    if (dynamic_cast<TEtcDataReader*>(reader.get()) && OnSetMax)
        OnSetMax(construction.ProgressCount());
    reportProgress(construction, readSomething);

    readSubFolders(construction, root, kind, ownerFolder);
    // The construction-level manager is released once the sub-folders are read, before the files
    // are stamped.
    manager.reset();
    stopWhenCancelled();

    stampFiles(construction, root);
    m_dataInfo.Media.push_back({dataRoot, MediaNumberOf(construction.Node), std::move(listing)});

    // The PHOTO.XML callback fires only when a PHOTO folder exists in the tree and its file is on
    // this medium.
    if (TEdlFolder* photo = construction.FindFolder("PHOTO");
        photo && OnPhotoXMLFound && root.fileExists(photo->GetPath() + "PHOTO.XML"))
        OnPhotoXMLFound(MediaNumberOf(construction.Node));
}

void TDeliveredDataReader::readSubFolders(TConstructionFolder& construction, const PathResolver& root,
                                          std::uint8_t kind, const std::string& ownerFolder) {
    // One navigator for the whole medium: OwnerData.xml does not change while it is read.
    std::optional<TDTDNavigator> navigator;
    // Owner data is loaded on first use only. A folder that cannot be resolved on disc gets 0;
    // with several candidate standards the caller chooses through OnSelectStandard, otherwise the
    // first candidate wins, or 0 when there is none.
    auto standardOf = [&](const TEdlFolder& folder) -> std::uint8_t {
        if (!navigator) {
            navigator.emplace();
            navigator->LoadOwnerData(locateDataFile(ownerFolder, kOwnerDataFileName));
        }
        const auto native = root.resolve(folder.GetPath());
        if (!native)
            return 0;
        navigator->FindStandards(native->string(), kind);
        const TBooks& candidates = navigator->Books();
        if (candidates.Count() > 1 && OnSelectStandard)
            return OnSelectStandard(candidates).Kind;
        return candidates.empty() ? 0 : candidates.Items(0).Kind;
    };

    // Depth first, parent before children, children in order; the children list of a folder is looked
    // at after its own reader ran, so folders a reader created are visited too. One standard manager
    // serves each level.
    struct Level {
        TEdlFolder* folder;
        size_t next;
        std::unique_ptr<TSTDManager> manager;
    };
    std::vector<Level> levels;
    levels.push_back(Level{&construction, 0, nullptr});
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next >= level.folder->Children.Count()) {
            levels.pop_back();
            continue;
        }
        // The index advances before the child is handled, and entries that are not folders are
        // skipped.
        TEdlFolder* child = asFolder(level.folder->Children[level.next++]);
        if (!child)
            continue;
        stopWhenCancelled();

        if (OnFolder && (!child->IsRead || !m_firstRead))
            OnFolder(child->GetDisplayName());
        const std::uint8_t code = standardOf(*child);
        if (code != 0) {
            // The manager is created lazily and shared by the siblings of one level; it is
            // destroyed when the level is popped.
            if (!level.manager)
                level.manager =
                    std::make_unique<TSTDManager>(construction, m_info, m_dataInfo, factoryMaker());
            level.manager->ApplyStandard(code, ownerFolder);
        }
        // Only the low seven bits name a reader; a sub-folder whose code is 0 there has none of its own.
        if ((child->Property.ReaderType & 0x7F) != 0) {
            bool readSomething = false;
            try {
                readSomething = CreateDataReader(child->Property.ReaderType, m_container)->Read(root, *child);
            } catch (...) {
                // A sub-folder that cannot be read stays as it is; the others are read normally.
                readSomething = false;
            }
            reportProgress(*child, readSomething);
        }
        // A level is pushed only for a child that has children, after its reader has run.
        if (!child->Children.empty())
            levels.push_back(Level{child, 0, nullptr});
    }
}

// Walks every entity node below the construction with an explicit stack and sets Found on each
// file. IconIndex and MediaNo are filled only while they are -1, so a file found on an earlier
// medium keeps that medium's number.
void TDeliveredDataReader::stampFiles(TConstructionFolder& construction, const PathResolver& root) {
    const int medium = MediaNumberOf(construction.Node);
    const std::string rootText = root.dataRoot().string();
    std::vector<TCustomEntityNode*> pending{&construction};
    while (!pending.empty()) {
        TCustomEntityNode* node = pending.back();
        pending.pop_back();
        for (const auto& child : node->Children) {
            if (TEdlFile* file = asFile(child.get())) {
                TDeliveredFile& delivered = *file->DeliveredFile;
                // Files below the data root are looked up in the listing cache instead of one by one.
                bool exists = false;
                const std::string& path = delivered.Path;
                if (!path.empty()) {
                    // The path must be longer than the root text and begin with it; the rest is
                    // then checked in the listing, for example "D:/data/" plus "DRAWING/A.PDF".
                    // Other paths are checked on disc, and an empty path counts as missing.
                    if (path.size() > rootText.size() && path.compare(0, rootText.size(), rootText) == 0)
                        exists = root.fileExists(std::string_view(path).substr(rootText.size()));
                    else
                        exists = fileExists(path);
                }
                if (!exists) {
                    delivered.Found = false;
                    continue;
                }
                delivered.Found = true;
                if (delivered.IconIndex == -1)
                    delivered.IconIndex = delivered.GetIconIndex();
                if (delivered.MediaNo == -1)
                    delivered.MediaNo = medium;
            } else if (TCustomEntityNode* sub = asNode(child.get())) {
                pending.push_back(sub);
            }
        }
    }
}

} // namespace veritan
