// `veritan-cli read` and `tree` of a generated deliverable (20,000 photographs, 2,000 meeting records)
// beside the floor that any reader of it has to pay: a bare pass over the same management files (read,
// CP932 decoding, pugixml parsing, a walk over every node) plus one listing of the whole tree. Each
// is timed as a whole process, the bare pass being this program started with --bare-pass, so the
// figures compare like with like; the ratio of read to the bare pass is what to watch.
//
//   bench_read_cli                      the benchmarks (the deliverable is generated once, in /tmp)
//   bench_read_cli --bare-pass DIR      one bare pass over DIR

#include "base/FileUtil.h"
#include "base/Text.h"

#include "delivgen/Generator.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace veritan;

// Every node of the document is visited and its name and value touched.
std::size_t walk(const pugi::xml_node& root) {
    std::size_t touched = 0;
    for (pugi::xml_node node = root.first_child(); node;) {
        touched += std::strlen(node.name()) + std::strlen(node.value());
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling() && node != root)
            node = node.parent();
        if (!node || node == root)
            break;
        node = node.next_sibling();
    }
    return touched;
}

int barePass(const fs::path& root) {
    // One listing of the tree, which also finds the management files.
    std::vector<fs::path> managementFiles;
    std::size_t entries = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        ++entries;
        const std::string ext = toUpperAscii(entry.path().extension().string());
        if (ext == ".XML" && entry.is_regular_file())
            managementFiles.push_back(entry.path());
    }
    std::string bytes;
    std::unique_ptr<char[]> text;
    std::size_t capacity = 0;
    std::size_t touched = 0;
    for (const fs::path& file : managementFiles) {
        readFileInto(file, bytes);
        if (cp932ToUtf8Capacity(bytes.size()) > capacity) {
            capacity = cp932ToUtf8Capacity(bytes.size());
            text = std::make_unique_for_overwrite<char[]>(capacity);
        }
        std::size_t bad = 0;
        const std::size_t length = cp932ToUtf8Raw(bytes, text.get(), &bad);
        if (length == SIZE_MAX)
            return 1;
        pugi::xml_document document;
        if (!document.load_buffer_inplace(text.get(), length, pugi::parse_default, pugi::encoding_utf8))
            return 1;
        touched += walk(document);
    }
    std::printf("%zu entries, %zu management files, %zu bytes of names and texts\n", entries,
                managementFiles.size(), touched);
    return 0;
}

const fs::path& deliverable() {
    static const fs::path root = [] {
        const fs::path folder = fs::temp_directory_path() / "veritan-bench-cli-20000";
        if (!fs::exists(folder / "INDEX_C.XML")) {
            fs::remove_all(folder);
            gen::GenOptions options;
            options.code = 52;
            options.outDir = folder;
            options.photos = 20000;
            options.documents = 2000;
            options.photoWidth = 32;
            options.photoHeight = 24;
            gen::generateDeliverable(options);
        }
        return folder;
    }();
    return root;
}

// Runs the program with its output thrown away; false when it did not end with 0.
bool run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void timeProcess(benchmark::State& state, const std::vector<std::string>& args) {
    const fs::path work = fs::temp_directory_path() / "veritan-bench-cli-work";
    ::setenv("VERITAN_WORK_ROOT", work.c_str(), 1);
    for (auto _ : state)
        if (!run(args)) {
            state.SkipWithError((args[0] + " failed").c_str());
            break;
        }
}

void BM_BarePass(benchmark::State& state) {
    timeProcess(state, {fs::read_symlink("/proc/self/exe").string(), "--bare-pass", deliverable().string()});
}
void BM_CliRead(benchmark::State& state) {
    timeProcess(state, {VERITAN_CLI, "read", deliverable().string()});
}
void BM_CliTree(benchmark::State& state) {
    timeProcess(state, {VERITAN_CLI, "tree", deliverable().string()});
}

} // namespace

BENCHMARK(BM_BarePass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CliRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CliTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--bare-pass") == 0)
        return barePass(argv[2]);
    benchmark::Initialize(&argc, argv);
    deliverable(); // generated before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
