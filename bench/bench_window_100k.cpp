// The window at 100,000 photographs, every figure from one run: the photo list shown, the first screenful
// of thumbnails on one and on eight threads, the longest event-loop stall while every thumbnail loads
// (the fill included), the longest stall while Page Down runs through the whole grid, the resident memory
// once every thumbnail was loaded, and 20,000 marks set by a CSV import while the list is shown. The run
// ends with these figures side by side, each with the machine's load average when it was taken: the
// machine may be shared, and a loaded one stretches every figure here.
//
// The deliverable is made once by the generator (a few distinct pictures of 1-3 million pixels, the other
// files hard links to them) under VERITAN_WINDOW_BENCH_DIR or the temporary folder, and kept for the next
// run. Run the whole binary: the benchmarks share the read deliverable and run in the order listed.
//
// Waiting for pictures, the benchmark sleeps in the event loop like the window does; it never spins, so
// the decoders have every core the window would leave them.

#include "base/ProgramFolders.h"
#include "framework/FileIcons.h"
#include "framework/PartForm.h"
#include "inspection/InputCSV.h"
#include "inspection/InspectData.h"
#include "inspection/OutputCSV.h"
#include "model/ChangeEvents.h"
#include "parts/ContentsModel.h"
#include "parts/ContentsViews.h"
#include "pictures/PictureService.h"
#include "reading/ReadSequence.h"
#include "thumbs/ThumbViews.h"
#include "views/ListViews.h"

#include "EventLoopWait.h"

#include "delivgen/Generator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace veritan;
using veritan::bench::runUntil;
using veritan::bench::StallWatch;

constexpr int kPhotos = 100000;
constexpr int kMarks = 20000;

fs::path benchDir() {
    if (const char* dir = std::getenv("VERITAN_WINDOW_BENCH_DIR"); dir && *dir)
        return dir;
    return fs::temp_directory_path() / "veritan-bench-window-100000";
}

// The PHOTO folder of the generated deliverable, read with the shipped program data.
TEdlFolder& photoFolder() {
    static TEdlFolder* folder = [] {
        const fs::path root = benchDir();
        if (!fs::exists(root / "complete")) {
            fs::remove_all(root);
            gen::GenOptions options;
            options.code = 52;
            options.outDir = root / "disc";
            options.photos = kPhotos;
            options.documents = 10;
            options.photoWidth = 1600; // 1.1, 1.9 and 3.0 million pixels
            options.photoHeight = 1200;
            options.distinctPictures = 48;
            gen::generateDeliverable(options);
            std::ofstream(root / "complete") << "ok\n";
        }
        ::setenv("VERITAN_PROGRAM_FOLDER", VERITAN_PROGRAM_DATA, 1);
        ::setenv("VERITAN_WORK_ROOT", (fs::temp_directory_path() / "veritan-bench-work").c_str(), 1);
        TReadRequest request;
        request.DataRoot = root / "disc";
        request.OwnerType = 1;
        request.Book.Kind = 52;
        ReadConstruction(InspectData(), request, {});
        TEdlFolder* photos = InspectData().ConstructionFolder().FindFolder("PHOTO");
        if (!photos || photos->Children.Count() != static_cast<std::size_t>(kPhotos))
            std::abort();
        return photos;
    }();
    return *folder;
}

std::vector<TCustomEntity*> childrenOf(TEdlFolder& folder) {
    std::vector<TCustomEntity*> out;
    out.reserve(folder.Children.Count());
    for (const auto& c : folder.Children)
        out.push_back(c.get());
    return out;
}

void registerViewsOnce() {
    static const bool registered = [] {
        RegisterListViews(TViewCatalog::instance());
        return true;
    }();
    (void)registered;
}

double residentMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// CPU time of every thread of the process so far.
double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The one-minute load average of the machine now.
double loadNow() {
    std::ifstream load("/proc/loadavg");
    double one = 0;
    load >> one;
    return one;
}

// One figure of the summary printed at the end of the run.
struct Figure {
    std::string what;
    double value = 0;
    std::string unit;
    std::string goal;
    double load = 0;
};
std::vector<Figure>& figures() {
    static std::vector<Figure> all;
    return all;
}
void record(std::string what, double value, std::string unit, std::string goal) {
    figures().push_back({std::move(what), value, std::move(unit), std::move(goal), loadNow()});
}

