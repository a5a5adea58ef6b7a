// Engine commands: the words and instruction counts the engine receives,
// and what it does with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FpAuthDriverModel.h"
#include "FpPhysicalMemory.h"
#include "PLI_kcpu.h"
#include "SeLibVantorin.h"
#include "SeTestSupport.h"

namespace
{

using Words = std::vector<uint32_t>;
const uint32_t F = 0x0000000F;

class SeCommand : public SeEngine
{
protected:
    void SetUp() override
    {
        SeEngine::SetUp();
        Open();
    }
    // Runs what was queued; returns the words and the instruction count the
    // engine consumed, and checks that the driver counted the same.
    Words Run(uint64_t* instructions = nullptr, uint32_t queue = 0)
    {
        const size_t words = engine.ConsumedWords().size();
        const uint64_t before = engine.Completed();
        SE_Flush(queue);
        SE_WaitComplete(queue);
        if (instructions)
            *instructions = engine.Completed() - before;
        EXPECT_EQ(Issued(), engine.Completed()) << "driver and engine disagree on the count";
        return WordsSince(words);
    }
    SE_RECT Rect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint8_t slot)
    {
        SE_RECT r{};
        r.x = x;
        r.y = y;
        r.width = w;
        r.height = h;
        r.slot = slot;
        return r;
    }
};

TEST_F(SeCommand, WriteRegister)
{
    uint64_t n = 0;
    SE_WriteRegister(0, 0, 144, 0x0A0B0C0D);
    EXPECT_EQ(Run(&n), (Words{0x00000901, 0x0A0B0C0D, F, F, F, F, F, F}));
    EXPECT_EQ(n, 7u);
    EXPECT_EQ(engine.registers()[144 / 4], 0x0A0B0C0Du);

    // With the flag only 8 bits of the offset stay, and bit 16 is set.
    SE_WriteRegister(0, 1, 0x1A0, 5);
    EXPECT_EQ(Run(&n), (Words{0x00010A01, 5, F, F, F, F, F, F}));
    EXPECT_EQ(engine.registers()[0xA0 / 4], 5u);
}

TEST_F(SeCommand, RegisterSetters)
{
    SE_SetAddressAndPitch(0, 1, 0x03000000, 0x12B40, 1);
    SE_SetConstColor(0, 0x00112233);
    SE_SetConstAlpha(0, 0x80);
    SE_SetOutputAlpha(0, 0x40);
    uint64_t n = 0;
    const Words w = Run(&n);
    EXPECT_EQ(n, 5u * 7);
    ASSERT_EQ(w.size(), 5u * 8);
    const uint32_t expected[][2] = {{0xD41, 0x03000000},
                                    {0xE41, 0x00012B40},
                                    {0x901, 0x00112233},
                                    {0xA01, 0x80},
                                    {0xC01, 0x40}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(w[8 * i], expected[i][0]) << i;
        EXPECT_EQ(w[8 * i + 1], expected[i][1]) << i;
    }
    EXPECT_EQ(engine.registers()[212 / 4], 0x03000000u);
    EXPECT_EQ(engine.registers()[228 / 4], 0x00012B40u);
}

TEST_F(SeCommand, ColourFormatRegister)
{
    struct Case {
        int format, alphaLocation, secondAlpha;
        bool withOptions;
        uint32_t value;
    };
    const int options[4] = {0, 1, 1, 1};
    const Case cases[] = {
        {7, 2, 2, false, 0x17},
        {7, 1, 2, false, 0x17 | 1u << 5 | 1u << 6},
        {7, 0, 2, false, 0x17 | 1u << 6},
        {4, 2, 1, false, 0x14 | 1u << 13 | 1u << 14},
        {5, 2, 2, true, 0x15 | 0x7F0000u}, // options 0, 1, 1, 1 and their four enables
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SE_ConfigColorFormat(0, c.format, c.alphaLocation, c.secondAlpha, 0, 0,
                                       c.withOptions ? options : nullptr),
                  HR_OK);
        const Words w = Run();
        ASSERT_EQ(w.size(), 8u);
        EXPECT_EQ(w[0], 0x601u);
        EXPECT_EQ(w[1], c.value) << "format " << c.format;
    }
}

TEST_F(SeCommand, UnsupportedColourFormatFailsWithoutACommand)
{
    for (int format : {0, 3, 12, 13, 14, 16}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(SE_ConfigColorFormat(0, format, 2, 2, 0, 0, nullptr), HR_FAIL);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "CheckSupportedColorFormat(): ?????????????? (colorFormat=" +
                      std::to_string(format) + ")\n");
    }
    EXPECT_EQ(pSeDeviceInfo->cmdLength, 0u);
    for (int format : {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 15})
        EXPECT_TRUE(CheckSupportedColorFormat(format));
}

