#include "inspection/InspectData.h"

namespace veritan {

namespace {
std::uint64_t nextGeneration() {
    static std::uint64_t last = 0;
    return ++last;
}
} // namespace

TInspectData::TInspectData()
    : m_generation(nextGeneration()), m_dataInfo(std::make_unique<TDataInfo>()), m_infoManager(std::make_unique<TInfoManager>()),
      m_constructionFolder(std::make_unique<TConstructionFolder>()),
      m_history(std::make_unique<TInspectHistory>(*m_constructionFolder)),
      m_thumbNails(std::make_unique<TThumbNailManager>()) {}

TInspectData::~TInspectData() {
    // The history unregisters itself from the tree, so it must go while the tree still exists.
    m_thumbNails.reset();
    m_history.reset();
    m_constructionFolder.reset();
}

namespace {
std::unique_ptr<TInspectData>& inspectDataInstance() {
    static std::unique_ptr<TInspectData> instance;
    return instance;
}
} // namespace

TInspectData& InspectData() {
    auto& instance = inspectDataInstance();
    if (!instance)
        instance = std::make_unique<TInspectData>();
    return *instance;
}

bool HasInspectData() {
    return inspectDataInstance() != nullptr;
}

void DiscardInspectData() {
    // Forget the instance before freeing it, so that nothing reached during the teardown can find it.
    std::unique_ptr<TInspectData> old = std::move(inspectDataInstance());
    old.reset();
    // The shared placeholder outlives every tree: it must not keep pointing into the freed one.
    InvalidDocument().Parent = nullptr;
    InvalidDocument().Node = pugi::xml_node();
}

void InstallInspectData(std::unique_ptr<TInspectData> data) {
    DiscardInspectData();
    inspectDataInstance() = std::move(data);
}

} // namespace veritan
