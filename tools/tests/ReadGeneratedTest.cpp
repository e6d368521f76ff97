// Generated deliverables and the samples, read by the program as the set-up wizard would have it read
// them: every standard code applies to a deliverable of its family, and the samples give what their
// management files say.

#include "TestSupport.h"
#include "delivgen/Generator.h"

#include "base/Errors.h"
#include "base/FileUtil.h"
#include "base/ProgramFolders.h"
#include "base/Text.h"
#include "base/Xml.h"
#include "inspection/InspectData.h"
#include "model/EntityTree.h"
#include "reading/ReadSequence.h"
#include "reading/SetUpRules.h"
#include "reading/XmlContainer.h"
#include "relations/Relations.h"
#include "standards/DataInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <set>

namespace fs = std::filesystem;
using namespace veritan;
using namespace veritan::gen;
using veritan::gen::test::TempDir;

namespace {

// The samples are found under the source tree through the VERITAN_SOURCE_DIR definition, not
// relative to the working directory.
const fs::path kSamples = fs::path(VERITAN_SOURCE_DIR) / "samples";

// The program data comes from the build (bin/Veritan beside this test); work files go to a temporary
// folder.
class ReadFixture : public testing::Test {
protected:
    // Points work files at this fixture's temporary folder and starts with no process-wide
    // inspection data or XML container, so one test's read cannot leak into the next.
    void SetUp() override {
        setWorkRootForTesting(m_work.path());
        resetWorkFolderForTesting();
        DiscardInspectData();
        DiscardXMLContainer();
    }
    // Discards the process-wide state again, then clears the work root to empty before the reset,
    // so later tests do not keep pointing at the removed temporary folder.
    void TearDown() override {
        DiscardInspectData();
        DiscardXMLContainer();
        setWorkRootForTesting({});
        resetWorkFolderForTesting();
    }

    // Reads the deliverable in root (further media in `more`) for the ministry. With several fitting
    // standards the inspector picks `choice`, as on the wizard's standard page.
    TConstructionFolder& read(const fs::path& root, int choice = 0, std::vector<fs::path> more = {},
                              std::uint8_t owner = 1) {
        // FindCandidateStandards fills the list of standards that fit the deliverable. When none
        // fits, it holds a single entry of kind 0, which read() treats as a failure.
        TBooks candidates;
        FindCandidateStandards(root, OwnerDataFolder(owner), candidates);
        // Defaults to the first candidate. The loop then takes the last candidate whose Kind
        // equals choice, so choice 0, or a kind not offered, keeps the first.
        const TBook* chosen = &candidates.Items(0);
        for (std::size_t i = 0; i < candidates.Count(); ++i)
            if (candidates.Items(i).Kind == choice)
                chosen = &candidates.Items(i);
        EXPECT_NE(chosen->Kind, 0) << "no standard fits " << root;
        // The chosen standard's naming rules must also match the management file names under root.
        EXPECT_TRUE(XMLNameMatches(*chosen, root));
        TReadRequest request;
        request.DataRoot = root;
        request.OwnerType = owner;
        request.Book.Assign(*chosen);
        TReadCallbacks callbacks;
        // The lambda owns a copy of the further media and a counter, hence mutable. Each prompt
        // for the next medium hands out the next root and returns true. Once the list is used up
        // it returns false, so reading goes no further.
        callbacks.OnNextMedium = [more, next = std::size_t{0}](int, std::string& dataRoot) mutable {
            if (next >= more.size())
                return false;
            dataRoot = more[next++].string();
            return true;
        };
        // Reads into the process-wide inspection data. The returned reference stays valid only
        // until DiscardInspectData is called, as it is in TearDown.
        ReadConstruction(InspectData(), request, callbacks);
        return InspectData().ConstructionFolder();
    }

