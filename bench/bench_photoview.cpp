// Opening the photo viewer on a photo folder of 20,000 photographs until its first screen is up: the
// management file read, the window shown, the selected photograph decoded for the view and every card on
// screen pictured.
//
// The folder is made once per process by the generator (tiny photographs, since only the management
// file and the number of files matter beyond the first screen), and the photographs of the first screen
// are then replaced by 2048 x 1536 ones with the texture of real site photographs. Set
// VERITAN_BENCH_PHOTO_FOLDER to measure an existing photo folder instead (for instance one written by
// `veritan-gen --code 52 --photos 20000 OUT`: OUT/PHOTO).

#include "PhotoViewWindow.h"
#include "base/FileUtil.h"
#include "base/PathResolver.h"
#include "framework/Fonts.h"
#include "reading/PhotoAlbum.h"

#include "delivgen/Content.h"
#include "delivgen/Generator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace veritan;

constexpr int kPhotos = 20000;
constexpr int kFullSizePhotos = 64; // more than a wide screen shows at once

fs::path generatedRoot; // removed at the end

fs::path photoFolder() {
    static fs::path folder;
    if (!folder.empty())
        return folder;
    if (const char* given = std::getenv("VERITAN_BENCH_PHOTO_FOLDER")) {
        folder = given;
        return folder;
    }
    const fs::path root =
        fs::temp_directory_path() / ("veritan-bench-photoview-" + std::to_string(::getpid()));
    gen::GenOptions options;
    options.code = 52;
    options.outDir = root;
    options.photos = kPhotos;
    options.documents = 10;
    options.photoWidth = 32;
    options.photoHeight = 24;
    gen::generateDeliverable(options);
    generatedRoot = root;
    folder = root / "PHOTO";
    const PhotoAlbum album = readPhotoAlbum(folder);
    for (int i = 0; i < kFullSizePhotos && i < static_cast<int>(album.records.size()); ++i)
        if (album.records[static_cast<size_t>(i)].path)
            writeFileAtomically(*album.records[static_cast<size_t>(i)].path,
                                gen::makeJpeg(gen::PictureKind::SitePhoto, 2048, 1536, 85, 1000 + i));
    return folder;
}

void BM_OpenPhotoViewerFirstScreen(benchmark::State& state) {
    const fs::path folder = photoFolder();
    std::size_t photos = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        photoview::PhotoViewWindow window;
        window.resize(1280, 840);
        window.open(folder);
        window.show();
        const bool ready = QTest::qWaitFor([&] { return window.firstScreenReady(); }, 30000);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (!ready) {
            state.SkipWithError("the first screen did not come up");
            break;
        }
        photos = window.album().records.size();
        state.PauseTiming();
        window.close();
        state.ResumeTiming();
    }
    state.counters["photos"] = static_cast<double>(photos);
}
BENCHMARK(BM_OpenPhotoViewerFirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Reading the management file alone (the part of the first screen that grows with the folder).
void BM_ReadPhotoAlbum(benchmark::State& state) {
    const fs::path folder = photoFolder();
    for (auto _ : state) {
        PhotoAlbum album = readPhotoAlbum(folder);
        benchmark::DoNotOptimize(album.records.size());
    }
}
BENCHMARK(BM_ReadPhotoAlbum)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installJapaneseFonts();
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    if (!generatedRoot.empty())
        removeTree(generatedRoot);
    return 0;
}
