// Code-page converters against glibc's iconv converters, the reference the
// tables are generated from: every byte pair through each converter and
// every key through each table, the spot values, and the table shapes.
// Built twice: for the library and for flashpane's reduced form.
#include <gtest/gtest.h>
#include <iconv.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "codepage.h"

namespace
{

typedef unsigned int (*Converter)(char* p, int* length);

bool IsPrivateUse(uint32_t code)
{
    return code >= 0xE000 && code <= 0xF8FF;
}

// glibc's decoding of a few bytes, one descriptor per code page.
class Glibc
{
public:
    explicit Glibc(const char* charset) : cd_(iconv_open("UCS-4LE", charset)) {}
    ~Glibc()
    {
        if (ok())
            iconv_close(cd_);
    }
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // The code points of bytes when they decode whole, else nothing.
    std::vector<uint32_t> Decode(const std::vector<uint8_t>& bytes)
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::vector<char> in(bytes.begin(), bytes.end());
        unsigned char out[64];
        char* ip = in.data();
        size_t il = in.size();
        char* op = reinterpret_cast<char*>(out);
        size_t ol = sizeof out;
        if (iconv(cd_, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0)
            return {};
        std::vector<uint32_t> codes;
        for (size_t i = 0; i + 4 <= sizeof out - ol; i += 4)
            codes.push_back(out[i] | out[i + 1] << 8 | out[i + 2] << 16 |
                            static_cast<uint32_t>(out[i + 3]) << 24);
        return codes;
    }

