// The XDR variant: natural-size packing, big-endian values, skipped bytes
// left unwritten, position and failure rules, and the counted routines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "rpc_xdr.h"

namespace
{

const uint8_t U = 0xEE; // a byte the encoder must leave untouched

struct EncodeCase {
    const char* name;
    uint32_t size;                 // bytes of the stream
    std::function<bool(XDR*)> run; // the routines, in order
    bool ok;                       // their combined result
    std::vector<uint8_t> bytes;    // the buffer afterwards (prefix)
    uint32_t pos;                  // position afterwards
};

bool putUChar(XDR* x, uint8_t v)
{
    return xdr_u_char(x, &v);
}

std::vector<EncodeCase> encodeCases()
{
    return {
        {"byte then long: 1 byte, 3 skipped, 4 bytes",
         16,
         [](XDR* x) {
             int32_t l = 0x01020304;
             return putUChar(x, 0x12) && xdr_long(x, &l);
         },
         true,
         {0x12, U, U, U, 0x01, 0x02, 0x03, 0x04, U},
         8},
        {"short after a byte lands at 2",
         16,
         [](XDR* x) {
             int16_t s = -2;
             return putUChar(x, 0x12) && xdr_short(x, &s);
         },
         true,
         {0x12, U, 0xFF, 0xFE, U},
         4},
        {"u_short is big-endian",
         16,
         [](XDR* x) {
             uint16_t s = 0xABCD;
             return xdr_u_short(x, &s);
         },
         true,
         {0xAB, 0xCD, U},
         2},
        {"long needs 3 + 4 with 5 left: fails, position kept",
         6,
         [](XDR* x) {
             int32_t l = 1;
             return putUChar(x, 9) && xdr_long(x, &l);
         },
         false,
         {9, U, U, U, U, U},
         1},
        {"short needs 1 + 2 with 2 left: fails",
         3,
         [](XDR* x) {
             int16_t s = 1;
             return putUChar(x, 9) && xdr_short(x, &s);
         },
         false,
         {9, U, U},
         1},
        {"char at the very end fits",
         1,
         [](XDR* x) {
             char c = 'z';
             return xdr_char(x, &c);
         },
         true,
         {'z'},
         1},
        {"bool 7 sends the byte 1",
         4,
         [](XDR* x) {
             bool_t b = 7;
             return xdr_bool(x, &b);
         },
         true,
         {1, U},
         1},
        {"bool 0 sends the byte 0",
         4,
         [](XDR* x) {
             bool_t b = 0;
             return xdr_bool(x, &b);
         },
         true,
         {0, U},
         1},
        {"opaque of 5 at offset 1 pads 3 zero bytes",
         16,
         [](XDR* x) {
             char d[5] = {1, 2, 3, 4, 5};
             return putUChar(x, 0x77) && xdr_opaque(x, d, 5);
         },
         true,
         {0x77, 1, 2, 3, 4, 5, 0, 0, 0, U},
         9},
        {"opaque of 0 writes nothing",
         4,
         [](XDR* x) { return xdr_opaque(x, nullptr, 0); },
         true,
         {U},
         0},
        {"opaque padding that does not fit fails after the data",
         6,
         [](XDR* x) {
             char d[5] = {1, 2, 3, 4, 5};
             return xdr_opaque(x, d, 5);
         },
         false,
         {1, 2, 3, 4, 5, U},
         5},
        {"int16_t of -2 takes a whole word, short only two bytes",
         16,
         [](XDR* x) {
             int16_t s = -2;
             return putUChar(x, 1) && xdr_int16_t(x, &s) && xdr_short(x, &s);
         },
         true,
         {1, U, U, U, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFE, U},
         10},
        {"uint16_t and uint8_t are zero-extended words",
         16,
         [](XDR* x) {
             uint16_t a = 0x8001;
             uint8_t b = 0x80;
             return xdr_uint16_t(x, &a) && xdr_uint8_t(x, &b);
         },
         true,
         {0, 0, 0x80, 0x01, 0, 0, 0, 0x80},
         8},
        {"int8_t of -1 is sign-extended",
         8,
         [](XDR* x) {
             int8_t a = -1;
             return xdr_int8_t(x, &a);
         },
         true,
         {0xFF, 0xFF, 0xFF, 0xFF, U},
         4},
        {"hyper 2^32 + 2, high word first",
         16,
         [](XDR* x) {
             int64_t h = (int64_t(1) << 32) + 2;
             return xdr_hyper(x, &h);
         },
         true,
         {0, 0, 0, 1, 0, 0, 0, 2, U},
         8},
        {"u_hyper after a byte aligns both words",
         16,
         [](XDR* x) {
             uint64_t h = 0x0102030405060708ull;
             return putUChar(x, 0) && xdr_u_hyper(x, &h);
         },
         true,
         {0, U, U, U, 1, 2, 3, 4, 5, 6, 7, 8},
         12},
        {"int64_t whose second word does not fit: first word stays",
         6,
         [](XDR* x) {
             int64_t h = -1;
             return xdr_int64_t(x, &h);
         },
         false,
         {0xFF, 0xFF, 0xFF, 0xFF, U, U},
         4},
        {"u_long, u_int, enum, int32_t, uint32_t as 4 bytes",
         20,
         [](XDR* x) {
             uint32_t a = 0xFFFFFFFE, b = 7;
             enum_t e = -1;
             int32_t c = 0x10203040;
             uint32_t d = 0x80000000u;
             return xdr_u_long(x, &a) && xdr_u_int(x, &b) && xdr_enum(x, &e) &&
                    xdr_int32_t(x, &c) && xdr_uint32_t(x, &d);
         },
         true,
         {0xFF, 0xFF, 0xFF, 0xFE, 0,    0,    0,    7, 0xFF, 0xFF,
          0xFF, 0xFF, 0x10, 0x20, 0x30, 0x40, 0x80, 0, 0,    0},
         20},
        {"string: length word, characters, zero filler",
         16,
         [](XDR* x) {
             char s[] = "abc";
             char* p = s;
             return xdr_string(x, &p, 10);
         },
         true,
         {0, 0, 0, 3, 'a', 'b', 'c', 0, U},
         8},
        {"string above its maximum fails after the length",
         16,
         [](XDR* x) {
             char s[] = "abcdef";
             char* p = s;
             return xdr_string(x, &p, 5);
         },
         false,
         {0, 0, 0, 6, U},
         4},
        {"a null string cannot be encoded",
         16,
         [](XDR* x) {
             char* p = nullptr;
             return xdr_wrapstring(x, &p);
         },
         false,
         {U},
         0},
        {"bytes: count word and padded bytes",
         16,
         [](XDR* x) {
             char d[2] = {1, 2};
             char* p = d;
             uint32_t n = 2;
             return xdr_bytes(x, &p, &n, 8);
         },
         true,
         {0, 0, 0, 2, 1, 2, 0, 0, U},
         8},
        {"array of three u_short",
         16,
         [](XDR* x) {
             uint16_t a[3] = {1, 2, 0x0304};
             char* p = reinterpret_cast<char*>(a);
             uint32_t n = 3;
             return xdr_array(x, &p, &n, 10, sizeof(uint16_t), xdrproc<xdr_u_short>);
         },
         true,
         {0, 0, 0, 3, 0, 1, 0, 2, 3, 4, U},
         10},
        {"array with a null pointer and a count cannot be encoded",
         16,
         [](XDR* x) {
             char* p = nullptr;
             uint32_t n = 2;
             return xdr_array(x, &p, &n, 10, 1, xdrproc<xdr_u_char>);
         },
         false,
         {0, 0, 0, 2, U},
         4},
        {"vector: elements only, no count",
         8,
         [](XDR* x) {
             uint8_t v[3] = {7, 8, 9};
             return xdr_vector(x, reinterpret_cast<char*>(v), 3, 1, xdrproc<xdr_u_char>);
         },
         true,
         {7, 8, 9, U},
         3},
        {"union: discriminant then the matching arm",
         16,
         [](XDR* x) {
             static const xdr_discrim arms[] = {
                 {1, xdrproc<xdr_long>}, {2, xdrproc<xdr_u_short>}, {0, nullptr}};
             enum_t d = 2;
             uint16_t v = 0x0A0B;
             return xdr_union(x, &d, reinterpret_cast<char*>(&v), arms, nullptr);
         },
         true,
         {0, 0, 0, 2, 0x0A, 0x0B, U},
         6},
        {"union without a match and without a default fails",
         16,
         [](XDR* x) {
             static const xdr_discrim arms[] = {{1, xdrproc<xdr_long>}, {0, nullptr}};
             enum_t d = 5;
             int32_t v = 0;
             return xdr_union(x, &d, reinterpret_cast<char*>(&v), arms, nullptr);
         },
         false,
         {0, 0, 0, 5, U},
         4},
    };
}

TEST(XdrVariant, EncodesByNaturalSizeAndLeavesSkippedBytes)
{
    for (const EncodeCase& c : encodeCases()) {
        SCOPED_TRACE(c.name);
        alignas(4) uint8_t buffer[32];
        std::memset(buffer, U, sizeof buffer);
        XDR x;
        xdrmem_create(&x, reinterpret_cast<char*>(buffer), c.size, XDR_ENCODE);
        EXPECT_EQ(c.ok, c.run(&x) != 0);
        EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + c.bytes.size()), c.bytes);
        EXPECT_EQ(c.pos, XDR_GETPOS(&x));
        EXPECT_EQ(c.size - c.pos, x.x_handy);
    }
}

