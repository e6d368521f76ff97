// Thumbnails of large photographs: 120 x 85 pictures of 4000 x 3000 JPEG files with real detail.
// The files are generated once into VERITAN_THUMB_BENCH_DIR when it is set (and kept there, so that
// scripts/bench-thumbnails can time another tool on the very same files), else into a temporary
// folder that is removed afterwards.

#include "thumbnails/JpegSource.h"
#include "thumbnails/ThumbNailMaker.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <unistd.h>

namespace {

using veritan::Rgb;

constexpr int kWidth = 4000, kHeight = 3000, kFiles = 6;

// Mixes the two coordinates and the seed with wrapping unsigned multiplies and xor-shifts into one
// 32-bit value, so the same inputs always give the same value and each seed gives its own
// reproducible picture.
std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Value noise: hashed values in [0, 1] sit on a grid of `cell` pixels and are blended bilinearly
// between the four corners. For example, with cell 64 and x = 96, gx is 1 and fx is 0.5, an even
// mix of the corners at grid columns 1 and 2.
double valueNoise(int x, int y, int cell, std::uint32_t seed) {
    const int gx = x / cell, gy = y / cell;
    const double fx = static_cast<double>(x % cell) / cell, fy = static_cast<double>(y % cell) / cell;
    const auto v = [&](int a, int b) { return (hash(gx + a, gy + b, seed) & 0xFFFF) / 65535.0; };
    return (v(0, 0) * (1 - fx) + v(1, 0) * fx) * (1 - fy) + (v(0, 1) * (1 - fx) + v(1, 1) * fx) * fy;
}

std::uint8_t clampByte(double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
}

// A site photograph stand-in: sky and ground with cloud and soil texture at two scales, buildings
// with hard edges and windows, and sensor grain, so the files are as dense as a camera's (~4 MB).
Rgb photoPixel(int x, int y, std::uint32_t seed) {
    // The coarse 64-pixel cells give cloud and soil shapes, and the fine 7-pixel cells add detail;
    // the weights 0.6 and 0.4 keep the sum in [0, 1].
    const double texture = valueNoise(x, y, 64, seed) * 0.6 + valueNoise(x, y, 7, seed + 1) * 0.4;
    // hash % 25 lies in 0..24, so the grain is -12..12 and is added equally to all three channels.
    const double grain = static_cast<int>(hash(x, y, seed + 2) % 25) - 12;
    // The horizon wanders between rows 920 and 1280; sky lies above it and ground below it.
    const double horizon = 1100 + 180 * std::sin(x / 310.0 + seed);
    double r, g, b;
    if (y < horizon) {
        r = 120 + 90 * texture + y * 0.02;
        g = 160 + 70 * texture;
        b = 220 + 30 * texture;
    } else {
        r = 110 + 80 * texture;
        g = 90 + 60 * texture;
        b = 60 + 40 * texture;
    }
    // Columns 260 pixels wide, shifted by seed * 97 so that each file places them differently;
    // every third column (remainder 1) holds a building.
    const int block = (x + static_cast<int>(seed) * 97) / 260;
    // The building top is a row from 500 to 999, fixed per column by its hash.
    if (block % 3 == 1 && y > 500 + static_cast<int>(hash(block, 0, seed) % 500)) {
        // Windows take 22 of every 40 columns and 28 of every 52 rows; they are dark, and the
        // walls are light grey.
        const bool window = (x % 40) < 22 && (y % 52) < 28;
        r = g = b = window ? 50 + 40 * texture : 170 + 40 * texture;
    }
    return {clampByte(r + grain), clampByte(g + grain), clampByte(b + grain)};
}

struct WriteError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

bool writePhoto(const std::filesystem::path& path, std::uint32_t seed) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct cinfo{};
    WriteError err{};
    cinfo.err = jpeg_std_error(&err.pub);
    // libjpeg calls error_exit on any fatal error. The captureless lambda jumps back to the setjmp
    // below instead of letting libjpeg end the process. The cast holds because pub is the first
    // member of WriteError.
    err.pub.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<WriteError*>(c->err)->jump, 1); };
    std::vector<std::uint8_t> row(static_cast<std::size_t>(kWidth) * 3);
    // Reached a second time only through longjmp; the compressor and the file are released and the
    // write reports failure.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::fclose(file);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = kWidth;
    cinfo.image_height = kHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the colour space must be set before this call.
    jpeg_set_defaults(&cinfo);
    // Quality 90; TRUE limits the quantisation tables to baseline values.
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgb c = photoPixel(x, y, seed);
            row[static_cast<std::size_t>(x) * 3] = c.r;
            row[static_cast<std::size_t>(x) * 3 + 1] = c.g;
            row[static_cast<std::size_t>(x) * 3 + 2] = c.b;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Buffered output is flushed on close, so a failing fclose also marks the write as failed.
    return std::fclose(file) == 0;
}

