// Searching and exporting at the size of a large deliverable: a keyword search over every record of a
// generated deliverable of 20,000 photographs (the photograph records as the photo reader leaves them),
// the CSV export of a history of 20,000 entries, and (with the front end) state changes on the history
// page while it lists those 20,000 entries.

#include "base/FileUtil.h"
#include "inspection/InspectHistory.h"
#include "inspection/OutputCSV.h"
#include "inspection/OutputPrint.h"
#include "model/EntityTree.h"
#include "relations/SearchEntities.h"

#ifdef VERITAN_BENCH_GUI
#include "framework/PartForm.h"
#include "parts/EdlInspectHistory.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QTreeView>
#endif

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace veritan;

constexpr int kPhotos = 20000;
constexpr int kDocuments = 200;

const char* const kWorkTypes[] = {"護岸工", "根固め工", "仮設工", "土工", "法覆工"};

// One photograph record per photograph, with its file entry inside the record, as in PHOTO.XML.
std::string photoXml() {
    std::string xml = "<photodata>";
    xml.reserve(static_cast<std::size_t>(kPhotos) * 520);
    char serial[16];
    for (int i = 1; i <= kPhotos; ++i) {
        std::snprintf(serial, sizeof serial, "%07d", i);
        const char* work = kWorkTypes[i % 5];
        xml += "<写真情報><写真ファイル情報><シリアル番号>";
        xml += std::to_string(i);
        xml += "</シリアル番号><写真ファイル名>P";
        xml += serial;
        xml += ".JPG</写真ファイル名><写真ファイル日本語名>写真";
        xml += std::to_string(i);
        xml += "</写真ファイル日本語名><メディア番号>1</メディア番号></写真ファイル情報>"
               "<撮影工種区分><写真-大分類>工事</写真-大分類><写真区分>施工状況写真</写真区分><工種>";
        xml += work;
        xml += "</工種><種別>";
        xml += work;
        xml += "</種別><細別>細別</細別><写真タイトル>";
        xml += work;
        xml += " 施工状況 No.";
        xml += std::to_string(i);
        xml += "</写真タイトル></撮影工種区分><撮影箇所>〇〇川 左岸 ";
        xml += std::to_string(i % 300);
        xml += "k</撮影箇所><撮影年月日>2023-06-";
        xml += std::to_string(10 + i % 20);
        xml += "</撮影年月日><代表写真>0</代表写真><提出頻度写真>0</提出頻度写真></写真情報>";
    }
    xml += "</photodata>";
    return xml;
}

// A deliverable of documents and 20,000 photographs, every file a carrier.
struct Deliverable {
    Deliverable() {
        photoDoc.load_string(photoXml().c_str());
        auto& photo = addFolder(root, "PHOTO");
        auto& pic = addFolder(photo, "PIC");
        pic.Property.FileKeyInfos.Add().Key = "写真ファイル情報";
        for (pugi::xml_node record : photoDoc.document_element().children("写真情報")) {
            auto document = std::make_unique<TEdlDocument>();
            document->Node = record;
            document->Name = record.child("写真ファイル情報").child_value("シリアル番号");
            auto file = std::make_unique<TEdlFile>();
            file->Node = record.child("写真ファイル情報");
            file->Name = file->Node.child_value("写真ファイル名");
            files.push_back(file.get());
            document->AddChild(std::move(file));
            pic.AddChild(std::move(document));
        }
        auto& others = addFolder(root, "OTHRS");
        for (int i = 0; i < kDocuments; ++i) {
            auto& document = add<TEdlDocument>(others, "資料" + std::to_string(i));
            auto file = std::make_unique<TEdlFile>();
            file->Name = "ORG" + std::to_string(i) + ".PDF";
            files.push_back(file.get());
            document.AddChild(std::move(file));
        }
    }

    template <class T> static T& add(TCustomEntityNode& parent, const std::string& name) {
        auto entity = std::make_unique<T>();
        entity->Name = name;
        T& ref = *entity;
        parent.AddChild(std::move(entity));
        return ref;
    }
    static TEdlFolder& addFolder(TCustomEntityNode& parent, const std::string& name) {
        return add<TEdlFolder>(parent, name);
    }

    pugi::xml_document photoDoc;
    TConstructionFolder root;
    std::vector<TEdlFile*> files;
};

Deliverable& deliverable() {
    static Deliverable d;
    return d;
}

// Arg 0: a keyword in one record only; 1: one in a fifth of them. Arg 1: letter case ignored.
void BM_KeywordSearchWholeDeliverable(benchmark::State& state) {
    Deliverable& d = deliverable();
    const std::string keyword = state.range(0) == 0 ? "No.12345" : "根固め工";
    std::size_t hits = 0;
    for (auto _ : state) {
        TSearchEntities search;
        search.SetMatchCase(state.range(1) == 0);
        search.SetKeyword(keyword);
        search.Search(d.root, {}, true);
        hits = search.Results().size();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["files/s"] =
        benchmark::Counter(static_cast<double>(d.files.size()) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_KeywordSearchWholeDeliverable)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"common", "ignoreCase"})
    ->Unit(benchmark::kMillisecond);