    TempDir m_work;
};

// Visits depth-first, parent before children; only TCustomEntityNode instances have children, and
// other entities are leaves.
void walk(const TCustomEntity& entity, const std::function<void(const TCustomEntity&)>& visit) {
    visit(entity);
    if (auto node = dynamic_cast<const TCustomEntityNode*>(&entity))
        for (const auto& child : node->Children)
            walk(*child, visit);
}

// Collects every file entity at or below entity, in walk order.
std::vector<const TEdlFile*> filesBelow(const TCustomEntity& entity) {
    std::vector<const TEdlFile*> files;
    walk(entity, [&](const TCustomEntity& e) {
        if (auto f = asFile(&e))
            files.push_back(f);
    });
    return files;
}

// Collects every document entity at or below entity, in walk order.
std::vector<const TEdlDocument*> documentsBelow(const TCustomEntity& entity) {
    std::vector<const TEdlDocument*> documents;
    walk(entity, [&](const TCustomEntity& e) {
        if (auto d = asDocument(&e))
            documents.push_back(d);
    });
    return documents;
}

// Counts element descendants named name but does not look inside a match, so a same-named element
// nested within a counted one is missed. Text and comment nodes are skipped.
int countElements(pugi::xml_node node, const std::string& name) {
    int n = 0;
    for (auto child : node.children()) {
        if (child.type() != pugi::node_element)
            continue;
        n += child.name() == name ? 1 : countElements(child, name);
    }
    return n;
}

// Every file entity has a path on one of the media, and every delivered file on them is an entity,
// except the photographs' reference drawings (the photo folder's files all lie in PIC).
void expectEveryFileWithItsPath(const TConstructionFolder& root, const std::vector<fs::path>& media) {
    // Paper-delivered files are skipped. Every other file entity must have a path to an existing
    // file, and its canonical path is collected for comparison with the media contents.
    std::set<fs::path> entityPaths;
    for (const TEdlFile* file : filesBelow(root)) {
        if (file->PaperDelivered)
            continue;
        const std::string& path = file->DeliveredFile->Path;
        EXPECT_FALSE(path.empty()) << file->Name;
        EXPECT_TRUE(file->DeliveredFile->Exists()) << path;
        // weakly_canonical lets differently spelled paths, relative or with redundant parts,
        // compare equal to those from the directory walk.
        entityPaths.insert(fs::weakly_canonical(path));
    }
    // Walks every medium. DTDs, anything under PHOTO/DRA and files directly in the medium root (no
    // slash in the relative path) are not expected as entities.
    for (const auto& medium : media)
        for (const auto& entry : fs::recursive_directory_iterator(medium)) {
            if (!entry.is_regular_file())
                continue;
            const std::string rel = entry.path().lexically_relative(medium).generic_string();
            const std::string ext = rel.substr(rel.rfind('.') + 1);
            if (ext == "DTD" || rel.rfind("PHOTO/DRA/", 0) == 0 || rel.find('/') == std::string::npos)
                continue;
            // Management files are read, not listed; data files named in records are entities.
            bool management = ext == "XML" && entityPaths.count(fs::weakly_canonical(entry.path())) == 0;
            if (!management) {
                EXPECT_TRUE(entityPaths.count(fs::weakly_canonical(entry.path()))) << rel;
            }
        }
}

// Descends one level per name from root. A folder matches by Name, or by JPNName when Name is
// empty, and if several children match the last one wins. Returns nullptr as soon as a level has
// no match, and root itself for an empty list.
const TEdlFolder* folderAt(const TConstructionFolder& root, const std::vector<std::string>& names) {
    const TEdlFolder* folder = &root;
    for (const auto& name : names) {
        const TEdlFolder* next = nullptr;
        for (const auto& child : folder->Children)
            if (auto f = asFolder(child.get());
                f && (f->Name == name || (f->Name.empty() && f->JPNName == name)))
                next = f;
        if (!next)
            return nullptr;
        folder = next;
    }
    return folder;
}

} // namespace

// ---- every code ----------------------------------------------------------------------------------------

class EveryStandardCode : public ReadFixture, public testing::WithParamInterface<int> {};

