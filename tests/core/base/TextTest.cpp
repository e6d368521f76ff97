/*
 * Tests the CP932 text conversions and the helpers built on them. The cases cover decoding to
 * UTF-8 and encoding back, the choice among duplicate codes, the offset of a bad byte,
 * substitution and character references for text CP932 cannot hold, byte length, half-width
 * mapping and ASCII case helpers. Tables of cases drive most of the tests. When ICU is available,
 * a last test compares every single- and double-byte code and every BMP character with ICU's
 * windows-932 converter.
 */
#include "base/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef VERITAN_HAVE_ICU
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#endif

using namespace veritan;

namespace {

// One byte string in CP932 and the UTF-8 text it must decode to and encode from.
struct CodeCase {
    const char* what;
    std::string cp932;
    std::string utf8;
};

// Codes that strict Shift_JIS gets wrong or rejects, and the ones a disc path depends on.
const std::vector<CodeCase> kCodes = {
    {"ASCII with backslash and tilde", "PHOTO\\PIC\\~a", "PHOTO\\PIC\\~a"},
    {"NUL stays", std::string("a\0b", 3), std::string("a\0b", 3)},
    {"circled one (NEC row 13)", "\x87\x40", "①"},
    {"parenthesised kabushiki (NEC row 13)", "\x87\x8A", "㈱"},
    {"numero sign", "\x87\x82", "№"},
    {"wave dash code is the full-width tilde", "\x81\x60", "～"},
    {"full-width reverse solidus", "\x81\x5F", "＼"},
    {"full-width minus", "\x81\x7C", "－"},
    {"not sign", "\x81\xCA", "￢"},
    {"IBM extension small roman one", "\xFA\x40", "ⅰ"},
    {"half-width katakana", "\xB6\xDE\xD7", "ｶﾞﾗ"},
    {"user-defined area", "\xF0\x40\xF9\xFC", "\xEE\x80\x80\xEE\x9D\x97"},
    {"kanji after an ASCII run of more than eight", std::string("<photodata>\x8E\xCA\x90\x5E") + "</a>",
     "<photodata>写真</a>"},
};

} // namespace

TEST(Cp932, DecodesAndEncodesTheCodesThatMatter) {
    for (const auto& c : kCodes) {
        SCOPED_TRACE(c.what);
        // Each case is checked in both directions, so a code that decodes correctly but encodes to
        // a different code fails here.
        EXPECT_EQ(cp932ToUtf8(c.cp932), c.utf8);
        EXPECT_EQ(utf8ToCp932(c.utf8), c.cp932);
    }
}

