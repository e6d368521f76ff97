// The thumbnail grid over a generated deliverable of 20,000 photographs, offscreen: how soon the first
// screenful is painted (against the time one core needs to decode those pictures), how much more cores
// help, and the longest stall of the GUI event loop while all 20,000 pictures load. The deliverable is
// generated once into VERITAN_GRID_BENCH_DIR (default: a folder in the temporary directory, kept for
// later runs); the photographs of the first screens are replaced by 4000 x 3000 camera-sized ones.

#include "inspection/InspectData.h"
#include "model/ChangeEvents.h"
#include "reading/ReadSequence.h"
#include "thumbnails/ThumbNailMaker.h"
#include "thumbnails/ThumbNailManager.h"
#include "thumbs/ThumbViews.h"

#include "EventLoopWait.h"

#include "delivgen/Content.h"
#include "delivgen/Generator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace veritan;
using veritan::bench::runUntil;
using veritan::bench::StallWatch;

constexpr int kPhotos = 20000;
constexpr int kBigPhotos = 120; // the first screens: camera-sized photographs

fs::path benchDir() {
    if (const char* dir = std::getenv("VERITAN_GRID_BENCH_DIR"); dir && *dir)
        return dir;
    return fs::temp_directory_path() / "veritan-bench-grid-20000";
}

// The PHOTO folder of the generated deliverable, read with the shipped program data.
TEdlFolder& photoFolder() {
    static TEdlFolder* folder = [] {
        const fs::path root = benchDir();
        const fs::path done = root / "complete";
        if (!fs::exists(done)) {
            fs::remove_all(root);
            gen::GenOptions options;
            options.code = 52;
            options.outDir = root;
            options.photos = kPhotos;
            options.documents = 10;
            options.photoWidth = 640;
            options.photoHeight = 480;
            options.distinctPictures = 48; // the other files hard links to these: made in seconds
            const gen::GenResult result = gen::generateDeliverable(options);
            std::vector<fs::path> big;
            for (int i = 0; i < 6; ++i) {
                big.push_back(root / ("big" + std::to_string(i) + ".jpg"));
                std::ofstream(big.back(), std::ios::binary)
                    << gen::makeJpeg(gen::PictureKind::SitePhoto, 4000, 3000, 90, 100 + i);
            }
            int replaced = 0;
            for (const gen::GenFile& f : result.files)
                if (f.path.find("PHOTO/PIC/") == 0 && replaced < kBigPhotos) {
                    const fs::path target = root / f.path;
                    fs::remove(target);
                    fs::create_hard_link(big[static_cast<std::size_t>(replaced++ % 6)], target);
                }
            std::ofstream(done) << "ok\n";
        }
        ::setenv("VERITAN_PROGRAM_FOLDER", VERITAN_PROGRAM_DATA, 1);
        ::setenv("VERITAN_WORK_ROOT", (fs::temp_directory_path() / "veritan-bench-work").c_str(), 1);
        TReadRequest request;
        request.DataRoot = root;
        request.OwnerType = 1;
        request.Book.Kind = 52;
        ReadConstruction(InspectData(), request, {});
        TEdlFolder* photos = InspectData().ConstructionFolder().FindFolder("PHOTO");
        if (!photos)
            std::abort();
        return photos;
    }();
    return *folder;
}

std::vector<TCustomEntity*> childrenOf(TEdlFolder& folder) {
    std::vector<TCustomEntity*> out;
    for (const auto& c : folder.Children)
        out.push_back(c.get());
    return out;
}

// A thumbnail view in a window of an inspector's size, fed by its own picture service.
struct Grid {
    explicit Grid(int threads) : loader(threads) {
        loader.setGenerationProvider([this] { return generation; });
        QObject::connect(&loader, &TPictureService::picturesArrived,
                         [this](const QList<TPictureResult>& results) { arrived += results.size(); });
        auto* layout = new QHBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* panel = new QWidget(&host);
        layout->addWidget(panel);
        view = EmbedPartForm<TfrmDocThumbView>(panel, nullptr, &loader);
        host.resize(1000, 700);
        host.show();
        view->show();
        QApplication::processEvents();
    }
    ~Grid() {
        ReleasePartForm(view);
        QApplication::processEvents();
    }
    void freshCache() {
        view->Clear();
        runUntil([this] { return loader.inFlightCount() == 0; });
        ++generation; // as a new deliverable: an empty cache
        arrived = 0;
    }
    // Pictures still wanted by the view, waiting for a worker, being decoded or not delivered yet.
    bool busy() const {
        return view->model()->waiting() ||
               loader.pendingCount() + loader.inFlightCount() + loader.undeliveredCount() > 0;
    }
    bool visiblePainted() const {
        const auto [first, last] = view->ListView()->visibleRows();
        for (int i = first; i >= 0 && i <= last; ++i)
            if (view->model()->card(i).kind != TThumbCard::Picture)
                return false;
        return first >= 0;
    }

