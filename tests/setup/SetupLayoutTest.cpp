// Block layout of the settings store: a fresh object's blocks and pointers,
// the default images byte by byte, and the field access helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SetupBytes.h"
#include "SetupClassBinary.h"
#include "Threads.h"
#include "SetupClassNullOps.h"
#include "SetupDefaultImages.h"

namespace
{

// The store with every operation answering zero, to look at its construction.
class FreshStore : public SetupClassNullOps<SetupClassBinary>
{
public:
    const unsigned char* User() const
    {
        return reinterpret_cast<const unsigned char*>(m_pUserBlock);
    }
    const unsigned char* Factory() const
    {
        return reinterpret_cast<const unsigned char*>(m_pFactory);
    }
    const unsigned char* Hotel() const { return reinterpret_cast<const unsigned char*>(m_pHotel); }
    long Off(const void* p) const { return static_cast<const unsigned char*>(p) - User(); }
    using SetupClassBinary::m_bDirty;
    using SetupClassBinary::m_bFactoryDirty;
    using SetupClassBinary::m_bLoadFromDefault;
    using SetupClassBinary::m_bPasswordReVerifyStatus;
    using SetupClassBinary::m_p3dSetting;
    using SetupClassBinary::m_pAudio;
    using SetupClassBinary::m_pAutoSaveTimerHandler;
    using SetupClassBinary::m_pFactorySignature;
    using SetupClassBinary::m_pLanguage;
    using SetupClassBinary::m_pMedia;
    using SetupClassBinary::m_pMisc;
    using SetupClassBinary::m_pNetwork;
    using SetupClassBinary::m_pPictureTuning;
    using SetupClassBinary::m_pResume;
    using SetupClassBinary::m_pSubtitle;
    using SetupClassBinary::m_pSystem;
    using SetupClassBinary::m_pTvSetting;
    using SetupClassBinary::m_pUserSignature;
    using SetupClassBinary::m_pVgaModeTable;
    using SetupClassBinary::m_pVideo;
};

bool AllZero(const unsigned char* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i] != 0)
            return false;
    return true;
}

TEST(SetupFreshObject, BlocksZeroAndPointersAtTheirOffsets)
{
    SetupClassBinary::m_AutoSaveTimerID = 99;
    FreshStore s;
    EXPECT_EQ(0u, SetupClassBinary::m_AutoSaveTimerID);
    ASSERT_NE(nullptr, s.User());
    ASSERT_NE(nullptr, s.Factory());
    ASSERT_NE(nullptr, s.Hotel());
    EXPECT_TRUE(AllZero(s.User(), 20292));
    EXPECT_TRUE(AllZero(s.Factory(), 384));
    EXPECT_TRUE(AllZero(s.Hotel(), 60));

    struct Row {
        const void* p;
        long offset;
        const char* name;
    };
    const Row rows[] = {
        {s.m_pLanguage, 0, "language"},
        {s.m_pVideo, 44, "video"},
        {s.m_pAudio, 784, "audio"},
        {s.m_pMedia, 2188, "media"},
        {s.m_pSystem, 2328, "system"},
        {s.m_pNetwork, 8352, "network"},
        {s.m_pTvSetting[0], 10040, "air"},
        {s.m_pTvSetting[1], 10460, "cable"},
        {s.m_pSubtitle, 10880, "subtitle"},
        {s.m_p3dSetting[0], 10968, "3d 0"},
        {s.m_p3dSetting[32], 10968 + 24 * 32, "3d 32"},
        {s.m_pPictureTuning, 11760, "picture tuning"},
        {s.m_pMisc, 11796, "misc"},
        {s.m_pResume, 14280, "resume"},
        {s.m_pVgaModeTable, 18404, "vga"},
        {s.m_pUserSignature, 20276, "user signature"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.offset, s.Off(r.p)) << r.name;
    for (int i = 0; i < 33; ++i)
        EXPECT_EQ(10968 + 24 * i, s.Off(s.m_p3dSetting[i])) << i;
    EXPECT_EQ(368, s.m_pFactorySignature - s.Factory());
    EXPECT_FALSE(s.m_bDirty);
    EXPECT_FALSE(s.m_bFactoryDirty);
    EXPECT_FALSE(s.m_bLoadFromDefault);
    EXPECT_FALSE(s.m_bPasswordReVerifyStatus);
    EXPECT_EQ(nullptr, s.m_pAutoSaveTimerHandler);
}

// ------------------------------------------------------------ default images
std::vector<uint8_t> W32(std::initializer_list<int64_t> values)
{
    std::vector<uint8_t> out;
    for (int64_t v : values)
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF));
    return out;
}
std::vector<uint8_t> W16(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values) {
        out.push_back(static_cast<uint8_t>(v & 0xFF));
        out.push_back(static_cast<uint8_t>((static_cast<unsigned>(v) >> 8) & 0xFF));
    }
    return out;
}
std::vector<uint8_t> B(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}
// Text with its terminating zero, padded with zeros to n bytes.
std::vector<uint8_t> T(const std::string& text, size_t n)
{
    std::vector<uint8_t> out(text.begin(), text.end());
    out.resize(n, 0);
    return out;
}
const int64_t kEng = ('e' << 16) | ('n' << 8) | 'g';