// Generates a deliverable for the code with tiny pictures and reads it with the generator's main
// code as the choice. It then checks that the code was applied with a name and a history and that
// the main code comes first among the books.
TEST_P(EveryStandardCode, AppliesToAGeneratedDeliverableOfItsFamily) {
    const int code = GetParam();
    TempDir dir;
    GenOptions options;
    options.code = code;
    options.outDir = dir.path();
    options.photos = 3;
    options.documents = 2;
    options.borings = 1;
    options.corePhotos = 1;
    options.photoWidth = 48;
    options.photoHeight = 32;
    auto generated = generateDeliverable(options);

    // The generator's main code can differ from the requested code, which is why it, not code,
    // picks the standard as the wizard would.
    const TConstructionFolder& root = read(dir.path(), generated.mainCode);

    // The requested code must be among the applied books even when it is not the main one.
    const TBook* book = InspectData().DataInfo().Books.FindByKind(static_cast<std::uint8_t>(code));
    ASSERT_NE(book, nullptr) << "code " << code << " was not applied";
    EXPECT_FALSE(book->Name.empty());
    EXPECT_FALSE(book->History.empty());
    EXPECT_EQ(InspectData().DataInfo().Books.Items(0).Kind, generated.mainCode);
    EXPECT_EQ(InspectData().DataInfo().OwnerName, "国土交通省");
    expectEveryFileWithItsPath(root, {dir.path()});
}

// Range's end is exclusive, so codes 1 to 74 each run once.
INSTANTIATE_TEST_SUITE_P(Codes1To74, EveryStandardCode, testing::Range(1, 75));

// ---- the other organisations --------------------------------------------------------------------------

class Organisations : public ReadFixture {};

// For owners 2 and 3, each case either reads a generated deliverable and checks the owner name and
// the first book's kind and name, or expects the organisation to find no fitting standard.
TEST_F(Organisations, ReadTheCodesTheyAcceptUnderTheirOwnNamesAndNoOthers) {
    struct Case {
        std::uint8_t owner;
        int code;
        const char* ownerName;
        const char* standardName; // nullptr: the organisation does not accept the deliverable
    } cases[] = {
        {2, 1, "農林水産省 農業農村整備", "工事完成図書の電子納品要領(案) 農業農村整備事業編"},
        {2, 2, "農林水産省 農業農村整備", "設計業務等の電子納品要領(案) 農業農村整備事業編"},
        {2, 52, "農林水産省 農業農村整備", nullptr},
        {3, 52, "国土交通省 港湾局", "港湾工事完成図書の電子納品等要領"},
        {3, 57, "国土交通省 港湾局", "港湾設計業務等の電子納品要領"},
        {3, 1, "国土交通省 港湾局", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.owner) + " / " + std::to_string(c.code));
        TempDir dir;
        GenOptions options;
        options.code = c.code;
        options.outDir = dir.path();
        options.photos = 2;
        options.documents = 1;
        options.photoWidth = 48;
        options.photoHeight = 32;
        generateDeliverable(options);
        TBooks candidates;
        FindCandidateStandards(dir.path(), OwnerDataFolder(c.owner), candidates);
        // A refused deliverable must yield exactly one candidate of kind 0, the same no-fit result
        // that read() guards against.
        if (!c.standardName) {
            ASSERT_EQ(candidates.Count(), 1u);
            EXPECT_EQ(candidates.Items(0).Kind, 0);
            continue;
        }
        // SetUp runs once for the whole loop, so each case clears the state left by the previous
        // read itself.
        DiscardInspectData();
        DiscardXMLContainer();
        read(dir.path(), c.code, {}, c.owner);
        const TDataInfo& info = InspectData().DataInfo();
        EXPECT_EQ(info.OwnerName, c.ownerName);
        ASSERT_FALSE(info.Books.empty());
        EXPECT_EQ(info.Books.Items(0).Kind, c.code);
        EXPECT_EQ(info.Books.Items(0).Name, c.standardName);
    }
}

// ---- the samples ---------------------------------------------------------------------------------------

using Samples = ReadFixture;

