// The preview pane under the two loads an inspector puts on it:
//
// - BM_FirstPdfPage: selecting a 100-page PDF document until its first page is painted (the target is
//   300 ms). Two documents are selected in turn, so every iteration loads and renders afresh.
// - BM_ArrowThroughPhotographs: 20,000 photographs (4000 x 3000, the texture of real site photographs)
//   selected one after another as fast as a held arrow key moves the list; reported are the longest
//   time the event loop was kept busy by the pane (the target is 30 ms), how many decodes were dropped
//   as outdated, and the time until the last photograph stands on screen. The 20,000 names are links
//   to 40 distinct files, so that the disc holds little while every name is a file of its own.

#include "delivgen/Content.h"
#include "preview/Canvases.h"
#include "preview/PdfPageView.h"
#include "preview/PictureDecoder.h"
#include "preview/PreviewPane.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPdfDocument>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// CPU time of the calling thread: a stall with little of it was time the thread waited for a core.
qint64 threadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}
using namespace veritan;

const fs::path& scratch() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("veritan-bench-preview-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

void writeFile(const fs::path& path, const std::string& bytes) {
    QFile f(QString::fromStdString(path.string()));
    f.open(QIODevice::WriteOnly);
    f.write(bytes.data(), qint64(bytes.size()));
}

// A PDF of `pages` A4 pages, each with a heading and a few lines of text.
std::string manyPagePdf(int pages) {
    std::vector<std::string> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < pages; ++i)
        kids += std::to_string(4 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int i = 0; i < pages; ++i) {
        std::string content = "BT /F1 18 Tf 72 770 Td (Page " + std::to_string(i + 1) + ") Tj ET\n";
        for (int line = 0; line < 40; ++line)
            content += "BT /F1 10 Tf 72 " + std::to_string(740 - line * 16) +
                       " Td (Construction record line " + std::to_string(line) +
                       " of the inspection.) Tj ET\n";
        objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R "
            ">> >> /Contents " +
            std::to_string(5 + 2 * i) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                          "endstream");
    }
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

void BM_FirstPdfPage(benchmark::State& state) {
    QStringList paths;
    for (int k = 0; k < 2; ++k) {
        const fs::path path = scratch() / ("DOC" + std::to_string(k) + ".PDF");
        writeFile(path, manyPagePdf(100));
        paths << QString::fromStdString(path.string());
    }
    preview::TPreviewPane pane;
    pane.resize(700, 900);
    pane.show();
    QApplication::processEvents();
    int n = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        pane.setFile(paths[n++ % 2]);
        while (!pane.settled())
            QApplication::processEvents();
        pane.pdfView()->viewport()->repaint(); // the first page rendered and painted
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (pane.pdfDocument()->pageCount() != 100)
            state.SkipWithError("the document did not load");
    }
}
BENCHMARK(BM_FirstPdfPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ArrowThroughPhotographs(benchmark::State& state) {
    const int kPhotos =
        std::getenv("VERITAN_BENCH_PHOTOS") ? std::atoi(std::getenv("VERITAN_BENCH_PHOTOS")) : 20000;
    constexpr int kDistinct = 40;
    const fs::path dir = scratch() / "PIC";
    fs::create_directories(dir);
    for (int i = 0; i < kDistinct; ++i)
        writeFile(dir / ("BASE" + std::to_string(i) + ".JPG"),
                  gen::makeJpeg(gen::PictureKind::SitePhoto, 4000, 3000, 90, std::uint64_t(i + 1)));
    QStringList paths;
    for (int i = 0; i < kPhotos; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "P%07d.JPG", i + 1);
        const fs::path link = dir / name;
        std::error_code ec;
        fs::create_hard_link(dir / ("BASE" + std::to_string(i % kDistinct) + ".JPG"), link, ec);
        paths << QString::fromStdString(link.string());
    }
    // A held arrow key moves a list about 30 rows a second; the benchmark moves on every 4 ms, which is
    // harsher on the dropping of outdated decodes.
    const qint64 stepNs = qint64(state.range(0)) * 1'000'000;
    for (auto _ : state) {
        preview::TPreviewPane pane;
        pane.resize(800, 650);
        pane.show();
        QApplication::processEvents();
        qint64 longest = 0, total = 0, longestCpu = 0, cpuAtStart = 0;
        int over = 0, longestAt = -1, index = 0;
        QElapsedTimer all;
        all.start();
        for (const QString& path : paths) {
            QElapsedTimer step;
            step.start();
            QElapsedTimer busy;
            busy.start();
            cpuAtStart = threadCpuNs();
            pane.setFile(path);
            const qint64 inSetFile = busy.nsecsElapsed();
            if (inSetFile > 30'000'000 && std::getenv("VERITAN_BENCH_TRACE"))
                std::fprintf(stderr, "setFile %.1f ms at step %d\n", inSetFile / 1e6, index);
            QApplication::processEvents();
            auto record = [&](qint64 ns) {
                const qint64 cpu = threadCpuNs() - cpuAtStart;
                if (ns > 30'000'000 && std::getenv("VERITAN_BENCH_TRACE"))
                    std::fprintf(stderr, "stall %.1f ms (%.1f ms on the CPU) at step %d\n", ns / 1e6,
                                 cpu / 1e6, index);
                if (ns > longest) {
                    longest = ns;
                    longestAt = index;
                }
                longestCpu = std::max(longestCpu, cpu);
                over += ns > 30'000'000;
            };
            record(busy.nsecsElapsed());
            while (step.nsecsElapsed() < stepNs) {
                busy.restart();
                cpuAtStart = threadCpuNs();
                QApplication::processEvents();
                record(busy.nsecsElapsed());
            }
            total += step.nsecsElapsed();
            ++index;
        }
        // The user stops on the last photograph: until it is on screen.
        QElapsedTimer last;
        last.start();
        while (!pane.settled())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        pane.pictureCanvas()->repaint();
        state.SetIterationTime(all.nsecsElapsed() / 1e9);
        state.counters["longest_stall_ms"] = longest / 1e6;
        state.counters["longest_at_step"] = longestAt;
        state.counters["longest_busy_cpu_ms"] = longestCpu / 1e6;
        state.counters["stalls_over_30ms"] = over;
        state.counters["mean_step_ms"] = total / 1e6 / paths.size();
        state.counters["last_photo_ms"] = last.nsecsElapsed() / 1e6;
        state.counters["dropped_decodes"] = pane.decoder()->dropped();
        state.counters["photos"] = kPhotos;
        if (pane.pictureCanvas()->image().isNull())
            state.SkipWithError("the last photograph was not shown");
    }
}
BENCHMARK(BM_ArrowThroughPhotographs)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(scratch(), ec);
    return 0;
}
