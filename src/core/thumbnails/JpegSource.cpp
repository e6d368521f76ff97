/*
 * Decodes JPEG files through libjpeg in two calls. open reads the header and checks the declared
 * size against the limits. decode runs the decompressor at a DCT scale and hands each row, as RGB,
 * to a RowResampler. Library errors, warnings that mean lost data and too many progressive scans
 * all longjmp back to the setjmp of whichever call is running, which turns them into a false
 * result with the message in m_error. The per-source State owns the decompressor, the file and the
 * row buffers, so decode must follow a successful open.
 */
#include "thumbnails/JpegSource.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace veritan {

namespace {

// libjpeg reports through these callbacks; a fatal error or a warning that means lost image data
// jumps back to the decoding call instead of ending the process.
struct ErrorManager {
    // Must stay the first member: libjpeg hands the callbacks a pointer to pub, which they cast to
    // the whole ErrorManager.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    int maxScans;
};

// Formats the library's message into the buffer before jumping, so the caller can still report it
// after the stack is unwound.
[[noreturn]] void onErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

bool meansLostData(int code) {
    switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_MUST_RESYNC:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
        return true;
    default:
        return false;
    }
}

void onEmitMessage(j_common_ptr cinfo, int level) {
    // libjpeg passes -1 for warnings. Only the warnings listed in meansLostData abort; other
    // warnings and trace messages are dropped.
    if (level == -1 && meansLostData(cinfo->err->msg_code))
        onErrorExit(cinfo);
}

// Nothing is printed: messages reach the caller only through the error buffer.
void onOutputMessage(j_common_ptr) {}

// Each scan of a progressive file walks the whole image: a file with thousands of tiny scans would
// keep the decoder busy for minutes.
void onProgress(j_common_ptr cinfo) {
    // The common struct is cast to a decompressor only after is_decompressor confirms that it is
    // one.
    if (!cinfo->is_decompressor)
        return;
    auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (dinfo->input_scan_number > err->maxScans) {
        std::snprintf(err->message, sizeof err->message, "too many progressive scans");
        std::longjmp(err->jump, 1);
    }
}

} // namespace

struct JpegSource::State {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    jpeg_progress_mgr progress{};
    InputFile file;
    bool created = false;
    std::vector<std::uint8_t> rows;   // rec_outbuf_height decoded rows
    std::vector<std::uint8_t> rgbRow; // one row converted from CMYK

    // The decompressor is destroyed only once jpeg_create_decompress has run, so a State whose
    // open failed earlier is released without calling the library.
    ~State() {
        if (created)
            jpeg_destroy_decompress(&cinfo);
    }
};

JpegSource::JpegSource(const DecodeLimits& limits) : m_limits(limits) {}

JpegSource::~JpegSource() = default;

bool JpegSource::fail(const char* what) {
    m_error = what;
    return false;
}

Size JpegSource::scaledSize(int denom) const {
    // Division rounded up: a 1001-pixel side at denom 8 gives 126.
    return {(m_width + denom - 1) / denom, (m_height + denom - 1) / denom};
}

// Only trivially destructible locals between setjmp and the library calls: a longjmp may land here.
bool JpegSource::open(const std::filesystem::path& path) {
    // A fresh State for each open discards any previous decoder. The zero width that stays on
    // failure makes decode refuse.
    m_state = std::make_unique<State>();
    m_width = m_height = 0;
    m_error.clear();
    State& s = *m_state;
    if (!s.file.open(path))
        return fail("cannot open the file");
    s.cinfo.err = jpeg_std_error(&s.err.pub);
    s.err.pub.error_exit = onErrorExit;
    s.err.pub.emit_message = onEmitMessage;
    s.err.pub.output_message = onOutputMessage;
    s.err.maxScans = m_limits.maxJpegScans;
    // A longjmp from any library call below lands here with the message already formatted.
    if (setjmp(s.err.jump)) {
        m_error = s.err.message;
        return false;
    }
    jpeg_create_decompress(&s.cinfo);
    s.created = true;
    // Whole-image coefficient buffers (progressive files) beyond this are refused: the library keeps
    // no backing store on disc.
    s.cinfo.mem->max_memory_to_use = static_cast<long>(m_limits.maxBufferBytes);
    s.progress.progress_monitor = onProgress;
    s.cinfo.progress = &s.progress;
    jpeg_stdio_src(&s.cinfo, s.file.handle());
    // A file that is not a JPEG ends in error_exit and the jump above.
    jpeg_read_header(&s.cinfo, TRUE);
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(s.cinfo.image_width) * static_cast<std::uint64_t>(s.cinfo.image_height);
    // The product is taken in 64 bits, and a zero side is caught before the limit check.
    if (pixels == 0)
        return fail("the image has no pixels");
    if (!withinLimits(s.cinfo.image_width, s.cinfo.image_height, m_limits))
        return fail("the declared image size is beyond the limit");
    m_width = static_cast<int>(s.cinfo.image_width);
    m_height = static_cast<int>(s.cinfo.image_height);
    return true;
}