    // One character outside the private use area, else 0.
    uint32_t Character(const std::vector<uint8_t>& bytes)
    {
        std::vector<uint32_t> codes = Decode(bytes);
        return codes.size() == 1 && !IsPrivateUse(codes[0]) ? codes[0] : 0;
    }

private:
    iconv_t cd_;
};

struct DoubleBytePage {
    const char* name;
    const char* glibc;
    Converter convert;
    const codepage::DoubleByteTable* table;
    const codepage::DirectIndex* direct;     // derived from table
    int leads, firstLead, lastLead, entries; // as the system's table states them
    bool zeroShortcut;                       // a zero first byte gives 0 without the table
    bool (*twoBytes)(unsigned b0, unsigned b1);
    uint32_t (*singleRule)(unsigned b, uint32_t glibc); // the single-byte row's rules
};

bool In(unsigned b, unsigned first, unsigned last)
{
    return b >= first && b <= last;
}

const DoubleBytePage kPages[] = {
    {"Big5", "CP950", big52unicode, &codepage::big5, &codepage::big5_direct, 88, 0x00, 0xF9, 13759,
     false,
     [](unsigned b0, unsigned b1) {
         return In(b0, 0x81, 0xFE) && (In(b1, 0x40, 0x7E) || In(b1, 0xA1, 0xFE));
     },
     [](unsigned b, uint32_t g) { return b < 0x80 ? b : g; }},
    {"GBK", "CP936", gbk2unicode, &codepage::gbk, &codepage::gbk_direct, 127, 0x00, 0xFE, 22047,
     true, [](unsigned b0, unsigned b1) { return In(b0, 0x81, 0xFE) && b1 != 0; },
     [](unsigned b, uint32_t g) { return b < 0x80    ? b
                                         : b == 0x80 ? 0x20ACu
                                                     : g; }},
    {"Korean", "CP949", korean2unicode, &codepage::korean, &codepage::korean_direct, 125, 0x00,
     0xFD, 17304, true,
     [](unsigned b0, unsigned b1) { return In(b0, 0xA1, 0xFE) && In(b1, 0xA1, 0xFE); },
     [](unsigned b, uint32_t) {
         bool none = b == 0x8B || b == 0x97 || b == 0x98 || b == 0x9B || b == 0x9E || b == 0xA0;
         return none ? 0u : b;
     }},
#ifndef VQ_FLASHPANE
    {"Shift-JIS", "CP932", sjis2unicode, &codepage::sjis, &codepage::sjis_direct, 46, 0x00, 0xFC,
     7980, true,
     [](unsigned b0, unsigned b1) {
         return (In(b0, 0x81, 0x9F) || In(b0, 0xE0, 0xFC)) &&
                (In(b1, 0x40, 0x7E) || In(b1, 0x80, 0xFC));
     },
     [](unsigned b, uint32_t g) {
         return b < 0x80 ? b : (b == 0x80 || b == 0xA0 || b >= 0xFD) ? 0u : g;
     }},
#endif
};

class DoubleByte : public testing::TestWithParam<DoubleBytePage>
{
protected:
    // What the table must hold for key (one byte below 0x100, else two).
    uint32_t Expected(Glibc& glibc, unsigned key)
    {
        const DoubleBytePage& page = GetParam();
        if (key < 0x100)
            return page.singleRule(key, glibc.Character({static_cast<uint8_t>(key)}));
        const uint8_t b0 = key >> 8, b1 = key & 0xFF;
        if (!glibc.Decode({b0}).empty())
            return 0; // a character by itself is never a lead
        return glibc.Character({b0, b1});
    }
};

TEST_P(DoubleByte, TableShapeAndCounts)
{
    const DoubleBytePage& page = GetParam();
    const codepage::DoubleByteTable& t = *page.table;
    ASSERT_EQ(page.leads, t.leadCount);
    EXPECT_EQ(page.firstLead, t.leads[0]);
    EXPECT_EQ(page.lastLead, t.leads[t.leadCount - 1]);
    EXPECT_EQ(page.entries, t.rowStarts[t.leadCount]);
    EXPECT_EQ(0, t.rowStarts[0]);
    // Lead 0 holds all 256 single bytes.
    EXPECT_EQ(256, t.rowStarts[1]);
    for (int k = 1; k < t.leadCount; ++k) {
        EXPECT_LT(t.leads[k - 1], t.leads[k]) << "lead " << k;
        EXPECT_LT(t.rowStarts[k], t.rowStarts[k + 1]) << "empty row " << k;
        for (int e = t.rowStarts[k] + 1; e < t.rowStarts[k + 1]; ++e)
            ASSERT_LT(t.trails[e - 1], t.trails[e]) << "lead " << k << " entry " << e;
    }
}

TEST_P(DoubleByte, EveryKeyOfTheTableMatchesGlibc)
{
    Glibc glibc(GetParam().glibc);
    ASSERT_TRUE(glibc.ok());
    int mismatches = 0;
    for (unsigned key = 0; key <= 0xFFFF && mismatches < 10; ++key) {
        const uint32_t want = Expected(glibc, key);
        const unsigned got = codepage::LookupDoubleByte(*GetParam().table, key);
        if (got != want) {
            ++mismatches;
            ADD_FAILURE() << std::hex << "key 0x" << key << ": 0x" << got << ", glibc 0x" << want;
        }
    }
}

TEST_P(DoubleByte, EveryBytePairThroughTheConverterMatchesGlibc)
{
    const DoubleBytePage& page = GetParam();
    Glibc glibc(page.glibc);
    ASSERT_TRUE(glibc.ok());
    int mismatches = 0;
    // Odd start: the converter reads bytes, not aligned units.
    char text[5] = {};
    for (unsigned b0 = 0; b0 < 256 && mismatches < 10; ++b0) {
        for (unsigned b1 = 0; b1 < 256 && mismatches < 10; ++b1) {
            text[1] = static_cast<char>(b0);
            text[2] = static_cast<char>(b1);
            int wantLength;
            uint32_t want;
            if (page.zeroShortcut && b0 == 0) {
                wantLength = 1;
                want = 0;
            } else if (page.twoBytes(b0, b1)) {
                wantLength = 2;
                want = Expected(glibc, b0 * 256 + b1);
            } else {
                wantLength = 1;
                want = Expected(glibc, b0);
            }
            int length = -1;
            const unsigned got = page.convert(text + 1, &length);
            if (got != want || length != wantLength) {
                ++mismatches;
                ADD_FAILURE() << std::hex << page.name << " " << b0 << " " << b1 << ": 0x" << got
                              << "/" << length << ", expected 0x" << want << "/" << wantLength;
            }
        }
    }
}

// The converters look up through the direct index; the binary search over
// the four arrays is the reference, compared for every key.
TEST_P(DoubleByte, DirectIndexAgreesWithTheBinarySearchForEveryKey)
{
    const DoubleBytePage& page = GetParam();
    int mismatches = 0;
    for (unsigned key = 0; key <= 0xFFFF && mismatches < 10; ++key) {
        const unsigned want = codepage::LookupDoubleByte(*page.table, key);
        const unsigned got = codepage::LookupDirect(*page.direct, key >> 8, key & 0xFF);
        if (got != want) {
            ++mismatches;
            ADD_FAILURE() << std::hex << page.name << " key 0x" << key << ": direct 0x" << got
                          << ", binary search 0x" << want;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CodePages, DoubleByte, testing::ValuesIn(kPages),
                         [](const testing::TestParamInfo<DoubleBytePage>& info) {
                             std::string n = info.param.name;
                             return n == "Shift-JIS" ? std::string("ShiftJIS") : n;
                         });

struct Spot {
    std::vector<uint8_t> bytes;
    unsigned code;
    int length;
};

void CheckSpots(Converter convert, const std::vector<Spot>& spots)
{
    for (const Spot& s : spots) {
        std::vector<char> text(s.bytes.begin(), s.bytes.end());
        text.push_back(0);
        int length = -1;
        EXPECT_EQ(s.code, convert(text.data(), &length))
            << std::hex << "first byte 0x" << int(s.bytes[0]);
        EXPECT_EQ(s.length, length) << std::hex << "first byte 0x" << int(s.bytes[0]);
    }
}

TEST(CodePageSpots, Big5)
{
    CheckSpots(big52unicode, {
                                 {{0xA4, 0x40}, 0x4E00, 2},
                                 {{0xA1, 0x40}, 0x3000, 2},
                                 {{0xA3, 0xC0}, 0, 2}, // valid lead, unmapped trail
                                 {{0xC6, 0xA1}, 0, 2}, // private use in glibc: dropped
                                 {{0x80}, 0x80, 1},    // glibc's single byte 0x80
                                 {{0x81, 0x30}, 0, 1}, // trail outside the ranges: one byte
                                 {{0x41, 0x42}, 0x41, 1},
                             });
}

TEST(CodePageSpots, Gbk)
{
    CheckSpots(gbk2unicode, {
                                {{0xB0, 0xA1}, 0x554A, 2},
                                {{0xD6, 0xD0}, 0x4E2D, 2},
                                {{0x81, 0x40}, 0x4E02, 2},
                                {{0x80}, 0x20AC, 1},
                                {{0xA1, 0x01}, 0, 2}, // any non-zero trail takes two bytes
                                {{0xA1}, 0, 1},       // lead before the terminator
                                {{0x00}, 0, 1},
                            });
}

TEST(CodePageSpots, Korean)
{
    CheckSpots(korean2unicode, {
                                   {{0xB0, 0xA1}, 0xAC00, 2},
                                   {{0xC7, 0xD1}, 0xD55C, 2},
                                   {{0x81, 0x41}, 0x81, 1}, // extension pair: never looked up
                                   {{0xA2, 0xE8}, 0, 2},
                                   {{0x8B}, 0, 1},
                                   {{0xA0, 0xA1}, 0, 1},
                                   {{0xFF}, 0xFF, 1},
                                   {{0x00}, 0, 1},
                               });
}

#ifndef VQ_FLASHPANE
TEST(CodePageSpots, ShiftJis)
{
    CheckSpots(sjis2unicode, {
                                 {{0x82, 0xA0}, 0x3042, 2},
                                 {{0x88, 0xEA}, 0x4E00, 2},
                                 {{0xB1}, 0xFF71, 1},
                                 {{0x5C}, 0x5C, 1},
                                 {{0x81, 0xAD}, 0, 2},
                                 {{0xF0, 0x40}, 0, 2}, // user-defined area: private use, dropped
                                 {{0x80}, 0, 1},
                                 {{0xA0}, 0, 1},
                                 {{0xFD}, 0, 1},
                                 {{0x00}, 0, 1},
                             });
}

TEST(CodePageSpots, ArabicAndThai)
{
    CheckSpots(arabic2unicode,
               {{{0xC7}, 0x0627, 1}, {{0xA1}, 0x060C, 1}, {{0xFE}, 0x200F, 1}, {{0x41}, 0x41, 1}});
    CheckSpots(thai2unicode,
               {{{0xA1}, 0x0E01, 1}, {{0xFE}, 0, 1}, {{0x80}, 0x20AC, 1}, {{0x41}, 0x41, 1}});
}

struct SingleBytePage {
    const char* glibc;
    Converter convert;
    const codepage::BytePair* pairs;
};

TEST(SingleByte, EveryByteMatchesGlibcAndPairsAreSorted)
{
    const SingleBytePage pages[] = {{"CP1256", arabic2unicode, codepage::arabic},
                                    {"CP874", thai2unicode, codepage::thai}};
    for (const SingleBytePage& page : pages) {
        Glibc glibc(page.glibc);
        ASSERT_TRUE(glibc.ok());
        for (unsigned b = 0; b < 256; ++b) {
            EXPECT_EQ(b, page.pairs[b].byte) << page.glibc;
            char text[2] = {static_cast<char>(b), 0};
            int length = -1;
            const unsigned got = page.convert(text, &length);
            EXPECT_EQ(glibc.Character({static_cast<uint8_t>(b)}), got)
                << page.glibc << std::hex << " byte 0x" << b;
            // The converter indexes the pairs; the binary search is the reference.
            EXPECT_EQ(codepage::LookupSingleByte(page.pairs, b), got) << page.glibc << " " << b;
            EXPECT_EQ(1, length);
        }
    }
}

TEST(ArabicJoining, ClassesOfTheTableAndOutside)
{
    struct Case {
        unsigned long code;
        int cls;
    } cases[] = {
        {0x0620, 4}, {0x0622, 0}, {0x0626, 2}, {0x0627, 0}, {0x0628, 2}, {0x0640, 3}, {0x064B, 5},
        {0x0670, 5}, {0x0672, 0}, {0x0674, 4}, {0x06C1, 2}, {0x06D5, 4}, {0x06E5, 4}, {0x06FA, 2},
        {0x06FF, 4}, {0x061F, 4}, {0x0700, 4}, {0x200C, 3}, {0x200D, 4}, {0x41, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.cls, getArabicJoiningClass(c.code)) << std::hex << c.code;
    // U+0640 is the only join-causing code of the table.
    int causing = 0;
    for (int cls : arabic_joining_classes) {
        EXPECT_GE(cls, 0);
        EXPECT_LE(cls, 5);
        causing += cls == ARABIC_JOIN_CAUSING;
    }
    EXPECT_EQ(1, causing);
}
#endif

} // namespace
