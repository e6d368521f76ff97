// The deliverable check over generated deliverables and the samples: a clean deliverable of every
// family gives no error, and each planted fault gives its rule's finding on the entity it concerns and
// nothing else.

#include "TestSupport.h"
#include "delivgen/Generator.h"

#include "base/ProgramFolders.h"
#include "base/Text.h"
#include "check/DeliverableCheck.h"
#include "inspection/InspectData.h"
#include "model/EntityTree.h"
#include "reading/ReadSequence.h"
#include "reading/SetUpRules.h"
#include "reading/XmlContainer.h"

// It must come before the qpdf headers, which read it to decide how their PointerHolder type
// behaves; defined below them it would have no effect.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>

namespace fs = std::filesystem;
using namespace veritan;
using namespace veritan::gen;
using veritan::gen::test::TempDir;
using veritan::gen::test::readBytes;

namespace {

// This is the root of the bundled sample deliverables. It is found through the source-tree path
// that the build passes in as VERITAN_SOURCE_DIR, so the samples are read where they lie.
const fs::path kSamples = fs::path(VERITAN_SOURCE_DIR) / "samples";

// Writes in binary mode and truncates, so the planted bytes replace the whole file exactly as
// given, with no line-end translation; a missing file is created.
void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Replaces the first `from` after the first `anchor` (empty: from the start) in a Shift_JIS file.
void editXml(const fs::path& file, const std::string& anchor, const std::string& from, const std::string& to) {
    // The management files are Shift_JIS, so the text is turned into UTF-8 for the Japanese search
    // strings to match, then turned back before writing. A failed ASSERT ends only this helper,
    // not the test, and callers learn of it through failedParts. Example: with anchor
    // "P0000002.JPG" and from "<撮影箇所>", the edit lands on the first such tag after that
    // photograph's file name, not on the first tag in the file.
    std::string text = cp932ToUtf8(readBytes(file));
    const std::size_t start = anchor.empty() ? 0 : text.find(anchor);
    // An anchor that is absent gives npos; the check stops here and names the anchor, instead of
    // searching on from npos.
    ASSERT_NE(start, std::string::npos) << anchor << " not in " << file;
    const std::size_t at = text.find(from, start);
    ASSERT_NE(at, std::string::npos) << from << " not in " << file;
    // Only the first match after the anchor changes, so a single entity carries the planted value.
    text.replace(at, from.size(), to);
    writeBytes(file, utf8ToCp932(text));
}

// Removes the first element `name` (with its content) after the first `anchor` in a Shift_JIS file.
void removeElement(const fs::path& file, const std::string& anchor, const std::string& name) {
    // Uses the same decoding round trip as editXml. The element is found by its bare opening tag,
    // so it must be written without attributes. The cut runs from that tag through the first
    // closing tag after it.
    std::string text = cp932ToUtf8(readBytes(file));
    const std::size_t start = anchor.empty() ? 0 : text.find(anchor);
    ASSERT_NE(start, std::string::npos) << anchor << " not in " << file;
    const std::size_t open = text.find("<" + name + ">", start);
    ASSERT_NE(open, std::string::npos) << name << " not in " << file;
    const std::string closing = "</" + name + ">";
    const std::size_t close = text.find(closing, open);
    ASSERT_NE(close, std::string::npos) << closing << " not in " << file;
    // Example: "<a>" at offset 10, "x" at 13 and "</a>" at 14 give 14 + 4 - 10 = 8 bytes erased,
    // which is exactly "<a>x</a>".
    text.erase(open, close + closing.size() - open);
    writeBytes(file, utf8ToCp932(text));
}

// "/"-joined names below the construction folder; "" for the root, "-" for no entity.
std::string pathOf(const TCustomEntity* entity) {
    if (!entity)
        return "-";
    std::string path;
    // The walk climbs parents and stops at the entity that has none, so the top entity's name
    // never appears. The top gives "", and C under B under the top gives "B/C".
    for (const TCustomEntity* e = entity; e && e->Parent; e = e->Parent)
        path = e->Name + (path.empty() ? "" : "/" + path);
    return path;
}

// Searches depth-first, parents before children, and returns the first entity with that name. The
// Parent test skips the top, so the construction folder is never matched by name, and only
// entities that asNode accepts are searched below.
const TCustomEntity* findByName(const TCustomEntity& from, const std::string& name) {
    if (from.Name == name && from.Parent)
        return &from;
    if (const TCustomEntityNode* node = asNode(&from))
        for (const auto& child : node->Children)
            if (const TCustomEntity* found = findByName(*child, name))
                return found;
    return nullptr;
}

// An APP1 Exif block with DateTimeOriginal, put right after the start marker.
std::string withExifDate(const std::string& jpeg, const std::string& dateTime) {
    // The TIFF data starts with an 8-byte header whose first directory begins at offset 8. Each
    // directory below takes 18 bytes: a 2-byte count, one 12-byte entry and a 4-byte link (0:
    // none). So IFD0 runs from 8 to 26, where the Exif directory starts, and that one ends at 44,
    // where the date text is placed.
    std::string tiff = std::string("MM\0*\0\0\0\x08", 8);
    auto u16 = [](int v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; };
    auto u32 = [&](int v) { return u16(v >> 16) + u16(v & 0xFFFF); };
    tiff += u16(1) + u16(0x8769) + u16(4) + u32(1) + u32(26) + u32(0); // IFD0: the Exif IFD at 26
    // The count 20 is the 19 characters of a date such as "2020:01:02 10:00:00" plus the zero
    // appended below; a date of another length would disagree with it.
    tiff += u16(1) + u16(0x9003) + u16(2) + u32(20) + u32(44) + u32(0); // Exif IFD: the date at 44
    tiff += dateTime + std::string(1, '\0');
    const std::string payload = std::string("Exif\0\0", 6) + tiff;
    // The segment goes right after the 2-byte start marker. Its length field counts its own two
    // bytes, hence payload size + 2.
    return jpeg.substr(0, 2) + "\xFF\xE1" + u16(static_cast<int>(payload.size() + 2)) + payload + jpeg.substr(2);
}

void encryptPdf(const fs::path& file) {
    // The file is moved aside because the writer targets the file's own name; qpdf reads the moved
    // copy, which is deleted once the encrypted file is written.
    const fs::path plain = file.string() + ".plain";
    fs::rename(file, plain);
    QPDF pdf;
    pdf.processFile(plain.c_str());
    QPDFWriter writer(pdf, file.c_str());
    // The empty user password lets the PDF open without a password, which is why the fault table
    // expects a Warning here rather than the error given for a PDF that does not open.
    writer.setR6EncryptionParameters("", "owner", true, false, true, true, true, false, qpdf_r3p_none, true);
    writer.write();
    fs::remove(plain);
}

class CheckFixture : public testing::Test {
protected:
    void SetUp() override {
        // Each test gets its own work root under m_work and empty global read state. InspectData
        // and the XML container are shared across tests and would otherwise still hold an earlier
        // deliverable.
        setWorkRootForTesting(m_work.path());
        resetWorkFolderForTesting();
        DiscardInspectData();
        DiscardXMLContainer();
    }
    void TearDown() override {
        // State is cleared and the work root reset here, before m_work is destroyed and its folder
        // deleted.
        DiscardInspectData();
        DiscardXMLContainer();
        setWorkRootForTesting({});
        resetWorkFolderForTesting();
    }

