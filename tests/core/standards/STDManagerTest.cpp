/*
 * Tests TSTDManager::ApplyStandard against data written fresh by SetUp: an OwnerData.xml listing
 * codes 1 to 75 under STD and code 60 again under EMPTY, plus a standard folder holding
 * FolderProperty.XML, one structure file per name in kStructures and one ElmtProp.db row per
 * structure. Each routine case builds a folder tree under root, applies one code, and then
 * compares three results: the structures loaded into info, in load order; every folder's dumped
 * property; and the requests FakeFactory logged. The fixed tests cover repeated application, the
 * book list in dataInfo, codes with no routine and the StructureEntryName table. The failure cases
 * each damage one data file and check the exception type and the end of its message.
 */
#include "StandardsFixture.h"

#include "model/EntityTree.h"
#include "model/TreeBuilder.h"
#include "standards/STDManager.h"
#include "standards/StandardKinds.h"

#include <gtest/gtest.h>

#include <functional>

using namespace veritan;
using namespace veritan::test;

namespace {

// Every folder name a routine knows, with the structure its property names. D_SPC uses B_SPC's.
const std::vector<PropertyEntry> kEntries = [] {
    // The root entry INDEX takes the CONSTRUCTION structure with ViewType 1, which kRoot shows as
    // <INDEX|CONSTRUCTION|1>. Routines that leave the root alone dump it as <||0>.
    std::vector<PropertyEntry> entries{{"INDEX", "CONSTRUCTION", 1}};
    for (const char* name :
         {"SPEC",     "MEET",         "PLAN",     "OTHRS",   "REGISTER", "ICON",    "FACILITY", "REPORT",
          "DRAWING",  "DRAWINGS",     "DRAWINGF", "D_DRAWF", "B_SPC",    "B_CHECK", "B_INST",   "B_DEVICE",
          "B_EXAM",   "B_MANUAL",     "K_LDR",    "K_BOOK",  "D_LDR",    "D_CHECK", "D_DEVICE", "D_EXAM",
          "D_MANUAL", "REGIST_K_LDR", "PHOTO",    "SURVEY",  "KITEN",    "SUIJUN",  "CHIKEI",   "ROSEN",
          "KASEN",    "YOUCHI",       "OTHRSOYO", "KAKUTE",  "DOC",      "BORING",  "TEST",     "SCHEDULE"})
        entries.push_back({name, name, 3});
    // ViewType 4 tells this entry apart from B_SPC's in a dump; the code 20 case expects
    // D_SPC<D_SPC|B_SPC|4>.
    entries.push_back({"D_SPC", "B_SPC", 4});
    // No folder named COREPIC is ever built. TheDrillHoleKeepsTheCorePictureProperty expects this
    // entry in a drill hole's SubProperties.
    entries.push_back({"COREPIC", "CORE", 3});
    return entries;
}();

// Each name gets a file holding all five variants and one ElmtProp row, so any variant a routine
// asks for can load. The loaded name carries a variant suffix: for example, PLAN loaded as Org is
// listed as PLANORG, and STLIST as STListTitle is listed as STLISTTITLE.
const char* const kStructures[] = {
    "CONSTRUCTION", "MEET",  "PLAN",         "OTHRS",  "REGISTER", "FACILITY", "REPORT",
    "DRAWING",      "B_SPC", "B_CHECK",      "B_INST", "B_DEVICE", "B_EXAM",   "B_MANUAL",
    "K_LDR",        "D_LDR", "REGIST_K_LDR", "PHOTO",  "SURVEY",   "SURV",     "SURV_DOC",
    "BORING",       "CORE",  "TEST",         "STLIST", "EZDOC",    "EZDRAWING"};

// Records what the manager asks of the folders factory and builds one survey folder, as a real
// factory would from FolderStructure.xml.
struct FakeFactory : IFoldersFactory {
    // log refers to the fixture's factoryLog, so requests from every factory the manager creates
    // collect in one place.
    explicit FakeFactory(std::vector<std::string>& log) : log(log) {}
    void LoadFromFile(const std::string& path) override {
        log.push_back("load " + std::filesystem::path(path).filename().string());
    }
    // KITEN is added only if it is absent, so a second Build of the same folder adds no duplicate.
    // The code 37 case expects KITEN to carry its property, which shows the build runs before
    // properties are assigned.
    void Build(TEdlFolder& folder, std::uint8_t kind) override {
        log.push_back("build " + folder.Name + " " + std::to_string(kind));
        if (folder.Name == "SURVEY" && folder.FindFolder("KITEN") == nullptr)
            add<TEdlFolder>(folder, "KITEN");
    }
    std::vector<std::string>& log;
};

class STDManagerTest : public ::testing::Test {
protected:
    // Code 60 is listed first under STD and then under EMPTY. The PrologueWithoutEntries case
    // expects the EMPTY folder in its message, so the later entry is the one used.
    void SetUp() override {
        owner = temp.folder("OwnerDat/Zarad");
        std::vector<std::pair<int, std::string>> standards;
        for (int code = 1; code <= 75; ++code)
            standards.push_back({code, "STD"});
        standards.push_back({60, "EMPTY"});
        writeOwnerData(owner, "国土交通省", 1, 1, "", standards);

        const auto std = temp.path() / "OwnerDat/Zarad/STD";
        // The Name attribute becomes the book name that the tests check, and History becomes the
        // book's History (H28 in TheWizardsBookIsKeptAndOtherCodesAreAppended).
        writeFolderProperty(std, "営繕工事", "H28", kEntries);
        std::vector<ElmtPropRow> rows;
        for (const char* name : kStructures) {
            writeStructure(std, name);
            // One row per structure: field 項目1 with FolderName set to the structure name, DataType
            // 1, Length 10, Need 2. attrRows counts these rows.
            rows.push_back({"項目1", name, 1, 10, 2});
        }
        writeElmtProp(std, rows);
        // This folder has a property file with no entries and nothing else; only code 60 points
        // here.
        writeFolderProperty(temp.path() / "OwnerDat/Zarad/EMPTY", "空", "", {});
    }

