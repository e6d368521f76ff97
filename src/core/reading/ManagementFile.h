#pragma once
// Management files that this program writes back (the merged copy's top management file and its
// photograph management file). Unlike the readers' documents, these keep everything a rewrite must not
// lose: the document type declaration, comments and processing instructions.

#include "base/Xml.h"

#include <filesystem>
#include <memory>
#include <pugixml.hpp>
#include <string>

namespace veritan {

// One management file loaded for rewriting.
class TManagementDocument {
public:
    TManagementDocument() = default;
    TManagementDocument(const TManagementDocument&) = delete;
    TManagementDocument& operator=(const TManagementDocument&) = delete;
    virtual ~TManagementDocument() = default;

    // Loads the file, replacing what was loaded before. Throws EFileNotFound when it does not exist,
    // XmlLoadError when it cannot be decoded or parsed.
    virtual void Load(const std::filesystem::path& path);

    pugi::xml_document& doc() { return m_doc; }
    const pugi::xml_document& doc() const { return m_doc; }
    pugi::xml_node documentElement() const { return m_doc.document_element(); }
    // The encoding the file was stored in; it is written back in the same one.
    XmlEncoding encoding() const { return m_encoding; }

private:
    std::string m_text; // the UTF-8 text parsed in place
    XmlEncoding m_encoding = XmlEncoding::Utf8;
    pugi::xml_document m_doc;
};

// Writes the document to path in the document's own encoding (CP932 for a Shift_JIS file; UTF-8
// otherwise), one element per line with CR LF, under an XML declaration that names that encoding.
// In every line the text between the first '>' and the next '<' has its quotes escaped ("&quot;",
// "&apos;"). The file is written under a temporary name in the same folder and renamed over path, so
// a failure leaves the old file whole. A character that CP932 cannot hold is written as a character
// reference, so nothing is lost. Throws VeritanError when the file cannot be written.
void WriteManagementFile(const std::filesystem::path& path, const TManagementDocument& document);

// Clears the read-only state of a file (files copied from a disc keep it). Never throws.
void clearReadOnly(const std::filesystem::path& path);

} // namespace veritan