// Reads the construction sample and compares the tree with the sample's own management files:
// record counts per folder, the register's photographs, the meeting chain and the binders.
TEST_F(Samples, ConstructionGivesEveryRecordWithItsFilesTheMeetingChainAndTheBinders) {
    const fs::path sample = kSamples / "construction";
    const TConstructionFolder& root = read(sample);
    EXPECT_EQ(InspectData().DataInfo().Books.Items(0).Kind, 52);

    // Every record of a management file is a document of its folder (binders included).
    struct Folder {
        const char* name;
        const char* file;
        const char* record;
    } folders[] = {
        {"PLAN", "PLAN/PLAN.XML", "施工計画書情報"},       {"MEET", "MEET/MEET.XML", "打合せ簿情報"},
        {"OTHRS", "OTHRS/OTHRS.XML", "その他資料情報"},    {"REGISTER", "REGISTER/REGISTER.XML", "台帳情報"},
        {"DRAWINGF", "DRAWINGF/DRAWINGF.XML", "図面情報"}, {"PHOTO", "PHOTO/PHOTO.XML", "写真情報"}};
    for (const auto& f : folders) {
        const TEdlFolder* folder = root.FindFolder(f.name);
        ASSERT_NE(folder, nullptr) << f.name;
        // Counts records straight from the sample's XML, so the expected numbers come from the
        // sample. At least one record is required for the comparison to mean anything.
        int records = countElements(loadXmlFile(sample / f.file)->documentElement(), f.record);
        EXPECT_GT(records, 0) << f.name;
        EXPECT_EQ(static_cast<int>(documentsBelow(*folder).size()), records) << f.name;
    }
    // The photo folder's record count is also fixed at 30, the count the two-media sample must
    // give as well.
    EXPECT_EQ(documentsBelow(*root.FindFolder("PHOTO")).size(), 30u);
    expectEveryFileWithItsPath(root, {sample});

    // REGISTER.XML names the photographs before and after the works for the folder, which lists them.
    const TEdlFolder* ledgers = root.FindFolder("REGISTER");
    std::vector<std::string> photographs;
    // Only files that are direct children of the REGISTER folder are listed, each with its path
    // relative to the sample in generic form so separators do not depend on the platform.
    for (const auto& child : ledgers->Children)
        if (const TEdlFile* file = asFile(child.get()))
            photographs.push_back(
                file->JPNName + " " +
                fs::path(file->DeliveredFile->Path).lexically_relative(sample).generic_string());
    EXPECT_EQ(photographs, (std::vector<std::string>{"着手前写真（PRE-PIC.JPG） REGISTER/PRE-PIC.JPG",
                                                     "完成写真（POST-PIC.JPG） REGISTER/POST-PIC.JPG"}));
    // The register folder is shown as a list of files.
    EXPECT_EQ(ledgers->Property.ViewType, vtFiles);

    // Records 1 to 4 of MEET form a chain; record 2 sees all four, upper first.
    const TEdlDocument* second = nullptr;
    // Picks the meeting record whose serial number is 2; if several had it, the last one would be
    // taken.
    for (const TEdlDocument* d : documentsBelow(*root.FindFolder("MEET")))
        if (std::string(d->Node.child_value("シリアル番号")) == "2")
            second = d;
    ASSERT_NE(second, nullptr);
    TRelationList chain;
    // MakeRelations takes a non-const document, hence the const_cast; rtMeet asks for the
    // meeting-record relation, which fills chain.
    MakeRelations(&root, const_cast<TEdlDocument&>(*second), rtMeet, chain);
    std::vector<std::string> serials;
    for (const TEdlDocument* d : chain)
        serials.push_back(d->IsInvalid() ? "?" : d->Node.child_value("シリアル番号"));
    EXPECT_EQ(serials, (std::vector<std::string>{"1", "2", "3", "4"}));

    // BINDER.XML: two serial numbers and a nested binder in MEET, a file in PLAN and in OTHRS/ORG002,
    // and a Japanese name for the free folder OTHRS/ORG001/DOC01.
    auto binder = [&](const TCustomEntityNode* parent, const std::string& name) -> const TEdlBinder* {
        for (const auto& child : parent->Children)
            if (auto b = asBinder(child.get()); b && b->Name == name)
                return b;
        return nullptr;
    };
    const TEdlBinder* meet = binder(root.FindFolder("MEET"), "協議関係");
    ASSERT_NE(meet, nullptr);
    EXPECT_EQ(documentsBelow(*meet).size(), 3u); // two of its own, one in the nested binder
    ASSERT_NE(binder(meet, "協議関係（添付資料）"), nullptr);
    EXPECT_EQ(documentsBelow(*binder(meet, "協議関係（添付資料）")).size(), 1u);
    ASSERT_NE(binder(root.FindFolder("PLAN"), "施工計画書綴"), nullptr);
    ASSERT_NE(binder(folderAt(root, {"OTHRS", "ORG002"}), "出来形管理綴"), nullptr);
    const TEdlFolder* named = folderAt(root, {"OTHRS", "ORG001", "DOC01"});
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->JPNName, "品質管理記録（任意）");
}

