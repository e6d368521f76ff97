/*
 * Decides how the preview pane shows a file and turns file bytes into displayable text.
 * previewKindOf goes by extension first, in a fixed order: PDF, picture formats, drawing, exchange
 * file, known text formats, known binaries. Only for any other extension does it read up to 4096
 * leading bytes and call looksLikeText. decodeText prefers UTF-8 and falls back to a CP932
 * conversion that keeps going past bytes it cannot convert.
 */
#include "preview/PreviewKinds.h"

#include "base/Text.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace veritan::preview {

PreviewKind previewKindOf(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("pdf"))
        return PreviewKind::Pdf;
    // Extensions are compared lower-cased, so "JPG" and "jpg" both match.
    static const QStringList pictures = {"jpg", "jpeg", "jpe", "tif", "tiff", "bmp", "png", "gif"};
    if (pictures.contains(ext))
        return PreviewKind::Picture;
    if (ext == QLatin1String("sfc"))
        return PreviewKind::Drawing;
    if (ext == QLatin1String("p21"))
        return PreviewKind::Exchange;
    static const QStringList texts = {"txt", "csv", "xml", "dtd", "xsl", "log", "saf", "ini", "htm",
                                      "html", "json", "tsv", "md", "sgml"};
    if (texts.contains(ext))
        return PreviewKind::Text;
    // Office documents, archives and other known binaries never go through the sniffing below.
    static const QStringList binaries = {"doc", "docx", "xls", "xlsx", "ppt", "pptx", "zip", "lzh",
                                         "exe", "dll", "dwg", "jww", "jwc", "dxf", "mp4", "avi", "wmv"};
    if (binaries.contains(ext))
        return PreviewKind::Other;
    // A file that cannot be opened, or an empty one, counts as Other rather than Text.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return PreviewKind::Other;
    const QByteArray head = file.read(4096);
    return !head.isEmpty() && looksLikeText(head) ? PreviewKind::Text : PreviewKind::Other;
}

// Every byte from 0x20 upward passes, including DEL and all high bytes. This lets UTF-8 and
// Shift_JIS multibyte text through; only C0 control bytes outside the listed few reject the
// sample.
bool looksLikeText(const QByteArray& head) {
    for (char ch : head) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != 0x1B)
            return false;
    }
    return true;
}

QString decodeText(const QByteArray& bytes) {
    QByteArray data = bytes;
    // A leading UTF-8 byte-order mark forces UTF-8 decoding of the rest without validation.
    if (data.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(data.mid(3));
    // A stateless decoder validates the whole buffer in one call; any invalid sequence sets
    // hasError and sends the bytes to the CP932 path.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    if (!utf8.hasError())
        return text;
    std::string out, part;
    std::string_view rest(data.constData(), static_cast<size_t>(data.size()));
    // Reserves 1.5 times the input size, since a two-byte CP932 character usually becomes three
    // UTF-8 bytes.
    out.reserve(rest.size() * 3 / 2);
    while (!rest.empty()) {
        size_t bad = 0;
        // On failure, bad reports how many leading bytes converted cleanly. Those bytes are
        // converted on their own and appended, followed by a U+FFFD, and decoding resumes after
        // the offending byte. Example: bad = 5 keeps five bytes, adds one replacement and restarts
        // at the sixth byte. If that prefix itself fails to convert, it is left out.
        if (tryCp932ToUtf8(rest, part, &bad)) {
            out += part;
            break;
        }
        if (bad > 0 && tryCp932ToUtf8(rest.substr(0, bad), part, nullptr))
            out += part;
        out += "\xEF\xBF\xBD";
        // With bad = 0 this skips exactly one byte. The min keeps the skip within the remaining
        // bytes.
        rest.remove_prefix(std::min(bad + 1, rest.size()));
    }
    return QString::fromStdString(out);
}

} // namespace veritan::preview
