// Generated record routines: the display records byte for byte, and every
// record encoded, decoded in place and decoded into a fresh record.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "RpcCatalog.h"
#include "rpc_records.h"

namespace
{

const uint8_t U = 0xEE;

// Encodes value with routine into a 1 KiB buffer of U bytes; returns the
// buffer and sets *pos.
template <typename T>
std::vector<uint8_t> encode(bool_t (*routine)(XDR*, T*), T value, uint32_t* pos,
                            uint32_t size = 1024)
{
    alignas(8) static uint8_t buffer[1024];
    std::memset(buffer, U, sizeof buffer);
    XDR x;
    xdrmem_create(&x, reinterpret_cast<char*>(buffer), size, XDR_ENCODE);
    EXPECT_TRUE(routine(&x, &value));
    *pos = XDR_GETPOS(&x);
    return std::vector<uint8_t>(buffer, buffer + sizeof buffer);
}

std::vector<uint8_t> prefix(const std::vector<uint8_t>& v, size_t n)
{
    return std::vector<uint8_t>(v.begin(), v.begin() + n);
}

TEST(RpcRecords, DisplayWindowCreateEncodesItsLayout)
{
    disp_win_create_t w;
    std::memset(&w, 0, sizeof w);
    uint32_t pos = 0;
    std::vector<uint8_t> zero = encode(xdr_disp_win_create_t, w, &pos);
    EXPECT_EQ(26u, pos);
    EXPECT_EQ(std::vector<uint8_t>(26, 0),
              prefix(zero, 26)); // the bytes at 24 and 25 are single bytes
    EXPECT_EQ(U, zero[26]);

    w.plane = 1;
    w.rect = {0, 0, 720, 576};
    w.colorFormat = 39;
    w.formatVariant = 0;
    w.colorKey = -1;
    w.alpha = 0;
    w.reserved = 0;
    std::vector<uint8_t> bytes = encode(xdr_disp_win_create_t, w, &pos);
    const std::vector<uint8_t> expected = {0, 0, 0,    1, 0, 0, 0, 0,    0x02, 0xD0, 0x02, 0x40, 0,
                                           0, 0, 0x27, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0,    0};
    EXPECT_EQ(expected, prefix(bytes, 26));
}

TEST(RpcRecords, DisplayWindowConfigSkipsItsAlignmentBytes)
{
    disp_win_config_t c;
    std::memset(&c, 0x11, sizeof c);
    uint32_t pos = 0;
    std::vector<uint8_t> bytes = encode(xdr_disp_win_config_t, c, &pos);
    EXPECT_EQ(82u, pos);
    for (size_t i = 0; i < 82; ++i) {
        bool skipped = i == 14 || i == 15 || (i >= 29 && i <= 31);
        EXPECT_EQ(skipped ? U : 0x11, bytes[i]) << "byte " << i;
    }
    EXPECT_EQ(U, bytes[82]);
}

TEST(RpcRecords, DisplayWindowUpdateCodesWindowIdAsTwoBytes)
{
    disp_win_update_t u;
    std::memset(&u, 0, sizeof u);
    u.windowId = 0x0102;
    u.bufferMode = 1;
    u.commit = 1;
    uint32_t pos = 0;
    std::vector<uint8_t> bytes = encode(xdr_disp_win_update_t, u, &pos);
    EXPECT_EQ(58u, pos);
    EXPECT_EQ((std::vector<uint8_t>{0x01, 0x02, U, U, 0, 0, 0, 1}),
              std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 12));
    EXPECT_EQ(1, bytes[57]);
}

TEST(RpcRecords, SmallAndNestedRecords)
{
    RPC_ARG_3031 bytes13;
    const uint8_t thirteen[13] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    std::memcpy(&bytes13, thirteen, sizeof bytes13);
    uint32_t pos = 0;
    std::vector<uint8_t> wire = encode(xdr_RPC_ARG_3031, bytes13, &pos);
    EXPECT_EQ(13u, pos);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, U}),
              prefix(wire, 14));

    RPC_ARG_4040 one = {0x5A};
    wire = encode(xdr_RPC_ARG_4040, one, &pos);
    EXPECT_EQ(1u, pos);
    EXPECT_EQ(0x5A, wire[0]);

    RPC_SUB_11 big;
    std::memset(&big, 0, sizeof big);
    big.f1 = 1;
    big.f2 = 2;
    for (int i = 0; i < 16; ++i)
        big.f3[i].f1 = 0xA0000000u + i;
    wire = encode(xdr_RPC_SUB_11, big, &pos);
    EXPECT_EQ(968u, pos);
    for (int i = 0; i < 16; ++i) {
        size_t at = 8 + 60 * i;
        EXPECT_EQ((std::vector<uint8_t>{0xA0, 0, 0, uint8_t(i)}),
                  std::vector<uint8_t>(wire.begin() + at, wire.begin() + at + 4));
    }
}