    // Each call builds a new manager over the same root, info and dataInfo. The maker lambda hands
    // it a fresh FakeFactory that writes into factoryLog.
    TSTDManager manager() {
        return TSTDManager(root, info, dataInfo,
                           [this] { return std::make_unique<FakeFactory>(factoryLog); });
    }

    // Names are returned in load order, so comparing against an expected vector checks the order
    // as well as the contents.
    std::vector<std::string> structures() const {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < info.StructureManager().Count(); ++i)
            names.push_back(info.StructureManager().Items(i).StructureName);
        return names;
    }

    // The sum over all attribute groups grows if ElmtProp is read again, because reads append
    // rows. This lets a test show that a second application reads nothing twice.
    std::size_t attrRows() const {
        std::size_t n = 0;
        const TAttrManager& attrs = info.StructureManager().AttrManager();
        for (std::size_t i = 0; i < attrs.Count(); ++i)
            n += attrs.Items(i).Count();
        return n;
    }

    // temp is declared first, so its folder exists before the other members and is removed only
    // after they are destroyed.
    TempFolder temp;
    std::string owner;
    TConstructionFolder root;
    TInfoManager info;
    TDataInfo dataInfo;
    std::vector<std::string> factoryLog;
};

// Each folder as Name<property name|Attr|ViewType>, depth first.
std::string dumpFolders(const TEdlFolder& folder) {
    std::string out = folder.Name + "<" + folder.Property.Name + "|" + folder.Property.Attr + "|" +
                      std::to_string(folder.Property.ViewType) + ">";
    std::string children;
    for (const auto& child : folder.Children)
        if (const TEdlFolder* sub = asFolder(child.get()))
            children += (children.empty() ? "" : " ") + dumpFolders(*sub);
    // Parentheses appear only around folder children, so leaves carry no empty "()".
    return children.empty() ? out : out + "(" + children + ")";
}

void addAll(TCustomEntityNode& parent, std::initializer_list<const char*> names) {
    for (const char* name : names)
        add<TEdlFolder>(parent, name);
}

// One routine scenario: the code to apply, a builder for the tree under root, and the expected
// structure list, folder dump and factory log.
struct RoutineCase {
    const char* label;
    std::uint8_t code;
    std::function<void(TConstructionFolder&)> build;
    std::vector<std::string> structures;
    std::string folders;
    std::vector<std::string> factory;
};