// A thumbnail grid in a window of an inspector's size, fed by a picture service of its own.
struct Grid {
    explicit Grid(int threads) : service(threads) {
        QObject::connect(&service, &TPictureService::picturesArrived,
                         [this](const QList<TPictureResult>& results) { arrived += results.size(); });
        auto* layout = new QHBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* panel = new QWidget(&host);
        layout->addWidget(panel);
        view = EmbedPartForm<TfrmDocThumbView>(panel, nullptr, &service);
        host.resize(1000, 700);
        host.show();
        view->show();
        QApplication::processEvents();
    }
    ~Grid() {
        ReleasePartForm(view);
        QApplication::processEvents();
    }
    bool visiblePainted() const {
        const auto [first, last] = view->ListView()->visibleRows();
        for (int i = first; i >= 0 && i <= last; ++i)
            if (view->model()->card(i).kind != TThumbCard::Picture)
                return false;
        return first >= 0;
    }
    // Pictures still wanted by the view, waiting for a worker, being decoded or not delivered yet.
    bool busy() const {
        return view->model()->waiting() ||
               service.pendingCount() + service.inFlightCount() + service.undeliveredCount() > 0;
    }

    TPictureService service;
    qsizetype arrived = 0;
    TForm host;
    TfrmDocThumbView* view = nullptr;
};

// From the tree's selection of the photograph folder to the painted document list.
void BM_PhotoListShown(benchmark::State& state) {
    TEdlFolder& photo = photoFolder();
    TEdlFolder* other = InspectData().ConstructionFolder().FindFolder("PLAN");
    registerViewsOnce();
    auto* view = TViewCatalog::instance().Create(vtDocument);
    CreateForm(view);
    view->resize(1000, 700);
    view->show();
    QApplication::processEvents();
    auto* documents = static_cast<TfrmDocumentView*>(view);
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        EntityObserver().SelectFolder(other);
        QApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer shown;
        shown.start();
        EntityObserver().SelectFolder(&photo);
        view->repaint();
        worst = std::max(worst, static_cast<double>(shown.nsecsElapsed()) / 1e6);
    }
    state.counters["rows"] = documents->contents()->model()->rowCount();
    record("photo list shown (slowest of 3)", worst, "ms", "< 200 ms");
    ReleasePartForm(view);
}

// From filling the grid until every card in view has its picture and the grid was painted, the view
// asking for pictures as in the window (the screenful, then the screens after and before it).
void BM_FirstScreenful(benchmark::State& state) {
    const std::vector<TCustomEntity*> entities = childrenOf(photoFolder());
    const int threads = static_cast<int>(state.range(0));
    int cards = 0;
    std::vector<double> times, cores;
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = std::make_unique<Grid>(threads);
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        const double cpuBefore = processCpuMs();
        grid->view->Fill(entities);
        runUntil([&] { return grid->visiblePainted(); }, grid->view->model(),
                 &QAbstractItemModel::dataChanged);
        grid->view->ListView()->viewport()->repaint();
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        cores.push_back((processCpuMs() - cpuBefore) / ms);
        times.push_back(ms);
        const auto [first, last] = grid->view->ListView()->visibleRows();
        cards = last - first + 1;
        grid.reset();
        state.ResumeTiming();
    }
    state.counters["threads"] = threads;
    state.counters["cards"] = cards;
    std::sort(times.begin(), times.end());
    std::sort(cores.begin(), cores.end());
    // Cores: the process's CPU time over the wall time, what the machine gave the program meanwhile.
    char fastest[96] = {};
    std::snprintf(fastest, sizeof fastest, " (median of %zu, fastest %.1f; %.1f cores)", times.size(),
                  times.front(), cores[cores.size() / 2]);
    state.counters["cores_used"] = cores[cores.size() / 2];
    record("first screenful, " + std::to_string(threads) + (threads == 1 ? " thread" : " threads") + fastest,
           times[times.size() / 2], "ms", threads == 1 ? "" : "1 thread / this >= 5");
}

