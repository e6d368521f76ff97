#include "model/EntityPath.h"
#include "model/EntityTree.h"
#include "model/TreeBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace veritan;
using namespace veritan::test;

namespace {

// A photograph folder with three records titled alike, a title holding every escaped character, a title
// that looks like an ordinal, and a report folder whose documents share a title.
struct Fixture {
    TConstructionFolder root;
    TEdlFolder& photo = addFolder(root, "PHOTO");
    TEdlDocument& before1 = add<TEdlDocument>(photo, "着手前");
    TEdlDocument& before2 = add<TEdlDocument>(photo, "着手前");
    TEdlDocument& other = add<TEdlDocument>(photo, "=1+1");
    TEdlDocument& before3 = add<TEdlDocument>(photo, "着手前");
    TEdlDocument& odd = add<TEdlDocument>(photo, R"(a/b#c=d\e)");
    TEdlDocument& looksNumbered = add<TEdlDocument>(photo, "着手前#2");
    TEdlFile& file2 = addFile(before2, "P0000002.JPG");
    TEdlFolder& report = addFolder(root, "REPORT");
    TEdlDocument& report1 = add<TEdlDocument>(report, "報告書");
    TEdlDocument& report2 = add<TEdlDocument>(report, "報告書");
    TEdlFile& pdf1 = addFile(report1, "REP01.PDF");
    TEdlFile& pdf2 = addFile(report2, "REP01.PDF");
};

TEST(EntityPath, EveryEntityHasItsOwnPathAndIsFoundByIt) {
    Fixture f;
    const struct {
        const TCustomEntity* entity;
        const char* path;
    } cases[] = {
        {&f.root, ""},
        {&f.photo, "PHOTO"},
        {&f.before1, "PHOTO/着手前"},
        {&f.before2, "PHOTO/着手前#2"},
        {&f.before3, "PHOTO/着手前#3"},
        {&f.other, R"(PHOTO/\=1+1)"},
        {&f.odd, R"(PHOTO/a\/b\#c\=d\\e)"},
        {&f.looksNumbered, R"(PHOTO/着手前\#2)"},
        {&f.file2, "PHOTO/着手前#2/P0000002.JPG"},
        {&f.report2, "REPORT/報告書#2"},
        {&f.pdf1, "REPORT/報告書/REP01.PDF"},
        {&f.pdf2, "REPORT/報告書#2/REP01.PDF"},
    };
    TEntityPathNamer namer; // the same paths, each folder counted once
    for (const auto& c : cases) {
        EXPECT_EQ(entityPath(*c.entity), c.path);
        EXPECT_EQ(namer.PathOf(*c.entity), c.path);
        EXPECT_EQ(findEntityByPath(f.root, c.path), c.entity) << c.path;
    }
}

TEST(EntityPath, TypedFormsAndMisses) {
    Fixture f;
    const struct {
        const char* path;
        const TCustomEntity* expected;
    } cases[] = {
        {"PHOTO/着手前#1", &f.before1},              // the first may be numbered too
        {"PHOTO/=1+1", &f.other},                     // an unescaped '=' is part of the name
        {"PHOTO/着手前#4", nullptr},                  // only three of that name
        {"PHOTO/着手前#0", nullptr},
        {"PHOTO/着手前#x", nullptr},                  // '#' without digits is part of the name
        {"PHOTO/a/b", nullptr},                       // an unescaped '/' separates
        {"REPORT/報告書#2/REP01.PDF/x", nullptr},     // below a file
        {"MEET", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(findEntityByPath(f.root, c.path), c.expected) << c.path;

    TEdlDocument& hash = add<TEdlDocument>(f.photo, "A#B");
    EXPECT_EQ(findEntityByPath(f.root, "PHOTO/A#B"), &hash);
    EXPECT_EQ(findEntityByPath(f.root, R"(PHOTO/A\#B)"), &hash);
}

TEST(EntityPath, PathEndsAtFirstUnescapedEquals) {
    const struct {
        const char* text;
        const char* path; // nullptr: no '=' ends a path
    } cases[] = {
        {"PHOTO/着手前#2=1", "PHOTO/着手前#2"},
        {R"(PHOTO/\=1+1=2:x=y)", R"(PHOTO/\=1+1)"},
        {R"(a\\=1)", R"(a\\)"},
        {R"(a\=b)", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const std::string_view text = c.text;
        const std::size_t end = findPathEnd(text);
        if (c.path)
            EXPECT_EQ(text.substr(0, end), c.path) << c.text;
        else
            EXPECT_EQ(end, std::string_view::npos) << c.text;
    }
}

} // namespace
