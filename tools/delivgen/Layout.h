#pragma once
// The layouts of the deliverables that the generator makes: for every standard code, the folders of a
// deliverable that shows it, with the management file, DTD and element template of each. The table is
// generated from the program data's sources (tools/ownerdata) and compiled in.

#include <map>
#include <string>
#include <vector>

namespace veritan::gen {

// One element of a management-file template: a group or a field, with what the generator should
// write into it (roles) and how often it occurs.
struct TemplateNode {
    bool group = false;
    std::string name;
    char need = 0; // 'M', 'C', 'O' (fields)
    char type = 0; // 'J', 'A', 'X', 'N', 'D' (fields)
    int length = 0;
    char repeat = 0;                // 0, '?', '*', '+'
    std::vector<std::string> roles; // e.g. "record", "file(ORG,M{r4}_{n2}.PDF)"
    std::string value;
    bool hasValue = false;
    std::vector<TemplateNode> children;

    bool hasRole(const std::string& role) const;
    // The argument text of role(args), empty when absent; `found` tells absence apart.
    std::string roleArgs(const std::string& role, bool* found = nullptr) const;
};

struct Template {
    std::string ref;  // "MEET@05"
    std::string root; // root element (may be "*data": resolved per folder)
    std::vector<std::pair<std::string, std::string>> attrs;
    std::vector<TemplateNode> nodes;
};

struct LayoutFolder {
    int depth = 0;
    std::string name; // folder entity name (may be empty)
    std::string disc; // name on the medium (empty: the folder lies in its parent's place)
    std::string jpn;
    int folderType = 0;
    int reader = 0;
    int setter = 0;
    std::string xml;  // management file name, empty when none
    std::string ref;  // template reference
    std::string root; // root element of the management file
    std::string dtd;
    std::string label; // 適用要領基準 of the standard that governs the folder
    int code = 0;      // that standard's code
    std::string path;  // path on the medium, '/'-separated with trailing '/', "" for the root
    int parent = -1;   // index of the parent folder in the layout
};

struct LayoutFile {
    std::string path; // from the deliverable's root, '/'-separated
    std::string ref;
    std::string root;
    std::string dtd;
    std::string label;
};

struct Layout {
    int code = 0;
    int mainCode = 0;
    std::vector<LayoutFolder> folders; // [0] is the deliverable's root
    std::vector<LayoutFile> genFiles;
};

class LayoutTable {
public:
    // The compiled-in table (parsed on first use).
    static const LayoutTable& instance();
    // Parses a table in the text form written by tools/ownerdata/layouts.py.
    explicit LayoutTable(const std::string& text);

    const Layout* layout(int code) const;
    const Template* findTemplate(const std::string& ref) const;

private:
    std::map<int, Layout> m_layouts;
    std::map<std::string, Template> m_templates;
};

} // namespace veritan::gen
