/*
 * Checks the reading of organisation data from OwnerData.xml files. ListOwnerDatas gathers one
 * entry per organisation folder that holds the file, and TSTDNavigator maps standard codes to
 * folders inside one organisation folder. TDTDNavigator picks candidate standards for a
 * deliverable folder from its DTD file and the OwnerData entries. ChooseStandard settles on one
 * candidate and asks through a dialog callback only when needed. writeOwnerData takes a name, an
 * owner type, a sort index, DTD entries and a code-to-folder list.
 */
#include "StandardsFixture.h"

#include "standards/OwnerData.h"

#include <gtest/gtest.h>

using namespace veritan;
using namespace veritan::test;

namespace {

TEST(OwnerDataList, ListsOrganisationFoldersWithTheFileSortedBySortIndex) {
    TempFolder temp;
    const auto root = temp.path() / "OwnerDat";
    // Sort indexes 2 and 1 put Agri before Zarad, although Zarad is written first.
    writeOwnerData(root / "Zarad", "営繕", 1, 2, "", {});
    writeOwnerData(root / "Agri", "農業", 2, 1, "", {});
    temp.folder("OwnerDat/Harbor"); // no OwnerData.xml: not listed
    writeBytes(root / "readme.txt", "x");
    // With every value defaulted, SortIndex is -1, which sorts before both.
    writeXml(root / "Other" / "OwnerData.xml", "<OwnerData><Info/></OwnerData>"); // every value defaulted

    const TOwnerDatas owners = ListOwnerDatas(root.string());
    ASSERT_EQ(owners.size(), 3u);
    EXPECT_EQ(owners[0]->Name, "");
    EXPECT_EQ(owners[0]->OwnerType, 255); // -1 stored as a byte
    EXPECT_EQ(owners[0]->SortIndex, -1);
    EXPECT_EQ(owners[1]->Name, "農業");
    EXPECT_EQ(owners[1]->OwnerType, 2);
    EXPECT_EQ(owners[2]->Name, "営繕");

    // One malformed file makes the whole listing throw, instead of that folder being skipped.
    writeXml(root / "Broken" / "OwnerData.xml", "<OwnerData><Info></OwnerData>");
    EXPECT_THROW(ListOwnerDatas(root.string()), XmlLoadError);
}

TEST(STDNavigator, FindsStandardFoldersAndTheOrganisationName) {
    TempFolder temp;
    const std::string owner = temp.folder("Zarad");
    temp.folder("Zarad/std/const05_h28"); // on disc in lower case, listed with '\' and capitals
    // Code 52 appears twice, code 4 points above the organisation folder, and code 3 names a
    // folder that is not on disc.
    writeOwnerData(owner, "国土交通省 営繕", 1, 1, "",
                   {{52, "OLD"}, {52, "STD\\CONST05_H28"}, {3, "DRAW"}, {4, "..\\..\\etc"}});

    TSTDNavigator nav;
    EXPECT_EQ(nav.StandardFolder(52), ""); // nothing loaded yet
    nav.LoadOwnerData(owner);
    EXPECT_EQ(nav.OwnerName(), "国土交通省 営繕");
    // "STD\\CONST05_H28" becomes "/std/const05_h28/": backslashes turn into '/', the spelling on
    // disc is used and a trailing '/' is added.
    EXPECT_EQ(nav.StandardFolder(52), owner + "/std/const05_h28/"); // the last entry of a code counts
    EXPECT_EQ(nav.StandardFolder(3), owner + "/DRAW/");             // not on disc: as written
    EXPECT_EQ(nav.StandardFolder(4), "");                           // never leaves the organisation folder
    EXPECT_EQ(nav.StandardFolder(7), "");

    const std::string missing = temp.folder("Agri");
    try {
        // This navigator loads from a folder and looks for OwnerData.xml inside it, and Agri has
        // none.
        nav.LoadOwnerData(missing);
        FAIL() << "a missing OwnerData.xml was loaded";
    } catch (const EFileNotFound& e) {
        EXPECT_EQ(std::string(e.what()), missing + "/OwnerData.xmlが存在しません。");
    }
    // The failed load has dropped the data loaded earlier.
    EXPECT_EQ(nav.StandardFolder(52), "");
}

// entries is the D element list put into OwnerData.xml, and files are created in the deliverable
// folder. parentKind is passed to FindStandards, and expected lists the Kind of each candidate in
// order.
struct DtdCase {
    const char* label;
    const char* entries;
    std::vector<std::string> files;
    std::uint8_t parentKind;
    std::vector<int> expected;
};

// Lets gtest print a case by its label instead of its bytes.
void PrintTo(const DtdCase& c, std::ostream* os) {
    *os << c.label;
}

class DTDNavigatorTest : public ::testing::TestWithParam<DtdCase> {};

TEST_P(DTDNavigatorTest, FindsCandidates) {
    const DtdCase& c = GetParam();
    TempFolder temp;
    writeOwnerData(temp.path(), "営繕", 1, 1, c.entries, {});
    // The deliverable folder sits below DATA. This navigator loads from the OwnerData.xml path
    // itself, not from a folder.
    const std::string folder = temp.folder("DATA/DRAWINGF");
    for (const auto& name : c.files)
        writeBytes(std::filesystem::path(folder) / name, "x");

    TDTDNavigator nav;
    nav.LoadOwnerData((temp.path() / "OwnerData.xml").string());
    nav.FindStandards(folder, c.parentKind);
    std::vector<int> kinds;
    for (const auto& book : nav.Books())
        kinds.push_back(book->Kind);
    EXPECT_EQ(kinds, c.expected);
}

// Only the first DTD file in name order is compared, with letter case, against each D element's
// text, and an extension in any case counts. Elements are walked in order. A ParentAttrs list must
// contain the parent code by low byte (308 is 256 + 52), and a SearchAttrs list needs one of its
// files present. A filtered match ends the walk unless BelongMultiParentAttrs is 0, while
// unfiltered matches keep adding. With no match the result is one candidate of kind 0.
INSTANTIATE_TEST_SUITE_P(
    Entries, DTDNavigatorTest,
    ::testing::Values(
        DtdCase{"NoDtdFile", R"(<D Attr="3">DRAW05.DTD</D>)", {"DRAWING.XML"}, 0, {0}},
        DtdCase{"NameComparedWithCase", R"(<D Attr="3">DRAW05.DTD</D>)", {"draw05.dtd"}, 0, {0}},
        DtdCase{"FirstFileInNameOrderWithAnyExtensionCase",
                R"(<D Attr="3">A05.dtd</D><D Attr="6">B05.DTD</D>)",
                {"B05.DTD", "A05.dtd"},
                0,
                {3}},
        DtdCase{"TwoUnfilteredEntriesGiveTwoCandidates",
                R"(<D Attr="3">DRAW05.DTD</D><D Attr="6">DRAW05.DTD</D>)",
                {"DRAW05.DTD"},
                0,
                {3, 6}},
        DtdCase{"ParentNotListedSkipsTheEntry",
                R"(<D Attr="3" ParentAttrs="1,14">DRAW05.DTD</D><D Attr="6">DRAW05.DTD</D>)",
                {"DRAW05.DTD"},
                52,
                {6}},
        DtdCase{"ParentMatchEndsTheWalk",
                R"(<D Attr="3" ParentAttrs="39,52">DRAW05.DTD</D><D Attr="6">DRAW05.DTD</D>)",
                {"DRAW05.DTD"},
                52,
                {3}},
        DtdCase{"ParentComparedByLowByte",
                R"(<D Attr="3" ParentAttrs="308">DRAW05.DTD</D>)",
                {"DRAW05.DTD"},
                52,
                {3}},
        DtdCase{
            "ParentMatchWithoutBelongMultiContinues",
            R"(<D Attr="3" ParentAttrs="52" BelongMultiParentAttrs="0">DRAW05.DTD</D><D Attr="6">DRAW05.DTD</D>)",
            {"DRAW05.DTD"},
            52,
            {3, 6}},
        DtdCase{
            "SecondSearchFileExistingMatchesAndEndsTheWalk",
            R"(<D Attr="12" SearchAttrs="NONE.XML,photo.xml">PHOTO05.DTD</D><D Attr="13">PHOTO05.DTD</D>)",
            {"PHOTO05.DTD", "PHOTO.XML"},
            0,
            {12}},
        DtdCase{"NoSearchFileSkipsTheEntry",
                R"(<D Attr="12" SearchAttrs="NONE.XML">PHOTO05.DTD</D><D Attr="13">PHOTO05.DTD</D>)",
                {"PHOTO05.DTD"},
                0,
                {13}},
        DtdCase{"MissingAttrGives255", R"(<D>DRAW05.DTD</D>)", {"DRAW05.DTD"}, 0, {255}},
        DtdCase{"ParentFilterNeverMatchesTheDeliverableItself",
                R"(<D Attr="3" ParentAttrs="52">DRAW05.DTD</D>)",
                {"DRAW05.DTD"},
                0,
                {0}}),
    [](const auto& info) { return std::string(info.param.label); });

// LoadOwnerData does not throw here; the bad list item surfaces only when FindStandards checks the
// entry against a parent code.
TEST(DTDNavigator, NonIntegerParentAttrsIsAConversionError) {
    TempFolder temp;
    writeOwnerData(temp.path(), "営繕", 1, 1, R"(<D Attr="3" ParentAttrs="1,x4">DRAW05.DTD</D>)", {});
    const std::string folder = temp.folder("DRAWINGF");
    writeBytes(std::filesystem::path(folder) / "DRAW05.DTD", "x");
    TDTDNavigator nav;
    nav.LoadOwnerData((temp.path() / "OwnerData.xml").string());
    try {
        nav.FindStandards(folder, 52);
        FAIL() << "a non-integer parent code was accepted";
    } catch (const EConvertError& e) {
        EXPECT_NE(std::string(e.what()).find("x4"), std::string::npos) << e.what();
    }
}

class ChooseStandardTest : public ::testing::Test {
protected:
    // Codes 3, 6 and 9 map to folders that each hold a FolderProperty file with its own name and
    // history, and ChooseStandard reads these to name the candidates.
    void SetUp() override {
        writeOwnerData(temp.path(), "営繕", 1, 1, "", {{3, "DRAW"}, {6, "DRAW2"}, {9, "DRAW3"}});
        writeFolderProperty(temp.path() / "DRAW", "図面", "H16", {{"DRAWING", "DRAWING"}});
        writeFolderProperty(temp.path() / "DRAW2", "図面2", "H20", {{"DRAWING", "DRAWING"}});
        writeFolderProperty(temp.path() / "DRAW3", "図面3", "H28", {{"DRAWING", "DRAWING"}});
        for (int kind : {3, 6, 9})
            candidates.Add().Kind = static_cast<std::uint8_t>(kind);
    }

