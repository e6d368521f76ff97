#pragma once
// The search engine over the entity tree: collects the file entities below a node whose file name
// contains a text, whose management information contains (or, for one named element, equals) a
// keyword, or both.

#include "model/EntityTree.h"

#include <string>
#include <vector>

namespace veritan {

class TSearchEntities {
public:
    // Case-insensitive comparison converts every compared text to upper case. Set it before the
    // texts: they are stored converted.
    void SetMatchCase(bool matchCase) { m_ignoreCase = !matchCase; }
    void SetKeyword(const std::string& keyword);
    void SetFileNameText(const std::string& text);
    // With exact file names, a file matches only when its whole file name equals the text (the binder
    // reader files exactly the files it names, not every name containing it).
    void SetExactFileName(bool exact) { m_exactFileName = exact; }

    // Appends the matching files below node to Results: the node's own files first, in child order,
    // then those of its child nodes (with allLevels folders, binders and documents; without, only
    // documents), each searched with all levels. With an element name, the keyword must equal the
    // whole text of an element of that name; without, it must be contained in some element's text.
    void Search(const TCustomEntityNode& node, const std::string& elementName, bool allLevels);

    std::vector<TEdlFile*>& Results() { return m_results; }

private:
    bool testFile(const TEdlFile& file, const std::string& elementName) const;
    bool informationMatches(const TEdlFile& file, const std::string& elementName) const;
    std::string converted(const std::string& text) const;

    std::string m_keyword;
    std::string m_fileNameText;
    bool m_ignoreCase = false;
    bool m_exactFileName = false;
    std::vector<TEdlFile*> m_results;
};

// The last path component of a file entity's name.
std::string FileNameOf(const TEdlFile& file);

} // namespace veritan
