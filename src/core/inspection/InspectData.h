#pragma once
// Everything read for the current construction work, in one process-wide object. A construction switch
// discards it, and with it the whole entity tree and the history.

#include "inspection/InspectHistory.h"
#include "model/EntityTree.h"
#include "standards/DataInfo.h"
#include "standards/StructureManager.h"
#include "thumbnails/ThumbNailManager.h"

#include <cstdint>
#include <memory>

namespace veritan {

class TInspectData {
public:
    // An empty construction folder with its history.
    TInspectData();
    // Frees the history before the tree it watches, then the tree.
    ~TInspectData();
    TInspectData(const TInspectData&) = delete;
    TInspectData& operator=(const TInspectData&) = delete;

    TDataInfo& DataInfo() const { return *m_dataInfo; }
    TInfoManager& InfoManager() const { return *m_infoManager; }
    TConstructionFolder& ConstructionFolder() const { return *m_constructionFolder; }
    TInspectHistory& History() const { return *m_history; }
    TThumbNailManager& ThumbNailManager() const { return *m_thumbNails; }
    // A number no other instance of this process had: work started for one deliverable (a picture being
    // decoded) is told apart from the next by it, even when the next has the same file names.
    std::uint64_t Generation() const { return m_generation; }

private:
    std::uint64_t m_generation;
    // Created in this order and freed in reverse.
    std::unique_ptr<TDataInfo> m_dataInfo;
    std::unique_ptr<TInfoManager> m_infoManager;
    std::unique_ptr<TConstructionFolder> m_constructionFolder;
    std::unique_ptr<TInspectHistory> m_history;
    std::unique_ptr<TThumbNailManager> m_thumbNails;
};

// The instance; creates it (with an empty construction folder) when none exists.
TInspectData& InspectData();
// Whether an instance exists now.
bool HasInspectData();
// Frees the instance if there is one; the next access creates a new, empty one.
void DiscardInspectData();
// Frees the instance if there is one and makes data the instance (data read off the window's thread
// is taken over this way once its read has ended).
void InstallInspectData(std::unique_ptr<TInspectData> data);

} // namespace veritan