// OTHRS.XML as real deliverables write it (その他サブフォルダ名), and as hand-made files spell it: both put
// each record into its declared sub-folder with its file found there.
TEST_F(Samples, OtherDocumentsLandInTheSubFoldersTheirFileDeclares) {
    // Two tag spellings for a sub-folder's name and Japanese name. Each pass rewrites OTHRS.XML in
    // a fresh copy of the sample using one of them.
    struct Spelling {
        const char* name;
        const char* jpnName;
    };
    for (const Spelling& spelling : {Spelling{"その他サブフォルダ名", "その他サブフォルダ日本語名"},
                                     Spelling{"サブフォルダ名", "サブフォルダ日本語名"}}) {
        SCOPED_TRACE(spelling.name);
        DiscardInspectData();
        DiscardXMLContainer();
        // Works on a copy so the sample under the source tree is never changed.
        TempDir copy;
        const fs::path root = copy.path() / "construction";
        fs::copy(kSamples / "construction", root, fs::copy_options::recursive);
        // Builds one record element with title, serial number and original file name; the software
        // version field is filled with x.
        auto record = [](const char* title, int serial, const char* file) {
            return std::string("<その他資料情報><資料名>") + title + "</資料名><オリジナルファイル情報><シリアル番号>" +
                   std::to_string(serial) + "</シリアル番号><オリジナルファイル名>" + file +
                   "</オリジナルファイル名><オリジナルファイル作成ソフトバージョン情報>x</"
                   "オリジナルファイル作成ソフトバージョン情報></オリジナルファイル情報></その他資料情報>";
        };
        // Wraps records in a sub-folder element whose name tags use this pass's spelling.
        auto sub = [&](const char* folder, const char* jpn, const std::string& records) {
            return std::string("<サブフォルダ情報><") + spelling.name + ">" + folder + "</" + spelling.name + "><" +
                   spelling.jpnName + ">" + jpn + "</" + spelling.jpnName + ">" + records + "</サブフォルダ情報>";
        };
        // ORG001 gets serials 1 and 2, and ORG002 gets serial 3 with OTH0005.PDF. The declaration
        // says Shift_JIS and the DOCTYPE names OTHRS05.DTD.
        const std::string xml = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n"
                                "<!DOCTYPE othrsdata SYSTEM \"OTHRS05.DTD\">\r\n<othrsdata>" +
                                sub("ORG001", "品質管理資料",
                                    record("品質証明書", 1, "OTH0001.PDF") + record("出来形管理資料", 2, "OTH0002.PDF")) +
                                sub("ORG002", "安全管理資料", record("安全訓練記録", 3, "OTH0005.PDF")) +
                                "</othrsdata>\r\n";
        // Converted from UTF-8 to CP932 so the bytes match the Shift_JIS declaration before the
        // read sees them.
        ASSERT_TRUE(writeFileAtomically(root / "OTHRS" / "OTHRS.XML", utf8ToCp932(xml)));

        const TConstructionFolder& tree = read(root);
        const TEdlFolder* others = tree.FindFolder("OTHRS");
        ASSERT_NE(others, nullptr);
        struct Expected {
            const char* folder;
            const char* jpnName;
            std::vector<std::string> files;
        } expected[] = {{"ORG001", "品質管理資料", {"OTHRS/ORG001/OTH0001.PDF", "OTHRS/ORG001/OTH0002.PDF"}},
                        {"ORG002", "安全管理資料", {"OTHRS/ORG002/OTH0005.PDF"}}};
        for (const Expected& e : expected) {
            const TEdlFolder* folder = folderAt(tree, {"OTHRS", e.folder});
            ASSERT_NE(folder, nullptr) << e.folder;
            EXPECT_EQ(folder->JPNName, e.jpnName);
            // Relative generic paths of the files below each record child, in tree order, compared
            // with the expected list in the same order.
            std::vector<std::string> paths;
            for (const auto& child : folder->Children) // the records' files (not the free folder's)
                if (dynamic_cast<const TEdlDocument*>(child.get()))
                    for (const TEdlFile* file : filesBelow(*child))
                        paths.push_back(fs::path(file->DeliveredFile->Path).lexically_relative(root).generic_string());
            EXPECT_EQ(paths, e.files) << e.folder;
        }
        // No record may stay directly under OTHRS; every one must have moved into its sub-folder.
        for (const auto& child : others->Children)
            EXPECT_EQ(dynamic_cast<const TEdlDocument*>(child.get()), nullptr) << "a record left in OTHRS itself";
    }
}