// gtest prints the parameter through this overload, so failures show the label rather than raw
// bytes.
void PrintTo(const RoutineCase& c, std::ostream* os) {
    *os << c.label;
}

class ApplyStandardRoutines : public STDManagerTest, public ::testing::WithParamInterface<RoutineCase> {};

TEST_P(ApplyStandardRoutines, GiveFoldersTheirPropertiesAndLoadStructuresInOrder) {
    const RoutineCase& c = GetParam();
    c.build(root);
    manager().ApplyStandard(c.code, owner);
    EXPECT_EQ(structures(), c.structures);
    EXPECT_EQ(dumpFolders(root), c.folders);
    EXPECT_EQ(factoryLog, c.factory);
    // Each application records exactly one book. Its Kind is the code, its Name comes from
    // FolderProperty's Name attribute, and OwnerName comes from OwnerData's Info/Name.
    ASSERT_EQ(dataInfo.Books.Count(), 1u);
    EXPECT_EQ(dataInfo.Books.Items(0).Kind, c.code);
    EXPECT_EQ(dataInfo.Books.Items(0).Name, "営繕工事");
    EXPECT_EQ(dataInfo.OwnerName, "国土交通省");
}

const std::string kRoot = "<INDEX|CONSTRUCTION|1>";

// A boring folder whose first child is (or is not) a drill hole, a TEST folder with its three parts
// and an OTHRS folder below BORING.
std::function<void(TConstructionFolder&)> boringTree(bool holeFirst) {
    return [holeFirst](TConstructionFolder& root) {
        auto& boring = add<TEdlFolder>(root, "BORING");
        if (holeFirst)
            add<TBoringFolder>(boring, "B1");
        else
            add<TEdlFolder>(boring, "LOG");
        add<TBoringFolder>(boring, "B2");
        add<TEdlFolder>(boring, "OTHRS");
        auto& test = add<TEdlFolder>(root, "TEST");
        addAll(test, {"当該ボーリング孔の調査", "既設孔の調査", "上記以外"});
    };
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ApplyStandardRoutines,
    ::testing::Values(
        RoutineCase{
            "Code52",
            52,
            [](TConstructionFolder& r) {
                // EXTRA has no entry, so it stays <||0>. SPEC and ICON get properties but load no
                // structure, and each loaded structure is followed by its ORG variant.
                addAll(r, {"SPEC", "PLAN", "MEET", "REGISTER", "OTHRS", "ICON", "EXTRA"});
            },
            {"CONSTRUCTION", "PLAN", "PLANORG", "MEET", "MEETORG", "REGISTER", "REGISTERORG", "OTHRS",
             "OTHRSORG"},
            kRoot + "(SPEC<SPEC|SPEC|3> PLAN<PLAN|PLAN|3> MEET<MEET|MEET|3> REGISTER<REGISTER|REGISTER|3> "
                    "OTHRS<OTHRS|OTHRS|3> ICON<ICON|ICON|3> EXTRA<||0>)",
            {}},
        RoutineCase{"Code48RenamesTheRegisterLedgerAfterTakingItsProperty",
                    48,
                    [](TConstructionFolder& r) {
                        addAll(r, {"SPEC", "OTHRS"});
                        // The expected dump shows REGIST_K_LDR taking its own entry's property and
                        // then being renamed REGISTER. Its parent K_BOOK gets ViewType 5 with
                        // empty names.
                        addAll(add<TEdlFolder>(r, "K_BOOK"), {"REGIST_K_LDR"});
                    },
                    {"CONSTRUCTION", "MEET",     "MEETORG",     "PLAN",         "PLANORG",        "B_SPC",
                     "B_SPCORG",     "B_CHECK",  "B_CHECKORG",  "B_INST",       "B_INSTORG",      "B_DEVICE",
                     "B_DEVICEORG",  "B_EXAM",   "B_EXAMORG",   "B_MANUAL",     "B_MANUALORG",    "OTHRS",
                     "OTHRSORG",     "REGISTER", "REGISTERORG", "REGIST_K_LDR", "REGIST_K_LDRORG"},
                    kRoot + "(SPEC<SPEC|SPEC|3> OTHRS<OTHRS|OTHRS|3> "
                            "K_BOOK<||5>(REGISTER<REGIST_K_LDR|REGIST_K_LDR|3>))",
                    {}},
        RoutineCase{"Code20DeviceFoldersUseTheBasicStructures",
                    20,
                    [](TConstructionFolder& r) {
                        // K_DRAW has no entry yet still gets ViewType 5. D_SPC takes its entry,
                        // whose Attr is B_SPC.
                        addAll(r, {"B_SPC", "D_SPC", "K_DRAW"});
                    },
                    {"CONSTRUCTION", "MEET",    "MEETORG",    "PLAN",     "PLANORG",     "B_SPC",
                     "B_SPCORG",     "B_CHECK", "B_CHECKORG", "B_INST",   "B_INSTORG",   "B_DEVICE",
                     "B_DEVICEORG",  "B_EXAM",  "B_EXAMORG",  "B_MANUAL", "B_MANUALORG", "D_LDR",
                     "D_LDRORG",     "OTHRS",   "OTHRSORG"},
                    kRoot + "(B_SPC<B_SPC|B_SPC|3> D_SPC<D_SPC|B_SPC|4> K_DRAW<||5>)",
                    {}},
        RoutineCase{
            "Code3Drawings",
            3,
            [](TConstructionFolder& r) {
                // Code 3 loads only DRAWING, with no ORG variant, and leaves the root at <||0>,
                // while the nested folders still get their properties.
                addAll(add<TEdlFolder>(r, "DRAWINGS"), {"DRAWINGF", "DRAWING"});
            },
            {"DRAWING"},
            "<||0>(DRAWINGS<DRAWINGS|DRAWINGS|3>(DRAWINGF<DRAWINGF|DRAWINGF|3> DRAWING<DRAWING|DRAWING|3>))",
            {}},
        RoutineCase{"Code12Photographs",
                    12,
                    [](TConstructionFolder& r) { addAll(r, {"PHOTO"}); },
                    {"PHOTO"},
                    "<||0>(PHOTO<PHOTO|PHOTO|3>)",
                    {}},
        RoutineCase{"Code37SurveyBuildsItsSubTreeFirst",
                    37,
                    [](TConstructionFolder& r) { addAll(r, {"SURVEY"}); },
                    {"SURVEY", "SURV", "SURVORG", "SURV_DOC"},
                    "<||0>(SURVEY<SURVEY|SURVEY|3>(KITEN<KITEN|KITEN|3>))",
                    {"load FolderStructure.xml", "build SURVEY 37"}},
        RoutineCase{"Code11BoringWithADrillHoleFirst",
                    11,
                    boringTree(true),
                    {"BORING", "CORE", "TEST", "STLISTTITLE", "STLISTEXAM", "OTHRS"},
                    "<||0>(BORING<||5>(B1<BORING|BORING|3> B2<||0> OTHRS<OTHRS|OTHRS|3>) "
                    "TEST<TEST|TEST|3>(当該ボーリング孔の調査<||5> 既設孔の調査<||5> 上記以外<||5>))",
                    {"load FolderStructure.xml", "build BORING 11"}},
        RoutineCase{"Code58BoringAddsTheBasicList",
                    58,
                    boringTree(true),
                    {"BORING", "CORE", "TEST", "STLISTTITLE", "STLISTEXAM", "STLISTBASIC", "OTHRS"},
                    "<||0>(BORING<||5>(B1<BORING|BORING|3> B2<||0> OTHRS<OTHRS|OTHRS|3>) "
                    "TEST<TEST|TEST|3>(当該ボーリング孔の調査<||5> 既設孔の調査<||5> 上記以外<||5>))",
                    {"load FolderStructure.xml", "build BORING 58"}},
        RoutineCase{"Code11BoringWhoseFirstChildIsNoDrillHoleStillProcessesTest",
                    11,
                    boringTree(false),
                    {"TEST", "STLISTTITLE", "STLISTEXAM", "OTHRS"},
                    "<||0>(BORING<||0>(LOG<||0> B2<||0> OTHRS<OTHRS|OTHRS|3>) "
                    "TEST<TEST|TEST|3>(当該ボーリング孔の調査<||5> 既設孔の調査<||5> 上記以外<||5>))",
                    {"load FolderStructure.xml", "build BORING 11"}},
        RoutineCase{"Code26ProcessesNeitherTestNorOthers",
                    26,
                    boringTree(true),
                    {"BORING"},
                    "<||0>(BORING<||5>(B1<BORING|BORING|3> B2<||0> OTHRS<||0>) "
                    "TEST<||0>(当該ボーリング孔の調査<||0> 既設孔の調査<||0> 上記以外<||0>))",
                    {"load FolderStructure.xml", "build BORING 26"}}),
    [](const auto& info) { return std::string(info.param.label); });