class PhotoSet {
public:
    PhotoSet() {
        // Only a non-empty value counts; otherwise a folder named after the process id is used and
        // later removed.
        if (const char* kept = std::getenv("VERITAN_THUMB_BENCH_DIR"); kept && *kept) {
            m_dir = kept;
        } else {
            m_dir = std::filesystem::temp_directory_path() /
                    ("veritan-bench-thumbs-" + std::to_string(::getpid()));
            m_temporary = true;
        }
        std::filesystem::create_directories(m_dir);
        for (int i = 1; i <= kFiles; ++i) {
            char name[32];
            // Files are named P0000001.JPG to P0000006.JPG, and file i is drawn with seed i.
            std::snprintf(name, sizeof name, "P%07d.JPG", i);
            const auto path = m_dir / name;
            std::error_code ec;
            // An existing file is reused unread, which is what lets a kept folder be generated
            // only once. The error_code overload makes an unreadable path count as missing instead
            // of throwing.
            if (!std::filesystem::exists(path, ec) && !writePhoto(path, static_cast<std::uint32_t>(i)))
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
            // The path is kept even when writing failed, so the benchmark that opens it stops with
            // an error.
            m_files.push_back(path);
        }
    }
    ~PhotoSet() {
        if (m_temporary) {
            std::error_code ec;
            std::filesystem::remove_all(m_dir, ec);
        }
    }
    const std::vector<std::filesystem::path>& files() const { return m_files; }

private:
    std::filesystem::path m_dir;
    bool m_temporary = false;
    std::vector<std::filesystem::path> m_files;
};

// Function-local static: the set is built on the first call, before any timed loop, and under four
// threads the other threads wait for it. Its destructor runs at exit.
const PhotoSet& photos() {
    static PhotoSet set;
    return set;
}

// What the thumbnail views pay per card: decoding at 1/8, reducing and fitting into 120 x 85.
void BM_Thumbnail120x85(benchmark::State& state) {
    const auto& files = photos().files();
    veritan::TThumbNailMaker maker;
    veritan::Bitmap target;
    // Each thread starts on a different file and then steps through all six.
    std::size_t next = static_cast<std::size_t>(state.thread_index());
    for (auto _ : state) {
        if (!maker.MakeThumbnail(files[next % files.size()], 120, target, 85)) {
            state.SkipWithError(maker.lastError().c_str());
            break;
        }
        benchmark::DoNotOptimize(target.data());
        ++next;
    }
    // Items are thumbnails, so the report also shows thumbnails per second.
    state.SetItemsProcessed(state.iterations());
}
// Wall time is reported because under four threads the CPU time would sum over the threads.
BENCHMARK(BM_Thumbnail120x85)->Unit(benchmark::kMillisecond)->UseRealTime()->Threads(1)->Threads(4);

// The floor for one card: libjpeg-turbo at 1/8 with nothing of ours around it, then a plain box
// reduction into the 120 x 85 white box. BM_Thumbnail120x85/threads:1 is measured against this.
struct BareError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