// Decodes from wire bytes; the stream is exactly as long as the bytes.
struct Decoder {
    alignas(4) uint8_t buffer[64];
    XDR x;
    explicit Decoder(std::vector<uint8_t> bytes)
    {
        std::memcpy(buffer, bytes.data(), bytes.size());
        xdrmem_create(&x, reinterpret_cast<char*>(buffer), static_cast<uint32_t>(bytes.size()),
                      XDR_DECODE);
    }
};

TEST(XdrVariant, DecodesScalarsBackToHostOrder)
{
    Decoder d({0x12, U,    0xFF, 0xFE, 0xFF, 0xFE, U, U, 0x80, 0x00, 0x00, 0x01, 0x00, 0x01,
               0xFF, 0xFE, 5,    U,    U,    U,    0, 0, 0,    1,    0,    0,    0,    2});
    uint8_t c = 0;
    int16_t s = 0;
    uint16_t us = 0;
    int32_t l = 0;
    int16_t i16 = 0;
    bool_t b = 0;
    int64_t h = 0;
    ASSERT_TRUE(xdr_u_char(&d.x, &c));
    ASSERT_TRUE(xdr_short(&d.x, &s));
    ASSERT_TRUE(xdr_u_short(&d.x, &us));
    ASSERT_TRUE(xdr_long(&d.x, &l));
    ASSERT_TRUE(xdr_int16_t(&d.x, &i16));
    ASSERT_TRUE(xdr_bool(&d.x, &b));
    ASSERT_TRUE(xdr_hyper(&d.x, &h));
    EXPECT_EQ(0x12, c);
    EXPECT_EQ(-2, s); // sign-extended
    EXPECT_EQ(0xFFFE, us);
    EXPECT_EQ(int32_t(0x80000001u), l);
    EXPECT_EQ(-2, i16); // truncated from 0x0001FFFE
    EXPECT_EQ(1, b);    // any non-zero byte
    EXPECT_EQ((int64_t(1) << 32) + 2, h);
    EXPECT_EQ(0u, d.x.x_handy);
    EXPECT_FALSE(xdr_char(&d.x, reinterpret_cast<char*>(&c))); // end of the stream
}