// The big-endian bytes of a value stored in host order.
std::vector<uint8_t> bigEndian(const uint8_t* host, uint32_t width)
{
    uint32_t v = 0;
    if (width == 1)
        v = host[0];
    if (width == 2) {
        uint16_t h;
        std::memcpy(&h, host, 2);
        v = h;
    }
    if (width == 4)
        std::memcpy(&v, host, 4);
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < width; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * (width - 1 - i))));
    return out;
}

TEST(RpcRecords, EveryRecordRoundTripsThroughItsWireForm)
{
    ASSERT_EQ(175, rpcRecordCatalogSize);
    for (int r = 0; r < rpcRecordCatalogSize; ++r) {
        const RpcRecordEntry& e = rpcRecordCatalog[r];
        SCOPED_TRACE(e.name);
        ASSERT_LE(e.size, 1024u);
        // A record of distinct bytes.
        alignas(8) uint8_t record[1024];
        for (uint32_t i = 0; i < e.size; ++i)
            record[i] = static_cast<uint8_t>(0x10 + i * 7);
        std::vector<bool> isValue(e.size, false);
        for (int v = 0; v < e.valueCount; ++v)
            for (uint32_t k = 0; k < e.values[v].width; ++k)
                isValue[e.values[v].offset + k] = true;

        // Encoding: every value big-endian at its offset, nothing else written.
        alignas(8) uint8_t wire[1024];
        std::memset(wire, U, sizeof wire);
        XDR x;
        xdrmem_create(&x, reinterpret_cast<char*>(wire), e.size, XDR_ENCODE);
        ASSERT_TRUE(e.routine(&x, record, LASTUNSIGNED));
        EXPECT_EQ(e.xdrLength, XDR_GETPOS(&x));
        const RpcValue& last = e.values[e.valueCount - 1];
        EXPECT_EQ(last.offset + last.width, e.xdrLength);
        for (int v = 0; v < e.valueCount; ++v) {
            const RpcValue& val = e.values[v];
            EXPECT_EQ(bigEndian(record + val.offset, val.width),
                      std::vector<uint8_t>(wire + val.offset, wire + val.offset + val.width))
                << "value at " << val.offset;
        }
        for (uint32_t i = 0; i < e.size; ++i)
            if (!isValue[i]) {
                EXPECT_EQ(U, wire[i]) << "byte " << i << " written";
            }

        // Decoding into a fresh record restores every value.
        alignas(8) uint8_t fresh[1024];
        std::memset(fresh, 0, sizeof fresh);
        xdrmem_create(&x, reinterpret_cast<char*>(wire), e.xdrLength, XDR_DECODE);
        ASSERT_TRUE(e.routine(&x, fresh, LASTUNSIGNED));
        EXPECT_EQ(0u, x.x_handy);
        // Decoding in place turns the wire form into the host form.
        xdrmem_create(&x, reinterpret_cast<char*>(wire), e.size, XDR_DECODE);
        ASSERT_TRUE(e.routine(&x, wire, LASTUNSIGNED));
        for (uint32_t i = 0; i < e.size; ++i) {
            if (!isValue[i])
                continue;
            EXPECT_EQ(record[i], fresh[i]) << "byte " << i;
            EXPECT_EQ(record[i], wire[i]) << "byte " << i << " in place";
        }

        // One byte short of the encoded length: the last value fails.
        xdrmem_create(&x, reinterpret_cast<char*>(wire), e.xdrLength - 1, XDR_ENCODE);
        EXPECT_FALSE(e.routine(&x, record, LASTUNSIGNED));
    }
}

} // namespace
