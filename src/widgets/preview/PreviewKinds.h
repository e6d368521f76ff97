#pragma once
// What the preview pane does with a file, chosen by its extension (and, for files of unknown type, by
// whether their first bytes read as text).

#include <QString>

namespace veritan::preview {

enum class PreviewKind {
    Pdf,      // pages
    Picture,  // JPEG, TIFF (pages), BMP, PNG, GIF
    Drawing,  // CAD drawing in feature-comment form (.SFC)
    Exchange, // CAD exchange file in AP202 form (.P21): header facts only
    Text,     // shown as text (Shift_JIS or UTF-8)
    Other,    // icon, size and date
};

PreviewKind previewKindOf(const QString& path);

// Bytes as text: UTF-8 when they are valid UTF-8 (a byte-order mark is dropped), otherwise Shift_JIS
// with bytes it cannot hold shown as U+FFFD.
QString decodeText(const QByteArray& bytes);

// True when the bytes look like text: no NUL and no other control bytes than tab, CR, LF, FF, ESC.
bool looksLikeText(const QByteArray& head);

} // namespace veritan::preview