// After code 11, the first drill hole holds exactly one sub-property: the COREPIC entry with Attr
// CORE.
TEST_F(STDManagerTest, TheDrillHoleKeepsTheCorePictureProperty) {
    boringTree(true)(root);
    manager().ApplyStandard(11, owner);
    auto* hole = dynamic_cast<TBoringFolder*>(root.FindFolder("B1"));
    ASSERT_NE(hole, nullptr);
    ASSERT_EQ(hole->SubProperties.Count(), 1u);
    EXPECT_EQ(hole->SubProperties.Items(0).Name, "COREPIC");
    EXPECT_EQ(hole->SubProperties.Items(0).Attr, "CORE");
}

TEST_F(STDManagerTest, ApplyingTheSameCodeTwiceLoadsNothingTwice) {
    for (std::uint8_t code : {52, 3, 11, 37}) {
        SCOPED_TRACE(static_cast<int>(code));
        // Root, info and dataInfo are reset each round so the codes do not see each other's
        // results. factoryLog is not reset, and this test does not check it.
        root.Children.Clear();
        root.Property = TFolderProperty();
        info = TInfoManager();
        dataInfo = TDataInfo();
        addAll(root, {"SPEC", "PLAN", "DRAWING", "SURVEY"});
        boringTree(true)(root);

        manager().ApplyStandard(code, owner);
        const auto once = structures();
        const std::size_t rows = attrRows();
        // Routines with a prologue leave a changed property alone; the drawing routine re-assigns it.
        root.FindFolder("SPEC")->Property.ViewType = 9;
        root.FindFolder("DRAWING")->Property.ViewType = 9;

        manager().ApplyStandard(code, owner);
        EXPECT_EQ(structures(), once);
        EXPECT_EQ(attrRows(), rows);
        // A second application of the same code appends no second book.
        EXPECT_EQ(dataInfo.Books.Count(), 1u);
        EXPECT_EQ(root.FindFolder("SPEC")->Property.ViewType, 9);
        // Only code 3 re-assigns DRAWING's property, bringing ViewType back to 3; the other codes
        // keep the 9 set above.
        EXPECT_EQ(root.FindFolder("DRAWING")->Property.ViewType, code == 3 ? 3 : 9);
    }
}

