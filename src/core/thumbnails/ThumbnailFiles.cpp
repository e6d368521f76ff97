/*
 * Turns thumbnails into files and reports. ThumbnailFileWriter::write makes each thumbnail with a
 * fresh TThumbNailMaker, encodes it with encodePpm and stores it through writeReplacing under a
 * name this writer has not used yet. thumbnailResultJson renders the ThumbnailFileResult of each
 * call, and the set of used names is the only state kept between calls.
 */
#include "thumbnails/ThumbnailFiles.h"

#include "thumbnails/ThumbNailMaker.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace veritan {

std::string encodePpm(const Bitmap& bitmap) {
    // A 120x85 bitmap gives the 14-byte header "P6\n120 85\n255\n" and then 85 rows of 360 bytes,
    // 30614 bytes in all, with no padding between rows.
    std::string out =
        "P6\n" + std::to_string(bitmap.width()) + " " + std::to_string(bitmap.height()) + "\n255\n";
    const std::size_t header = out.size();
    const std::size_t rowBytes = static_cast<std::size_t>(bitmap.width()) * 3;
    out.resize(header + rowBytes * static_cast<std::size_t>(bitmap.height()));
    for (int y = 0; y < bitmap.height(); ++y)
        std::copy_n(bitmap.row(y), rowBytes, out.data() + header + rowBytes * static_cast<std::size_t>(y));
    return out;
}

ThumbnailFileWriter::ThumbnailFileWriter(std::filesystem::path outDir, int width, int height,
                                         const DecodeLimits& limits)
    : m_outDir(std::move(outDir)), m_width(width), m_height(height), m_limits(limits) {}

namespace {

bool writeReplacing(const std::filesystem::path& target, const std::string& bytes, std::string& error) {
    std::filesystem::path temp = target;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        // Checking after close also catches a failed open or flush; the partial temporary file is
        // then removed.
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            error = "cannot write " + pathToUtf8(temp);
            return false;
        }
    }
    std::error_code ec;
    // The standard rename replaces an existing target, so a thumbnail left by an earlier run is
    // overwritten; ec is reused for the cleanup.
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        error = "cannot write " + pathToUtf8(target);
        return false;
    }
    return true;
}

} // namespace

ThumbnailFileResult ThumbnailFileWriter::write(const std::filesystem::path& source) {
    ThumbnailFileResult result;
    result.source = source;
    result.box = {m_width, m_height};
    // The box is recorded even for this early failure, so the JSON still shows the requested size.
    if (m_width <= 0 || m_height <= 0) {
        result.error = "the picture size must be positive";
        return result;
    }
    TThumbNailMaker maker(m_limits);
    Bitmap picture;
    // The clock covers only MakeThumbnail: making the folder and writing the file are not timed.
    const auto start = std::chrono::steady_clock::now();
    const bool made = maker.MakeThumbnail(source, m_width, picture, m_height);
    result.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Copied before the check so a failed decode still reports what it learned.
    result.info = maker.lastInfo();
    if (!made) {
        result.error = maker.lastError();
        return result;
    }
    std::error_code ec;
    // A failure here is ignored; writing into a missing folder then fails in writeReplacing with
    // its own message.
    std::filesystem::create_directories(m_outDir, ec);
    const std::filesystem::path name = source.filename();
    std::filesystem::path output = m_outDir / name;
    output += ".ppm";
    // Only names written by this writer count: "a.jpg" becomes "a.jpg.ppm", a second "a.jpg" from
    // another folder "a.jpg (2).ppm", a third "a.jpg (3).ppm".
    for (int n = 2; m_used.count(output.native()) != 0; ++n) {
        output = m_outDir / name;
        output += " (" + std::to_string(n) + ").ppm";
    }
    if (!writeReplacing(output, encodePpm(picture), result.error))
        return result;
    // Reserved only after a successful write, so a name whose write failed can be used again.
    m_used.insert(output.native());
    result.output = output;
    result.ok = true;
    return result;
}

namespace {

void appendJsonString(std::string& out, const std::string& text) {
    out += '"';
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

} // namespace

std::string thumbnailResultJson(const ThumbnailFileResult& r) {
    std::string out = "{\"file\":";
    appendJsonString(out, pathToUtf8(r.source));
    out += r.ok ? ",\"ok\":true" : ",\"ok\":false";
    if (r.ok) {
        out += ",\"output\":";
        appendJsonString(out, pathToUtf8(r.output));
    }
    const auto number = [&](const char* key, long long value) {
        out += ",\"";
        out += key;
        out += "\":" + std::to_string(value);
    };
    number("width", r.box.width);
    number("height", r.box.height);
    // A source width of 0 means the decode never learned the size, so the source fields and the
    // scale denominator are left out.
    if (r.info.source.width > 0) {
        number("source_width", r.info.source.width);
        number("source_height", r.info.source.height);
        number("scale_denominator", r.info.jpegScaleDenominator);
    }
    if (r.ok) {
        number("picture_width", r.info.final.width);
        number("picture_height", r.info.final.height);
    }
    char ms[32];
    // Three decimals, so 1.5 milliseconds prints as 1.500.
    std::snprintf(ms, sizeof ms, "%.3f", r.milliseconds);
    out += ",\"ms\":";
    out += ms;
    if (!r.ok) {
        out += ",\"error\":";
        appendJsonString(out, r.error);
    }
    out += '}';
    return out;
}

} // namespace veritan