TEST_F(SeCommand, ConstantColourFillBlit)
{
    const SE_RECT r0 = Rect(10, 20, 100, 50, 0), r1 = Rect(10, 20, 100, 50, 1);
    uint64_t n = 0;
    EXPECT_EQ(SE_BitBltEx(0, nullptr, &r0, 0, &r1, 8, 0, 8, 0, 0, 0, 0, 0, 0, 0, 3, nullptr, 0),
              HR_OK);
    EXPECT_EQ(Run(&n), (Words{0x00320645, 0x0C01400A, 0x0101400A, F, F, F, F, F}));
    EXPECT_EQ(n, 6u);
}

TEST_F(SeCommand, BlitFieldsWithSelectionsAndOptions)
{
    const SE_RECT src = Rect(1, 2, 3, 4, 1), dst = Rect(5, 6, 3, 4, 1);
    ASSERT_EQ(SE_ConfigColorFormat(0, 7, 2, 2, 0, 0, nullptr), HR_OK);
    Run();
    // selection 1 = 3, selection 2 = 5, option 1 = 2, output alpha on,
    // option flag with type 1: destination slot in word 2.
    uint64_t n = 0;
    SE_BitBltEx(0, nullptr, &src, 0, &dst, 3, 0, 5, 0, 1, 0x77, 1, 1, 0, 2, 0, nullptr, 0);
    const Words w = Run(&n);
    ASSERT_EQ(w.size(), 16u);
    EXPECT_EQ(w[0], 0xC01u); // output alpha register first
    EXPECT_EQ(w[1], 0x77u);
    const Words blit(w.begin() + 8, w.end());
    EXPECT_EQ(blit, (Words{5u | 3u << 4 | 4u << 16 | 1u << 28 | 5u << 29,
                           1u | 2u << 12 | 1u << 24 | 1u << 28 | 1u << 30,
                           5u | 6u << 12 | 2u << 25 | 3u << 27 | 1u << 30, F, F, F, F, F}));
    EXPECT_EQ(n, 7u + 6u);
}

TEST_F(SeCommand, OutputAlphaOnAFormatWithoutAlphaIsReported)
{
    ASSERT_EQ(SE_ConfigColorFormat(0, 4, 2, 2, 0, 0, nullptr), HR_OK);
    Run();
    const SE_RECT r = Rect(0, 0, 1, 1, 0);
    testing::internal::CaptureStdout();
    SE_BitBltEx(0, nullptr, &r, 0, &r, 8, 0, 8, 0, 1, 0, 0, 0, 0, 0, 0, nullptr, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "CheckSelectOutputAlpha(): ?????????????? (outputAlpha=1,colorFormat=4)\n");
    Run();
}

TEST_F(SeCommand, Extensions)
{
    const SE_RECT r = Rect(0, 0, 8, 8, 0);
    SE_DFB_FEATURES f{};
    f.sync = 1;
    f.kind = 2;
    f.kindFlag = 3;
    f.coefficients[0] = 11;
    f.coefficients[1] = 22;
    f.coefficients[2] = 33;
    f.coefficients[3] = 44;
    uint64_t n = 0;
    SE_BitBltEx(1, nullptr, &r, 0, &r, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, &f, 0);
    Words w = Run(&n, 1);
    ASSERT_EQ(w.size(), 5u * 8);
    for (uint32_t i = 0; i < 4; ++i) { // coefficient i of queue 1: register 608 + 16 i + 4
        EXPECT_EQ(w[8 * i], 1u | (612 + 16 * i) << 4);
        EXPECT_EQ(w[8 * i + 1], static_cast<uint32_t>(f.coefficients[i]));
    }
    Words blit(w.begin() + 32, w.end());
    EXPECT_EQ(blit[0] & 0xF, 0xDu);
    EXPECT_EQ(blit[1] >> 29 & 1, 1u);
    EXPECT_EQ(blit[3], 2u << 30 | 1u << 29);
    EXPECT_EQ(blit[4], F);
    EXPECT_EQ(n, 4u * 7 + 5);

    SE_DFB_FEATURES d{};
    d.bDfbEnable = 1;
    d.flags[0] = d.flags[1] = d.flags[4] = 1;
    d.modeF = 0x1A;
    d.modeG = 0x25;
    d.modeH = 2;
    d.alpha = 0x66;
    d.colour = 0x123456;
    SE_BitBltEx(0, nullptr, &r, 0, &r, 8, 0, 8, 0, 0, 0, 0, 0, 0, 0, 1, &d, 0);
    w = Run(&n);
    ASSERT_EQ(w.size(), 3u * 8);
    EXPECT_EQ(w[0], 0xA01u); // constant alpha (second flag)
    EXPECT_EQ(w[1], 0x66u);
    EXPECT_EQ(w[8], 0x901u); // constant colour (fifth flag)
    EXPECT_EQ(w[9], 0x123456u);
    blit.assign(w.begin() + 16, w.end());
    EXPECT_EQ(blit[0] & 0xF, 0xDu);
    EXPECT_EQ(blit[1] >> 26 & 3, 2u); // modeH replaces option 2
    EXPECT_EQ(blit[1] >> 29 & 1, 0u);
    EXPECT_EQ(blit[3], 1u << 28 | 1u << 27 | 1u << 26 | 1u << 23 | 0xAu << 16 | 0x5u << 12);
    EXPECT_EQ(n, 2u * 7 + 5);

    SE_DFB_FEATURES none{}; // kind 0 without DirectFB features: no extension
    SE_BitBltEx(0, nullptr, &r, 0, &r, 8, 0, 8, 0, 0, 0, 0, 0, 0, 0, 1, &none, 0);
    w = Run(&n);
    EXPECT_EQ(w[0] & 0xF, 5u);
    EXPECT_EQ(w[3], F);
    EXPECT_EQ(n, 6u);
}

