// The deliverable check beside the read it follows, over a generated deliverable of 20,000 photographs
// (and 99 records in every document folder) read with the shipped program data. Every iteration reads, then
// checks; the counters give both times and the ratio (read + check) / read, which is what `veritan-cli check`
// costs over `veritan-cli read`: without the pictures (the file, name, element and management-file
// rules) and with them (every photograph decoded and its Exif read), the latter on one thread and on
// every core.

#include "check/DeliverableCheck.h"
#include "inspection/InspectData.h"
#include "reading/ReadSequence.h"
#include "reading/XmlContainer.h"

#include "delivgen/Generator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace veritan;

constexpr int kPhotos = 20000;

// Generated once per process. Photographs of 320 x 240: large enough that decoding them is real work,
// small enough that making 20,000 of them takes seconds.
const gen::GenResult& deliverable() {
    static const gen::GenResult made = [] {
        gen::GenOptions options;
        options.code = 52;
        options.outDir = fs::temp_directory_path() / ("veritan-bench-check-" + std::to_string(::getpid()));
        options.photos = kPhotos;
        // 99 records per document folder: the most that the generator's two-digit file names carry.
        options.documents = 99;
        options.photoWidth = 320;
        options.photoHeight = 240;
        return gen::generateDeliverable(options);
    }();
    return made;
}

void readOnce(const gen::GenResult& result) {
    TReadRequest request;
    request.DataRoot = result.mediaRoots.front();
    request.OwnerType = 1;
    request.Book.Kind = 52;
    ReadConstruction(InspectData(), request, {});
}

// pictures: 0 none, else the number of threads (-1: one per core).
void checkAfterRead(benchmark::State& state, bool pictures, int threads) {
    const gen::GenResult& result = deliverable();
    ::setenv("VERITAN_PROGRAM_FOLDER", VERITAN_PROGRAM_DATA, 1);
    ::setenv("VERITAN_WORK_ROOT", (fs::temp_directory_path() / "veritan-bench-work").c_str(), 1);
    using Clock = std::chrono::steady_clock;
    double readSeconds = 0, checkSeconds = 0;
    std::size_t findings = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        readOnce(result);
        const auto t1 = Clock::now();
        TCheckOptions options;
        options.Pictures = pictures;
        options.Threads = threads < 0 ? 0u : static_cast<unsigned>(threads);
        findings = CheckDeliverable(InspectData(), result.mediaRoots, options).Findings.size();
        const auto t2 = Clock::now();
        readSeconds += std::chrono::duration<double>(t1 - t0).count();
        checkSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
        DiscardInspectData();
        DiscardXMLContainer();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["read_ms"] = readSeconds / n * 1000;
    state.counters["check_ms"] = checkSeconds / n * 1000;
    state.counters["ratio"] = (readSeconds + checkSeconds) / readSeconds;
    state.counters["findings"] = static_cast<double>(findings);
    state.counters["threads"] = threads < 0 ? std::thread::hardware_concurrency() : threads;
}

void BM_CheckWithoutPictures(benchmark::State& state) {
    checkAfterRead(state, false, 1);
}
void BM_CheckWithPicturesOneThread(benchmark::State& state) {
    checkAfterRead(state, true, 1);
}
void BM_CheckWithPicturesEveryCore(benchmark::State& state) {
    checkAfterRead(state, true, -1);
}

BENCHMARK(BM_CheckWithoutPictures)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CheckWithPicturesOneThread)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CheckWithPicturesEveryCore)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