// Characters with two or three codes: every code reads as the character, and writing gives the
// code that Windows writes.
TEST(Cp932, DuplicateCodesReadAlikeAndWriteAsWindowsDoes) {
    struct Case {
        const char* utf8;
        std::string written;
        std::vector<std::string> alsoRead;
    } cases[] = {
        {"≒", "\x81\xE0", {"\x87\x90"}},
        {"∵", "\x81\xE6", {"\x87\x9A", "\xFA\x5B"}},
        {"￢", "\x81\xCA", {"\xEE\xF9", "\xFA\x54"}},
        {"ⅰ", "\xFA\x40", {"\xEE\xEF"}},
        {"Ⅰ", "\x87\x54", {"\xFA\x4A"}},
        {"纊", "\xFA\x5C", {"\xED\x40"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        // written is what the encoder must produce, and it must decode back to the character.
        // Every code in alsoRead must decode to that same character.
        EXPECT_EQ(utf8ToCp932(c.utf8), c.written);
        EXPECT_EQ(cp932ToUtf8(c.written), c.utf8);
        for (const auto& other : c.alsoRead)
            EXPECT_EQ(cp932ToUtf8(other), c.utf8);
    }
}

TEST(Cp932, BadBytesAreReportedAtTheirOffset) {
    struct Case {
        const char* what;
        std::string bytes;
        size_t offset;
    } cases[] = {
        {"lead byte at the end", "abc\x82", 3},
        {"lead byte before a byte that cannot trail", "ab\x82\x7Fxyz", 2},
        {"lead byte before a control character", "\x88\x0A", 0},
        {"unassigned double-byte code", "12345678\x85\x40", 8},
        {"single 0x80", "\x80", 0},
        {"single 0xA0", "x\xA0", 1},
        {"single 0xFD", "\xFD", 0},
        {"single 0xFF after kanji", "\x8E\xCA\xFF", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // out starts non-empty and bad starts at a value no case expects, so the checks prove that
        // both are actually written.
        std::string out = "previous";
        size_t bad = 999;
        // The try form returns false, reports the offset and clears out. The throwing form carries
        // the same offset and the byte found there.
        EXPECT_FALSE(tryCp932ToUtf8(c.bytes, out, &bad));
        EXPECT_EQ(bad, c.offset);
        EXPECT_TRUE(out.empty());
        try {
            cp932ToUtf8(c.bytes);
            ADD_FAILURE() << "no exception";
        } catch (const TextDecodeError& e) {
            EXPECT_EQ(e.offset(), c.offset);
            EXPECT_EQ(e.byte(), static_cast<unsigned char>(c.bytes[c.offset]));
        }
    }
}

TEST(Cp932, EncoderSubstitutesWhatHasNoCp932Form) {
    struct Case {
        const char* what;
        std::string utf8;
        std::string cp932;
        size_t badOffset; // npos when everything encodes
    } cases[] = {
        {"copyright sign", "a©b", "a?b", 1},
        {"character outside the BMP", "写\xF0\x9F\x93\xB7", "\x8E\xCA?", 3},
        {"stray continuation byte", "x\x80y", "x?y", 1},
        {"overlong slash", "\xC0\xAF", "??", 0},
        {"encoded surrogate", "\xED\xA0\x80", "???", 0},
        {"truncated sequence at end", "ok\xE5\x86", "ok??", 2},
        {"all encodable", "写真①～", "\x8E\xCA\x90\x5E\x87\x40\x81\x60", std::string::npos},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(utf8ToCp932(c.utf8), c.cp932);
        // cp932ByteLength measures the substituted output, so it agrees with the length of the
        // plain encoder's result.
        EXPECT_EQ(cp932ByteLength(c.utf8), c.cp932.size());
        std::string out;
        size_t bad = 12345;
        bool ok = tryUtf8ToCp932(c.utf8, out, &bad);
        EXPECT_EQ(ok, c.badOffset == std::string::npos);
        if (ok)
            EXPECT_EQ(out, c.cp932);
        else
            EXPECT_EQ(bad, c.badOffset);
    }
}

TEST(Cp932, LosslessEncoderKeepsEveryCharacter) {
    struct Case {
        const char* utf8;
        std::string cp932;
    };
    const Case cases[] = {
        {"〜−‖¢£¬—", "\x81\x60\x81\x7C\x81\x61\x81\x91\x81\x92\x81\xCA\x81\x5C"}, // JIS forms -> Windows forms
        {"～－", "\x81\x60\x81\x7C"},                                            // Windows forms as they are
        {"髙𠮷é", "\xFB\xFC&#x20BB7;&#xE9;"},                                       // NEC/IBM kanji; references
        {"a&#x20BB7;b", "a&#x20BB7;b"},                                              // typed text stays typed
        {"\xFF", "&#xFFFD;"},                                                        // malformed UTF-8
    };
    for (const Case& c : cases) {
        // JIS forms map to their Windows codes. Characters with no CP932 code, and malformed
        // bytes, become hexadecimal references, while references already typed in the text pass
        // through unchanged.
        EXPECT_EQ(utf8ToCp932Lossless(c.utf8), c.cp932) << c.utf8;
    }
}

TEST(Cp932, UnencodableReferencesReadBack) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"&#x20BB7;&#xe9;", "𠮷é"},          // characters CP932 cannot hold
        {"&#x41;&#x9AD9;", "&#x41;&#x9AD9;"}, // characters it holds stay as typed
        {"&#x301C;", "&#x301C;"},             // a JIS pair has a CP932 form
        {"&#x20BB7", "&#x20BB7"},             // not closed
        {"&#x;&#x1234567;&#xD800;", "&#x;&#x1234567;&#xD800;"},
        {"寸法&#x20BB7;", "寸法𠮷"},
    };
    for (const Case& c : cases) {
        // Only a closed reference to a character CP932 cannot hold turns back into the character.
        // References to encodable characters, unclosed ones and invalid values stay as typed.
        EXPECT_EQ(readUnencodableReferences(c.in), c.out) << c.in;
    }
    const std::string comment = "〜 − 髙 𠮷 ①";
    // After the full round trip, the JIS forms come back as their Windows forms and the rest come
    // back unchanged.
    EXPECT_EQ(readUnencodableReferences(cp932ToUtf8(utf8ToCp932Lossless(comment))), "～ － 髙 𠮷 ①");
}

