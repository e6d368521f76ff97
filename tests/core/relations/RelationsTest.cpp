/*
 * Checks MakeRelations and HasRelations over small trees built in memory. One kind of tree holds
 * meeting records in a MEET folder, linked through attributes on each record's "シリアル番号" element;
 * the other holds drawings and photographs pointed at from a document's "関連資料". Each tree keeps
 * its pugixml document beside the entity tree because the Node members of documents and files
 * point into it. Result lists are flattened with names(), so expected orders are written as plain
 * strings.
 */
#include "relations/Relations.h"

#include "model/TreeBuilder.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>
#include <vector>

using namespace veritan;
using namespace veritan::test;

namespace {

using Names = std::vector<std::string>;

// Document names of a relation list; the placeholder shows as "*" followed by the Name of its parent.
Names names(const TRelationList& list) {
    Names out;
    // A bare "*" marks a placeholder without a parent, as the result has when no MEET folder or no
    // drawing folder exists.
    for (const TEdlDocument* d : list)
        out.push_back(d->IsInvalid() ? "*" + (d->Parent ? d->Parent->Name : std::string()) : d->Name);
    return out;
}

// One meeting record: its serial number, links and file count.
struct Record {
    // Aggregate initialisation fills these fields in order, so {"A", "1", "2"} is record A with
    // serial 1 linking upward to serial 2, and {"A", "1", "", "2"} links downward instead; an
    // empty link writes no attribute.
    std::string name;
    std::string serial;
    std::string upper;
    std::string lower;
    // Each file becomes its own "オリジナルファイル情報" entry inside the same record, which lets a case
    // check that a record with several files still gives one placeholder.
    int files = 1;
    std::string fileSerial; // a "シリアル番号" inside the file's own entry (a different number)
};

// A deliverable with a MEET folder of meeting records, read the way the readers leave them: the document's
// Node is its record, each file's Node its original-file entry inside the record.
class MeetTree {
public:
    // Builds one "打合せ簿情報" element per record under "meetdata" and one document per record in the
    // MEET folder, in record order. The folder's file key names the per-file entry element, the
    // same element that carries fileSerial.
    explicit MeetTree(const std::vector<Record>& records) {
        pugi::xml_node meetdata = doc.append_child("meetdata");
        meet = &addFolder(root, "MEET", vtDocument);
        meet->Property.FileKeyInfos.Add().Key = "オリジナルファイル情報";
        for (const Record& r : records) {
            pugi::xml_node record = meetdata.append_child("打合せ簿情報");
            // The serial element is written even when the serial is empty; the test removes it
            // where a case needs it missing.
            pugi::xml_node serial = record.append_child("シリアル番号");
            serial.text() = r.serial.c_str();
            if (!r.upper.empty())
                serial.append_attribute("上位打合せ簿シリアル番号") = r.upper.c_str();
            if (!r.lower.empty())
                serial.append_attribute("下位打合せ簿シリアル番号") = r.lower.c_str();
            TEdlDocument& document = add<TEdlDocument>(*meet, r.name);
            document.Node = record;
            for (int i = 0; i < r.files; ++i) {
                pugi::xml_node entry = record.append_child("オリジナルファイル情報");
                // File numbers start at one: record A with files = 3 gets A_01.PDF, A_02.PDF and
                // A_03.PDF.
                const std::string file = r.name + "_0" + std::to_string(i + 1) + ".PDF";
                entry.append_child("打合せ簿オリジナルファイル名").text() = file.c_str();
                if (!r.fileSerial.empty())
                    entry.append_child("シリアル番号").text() = r.fileSerial.c_str();
                addFile(document, file).Node = entry;
            }
            documents.push_back(&document);
        }
    }

    // Linear lookup by document name. An unknown name throws std::out_of_range carrying that name,
    // so a mistyped case fails loudly instead of yielding a bad reference.
    TEdlDocument& document(const std::string& name) {
        for (TEdlDocument* d : documents)
            if (d->Name == name)
                return *d;
        throw std::out_of_range(name);
    }