bool JpegSource::decode(int denom, RowResampler& sink) {
    if (!m_state || m_width == 0)
        return fail("no JPEG header was read");
    State& s = *m_state;
    j_decompress_ptr cinfo = &s.cinfo;
    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    const Size out = scaledSize(denom);
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(out.width) * (cmyk ? 4 : 3);
    // Room is made for 16 rows of output. Decoding is refused when that exceeds the buffer limit
    // or when the sink expects another width.
    if (rowBytes * 16 > m_limits.maxBufferBytes || sink.srcWidth() != out.width)
        return fail("the decoded rows do not fit");
    s.rgbRow.resize(static_cast<std::size_t>(out.width) * 3);
    s.rows.resize(static_cast<std::size_t>(rowBytes) * 16);
    std::uint8_t* const rowsData = s.rows.data();
    std::uint8_t* const rgbData = s.rgbRow.data();
    // An error during decoding returns the decompressor to its idle state before the failure is
    // reported.
    if (setjmp(s.err.jump)) {
        m_error = s.err.message;
        jpeg_abort_decompress(cinfo);
        return false;
    }
    cinfo->scale_num = 1;
    cinfo->scale_denom = static_cast<unsigned>(denom);
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(cinfo);
    // The library must agree with scaledSize and never ask for more rows per call than the 16
    // buffered; otherwise the jump reports it.
    if (static_cast<int>(cinfo->output_width) != out.width ||
        static_cast<int>(cinfo->output_height) != out.height || cinfo->output_components != (cmyk ? 4 : 3) ||
        cinfo->rec_outbuf_height > 16) {
        std::snprintf(s.err.message, sizeof s.err.message, "unexpected decoded size");
        std::longjmp(s.err.jump, 1);
    }
    // Adobe writes CMYK inverted (and says so in its marker).
    const bool inverted = cinfo->saw_Adobe_marker;
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW pointers[16];
        for (int i = 0; i < cinfo->rec_outbuf_height; ++i)
            pointers[i] = rowsData + static_cast<std::size_t>(i) * static_cast<std::size_t>(rowBytes);
        const JDIMENSION got =
            jpeg_read_scanlines(cinfo, pointers, static_cast<JDIMENSION>(cinfo->rec_outbuf_height));
        for (JDIMENSION i = 0; i < got; ++i) {
            const std::uint8_t* row = pointers[i];
            if (cmyk) {
                // Without an Adobe marker the values are complemented first. Each channel is then
                // scaled by k: c 200 with k 128 gives 200 * 128 / 255 = 100 for red.
                for (int x = 0; x < out.width; ++x) {
                    int c = row[x * 4], m = row[x * 4 + 1], y = row[x * 4 + 2], k = row[x * 4 + 3];
                    if (!inverted) {
                        c = 255 - c;
                        m = 255 - m;
                        y = 255 - y;
                        k = 255 - k;
                    }
                    rgbData[x * 3] = static_cast<std::uint8_t>(c * k / 255);
                    rgbData[x * 3 + 1] = static_cast<std::uint8_t>(m * k / 255);
                    rgbData[x * 3 + 2] = static_cast<std::uint8_t>(y * k / 255);
                }
                row = rgbData;
            }
            // The sink always gets 3 bytes per pixel: either the RGB row as decoded or the row
            // converted from CMYK.
            sink.pushRow(row);
        }
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

} // namespace veritan
