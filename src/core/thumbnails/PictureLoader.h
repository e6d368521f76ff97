#pragma once
// Loading a picture for a box: decoding at the cheapest scale that still covers the box and reducing
// it to the final size, which keeps the source's aspect ratio.

#include "base/Errors.h"
#include "thumbnails/Bitmap.h"
#include "thumbnails/GraphicFormats.h"
#include "thumbnails/ImageIo.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veritan {

// A file could not be made into a picture; what() says why (for logs and the command line only:
// the views show the file's icon instead).
class EPictureError : public VeritanError {
public:
    using VeritanError::VeritanError;
};

// --- The sizing rules (box bw x bh, source W x H) ------------------------------------------------

// Adds 0.5 (subtracts it for negative values) and truncates: halves round away from zero.
int roundAwayFromZero(double value);
// Nearest integer, halves to the even neighbour.
int roundHalfEven(double value);

// The JPEG decoder's scale denominator (1, 2, 4 or 8): halve while half the current size still
// covers the box.
int jpegScaleDenominator(int W, int H, int bw, int bh);

// The intermediate of bitmap and JPEG sources: (bw n, bh n) for the largest n from 16 down to 1 with
// bw n 16 < W and bh n 16 < H, else (bw, bh).
Size intermediateSize(int W, int H, int bw, int bh);

// The final size, aspect kept: the full box height (or width) and the other side rounded.
Size finalPictureSize(int W, int H, int bw, int bh);

// The reductions a source without an intermediate goes through before the final picture is drawn
// from the last of them: none when the final size is at least a sixteenth of the source on both
// sides, otherwise steps that each shrink by at most 16 times.
std::vector<Size> reductionSteps(Size source, Size final);

// --- Loading -------------------------------------------------------------------------------------

// How a picture was made (for tests, benchmarks and the command line).
struct PictureLoadInfo {
    GraphicClass graphicClass = GraphicClass::Bitmap;
    Size source;                  // declared size of the source (first image for TIFF)
    int jpegScaleDenominator = 1; // 1 unless a JPEG was decoded scaled
    Size decoded;                 // size the decoder delivered (JPEG and bitmap)
    Size intermediate;            // zero when none was made
    std::vector<Size> reductions; // steps of sources without an intermediate
    int tiffImage = -1;           // image of a TIFF file drawn from first
    Size final;
};

// Loads the file as a picture reduced for a box of boxWidth x boxHeight (the file's class is
// chosen by its extension). A file that does not exist, or whose source has no pixels, gives an
// empty picture. Throws EPictureError when the file cannot be pictured or decoded.
Bitmap loadPicture(const std::filesystem::path& path, int boxWidth, int boxHeight,
                   PictureLoadInfo* info = nullptr, const DecodeLimits& limits = {});

} // namespace veritan
