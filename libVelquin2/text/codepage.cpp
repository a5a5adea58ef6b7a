// Code-page converters over the generated tables of codepage_tables.cpp.
#include "codepage.h"

namespace
{

inline const unsigned char* Bytes(const char* p)
{
    return reinterpret_cast<const unsigned char*>(p);
}

inline bool InRange(unsigned int b, unsigned int first, unsigned int last)
{
    return b >= first && b <= last;
}

// The key of the character at s: two bytes when twoBytes says so, else one.
inline unsigned int Decode(const codepage::DoubleByteTable& table, const unsigned char* s,
                           bool twoBytes, int* length)
{
    if (twoBytes) {
        *length = 2;
        return codepage::LookupDoubleByte(table, s[0] * 256u + s[1]);
    }
    *length = 1;
    return codepage::LookupDoubleByte(table, s[0]);
}

#ifndef VQ_FLASHPANE
unsigned int LookupSingleByte(const codepage::BytePair* pairs, unsigned int byte)
{
    int low = 0;
    int high = 255;
    while (low <= high) {
        int mid = (low + high) / 2;
        if (pairs[mid].byte == byte)
            return pairs[mid].code;
        if (pairs[mid].byte < byte)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return 0;
}
#endif

} // namespace

namespace codepage
{

unsigned int LookupDoubleByte(const DoubleByteTable& table, unsigned int key)
{
    const unsigned int lead = key >> 8;
    const unsigned int trail = key & 0xFF;
    int low = 0;
    int high = table.leadCount - 1;
    while (low <= high) {
        int mid = (low + high) / 2;
        if (table.leads[mid] < lead) {
            low = mid + 1;
        } else if (table.leads[mid] > lead) {
            high = mid - 1;
        } else {
            int first = table.rowStarts[mid];
            int last = table.rowStarts[mid + 1] - 1;
            while (first <= last) {
                int at = (first + last) / 2;
                if (table.trails[at] == trail)
                    return table.values[at];
                if (table.trails[at] < trail)
                    first = at + 1;
                else
                    last = at - 1;
            }
            return 0;
        }
    }
    return 0;
}

} // namespace codepage

unsigned int big52unicode(char* p, int* length)
{
    const unsigned char* s = Bytes(p);
    bool two =
        InRange(s[0], 0x81, 0xFE) && (InRange(s[1], 0x40, 0x7E) || InRange(s[1], 0xA1, 0xFE));
    return Decode(codepage::big5, s, two, length);
}

unsigned int gbk2unicode(char* p, int* length)
{
    const unsigned char* s = Bytes(p);
    if (s[0] == 0) {
        *length = 1;
        return 0;
    }
    return Decode(codepage::gbk, s, InRange(s[0], 0x81, 0xFE) && s[1] != 0, length);
}

unsigned int korean2unicode(char* p, int* length)
{
    const unsigned char* s = Bytes(p);
    if (s[0] == 0) {
        *length = 1;
        return 0;
    }
    // The code page 949 extension outside A1..FE is in the table but never
    // looked up: such a lead decodes as a single byte.
    return Decode(codepage::korean, s, InRange(s[0], 0xA1, 0xFE) && InRange(s[1], 0xA1, 0xFE),
                  length);
}

#ifndef VQ_FLASHPANE
unsigned int sjis2unicode(char* p, int* length)
{
    const unsigned char* s = Bytes(p);
    if (s[0] == 0) {
        *length = 1;
        return 0;
    }
    bool two = (InRange(s[0], 0x81, 0x9F) || InRange(s[0], 0xE0, 0xFC)) &&
               (InRange(s[1], 0x40, 0x7E) || InRange(s[1], 0x80, 0xFC));
    return Decode(codepage::sjis, s, two, length);
}

unsigned int arabic2unicode(char* p, int* length)
{
    *length = 1;
    return LookupSingleByte(codepage::arabic, Bytes(p)[0]);
}

unsigned int thai2unicode(char* p, int* length)
{
    *length = 1;
    return LookupSingleByte(codepage::thai, Bytes(p)[0]);
}

const int arabic_joining_classes[224] = {
    4, 4, 0, 0, 0, 0, 2, 0, 2, 0, 2, 2, 2, 2, 2, 0, // U+0620
    0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 4, 4, 4, 4, 4, // U+0630
    3, 2, 2, 2, 2, 2, 2, 2, 0, 0, 2, 5, 5, 5, 5, 5, // U+0640
    5, 5, 5, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, // U+0650
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, // U+0660
    5, 4, 0, 0, 4, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, // U+0670
    2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, // U+0680
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, // U+0690
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, // U+06A0
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, // U+06B0
    0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, // U+06C0
    2, 2, 0, 0, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, // U+06D0
    5, 5, 5, 5, 5, 4, 4, 5, 5, 4, 5, 5, 5, 5, 4, 4, // U+06E0
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 2, 2, 2, 4, 4, 4, // U+06F0
};

int getArabicJoiningClass(unsigned long code)
{
    if (code >= 0x0620 && code <= 0x06FF)
        return arabic_joining_classes[code - 0x0620];
    if (code == 0x200C)
        return ARABIC_JOIN_CAUSING;
    return ARABIC_JOIN_NONE;
}
#endif