// Every picture asked for at once while the grid scrolls a screen every 100 ms; the fill is inside the
// measured stall. Ends with the resident memory once every thumbnail has been loaded.
void BM_StallWhileLoadingAll(benchmark::State& state) {
    const std::vector<TCustomEntity*> entities = childrenOf(photoFolder());
    double worst = 0, ran = 0, fill = 0, total = 0, rss = 0, cached = 0;
    long waited = 0, preempted = 0;
    int over = 0;
    qsizetype arrived = 0;
    for (auto _ : state) {
        Grid grid(0);
        grid.view->setPrefetchScreens(kPhotos, 0);
        QTimer scroll;
        scroll.setInterval(100);
        QObject::connect(&scroll, &QTimer::timeout, [&] {
            QScrollBar* bar = grid.view->ListView()->verticalScrollBar();
            bar->setValue(bar->value() + bar->pageStep());
        });
        StallWatch watch;
        QApplication::processEvents(); // the watch's first tick
        watch.restart();
        const qint64 before = watch.clock.nsecsElapsed();
        grid.view->Fill(entities);
        fill = static_cast<double>(watch.clock.nsecsElapsed() - before) / 1e6;
        scroll.start();
        runUntil([&] { return grid.arrived >= static_cast<qsizetype>(entities.size()) || !grid.busy(); });
        total = static_cast<double>(watch.clock.nsecsElapsed() - before) / 1e6;
        worst = watch.worst;
        ran = watch.worstRan;
        waited = watch.worstWaited;
        preempted = watch.worstPreempted;
        over = watch.over30;
        arrived = grid.arrived;
        rss = residentMb();
        cached = static_cast<double>(grid.service.cachedBytes()) / (1024.0 * 1024.0);
    }
    state.counters["longest_stall_ms_incl_fill"] = worst;
    state.counters["fill_ms"] = fill;
    state.counters["all_loaded_s"] = total / 1000.0;
    state.counters["pictures"] = static_cast<double>(arrived);
    state.counters["rss_mb"] = rss;
    state.counters["cache_mb"] = cached;
    state.counters["stalls_over_30ms"] = over;
    state.counters["longest_stall_gui_ran_ms"] = ran;
    state.counters["longest_stall_gui_waited"] = static_cast<double>(waited);
    state.counters["longest_stall_gui_preempted"] = static_cast<double>(preempted);
    record("longest stall while all load, fill included (" + std::to_string(over) + " over 30 ms; GUI ran " +
               std::to_string(static_cast<int>(ran + 0.5)) + " ms of it, waited " + std::to_string(waited) +
               "x, preempted " + std::to_string(preempted) + "x)",
           worst, "ms", "< 30 ms");
    record("  of which the fill", fill, "ms", "");
    record("resident memory, all loaded", rss, "MB", "< 1536 MB");
}

// Page Down pressed every 10 ms from the first card to the last, pictures loading as the grid goes.
void BM_PageDownThroughTheGrid(benchmark::State& state) {
    const std::vector<TCustomEntity*> entities = childrenOf(photoFolder());
    double worst = 0, ran = 0;
    long waited = 0, preempted = 0;
    int over = 0;
    int presses = 0;
    for (auto _ : state) {
        Grid grid(0);
        grid.view->Fill(entities);
        grid.view->selectRow(0);
        grid.view->ListView()->setFocus();
        QApplication::processEvents();
        StallWatch watch;
        QTimer press;
        press.setInterval(10);
        bool done = false;
        QObject::connect(&press, &QTimer::timeout, [&] {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            QApplication::sendEvent(grid.view->ListView(), &down);
            ++presses;
            done = grid.view->ListView()->currentIndex().row() == static_cast<int>(entities.size()) - 1;
        });
        QApplication::processEvents();
        watch.restart();
        press.start();
        runUntil([&] { return done; });
        worst = watch.worst;
        ran = watch.worstRan;
        waited = watch.worstWaited;
        preempted = watch.worstPreempted;
        over = watch.over30;
        press.stop();
    }
    state.counters["longest_stall_ms"] = worst;
    state.counters["stalls_over_30ms"] = over;
    state.counters["presses"] = presses;
    state.counters["longest_stall_gui_ran_ms"] = ran;
    state.counters["longest_stall_gui_waited"] = static_cast<double>(waited);
    state.counters["longest_stall_gui_preempted"] = static_cast<double>(preempted);
    record("longest stall, Page Down top to bottom (" + std::to_string(over) + " over 30 ms; GUI ran " +
               std::to_string(static_cast<int>(ran + 0.5)) + " ms of it, waited " + std::to_string(waited) +
               "x, preempted " + std::to_string(preempted) + "x)",
           worst, "ms", "< 30 ms");
}