    // Reads the deliverable as the wizard would (the standard `code` among the candidates) and checks it.
    TCheckResult check(const std::vector<fs::path>& roots, int code, std::uint8_t owner = 1, bool pictures = true) {
        // The first root is read directly. Each request for another medium hands out the next root
        // in order, ignoring the number asked for, and the answer is false once the list runs out.
        // `next` lives in the mutable lambda, so it counts across the requests of one read.
        read(roots.front(), code, owner, [roots, next = std::size_t{1}](int, std::string& dataRoot) mutable {
            if (next >= roots.size())
                return false;
            dataRoot = roots[next++].string();
            return true;
        });
        TCheckOptions options;
        // With Pictures false the photographs are not decoded;
        // WithoutPicturesNoPhotographIsDecoded pins this down.
        options.Pictures = pictures;
        return CheckDeliverable(InspectData(), roots, options);
    }

    // Reads the deliverable from its first medium; nextMedium answers the requests for the others.
    void read(const fs::path& first, int code, std::uint8_t owner,
              std::function<bool(int, std::string&)> nextMedium) {
        // Read state is discarded first, so a second read in the same test, as in the media tests,
        // starts empty.
        DiscardInspectData();
        DiscardXMLContainer();
        resetWorkFolderForTesting();
        TBooks candidates;
        FindCandidateStandards(first, OwnerDataFolder(owner), candidates);
        // The first candidate is the fallback; the loop then keeps the last candidate whose Kind
        // equals code. When none matches, the first candidate is read, and the EXPECT below fires
        // only if its Kind is 0.
        const TBook* chosen = &candidates.Items(0);
        for (std::size_t i = 0; i < candidates.Count(); ++i)
            if (candidates.Items(i).Kind == code)
                chosen = &candidates.Items(i);
        EXPECT_NE(chosen->Kind, 0) << "no standard fits " << first;
        TReadRequest request;
        request.DataRoot = first;
        request.OwnerType = owner;
        request.Book.Assign(*chosen);
        TReadCallbacks callbacks;
        callbacks.OnNextMedium = std::move(nextMedium);
        ReadConstruction(InspectData(), request, callbacks);
    }

    // Keeps findings whose level's enum value is no greater than worst's. Each becomes one line of
    // level, rule, entity path, file and message, for failure output.
    static std::string describe(const TCheckResult& result, TCheckLevel worst = TCheckLevel::Warning) {
        std::string text;
        for (const auto& f : result.Findings)
            if (static_cast<int>(f.Level) <= static_cast<int>(worst))
                text += std::string(checkLevelName(f.Level)) + " " + f.Rule + " " + pathOf(f.Entity) + " [" +
                        f.File + "] " + f.Message + "\n";
        return text;
    }