// A book already listed with Kind 52 keeps its XMLName and Name when 52 is applied. Code 3 then
// appends a new book with History H28 and an empty XMLName.
TEST_F(STDManagerTest, TheWizardsBookIsKeptAndOtherCodesAreAppended) {
    TBook& own = dataInfo.Books.Add();
    own.Kind = 52;
    own.XMLName = "INDEX_C.XML";
    own.Name = "選択された要領";
    addAll(root, {"DRAWING"});
    manager().ApplyStandard(52, owner);
    manager().ApplyStandard(3, owner);
    ASSERT_EQ(dataInfo.Books.Count(), 2u);
    EXPECT_EQ(dataInfo.Books.Items(0).XMLName, "INDEX_C.XML");
    EXPECT_EQ(dataInfo.Books.Items(0).Name, "選択された要領");
    EXPECT_EQ(dataInfo.Books.Items(1).Kind, 3);
    EXPECT_EQ(dataInfo.Books.Items(1).History, "H28");
    EXPECT_EQ(dataInfo.Books.Items(1).XMLName, "");
}

TEST_F(STDManagerTest, CodeZeroIsNeverAppliedAndUnknownCodesAreOnlyRecorded) {
    addAll(root, {"SPEC", "BORING"});
    // The owner path does not exist, yet code 0 throws nothing and records neither a book nor an
    // owner name.
    manager().ApplyStandard(0, (temp.path() / "nowhere").string());
    EXPECT_EQ(dataInfo.Books.Count(), 0u);
    EXPECT_EQ(dataInfo.OwnerName, "");

    // Code 75 is listed in OwnerData but has no routine. The book and owner are recorded, while no
    // structure loads, the factory is never asked for, and no folder changes.
    manager().ApplyStandard(75, owner);
    ASSERT_EQ(dataInfo.Books.Count(), 1u);
    EXPECT_EQ(dataInfo.Books.Items(0).Kind, 75);
    EXPECT_EQ(dataInfo.Books.Items(0).Name, "営繕工事");
    EXPECT_EQ(dataInfo.OwnerName, "国土交通省");
    EXPECT_TRUE(structures().empty());
    EXPECT_TRUE(factoryLog.empty());
    EXPECT_EQ(dumpFolders(root), "<||0>(SPEC<||0> BORING<||0>)");
}

