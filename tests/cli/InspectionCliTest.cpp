// The inspection commands of veritan-cli as scripts use them: search, relations, the history with its
// CSV round trip, and the report layout, over fixture deliverables written in Shift_JIS.

#include "CliRunner.h"
#include "support/ReadingFixture.h"

#include "base/Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace veritan {
namespace {

namespace fs = std::filesystem;
using clitest::CliResult;
using clitest::runCli;
using nlohmann::json;
using readtest::photoRecord;

// The construction name written into each deliverable. The history import compares it, along with
// the number and route, against the CSV being imported.
const std::string kTitle = "〇〇川護岸補修工事";
// The message expected on standard error when a CSV from another construction is imported.
const std::string kOtherConstruction =
    "工事番号、工事件名、対象水系路線名が異なるため、検査履歴を取り込むことができませんでした。";

// Reads the file as bytes and converts it from CP932, the encoding the tests expect the CLI's CSV
// files to be in.
std::string readUtf8(const fs::path& cp932File) {
    std::ifstream in(cp932File, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return cp932ToUtf8(bytes.str());
}

// A meeting record: serial, its links as attributes, a title, related-material pointers and its file.
std::string meetRecord(const std::string& serial, const std::string& links, const std::string& title,
                       const std::string& related = {}) {
    // `links` is pasted as raw attribute text into the start tag of the serial element, so it must
    // begin with a space. The original file name is MEET_00 plus the serial, so serial 1 gives
    // MEET_001.PDF; this holds only for one-digit serials.
    return "<打合せ簿情報><シリアル番号" + links + ">" + serial + "</シリアル番号><打合せ簿名称>" + title +
           "</打合せ簿名称>" + related + "<オリジナルファイル情報><オリジナルファイル名>MEET_00" + serial +
           ".PDF</オリジナルファイル名></オリジナルファイル情報></打合せ簿情報>";
}

class InspectionCliTest : public ::testing::Test {
protected:
    // The layout matches the other CLI fixtures, with one addition: an OutPutInfo.xml whose
    // Const05_H28 entry names the index elements that the history header reads.
    InspectionCliTest() {
        fs::path owner = readtest::writeOwnerFixture(temp);
        // Where the history outputs find the construction number, name and route for the standard.
        readtest::writeSjisXml(owner / "OutPutInfo.xml",
                               "<OutPutInfo><Info Attr=\"Const05_H28\"><Number>工事番号</Number>"
                               "<Name>工事件名</Name><LineName>対象水系路線名</LineName>"
                               "<StartDate>工期開始日</StartDate><EndDate>工期終了日</EndDate></Info>"
                               "</OutPutInfo>\r\n");
        fs::create_directories(program / "OwnerDat");
        fs::rename(owner, program / "OwnerDat" / "Zarad");
    }

    // One medium: meeting records 1 -> 2 -> 3 (each one's upper record is the next), record 1 pointing
    // at photograph 1 and at a photograph that does not exist, and `photos` photographs.
    fs::path deliverable(const std::string& name, const std::string& title = kTitle, int photos = 2) {
        // The construction number, title, route and term written here are what the CSV header, the
        // import check and the report details are compared against below.
        temp.xml(name + "/INDEX_C.XML",
                 "<constdata DTD_version=\"05\"><基礎情報><メディア番号>1</メディア番号><メディア総枚数>1"
                 "</メディア総枚数><適用要領基準>土木202303-01</適用要領基準></基礎情報><工事件名等>"
                 "<工事番号>R05-0123</工事番号><工事件名>" +
                     title +
                     "</工事件名><対象水系路線名>〇〇川</対象水系路線名><工期開始日>2023-04-01</工期開始日>"
                     "<工期終了日>2024-03-31</工期終了日></工事件名等></constdata>\r\n");
        temp.file(name + "/INDE_C05.DTD", "<!-- type declaration -->");
        // Record 1 points at photograph 1 and at serial 99, which no photograph has. That pointer
        // gives the invalid relation checked later.
        temp.xml(
            name + "/MEET/MEET.XML",
            "<meetdata>" +
                meetRecord(
                    "1", " 上位打合せ簿シリアル番号=\"2\"", "護岸の施工方法について",
                    "<関連資料><シリアル番号>1</シリアル番号><シリアル番号>99</シリアル番号></関連資料>") +
                meetRecord("2", " 上位打合せ簿シリアル番号=\"3\" 下位打合せ簿シリアル番号=\"1\"",
                           "材料承諾") +
                meetRecord("3", " 下位打合せ簿シリアル番号=\"2\"", "工事着手届") + "</meetdata>");
        // All three originals exist, so every meeting record's file entity is found.
        for (const char* file : {"MEET_001.PDF", "MEET_002.PDF", "MEET_003.PDF"})
            temp.file(name + "/MEET/ORG/" + file, "%PDF-1.4");
        std::string records;
        // Photograph i gets record i and the file Pi.JPG, so passing 34 for photos gives the 34
        // entities the report test needs.
        for (int i = 1; i <= photos; ++i) {
            const std::string n = std::to_string(i);
            records += photoRecord(n, "P" + n + ".JPG");
            temp.file(name + "/PHOTO/PIC/P" + n + ".JPG", "jpeg");
        }
        temp.file(name + "/PHOTO/PHOTO05.DTD", "<!-- type declaration -->");
        temp.xml(name + "/PHOTO/PHOTO.XML", "<photodata>" + records + "</photodata>");
        return temp.path() / name;
    }

    CliResult cli(std::vector<std::string> args) {
        args.push_back("--program-folder");
        args.push_back(program.string());
        return runCli(args, temp.path() / "work");
    }

    // The entity paths of a JSON list, in order.
    static std::vector<std::string> paths(const json& list) {
        std::vector<std::string> out;
        for (const auto& item : list)
            out.push_back(item["entity_path"].is_null() ? "(none)" : item["entity_path"].get<std::string>());
        return out;
    }

    readtest::TempFolder temp;
    fs::path program = temp.path() / "prog";
};

TEST_F(InspectionCliTest, SearchFindsFilesByInformationAndFileName) {
    const std::string disc = deliverable("DISC").string();
    // --match-case makes meet_002 miss MEET_002.PDF, while without it the file name matches
    // regardless of case. The keyword matches text inside a record, such as its title.
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::string> expected;
    } cases[] = {
        {"keyword in a record", {"--keyword", "施工方法"}, {"MEET/1/MEET_001.PDF"}},
        {"file name, any case", {"--file-name", "meet_002"}, {"MEET/2/MEET_002.PDF"}},
        {"file name, case kept", {"--file-name", "meet_002", "--match-case"}, {}},
        {"keyword and file name together",
         {"--keyword", "承諾", "--file-name", ".PDF"},
         {"MEET/2/MEET_002.PDF"}},
        {"one folder",
         {"--file-name", ".PDF", "--scope", "MEET"},
         {"MEET/1/MEET_001.PDF", "MEET/2/MEET_002.PDF", "MEET/3/MEET_003.PDF"}},
        {"photographs are never searched", {"--file-name", "P1.JPG", "--all"}, {}},
    };
    // Every case searches the same deliverable afresh and compares the entity paths in the order
    // the CLI lists them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"search", disc};
        args.insert(args.end(), c.options.begin(), c.options.end());
        CliResult r = cli(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(paths(r.json()), c.expected);
    }

    // The full JSON of a single hit. document_name is the record's serial, and entity_path adds
    // the file below it.
    CliResult one = cli({"search", disc, "--keyword", "施工方法"});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    EXPECT_EQ(one.json(),
              json::parse(R"([{"document_name":"1","file_name":"MEET_001.PDF","folder_path":"MEET",
                                            "entity_path":"MEET/1/MEET_001.PDF"}])"));
}