// Reads MEDIA1 and supplies MEDIA2 when asked. The photo media and the medium number of each file
// must follow the medium folder the file lies in.
TEST_F(Samples, TheConstructionOnTwoMediaReadsAsOneWithTheMediumOfEveryFile) {
    const fs::path media1 = kSamples / "construction-2media" / "MEDIA1";
    const fs::path media2 = kSamples / "construction-2media" / "MEDIA2";
    const TConstructionFolder& root = read(media1, 0, {media2});

    EXPECT_EQ(InspectData().DataInfo().PhotoMedia, (std::vector<int>{1, 2}));
    expectEveryFileWithItsPath(root, {media1, media2});
    std::set<int> media;
    for (const TEdlFile* file : filesBelow(root)) {
        const fs::path path = file->DeliveredFile->Path;
        // The expected medium comes from the path alone: a file under MEDIA2 gives 2, anything
        // else gives 1.
        const int expected = path.generic_string().find("/MEDIA2/") != std::string::npos ? 2 : 1;
        EXPECT_EQ(file->DeliveredFile->MediaNo, expected) << path;
        media.insert(file->DeliveredFile->MediaNo);
    }
    EXPECT_EQ(media, (std::set<int>{1, 2}));
    EXPECT_EQ(documentsBelow(*root.FindFolder("PHOTO")).size(), 30u);
}