TEST_F(STDManagerTest, TheKindsTableNamesTheFolderStructureEntries) {
    // A name is returned only for codes that have one. Codes 3, 0 and 75 give nullptr.
    EXPECT_STREQ(StructureEntryName(52), "Const05_H28");
    EXPECT_STREQ(StructureEntryName(58), "Boring0200");
    EXPECT_EQ(StructureEntryName(3), nullptr);
    EXPECT_EQ(StructureEntryName(0), nullptr);
    EXPECT_EQ(StructureEntryName(75), nullptr);
}

// damage edits the organisation folder after SetUp has written it. expected checks the exception's
// dynamic type, and messageEnd is compared only against the end of the message, because the
// message begins with a path under the temporary folder.
struct FailureCase {
    const char* label;
    std::uint8_t code;
    std::function<void(const std::filesystem::path& owner)> damage;
    std::function<bool(const std::exception&)> expected;
    std::string messageEnd;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.label;
}

class ApplyStandardFailures : public STDManagerTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ApplyStandardFailures, ReportTheBadDataFile) {
    const FailureCase& c = GetParam();
    addAll(root, {"SPEC", "PLAN"});
    c.damage(owner);
    try {
        manager().ApplyStandard(c.code, owner);
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_TRUE(c.expected(e)) << e.what();
        const std::string message = e.what();
        // The size check comes first because compare throws std::out_of_range when its position
        // exceeds the message length.
        EXPECT_TRUE(
            message.size() >= c.messageEnd.size() &&
            message.compare(message.size() - c.messageEnd.size(), c.messageEnd.size(), c.messageEnd) == 0)
            << message;
    }
}

// dynamic_cast also accepts exceptions derived from E.
template <class E> std::function<bool(const std::exception&)> is() {
    return [](const std::exception& e) { return dynamic_cast<const E*>(&e) != nullptr; };
}

INSTANTIATE_TEST_SUITE_P(
    DataFiles, ApplyStandardFailures,
    ::testing::Values(
        FailureCase{"MissingOwnerData", 52,
                    [](const auto& o) { std::filesystem::remove(o / "OwnerData.xml"); }, is<EFileNotFound>(),
                    "Zarad/OwnerData.xmlが存在しません。"},
        FailureCase{"CodeWithoutStandardFolder", 52,
                    [](const auto& o) {
                        // The rewritten OwnerData lists only code 3, so applying 52 finds no
                        // standard folder.
                        writeOwnerData(o, "国土交通省", 1, 1, "", {{3, "STD"}});
                    },
                    is<EStandardNotListed>(), "のフォルダがありません。"},
        FailureCase{"MissingFolderProperty", 52,
                    [](const auto& o) { std::filesystem::remove(o / "STD" / "FolderProperty.XML"); },
                    is<EFileNotFound>(), "STD/FolderProperty.XMLが存在しません。"},
        FailureCase{"PrologueWithoutEntries", 60, [](const auto&) {}, is<EStructureErrorException>(),
                    "EMPTY/FolderProperty.XMLにフォルダ属性がありません。"},
        FailureCase{"MissingElmtProp", 52,
                    [](const auto& o) { std::filesystem::remove(o / "STD" / "ElmtProp.db"); },
                    is<EElmtPropMissing>(), "STD/ \"にElmtPropが存在しません。"},
        FailureCase{"MissingStructureFile", 52,
                    [](const auto& o) { std::filesystem::remove(o / "STD" / "PLAN.XML"); },
                    is<EFileNotFound>(), "STD/PLAN.XMLが存在しません。"}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