TEST_F(SeCommand, ExtensionAlphaModeNeedsDirectFBFeatures)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(CheckSelectAlphaDfbFeature(0, 6), "CheckSelectAlphaDfbFeature");
    EXPECT_DEATH(CheckDfbColorKey(0, 3), "CheckDfbColorKey");
    EXPECT_TRUE(CheckSelectAlphaDfbFeature(1, 6));
    EXPECT_TRUE(CheckDfbColorKey(1, 3));
}

// The video-output margin is read once per process: each case runs in a child.
struct VoCase {
    const char* env;
    uint32_t syncWord;
    int optionType;
    uint32_t margin;
};

class SeVoSync : public SeCommand, public ::testing::WithParamInterface<VoCase>
{
};

TEST_P(SeVoSync, MarginRegister)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const VoCase c = GetParam();
    if (c.env)
        setenv("vo_sync", c.env, 1);
    else
        unsetenv("vo_sync");
    EXPECT_EXIT(
        {
            const SE_RECT r = Rect(0, 0, 16, 10, 0);
            engine.registers()[172] = 0x00A0B0C0; // video-output location
            engine.registers()[173] = 0x0000D0E0;
            testing::internal::CaptureStdout();
            SE_BitBltEx(0, nullptr, &r, 0, &r, 8, 0, 8, 0, 0, 0, c.optionType ? 1 : 0, c.optionType,
                        0, 0, 0, nullptr, c.syncWord);
            const std::string out = testing::internal::GetCapturedStdout();
            char expected[128];
            std::snprintf(
                expected, sizeof expected,
                "SE_BitBltEx: syncVoMargin=%08x\nSE_BitBltEx: vo location is 00a0b0c0, 0000d0e0\n",
                c.margin);
            const Words w = Run();
            const bool ok = w.size() == 16 && w[0] == (1u | 672u << 4) && w[1] == c.margin &&
                            engine.registers()[672 / 4] == c.margin && (w[9] >> 29 & 1) == 1 &&
                            out == expected;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    unsetenv("vo_sync");
}

INSTANTIATE_TEST_SUITE_P(Margins, SeVoSync,
                         ::testing::Values(VoCase{nullptr, 0x01000000, 0, 0x38000001},
                                           VoCase{"40", 0x01000000, 0, 0x40},
                                           VoCase{"40", 0x02000000, 0, 0x40000040},
                                           VoCase{"40", 0x01000000, 2, 0x40 + 10}));

TEST_F(SeCommand, ConstantColourFillReachesMemory)
{
    // A 32 x 8 surface of 4-byte pixels in simulated physical memory.
    const uint32_t phys = 0x0A000000, pitch = 128;
    std::vector<uint32_t> pixels(32 * 8, 0xDEADBEEF);
    sim::FpRegisterPhysical(phys, pixels.data(), pixels.size() * 4);
    const int options[4] = {0, 0, 0, 1}; // destination stored little-endian
    ASSERT_EQ(SE_ConfigColorFormat(0, 7, 0, 0, 0, 0, options), HR_OK);
    SE_SetAddressAndPitch(0, 0, phys, pitch, 0);
    SE_SetAddressAndPitch(0, 1, phys, pitch, 0);
    SE_SetConstColor(0, 0x00112233);
    SE_SetConstAlpha(0, 0x80);
    const SE_RECT r0 = Rect(2, 3, 4, 2, 0), r1 = Rect(2, 3, 4, 2, 1);
    SE_BitBltEx(0, nullptr, &r0, 0, &r1, 8, 0, 8, 0, 0, 0, 0, 0, 0, 0, 3, nullptr, 0);
    Run();
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 5;
            EXPECT_EQ(pixels[y * 32 + x], inside ? 0x80112233u : 0xDEADBEEFu) << x << "," << y;
        }

    // Byte order option 1 set: the engine stores the pixel byte-reversed.
    const int swapped[4] = {0, 1, 1, 1};
    ASSERT_EQ(SE_ConfigColorFormat(0, 7, 0, 0, 0, 0, swapped), HR_OK);
    const SE_RECT one0 = Rect(0, 0, 1, 1, 0), one1 = Rect(0, 0, 1, 1, 1);
    SE_BitBltEx(0, nullptr, &one0, 0, &one1, 8, 0, 8, 0, 0, 0, 0, 0, 0, 0, 3, nullptr, 0);
    Run();
    EXPECT_EQ(pixels[0], 0x33221180u);

    // 16-bit format, pitch 64: two pixels per word.
    ASSERT_EQ(SE_ConfigColorFormat(0, 4, 2, 2, 0, 0, options), HR_OK);
    SE_SetConstColor(0, 0xF81F);
    const SE_RECT row0 = Rect(0, 7, 3, 1, 0), row1 = Rect(0, 7, 3, 1, 1);
    SE_BitBltEx(0, nullptr, &row0, 0, &row1, 8, 0, 8, 0, 0, 0, 0, 0, 0, 0, 3, nullptr, 0);
    Run();
    EXPECT_EQ(pixels[7 * 32], 0xF81FF81Fu);
    EXPECT_EQ(pixels[7 * 32 + 1], 0xDEADF81Fu);
    EXPECT_TRUE(engine.Errors().empty());
    ASSERT_EQ(engine.Fills().size(), 3u);
    EXPECT_EQ(engine.Fills()[2].format, 4u);
    sim::FpUnregisterPhysical(phys);
}

