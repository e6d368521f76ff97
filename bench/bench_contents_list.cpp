// Selecting the photograph folder of a generated deliverable with 20,000 photographs: the contents maker
// alone, and the whole road in the window (the document view refills its report-style list through the
// observer and paints it).

#include "base/ProgramFolders.h"
#include "inspection/InspectData.h"
#include "model/ChangeEvents.h"
#include "reading/ReadSequence.h"
#include "reading/XmlContainer.h"
#include "views/ContentsMakers.h"

#include "delivgen/Generator.h"

#ifdef VERITAN_BENCH_GUI
#include "framework/FileIcons.h"
#include "parts/ContentsModel.h"
#include "parts/ContentsViews.h"
#include "views/ListViews.h"

#include <QApplication>
#include <QTreeView>
#endif

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace veritan;

constexpr int kPhotos = 20000;

// Generated and read once per process: tiny photographs, only the records and files count here.
TEdlFolder& photoFolder() {
    static TEdlFolder* photo = [] {
        const fs::path root =
            fs::temp_directory_path() / ("veritan-bench-list-" + std::to_string(::getpid()));
        gen::GenOptions options;
        options.code = 52;
        options.outDir = root;
        options.photos = kPhotos;
        options.documents = 10;
        options.photoWidth = 32;
        options.photoHeight = 24;
        const gen::GenResult result = gen::generateDeliverable(options);
        ::setenv("VERITAN_PROGRAM_FOLDER", VERITAN_PROGRAM_DATA, 1);
        ::setenv("VERITAN_WORK_ROOT", (fs::temp_directory_path() / "veritan-bench-work").c_str(), 1);
        TReadRequest request;
        request.DataRoot = result.mediaRoots.front();
        request.OwnerType = 1;
        request.Book.Kind = 52;
        ReadConstruction(InspectData(), request, {});
        return InspectData().ConstructionFolder().FindFolder("PHOTO");
    }();
    return *photo;
}

void BM_MakePhotoRows(benchmark::State& state) {
    TEdlFolder& photo = photoFolder();
    for (auto _ : state) {
        TEdlDocContentsMaker maker;
        TStringLists rows;
        maker.Make(photo.Children, rows);
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = static_cast<double>(photo.Children.Count());
    state.counters["cores"] = std::thread::hardware_concurrency();
}
BENCHMARK(BM_MakePhotoRows)->Unit(benchmark::kMillisecond);

#ifdef VERITAN_BENCH_GUI
// From the tree's selection of the photograph folder to the painted list: the folder handler of the
// document list clears it, makes the rows, fills the model, selects the first row (which selects the
// document and refills the file list and both information grids), and the view is painted.
void BM_SelectPhotoFolderInDocumentView(benchmark::State& state) {
    TEdlFolder& photo = photoFolder();
    TEdlFolder* other = InspectData().ConstructionFolder().FindFolder("PLAN");
    RegisterListViews(TViewCatalog::instance());
    auto* view = TViewCatalog::instance().Create(vtDocument);
    CreateForm(view);
    view->resize(1000, 700);
    view->show();
    QApplication::processEvents();
    auto* documents = static_cast<TfrmDocumentView*>(view);
    for (auto _ : state) {
        state.PauseTiming();
        EntityObserver().SelectFolder(other);
        QApplication::processEvents();
        state.ResumeTiming();
        EntityObserver().SelectFolder(&photo);
        view->repaint();
        benchmark::DoNotOptimize(documents->contents()->model()->rowCount());
    }
    if (documents->contents()->model()->rowCount() != kPhotos)
        state.SkipWithError("the list does not hold every photograph");
    state.counters["rows"] = documents->contents()->model()->rowCount();
    state.counters["cores"] = std::thread::hardware_concurrency();
    ReleasePartForm(view);
}
BENCHMARK(BM_SelectPhotoFolderInDocumentView)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

} // namespace

int main(int argc, char** argv) {
#ifdef VERITAN_BENCH_GUI
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    installIconIndexHook();
#endif
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