TEST(XdrVariant, DecodingAllocatesCountedValuesAndFreeReleasesThem)
{
    Decoder d({0, 0, 0, 3, 'x', 'y', 'z', 0, 0, 0, 0, 2, 0, 7, 0, 9, 0, 0, 0, 1, 0x42, 0, 0, 0});
    char* str = nullptr;
    uint16_t* arr = nullptr;
    uint32_t n = 0;
    netobj obj = {0, nullptr};
    ASSERT_TRUE(xdr_wrapstring(&d.x, &str));
    ASSERT_NE(nullptr, str);
    EXPECT_STREQ("xyz", str); // a 4-byte block ending in NUL
    char* arrp = nullptr;
    ASSERT_TRUE(xdr_array(&d.x, &arrp, &n, 4, sizeof(uint16_t), xdrproc<xdr_u_short>));
    arr = reinterpret_cast<uint16_t*>(arrp);
    ASSERT_EQ(2u, n);
    EXPECT_EQ(7, arr[0]);
    EXPECT_EQ(9, arr[1]);
    ASSERT_TRUE(xdr_netobj(&d.x, &obj));
    ASSERT_EQ(1u, obj.n_len);
    EXPECT_EQ(0x42, obj.n_bytes[0]);

    EXPECT_TRUE(xdr_free(xdrproc<xdr_wrapstring>, &str));
    EXPECT_EQ(nullptr, str);
    XDR f{};
    f.x_op = XDR_FREE;
    EXPECT_TRUE(xdr_array(&f, &arrp, &n, 4, sizeof(uint16_t), xdrproc<xdr_u_short>));
    EXPECT_EQ(nullptr, arrp);
    EXPECT_TRUE(xdr_free(xdrproc<xdr_netobj>, &obj));
    EXPECT_EQ(nullptr, obj.n_bytes);
}

