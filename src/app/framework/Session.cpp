/*
 * Keeps the deliverable information and structure manager in function-local unique_ptrs, created
 * on first access. DiscardSession frees the inspection data, then the manager, then the
 * information, so the next accessor call builds fresh objects.
 */
#include "framework/Session.h"

#include "inspection/InspectData.h"
#include "standards/DataInfo.h"
#include "standards/StructureManager.h"

#include <memory>

namespace veritan {

namespace {
std::unique_ptr<TDataInfo>& dataInfo() {
    static std::unique_ptr<TDataInfo> p;
    return p;
}
std::unique_ptr<TInfoManager>& infoManager() {
    static std::unique_ptr<TInfoManager> p;
    return p;
}
} // namespace

TDataInfo& SessionDataInfo() {
    if (!dataInfo())
        dataInfo() = std::make_unique<TDataInfo>();
    return *dataInfo();
}

TInfoManager& SessionInfoManager() {
    if (!infoManager())
        infoManager() = std::make_unique<TInfoManager>();
    return *infoManager();
}

void DiscardSession() {
    DiscardInspectData();
    infoManager().reset();
    dataInfo().reset();
}

} // namespace veritan
