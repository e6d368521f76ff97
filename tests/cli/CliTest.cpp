// veritan-cli as scripts use it: a process over fixture deliverables written in Shift_JIS, with the
// fixture organisation installed as the program data folder.

#include "CliRunner.h"
#include "support/ReadingFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace veritan {
namespace {

namespace fs = std::filesystem;
using clitest::CliResult;
using clitest::runCli;
using nlohmann::json;
using readtest::indexXml;
using readtest::photoRecord;

// Every test gets its own temporary folder. The program data lives under prog and the work root
// under work, and cli() passes prog as --program-folder. The constructor writes the fixture
// ordering organisation and moves it to prog/OwnerDat/Zarad, so the owners command lists exactly
// that one organisation.
class CliTest : public ::testing::Test {
protected:
    CliTest() {
        fs::path owner = readtest::writeOwnerFixture(temp);
        fs::create_directories(program / "OwnerDat");
        fs::rename(owner, program / "OwnerDat" / "Zarad");
    }

    // Medium `number` of `count` in folder `name`: the index file with its type declaration, a meeting
    // record with its original, and the photographs listed in PHOTO.XML that lie on this medium.
    fs::path medium(const std::string& name, int number, int count, const std::vector<std::string>& photos) {
        // The index file carries this medium's number and the total media count. A medium with
        // count 2 therefore asks for a second one.
        temp.xml(name + "/INDEX_C.XML", indexXml(number, count));
        temp.file(name + "/INDE_C05.DTD", "<!-- type declaration -->");
        temp.xml(name + "/MEET/MEET.XML",
                 "<meetdata><打合せ簿情報><シリアル番号>10</"
                 "シリアル番号><オリジナルファイル情報><オリジナルファイル名>"
                 "M.PDF</オリジナルファイル名></オリジナルファイル情報></打合せ簿情報></meetdata>");
        // Only medium 1 holds the meeting original. On later media, MEET.XML names a file that is
        // not there.
        if (number == 1)
            temp.file(name + "/MEET/ORG/M.PDF", "%PDF-1.4");
        temp.file(name + "/PHOTO/PHOTO05.DTD", "<!-- type declaration -->");
        // Every medium lists both photographs: P1 with 1 as photoRecord's third argument and P2
        // with 2, matching the media_no the tests expect. Which picture files actually lie on the
        // medium is decided by `photos` alone.
        temp.xml(name + "/PHOTO/PHOTO.XML", "<photodata>" + photoRecord("1", "P1.JPG", 1) +
                                                photoRecord("2", "P2.JPG", 2) + "</photodata>");
        for (const auto& photo : photos)
            temp.file(name + "/PHOTO/PIC/" + photo, "jpeg");
        return temp.path() / name;
    }

    CliResult cli(std::vector<std::string> args) {
        args.push_back("--program-folder");
        args.push_back(program.string());
        return runCli(args, temp.path() / "work");
    }

    // Returns the first child whose name matches, or null if there is none. The pointer points
    // into `node`, so `node` must outlive every use of it.
    static const json* child(const json& node, const std::string& name) {
        for (const auto& c : node["children"])
            if (c["name"] == name)
                return &c;
        return nullptr;
    }

    // What runs left in the work root: a run removes its work folder and its lock when it ends.
    std::vector<std::string> workLeftovers() const {
        std::vector<std::string> names;
        std::error_code ec;
        // An error ends the scan quietly. A work root that was never created gives an empty list
        // instead of throwing.
        for (fs::directory_iterator it(temp.path() / "work", ec), end; !ec && it != end; it.increment(ec))
            if (it->path().filename().string().rfind("InspWork", 0) == 0)
                names.push_back(it->path().filename().string());
        return names;
    }

