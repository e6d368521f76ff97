/*
 * Owns parsed management files and keeps one process-wide container in a static pointer that is
 * created lazily, can be reset, and can be replaced.
 */
#include "reading/XmlContainer.h"

namespace veritan {

XmlFile& TXMLContainer::Add(std::unique_ptr<XmlFile> document) {
    // Documents are held by unique_ptr, so the returned reference stays valid as the vector grows,
    // until Clear.
    m_documents.push_back(std::move(document));
    return *m_documents.back();
}

namespace {
std::unique_ptr<TXMLContainer>& containerInstance() {
    static std::unique_ptr<TXMLContainer> instance;
    return instance;
}
} // namespace

TXMLContainer& XMLContainer() {
    auto& instance = containerInstance();
    if (!instance)
        instance = std::make_unique<TXMLContainer>();
    return *instance;
}

void DiscardXMLContainer() {
    containerInstance().reset();
}

void InstallXMLContainer(std::unique_ptr<TXMLContainer> container) {
    containerInstance() = std::move(container);
}

} // namespace veritan
