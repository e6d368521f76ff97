// The deliverable check beside the read it follows, over a generated deliverable of 20,000 photographs
// (and 99 records in every document folder) read with the shipped program data. Every iteration reads, then
// checks; the counters give both times and the ratio (read + check) / read, which is what `veritan-cli check`
// costs over `veritan-cli read`: without the pictures (the file, name, element and management-file
// rules, on every core as the command runs them) and with them (every photograph decoded and its Exif
// read), the latter on one thread and on every core. After the run one summary puts the two figures
// side by side with the machine's load average before and after, since the machine may be shared.

#include "check/DeliverableCheck.h"
#include "inspection/InspectData.h"
#include "reading/ReadSequence.h"
#include "reading/XmlContainer.h"

#include "delivgen/Generator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace veritan;

constexpr int kPhotos = 20000;

struct Figures {
    double readMs = 0, checkMs = 0, ratio = 0;
};
std::map<std::string, Figures>& figures() {
    static std::map<std::string, Figures> all;
    return all;
}

// Generated once per process. Photographs of about 320 x 240: large enough that decoding them is real
// work, small enough that 20,000 decodings take seconds.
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
        // Ten distinct pictures, the rest links to them: every file is still opened and decoded on its
        // own, and making the deliverable takes seconds instead of minutes.
        options.distinctPictures = 10;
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
void checkAfterRead(benchmark::State& state, const char* name, bool pictures, int threads) {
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
        // As the command runs it: progress is reported (here to nobody) while the files are looked at.
        options.OnProgress = [](int, int) {};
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
    if (state.iterations() > 0)
        figures()[name] = {readSeconds / n * 1000, checkSeconds / n * 1000, (readSeconds + checkSeconds) / readSeconds};
}

void BM_CheckWithoutPictures(benchmark::State& state) {
    checkAfterRead(state, "none", false, -1);
}
void BM_CheckWithPicturesOneThread(benchmark::State& state) {
    checkAfterRead(state, "one", true, 1);
}
void BM_CheckWithPicturesEveryCore(benchmark::State& state) {
    checkAfterRead(state, "every", true, -1);
}

BENCHMARK(BM_CheckWithoutPictures)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CheckWithPicturesOneThread)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CheckWithPicturesEveryCore)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

std::string loadAverage() {
    double load[3] = {0, 0, 0};
    if (::getloadavg(load, 3) != 3)
        return "unknown";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    const std::string before = loadAverage();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto& all = figures();
    auto show = [&](const char* name) -> const Figures* {
        auto found = all.find(name);
        return found == all.end() ? nullptr : &found->second;
    };
    std::printf("\nload average before %s, after %s (%u cores)\n", before.c_str(), loadAverage().c_str(),
                std::thread::hardware_concurrency());
    if (const Figures* none = show("none"))
        std::printf("without pictures, every core: read %.0f ms, check %.0f ms, (read + check) / read = %.2f\n",
                    none->readMs, none->checkMs, none->ratio);
    const Figures* one = show("one");
    const Figures* every = show("every");
    if (one && every)
        std::printf("with pictures: check %.0f ms on one thread, %.0f ms on every core, %.2fx faster; "
                    "(read + check) / read = %.2f on every core\n",
                    one->checkMs, every->checkMs, one->checkMs / every->checkMs, every->ratio);
    return 0;
}
