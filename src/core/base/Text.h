#pragma once
// Text conversions of the core. Everything inside the core is UTF-8; CP932 (the Windows form of
// Shift_JIS, with the NEC and IBM extensions) appears only where files are read or written.

#include "base/Errors.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace veritan {

// A byte sequence that is not CP932 text. offset() is the position of the first bad byte.
class TextDecodeError : public VeritanError {
public:
    TextDecodeError(size_t offset, unsigned char byte);
    size_t offset() const { return m_offset; }
    unsigned char byte() const { return m_byte; }

private:
    size_t m_offset;
    unsigned char m_byte;
};

// Offset of the first byte that is not part of well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF), or npos.
size_t firstInvalidUtf8(std::string_view s);

// CP932 bytes to UTF-8. Throws TextDecodeError at the first byte that has no CP932 meaning
// (a lead byte without a valid trail byte, an unassigned double-byte code, 0x80, 0xA0, 0xFD-0xFF).
// 0x5C is the backslash, 0x8160 the full-width tilde U+FF5E, 0xF040-0xF9FC the user-defined area
// (private use U+E000-U+E757).
std::string cp932ToUtf8(std::string_view cp932);

// As cp932ToUtf8, without throwing: false on bad input, with *badOffset (when given) set to the
// offset of the first bad byte. `out` is overwritten (its capacity is reused).
bool tryCp932ToUtf8(std::string_view cp932, std::string& out, size_t* badOffset);

// Decodes into a caller-owned buffer of at least cp932ToUtf8Capacity(cp932.size()) bytes (no
// terminator written).
// Returns the number of UTF-8 bytes written, or SIZE_MAX with *badOffset set on bad input.
// This is the hot path for large management files: no allocation, no zero-fill.
size_t cp932ToUtf8Raw(std::string_view cp932, char* out, size_t* badOffset);

// Room that cp932ToUtf8Raw needs: every byte can become three, plus one byte of slack.
constexpr size_t cp932ToUtf8Capacity(size_t cp932Bytes) {
    return 3 * cp932Bytes + 1;
}

// UTF-8 to CP932. Characters without a CP932 form (and malformed UTF-8 sequences) become '?'.
// Where CP932 has two codes for one character, the one Windows writes is chosen
// (e.g. U+2252 -> 0x81E0, small Roman numerals -> 0xFA40...).
std::string utf8ToCp932(std::string_view utf8);

// As utf8ToCp932, but false (with *badOffset at the UTF-8 offset of the first character without a
// CP932 form, or of a malformed sequence) instead of substituting.
bool tryUtf8ToCp932(std::string_view utf8, std::string& out, size_t* badOffset);

// UTF-8 to CP932 without losing anything, for files that users keep: the characters that the JIS
// and the Windows mappings of Shift_JIS give different code points (U+301C, U+2212, U+2016, U+00A2,
// U+00A3, U+00AC, U+2014) go out in their Windows form, as Windows' code page 932 writes them; any
// other character without a CP932 form becomes a character reference in upper-case hex
// ("&#x20BB7;"), which XML readers take back as the character and readUnencodableReferences turns
// back. A malformed UTF-8 byte becomes "&#xFFFD;".
std::string utf8ToCp932Lossless(std::string_view utf8);

// The reverse of the references written by utf8ToCp932Lossless: every "&#xH…H;" (1 to 6 hex digits)
// whose character has no CP932 form (and is not one of the JIS/Windows pairs) becomes that
// character; every other text, references to characters that CP932 holds included, stays as typed.
std::string readUnencodableReferences(std::string_view utf8);

// Bytes the text takes in CP932 (1 or 2 per character; '?' counts 1). Used wherever a rule counts
// bytes: comment length, MaxLength, "the first four bytes".
size_t cp932ByteLength(std::string_view utf8);

// Full-width ASCII (U+FF01-U+FF5E, U+3000) and full-width katakana to their half-width forms, as
// the Windows locale mapping does: voiced and semi-voiced katakana are split into base + mark
// (ガ -> ｶﾞ). Everything else is kept as it is.
std::string toHalfWidth(std::string_view utf8);

// ASCII letters to upper case; other bytes unchanged.
std::string toUpperAscii(std::string_view text);

// Equality ignoring the case of ASCII letters only.
bool equalsIgnoreCaseAscii(std::string_view a, std::string_view b);

// Parses a whole text as a 32-bit integer: leading blanks, an optional sign, decimal digits and
// nothing after them. False (value untouched) for anything else, overflow included.
bool parseInt(std::string_view text, int& value);

} // namespace veritan