// A read on a thread of its own, into data and a container of its own, leaves the process-wide ones
// untouched (the window goes on using them meanwhile); stopping it ends it with EOperationCancelled
// before the next folder or medium, never as an error of the deliverable.
TEST_F(Samples, AReadOnAnotherThreadUsesOnlyItsOwnDataAndStopsWhenCancelled) {
    const fs::path media1 = kSamples / "construction-2media" / "MEDIA1";
    const fs::path media2 = kSamples / "construction-2media" / "MEDIA2";
    TBooks candidates;
    // The request is built once, from the first candidate standard for owner 1, and reused by
    // every case.
    FindCandidateStandards(media1, OwnerDataFolder(1), candidates);
    ASSERT_FALSE(candidates.empty());
    TReadRequest request;
    request.DataRoot = media1;
    request.OwnerType = 1;
    request.Book.Assign(candidates.Items(0));

    struct Case {
        const char* what;
        int stopAtFolder; // 0: never; otherwise the folder report at which the stop is asked for
        bool stopAtMediumPrompt;
    } cases[] = {{"read to its end", 0, false}, {"stopped at the third folder", 3, false},
                 {"stopped while the next medium is asked for", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each run gets its own inspection data and container, passed to the ReadConstruction
        // overload that takes them instead of the process-wide ones.
        auto data = std::make_unique<TInspectData>();
        TXMLContainer container;
        std::atomic<bool> cancel{false};
        std::vector<std::string> folders, errors;
        std::size_t foldersAtPrompt = 0;
        TReadCallbacks callbacks;
        // The read checks this flag; the callbacks below set it from the worker thread during the
        // read.
        callbacks.Cancel = &cancel;
        callbacks.OnFolder = [&](const std::string& name) {
            folders.push_back(name);
            // A stopAtFolder of 0 never matches, since the count is at least 1 after the push.
            if (static_cast<int>(folders.size()) == c.stopAtFolder)
                cancel = true;
        };
        // Always offers MEDIA2 and records how many folders had been reported before the prompt,
        // so the checks can tell whether the second medium was read.
        callbacks.OnNextMedium = [&](int, std::string& root) {
            root = media2.string();
            foldersAtPrompt = folders.size();
            if (c.stopAtMediumPrompt)
                cancel = true;
            return true;
        };
        // Any error reported is a failure in every case, the cancelled runs included.
        callbacks.OnError = [&](const std::exception& e) { errors.push_back(e.what()); };
        bool cancelled = false;
        std::thread worker([&] {
            // TPrivateTreeScope is held for the whole thread body, around both the read and the
            // release of data.
            TPrivateTreeScope unshared;
            try {
                ReadConstruction(*data, container, request, callbacks);
            } catch (const EOperationCancelled&) {
                cancelled = true;
            }
            data.reset(); // a stopped read's tree goes on the thread that built it
        });
        // Joined before anything captured by reference is read, so the checks see the thread's
        // final values.
        worker.join();

        // gtest builds the message only when the expectation fails, so front() is reached only
        // when there is at least one error.
        EXPECT_TRUE(errors.empty()) << errors.front();
        // The process-wide data and container must still be empty, as SetUp left them.
        EXPECT_FALSE(HasInspectData()) << "the process-wide data were not used";
        EXPECT_EQ(XMLContainer().Count(), 0u) << "nor the process-wide container";
        // A run must end cancelled exactly when a stop was asked for.
        EXPECT_EQ(cancelled, c.stopAtFolder > 0 || c.stopAtMediumPrompt);
        // After a stop at a folder, no further folder may be reported. After a stop at the prompt,
        // the count must not grow. A full read must report folders after the prompt too.
        if (c.stopAtFolder > 0) {
            EXPECT_EQ(static_cast<int>(folders.size()), c.stopAtFolder) << "no folder after the stop";
        } else if (c.stopAtMediumPrompt) {
            EXPECT_EQ(folders.size(), foldersAtPrompt) << "the next medium was not read";
        } else {
            EXPECT_GT(folders.size(), foldersAtPrompt) << "the second medium was read too";
        }
    }
}

// Reads the design sample: main code 57 with 58 also applied, borings with their core photographs,
// and test sites sorted into three categories.
TEST_F(Samples, DesignGivesTheBoringsTheirCorePhotographsAndTheTestSitesTheirCategories) {
    const fs::path sample = kSamples / "design";
    const TConstructionFolder& root = read(sample);
    EXPECT_EQ(InspectData().DataInfo().Books.Items(0).Kind, 57);
    ASSERT_NE(InspectData().DataInfo().Books.FindByKind(58), nullptr);
    expectEveryFileWithItsPath(root, {sample});

    // ボーリング is accepted by folderAt as a Name or, when the folder has no Name, as its Japanese
    // name.
    const TEdlFolder* borings = folderAt(root, {"BORING", "ボーリング"});
    ASSERT_NE(borings, nullptr);
    std::vector<std::string> names;
    for (const auto& child : borings->Children)
        if (auto f = asFolder(child.get())) {
            names.push_back(f->Name);
            EXPECT_EQ(filesBelow(*f).size(), 5u) << f->Name; // DATA, LOG, DRA and two core photographs
            const TEdlFolder* cores = f->FindFolder("コア写真");
            ASSERT_NE(cores, nullptr);
            // Each boring's core-photograph folder must hold two documents.
            EXPECT_EQ(documentsBelow(*cores).size(), 2u);
        }
    EXPECT_EQ(names, (std::vector<std::string>{"1", "2"})); // "001" in the file, shown without zeros

    struct Category {
        const char* name;
        std::vector<std::string> sites;
    } categories[] = {{"当該ボーリング孔の調査", {"B-1", "B-2"}},
                      {"既設孔の調査", {"既設孔 No.1"}},
                      {"上記以外", {"原位置試験地点 No.1"}}};
    // Each category folder must list its sites by Japanese name in the given order, and each site
    // must have at least one file.
    for (const auto& c : categories) {
        const TEdlFolder* category = folderAt(root, {"BORING", "TEST", c.name});
        ASSERT_NE(category, nullptr) << c.name;
        std::vector<std::string> sites;
        for (const auto& child : category->Children)
            if (auto f = asFolder(child.get())) {
                sites.push_back(f->JPNName);
                EXPECT_FALSE(filesBelow(*f).empty()) << f->JPNName;
            }
        EXPECT_EQ(sites, c.sites) << c.name;
    }
    // Three report documents are expected, each with at least one file below it.
    EXPECT_EQ(documentsBelow(*root.FindFolder("REPORT")).size(), 3u);
    for (const TEdlDocument* report : documentsBelow(*root.FindFolder("REPORT")))
        EXPECT_FALSE(filesBelow(*report).empty()) << report->Name;
}
