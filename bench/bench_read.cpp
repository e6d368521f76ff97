// Reading a generated deliverable of 20,000 photographs and 2,000 documents, on one medium and on two,
// beside the time pugixml alone takes to parse the same management files.

#include "base/FileUtil.h"
#include "base/Text.h"
#include "base/Xml.h"
#include "model/EntityTree.h"
#include "reading/DeliveredDataReader.h"
#include "reading/XmlContainer.h"
#include "standards/DataInfo.h"
#include "standards/StructureManager.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace veritan;

// Twenty thousand photographs in all. Each medium's PHOTO.XML lists every one of them, and the
// first half are recorded as on medium 1, the rest as on medium 2. After reading, the PHOTO folder
// must hold exactly this many children.
constexpr int kPhotos = 20000;
constexpr int kDocuments = 2000;

// Creates any missing parent folders and truncates an existing file, so rerunning the fixture
// overwrites rather than appends.
void writeBytes(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

void writeXml(const fs::path& file, const std::string& body) {
    // The prolog declares Shift_JIS, so the whole UTF-8 text, prolog included, is converted to
    // CP932 before writing, keeping the bytes consistent with the declaration.
    writeBytes(file, utf8ToCp932("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n" + body));
}

// Builds one standard folder: FolderProperty.XML, an ElmtProp.db SQLite table, and for each
// structure name an XML holding Base and Org variants with one 項目 element each, plus one ElmtProp
// row keyed by that folder name.
void writeStandard(const fs::path& folder, const std::string& properties,
                   const std::vector<std::string>& structures) {
    writeXml(folder / "FolderProperty.XML", properties);
    sqlite3* db = nullptr;
    sqlite3_open((folder / "ElmtProp.db").string().c_str(), &db);
    sqlite3_exec(
        db,
        "CREATE TABLE ElmtProp (Name TEXT, FolderName TEXT, DataType INTEGER, Length INTEGER, Need INTEGER)",
        nullptr, nullptr, nullptr);
    for (const auto& name : structures) {
        writeXml(folder / (name + ".XML"), "<S><V Attr=\"Base\"><" + name + "><項目/></" + name +
                                               "></V><V Attr=\"Org\"><" + name + "><項目/></" + name +
                                               "></V></S>");
        sqlite3_exec(db, ("INSERT INTO ElmtProp VALUES ('項目', '" + name + "', 1, 10, 1)").c_str(), nullptr,
                     nullptr, nullptr);
    }
    sqlite3_close(db);
}

// One Folder entry of FolderProperty.XML. For example, property("MEET", 3, 2, ...) writes
// ReaderType 3 and StructureType 2. DocKeyInfo names the record element, and FileKeyInfoList names
// the file-information element and the element whose text is the file name.
std::string property(const std::string& name, int reader, int setter, const std::string& xml,
                     const std::string& docKey, const std::string& fileKey, const std::string& fileName) {
    return "<Folder NAME=\"" + name + "\"><DocKeyInfo><Key>" + docKey +
           "</Key><NameKey>シリアル番号</NameKey></DocKeyInfo>"
           "<FileKeyInfoList><K><Key>" +
           fileKey + "</Key><NameKey>" + fileName + "</NameKey><JPNNameKey>" + fileName +
           "</JPNNameKey></K></FileKeyInfoList><ViewType>3</ViewType><XMLName>" + xml + "</XMLName><Attr>" +
           name + "</Attr><ReaderType>" + std::to_string(reader) + "</ReaderType><StructureType>" +
           std::to_string(setter) + "</StructureType></Folder>";
}

// Record i names the file P<i>.JPG and carries the given medium number. Only the serial number,
// file names and title vary between records.
std::string photoRecord(int i, int medium) {
    const std::string n = std::to_string(i);
    return "<写真情報><シリアル番号>" + n + "</シリアル番号><写真ファイル情報><写真ファイル名>P" + n +
           ".JPG</写真ファイル名><写真ファイル日本語名>写真" + n + "</写真ファイル日本語名><メディア番号>" +
           std::to_string(medium) +
           "</メディア番号></写真ファイル情報><撮影工種区分><写真-大分類>工事</写真-大分類>"
           "<写真区分>施工状況写真</写真区分><工種>道路土工</工種><種別>掘削工</種別><細別>掘削</細別></"
           "撮影工種区分>"
           "<写真タイトル>掘削状況 No." +
           n +
           "</写真タイトル><撮影箇所>No.12+5.0</撮影箇所><撮影年月日>2023-05-12"
           "</撮影年月日><代表写真>0</代表写真><提出頻度写真>1</提出頻度写真></写真情報>\r\n";
}

// Record i names the original file M<i>.PDF. Every medium lists all kDocuments records.
std::string meetRecord(int i) {
    const std::string n = std::to_string(i);
    return "<打合せ簿情報><シリアル番号>" + n +
           "</シリアル番号><打合せ簿種類>協議</打合せ簿種類><打合せ簿名称>"
           "第" +
           n +
           "回打合せ</打合せ簿名称><発行日付>2023-04-01</発行日付><オリジナルファイル情報>"
           "<オリジナルファイル名>M" +
           n + ".PDF</オリジナルファイル名><オリジナルファイル日本語名>打合せ簿" + n +
           "</オリジナルファイル日本語名></オリジナルファイル情報></打合せ簿情報>\r\n";
}

// The organisation data and the media, generated once per process.
struct Fixture {
    // Temporary folder holding the owner data and all three media; removed by the destructor.
    fs::path root;
    fs::path owner;
    // Medium holding every photograph on its own.
    fs::path single;
    // Two media splitting the photographs: the first half on MEDIUM1, the second half on MEDIUM2.
    fs::path twoMedia[2];
    std::vector<fs::path> managementFiles; // of the single medium

    Fixture() {
        // The process id in the name keeps concurrent runs apart. remove_all clears anything left
        // from an earlier run with the same id.
        root = fs::temp_directory_path() / ("veritan-bench-read-" + std::to_string(::getpid()));
        fs::remove_all(root);
        owner = root / "Owner";
        // The DTDList and STD entries tie Attr 52 to CONST and 53 to PHOTO. Read is later passed
        // 52 as its code.
        writeXml(
            owner / "OwnerData.xml",
            "<OwnerData><Info><Name>発注機関</Name><OwnerType>1</OwnerType><SortIndex>1</SortIndex></Info>"
            "<DTDList><DTD Attr=\"53\" ParentAttrs=\"52\">PHOTO05.DTD</DTD></DTDList>"
            "<STD><Item Attr=\"52\">CONST</Item><Item Attr=\"53\">PHOTO</Item></STD></OwnerData>");
        writeXml(owner / "FolderStructure.xml",
                 "<F><S Attr=\"Const05_H28\"><Root><Name></Name><JPNName>工事</JPNName>"
                 "<Folder><Name>MEET</Name><JPNName>打合せ簿</JPNName></Folder>"
                 "<Folder><Name>PHOTO</Name><JPNName>写真</JPNName></Folder></Root></S></F>");
        writeStandard(owner / "CONST",
                      "<P Name=\"工事\" History=\"R5\"><Folder "
                      "NAME=\"INDEX_C\"><ViewType>1</ViewType><XMLName>INDEX_C.XML"
                      "</XMLName><Attr>INDEX_C</Attr><ReaderType>1</ReaderType></Folder>" +
                          property("MEET", 3, 2, "MEET.XML", "打合せ簿情報", "オリジナルファイル情報",
                                   "オリジナルファイル名") +
                          "</P>",
                      {"INDEX_C", "MEET", "PLAN", "REGISTER", "OTHRS"});
        writeStandard(
            owner / "PHOTO",
            "<P Name=\"写真\" History=\"R5\">" +
                property("PHOTO", 3, 8, "PHOTO.XML", "写真情報", "写真ファイル情報", "写真ファイル名") +
                "</P>",
            {"PHOTO"});

        single = root / "SINGLE";
        twoMedia[0] = root / "MEDIUM1";
        twoMedia[1] = root / "MEDIUM2";
        // Medium number 1 of 1, holding photographs 0 to 19999.
        writeMedium(single, 1, 1, 0, kPhotos);
        // Photographs 0 to 9999 go on medium 1 of 2, and 10000 to 19999 on medium 2 of 2.
        writeMedium(twoMedia[0], 1, 2, 0, kPhotos / 2);
        writeMedium(twoMedia[1], 2, 2, kPhotos / 2, kPhotos);
        // Taken from the single medium only. These paths feed the two parse-only benchmarks, not
        // the full reads.
        managementFiles = {single / "INDEX_C.XML", single / "MEET/MEET.XML", single / "PHOTO/PHOTO.XML"};
    }
    // fixture() returns a function-local static, so this runs at process exit and deletes every
    // generated file.
    ~Fixture() { fs::remove_all(root); }

    // Every medium carries all management files; it holds the photographs first..last-1.
    static void writeMedium(const fs::path& disc, int number, int count, int first, int last) {
        // INDEX_C.XML tells the reader which medium this is and how many there are.
        writeXml(disc / "INDEX_C.XML", "<constdata><基礎情報><メディア番号>" + std::to_string(number) +
                                           "</メディア番号><メディア総枚数>" + std::to_string(count) +
                                           "</メディア総枚数></基礎情報></constdata>");
        std::string photos = "<photodata DTD_version=\"05\">\r\n";
        for (int i = 0; i < kPhotos; ++i)
            photos += photoRecord(i, i < kPhotos / 2 ? 1 : 2);
        writeXml(disc / "PHOTO/PHOTO.XML", photos + "</photodata>\r\n");
        writeBytes(disc / "PHOTO/PHOTO05.DTD", "<!ELEMENT photodata ANY>");
        fs::create_directories(disc / "PHOTO/PIC");
        // Empty picture files, created only for this disc's range first..last-1.
        for (int i = first; i < last; ++i)
            std::ofstream(disc / "PHOTO/PIC" / ("P" + std::to_string(i) + ".JPG"));
        std::string meet = "<meetdata>\r\n";
        for (int i = 0; i < kDocuments; ++i)
            meet += meetRecord(i);
        writeXml(disc / "MEET/MEET.XML", meet + "</meetdata>\r\n");
        fs::create_directories(disc / "MEET/ORG");
        // The meeting originals exist only on medium 1, so on two media the reader finds them on
        // the first disc.
        if (number == 1)
            for (int i = 0; i < kDocuments; ++i)
                std::ofstream(disc / "MEET/ORG" / ("M" + std::to_string(i) + ".PDF"));
    }
};

Fixture& fixture() {
    // Built on the first call, which happens before a benchmark's timed loop starts.
    static Fixture f;
    return f;
}

void readDeliverable(benchmark::State& state, bool twoMedia) {
    Fixture& f = fixture();
    for (auto _ : state) {
        TInfoManager info;
        TDataInfo dataInfo;
        TXMLContainer container;
        auto construction = std::make_unique<TConstructionFolder>();
        TDeliveredDataReader reader(info, dataInfo, container);
        // Whenever the reader asks for another medium, the callback points it at MEDIUM2 and
        // returns true.
        reader.OnNextMedium = [&](int, std::string& root) {
            root = f.twoMedia[1].string();
            return true;
        };
        // The start folder is MEDIUM1 or SINGLE. 52 is the code matched against the owner data's
        // Attr 52 entry.
        reader.Read(*construction, (twoMedia ? f.twoMedia[0] : f.single).string(), 52, f.owner.string());
        TEdlFolder* photo = construction->FindFolder("PHOTO");
        // A read that did not produce all 20,000 photographs marks the run as failed instead of
        // reporting its time.
        if (!photo || photo->Children.Count() != kPhotos)
            state.SkipWithError("the photographs were not read");
        benchmark::DoNotOptimize(construction.get());
        // Freeing the tree and the documents is part of a construction switch, not of reading.
        state.PauseTiming();
        construction.reset();
        container.Clear();
        state.ResumeTiming();
    }
}

void BM_ReadOneMedium(benchmark::State& state) {
    readDeliverable(state, false);
}
void BM_ReadTwoMedia(benchmark::State& state) {
    readDeliverable(state, true);
}

// pugixml alone over the same management files, transcoded to UTF-8 beforehand (pugixml cannot take
// Shift_JIS: its trail bytes include characters that are not allowed in names).
void BM_PugixmlParseOnly(benchmark::State& state) {
    std::vector<std::string> files;
    // CP932 to UTF-8 decoding happens here, outside the timed loop, so only copying and parsing
    // are measured.
    for (const auto& path : fixture().managementFiles)
        files.push_back(cp932ToUtf8(readFile(path)));
    std::string buffer;
    for (auto _ : state) {
        for (const std::string& bytes : files) {
            // load_buffer_inplace parses inside the buffer and modifies it, so each iteration
            // parses a fresh copy of the UTF-8 bytes.
            buffer.assign(bytes);
            pugi::xml_document doc;
            if (!doc.load_buffer_inplace(buffer.data(), buffer.size()))
                state.SkipWithError("pugixml could not parse a management file");
            benchmark::DoNotOptimize(doc.document_element());
        }
    }
}

// Loading the same files the way the readers do: read, decode from Shift_JIS, parse.
void BM_LoadManagementFiles(benchmark::State& state) {
    for (auto _ : state)
        for (const auto& path : fixture().managementFiles)
            benchmark::DoNotOptimize(loadXmlFile(path));
}

// Times are reported in milliseconds. The benchmarks share the one fixture, so the deliverable is
// generated once per process.
BENCHMARK(BM_ReadOneMedium)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTwoMedia)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadManagementFiles)->Unit(benchmark::kMillisecond);

} // namespace

// Supplies main, which parses the benchmark flags and runs every registered benchmark.
BENCHMARK_MAIN();