TEST_F(SeCommand, FillOfAFormatTheEngineCannotFillIsAnError)
{
    ASSERT_EQ(SE_ConfigColorFormat(0, 10, 2, 2, 0, 0, nullptr), HR_OK);
    const SE_RECT r = Rect(0, 0, 1, 1, 0);
    SE_BitBltEx(0, nullptr, &r, 0, &r, 8, 0, 8, 0, 0, 0, 0, 0, 0, 0, 3, nullptr, 0);
    Run();
    ASSERT_EQ(engine.Errors().size(), 1u);
    EXPECT_EQ(engine.Errors()[0], "fill of colour format 10");
}

} // namespace

namespace
{

// The two models together: the engine fills memory that the platform layer
// took from the driver, and the CPU sees it through the uncached alias.
TEST_F(SeCommand, FillsMemoryFromThePlatformDriver)
{
    sim::FpAuthDriverModel auth;
    sim::Attach("/dev/auth", &auth);
    ASSERT_EQ(pli_init(), 0);
    uint32_t alias = 0, phys = 0;
    void* cached = pli_allocContinuousMemoryMesg("surface", 64 * 16 * 4, &alias, &phys);
    ASSERT_NE(cached, nullptr);
    uint32_t* cpu = reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(alias));
    std::fill(cpu, cpu + 64 * 16, 0u);

    const int options[4] = {0, 0, 0, 1}; // stored little-endian
    ASSERT_EQ(SE_ConfigColorFormat(0, 7, 0, 0, 0, 0, options), HR_OK);
    SE_SetAddressAndPitch(0, 0, phys, 256, 0);
    SE_SetAddressAndPitch(0, 1, phys, 256, 0);
    SE_SetConstColor(0, 0x00FF8000);
    SE_SetConstAlpha(0, 0xFF);
    const SE_RECT r0 = Rect(60, 14, 4, 2, 0), r1 = Rect(60, 14, 4, 2, 1);
    SE_BitBltEx(0, nullptr, &r0, 0, &r1, 8, 0, 8, 0, 0, 0, 0, 0, 0, 0, 3, nullptr, 0);
    Run();
    EXPECT_EQ(cpu[14 * 64 + 59], 0u);
    EXPECT_EQ(cpu[14 * 64 + 60], 0xFFFF8000u);
    EXPECT_EQ(cpu[15 * 64 + 63], 0xFFFF8000u);
    EXPECT_EQ(static_cast<uint32_t*>(cached)[15 * 64 + 63], 0xFFFF8000u);
    EXPECT_TRUE(engine.Errors().empty());
    pli_close();
    sim::Detach("/dev/auth");
}

} // namespace
