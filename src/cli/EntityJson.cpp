/*
 * Writes the entity tree as veritan-cli prints it. writeEntityJson walks the tree depth first with
 * an explicit stack. For each entity it calls writeShallow, which opens the entity's object and
 * its children array, and it closes both once that entity's children are done. writeRelativePath
 * writes file paths relative to the media roots: it takes a text-only shortcut for plain absolute
 * paths, using root texts prepared once in RootTexts, and otherwise falls back to lexical path
 * operations. folderTreeText builds the indented text tree of visible folders and binders, in the
 * same order, with its own stack.
 */
#include "EntityJson.h"

#include "model/EntityTree.h"

#include <sstream>
#include <string_view>
#include <vector>

namespace veritan::cli {

namespace {

// The first matching cast wins, so an entity that matches several takes the kind tested earliest;
// one matching none is "file".
const char* kindOf(const TCustomEntity& e) {
    if (dynamic_cast<const TConstructionFolder*>(&e))
        return "construction";
    if (dynamic_cast<const TBoringFolder*>(&e))
        return "boring_folder";
    if (dynamic_cast<const TEdlJPNFolder*>(&e))
        return "jpn_folder";
    if (dynamic_cast<const TEdlFolder*>(&e))
        return "folder";
    if (dynamic_cast<const TLayerList*>(&e))
        return "layer_list";
    if (dynamic_cast<const TEdlDocument*>(&e))
        return "document";
    if (dynamic_cast<const TEdlBinder*>(&e))
        return "binder";
    return "file";
}

void writeProperty(JsonWriter& out, const TFolderProperty& p) {
    out.beginObject();
    out.key("name");
    out.value(p.Name);
    out.key("view_type");
    // Enumerations are written as their integer values.
    out.value(static_cast<int>(p.ViewType));
    out.key("reader_type");
    out.value(static_cast<int>(p.ReaderType));
    out.key("structure_type");
    out.value(static_cast<int>(p.StructureType));
    out.key("xml_name");
    out.value(p.XMLName);
    out.key("attr");
    out.value(p.Attr);
    out.key("columns");
    out.beginArray();
    for (const std::string& column : p.Columns)
        out.value(column);
    out.endArray();
    out.key("use_relation");
    out.value(p.UseRelation);
    out.endObject();
}

using Roots = std::vector<std::filesystem::path>;

// The media roots as text, for the common case of a plain path below one of them.
struct RootTexts {
    // "/m/data/" becomes "/m/data" and "/" stays "/". A relative root gets an empty text, which
    // never passes the shortcut's size check.
    explicit RootTexts(const Roots& roots) : roots(roots) {
        for (const auto& root : roots) {
            std::string text = root.lexically_normal().generic_string();
            while (text.size() > 1 && text.back() == '/')
                text.pop_back();
            plain.push_back(root.is_absolute() ? text : std::string());
        }
    }
    // This refers to the caller's vector, which holds only because a RootTexts lives just inside
    // writeEntityJson.
    const Roots& roots;
    std::vector<std::string> plain;
};

// A path with no ".", ".." or empty names, so that its text is its normal form.
bool isPlainPath(std::string_view path) {
    // "a/b" is plain; "", "a//b", "a/" and "a/../b" are not.
    if (path.empty() || path.find("//") != std::string_view::npos || path.back() == '/')
        return false;
    std::size_t start = 0;
    // The <= lets the name after the last '/' be checked; start then moves past the end and the
    // loop stops.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view name = path.substr(start, end - start);
        if (name == "." || name == "..")
            return false;
        start = end + 1;
    }
    return true;
}

void writeRelativePath(JsonWriter& out, const std::string& native, const RootTexts& roots) {
    if (native.empty()) {
        out.null();
        return;
    }
    // Files read from a medium carry that medium's root followed by plain names: for such paths the
    // relative path is the rest of the text, without asking the file-system library for each of tens
    // of thousands of files. Anything else takes the general rule.
    const bool plainNative = native.front() == '/' && native.find('\\') == std::string::npos &&
                             isPlainPath(std::string_view(native).substr(1));
    // Roots are tried in order, so a file under two roots is given relative to the first.
    for (std::size_t i = 0; i < roots.roots.size(); ++i) {
        const std::string& root = roots.plain[i];
        if (plainNative && root.size() > 1 && isPlainPath(std::string_view(root).substr(1))) {
            // With root "/m/d", "/m/d/x/a.pdf" gives "x/a.pdf" and "/m/d" gives ".". "/m/dx/a.pdf"
            // does not match, because the character after the root must be '/'.
            if (native.size() > root.size() + 1 && native.compare(0, root.size(), root) == 0 &&
                native[root.size()] == '/') {
                out.value(std::string_view(native).substr(root.size() + 1));
                return;
            }
            if (native == root) {
                out.value(".");
                return;
            }
            continue; // outside this root
        }
        // An empty result, or one starting with "..", means the file is not below this root.
        auto rel = std::filesystem::path(native).lexically_normal().lexically_relative(
            roots.roots[i].lexically_normal());
        if (!rel.empty() && *rel.begin() != "..") {
            out.value(rel.generic_string());
            return;
        }
    }
    out.value(native); // on no known medium: show it as it is
}

// The members of one entity up to and including the opening of its "children" array.
void writeShallow(JsonWriter& out, const TCustomEntity& e, const RootTexts& roots) {
    // The object and its children array are left open; the caller must close both, array first.
    out.beginObject();
    out.key("kind");
    out.value(kindOf(e));
    out.key("name");
    out.value(e.Name);
    out.key("jpn_name");
    out.value(e.JPNName);
    out.key("visible");
    out.value(e.Visible);
    out.key("paper_delivered");
    out.value(e.PaperDelivered);
    out.key("state");
    out.value(static_cast<int>(e.InspectState()));
    out.key("comment");
    out.value(e.Comment());
    // The folder and file members are separate checks, so an entity that is both gets both sets.
    if (auto folder = asFolder(&e)) {
        out.key("display_name");
        out.value(folder->GetDisplayName());
        out.key("is_read");
        out.value(folder->IsRead);
        out.key("property");
        writeProperty(out, folder->Property);
    }
    if (auto file = asFile(&e)) {
        const TDeliveredFile* df = file->DeliveredFile.get();
        out.key("path");
        // A file with no delivered-file record gets a null path, media number -1 and found false.
        if (df)
            writeRelativePath(out, df->Path, roots);
        else
            out.null();
        out.key("media_no");
        out.value(df ? df->MediaNo : -1);
        out.key("found");
        out.value(df ? df->Found : false);
    }
    out.key("children");
    out.beginArray();
}

} // namespace