// A history of 20,000 photographs with comments, some with commas and quotes.
struct History {
    History() : history(deliverable().root) {
        int i = 0;
        for (TEdlFile* file : deliverable().files) {
            if (i == kPhotos)
                break;
            file->SetInspectState(i % 7 == 0 ? isFinding : isInspected);
            if (i % 7 == 0)
                file->SetComment("写真" + std::to_string(i) + "の撮影箇所が不明瞭,\"再撮影\"を依頼");
            ++i;
        }
    }
    TInspectHistory history;
};

History& history() {
    static History h;
    return h;
}

const TNameValueList kStandards{{"名称", "改定履歴"}, {"土木工事", "平成28年3月"}};
const TNameValueList kPairs{
    {"工事番号", "R05-0123"}, {"工事名称", "〇〇川護岸補修工事"}, {"検査日付", "2024/05/20"}};

// The rows and their Shift_JIS bytes, without the disc.
void BM_CsvBuild20000(benchmark::State& state) {
    const std::vector<TCustomEntity*> entries = OutputEntries(history().history, true);
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = TOutputCSV::BuildList(kStandards, entries, kPairs).ToCp932().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["entries"] = static_cast<double>(entries.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_CsvBuild20000)->Unit(benchmark::kMillisecond);

// The whole export: rows, bytes, temporary file, flush to disc and rename.
void BM_CsvExport20000(benchmark::State& state) {
    const std::vector<TCustomEntity*> entries = OutputEntries(history().history, true);
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("veritan_bench_" + std::to_string(::getpid()) + ".csv");
    for (auto _ : state) {
        TOutputCSV csv;
        if (!csv.Write(file, kStandards, entries, kPairs)) {
            state.SkipWithError(csv.ErrorDetail().c_str());
            break;
        }
    }
    state.counters["entries"] = static_cast<double>(entries.size());
    removeTree(file);
}
BENCHMARK(BM_CsvExport20000)->Unit(benchmark::kMillisecond);

// The print layout of the same history (about 490 pages).
void BM_PrintLayout20000(benchmark::State& state) {
    const std::vector<TCustomEntity*> entries = OutputEntries(history().history, true);
    std::size_t pages = 0;
    for (auto _ : state) {
        pages = TOutputPrint::Layout(kStandards, kPairs, entries).Pages.size();
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_PrintLayout20000)->Unit(benchmark::kMillisecond);

#ifdef VERITAN_BENCH_GUI
// The history page shown with 20,000 rows; each iteration changes the state and comment of `changes`
// carriers spread over the whole list (as a CSV import does), tells the page of each, and lets one
// event-loop turn go by (notices, repaint of the visible rows). Time per iteration; per change in the
// counter.
void BM_HistoryPageStateChanges20000(benchmark::State& state) {
    History& h = history();
    std::vector<TCustomEntity*> entries(h.history.begin(), h.history.end());
    auto* page = new TfrmEdlInspectHistoryView;
    CreateForm(page);
    page->resize(900, 400);
    page->show();
    QApplication::processEvents();
    page->historyChanged(&h.history);
    QApplication::processEvents();
    if (page->lvwHistory()->model()->rowCount() != static_cast<int>(entries.size()))
        state.SkipWithError("the page does not list the whole history");
    const int changes = static_cast<int>(state.range(0));
    const std::size_t stride = entries.size() / static_cast<std::size_t>(changes) + 1;
    std::size_t round = 0;
    for (auto _ : state) {
        for (int i = 0; i < changes; ++i) {
            TCustomEntity* entity =
                entries[(round * 7919 + static_cast<std::size_t>(i) * stride) % entries.size()];
            entity->SetInspectState(entity->InspectState() == isInspected ? isFinding : isInspected);
            entity->SetComment("変更" + std::to_string(round));
            page->historyChanged(entity);
        }
        QApplication::processEvents();
        ++round;
    }
    state.counters["rows"] = page->lvwHistory()->model()->rowCount();
    state.counters["per change"] =
        benchmark::Counter(static_cast<double>(changes) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    ReleasePartForm(page);
}
BENCHMARK(BM_HistoryPageStateChanges20000)
    ->Arg(1)
    ->Arg(1000)
    ->ArgName("changes")
    ->Unit(benchmark::kMillisecond);
#endif

} // namespace

int main(int argc, char** argv) {
#ifdef VERITAN_BENCH_GUI
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
#endif
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