    TBook choose(const TSelectBookDialog& dialog) {
        return ChooseStandard(candidates, applied, temp.path().string(), dialog);
    }

    TempFolder temp;
    TBooks candidates;
    TBooks applied;
    std::vector<std::string> shown;
    // Records what the dialog is shown and always picks index 1, the second candidate.
    TSelectBookDialog dialog = [this](const TBooks& books) {
        for (const auto& book : books)
            shown.push_back(book->Name + " " + book->History);
        return std::size_t{1};
    };
};

TEST_F(ChooseStandardTest, AnAppliedStandardWinsWithoutAsking) {
    applied.Add().Kind = 6;
    applied.Add().Kind = 9;
    EXPECT_EQ(choose(dialog).Kind, 9); // the last applied candidate
    EXPECT_TRUE(shown.empty());
}

TEST_F(ChooseStandardTest, OtherwiseTheUserChoosesAmongNamedCandidates) {
    // Kind 52 is applied but is not a candidate, so the dialog is asked.
    applied.Add().Kind = 52;
    const TBook chosen = choose(dialog);
    EXPECT_EQ(chosen.Kind, 6);
    EXPECT_EQ(chosen.Name, "図面2");
    // Candidates are shown in their own order, each as "name history" from its kind's
    // FolderProperty file.
    EXPECT_EQ(shown, (std::vector<std::string>{"図面 H16", "図面2 H20", "図面3 H28"}));
}

TEST_F(ChooseStandardTest, WithoutADialogOrWithOneCandidateTheFirstIsTaken) {
    EXPECT_EQ(choose({}).Kind, 3);
    // Deleting from the back leaves only kind 3, which is taken without calling the dialog.
    candidates.Delete(2);
    candidates.Delete(1);
    EXPECT_EQ(choose(dialog).Kind, 3);
    EXPECT_TRUE(shown.empty());

    TSelectBookDialog outOfRange = [](const TBooks&) { return std::size_t{7}; };
    candidates.Add().Kind = 6;
    // With two candidates, an index past the end throws VeritanError.
    EXPECT_THROW(choose(outOfRange), VeritanError);
}

} // namespace