void writeEntityJson(JsonWriter& out, const TCustomEntity& root, const Roots& dataRoots) {
    const RootTexts roots(dataRoots);
    // Depth first in tree order, without recursion, so a deep tree cannot exhaust the stack.
    struct Frame {
        const TCustomEntityNode* node; // null for an entity without children
        std::size_t next;
    };
    std::vector<Frame> stack;
    writeShallow(out, root, roots);
    // A null node makes its frame close at once, which gives that entity an empty children array.
    stack.push_back({asNode(&root), 0});
    while (!stack.empty()) {
        // top refers into the vector and is used only before the push_back below, which may
        // reallocate the vector and invalidate it.
        Frame& top = stack.back();
        if (!top.node || top.next >= top.node->Children.Count()) {
            out.endArray();
            out.endObject();
            stack.pop_back();
            continue;
        }
        // next is advanced before descending, so the frame resumes at the following sibling once
        // it is back on top.
        const TCustomEntity& child = *top.node->Children[top.next++];
        writeShallow(out, child, roots);
        stack.push_back({asNode(&child), 0});
    }
}

std::string folderTreeText(const TEdlFolder& root) {
    std::ostringstream out;
    struct Item {
        const TCustomEntity* entity;
        int depth;
    };
    // Children are pushed in reverse so the first child is popped first, which gives tree order.
    std::vector<Item> stack{{&root, 0}};
    while (!stack.empty()) {
        Item item = stack.back();
        stack.pop_back();
        const auto* node = asNode(item.entity);
        std::string name;
        if (auto folder = asFolder(item.entity)) {
            // An invisible folder is skipped together with everything below it, because its
            // children are never pushed. The same holds for entities that are neither folder nor
            // binder.
            if (!folder->Visible)
                continue;
            name = folder->GetDisplayName();
        } else if (auto binder = asBinder(item.entity)) {
            // A binder shows its Japanese name, or its plain name when that is empty.
            name = binder->JPNName.empty() ? binder->Name : binder->JPNName;
        } else {
            continue;
        }
        // Two blanks per level, with the root at depth 0.
        out << std::string(static_cast<std::size_t>(item.depth) * 2, ' ') << name;
        if (node) {
            out << "  [文書 " << DocumentChildCount(*node) << " / ファイル " << FileChildCount(*node) << "]";
            int remarks = RemarkCount(*node);
            // The remark count is appended only when it is positive.
            if (remarks > 0)
                out << "  指摘 " << remarks;
        }
        out << '\n';
        if (node) {
            for (auto it = node->Children.end(); it != node->Children.begin();) {
                --it;
                stack.push_back({it->get(), item.depth + 1});
            }
        }
    }
    return out.str();
}

} // namespace veritan::cli
