// The whole reading sequence of a construction switch (work-folder copies, every medium, binders,
// history attached) over deliverables made by the generator, read with the shipped program data:
// 20,000 and 100,000 photographs on one medium, and 20,000 split over two media.

#include "base/FileUtil.h"
#include "inspection/InspectData.h"
#include "reading/ReadSequence.h"
#include "reading/XmlContainer.h"

#include "delivgen/Generator.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace veritan;

// Generated once per process and size; tiny photographs, since only the management files and the
// number of files matter to reading.
const gen::GenResult& deliverable(int photos, int media) {
    static std::map<std::pair<int, int>, gen::GenResult> made;
    auto key = std::make_pair(photos, media);
    if (auto it = made.find(key); it != made.end())
        return it->second;
    fs::path root = fs::temp_directory_path() / ("veritan-bench-gen-" + std::to_string(::getpid()) + "-" +
                                                 std::to_string(photos) + "-" + std::to_string(media));
    gen::GenOptions options;
    options.code = 52;
    options.outDir = root;
    options.media = media;
    options.photos = photos;
    options.documents = photos / 10;
    options.photoWidth = 32;
    options.photoHeight = 24;
    return made.emplace(key, gen::generateDeliverable(options)).first->second;
}

void readGenerated(benchmark::State& state, int media) {
    const int photos = static_cast<int>(state.range(0));
    const gen::GenResult& result = deliverable(photos, media);
    ::setenv("VERITAN_PROGRAM_FOLDER", VERITAN_PROGRAM_DATA, 1);
    ::setenv("VERITAN_WORK_ROOT", (fs::temp_directory_path() / "veritan-bench-work").c_str(), 1);
    for (auto _ : state) {
        TReadRequest request;
        request.DataRoot = result.mediaRoots.front();
        request.OwnerType = 1;
        request.Book.Kind = 52;
        std::size_t next = 1;
        TReadCallbacks callbacks;
        callbacks.OnNextMedium = [&](int, std::string& dataRoot) {
            if (next >= result.mediaRoots.size())
                return false;
            dataRoot = result.mediaRoots[next++].string();
            return true;
        };
        ReadConstruction(InspectData(), request, callbacks);
        benchmark::DoNotOptimize(InspectData().ConstructionFolder().Children.Count());
        state.PauseTiming();
        DiscardInspectData();
        DiscardXMLContainer();
        state.ResumeTiming();
    }
    state.counters["photos"] = photos;
    state.counters["files"] = static_cast<double>(result.files.size());
}

void BM_ReadGeneratedOneMedium(benchmark::State& state) {
    readGenerated(state, 1);
}
void BM_ReadGeneratedTwoMedia(benchmark::State& state) {
    readGenerated(state, 2);
}

} // namespace

BENCHMARK(BM_ReadGeneratedOneMedium)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadGeneratedTwoMedia)->Arg(20000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
