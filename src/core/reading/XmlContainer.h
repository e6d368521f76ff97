#pragma once
// Keeps alive every management file whose nodes the entities refer to. The tree's entities must not
// be used after the container is discarded; the data-discarding sequence frees the tree right after.

#include "base/Xml.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace veritan {

class TXMLContainer {
public:
    TXMLContainer() = default;
    TXMLContainer(const TXMLContainer&) = delete;
    TXMLContainer& operator=(const TXMLContainer&) = delete;

    // Takes ownership and returns the document.
    XmlFile& Add(std::unique_ptr<XmlFile> document);
    // Frees every document.
    void Clear() { m_documents.clear(); }
    std::size_t Count() const { return m_documents.size(); }
    const XmlFile& Items(std::size_t i) const { return *m_documents.at(i); }

private:
    std::vector<std::unique_ptr<XmlFile>> m_documents;
};

// The process-wide container, created on first use.
TXMLContainer& XMLContainer();
// Frees the process-wide container and every document in it; the next use creates a new one.
void DiscardXMLContainer();
// Frees the process-wide container and makes container the process-wide one.
void InstallXMLContainer(std::unique_ptr<TXMLContainer> container);

} // namespace veritan
