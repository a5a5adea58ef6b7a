// Code-page converters over the generated tables of codepage_tables.cpp (the
// rules inline in codepage.h) and the binary searches kept as their reference.
#include "codepage.h"

namespace
{

inline const unsigned char* Bytes(const char* p)
{
    return reinterpret_cast<const unsigned char*>(p);
}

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

#ifndef VQ_FLASHPANE
unsigned int LookupSingleByte(const BytePair* pairs, unsigned int byte)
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

} // namespace codepage

unsigned int big52unicode(char* p, int* length)
{
    return codepage::DecodeBig5(Bytes(p), length);
}

unsigned int gbk2unicode(char* p, int* length)
{
    return codepage::DecodeGbk(Bytes(p), length);
}

unsigned int korean2unicode(char* p, int* length)
{
    return codepage::DecodeKorean(Bytes(p), length);
}

#ifndef VQ_FLASHPANE
unsigned int sjis2unicode(char* p, int* length)
{
    return codepage::DecodeSjis(Bytes(p), length);
}

// One pair per byte, in byte order (the generator checks it).
unsigned int arabic2unicode(char* p, int* length)
{
    *length = 1;
    return codepage::arabic[Bytes(p)[0]].code;
}

unsigned int thai2unicode(char* p, int* length)
{
    *length = 1;
    return codepage::thai[Bytes(p)[0]].code;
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