TEST(XdrVariant, DecodingRefusesCountsTheStreamCannotHold)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> wire;
        std::function<bool_t(XDR*, char**)> run;
    };
    const Case cases[] = {
        {"string longer than the rest",
         {0, 0, 0, 16, 'a', 'b', 0, 0},
         [](XDR* x, char** p) { return xdr_string(x, p, 100); }},
        {"string of length 0xFFFFFFFF",
         {0xFF, 0xFF, 0xFF, 0xFF},
         [](XDR* x, char** p) { return xdr_wrapstring(x, p); }},
        {"string above its maximum",
         {0, 0, 0, 3, 'a', 'b', 'c', 0},
         [](XDR* x, char** p) { return xdr_string(x, p, 2); }},
        {"array longer than the rest",
         {0x00, 0x10, 0x00, 0x00, 1, 2},
         [](XDR* x, char** p) {
             uint32_t n = 0;
             return xdr_array(x, p, &n, LASTUNSIGNED, 4, xdrproc<xdr_long>);
         }},
        {"array above its maximum",
         {0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2},
         [](XDR* x, char** p) {
             uint32_t n = 0;
             return xdr_array(x, p, &n, 1, 4, xdrproc<xdr_long>);
         }},
        {"array whose bytes overflow 32 bits",
         {0x40, 0, 0, 0},
         [](XDR* x, char** p) {
             uint32_t n = 0;
             return xdr_array(x, p, &n, LASTUNSIGNED, 8, xdrproc<xdr_hyper>);
         }},
        {"bytes longer than the rest",
         {0, 0, 1, 0, 1, 2, 3},
         [](XDR* x, char** p) {
             uint32_t n = 0;
             return xdr_bytes(x, p, &n, LASTUNSIGNED);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoder d(c.wire);
        char* p = nullptr;
        EXPECT_FALSE(c.run(&d.x, &p));
        EXPECT_EQ(nullptr, p); // nothing allocated
    }
}

TEST(XdrVariant, DecodingIntoACallersBlockUsesIt)
{
    Decoder d({0, 0, 0, 2, 'h', 'i', 0, 0});
    char block[8];
    std::memset(block, 'x', sizeof block);
    char* p = block;
    ASSERT_TRUE(xdr_string(&d.x, &p, 7));
    EXPECT_EQ(block, p);
    EXPECT_STREQ("hi", block);
}

TEST(XdrVariant, UnknownDirectionFails)
{
    alignas(4) char buffer[16] = {};
    XDR x;
    xdrmem_create(&x, buffer, sizeof buffer, static_cast<xdr_op>(5));
    int32_t l = 0;
    int16_t s = 0;
    char c = 0;
    uint64_t h = 0;
    char* str = nullptr;
    EXPECT_FALSE(xdr_long(&x, &l));
    EXPECT_FALSE(xdr_short(&x, &s));
    EXPECT_FALSE(xdr_char(&x, &c));
    EXPECT_FALSE(xdr_u_hyper(&x, &h));
    EXPECT_FALSE(xdr_string(&x, &str, 4));
    EXPECT_TRUE(xdr_void(&x, nullptr));
    EXPECT_EQ(0u, XDR_GETPOS(&x));
}

TEST(XdrVariant, FreeDirectionTouchesNeitherStreamNorValue)
{
    XDR x{};
    x.x_op = XDR_FREE;
    int32_t l = 5;
    int16_t s = 6;
    EXPECT_TRUE(xdr_long(&x, &l));
    EXPECT_TRUE(xdr_short(&x, &s));
    EXPECT_EQ(5, l);
    EXPECT_EQ(6, s);
    char* none = nullptr;
    EXPECT_TRUE(xdr_wrapstring(&x, &none));
    char* held = static_cast<char*>(std::malloc(4));
    std::strcpy(held, "abc");
    EXPECT_FALSE(xdr_string(&x, &held, 2)); // still held against the maximum
    EXPECT_TRUE(xdr_string(&x, &held, 3));
    EXPECT_EQ(nullptr, held);
}

TEST(XdrVariant, SetPosStaysInsideTheBuffer)
{
    alignas(4) char buffer[16] = {};
    XDR x;
    xdrmem_create(&x, buffer, sizeof buffer, XDR_ENCODE);
    EXPECT_TRUE(XDR_SETPOS(&x, 16)); // the end itself
    EXPECT_EQ(0u, x.x_handy);
    EXPECT_FALSE(XDR_SETPOS(&x, 17));
    EXPECT_EQ(16u, XDR_GETPOS(&x));
    EXPECT_TRUE(XDR_SETPOS(&x, 3)); // backwards
    EXPECT_EQ(13u, x.x_handy);
    EXPECT_FALSE(XDR_SETPOS(&x, 0x80000000u)); // cannot wrap past the end
    EXPECT_FALSE(XDR_SETPOS(&x, 0xFFFFFFFFu));
    EXPECT_EQ(3u, XDR_GETPOS(&x));
}

TEST(XdrVariant, InlineHandsOutThePositionWhenThereIsRoom)
{
    alignas(4) char buffer[8] = {};
    XDR x;
    xdrmem_create(&x, buffer, sizeof buffer, XDR_DECODE);
    testing::internal::CaptureStdout();
    int32_t* first = XDR_INLINE(&x, 6);
    int32_t* second = XDR_INLINE(&x, 4);
    EXPECT_EQ("in xdrmem_inline: 8 6\nin xdrmem_inline: 2 4\n",
              testing::internal::GetCapturedStdout());
    EXPECT_EQ(reinterpret_cast<int32_t*>(buffer), first);
    EXPECT_EQ(nullptr, second);
    EXPECT_EQ(6u, XDR_GETPOS(&x));
    XDR_DESTROY(&x);
}

} // namespace
