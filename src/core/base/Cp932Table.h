#pragma once
// The CP932 double-byte mapping (generated; see gen_cp932_table.py). Internal to Text.cpp and its
// tests; everything else converts through Text.h.

#include <cstdint>

namespace veritan::cp932 {

constexpr int kLeadCount = 60;   // 0x81-0x9F and 0xE0-0xFC
constexpr int kTrailCount = 189; // 0x40-0xFC

// Unicode of lead/trail; 0 for an unassigned code.
extern const uint16_t kDoubleByteToUnicode[kLeadCount][kTrailCount];

constexpr int leadIndex(unsigned char b) {
    return b >= 0x81 && b <= 0x9F ? b - 0x81 : (b >= 0xE0 && b <= 0xFC ? b - 0xE0 + 31 : -1);
}

} // namespace veritan::cp932
