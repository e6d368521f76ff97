#include "base/Text.h"

#include "base/Cp932Table.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace veritan {

TextDecodeError::TextDecodeError(size_t offset, unsigned char byte)
    : VeritanError([&] {
          static const char hex[] = "0123456789ABCDEF";
          std::string m = "Shift_JIS として読めないバイトがあります (位置 " + std::to_string(offset) + ", 0x";
          m += hex[byte >> 4];
          m += hex[byte & 15];
          m += ")";
          return m;
      }()),
      m_offset(offset), m_byte(byte) {}

namespace {

// ---- decoding ---------------------------------------------------------------------------------

// A character's UTF-8 bytes packed so that one 4-byte store writes them in order; the top byte
// (written as slack and overwritten by the next character) holds the length, 0 for "no character".
uint32_t packUtf8(uint32_t cp) {
    unsigned char b[3] = {0, 0, 0};
    uint32_t len;
    if (cp < 0x80) {
        b[0] = static_cast<unsigned char>(cp);
        len = 1;
    } else if (cp < 0x800) {
        b[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        b[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        len = 2;
    } else {
        b[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        b[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        b[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        len = 3;
    }
    if constexpr (std::endian::native == std::endian::little)
        return b[0] | b[1] << 8 | b[2] << 16 | len << 24;
    else
        return static_cast<uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | len;
}

inline uint32_t packedLength(uint32_t v) {
    if constexpr (std::endian::native == std::endian::little)
        return v >> 24;
    else
        return v & 0xFF;
}

struct DecodeTables {
    std::array<int8_t, 256> lead{};                                 // lead index, -1 for single-byte codes
    std::array<uint32_t, 256> single{};                             // packed UTF-8 of single-byte codes
    std::array<std::array<uint32_t, 256>, cp932::kLeadCount> dbl{}; // by lead index and raw trail

    DecodeTables() {
        for (int b = 0; b < 256; ++b) {
            lead[b] = static_cast<int8_t>(cp932::leadIndex(static_cast<unsigned char>(b)));
            if (b < 0x80)
                single[b] = packUtf8(b);
            else if (b >= 0xA1 && b <= 0xDF)
                single[b] = packUtf8(0xFF61 + (b - 0xA1));
        }
        for (int l = 0; l < cp932::kLeadCount; ++l)
            for (int t = 0; t < cp932::kTrailCount; ++t)
                if (uint16_t u = cp932::kDoubleByteToUnicode[l][t])
                    dbl[l][0x40 + t] = packUtf8(u);
    }
};

const DecodeTables& decodeTables() {
    static const DecodeTables tables;
    return tables;
}

// ---- encoding ---------------------------------------------------------------------------------

// Unicode (BMP) to CP932, 0 for "no form". Where a character has two codes, the first in code
// order wins, except that the NEC-selected IBM extensions (0xED40-0xEEFC) lose to any other:
// this is what Windows writes (checked against ICU by the table generator and the tests).
struct EncodeTable {
    std::unique_ptr<uint16_t[]> map{new uint16_t[0x10000]()};

    EncodeTable() {
        for (int c = 0; c < 0x80; ++c)
            map[c] = static_cast<uint16_t>(c);
        for (int c = 0xA1; c <= 0xDF; ++c)
            map[0xFF61 + (c - 0xA1)] = static_cast<uint16_t>(c);
        for (int l = 0; l < cp932::kLeadCount; ++l) {
            int leadByte = l < 31 ? 0x81 + l : 0xE0 + (l - 31);
            for (int t = 0; t < cp932::kTrailCount; ++t) {
                uint16_t u = cp932::kDoubleByteToUnicode[l][t];
                if (!u)
                    continue;
                uint16_t code = static_cast<uint16_t>(leadByte << 8 | (0x40 + t));
                uint16_t& slot = map[u];
                bool slotIsNecIbm = slot >= 0xED40 && slot <= 0xEEFC;
                bool codeIsNecIbm = code >= 0xED40 && code <= 0xEEFC;
                if (!slot || (slotIsNecIbm && !codeIsNecIbm))
                    slot = code;
            }
        }
    }
};

const EncodeTable& encodeTable() {
    static const EncodeTable table;
    return table;
}

// Reads one UTF-8 character at s[i]. Returns its length, or 0 for a malformed sequence
// (overlong forms, surrogates and values above U+10FFFF are malformed).
size_t readUtf8(std::string_view s, size_t i, uint32_t& cp) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    size_t len;
    uint32_t min;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2, min = 0x80, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3, min = 0x800, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4, min = 0x10000, cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + len > s.size())
        return 0;
    for (size_t k = 1; k < len; ++k) {
        auto t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xC0) != 0x80)
            return 0;
        cp = cp << 6 | (t & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

// Any character, astral ones included (packUtf8 holds only the BMP that CP932 decodes to).
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp >= 0x10000) {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        return;
    }
    uint32_t v = packUtf8(cp);
    char b[4];
    std::memcpy(b, &v, 4);
    out.append(b, packedLength(v));
}

} // namespace

size_t cp932ToUtf8Raw(std::string_view in, char* out, size_t* badOffset) {
    const DecodeTables& t = decodeTables();
    auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const unsigned char* const begin = p;
    const unsigned char* const end = p + in.size();
    char* o = out;
    while (p < end) {
        // Runs of ASCII (markup, blanks, numbers) go eight bytes at a time.
        if (end - p >= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            if (!(w & 0x8080808080808080ULL)) {
                std::memcpy(o, p, 8);
                p += 8;
                o += 8;
                continue;
            }
        }
        unsigned char c = *p;
        if (c < 0x80) {
            *o++ = static_cast<char>(c);
            ++p;
            continue;
        }
        uint32_t v;
        int li = t.lead[c];
        if (li >= 0) {
            v = p + 1 < end ? t.dbl[li][p[1]] : 0;
            if (!v) {
                if (badOffset)
                    *badOffset = static_cast<size_t>(p - begin);
                return SIZE_MAX;
            }
            p += 2;
        } else {
            v = t.single[c];
            if (!v) {
                if (badOffset)
                    *badOffset = static_cast<size_t>(p - begin);
                return SIZE_MAX;
            }
            ++p;
        }
        std::memcpy(o, &v, 4);
        o += packedLength(v);
    }
    return static_cast<size_t>(o - out);
}

bool tryCp932ToUtf8(std::string_view cp932, std::string& out, size_t* badOffset) {
    out.resize(cp932ToUtf8Capacity(cp932.size()));
    size_t n = cp932ToUtf8Raw(cp932, out.data(), badOffset);
    if (n == SIZE_MAX) {
        out.clear();
        return false;
    }
    out.resize(n);
    return true;
}

std::string cp932ToUtf8(std::string_view cp932) {
    std::string out;
    size_t bad = 0;
    if (!tryCp932ToUtf8(cp932, out, &bad))
        throw TextDecodeError(bad, static_cast<unsigned char>(cp932[bad]));
    return out;
}

namespace {

// Shared by the encoders: calls emit(code) per character (code 0 = no CP932 form) and stops when
// emit returns false. A malformed UTF-8 byte counts as one character without a form.
template <typename Emit> void encodeEach(std::string_view utf8, Emit emit) {
    const uint16_t* map = encodeTable().map.get();
    size_t i = 0;
    while (i < utf8.size()) {
        uint32_t cp;
        size_t len = readUtf8(utf8, i, cp);
        uint16_t code = 0;
        if (len == 0)
            len = 1;
        else if (cp < 0x80)
            code = static_cast<uint16_t>(cp);
        else if (cp < 0x10000)
            code = map[cp];
        if (cp == 0 && len == 1 && utf8[i] == '\0')
            code = 0x100; // NUL is a valid character; marked so it is not taken for "no form"
        if (!emit(i, code))
            return;
        i += len;
    }
}

void putCode(std::string& out, uint16_t code) {
    if (code == 0x100)
        out.push_back('\0');
    else if (code < 0x100)
        out.push_back(static_cast<char>(code));
    else {
        out.push_back(static_cast<char>(code >> 8));
        out.push_back(static_cast<char>(code & 0xFF));
    }
}

} // namespace

std::string utf8ToCp932(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    encodeEach(utf8, [&](size_t, uint16_t code) {
        putCode(out, code ? code : uint16_t('?'));
        return true;
    });
    return out;
}

bool tryUtf8ToCp932(std::string_view utf8, std::string& out, size_t* badOffset) {
    out.clear();
    out.reserve(utf8.size());
    bool ok = true;
    encodeEach(utf8, [&](size_t at, uint16_t code) {
        if (!code) {
            ok = false;
            if (badOffset)
                *badOffset = at;
            return false;
        }
        putCode(out, code);
        return true;
    });
    if (!ok)
        out.clear();
    return ok;
}

namespace {

// The JIS form of a character whose Windows form CP932 holds under another code point.
uint16_t windowsFormOfJisVariant(uint32_t cp) {
    switch (cp) {
    case 0x301C: return 0x8160; // WAVE DASH -> FULLWIDTH TILDE
    case 0x2212: return 0x817C; // MINUS SIGN -> FULLWIDTH HYPHEN-MINUS
    case 0x2016: return 0x8161; // DOUBLE VERTICAL LINE -> PARALLEL TO
    case 0x00A2: return 0x8191; // CENT SIGN -> FULLWIDTH CENT SIGN
    case 0x00A3: return 0x8192; // POUND SIGN -> FULLWIDTH POUND SIGN
    case 0x00AC: return 0x81CA; // NOT SIGN -> FULLWIDTH NOT SIGN
    case 0x2014: return 0x815C; // EM DASH -> HORIZONTAL BAR
    default: return 0;
    }
}

// The CP932 code of one character, the JIS/Windows pairs included; 0 where CP932 has none.
uint16_t cp932CodeOf(uint32_t cp) {
    if (cp < 0x80)
        return cp == 0 ? uint16_t(0x100) : static_cast<uint16_t>(cp);
    if (uint16_t w = windowsFormOfJisVariant(cp))
        return w;
    return cp < 0x10000 ? encodeTable().map[cp] : uint16_t(0);
}

void appendReference(std::string& out, uint32_t cp) {
    char buf[16];
    int n = std::snprintf(buf, sizeof buf, "&#x%X;", static_cast<unsigned>(cp));
    out.append(buf, static_cast<size_t>(n));
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

std::string utf8ToCp932Lossless(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        uint32_t cp = 0;
        size_t len = readUtf8(utf8, i, cp);
        if (len == 0) {
            appendReference(out, 0xFFFD);
            ++i;
            continue;
        }
        if (uint16_t code = cp932CodeOf(cp))
            putCode(out, code);
        else
            appendReference(out, cp);
        i += len;
    }
    return out;
}

std::string readUnencodableReferences(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        if (utf8.compare(i, 3, "&#x") == 0) {
            size_t j = i + 3;
            uint32_t cp = 0;
            while (j < utf8.size() && j - (i + 3) < 7 && hexValue(utf8[j]) >= 0)
                cp = cp << 4 | static_cast<uint32_t>(hexValue(utf8[j++]));
            size_t digits = j - (i + 3);
            if (digits >= 1 && digits <= 6 && j < utf8.size() && utf8[j] == ';' && cp <= 0x10FFFF &&
                !(cp >= 0xD800 && cp <= 0xDFFF) && cp != 0 && !cp932CodeOf(cp)) {
                appendUtf8(out, cp);
                i = j + 1;
                continue;
            }
        }
        out.push_back(utf8[i++]);
    }
    return out;
}

size_t cp932ByteLength(std::string_view utf8) {
    size_t n = 0;
    encodeEach(utf8, [&](size_t, uint16_t code) {
        n += code > 0x100 ? 2 : 1;
        return true;
    });
    return n;
}

namespace {

// Half-width forms of the katakana block U+30A1-U+30FC: the half-width character (offset from
// U+FF61; -1 = none) and the mark that follows it (0, 1 = voiced U+FF9E, 2 = semi-voiced U+FF9F).
struct KanaForm {
    int8_t base;
    uint8_t mark;
};

constexpr KanaForm kKana[] = {
    // ァ ア ィ イ ゥ ウ ェ エ ォ オ
    {0x06, 0},
    {0x10, 0},
    {0x07, 0},
    {0x11, 0},
    {0x08, 0},
    {0x12, 0},
    {0x09, 0},
    {0x13, 0},
    {0x0A, 0},
    {0x14, 0},
    // カ ガ キ ギ ク グ ケ ゲ コ ゴ
    {0x15, 0},
    {0x15, 1},
    {0x16, 0},
    {0x16, 1},
    {0x17, 0},
    {0x17, 1},
    {0x18, 0},
    {0x18, 1},
    {0x19, 0},
    {0x19, 1},
    // サ ザ シ ジ ス ズ セ ゼ ソ ゾ
    {0x1A, 0},
    {0x1A, 1},
    {0x1B, 0},
    {0x1B, 1},
    {0x1C, 0},
    {0x1C, 1},
    {0x1D, 0},
    {0x1D, 1},
    {0x1E, 0},
    {0x1E, 1},
    // タ ダ チ ヂ ッ ツ ヅ テ デ ト
    {0x1F, 0},
    {0x1F, 1},
    {0x20, 0},
    {0x20, 1},
    {0x0E, 0},
    {0x21, 0},
    {0x21, 1},
    {0x22, 0},
    {0x22, 1},
    {0x23, 0},
    // ド ナ ニ ヌ ネ ノ ハ バ パ ヒ
    {0x23, 1},
    {0x24, 0},
    {0x25, 0},
    {0x26, 0},
    {0x27, 0},
    {0x28, 0},
    {0x29, 0},
    {0x29, 1},
    {0x29, 2},
    {0x2A, 0},
    // ビ ピ フ ブ プ ヘ ベ ペ ホ ボ
    {0x2A, 1},
    {0x2A, 2},
    {0x2B, 0},
    {0x2B, 1},
    {0x2B, 2},
    {0x2C, 0},
    {0x2C, 1},
    {0x2C, 2},
    {0x2D, 0},
    {0x2D, 1},
    // ポ マ ミ ム メ モ ャ ヤ ュ ユ
    {0x2D, 2},
    {0x2E, 0},
    {0x2F, 0},
    {0x30, 0},
    {0x31, 0},
    {0x32, 0},
    {0x0B, 0},
    {0x33, 0},
    {0x0C, 0},
    {0x34, 0},
    // ョ ヨ ラ リ ル レ ロ ヮ ワ ヰ
    {0x0D, 0},
    {0x35, 0},
    {0x36, 0},
    {0x37, 0},
    {0x38, 0},
    {0x39, 0},
    {0x3A, 0},
    {-1, 0},
    {0x3B, 0},
    {-1, 0},
    // ヱ ヲ ン ヴ ヵ ヶ ヷ ヸ ヹ ヺ
    {-1, 0},
    {0x05, 0},
    {0x3C, 0},
    {0x12, 1},
    {-1, 0},
    {-1, 0},
    {0x3B, 1},
    {-1, 0},
    {-1, 0},
    {0x05, 1},
    // ・ ー
    {0x04, 0},
    {0x0F, 0},
};
static_assert(sizeof(kKana) / sizeof(kKana[0]) == 0x30FC - 0x30A1 + 1);

} // namespace

std::string toHalfWidth(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        uint32_t cp;
        size_t len = readUtf8(utf8, i, cp);
        if (len == 0) {
            out.push_back(utf8[i++]);
            continue;
        }
        if (cp >= 0xFF01 && cp <= 0xFF5E) {
            out.push_back(static_cast<char>(cp - 0xFF01 + 0x21));
        } else if (cp == 0x3000) {
            out.push_back(' ');
        } else if (cp >= 0x30A1 && cp <= 0x30FC && kKana[cp - 0x30A1].base >= 0) {
            const KanaForm& k = kKana[cp - 0x30A1];
            appendUtf8(out, 0xFF61 + static_cast<uint32_t>(k.base));
            if (k.mark)
                appendUtf8(out, k.mark == 1 ? 0xFF9E : 0xFF9F);
        } else {
            uint32_t h = 0;
            switch (cp) {
            case 0x3002:
                h = 0xFF61;
                break; // 。
            case 0x300C:
                h = 0xFF62;
                break; // 「
            case 0x300D:
                h = 0xFF63;
                break; // 」
            case 0x3001:
                h = 0xFF64;
                break; // 、
            case 0x309B:
            case 0x3099:
                h = 0xFF9E;
                break; // voiced mark
            case 0x309C:
            case 0x309A:
                h = 0xFF9F;
                break; // semi-voiced mark
            case 0xFFE0:
                h = 0x00A2;
                break;
            case 0xFFE1:
                h = 0x00A3;
                break;
            case 0xFFE2:
                h = 0x00AC;
                break;
            case 0xFFE3:
                h = 0x00AF;
                break;
            case 0xFFE4:
                h = 0x00A6;
                break;
            case 0xFFE5:
                h = 0x00A5;
                break;
            case 0xFFE6:
                h = 0x20A9;
                break;
            default:
                break;
            }
            if (h)
                appendUtf8(out, h);
            else
                out.append(utf8.substr(i, len));
        }
        i += len;
    }
    return out;
}

std::string toUpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool equalsIgnoreCaseAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace veritan

namespace veritan {

bool parseInt(std::string_view text, int& value) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == text.size())
        return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
        if (v > int64_t(INT32_MAX) + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v > INT32_MAX || v < INT32_MIN)
        return false;
    value = static_cast<int>(v);
    return true;
}

size_t firstInvalidUtf8(std::string_view s) {
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        if (n - i >= 8) {
            uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            if (!(w & 0x8080808080808080ULL)) {
                i += 8;
                continue;
            }
        }
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (len == 0 || i + len > n)
            return i;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return i;
        auto c1 = static_cast<unsigned char>(s[i + 1]);
        if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F) || (c == 0xF0 && c1 < 0x90) ||
            (c == 0xF4 && c1 > 0x8F))
            return i;
        i += len;
    }
    return std::string_view::npos;
}

} // namespace veritan