    // Holds the work root of the test; it is destroyed only after TearDown has reset the state
    // that points into it.
    TempDir m_work;
};

// ---- clean deliverables ----------------------------------------------------------------------------

TEST_F(CheckFixture, CleanGeneratedDeliverablesOfEveryFamilyGiveNoError) {
    // One revision of each family, old and new naming rules, civil, electrical, machinery and building.
    for (int code : {14, 1, 30, 39, 52, 15, 57, 4, 55, 61, 20, 71, 62, 34, 46, 74, 35, 68}) {
        // Each code gets a folder of its own, so files of one family never mix with the next
        // one's.
        TempDir out;
        GenOptions options;
        options.code = code;
        options.outDir = out.path();
        options.photos = 3;
        options.documents = 2;
        generateDeliverable(options);
        const TCheckResult result = check({out.path()}, code);
        // Only errors are listed when errors are counted; the warning count lists everything up to
        // Warning.
        EXPECT_EQ(result.Errors, 0) << "code " << code << "\n" << describe(result, TCheckLevel::Error);
        EXPECT_EQ(result.Warnings, 0) << "code " << code << "\n" << describe(result);
        // The check must report the code that was asked for, which shows that read chose that
        // candidate.
        EXPECT_EQ(result.Code, code);
    }
}

TEST_F(CheckFixture, BundledSamplesGiveNoError) {
    struct Sample {
        std::vector<fs::path> roots;
        int code;
    };
    // The two-media sample is given as two roots: check reads MEDIA1 and hands over MEDIA2 when
    // the reader asks for the next medium.
    const Sample samples[] = {
        {{kSamples / "construction"}, 52},
        {{kSamples / "construction-2media" / "MEDIA1", kSamples / "construction-2media" / "MEDIA2"}, 52},
        {{kSamples / "design"}, 57},
    };
    for (const auto& sample : samples) {
        const TCheckResult result = check(sample.roots, sample.code);
        // Errors and warnings are summed, so a warning alone also fails a sample.
        EXPECT_EQ(result.Errors + result.Warnings, 0) << sample.roots.front() << "\n" << describe(result);
    }
}

// ---- planted faults ------------------------------------------------------------------------------------

struct Fault {
    const char* name;
    // Changes the copy whose root it receives. It may fail through gtest assertions or by
    // throwing; both are caught by the test below.
    std::function<void(const fs::path& root)> plant;
    const char* rule;
    TCheckLevel level;
    // The entity of the finding: a name looked up in the tree, "^NAME" for the parent of that entity,
    // "" for the construction folder, "-" for none.
    const char* entity;
    // When given, it is compared exactly with the finding's File, a path from the deliverable's
    // root.
    const char* file; // the finding's file, or nullptr when not compared
};

class PlantedFaults : public CheckFixture {
protected:
    // One code-52 deliverable serves the whole suite, and each case works on a copy of it. The
    // heap TempDir lives from before the suite's first test until after its last.
    static void SetUpTestSuite() {
        s_pristine = new TempDir;
        GenOptions options;
        options.code = 52;
        options.outDir = s_pristine->path();
        options.photos = 3;
        options.documents = 2;
        generateDeliverable(options);
    }
    static void TearDownTestSuite() {
        // Deleting the TempDir removes the folder.
        delete s_pristine;
        s_pristine = nullptr;
    }
    static TempDir* s_pristine;
};
TempDir* PlantedFaults::s_pristine = nullptr;

// Each entry plants one fault and names the single finding it must add. Where the naming rule is
// the point, names change in the XML and on disc together, so the file neither goes missing nor is
// left over.
const Fault kFaults[] = {
    {"missing original", [](const fs::path& r) { fs::remove(r / "MEET/ORG/M0002_01.PDF"); }, "file-missing",
     TCheckLevel::Error, "M0002_01.PDF", nullptr},
    {"leftover file", [](const fs::path& r) { writeBytes(r / "Thumbs.db", "x"); }, "file-unreferenced",
     TCheckLevel::Warning, "-", "Thumbs.db"},
    // Its name breaks the photographs' naming rule too; the file is reported once, for being there.
    {"leftover file among the photographs", [](const fs::path& r) { writeBytes(r / "PHOTO/PIC/Thumbs.db", "x"); },
     "file-unreferenced", TCheckLevel::Warning, "-", "PHOTO/PIC/Thumbs.db"},
    // The ledger's photograph of the site before the works, named by REGISTER.XML for the folder itself
    // (present, it is referenced: the pristine deliverable has no finding).
    {"ledger photograph missing", [](const fs::path& r) { fs::remove(r / "REGISTER/PRE-PIC.JPG"); },
     "file-missing", TCheckLevel::Error, "PRE-PIC.JPG", nullptr},
    {"photo name",
     [](const fs::path& r) {
         // "P0000003" has seven digits after P and "P000003" has six, so the name breaks the rule
         // while still matching its record.
         editXml(r / "PHOTO/PHOTO.XML", "", "P0000003.JPG", "P000003.JPG");
         fs::rename(r / "PHOTO/PIC/P0000003.JPG", r / "PHOTO/PIC/P000003.JPG");
     },
     "name-rule", TCheckLevel::Error, "P000003.JPG", "PHOTO/PIC/P000003.JPG"},
    {"name in lower case",
     [](const fs::path& r) {
         // Only the case changes, so the finding is about lower case alone.
         editXml(r / "PLAN/PLAN.XML", "", "PLA01_02.PDF", "pla01_02.pdf");
         fs::rename(r / "PLAN/ORG/PLA01_02.PDF", r / "PLAN/ORG/pla01_02.pdf");
     },
     "name-rule", TCheckLevel::Error, "pla01_02.pdf", nullptr},
    {"name longer than 8 + 4",
     [](const fs::path& r) {
         // The base "M00001_01" has nine characters, one over eight, while the two-letter
         // extension keeps the whole name at 12.
         editXml(r / "MEET/MEET.XML", "", "M0001_01.PDF", "M00001_01.PD");
         fs::rename(r / "MEET/ORG/M0001_01.PDF", r / "MEET/ORG/M00001_01.PD");
     },
     "name-rule", TCheckLevel::Error, "M00001_01.PD", nullptr},
    {"drawing name",
     [](const fs::path& r) {
         // The drawing keeps its extension but takes a free name instead of the drawing naming
         // pattern.
         editXml(r / "DRAWINGF/DRAWINGF.XML", "", "001C0PLZ.P21", "PLAN1.P21");
         fs::rename(r / "DRAWINGF/001C0PLZ.P21", r / "DRAWINGF/PLAN1.P21");
     },
     "name-rule", TCheckLevel::Error, "PLAN1.P21", nullptr},
    {"serial number twice",
     [](const fs::path& r) {
         // The first serial number 2 after PLA01_02.PDF becomes 1, so the number 1 is used twice.
         // The table expects the finding on the parent of PLA02_01.PDF.
         editXml(r / "PLAN/PLAN.XML", "PLA01_02.PDF", "<シリアル番号>2</シリアル番号>", "<シリアル番号>1</シリアル番号>");
     },
     "name-rule", TCheckLevel::Error, "^PLA02_01.PDF", nullptr},
    {"mandatory value of an original file left out",
     [](const fs::path& r) {
         // The whole element, tags included, is replaced by nothing, so the pattern must match the
         // generated value to the letter.
         editXml(r / "PLAN/PLAN.XML", "",
                 "<施工計画書オリジナルファイル作成ソフトバージョン情報>文書作成ソフト "
                 "Ver.16.0</施工計画書オリジナルファイル作成ソフトバージョン情報>",
                 "");
     },
     "element-required", TCheckLevel::Error, "PLA01_01.PDF", nullptr},
    {"mandatory group of a photograph left out",
     [](const fs::path& r) { removeElement(r / "PHOTO/PHOTO.XML", "P0000002.JPG", "撮影情報"); }, "element-required",
     TCheckLevel::Error, "^P0000002.JPG", nullptr},
    {"mandatory value of a group that is present left out",
     [](const fs::path& r) { removeElement(r / "PHOTO/PHOTO.XML", "P0000002.JPG", "撮影年月日"); },
     "element-required", TCheckLevel::Error, "^P0000002.JPG", nullptr},
    {"half-width letters in a full-width value of a photograph",
     [](const fs::path& r) { editXml(r / "PHOTO/PHOTO.XML", "P0000002.JPG", "<写真-大分類>", "<写真-大分類>ABC"); },
     "element-type", TCheckLevel::Error, "^P0000002.JPG", nullptr},
    {"half-width digit in a full-width value of an original file",
     [](const fs::path& r) {
         // Prepends a half-width "1" to the content of PLA01_01.PDF's record.
         editXml(r / "PLAN/PLAN.XML", "PLA01_01.PDF", "<オリジナルファイル内容>", "<オリジナルファイル内容>1");
     },
     "element-type", TCheckLevel::Error, "PLA01_01.PDF", nullptr},
    {"half-width blank in a full-width value of the index file",
     [](const fs::path& r) {
         // Puts a half-width blank inside a full-width value of INDEX_C.XML, whose findings land
         // on the construction folder.
         editXml(r / "INDEX_C.XML", "", "<発注者-大分類>国土交通省", "<発注者-大分類>国土 交通省");
     },
     "element-type", TCheckLevel::Error, "", nullptr},
    {"date that does not exist",
     [](const fs::path& r) {
         // Overwrites the opening tag and the ten date characters after it: the replaced length is
         // that of the tag plus "2023-04-18". Any ten-character date there is therefore replaced
         // in place, here with 2023-02-30, a day February never has.
         std::string text = cp932ToUtf8(readBytes(r / "PHOTO/PHOTO.XML"));
         const std::size_t at = text.find("<撮影年月日>", text.find("P0000002.JPG"));
         text.replace(at, std::string("<撮影年月日>2023-04-18").size(), "<撮影年月日>2023-02-30");
         writeBytes(r / "PHOTO/PHOTO.XML", utf8ToCp932(text));
     },
     "element-type", TCheckLevel::Error, "^P0000002.JPG", nullptr},
    {"value too long",
     [](const fs::path& r) {
         // Puts 128 full-width characters ahead of the title; the table expects element-length on
         // the parent of P0000002.JPG.
         std::string longTitle;
         for (int i = 0; i < 128; ++i)
             longTitle += "長";
         editXml(r / "PHOTO/PHOTO.XML", "P0000002.JPG", "<写真タイトル>", "<写真タイトル>" + longTitle);
     },
     "element-length", TCheckLevel::Error, "^P0000002.JPG", nullptr},
    {"machine-dependent character",
     [](const fs::path& r) { editXml(r / "PHOTO/PHOTO.XML", "P0000002.JPG", "<撮影箇所>", "<撮影箇所>①"); },
     "character-set", TCheckLevel::Error, "^P0000002.JPG", nullptr},
    {"half-width katakana",
     [](const fs::path& r) { editXml(r / "PHOTO/PHOTO.XML", "P0000002.JPG", "<撮影箇所>", "<撮影箇所>ｶﾅ"); },
     "character-set", TCheckLevel::Error, "^P0000002.JPG", nullptr},
    {"older DTD",
     [](const fs::path& r) {
         // The reference switches to PLAN04.DTD, and a stub of that name is written, so the file
         // the XML names exists and only its revision differs.
         editXml(r / "PLAN/PLAN.XML", "", "PLAN05.DTD", "PLAN04.DTD");
         writeBytes(r / "PLAN/PLAN04.DTD", "<!-- -->");
     },
     "dtd-version", TCheckLevel::Error, "PLAN", "PLAN/PLAN.XML"},
    {"DTD file missing", [](const fs::path& r) { fs::remove(r / "MEET/MEET05.DTD"); }, "dtd-version",
     TCheckLevel::Error, "MEET", "MEET/MEET.XML"},
    {"label of another revision",
     [](const fs::path& r) { editXml(r / "INDEX_C.XML", "", "<適用要領基準>土木", "<適用要領基準>土木200805-01 "); },
     "standard-label",
     TCheckLevel::Error, "", "INDEX_C.XML"},
    {"photograph taken outside the works period",
     [](const fs::path& r) {
         // The same in-place date overwrite as above, with a real date before the works period, so
         // only date-range should fire, and at Warning level.
         std::string text = cp932ToUtf8(readBytes(r / "PHOTO/PHOTO.XML"));
         const std::size_t at = text.find("<撮影年月日>", text.find("P0000002.JPG"));
         text.replace(at, std::string("<撮影年月日>2023-04-18").size(), "<撮影年月日>1999-01-04");
         writeBytes(r / "PHOTO/PHOTO.XML", utf8ToCp932(text));
     },
     "date-range", TCheckLevel::Warning, "^P0000002.JPG", nullptr},
    {"truncated photograph",
     [](const fs::path& r) {
         // Only the first half of the bytes is kept, so the JPEG ends early; it is found only
         // because check decodes pictures by default.
         const std::string bytes = readBytes(r / "PHOTO/PIC/P0000001.JPG");
         writeBytes(r / "PHOTO/PIC/P0000001.JPG", bytes.substr(0, bytes.size() / 2));
     },
     "photo-picture", TCheckLevel::Error, "P0000001.JPG", "PHOTO/PIC/P0000001.JPG"},
    {"Exif date other than the photograph's date",
     [](const fs::path& r) {
         // The added Exif date differs from the date in the photograph's record; the table expects
         // a Warning for it.
         const std::string bytes = readBytes(r / "PHOTO/PIC/P0000002.JPG");
         writeBytes(r / "PHOTO/PIC/P0000002.JPG", withExifDate(bytes, "2020:01:02 10:00:00"));
     },
     "photo-picture", TCheckLevel::Warning, "P0000002.JPG", "PHOTO/PIC/P0000002.JPG"},
    {"west of the boundary east of its east",
     [](const fs::path& r) { editXml(r / "INDEX_C.XML", "", "<西側境界座標経度>1400230", "<西側境界座標経度>1400500"); },
     "coordinate", TCheckLevel::Error, "", nullptr},
    {"latitude without its leading zero",
     [](const fs::path& r) { editXml(r / "INDEX_C.XML", "", "<北側境界座標緯度>0360512", "<北側境界座標緯度>360512"); },
     "coordinate", TCheckLevel::Error, "", nullptr},
    {"PDF that does not open",
     [](const fs::path& r) { writeBytes(r / "PLAN/ORG/PLA01_01.PDF", "%PDF-1.4\nnot really\n"); }, "pdf",
     TCheckLevel::Error, "PLA01_01.PDF", "PLAN/ORG/PLA01_01.PDF"},
    {"encrypted PDF", [](const fs::path& r) { encryptPdf(r / "MEET/ORG/M0001_01.PDF"); }, "pdf", TCheckLevel::Warning,
     "M0001_01.PDF", "MEET/ORG/M0001_01.PDF"},
    {"feature-comment file in the exchange mode",
     [](const fs::path& r) {
         std::string bytes = readBytes(r / "DRAWINGF/002C0PFZ.SFC");
         const std::size_t at = bytes.find("feature_mode");
         // If the generated SFC lacks this text, the ASSERT ends the plant, and the test skips the
         // case through failedParts.
         ASSERT_NE(at, std::string::npos);
         bytes.replace(at, std::string("feature_mode").size(), "AP202_mode");
         writeBytes(r / "DRAWINGF/002C0PFZ.SFC", bytes);
     },
     "cad-file", TCheckLevel::Error, "002C0PFZ.SFC", "DRAWINGF/002C0PFZ.SFC"},
    {"drawing without SXF header",
     [](const fs::path& r) { writeBytes(r / "DRAWINGF/001C0PLZ.P21", "drawing\r\n"); }, "cad-file",
     TCheckLevel::Error, "001C0PLZ.P21", "DRAWINGF/001C0PLZ.P21"},
};

// Counts the failed parts of the running test so far. Comparing the count before and after a plant
// shows whether that plant's helpers recorded a failure, since an ASSERT inside a helper cannot
// end the test.
int failedParts() {
    const testing::TestResult* result = testing::UnitTest::GetInstance()->current_test_info()->result();
    int failed = 0;
    for (int i = 0; i < result->total_part_count(); ++i)
        failed += result->GetTestPartResult(i).failed() ? 1 : 0;
    return failed;
}

TEST_F(PlantedFaults, EachFaultGivesItsRulesFindingOnItsEntityAndNothingElse) {
    // This identifies a finding without its message, so the same finding in the pristine and the
    // planted copy gives the same key.
    auto key = [](const TCheckFinding& f) {
        return f.Rule + "|" + checkLevelName(f.Level) + "|" + pathOf(f.Entity) + "|" + f.File + "|" + f.Element;
    };
    // The pristine copy must have no errors or warnings, but it may have Info findings; their keys
    // are recorded so they do not count as new.
    std::set<std::string> clean;
    {
        const TCheckResult result = check({s_pristine->path()}, 52);
        ASSERT_EQ(result.Errors + result.Warnings, 0) << describe(result);
        for (const auto& f : result.Findings)
            clean.insert(key(f));
    }
    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        // Each fault gets a fresh copy of the pristine deliverable, so faults never stack.
        TempDir copy;
        fs::copy(s_pristine->path(), copy.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // A fault that cannot be planted (the generator changed) fails its case and the table goes on.
        const int failures = failedParts();
        // An exception, such as a failed rename, becomes a failure of this case instead of ending
        // the whole table.
        try {
            fault.plant(copy.path());
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        if (failedParts() != failures)
            continue;
        const TCheckResult result = check({copy.path()}, 52);
        std::vector<const TCheckFinding*> added;
        // Information (the pixel-count guide) follows the renamed files; it is no fault.
        for (const auto& f : result.Findings)
            if (f.Level != TCheckLevel::Info && !clean.count(key(f)))
                added.push_back(&f);
        // Exactly one finding must remain beyond Info and the pristine ones. Otherwise the
        // comparisons below would run against the wrong finding, so the case stops.
        EXPECT_EQ(added.size(), 1u) << describe(result);
        if (added.size() != 1)
            continue;
        const TCheckFinding& f = *added.front();
        EXPECT_EQ(f.Rule, fault.rule) << f.Message;
        EXPECT_EQ(f.Level, fault.level) << f.Message;
        // "-" means no entity and "" means the construction folder; any other name is looked up in
        // the tree of this check's read, because entity pointers belong to that read.
        std::string wanted = fault.entity;
        const TCustomEntity* expected = nullptr;
        if (wanted == "-") {
            EXPECT_EQ(f.Entity, nullptr) << pathOf(f.Entity);
        } else if (wanted.empty()) {
            EXPECT_EQ(f.Entity, &InspectData().ConstructionFolder()) << pathOf(f.Entity);
        } else {
            const bool parent = wanted[0] == '^';
            expected = findByName(InspectData().ConstructionFolder(), parent ? wanted.substr(1) : wanted);
            ASSERT_NE(expected, nullptr) << wanted;
            // "^P0000002.JPG" becomes the parent of the P0000002.JPG entity, where the table
            // expects record-level findings.
            if (parent)
                expected = expected->Parent;
            EXPECT_EQ(f.Entity, expected) << pathOf(f.Entity) << " instead of " << pathOf(expected);
        }
        // Left nullptr, the finding's file is not compared.
        if (fault.file) {
            EXPECT_EQ(f.File, fault.file);
        }
        // Every finding must carry a message.
        EXPECT_FALSE(f.Message.empty());
    }
}

// A group the record may leave out is no fault when it is absent, nor are the mandatory values it would
// hold; neither is full-width text with full-width digits, blanks and line breaks.
TEST_F(PlantedFaults, WhatTheRecordMayLeaveOutOrHoldIsNoFault) {
    // Each of these changes must leave no error and no warning. Pictures are off because no
    // picture is touched.
    struct Case {
        const char* name;
        std::function<void(const fs::path& root)> plant;
    } const cases[] = {
        {"related documents of a meeting record",
         [](const fs::path& r) { removeElement(r / "MEET/MEET.XML", "", "関連資料"); }},
        {"facility of the index file", [](const fs::path& r) { removeElement(r / "INDEX_C.XML", "", "施設情報"); }},
        {"full-width digits, blank and line break in a full-width value",
         [](const fs::path& r) {
             editXml(r / "PHOTO/PHOTO.XML", "P0000002.JPG", "<写真-大分類>工事", "<写真-大分類>工事（その１２）　第\r\n２回");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir copy;
        fs::copy(s_pristine->path(), copy.path(), fs::copy_options::recursive);
        const int failures = failedParts();
        // Unlike the fault table, the plant is not wrapped in try, so an exception here ends the
        // whole test.
        c.plant(copy.path());
        if (failedParts() != failures)
            continue;
        const TCheckResult result = check({copy.path()}, 52, 1, false);
        EXPECT_EQ(result.Errors + result.Warnings, 0) << describe(result);
    }
}

// This is the same truncation as in the fault table: with pictures off the check finds no error,
// with them on exactly one.
TEST_F(PlantedFaults, WithoutPicturesNoPhotographIsDecoded) {
    TempDir copy;
    fs::copy(s_pristine->path(), copy.path(), fs::copy_options::recursive);
    const std::string bytes = readBytes(copy.path() / "PHOTO/PIC/P0000001.JPG");
    writeBytes(copy.path() / "PHOTO/PIC/P0000001.JPG", bytes.substr(0, bytes.size() / 2));
    EXPECT_EQ(check({copy.path()}, 52, 1, false).Errors, 0);
    EXPECT_EQ(check({copy.path()}, 52, 1, true).Errors, 1);
}

// The level of a rule follows the organisation and the standard: leftover files are a caution for the
// current revisions and an error for the older ones.
TEST_F(CheckFixture, LevelOfALeftoverFileFollowsOrganisationAndStandard) {
    // The owner number selects the owner data folder in read. Code 52 expects a Warning for owners
    // 1 and 3; code 1 expects an Error for owners 1 and 2.
    struct Case {
        int code;
        std::uint8_t owner;
        TCheckLevel level;
    } const cases[] = {
        {52, 1, TCheckLevel::Warning},
        {52, 3, TCheckLevel::Warning},
        {1, 1, TCheckLevel::Error},
        {1, 2, TCheckLevel::Error},
    };
    for (const Case& c : cases) {
        TempDir out;
        GenOptions options;
        options.code = c.code;
        options.outDir = out.path();
        options.photos = 2;
        options.documents = 1;
        generateDeliverable(options);
        // One leftover file at the deliverable's root must give exactly one file-unreferenced
        // finding.
        writeBytes(out.path() / "Thumbs.db", "x");
        const TCheckResult result = check({out.path()}, c.code, c.owner);
        int leftovers = 0;
        for (const auto& f : result.Findings)
            if (f.Rule == "file-unreferenced") {
                ++leftovers;
                EXPECT_EQ(f.Level, c.level) << "code " << c.code << " owner " << int(c.owner);
            }
        EXPECT_EQ(leftovers, 1) << "code " << c.code << " owner " << int(c.owner) << "\n" << describe(result);
    }
}

TEST_F(CheckFixture, MediaNumbersMustAgreeWithTheMediaRead) {
    TempDir out;
    GenOptions options;
    options.code = 52;
    options.outDir = out.path();
    options.photos = 3;
    options.documents = 2;
    options.media = 2;
    generateDeliverable(options);
    const fs::path media1 = out.path() / mediumFolderName(1), media2 = out.path() / mediumFolderName(2);
    // With the true numbers there must be no error, so the single error below comes from the edit.
    ASSERT_EQ(check({media1, media2}, 52).Errors, 0);
    // The second medium now claims to be medium 1.
    editXml(media2 / "INDEX_C.XML", "", "<メディア番号>2</メディア番号>", "<メディア番号>1</メディア番号>");
    const TCheckResult result = check({media1, media2}, 52);
    ASSERT_EQ(result.Errors, 1) << describe(result);
    // The mismatch must be the first finding, under standard-label, naming the element メディア番号.
    EXPECT_EQ(result.Findings.front().Rule, "standard-label");
    EXPECT_EQ(result.Findings.front().Element, "メディア番号");
}

// What the window checks is what it has read: every medium read from a folder of its own; of discs read
// one after another in one drive, the one still in it, the others named as not at hand. The check of
// what is at hand finds no fault in a clean deliverable either way.
TEST_F(CheckFixture, MediaToCheckAreTheMediaReadThatAreStillAtHand) {
    TempDir out;
    GenOptions options;
    options.code = 52;
    options.outDir = out.path();
    options.photos = 3;
    options.documents = 2;
    options.media = 2;
    generateDeliverable(options);
    const fs::path media[] = {out.path() / mediumFolderName(1), out.path() / mediumFolderName(2)};
    // This simulates changing discs: the drive folder is emptied and refilled with a copy of the
    // disc, so after a later insert the same path holds another medium.
    auto insert = [](const fs::path& drive, const fs::path& disc) {
        fs::remove_all(drive);
        fs::copy(disc, drive, fs::copy_options::recursive);
    };
    struct Case {
        const char* name;
        bool oneDrive;
        // 0 leaves the last medium read in the drive; n puts medium n back after the read.
        int inDriveAfterwards; // with oneDrive: the disc left in the drive (0: the last one read)
        std::vector<int> atHand;
        std::vector<int> missing;
    } const cases[] = {
        {"each medium from a folder of its own", false, 0, {1, 2}, {}},
        {"one drive, the last disc still in it", true, 0, {2}, {1}},
        {"one drive, the first disc put back afterwards", true, 1, {}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir drive;
        const fs::path disc = drive.path() / "drive";
        if (c.oneDrive) {
            insert(disc, media[0]);
            // The reader asks for media by number from 1; the callback swaps that disc into the
            // same drive path and answers with it.
            read(disc, 52, 1, [&](int number, std::string& dataRoot) {
                insert(disc, media[number - 1]);
                dataRoot = disc.string();
                return true;
            });
            if (c.inDriveAfterwards)
                insert(disc, media[c.inDriveAfterwards - 1]);
        } else {
            read(media[0], 52, 1, [&](int number, std::string& dataRoot) {
                dataRoot = media[number - 1].string();
                return true;
            });
        }
        // MediaToCheck must return the roots that still hold the media read and list by number the
        // media no longer at hand.
        const TCheckMedia found = MediaToCheck(InspectData());
        ASSERT_EQ(found.Roots.size(), c.atHand.size());
        for (std::size_t i = 0; i < c.atHand.size(); ++i)
            EXPECT_TRUE(fs::equivalent(found.Roots[i], c.oneDrive ? disc : media[c.atHand[i] - 1])) << found.Roots[i];
        EXPECT_EQ(found.Missing, c.missing);

        TCheckOptions check;
        check.Pictures = false;
        // With media missing, the check is told the deliverable is incomplete, and it must still
        // find no error or warning.
        check.MediaIncomplete = !found.Missing.empty();
        const TCheckResult result = CheckDeliverable(InspectData(), found.Roots, check);
        EXPECT_EQ(result.Errors + result.Warnings, 0) << describe(result);
    }
}

// Dates must be written YYYY-MM-DD, with two-digit month and day, and must exist. 2024-02-29 is a
// leap day; 2023-02-29 and 2023-04-31 do not exist; month 13, a one-digit month, slashes and the
// empty text all fail.
TEST(CheckDates, OnlyDatesThatExistInTheWrittenForm) {
    struct Case {
        const char* text;
        bool valid;
    } const cases[] = {
        {"2024-02-29", true}, {"2023-02-29", false}, {"2023-13-01", false}, {"2023-1-01", false},
        {"2023/01/01", false}, {"2023-04-31", false}, {"", false},           {"2023-12-31", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidCheckDate(c.text), c.valid) << c.text;
}

} // namespace

namespace {

// One code stands for later editions of the newest revision of a family, so its deliverables carry
// their later labels; older or other kinds' labels are another standard's.
TEST(CheckLabels, LaterEditionsOfTheNewestRevisionFit) {
    TCheckRules rules;
    // Against this label, the exact text fits. A later edition of the same kind fits only when
    // LabelNewer is set. An earlier edition, another kind, an empty value or the bare kind never
    // fit.
    rules.Label = "土木201603-01";
    struct Case {
        const char* value;
        bool newer; // the standard is its family's newest revision
        bool fits;
    } const cases[] = {
        {"土木201603-01", false, true}, {"土木202303-01", true, true},  {"土木202303-01", false, false},
        {"土木200805-01", true, false}, {"電通202303-01", true, false}, {"", true, false},
        {"土木", true, false},
    };
    for (const Case& c : cases) {
        rules.LabelNewer = c.newer;
        EXPECT_EQ(rules.LabelFits(c.value), c.fits) << c.value << (c.newer ? " newer" : "");
    }
}

} // namespace