// 20,000 marks from a history CSV while the document list of the photographs is shown, until the list
// has taken every change notice.
void BM_Import20000MarksWithTheListShown(benchmark::State& state) {
    TEdlFolder& photo = photoFolder();
    const std::vector<TCustomEntity*> entities = childrenOf(photo);
    // The CSV: every fifth photograph's file marked, written by the history output.
    const fs::path csv =
        fs::temp_directory_path() / ("veritan-bench-marks-" + std::to_string(::getpid()) + ".csv");
    std::vector<TCustomEntity*> files;
    for (int i = 0; i < kMarks; ++i)
        if (auto* document = asDocument(entities[static_cast<std::size_t>(i) * 5]);
            document && !document->Children.empty())
            files.push_back(document->Children[0]);
    for (TCustomEntity* f : files)
        f->SetInspectState(1);
    TOutputCSV output;
    if (!output.Write(csv, {}, files, {})) {
        state.SkipWithError("the CSV could not be written");
        return;
    }
    registerViewsOnce();
    auto* view = TViewCatalog::instance().Create(vtDocument);
    CreateForm(view);
    view->resize(1000, 700);
    view->show();
    EntityObserver().SelectFolder(&photo);
    QApplication::processEvents();
    auto* documents = static_cast<TfrmDocumentView*>(view);
    std::size_t failures = 0;
    double slowest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (TCustomEntity* f : files)
            f->SetInspectState(0);
        QApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        TInputCSV input;
        input.Import(csv, InspectData().ConstructionFolder());
        QApplication::processEvents();
        view->repaint();
        slowest = std::max(slowest, static_cast<double>(clock.nsecsElapsed()) / 1e6);
        failures = input.Failures().size();
        if (input.Status() != TInputCSV::TStatus::Imported)
            state.SkipWithError(("the import failed: " + input.Message()).c_str());
    }
    int marked = 0;
    for (TCustomEntity* f : files)
        marked += f->InspectState() == 1;
    state.counters["marks"] = marked;
    state.counters["failures"] = static_cast<double>(failures);
    state.counters["rows_shown"] = documents->contents()->model()->rowCount();
    record("20,000 marks by CSV import, list shown (slowest of 3)", slowest, "ms", "< 1000 ms");
    ReleasePartForm(view);
    fs::remove(csv);
}

BENCHMARK(BM_PhotoListShown)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FirstScreenful)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PageDownThroughTheGrid)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Import20000MarksWithTheListShown)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_StallWhileLoadingAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Value, goal and load first, so that the long names need no column of their own.
void printFigures() {
    const auto& all = figures();
    std::fprintf(stderr, "\n%10s     %-22s %-6s %s\n", "value", "goal", "load", "figure");
    double oneThread = 0, eightThreads = 0;
    for (const Figure& f : all) {
        std::fprintf(stderr, "%10.1f %-3s %-22s %-6.2f %s\n", f.value, f.unit.c_str(), f.goal.c_str(), f.load,
                     f.what.c_str());
        if (f.what.rfind("first screenful, 1 thread", 0) == 0)
            oneThread = f.value;
        if (f.what.rfind("first screenful, 8 threads", 0) == 0)
            eightThreads = f.value;
    }
    if (oneThread > 0 && eightThreads > 0)
        std::fprintf(stderr, "%10.2f x   %-22s %-6s %s\n", oneThread / eightThreads, ">= 5 x", "",
                     "first screenful, 8 threads over 1 (medians)");
}

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    installIconIndexHook();
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("load_before", [] {
        std::ifstream load("/proc/loadavg");
        std::string text;
        std::getline(load, text);
        return text;
    }());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printFigures();
    std::ifstream load("/proc/loadavg");
    std::string text;
    std::getline(load, text);
    std::fprintf(stderr, "load after: %s\n", text.c_str());
    return 0;
}
