// Code-page converters: one character at a text position decoded into a
// Unicode code. Tables and converters are read-only data and pure functions.
//
// flashpane's reduced build (VQ_FLASHPANE) carries Big5, GBK and Korean only,
// from the same source and the same tables.
#ifndef VELQUIN_TEXT_CODEPAGE_H
#define VELQUIN_TEXT_CODEPAGE_H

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

// One byte of a single-byte code page and its code.
struct BytePair {
    uint16_t byte;
    uint16_t code;
};
static_assert(sizeof(BytePair) == 4, "a pair is two 16-bit values");

extern const DoubleByteTable big5;
extern const DoubleByteTable gbk;
extern const DoubleByteTable korean;
#ifndef VQ_FLASHPANE
extern const DoubleByteTable sjis;
extern const BytePair arabic[256];
extern const BytePair thai[256];
#endif

// Code of key (b0 * 256 + b1, or b0 for a single byte) in table, 0 when the
// table has no entry for it.
unsigned int LookupDoubleByte(const DoubleByteTable& table, unsigned int key);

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

#endif // VELQUIN_TEXT_CODEPAGE_H
