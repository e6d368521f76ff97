// Loading a large photo management file: reading, CP932 decoding (our table against glibc iconv and,
// when built with ICU, ICU's converter), in-place parsing, the whole load and walking the records.
// The file is generated in Shift_JIS in a temporary folder: 20,000 records, about 11 MB.

#include "base/FileUtil.h"
#include "base/Text.h"
#include "base/Xml.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <iconv.h>
#include <memory>
#include <string>
#include <unistd.h>

#ifdef VERITAN_HAVE_ICU
#include <unicode/ucnv.h>
#endif

using namespace veritan;
namespace fs = std::filesystem;

namespace {

// BM_WalkRecords reports an error unless the loaded file yields exactly this many 写真情報 elements.
constexpr int kRecords = 20000;

// Both lists have six entries, picked with i % 6 and (i / 7) % 6, so the two vary out of step:
// record 7 takes work 1 and kind 1, record 8 takes work 2 and kind 1.
const char* const kWorkTypes[] = {"道路土工", "舗装工", "排水構造物工", "擁壁工", "法面工", "防護柵工"};
const char* const kKinds[] = {"掘削工", "路体盛土工", "不陸整正", "側溝工", "コンクリート擁壁", "植生工"};

// Builds the whole document as UTF-8 with CRLF line ends and tab indentation, then converts it
// once to CP932, the form the benchmarks read from disk.
std::string makePhotoXml() {
    std::string x;
    // Reserves about 600 bytes per record, 12,000,000 bytes for 20,000 records, so the appends
    // rarely reallocate.
    x.reserve(kRecords * 600);
    x += "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n"
         "<!DOCTYPE photodata SYSTEM \"PHOTO05.DTD\">\r\n"
         "<photodata DTD_version=\"05\">\r\n"
         "\t<基礎情報>\r\n\t\t<写真フォルダ名>PHOTO/PIC</写真フォルダ名>\r\n"
         "\t\t<参考図フォルダ名>PHOTO/DRA</参考図フォルダ名>\r\n"
         "\t\t<適用要領基準>土木201603-01</適用要領基準>\r\n\t</基礎情報>\r\n";
    char num[16];
    for (int i = 1; i <= kRecords; ++i) {
        // Zero-pads to seven digits, so record 42 gives P0000042.JPG.
        std::snprintf(num, sizeof num, "%07d", i);
        const char* work = kWorkTypes[i % 6];
        const char* kind = kKinds[(i / 7) % 6];
        x += "\t<写真情報>\r\n\t\t<写真ファイル情報>\r\n\t\t\t<シリアル番号>";
        x += std::to_string(i);
        x += "</シリアル番号>\r\n\t\t\t<写真ファイル名>P";
        x += num;
        x += ".JPG</写真ファイル名>\r\n\t\t\t<写真ファイル日本語名>";
        x += work;
        x += "　";
        x += kind;
        x += "　施工状況</写真ファイル日本語名>\r\n\t\t\t<メディア番号>";
        x += std::to_string(1 + i % 3);
        x += "</メディア番号>\r\n\t\t</写真ファイル情報>\r\n\t\t<撮影工種区分>\r\n"
             "\t\t\t<写真-大分類>工事</写真-大分類>\r\n\t\t\t<写真区分>施工状況写真</"
             "写真区分>\r\n\t\t\t<工種>";
        x += work;
        x += "</工種>\r\n\t\t\t<種別>";
        x += kind;
        x += "</種別>\r\n\t\t\t<細別/>\r\n\t\t\t<写真タイトル>";
        x += kind;
        x += "状況 No.";
        x += std::to_string(i % 400);
        x += "+5.0 ①～③</写真タイトル>\r\n\t\t</撮影工種区分>\r\n"
             "\t\t<付加情報>\r\n\t\t\t<参考図ファイル名/>\r\n\t\t\t<参考図タイトル/>\r\n\t\t</付加情報>\r\n"
             "\t\t<撮影箇所>No.";
        x += std::to_string(i % 400);
        x += " 左側 ㈱測量</撮影箇所>\r\n\t\t<撮影年月日>2023-04-";
        // The day runs from 10 to 29, so it always has two digits.
        x += std::to_string(10 + i % 20);
        x += "</撮影年月日>\r\n\t\t<代表写真>";
        // Every tenth record is marked as representative.
        x += (i % 10 == 0) ? "1" : "0";
        x += "</代表写真>\r\n\t\t<提出頻度写真>0</提出頻度写真>\r\n\t</写真情報>\r\n";
    }
    x += "</photodata>\r\n";
    return utf8ToCp932(x);
}

// The generated file, written once per run and deleted at the end.
struct Fixture {
    fs::path dir;
    fs::path file;
    std::string cp932;
    std::string utf8;

    // The file is written first and then decoded back, so utf8 holds exactly what the CP932
    // decoder makes of the bytes on disk. The process id keeps concurrent runs in separate
    // folders.
    Fixture() {
        dir = fs::temp_directory_path() / ("veritan-bench-xml-" + std::to_string(getpid()));
        fs::create_directories(dir / "PHOTO");
        file = dir / "PHOTO" / "PHOTO.XML";
        cp932 = makePhotoXml();
        writeFileAtomically(file, cp932);
        utf8 = cp932ToUtf8(cp932);
    }
    ~Fixture() { removeTree(dir); }
};

// A function-local static, built on first call; every benchmark calls this before its timed loop,
// so generation is never timed.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// Every benchmark counts the CP932 file size per iteration, even those working on UTF-8 text, so
// throughput compares across stages. The MB counter shows that size in millions of bytes.
void reportBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(fixture().cp932.size()));
    state.counters["MB"] = static_cast<double>(fixture().cp932.size()) / 1e6;
}

