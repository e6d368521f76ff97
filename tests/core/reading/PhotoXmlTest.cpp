// Finishing a merged copy's photograph management file, and the rule by which management files are
// written back.

#include "reading/PhotoXml.h"
#include "base/FileUtil.h"
#include "base/Text.h"
#include "base/Xml.h"
#include "support/ReadingFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veritan {
namespace {

namespace fs = std::filesystem;

// Checks how FinishPhotoXML rewrites a merged copy's PHOTO/PHOTO.XML and how WriteManagementFile
// writes a management file back. Each test writes files into a temporary folder and rereads them
// with the shared XML loader. The helper below reads one medium number per child of the document
// element, either directly or from inside 写真ファイル情報, and uses "-" when there is none, so a whole
// file compares as one list. The tests cover both photo formats, a file with no photo records, a
// missing file, a malformed file, and written files keeping their declared encoding while quotes
// in text are escaped.
std::vector<std::string> mediumNumbers(const fs::path& file, bool insideFileInfo) {
    const auto xml = loadXmlFile(file);
    std::vector<std::string> numbers;
    for (pugi::xml_node record : xml->documentElement().children()) {
        const pugi::xml_node holder = insideFileInfo ? record.child("写真ファイル情報") : record;
        numbers.push_back(holder.child("メディア番号") ? NodeText(holder.child("メディア番号")) : "-");
    }
    return numbers;
}

TEST(PhotoXmlTest, MediumNumbersOfPhotoRecordsBecomeOneInEitherFormat) {
    struct Case {
        const char* name;
        std::string rootStart;
        bool insideFileInfo;
        int kind;
        std::vector<std::string> expected; // header, four photographs, another record, one more photograph
    };
    // Format 1 keeps the number directly in each 写真情報. Format 2 is marked by DTD_version on the
    // root; it nests the number in 写真ファイル情報 and keeps another at record level. In both formats 2
    // and 3 become 1, while 0, "x" and an empty number stay, and the 基礎情報 and その他 numbers are
    // untouched.
    const std::vector<Case> cases = {
        {"format 1", "<photodata>", false, 1, {"3", "1", "1", "0", "x", "3", ""}},
        {"format 2", "<photodata DTD_version=\"05\">", true, 2, {"-", "1", "1", "0", "x", "-", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        readtest::TempFolder temp;
        auto record = [&](const std::string& medium) {
            const std::string number = "<メディア番号>" + medium + "</メディア番号>";
            return c.insideFileInfo ? "<写真情報><写真ファイル情報>" + number + "</写真ファイル情報>" +
                                          number + "</写真情報>"
                                    : "<写真情報>" + number + "</写真情報>";
        };
        const fs::path file =
            temp.xml("MERGED/PHOTO/PHOTO.XML",
                     "<!DOCTYPE photodata SYSTEM \"PHOTO05.DTD\">\r\n" + c.rootStart +
                         "<基礎情報><メディア番号>3</メディア番号></基礎情報>" + record("2") + record("3") +
                         record("0") + record("x") + "<その他><メディア番号>3</メディア番号></その他>" +
                         record("") + "</photodata>");
        // With owner write removed, the rewrite must still succeed on a read-only file.
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::remove); // copied from a disc

        TPhotoXMLDocument before;
        before.Load(file);
        EXPECT_EQ(before.FormatKind(), c.kind);
        // The 基礎情報 element comes first, so the first photo record is at position 1.
        EXPECT_EQ(before.FirstPhotoRecord(), 1);

        // Only the merged folder is passed, and PHOTO/PHOTO.XML is found below it.
        FinishPhotoXML(temp.path() / "MERGED");
        EXPECT_EQ(mediumNumbers(file, c.insideFileInfo), c.expected);
        // In format 2 the record-level numbers stay 2, 3, 0, x, "", so only the number inside
        // 写真ファイル情報 is changed.
        if (c.insideFileInfo) // the record's own number is not the photograph's
            EXPECT_EQ(mediumNumbers(file, false),
                      (std::vector<std::string>{"3", "2", "3", "0", "x", "3", ""}));
        const std::string bytes = readFile(file);
        // The rewritten file starts with a Shift_JIS declaration ended by CRLF and keeps the
        // DOCTYPE line.
        EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n", 0), 0u);
        EXPECT_NE(bytes.find("<!DOCTYPE photodata SYSTEM \"PHOTO05.DTD\">"), std::string::npos);
    }
}

TEST(PhotoXmlTest, FormatKindZeroWithoutPhotodataAndNothingWrittenWithoutRecords) {
    readtest::TempFolder temp;
    const fs::path other =
        temp.xml("A/PHOTO/PHOTO.XML", "<写真><写真情報><メディア番号>2</メディア番号></写真情報></写真>");
    TPhotoXMLDocument document;
    document.Load(other);
    // A root other than photodata gives format 0.
    EXPECT_EQ(document.FormatKind(), 0);

    const fs::path noRecords = temp.xml("B/PHOTO/PHOTO.XML", "<photodata><表紙/></photodata>");
    const std::string before = readFile(noRecords);
    // A photodata file with no 写真情報 record is left byte for byte as it was.
    FinishPhotoXML(temp.path() / "B");
    EXPECT_EQ(readFile(noRecords), before);

    FinishPhotoXML(temp.path() / "C"); // no file at all: nothing happens
    // No folder is created for a file that does not exist.
    EXPECT_FALSE(fs::exists(temp.path() / "C"));
}

TEST(PhotoXmlTest, WrittenFileKeepsItsEncodingAndEscapesQuotesInTextOnly) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* declaration;
    };
    // The attribute already holds &quot;, while the text holds raw double and single quotes. This
    // shows how each kind of quote is written back.
    const std::string body = "<root a=\"x&quot;y\"><t>彼は\"言った\"'</t><e/></root>";
    const std::vector<Case> cases = {
        {"Shift_JIS", utf8ToCp932("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>" + body),
         "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>"},
        {"UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        readtest::TempFolder temp;
        const fs::path file = temp.file("INDEX_C.XML", c.bytes);
        TManagementDocument document;
        document.Load(file);
        WriteManagementFile(file, document);

        const std::string written = readFile(file);
        EXPECT_EQ(written.rfind(std::string(c.declaration) + "\r\n", 0), 0u);
        // Shift_JIS output is turned back into UTF-8 before searching, and the UTF-8 case is
        // searched as written.
        const std::string text =
            c.bytes.front() == '<' && std::string(c.name) == "UTF-8" ? written : cp932ToUtf8(written);
        // Both quote kinds in text come back as &quot; and &apos;, while the attribute keeps its
        // single &quot; without double escaping.
        EXPECT_NE(text.find("<t>彼は&quot;言った&quot;&apos;</t>"), std::string::npos) << text;
        EXPECT_NE(text.find("a=\"x&quot;y\""), std::string::npos) << text;
        // Rereading turns the entities back into the raw text, so the escaping changes nothing
        // that is read.
        const auto reread = loadXmlFile(file);
        EXPECT_EQ(ChildText(reread->documentElement(), "t"), "彼は\"言った\"'");
        // Nothing else is left beside the file.
        EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1);
    }
}

TEST(PhotoXmlTest, MalformedFileRaisesAndStaysUntouched) {
    readtest::TempFolder temp;
    // The element is left unclosed, so loading fails.
    const fs::path file = temp.file("M/PHOTO/PHOTO.XML", "<photodata><写真情報>");
    // The loader's error passes out of FinishPhotoXML, and the file is not rewritten.
    EXPECT_THROW(FinishPhotoXML(temp.path() / "M"), XmlLoadError);
    EXPECT_EQ(readFile(file), "<photodata><写真情報>");
}

} // namespace
} // namespace veritan