    std::uint64_t generation = 1;
    qsizetype arrived = 0;
    TPictureService loader;
    TForm host;
    TfrmDocThumbView* view = nullptr;
};

// One core's time for the pictures of the first screenful, decoded one after the other.
double singleCoreScreenfulMs(const std::vector<std::string>& paths) {
    QElapsedTimer timer;
    timer.start();
    for (const auto& p : paths) {
        TThumbNailMaker maker;
        Bitmap picture;
        maker.MakeThumbnail(p, 120, picture, 85);
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// From filling the grid until every card in view has its picture and the grid was painted.
void BM_FirstScreenful(benchmark::State& state) {
    TEdlFolder& photos = photoFolder();
    const std::vector<TCustomEntity*> entities = childrenOf(photos);
    Grid grid(static_cast<int>(state.range(0)));
    grid.view->setPrefetchScreens(0, 0); // the screenful alone
    std::vector<std::string> visible;
    for (auto _ : state) {
        state.PauseTiming();
        grid.freshCache();
        state.ResumeTiming();
        grid.view->Fill(entities);
        runUntil([&] { return grid.visiblePainted(); }, grid.view->model(), &QAbstractItemModel::dataChanged);
        grid.view->ListView()->viewport()->repaint();
        state.PauseTiming();
        if (visible.empty()) {
            const auto [first, last] = grid.view->ListView()->visibleRows();
            for (int i = first; i <= last; ++i)
                visible.push_back(grid.view->model()->card(i).path);
        }
        state.ResumeTiming();
    }
    const double single = singleCoreScreenfulMs(visible);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    state.counters["cards"] = static_cast<double>(visible.size());
    state.counters["one_core_decode_ms"] = single;
    state.counters["bound_ms"] = 2 * single / cores; // twice one core's time shared by every core
    state.counters["cores"] = cores;
}
BENCHMARK(BM_FirstScreenful)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// All 20,000 pictures asked for at once while the grid scrolls a screen every 100 ms: the longest
// gap between ticks of a 1 ms timer, from the fill on, is the longest the event loop was kept from the user.
void BM_EventLoopStallWhileLoadingAll(benchmark::State& state) {
    TEdlFolder& photos = photoFolder();
    const std::vector<TCustomEntity*> entities = childrenOf(photos);
    Grid grid(0);
    grid.view->setPrefetchScreens(kPhotos, 0);
    double worst = 0, fill = 0, total = 0;
    for (auto _ : state) {
        grid.freshCache();
        StallWatch watch;
        QTimer scroll;
        scroll.setInterval(100);
        QObject::connect(&scroll, &QTimer::timeout, [&] {
            QScrollBar* bar = grid.view->ListView()->verticalScrollBar();
            bar->setValue(bar->value() + bar->pageStep());
        });
        QApplication::processEvents(); // the watch's first tick
        watch.restart();
        const qint64 before = watch.clock.nsecsElapsed();
        grid.view->Fill(entities);
        fill = static_cast<double>(watch.clock.nsecsElapsed() - before) / 1e6;
        scroll.start();
        runUntil([&] { return grid.arrived >= static_cast<qsizetype>(entities.size()) || !grid.busy(); });
        total = static_cast<double>(watch.clock.nsecsElapsed() - before) / 1e6;
        worst = watch.worst;
    }
    state.counters["longest_stall_ms_incl_fill"] = worst;
    state.counters["fill_ms"] = fill;
    state.counters["all_loaded_ms"] = total;
    state.counters["pictures"] = static_cast<double>(grid.arrived);
}
BENCHMARK(BM_EventLoopStallWhileLoadingAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
