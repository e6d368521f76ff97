#include "ThumbnailCommand.h"

#include "Progress.h"

#include "thumbnails/ThumbnailFiles.h"

#include <iostream>
#include <string>

namespace veritan::cli {

namespace {

// A thumbnail is a small picture; a box beyond this only costs memory (three bytes a pixel, twice).
constexpr int kMaxThumbnailSide = 4096;

int side(const CliOptions& options, const std::string& name, int defaultValue) {
    const int value = options.intValue(name, defaultValue);
    if (value < 1 || value > kMaxThumbnailSide)
        throw UsageError("--" + name + " needs 1 to " + std::to_string(kMaxThumbnailSide) + ", got " +
                         std::to_string(value));
    return value;
}

} // namespace

int cmdThumbnail(const CliOptions& options) {
    options.checkFlags({});
    const auto outDir = options.value("out-dir");
    if (!outDir)
        throw UsageError("thumbnail needs --out-dir DIR");
    if (options.positional.empty())
        throw UsageError("thumbnail needs at least one picture file");
    const int width = side(options, "width", 120);
    const int height = side(options, "height", 85);

    ThumbnailFileWriter writer(*outDir, width, height);
    bool allMade = true;
    progress().start("縮小画像作成中", static_cast<long>(options.positional.size()));
    long done = 0;
    for (const std::string& file : options.positional) {
        progress().update(done++, file);
        const ThumbnailFileResult result = writer.write(file);
        // One line per file as soon as it is done, so a long batch can be followed.
        std::cout << thumbnailResultJson(result) << std::endl;
        if (!result.ok) {
            allMade = false;
            progress().finish();
            std::cerr << file << ": " << result.error << "\n";
        }
    }
    progress().finish();
    return allMade ? 0 : 1;
}

} // namespace veritan::cli