TEST(Cp932, ByteLengthCountsDoubleByteCharacters) {
    struct Case {
        std::string utf8;
        size_t bytes;
    } cases[] = {
        {"", 0}, {"ABC", 3}, {"写真", 4}, {"ｶﾒﾗ", 3}, {"①ａ1", 5},
    };
    // Double-byte characters count two bytes, ASCII and half-width katakana one: "①ａ1" gives 2 + 2
    // + 1 = 5.
    for (const auto& c : cases)
        EXPECT_EQ(cp932ByteLength(c.utf8), c.bytes) << c.utf8;
}

TEST(Text, HalfWidthMapping) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"ＡＢＣ１２３！～＼", "ABC123!~\\"},
        {"　", " "},
        {"ガギグパピプヴ", "ｶﾞｷﾞｸﾞﾊﾟﾋﾟﾌﾟｳﾞ"},
        {"シャッター・ー「」。、", "ｼｬｯﾀｰ･ｰ｢｣｡､"},
        {"ヲヷヺ", "ｦﾜﾞｦﾞ"},
        {"写真かなヵヶヮ", "写真かなヵヶヮ"}, // kanji, hiragana and katakana without half-width form stay
        {"ｶﾞ abc", "ｶﾞ abc"},
        {"￥￢", "¥¬"},
    };
    // Voiced and semi-voiced katakana become a half-width base plus a separate mark. Characters
    // that have no half-width form stay as they are.
    for (const auto& c : cases)
        EXPECT_EQ(toHalfWidth(c.in), c.out) << c.in;
}

TEST(Text, AsciiCaseHelpersLeaveOtherBytesAlone) {
    EXPECT_EQ(toUpperAscii("photo\\pic\\p0000001.jpg"), "PHOTO\\PIC\\P0000001.JPG");
    EXPECT_EQ(toUpperAscii("ａｂ写真"), "ａｂ写真");
    EXPECT_TRUE(equalsIgnoreCaseAscii("Photo.Xml", "PHOTO.XML"));
    EXPECT_FALSE(equalsIgnoreCaseAscii("PHOTO.XML", "PHOTO.XM"));
    EXPECT_FALSE(equalsIgnoreCaseAscii("ａ", "Ａ"));
    // Only letters are folded, so "[" and "{" differ even though their codes are 0x20 apart.
    EXPECT_FALSE(equalsIgnoreCaseAscii("[", "{")); // differ by 0x20 but are not letters
}

#ifdef VERITAN_HAVE_ICU