    readtest::TempFolder temp;
    // This is initialised from temp, so it must stay declared after temp, because members are
    // constructed in declaration order.
    fs::path program = temp.path() / "prog";
};

// Both the owners list and the standards candidates come from the fixture organisation installed
// under prog. Only one management-file standard is expected, kind 52, found through INDEX_C.XML.
TEST_F(CliTest, OwnersAndStandardsFollowTheOrganisationData) {
    CliResult owners = cli({"owners"});
    ASSERT_EQ(owners.exitCode, 0) << owners.err;
    EXPECT_EQ(owners.json(), json::parse(R"([{"name":"テスト発注機関","owner_type":1,"sort_index":1}])"));

    fs::path disc = medium("DISC1", 1, 1, {"P1.JPG"});
    CliResult standards = cli({"standards", disc.string()});
    ASSERT_EQ(standards.exitCode, 0) << standards.err;
    json j = standards.json();
    EXPECT_EQ(j["top_management_file"], "index_c.xml");
    ASSERT_EQ(j["candidates"].size(), 1u);
    EXPECT_EQ(j["candidates"][0]["kind"], 52);
    EXPECT_EQ(j["candidates"][0]["name"], "工事完成図書の電子納品要領");
    EXPECT_EQ(j["candidates"][0]["xml_name"], "INDEX_C.XML");
}

TEST_F(CliTest, ReadsOneMediumIntoTheEntityTree) {
    fs::path disc = medium("DISC1", 1, 1, {"P1.JPG"});
    CliResult r = cli({"read", disc.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    json j = r.json();
    EXPECT_EQ(j["owner_name"], "テスト発注機関");
    // Two books are expected: 52 is the construction index itself and 53 the second kind this
    // organisation defines.
    ASSERT_EQ(j["books"].size(), 2u);
    EXPECT_EQ(j["books"][0]["kind"], 52);
    EXPECT_EQ(j["books"][1]["kind"], 53);
    EXPECT_EQ(j["photo_media"], json::parse("[1]"));
    EXPECT_EQ(j["media_number"], 1);
    EXPECT_EQ(j["media_count"], 1);

    const json& tree = j["tree"];
    EXPECT_EQ(tree["kind"], "construction");
    EXPECT_EQ(tree["property"]["reader_type"], 1);
    const json* meet = child(tree, "MEET");
    ASSERT_TRUE(meet);
    EXPECT_EQ((*meet)["kind"], "folder");
    EXPECT_TRUE((*meet)["is_read"].get<bool>());
    // MEET's first child is the record with serial 10, and that record's first child is its
    // original file, M.PDF.
    const json& original = (*meet)["children"][0]["children"][0];
    EXPECT_EQ(original["kind"], "file");
    EXPECT_EQ(original["path"], "MEET/ORG/M.PDF");
    EXPECT_TRUE(original["found"].get<bool>());
    EXPECT_EQ(original["media_no"], 1);

    // P2 lies on a medium that was never read: no path.
    const json* photo = child(tree, "PHOTO");
    ASSERT_TRUE(photo);
    // Both records of PHOTO.XML become entities, even though only P1's file lies on this medium.
    ASSERT_EQ((*photo)["children"].size(), 2u);
    EXPECT_EQ((*photo)["children"][0]["children"][0]["path"], "PHOTO/PIC/P1.JPG");
    EXPECT_TRUE((*photo)["children"][1]["children"][0]["path"].is_null());

    CliResult tree2 = cli({"tree", disc.string()});
    ASSERT_EQ(tree2.exitCode, 0) << tree2.err;
    // The tree command prints text, not JSON, so only substrings are checked.
    EXPECT_NE(tree2.out.find("打合せ簿"), std::string::npos) << tree2.out;
    EXPECT_EQ(tree2.out.find("その他"), std::string::npos) << "invisible folders are not listed";
}

// The first medium's folder is the positional argument. Each further medium follows its own
// --medium.
TEST_F(CliTest, FurtherMediaComeFromTheMediumOption) {
    fs::path first = medium("DISC1", 1, 2, {"P1.JPG"});
    fs::path second = medium("DISC2", 2, 2, {"P2.JPG"});
    CliResult r = cli({"read", first.string(), "--medium", second.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    json j = r.json();
    EXPECT_EQ(j["media_count"], 2);
    EXPECT_EQ(j["photo_media"], json::parse("[1,2]"));
    const json* photo = child(j["tree"], "PHOTO");
    ASSERT_TRUE(photo);
    ASSERT_EQ((*photo)["children"].size(), 2u) << "a second medium never duplicates entities";
    const json& p2 = (*photo)["children"][1]["children"][0];
    EXPECT_EQ(p2["path"], "PHOTO/PIC/P2.JPG");
    EXPECT_EQ(p2["media_no"], 2);

    // Without the second medium the read stops after the first, as Cancel would.
    CliResult stopped = cli({"read", first.string()});
    ASSERT_EQ(stopped.exitCode, 0) << stopped.err;
    json stoppedJson = stopped.json();
    const json* photo1 = child(stoppedJson["tree"], "PHOTO");
    EXPECT_TRUE((*photo1)["children"][1]["children"][0]["path"].is_null());
    // Neither run, the complete one nor the stopped one, may leave an InspWork folder behind.
    EXPECT_EQ(workLeftovers(), std::vector<std::string>{});
}

// The names in PHOTO.XML differ from the files on disc by a trailing blank, a trailing dot and
// letter case, and the folder on disc is a lower-case pic. The paths reported are the names as
// they lie on disc.
TEST_F(CliTest, FileNamesAreFoundAsWindowsFindsThem) {
    // A trailing blank or dot in a management file's name, and a copy named in lower case.
    fs::path disc = medium("DISC1", 1, 1, {});
    temp.xml("DISC1/PHOTO/PHOTO.XML", "<photodata>" + photoRecord("1", "P1.JPG ", 1) +
                                          photoRecord("2", "p2.jpg.", 1) + "</photodata>");
    temp.file("DISC1/PHOTO/pic/P1.JPG", "jpeg");
    temp.file("DISC1/PHOTO/pic/P2.JPG", "jpeg");
    CliResult r = cli({"read", disc.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    json j = r.json();
    const json* photo = child(j["tree"], "PHOTO");
    ASSERT_TRUE(photo);
    ASSERT_EQ((*photo)["children"].size(), 2u);
    EXPECT_EQ((*photo)["children"][0]["children"][0]["path"], "PHOTO/pic/P1.JPG");
    EXPECT_EQ((*photo)["children"][1]["children"][0]["path"], "PHOTO/pic/P2.JPG");
    EXPECT_TRUE((*photo)["children"][1]["children"][0]["found"].get<bool>());
}

// Usage mistakes exit with 2 and unreadable input with 1. The message goes to standard error, and
// nothing reaches standard output.
TEST_F(CliTest, BadInputGivesAClearMessageAndExitCode) {
    fs::path disc = medium("DISC1", 1, 1, {});
    temp.folder("EMPTY");
    // The index file stops after its first element, so it is not well-formed XML.
    temp.xml("BROKEN/INDEX_C.XML", "<constdata><基礎情報><メディア番号>1</メディア番号>");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } cases[] = {
        {"missing folder", {"read", (temp.path() / "NOWHERE").string()}, 1, "が存在しません。"},
        {"no top management file", {"read", (temp.path() / "EMPTY").string()}, 1, "INDEX_C.XML"},
        {"malformed index file", {"read", (temp.path() / "BROKEN").string()}, 1, "成果品に異常があるため"},
        {"standard of another management file",
         {"read", disc.string(), "--standard", "53"},
         2,
         "読み込むことができません"},
        {"unknown command", {"frobnicate"}, 2, "unknown command"},
        {"owner not installed", {"read", disc.string(), "--owner", "3"}, 2, "no such ordering organisation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliResult r = cli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    // Failed runs must clean up their work folders as well.
    EXPECT_EQ(workLeftovers(), std::vector<std::string>{});
}

TEST_F(CliTest, InfoShowsTheCategoryOfAnEntity) {
    fs::path disc = medium("DISC1", 1, 1, {"P1.JPG"});
    // MEET/10 addresses the meeting record by its folder and serial number.
    CliResult r = cli({"info", disc.string(), "--entity", "MEET/10"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    json j = r.json();
    EXPECT_TRUE(j.contains("name"));
    ASSERT_TRUE(j["elements"].is_array());
    // The fixture's structure knows none of the record's elements: they follow under their own heading,
    // named by their path below the record.
    ASSERT_FALSE(j["elements"].empty());
    // The unknown elements form the last group of the category's element list.
    const json& unknown = j["elements"].back();
    EXPECT_EQ(unknown["name"], "定義外の要素");
    EXPECT_EQ(unknown["elements"], json::parse(R"([
        {"name": "シリアル番号", "value": "10", "need": 0},
        {"name": "オリジナルファイル情報/オリジナルファイル名", "value": "M.PDF", "need": 0}])"));

    CliResult missing = cli({"info", disc.string(), "--entity", "MEET/99"});
    // A serial that no record has makes info exit with 1.
    EXPECT_EQ(missing.exitCode, 1);
}

// Two media are merged into a new folder inside MERGED, and both photographs must end up in it.
TEST_F(CliTest, MergeCopiesEveryMediumIntoOneDatedFolder) {
    fs::path first = medium("DISC1", 1, 2, {"P1.JPG"});
    fs::path second = medium("DISC2", 2, 2, {"P2.JPG"});
    fs::path into = temp.folder("MERGED");
    CliResult r = cli({"merge", first.string(), "--into", into.string(), "--medium", second.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The first line of output is the path of the created folder, which must lie directly inside
    // --into.
    fs::path merged = r.out.substr(0, r.out.find('\n'));
    EXPECT_EQ(merged.parent_path(), into);
    EXPECT_TRUE(fs::exists(merged / "PHOTO" / "PIC" / "P1.JPG"));
    EXPECT_TRUE(fs::exists(merged / "PHOTO" / "PIC" / "P2.JPG"));

    // The merged copy reads as one medium of one.
    CliResult read = cli({"read", merged.string()});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(read.json()["media_count"], 1);
    EXPECT_EQ(read.json()["media_number"], 1);

    // Media running out stops the merge and leaves no folder behind.
    fs::path into2 = temp.folder("MERGED2");
    // Without --medium, the second of the two media is never supplied.
    CliResult stopped = cli({"merge", first.string(), "--into", into2.string()});
    EXPECT_NE(stopped.exitCode, 0);
    EXPECT_TRUE(fs::is_empty(into2));
}

} // namespace
} // namespace veritan