struct Expect {
    const unsigned char* image;
    size_t size;
    const char* name;
    size_t offset;
    std::vector<uint8_t> bytes;
};
#define IMG(n) g_SetupDefault##n##Image, sizeof(g_SetupDefault##n##Image), #n

std::vector<Expect> Expectations()
{
    const int eq[5][8] = {{0, 0, 0, 0, 0, 0, 12, -12},
                          {0, 10, 10, 5, 15, 15, 12, -12},
                          {0, -15, -15, 10, 15, 15, 12, -12},
                          {0, 15, 15, 5, 20, 20, 12, -12},
                          {0, 0, 0, 0, 0, 0, 12, -12}};
    std::vector<uint8_t> equalizer{0};
    for (auto& row : eq)
        for (int v : row)
            equalizer.push_back(static_cast<uint8_t>(v));
    const std::vector<uint8_t> wb =
        W16({46115, 255, 145, 127, 165, 140, 720, 653, 618, 720, 992, 925, 890, 1020, 0});
    std::vector<uint8_t> appLocations =
        W32({99, 99, 0, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 1, 2, 3, 4});

    std::vector<Expect> e = {
        {IMG(Language), 0, W32({0, 0, 0, 1, 0, kEng, kEng, 0, kEng, kEng, 0})},
        {IMG(Video), 0, W32({5, 0, 0, 0, 5, 2})},
        {IMG(Video), 24, W32({12, 6, 6, 6, 6, 6, 6, 6,  6, 6, 6, 6,  6, 6, 6, 6, 6,
                              6,  6, 6, 6, 6, 6, 6, 12, 6, 6, 6, 12, 0, 6, 6, 6})},
        {IMG(Video), 156, W32({12, 6, 6, 6, 6, 6, 6, 6,  6, 6, 6, 6,  6, 6, 6, 6, 6,
                               6,  6, 6, 6, 6, 6, 6, 12, 6, 6, 6, 12, 0, 6, 6, 6})},
        {IMG(Video), 288, W32({15, 15, 15, 15, 15, 15, 15, 0})},
        {IMG(Video), 444 - 4, W32({0, 9, 0})},
        {IMG(Video), 572, W32({0, 9, 12, 12})},
        {IMG(Video), 588, B({0, 0, 0, 0, 0, 0, 0, 0})},
        {IMG(Video), 596, W32({0, 0, 100, 2, 2, 32, 32, 32, 0, 2, 0, 0, 0, 1, 0, 0, 0})},
        {IMG(Video), 664, std::vector<uint8_t>(20, 0)},
        {IMG(Video), 684, W32({0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1})},
        {IMG(Video), 736, B({7, 0, 0, 0})},
        {IMG(Audio), 0, W32({0, 1, 2, 1, 0, 0, 0, 100, 100, 0})},
        {IMG(Audio), 40, W32({0, 0, 0, 0})},
        {IMG(Audio), 40 + 24, equalizer},
        {IMG(Audio), 40 + 168 * 6 + 24, equalizer},
        {IMG(Audio), 40 + 68, W32({37, 115, 126, 135, 137, 0,  0,  35, 100, 125, 135, 141, 0,
                                   0,  10,  24,  24,  14,  32, 32, 1,  1,   2,   2,   0})},
        {IMG(Audio), 40 + 168 + 68, std::vector<uint8_t>(100, 0)},
        {IMG(Audio), 1216, W32({0, 0, 0, 1, 0, 0, 0, 0})},
        {IMG(Audio), 1276, W32({1})},
        {IMG(Audio), 1336, W32({0, 2, 8, 20, 3, 50, 100, 1, 0, 1, 1, 30, 0, 0, 80})},
        {IMG(Audio), 1396, B({1, 1, 0, 0, 0, 0, 0, 0})},
        {IMG(Media), 0,
         W32({3, 0, 0, 8, 0, 0, 256, 3, 1, 0, 0, 3, 0, 0, 8, 3, 0, 1, 2, 2, 1, 0, 0})},
        {IMG(Media), 92, std::vector<uint8_t>(32, 0)},
        {IMG(Media), 124, W32({0, 0, 0, 4})},
        {IMG(System), 0, W32({15, 2, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 0, 0, -1, 3000, 0, 0, 0, 0})},
        {IMG(System), 3928, W32({1})},
        {IMG(System), 3932, T("4546ee03-0524-8954-00e9-33228f8e8f41", 38)},
        {IMG(System), 3970, T("DOVEX_LCD", 256)},
        {IMG(System), 4226,
         B({1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 0, 0})},
        {IMG(System), 4252, W32({0, 0, 1, 0, 0, 0, 1, 0, 0, -1})},
        {IMG(System), 4292, W32({0, 0, 0, -1, 30, 600, 30, 0, 0, 1, 1, 0, 2, 0, 1, 0, 0, 0})},
        {IMG(System), 4328, B({1, 0, 0, 0})},
        {IMG(System), 4364, B({0, 0, 0x1e, 0x08, 0, 0, 0x1e, 0x08, 27, 0, 0, 0, 1, 0,
                               0, 0, 112,  0,    1, 0, 0,    0,    0,  0, 0, 0, 0, 0})},
        {IMG(System), 4419, T("KT736", 512)},
        {IMG(System), 4931, B({1})},
        {IMG(System), 5956, W32({10002, 1})},
        {IMG(System), 5965, B({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {IMG(System), 5980, B({1, 1, 1, 0})},
        {IMG(System), 5984, W32({1, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {IMG(PictureTuning), 0, W32({0, 0, 0, 0, 0, 0, 0, 8, 0})},
        {IMG(Misc), 0,
         W32({0, 30, 30, 100, 1, 1, kEng, kEng, kEng, 0, 0, 80, 0, 0, 0, 0, 0, 6, 6, 25})},
        {IMG(Misc), 100, W32({1, 1, 0, 0, 0, 0})},
        {IMG(Misc), 156, B({0, 0, 0, 0})},
        {IMG(Misc), 160, W32({2, 0, 0, 0, 0, 0, 0, 1, 26, 27, 1, 0})},
        {IMG(Misc), 1296, B({0, 2, 0, 0})},
        {IMG(Misc), 1300, W32({1, 255, 0, 0, 300, 1, 0, 1, 0, 0, 2, 0, 0, 0, 1, 24, 0, 0, 2})},
        {IMG(Misc), 1376, T("./Resource/WallpaperPreSetFile/Wallpaper_01.jpg", 512)},
        {IMG(Misc), 1888, T("./Resource/WallpaperPreSetFile/WallpaperMusice_01.mp3", 512)},
        {IMG(Misc), 2400, W32({2})},
        {IMG(Misc), 2404, appLocations},
        {IMG(Misc), 2476, W32({0, 0})},
        {IMG(Subtitle), 0,
         W32({0, 0, 0, 3, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {IMG(AirTuner), 0, W32({3, 2, 0, 34, 33, 0, 0, 1, 0})},
        {IMG(AirTuner), 128, std::vector<uint8_t>(160 - 128 + 256, 0)},
        {IMG(AirTuner), 416, B({0, 0, 0xC0, 0})},
        {IMG(CableTuner), 0, W32({1, 1, 0, 34, 33, 0, 0, 1, 0})},
        {IMG(CableTuner), 416, B({0, 0, 0xC0, 0})},
        {IMG(Hotel), 0, W32({0, 100, 0, 30, 0, 0, 0})},
        {IMG(Hotel), 28, B({0, 1, 0, 0})},
        {IMG(Hotel), 32, W32({29, 0, 0, 0, 1})},
        {IMG(Hotel), 52, B({0, 1, 0, 0, 0, 0, 0, 0})},
        {IMG(Factory), 0,
         W32({0, 0, 0, 0, 0, 0, 0, 0, 60, 0, 0, 0, 0, 136, 128, 0, 0, 0, 0, 0, 0, 64, 0})},
        {IMG(Factory), 92, wb},
        {IMG(Factory), 122, wb},
        {IMG(Factory), 152, W16({-20, -80, -152, -152, -20, -296, -588, -588, -8, -24, -56, -56,
                                 -8,  -88, -216, -216, 0,   0,    0,    0,    0,  0,   0,   0})},
        {IMG(Factory), 200, std::vector<uint8_t>(34, 0)},
        {IMG(Factory), 234, T("02", 8)},
        {IMG(Factory), 242, T("1.12", 8)},
        {IMG(Factory), 250, std::vector<uint8_t>(368 - 250, 0)},
        {IMG(ThreeDRecord), 0, W32({0, 0, 16, 4, 0, 0})},
        {IMG(VgaEntry), 0, B({0x80, 0, 0x80, 0, 0x80, 0x80, 0x80, 0x80, 0, 0x64, 0x64, 0, 0, 0})},
    };
    return e;
}

TEST(SetupDefaultImages, Sizes)
{
    EXPECT_EQ(44u, sizeof(g_SetupDefaultLanguageImage));
    EXPECT_EQ(740u, sizeof(g_SetupDefaultVideoImage));
    EXPECT_EQ(1404u, sizeof(g_SetupDefaultAudioImage));
    EXPECT_EQ(140u, sizeof(g_SetupDefaultMediaImage));
    EXPECT_EQ(6024u, sizeof(g_SetupDefaultSystemImage));
    EXPECT_EQ(36u, sizeof(g_SetupDefaultPictureTuningImage));
    EXPECT_EQ(2484u, sizeof(g_SetupDefaultMiscImage));
    EXPECT_EQ(88u, sizeof(g_SetupDefaultSubtitleImage));
    EXPECT_EQ(420u, sizeof(g_SetupDefaultAirTunerImage));
    EXPECT_EQ(420u, sizeof(g_SetupDefaultCableTunerImage));
    EXPECT_EQ(60u, sizeof(g_SetupDefaultHotelImage));
    EXPECT_EQ(368u, sizeof(g_SetupDefaultFactoryImage));
}

TEST(SetupDefaultImages, BytesAtTheGivenOffsets)
{
    for (const Expect& e : Expectations()) {
        ASSERT_LE(e.offset + e.bytes.size(), e.size) << e.name << " +" << e.offset;
        for (size_t i = 0; i < e.bytes.size(); ++i)
            EXPECT_EQ(e.bytes[i], e.image[e.offset + i]) << e.name << " byte " << e.offset + i;
    }
}

TEST(SetupDefaultImages, RowlessBytesOfTheSystemImageAreZero)
{
    // Between the DRRT table and the DLNA flag, and after the last row.
    EXPECT_TRUE(AllZero(g_SetupDefaultSystemImage + 100, 3928 - 100));
    EXPECT_TRUE(AllZero(g_SetupDefaultSystemImage + 4233, 3));
    EXPECT_TRUE(AllZero(g_SetupDefaultSystemImage + 4932, 1024));
}

TEST(SetupBytes, UnalignedFieldsRoundTripLittleEndian)
{
    unsigned char block[32] = {};
    SetupWrite<int32_t>(block, 3, -2);
    SetupWrite<uint16_t>(block, 10, 0x081E);
    EXPECT_EQ(-2, SetupRead<int32_t>(block, 3));
    EXPECT_EQ(0x081E, SetupRead<uint16_t>(block, 10));
    EXPECT_EQ(0xFE, block[3]);
    EXPECT_EQ(0xFF, block[6]);
    EXPECT_EQ(0x1E, block[10]);
    EXPECT_EQ(0x08, block[11]);
    EXPECT_EQ(0, block[2]);
    EXPECT_EQ(0, block[7]);
}

} // namespace

namespace
{

// The file-copy mutex is shared: the host's store and the keyboard's live at
// the same time, and the one destroyed first must not take it from the other.
TEST(SetupCopyMutex, MadeByTheFirstStoreAndKeptUntilTheLast)
{
    auto* host = new FreshStore;
    EXPECT_EQ(SetupClassBinary::m_isfcopy.tag, OSAL_TAG_MUTEX);
    auto* keyboard = new FreshStore;
    EXPECT_EQ(osal_MutexLock(&SetupClassBinary::m_isfcopy), HR_OK); // a copy in progress
    delete keyboard;
    EXPECT_EQ(SetupClassBinary::m_isfcopy.tag, OSAL_TAG_MUTEX);
    EXPECT_EQ(osal_MutexUnlock(&SetupClassBinary::m_isfcopy), HR_OK);
    delete host;
    EXPECT_NE(SetupClassBinary::m_isfcopy.tag, OSAL_TAG_MUTEX);
}

TEST(SetupStatics, ProjectSwitchIsKept)
{
    SetProjectSwitchID(7);
    EXPECT_EQ(g_ProjectID, 7);
}

} // namespace