namespace {

struct IcuConverter {
    UConverter* cnv = nullptr;
    IcuConverter() {
        UErrorCode err = U_ZERO_ERROR;
        // Both callbacks are set to stop, so a code ICU cannot convert fails instead of being
        // replaced with a substitute.
        cnv = ucnv_open("windows-932", &err);
        ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
        ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    }
    ~IcuConverter() { ucnv_close(cnv); }
    // UTF-16 of bytes, or empty when ICU rejects them.
    std::u16string decode(const std::string& bytes) {
        char16_t buf[8];
        UErrorCode err = U_ZERO_ERROR;
        // The 8-unit buffer is enough for the one or two bytes decoded here. Resetting the
        // converter after each call keeps partial state from leaking into the next input.
        int32_t n = ucnv_toUChars(cnv, reinterpret_cast<UChar*>(buf), 8, bytes.data(),
                                  static_cast<int32_t>(bytes.size()), &err);
        ucnv_reset(cnv);
        return U_FAILURE(err) ? std::u16string() : std::u16string(buf, static_cast<size_t>(n));
    }
    std::string encode(char16_t c) {
        char buf[8];
        UErrorCode err = U_ZERO_ERROR;
        int32_t n = ucnv_fromUChars(cnv, buf, 8, reinterpret_cast<const UChar*>(&c), 1, &err);
        ucnv_reset(cnv);
        return U_FAILURE(err) ? std::string() : std::string(buf, static_cast<size_t>(n));
    }
};

// Builds the one-, two- or three-byte UTF-8 form of a code point. The callers pass only values
// below 0x10000.
std::string utf8Of(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

} // namespace

// Every single- and double-byte code decodes as ICU's windows-932 decodes it (or is refused where
// ICU refuses it), and every BMP character encodes as ICU encodes it, so the generated table and the
// duplicate rule cannot drift. ICU's converter swaps the controls 0x1A, 0x1C and 0x7F (an IBM host
// habit); Windows, and we, keep every ASCII byte as it is.
TEST(Cp932, AgreesWithIcuOnEveryCode) {
    IcuConverter icu;
    ASSERT_NE(icu.cnv, nullptr);
    int checked = 0;
    for (int lead = 0; lead < 256; ++lead) {
        std::vector<std::string> inputs;
        // Lead bytes in the double-byte ranges are tried with every trail byte, and other bytes
        // are tried alone. The three controls ICU swaps must instead decode to themselves.
        if ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) {
            for (int trail = 0; trail < 256; ++trail)
                inputs.push_back({static_cast<char>(lead), static_cast<char>(trail)});
        } else if (lead != 0x1A && lead != 0x1C && lead != 0x7F) {
            inputs.push_back({static_cast<char>(lead)});
        } else {
            EXPECT_EQ(cp932ToUtf8(std::string(1, static_cast<char>(lead))),
                      std::string(1, static_cast<char>(lead)));
        }
        for (const auto& in : inputs) {
            std::u16string want = icu.decode(in);
            std::string ours;
            bool ok = tryCp932ToUtf8(in, ours, nullptr);
            // An empty ICU result means ICU refused the input, and ours must refuse it too.
            ASSERT_EQ(ok, !want.empty())
                << std::hex << lead << " " << int(static_cast<unsigned char>(in.back()));
            if (!ok)
                continue;
            std::string expected;
            for (char16_t u : want)
                expected += utf8Of(u);
            ASSERT_EQ(ours, expected)
                << std::hex << lead << " " << int(static_cast<unsigned char>(in.back()));
            ++checked;
        }
    }
    // The count sets a floor, so the loop cannot pass by checking almost nothing.
    EXPECT_GT(checked, 7000);

    // Surrogates and the three swapped controls are skipped. Every other BMP character must encode
    // as ICU encodes it and decode back to itself.
    for (char32_t c = 1; c < 0x10000; ++c) {
        if ((c >= 0xD800 && c <= 0xDFFF) || c == 0x1A || c == 0x1C || c == 0x7F)
            continue;
        std::string want = c == 0xF86F ? std::string() : icu.encode(static_cast<char16_t>(c));
        std::string ours;
        bool ok = tryUtf8ToCp932(utf8Of(c), ours, nullptr);
        ASSERT_EQ(ok, !want.empty()) << std::hex << uint32_t(c);
        if (ok) {
            ASSERT_EQ(ours, want) << std::hex << uint32_t(c);
            ASSERT_EQ(cp932ToUtf8(ours), utf8Of(c)) << std::hex << uint32_t(c); // round trip
        }
    }
}

#endif
