// Entity paths of every photograph of a large folder, as a search or a history listing all of them asks
// for: each path counts the earlier records of the same name in its folder.

#include "model/EntityPath.h"
#include "model/EntityTree.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// A photograph folder of n records titled alike in length ("写真 00001" ...), every tenth title twice.
std::unique_ptr<veritan::TConstructionFolder> photoFolder(int n) {
    auto root = std::make_unique<veritan::TConstructionFolder>();
    auto folder = std::make_unique<veritan::TEdlFolder>();
    folder->Name = "PHOTO";
    for (int i = 0; i < n; ++i) {
        auto document = std::make_unique<veritan::TEdlDocument>();
        char title[32];
        std::snprintf(title, sizeof title, "写真 %05d", i % 10 == 1 ? i - 1 : i);
        document->Name = title;
        folder->AddChild(std::move(document));
    }
    root->AddChild(std::move(folder));
    return root;
}

void BM_PathsOfAllRecords(benchmark::State& state) {
    const auto root = photoFolder(static_cast<int>(state.range(0)));
    const auto& folder = *veritan::asNode(root->Children[0]);
    for (auto _ : state)
        for (const auto& child : folder.Children)
            benchmark::DoNotOptimize(veritan::entityPath(*child));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PathsOfAllRecords)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The same through one namer, as the command line lists search results and histories.
void BM_PathsOfAllRecordsByOneNamer(benchmark::State& state) {
    const auto root = photoFolder(static_cast<int>(state.range(0)));
    const auto& folder = *veritan::asNode(root->Children[0]);
    for (auto _ : state) {
        veritan::TEntityPathNamer namer;
        for (const auto& child : folder.Children)
            benchmark::DoNotOptimize(namer.PathOf(*child));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PathsOfAllRecordsByOneNamer)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_FindEveryRecordByPath(benchmark::State& state) {
    const auto root = photoFolder(static_cast<int>(state.range(0)));
    std::vector<std::string> paths;
    for (const auto& child : veritan::asNode(root->Children[0])->Children)
        paths.push_back(veritan::entityPath(*child));
    for (auto _ : state)
        for (const auto& path : paths)
            benchmark::DoNotOptimize(veritan::findEntityByPath(*root, path));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FindEveryRecordByPath)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