    // Owns every XML node that the documents and files point at. It is declared before root, so it
    // is destroyed after the entity tree.
    pugi::xml_document doc;
    TConstructionFolder root;
    TEdlFolder* meet = nullptr;
    std::vector<TEdlDocument*> documents;
};

TEST(RelationsTest, MeetingRecordChains) {
    struct Case {
        const char* what;
        std::vector<Record> records;
        Names expected; // relations of "A"
    };
    // Expected lists run from the top of A's chain down. With A up to B up to C, the list is C, B,
    // A. A link that leads back into the chain, or to a serial number no record has, puts one
    // placeholder under MEET first. A record with no link of its own gets an empty list, even when
    // another record links to it.
    const Case cases[] = {
        {"upper chain from the farthest", {{"A", "1", "2"}, {"B", "2", "3"}, {"C", "3"}}, {"C", "B", "A"}},
        {"lower chain to the farthest",
         {{"A", "1", "", "2"}, {"B", "2", "", "3"}, {"C", "3"}},
         {"A", "B", "C"}},
        {"both directions", {{"A", "1", "2", "3"}, {"B", "2"}, {"C", "3"}}, {"B", "A", "C"}},
        {"circular pair", {{"A", "1", "2"}, {"B", "2", "1"}}, {"*MEET", "B", "A"}},
        {"circular record with several files: one placeholder",
         {{"A", "1", "2", "", 3}, {"B", "2", "1", "", 2}},
         {"*MEET", "B", "A"}},
        {"missing neighbour", {{"A", "1", "9"}}, {"*MEET", "A"}},
        {"no links: no relations", {{"A", "1"}, {"B", "2", "1"}}, {}},
        {"no serial element", {{"A", ""}, {"B", "2"}}, {}},
        {"a hit whose record has another serial number is passed over",
         {{"A", "1", "2"}, {"D", "8", "", "", 1, "2"}, {"B", "2"}},
         {"B", "A"}},
        {"serial numbers compare with letter case", {{"A", "a1", "b2"}, {"B", "B2"}}, {"*MEET", "A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeetTree tree(c.records);
        TEdlDocument& a = tree.document("A");
        // Only the "no serial element" case has an empty first serial. Removing the element,
        // rather than leaving its text empty, gives a record with no serial element at all.
        if (c.records[0].serial.empty())
            a.Node.remove_child("シリアル番号");
        TRelationList list{&a}; // emptied first
        MakeRelations(a, rtMeet, list);
        EXPECT_EQ(names(list), c.expected);
    }
}

TEST(RelationsTest, MeetingRecordsWithoutMeetFolder) {
    MeetTree tree({{"A", "1", "2"}, {"B", "2"}});
    // With no folder named MEET, B is not in the result: the list is a parentless placeholder
    // followed by A.
    tree.meet->Name = "OTHER";
    TRelationList list;
    MakeRelations(tree.document("A"), rtMeet, list);
    EXPECT_EQ(names(list), (Names{"*", "A"}));
}

// Drawings and photographs pointed at from a document's "関連資料".
class PointerTree {
public:
    // "関連資料" holds four drawing names and two photo serial numbers. Of the drawing names, one is
    // present, one is absent, one differs from a drawing only in letter case, and one is empty.
    // Each folder in drawingFolders gets one document per "図面情報" element, named "folder:file",
    // whose file's Node is that element. The photo document P gets one file per "写真ファイル情報", named
    // from its serial, so serial 1 gives P0000001.JPG.
    explicit PointerTree(const std::vector<std::string>& drawingFolders) {
        doc.load_string(R"(<root>
          <書類><関連資料>
            <図面ファイル名>D0BZ001Z.P21</図面ファイル名>
            <シリアル番号>1</シリアル番号>
            <図面ファイル名>MISSING.P21</図面ファイル名>
            <シリアル番号>2</シリアル番号>
            <図面ファイル名>d0bz002z.p21</図面ファイル名>
            <図面ファイル名></図面ファイル名>
          </関連資料></書類>
          <図面情報><図面ファイル名>D0BZ001Z.P21</図面ファイル名></図面情報>
          <図面情報><図面ファイル名>D0BZ002Z.P21</図面ファイル名></図面情報>
          <写真情報>
            <写真ファイル情報><シリアル番号>1</シリアル番号></写真ファイル情報>
            <写真ファイル情報><シリアル番号>2</シリアル番号></写真ファイル情報>
          </写真情報>
        </root>)");
        const pugi::xml_node top = doc.document_element();
        auto& others = addFolder(root, "OTHRS");
        source = &add<TEdlDocument>(others, "source");
        source->Node = top.child("書類");
        pugi::xml_node drawing = top.child("図面情報");
        for (const std::string& name : drawingFolders) {
            auto& folder = addFolder(addFolder(root, "X_" + name), name, vtDrawing); // found at any depth
            for (pugi::xml_node d = drawing; d; d = d.next_sibling("図面情報")) {
                const std::string file = d.child_value("図面ファイル名");
                auto& document = add<TEdlDocument>(folder, name + ":" + file);
                addFile(document, file).Node = d;
            }
        }
        auto& pic = addFolder(addFolder(root, "PHOTO"), "PIC");
        pic.Property.FileKeyInfos.Add().Key = "写真ファイル情報"; // keeps a file's search off its siblings
        auto& photo = add<TEdlDocument>(pic, "P");
        photo.Node = top.child("写真情報");
        for (pugi::xml_node f : photo.Node.children("写真ファイル情報"))
            addFile(photo, std::string("P000000") + f.child_value("シリアル番号") + ".JPG").Node = f;
    }

    pugi::xml_document doc;
    TConstructionFolder root;
    TEdlDocument* source = nullptr;
};

TEST(RelationsTest, DrawingAndPhotoPointers) {
    struct Case {
        const char* what;
        std::vector<std::string> folders;
        int type;
        Names expected;
    };
    // DRAWINGS comes before DRAWINGF, so the first pointer yields the DRAWINGS document first. The
    // absent pointer and the lower-case pointer each give one placeholder under the first target
    // folder present, and the empty pointer gives nothing. With no drawing folder, the three
    // non-empty pointers give three parentless placeholders.
    const Case cases[] = {
        {"drawings: missing and differently cased pointers are placeholders in DRAWINGS",
         {"DRAWINGF", "DRAWINGS"},
         rtDrawing,
         {"DRAWINGS:D0BZ001Z.P21", "DRAWINGF:D0BZ001Z.P21", "*DRAWINGS", "*DRAWINGS"}},
        {"only DRAWINGF", {"DRAWINGF"}, rtDrawing, {"DRAWINGF:D0BZ001Z.P21", "*DRAWINGF", "*DRAWINGF"}},
        {"no drawing folder", {}, rtDrawing, {"*", "*", "*"}},
        {"two photo pointers into one document list it twice", {}, rtPhoto, {"P", "P"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PointerTree tree(c.folders);
        TRelationList list;
        MakeRelations(*tree.source, c.type, list);
        EXPECT_EQ(names(list), c.expected);
    }

    // DRAWINGS is listed first although DRAWINGF was added to the tree first.
    PointerTree tree({"DRAWINGF", "DRAWINGS"});
    EXPECT_EQ(TDrawingRelationMaker(&tree.root).TargetFolderNames(), (Names{"DRAWINGS", "DRAWINGF"}));
    TRelationList list;
    // Any unhandled relation type throws ERelationTypeError, and the message names the rejected
    // number, as the type 0 check shows.
    EXPECT_THROW(MakeRelations(*tree.source, 4, list), ERelationTypeError);
    try {
        MakeRelations(*tree.source, 0, list);
    } catch (const ERelationTypeError& e) {
        EXPECT_STREQ(e.what(), "RelationType: 0");
    }
}

TEST(RelationsTest, HasRelations) {
    struct Case {
        const char* what;
        const char* xml;
        bool expected;
    };
    // True for a non-empty upper or lower link attribute on "シリアル番号", or for a non-empty "図面ファイル名"
    // or "シリアル番号" directly under "関連資料". A serial alone, empty values and pointers nested one
    // level deeper all give false.
    const Case cases[] = {
        {"upper link", R"(<r><シリアル番号 上位打合せ簿シリアル番号="2">1</シリアル番号></r>)", true},
        {"lower link", R"(<r><シリアル番号 下位打合せ簿シリアル番号="3">1</シリアル番号></r>)", true},
        {"serial without links", R"(<r><シリアル番号>1</シリアル番号></r>)", false},
        {"serial without links but a drawing pointer",
         R"(<r><シリアル番号>1</シリアル番号><関連資料><図面ファイル名>D.P21</図面ファイル名></関連資料></r>)",
         true},
        {"photo pointer", R"(<r><関連資料><シリアル番号>5</シリアル番号></関連資料></r>)", true},
        {"empty pointers", R"(<r><関連資料><図面ファイル名/><シリアル番号></シリアル番号></関連資料></r>)",
         false},
        {"pointer deeper than the relation element",
         R"(<r><関連資料><x><図面ファイル名>D.P21</図面ファイル名></x></関連資料></r>)", false},
        {"empty link attributes", R"(<r><シリアル番号 上位打合せ簿シリアル番号="">1</シリアル番号></r>)",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(c.xml));
        TEdlDocument document;
        document.Node = doc.document_element();
        EXPECT_EQ(HasRelations(document), c.expected);
    }
    // A document without a Node has no relations.
    EXPECT_FALSE(HasRelations(TEdlDocument{}));
}

} // namespace