bool bareThumbnail(const std::filesystem::path& path, std::vector<std::uint8_t>& decoded,
                   std::vector<std::uint8_t>& box) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    jpeg_decompress_struct cinfo{};
    BareError err{};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<BareError*>(c->err)->jump, 1); };
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::fclose(file);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    // Any error in the header or the data jumps to the setjmp above.
    jpeg_read_header(&cinfo, TRUE);
    cinfo.scale_num = 1;
    cinfo.scale_denom = 8;
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    // For these 4000 x 3000 files the eighth-scale output is 500 x 375.
    const int sw = static_cast<int>(cinfo.output_width), sh = static_cast<int>(cinfo.output_height);
    // The buffers come from the caller, so repeated calls reuse their storage.
    decoded.resize(static_cast<std::size_t>(sw) * sh * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = decoded.data() + static_cast<std::size_t>(cinfo.output_scanline) * sw * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    // Aspect kept inside 120 x 85, centred on white; each target pixel the mean of its source block.
    constexpr int bw = 120, bh = 85;
    // The width fits the 85-pixel height: round(85 * 500 / 375) = 113, so the 4:3 picture becomes
    // 113 x 85.
    const int tw = std::max(1, static_cast<int>(std::lround(static_cast<double>(bh) * sw / sh)));
    // The margin is (120 - 113) / 2 = 3 columns on the left.
    const int th = bh, left = (bw - std::min(tw, bw)) / 2;
    // Every byte starts white, so the columns outside the picture stay white.
    box.assign(static_cast<std::size_t>(bw) * bh * 3, 255);
    for (int ty = 0; ty < th; ++ty) {
        // Block bounds come from integer division. With sh 375 and th 85, row 0 covers source rows
        // 0..3, and the blocks are 4 or 5 rows tall. Taking the max keeps each block at least one
        // row.
        const int y0 = ty * sh / th, y1 = std::max(y0 + 1, (ty + 1) * sh / th);
        for (int tx = 0; tx < std::min(tw, bw); ++tx) {
            const int x0 = tx * sw / tw, x1 = std::max(x0 + 1, (tx + 1) * sw / tw);
            unsigned sum[3] = {0, 0, 0};
            for (int y = y0; y < y1; ++y) {
                const std::uint8_t* p = decoded.data() + (static_cast<std::size_t>(y) * sw + x0) * 3;
                for (int x = x0; x < x1; ++x, p += 3) {
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                }
            }
            // n is at least 1 because of the max calls above; the division below truncates the
            // mean.
            const unsigned n = static_cast<unsigned>((y1 - y0) * (x1 - x0));
            std::uint8_t* out = box.data() + (static_cast<std::size_t>(ty) * bw + left + tx) * 3;
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<std::uint8_t>(sum[c] / n);
        }
    }
    return true;
}

void BM_BareLibjpegEighthPlusBox(benchmark::State& state) {
    const auto& files = photos().files();
    std::vector<std::uint8_t> decoded, box;
    // Single-threaded, so it simply cycles through the files from the first one.
    std::size_t next = 0;
    for (auto _ : state) {
        if (!bareThumbnail(files[next++ % files.size()], decoded, box)) {
            state.SkipWithError("decoding failed");
            break;
        }
        benchmark::DoNotOptimize(box.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareLibjpegEighthPlusBox)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the same pictures from a full-size decode, to show what DCT scaling saves.
void BM_FullDecodeTo120x85(benchmark::State& state) {
    const auto& files = photos().files();
    std::size_t next = 0;
    for (auto _ : state) {
        // A new source is opened in each iteration, so opening the file is timed too.
        veritan::JpegSource source;
        if (!source.open(files[next++ % files.size()])) {
            state.SkipWithError(source.error().c_str());
            break;
        }
        // 113 x 85 is the same fit that bareThumbnail computes for these 4:3 pictures.
        veritan::Bitmap picture(113, 85);
        veritan::RowResampler sink(source.width(), source.height(), picture, {0, 0, 113, 85});
        if (!source.decode(1, sink)) {
            state.SkipWithError(source.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(picture.data());
    }
}
BENCHMARK(BM_FullDecodeTo120x85)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Defines main: it parses the benchmark flags and runs the benchmarks registered above.
BENCHMARK_MAIN();