void BM_ReadFile(benchmark::State& state) {
    fixture(); // generated before timing starts
    // Declared outside the loop, so every iteration reads into the same string.
    std::string buf;
    for (auto _ : state) {
        readFileInto(fixture().file, buf);
        benchmark::DoNotOptimize(buf.data());
    }
    reportBytes(state);
}

void BM_DecodeTable(benchmark::State& state) {
    const std::string& in = fixture().cp932;
    // The output buffer is allocated once, outside the timed loop; all decoders get the same
    // capacity.
    std::unique_ptr<char[]> out(new char[cp932ToUtf8Capacity(in.size())]);
    for (auto _ : state) {
        size_t n = cp932ToUtf8Raw(in, out.get(), nullptr);
        benchmark::DoNotOptimize(n);
    }
    reportBytes(state);
}

void BM_DecodeIconv(benchmark::State& state) {
    const std::string& in = fixture().cp932;
    std::unique_ptr<char[]> out(new char[cp932ToUtf8Capacity(in.size())]);
    // iconv_open returns (iconv_t)-1 when the converter is missing, and the benchmark then reports
    // an error instead of timing.
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        state.SkipWithError("glibc has no CP932 converter");
        return;
    }
    for (auto _ : state) {
        // A call with null input resets the conversion state, so each iteration starts fresh.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // iconv advances the pointers and decrements the counts it is given, so all four are reset
        // on every iteration.
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char* dst = out.get();
        size_t dstLeft = cp932ToUtf8Capacity(in.size());
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        benchmark::DoNotOptimize(r);
    }
    iconv_close(cd);
    reportBytes(state);
}

#ifdef VERITAN_HAVE_ICU
// Converts CP932 to UTF-8 through a 1024-unit UTF-16 pivot, with reset and flush set so each call
// is a complete conversion.
void BM_DecodeIcu(benchmark::State& state) {
    const std::string& in = fixture().cp932;
    std::unique_ptr<char[]> out(new char[cp932ToUtf8Capacity(in.size())]);
    UErrorCode err = U_ZERO_ERROR;
    UConverter* from = ucnv_open("windows-932", &err);
    UConverter* to = ucnv_open("UTF-8", &err);
    std::unique_ptr<UChar[]> pivot(new UChar[1024]);
    for (auto _ : state) {
        // Reset each iteration because ICU calls do nothing when err already holds a failure.
        err = U_ZERO_ERROR;
        char* dst = out.get();
        const char* src = in.data();
        // Source and target both at the start of the pivot mean it begins empty.
        UChar* pivotSource = pivot.get();
        UChar* pivotTarget = pivot.get();
        ucnv_convertEx(to, from, &dst, dst + cp932ToUtf8Capacity(in.size()), &src, src + in.size(),
                       pivot.get(), &pivotSource, &pivotTarget, pivot.get() + 1024, true, true, &err);
        benchmark::DoNotOptimize(dst);
    }
    ucnv_close(from);
    ucnv_close(to);
    reportBytes(state);
}
// Registered inside the ICU guard, so this benchmark exists only in ICU builds.
BENCHMARK(BM_DecodeIcu)->Unit(benchmark::kMillisecond);
#endif

void BM_ParseInPlace(benchmark::State& state) {
    const std::string& utf8 = fixture().utf8;
    // load_buffer_inplace rewrites the text it parses, so each iteration copies fresh input with
    // timing paused; only the parse is measured.
    std::unique_ptr<char[]> text(new char[utf8.size()]);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(text.get(), utf8.data(), utf8.size());
        state.ResumeTiming();
        // Created inside the timed region, so building and freeing the document's tree are counted
        // too.
        pugi::xml_document doc;
        auto r = doc.load_buffer_inplace(text.get(), utf8.size(), pugi::parse_default, pugi::encoding_utf8);
        benchmark::DoNotOptimize(r.status);
    }
    reportBytes(state);
}

void BM_LoadXmlFile(benchmark::State& state) {
    fixture();
    for (auto _ : state) {
        // Times the whole load from the path; the returned file is freed at the end of each
        // iteration.
        auto file = loadXmlFile(fixture().file);
        benchmark::DoNotOptimize(file.get());
    }
    reportBytes(state);
}

// What a per-folder reader does with each record: file name, medium number, classification.
void BM_WalkRecords(benchmark::State& state) {
    // Loaded once outside timing, so only the walk is measured.
    auto file = loadXmlFile(fixture().file);
    for (auto _ : state) {
        // Field sizes are summed into bytes and passed to DoNotOptimize, so none of the lookups
        // can be dropped.
        size_t records = 0, bytes = 0;
        for (pugi::xml_node rec : file->documentElement().children("写真情報")) {
            pugi::xml_node info = rec.child("写真ファイル情報");
            bytes += ChildText(info, "写真ファイル名").size();
            bytes += ChildText(info, "写真ファイル日本語名").size();
            bytes += static_cast<size_t>(ChildInt(info, "メディア番号", -1));
            pugi::xml_node kind = FindNodeDeep(rec, "撮影工種区分");
            bytes += ChildText(kind, "写真区分").size() + ChildText(kind, "工種").size() +
                     ChildText(kind, "写真タイトル").size();
            bytes += ChildBool(rec, "代表写真") ? 1 : 0;
            ++records;
        }
        // Reports an error if the walk does not see exactly kRecords records, for example when
        // element names no longer match after decoding.
        if (records != kRecords)
            state.SkipWithError("record count differs");
        benchmark::DoNotOptimize(bytes);
    }
    reportBytes(state);
}

} // namespace

// Every benchmark reports its times in milliseconds.
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeIconv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseInPlace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadXmlFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkRecords)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