TEST_F(InspectionCliTest, RelationsFollowTheMeetingChainAndThePointers) {
    const std::string disc = deliverable("DISC").string();
    // Asking from MEET/1 or from record 2's file lists the whole chain top down, 3 then 2 then 1.
    // The positions reported differ with the record the query starts from. Photo relations carry
    // no position, and MEET/1 has no drawing relations at all.
    struct Case {
        const char* entity;
        const char* type;
        std::vector<std::string> expected;
        std::vector<json> positions;
    } cases[] = {
        {"MEET/1", "meet", {"MEET/3", "MEET/2", "MEET/1"}, {2, 2, 1}},
        {"MEET/2/MEET_002.PDF", "meet", {"MEET/3", "MEET/2", "MEET/1"}, {2, 1, 3}},
        {"MEET/1", "photo", {"PHOTO/1", "(none)"}, {nullptr, nullptr}},
        {"MEET/1", "drawing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entity) + " " + c.type);
        CliResult r = cli({"relations", disc, "--entity", c.entity, "--type", c.type});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const json list = r.json();
        EXPECT_EQ(paths(list), c.expected);
        std::vector<json> positions;
        for (const auto& row : list)
            positions.push_back(row["position"]);
        EXPECT_EQ(positions, c.positions);
    }

    // The second photo relation is the pointer to serial 99. It has no entity path, is flagged
    // invalid, and carries the name the CLI gives such rows.
    CliResult photo = cli({"relations", disc, "--entity", "MEET/1", "--type", "photo"});
    ASSERT_EQ(photo.exitCode, 0) << photo.err;
    EXPECT_EQ(photo.json()[1], json::parse(R"j({"entity_path":null,"name":"(無効な関連付け)","invalid":true,
                                                "position":null
})j"));

    // --has-relations prints a bare JSON boolean. MEET/3 sits in the meeting chain; PHOTO/1 is
    // only a target of MEET/1's pointer and reports false.
    for (const auto& [entity, expected] : {std::pair{"MEET/3", "true"}, std::pair{"PHOTO/1", "false"}}) {
        CliResult r = cli({"relations", disc, "--entity", entity, "--has-relations"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.json(), json::parse(expected)) << entity;
    }
}

// Mistakes in the options exit with 2. A well-formed request that names a missing or wrong kind of
// entity exits with 1.
TEST_F(InspectionCliTest, BadSearchAndRelationOptionsAreRefused) {
    const std::string disc = deliverable("DISC").string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } cases[] = {
        {"nothing to look for", {"search", disc, "--keyword", "  "}, 2, "--keyword or --file-name"},
        {"scope and all", {"search", disc, "--file-name", "A", "--scope", "MEET", "--all"}, 2, "not both"},
        {"scope that does not exist", {"search", disc, "--file-name", "A", "--scope", "PLANS"}, 1, "PLANS"},
        {"scope that is a document", {"search", disc, "--file-name", "A", "--scope", "MEET/1"}, 1, "binder"},
        {"relation without a type", {"relations", disc, "--entity", "MEET/1"}, 2, "--type"},
        {"unknown relation type", {"relations", disc, "--entity", "MEET/1", "--type", "4"}, 2, "--type"},
        {"relations of a folder",
         {"relations", disc, "--entity", "MEET", "--type", "meet"},
         1,
         "not a document"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliResult r = cli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

TEST_F(InspectionCliTest, ExportThenImportOnAFreshReadReproducesEveryStateAndComment) {
    const std::string disc = deliverable("DISC").string();
    const std::string csv = (temp.path() / "history.csv").string();
    // Each --set takes PATH=STATE with an optional :COMMENT. The comments hold a quote and a
    // comma, and a second colon that stays in the comment. MEET/3 gets an empty comment, and
    // MEET_002.PDF's state is given by its label instead of a number.
    CliResult exported =
        cli({"history", disc, "--set", "MEET/1=2:寸法\"300\",要確認", "--set", "MEET/2/MEET_002.PDF=検査済",
             "--set", "PHOTO/2=2:写真が不鮮明: 再提出", "--set", "MEET/3=1:", "--export", csv, "--inspector",
             "検査 太郎", "--date", "2024/05/20"});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    const json history = exported.json();
    // One entry per --set. State 2 shows as 指摘あり, and the comment is split off at the first colon
    // only.
    ASSERT_EQ(history.size(), 4u);
    EXPECT_EQ(history[0], json::parse(R"({"state":"指摘あり","file_name":"MEET_001.PDF","name":"1",
        "folder_path":"MEET","comment":"寸法\"300\",要確認","entity_path":"MEET/1/MEET_001.PDF"})"));
    EXPECT_EQ(history[2]["comment"], "写真が不鮮明: 再提出");

    // The CSV is read back from CP932 into UTF-8. It has CRLF line ends, the term written with
    // slashes and a wave dash, and the comment with a quote and a comma enclosed in quotes with
    // its own quotes doubled.
    const std::string text = readUtf8(csv);
    for (const char* line : {"工事番号,R05-0123\r\n", "検査日付,2024/05/20\r\n", "検査担当者,検査 太郎\r\n",
                             "工期,2023/04/01 ～ 2024/03/31\r\n", "\"寸法\"\"300\"\",要確認\"\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;

    // Imports and settings replay in the order given.
    struct Case {
        const char* name;
        std::vector<std::string> options;
        json expected;
    } cases[] = {
        {"import alone", {"--import", csv}, history},
        {"a setting before the import is overridden", {"--set", "MEET/1=0", "--import", csv}, history},
        {"a setting after the import wins",
         {"--import", csv, "--set", "MEET/1=0"},
         json::array({history[1], history[2], history[3]})},
        {"findings only", {"--import", csv, "--filter", "2"}, json::array({history[0], history[2]})},
    };
    // State 0 clears an entry, so MEET/1=0 after the import drops history[0]. --filter 2 keeps
    // only the 指摘あり entries, which are history[0] and history[2].
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"history", disc};
        args.insert(args.end(), c.options.begin(), c.options.end());
        CliResult r = cli(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.json(), c.expected);
        // An empty error stream means the import took every row of the CSV.
        EXPECT_TRUE(r.err.empty()) << r.err;
    }
}

TEST_F(InspectionCliTest, RecordsOfTheSameNameAndNamesHoldingPathCharactersAreReachedOneByOne) {
    const fs::path disc = deliverable("DISC");
    // Two photographs numbered alike and one whose number holds '=', '/' and '#'.
    temp.xml("DISC/PHOTO/PHOTO.XML", "<photodata>" + photoRecord("7", "P1.JPG") + photoRecord("7", "P2.JPG") +
                                         photoRecord("=1/2#3", "P3.JPG") + "</photodata>");
    temp.file("DISC/PHOTO/PIC/P3.JPG", "jpeg");
    // A path may pick one of two records with the same number in two ways: by the file name below
    // it, or by #2 for the second. A backslash escapes '=', '/' and '#' inside a record name.
    CliResult r = cli({"history", disc.string(), "--set", "PHOTO/7/P1.JPG=1", "--set", "PHOTO/7#2=2:二枚目",
                       "--set", R"(PHOTO/\=1\/2\#3=1)"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json history = r.json();
    // The reported paths use the same forms. The second 7 keeps its #2, and the escaped serial
    // comes back escaped.
    EXPECT_EQ(paths(history),
              (std::vector<std::string>{"PHOTO/7/P1.JPG", "PHOTO/7#2/P2.JPG", R"(PHOTO/\=1\/2\#3/P3.JPG)"}));
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[1]["comment"], "二枚目");
    EXPECT_EQ(history[2]["file_name"], "P3.JPG");

    // Every command that takes an entity path takes these.
    EXPECT_EQ(cli({"info", disc.string(), "--entity", "PHOTO/7#2"}).exitCode, 0);
    EXPECT_EQ(cli({"info", disc.string(), "--entity", R"(PHOTO/\=1\/2\#3)"}).exitCode, 0);
    // There is no third record numbered 7, so #3 fails with exit code 1 and names the path it
    // could not resolve.
    CliResult third = cli({"info", disc.string(), "--entity", "PHOTO/7#3"});
    EXPECT_EQ(third.exitCode, 1);
    EXPECT_NE(third.err.find("no entity at 'PHOTO/7#3'"), std::string::npos) << third.err;
}

// Every case imports one CSV, then sets MEET/3 and exports to kept.csv. A refused import exits
// with 1 but still prints the history built by the later --set, and leaves kept.csv alone. The CSV
// with one unmatched row exits with 0 and reports that row.
TEST_F(InspectionCliTest, ImportsThatAreNotTakenAreToldAndTheRestGoesOn) {
    const std::string disc = deliverable("DISC").string();
    const std::string other = deliverable("OTHER", "別の工事").string();
    const fs::path otherCsv = temp.path() / "other.csv";
    // A CSV exported from a deliverable whose title differs, so its construction does not match.
    ASSERT_EQ(cli({"history", other, "--set", "MEET/1=1", "--export", otherCsv.string()}).exitCode, 0);
    // A hand-written history. Its first row names serial 9, which the deliverable lacks, and its
    // second row matches MEET/2.
    const fs::path missingRow = temp.file(
        "missing.csv", utf8ToCp932("工事番号,R05-0123\r\n工事件名," + kTitle +
                                   "\r\n\r\n検査状態,ファイル名,名称,フォルダ名,コメント\r\n"
                                   "指摘あり,MEET_009.PDF,9,MEET,\r\n検査済,MEET_002.PDF,2,MEET,\r\n"));
    // Only the header lines and no table, so it is not read as a history.
    const fs::path notHistory =
        temp.file("plain.csv", utf8ToCp932("工事番号,R05-0123\r\n工事件名," + kTitle + "\r\n"));
    const fs::path kept = temp.file("kept.csv", "untouched");

    struct Case {
        const char* name;
        fs::path file;
        int exitCode;
        std::string message;
        std::vector<std::string> history; // after the import and a later --set MEET/3=1
    } cases[] = {
        {"another construction", otherCsv, 1, kOtherConstruction, {"MEET/3/MEET_003.PDF"}},
        {"missing file", temp.path() / "NONE.CSV", 1, "NONE.CSVが存在しません。", {"MEET/3/MEET_003.PDF"}},
        {"not a history file", notHistory, 1, "検査履歴のCSVファイルとして読み込めません。", {"MEET/3/MEET_003.PDF"}},
        {"a row whose item is missing",
         missingRow,
         0,
         "以下の検査履歴を読み込むことができませんでした。",
         {"MEET/2/MEET_002.PDF", "MEET/3/MEET_003.PDF"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliResult r = cli(
            {"history", disc, "--import", c.file.string(), "--set", "MEET/3=1", "--export", kept.string()});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        ASSERT_FALSE(r.out.empty()) << r.err;
        EXPECT_EQ(paths(r.json()), c.history);
        // A history without the refused file's results must not replace a kept CSV.
        EXPECT_EQ(readUtf8(kept) == "untouched", c.exitCode != 0);
        // Restored for the next case.
        readtest::writeBytes(kept, "untouched");
    }

    // The error stream ends with a JSON report, and parsing starts at its first brace. The
    // failures list holds only the unmatched row, with the state, folder and name from the CSV.
    CliResult listed = cli({"history", disc, "--import", missingRow.string()});
    const auto start = listed.err.find('{');
    ASSERT_NE(start, std::string::npos) << listed.err;
    const json report = json::parse(listed.err.substr(start));
    EXPECT_EQ(report["status"], "imported");
    EXPECT_EQ(report["failures"], json::parse(R"([{"state":"指摘あり","folder_path":"MEET","name":"9"}])"));
}

// Every bad option must stop the run before --export is carried out, so never.csv is never created
// and nothing is printed.
TEST_F(InspectionCliTest, BadHistoryOptionsChangeNothing) {
    const std::string disc = deliverable("DISC").string();
    const fs::path csv = temp.path() / "never.csv";
    struct Case {
        const char* name;
        std::vector<std::string> options;
        int exitCode;
        std::string message;
    } cases[] = {
        {"unknown state", {"--set", "MEET/1=3"}, 2, "the state must be"},
        {"setting without a state", {"--set", "MEET/1"}, 2, "PATH=STATE"},
        {"no such entity", {"--set", "MEET/9=1"}, 1, "no entity at 'MEET/9'"},
        {"a folder that is never inspected", {"--set", "MEET=1"}, 1, "never inspected"},
        {"impossible date", {"--date", "2024/02/30"}, 2, "--date"},
        {"filter out of range", {"--filter", "3"}, 2, "--filter"},
        {"mistyped switch", {"--no-inspecter"}, 2, "unknown option --no-inspecter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case adds its bad option after a valid --set and --export, so the refusal must stop
        // the run as a whole.
        std::vector<std::string> args{"history", disc, "--set", "MEET/2=1", "--export", csv.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        CliResult r = cli(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_FALSE(fs::exists(csv));
    }
}

TEST_F(InspectionCliTest, ReportPagesFollowTheEntriesAndTheTickedDetails) {
    // Thirty-four photographs give enough entities to spill past one page.
    const std::string disc = deliverable("DISC", kTitle, 34).string();
    const std::vector<std::string> unticked{"--no-line-name", "--no-term", "--no-date", "--no-inspector"};
    const std::vector<std::string> allDetails{"工事番号=R05-0123",     "工事件名=" + kTitle,
                                              "対象水系路線名=〇〇川", "工期=2023/04/01 ～ 2024/03/31",
                                              "検査日付=2024/05/20",   "検査担当者=検査 太郎"};
    // perPage is the entry count expected on each page. 33 entries fill a page that shows all six
    // details, so a 34th entry starts page 2.
    struct Case {
        int entries;
        bool ticked;
        std::vector<int> perPage;
    } cases[] = {
        {1, true, {1}},
        {33, true, {33}},
        {34, true, {33, 1}},
        {34, false, {34}}, // two detail rows leave room for three more entries
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.entries) + (c.ticked ? " entries, all details" : " entries"));
        // With --layout the output is JSON holding pages, each with an entry_count and positioned
        // texts.
        std::vector<std::string> args{"report",    disc,     "--layout",  "--inspector",
                                      "検査 太郎", "--date", "2024/05/20"};
        // Every photograph gets state 1, so the number of entries equals the number of --set
        // options.
        for (int i = 1; i <= c.entries; ++i) {
            args.push_back("--set");
            args.push_back("PHOTO/" + std::to_string(i) + "=1");
        }
        if (!c.ticked)
            args.insert(args.end(), unticked.begin(), unticked.end());
        CliResult r = cli(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const json layout = r.json();
        std::vector<int> perPage;
        bool numbered = true;
        for (const auto& page : layout["pages"]) {
            perPage.push_back(page["entry_count"].get<int>());
            // Every page must carry its own number, written as -n-, among its texts.
            const std::string number = "-" + std::to_string(perPage.size()) + "-";
            bool found = false;
            for (const auto& text : page["texts"])
                found = found || text["text"] == number;
            numbered = numbered && found;
        }
        EXPECT_EQ(perPage, c.perPage);
        EXPECT_TRUE(numbered);

        // The details block of page 1: labels in the left column, values in the right, row by row.
        std::map<double, std::string> labels, values;
        for (const auto& text : layout["pages"][0]["texts"]) {
            // Texts at x 46.5 are taken as labels and texts at 64.5 as values, and they are paired
            // by their row.
            if (text["x"] == 46.5)
                labels[text["row"].get<double>()] = text["text"];
            else if (text["x"] == 64.5)
                values[text["row"].get<double>()] = text["text"];
        }
        std::vector<std::string> details;
        for (const auto& [row, label] : labels)
            details.push_back(label + "=" + values[row]);
        const std::vector<std::string> expected =
            c.ticked ? allDetails : std::vector<std::string>(allDetails.begin(), allDetails.begin() + 2);
        EXPECT_EQ(details, expected);
    }
}

} // namespace
} // namespace veritan
