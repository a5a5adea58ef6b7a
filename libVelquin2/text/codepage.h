// Code-page converters: one character at a text position decoded into a
// Unicode code. Tables and converters are read-only data and pure functions.
//
// flashpane's reduced build (VQ_FLASHPANE) carries Big5, GBK and Korean only,
// from the same source and the same tables.
#pragma once

#include <stdint.h>

// Each converter reads the bytes at p (as unsigned bytes), stores the number
// of bytes it used (1 or 2) in *length and returns the code (0 = none).
unsigned int big52unicode(char* p, int* length);
unsigned int gbk2unicode(char* p, int* length);
unsigned int korean2unicode(char* p, int* length);
#ifndef VQ_FLASHPANE
unsigned int sjis2unicode(char* p, int* length);
unsigned int arabic2unicode(char* p, int* length);
unsigned int thai2unicode(char* p, int* length);
#endif

namespace codepage
{

// Two-level table of a double-byte code page. Lead 0 is the row of the
// single-byte characters; rowStarts has leadCount + 1 elements, the last
// being the number of entries.
struct DoubleByteTable {
    const uint8_t* leads; // ascending
    int leadCount;
    const uint16_t* rowStarts;
    const uint8_t* trails;  // ascending within each lead's row
    const uint16_t* values; // Unicode code, 0 = no character
};

// Direct index of a double-byte table, derived from its four arrays at
// generation time: for each lead byte the dense run of values from its first
// trail byte over the span its row covers (span 0: no such lead). The
// converters look up through it; LookupDoubleByte, the binary search over the
// four arrays, is the reference it is tested against for every key.
struct DirectIndex {
    uint8_t firstTrail[256];
    uint16_t trailSpan[256];
    uint32_t rowBase[256];
    const uint16_t* values;
};

inline unsigned int LookupDirect(const DirectIndex& index, unsigned int lead, unsigned int trail)
{
    // A trail below the first wraps around to a large offset.
    const unsigned int at = trail - index.firstTrail[lead];
    return at < index.trailSpan[lead] ? index.values[index.rowBase[lead] + at] : 0;
}

// One byte of a single-byte code page and its code.
struct BytePair {
    uint16_t byte;
    uint16_t code;
};
static_assert(sizeof(BytePair) == 4, "a pair is two 16-bit values");

extern const DoubleByteTable big5;
extern const DoubleByteTable gbk;
extern const DoubleByteTable korean;
extern const DirectIndex big5_direct;
extern const DirectIndex gbk_direct;
extern const DirectIndex korean_direct;
#ifndef VQ_FLASHPANE
extern const DoubleByteTable sjis;
extern const DirectIndex sjis_direct;
// Sorted by byte, one pair per byte value: pair b is byte b's.
extern const BytePair arabic[256];
extern const BytePair thai[256];
#endif

// Code of key (b0 * 256 + b1, or b0 for a single byte) in table, 0 when the
// table has no entry for it: the binary search over the four arrays.
unsigned int LookupDoubleByte(const DoubleByteTable& table, unsigned int key);
#ifndef VQ_FLASHPANE
// Code of byte in 256 sorted pairs by binary search, 0 when not found.
unsigned int LookupSingleByte(const BytePair* pairs, unsigned int byte);
#endif

// The converters' rules, inline for the renderer's conversion loop: s holds
// at least the bytes up to the text's terminator. ASCII bytes (every table
// maps 0x00 to 0x7F to themselves) decode without a table.
inline bool InRange(unsigned int b, unsigned int first, unsigned int last)
{
    return b - first <= last - first;
}

inline unsigned int DecodeBig5(const unsigned char* s, int* length)
{
    *length = 1;
    if (s[0] < 0x80)
        return s[0];
    if (InRange(s[0], 0x81, 0xFE) && (InRange(s[1], 0x40, 0x7E) || InRange(s[1], 0xA1, 0xFE))) {
        *length = 2;
        return LookupDirect(big5_direct, s[0], s[1]);
    }
    return LookupDirect(big5_direct, 0, s[0]);
}

inline unsigned int DecodeGbk(const unsigned char* s, int* length)
{
    *length = 1;
    if (s[0] < 0x80)
        return s[0];
    if (InRange(s[0], 0x81, 0xFE) && s[1] != 0) {
        *length = 2;
        return LookupDirect(gbk_direct, s[0], s[1]);
    }
    return LookupDirect(gbk_direct, 0, s[0]);
}

// The code page 949 extension outside A1..FE is in the table but never
// looked up: such a lead decodes as a single byte.
inline unsigned int DecodeKorean(const unsigned char* s, int* length)
{
    *length = 1;
    if (s[0] < 0x80)
        return s[0];
    if (InRange(s[0], 0xA1, 0xFE) && InRange(s[1], 0xA1, 0xFE)) {
        *length = 2;
        return LookupDirect(korean_direct, s[0], s[1]);
    }
    return LookupDirect(korean_direct, 0, s[0]);
}

#ifndef VQ_FLASHPANE
inline unsigned int DecodeSjis(const unsigned char* s, int* length)
{
    *length = 1;
    if (s[0] < 0x80)
        return s[0];
    if ((InRange(s[0], 0x81, 0x9F) || InRange(s[0], 0xE0, 0xFC)) &&
        (InRange(s[1], 0x40, 0x7E) || InRange(s[1], 0x80, 0xFC))) {
        *length = 2;
        return LookupDirect(sjis_direct, s[0], s[1]);
    }
    return LookupDirect(sjis_direct, 0, s[0]);
}
#endif

} // namespace codepage

#ifndef VQ_FLASHPANE
// Arabic joining classes of U+0620 to U+06FF, used by the glyph engine's
// Arabic shaping.
enum {
    ARABIC_JOIN_RIGHT = 0,
    ARABIC_JOIN_LEFT = 1,
    ARABIC_JOIN_DUAL = 2,
    ARABIC_JOIN_CAUSING = 3,
    ARABIC_JOIN_NONE = 4,
    ARABIC_JOIN_TRANSPARENT = 5,
};
extern const int arabic_joining_classes[224];

// The joining class of any code: the table inside U+0620 to U+06FF,
// join-causing for U+200C (zero width non-joiner), non-joining otherwise.
int getArabicJoiningClass(unsigned long code);
#endif
