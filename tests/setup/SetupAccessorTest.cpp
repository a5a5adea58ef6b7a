// Accessors of the settings store by family (what a setter stores where, and
// what it raises afterwards), the bounded indexes, and the defaults checked
// byte by byte at their offsets.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "SetupBytes.h"
#include "SetupStoreSupport.h"

using namespace setup_test;

namespace
{

class SetupAccessors : public ::testing::Test
{
protected:
    void SetUp() override { ResetPlatform(); }
};

enum Block { kUser, kFactoryBlock, kHotelBlock };

// One setter call and what it must leave: bytes at an offset of a block, the
// flags, whether the auto-save timer moved, and a getter reading it back.
struct SetterCase {
    const char* name;
    std::function<void(Store&)> set;
    Block block;
    size_t offset;
    std::string bytes;
    bool dirty, factoryDirty, timerMoved;
    std::function<long(Store&)> get;
    long got;
};

std::string Le32(int32_t v)
{
    return std::string(reinterpret_cast<const char*>(&v), 4);
}

TEST_F(SetupAccessors, SettersByFamily)
{
    static char home[] = "home-net";
    static char longText[600];
    memset(longText, 'n', sizeof longText - 1);
    static int curve[7] = {1, 2, 3, 4, 5, 6, 7};
    const std::vector<SetterCase> cases = {
        {"S1 plain word", [](Store& s) { s.SetOsdLanguage(static_cast<osd_language>(5)); }, kUser,
         0, Le32(5), true, false, true, [](Store& s) { return (long)s.GetOsdLanguage(); }, 5},
        {"S1 signed byte", [](Store& s) { s.SetLocalOffset(static_cast<char>(-3)); }, kUser, 6716,
         "\xfd", true, false, true, [](Store& s) { return (long)s.GetLocalOffset(); }, -3},
        {"S1 16-bit", [](Store& s) { s.SetTimerPowerOnTime(0xBEEF); }, kUser, 6698, "\xef\xbe",
         true, false, true, [](Store& s) { return (long)s.GetTimerPowerOnTime(); }, 0xBEEF},
        {"S1 source 29 is the current source",
         [](Store& s) {
             s.SetSource(static_cast<_SourceOption>(5));
             s.SetAspectRatio(static_cast<_aspect_ratio>(7), static_cast<_SourceOption>(29));
         },
         kUser, 68 + 4 * 5, Le32(7), true, false, true,
         [](Store& s) { return (long)s.GetAspectRatio(static_cast<_SourceOption>(29)); }, 7},
        {"S1 current Wi-Fi profile",
         [](Store& s) {
             s.SetNetWlan0Profile(2);
             s.SetNetWlan0Mode(static_cast<wireless_mode>(9), 2);
         },
         kUser, 8644 + 8, Le32(9), true, false, true,
         [](Store& s) { return (long)s.GetNetWlan0Mode(); }, 9},
        {"S1 text cut to its field", [](Store& s) { s.SetNetWlan0ApName(longText, 1); }, kUser,
         8712 + 65 + 64, std::string(1, '\0'), true, false, true,
         [](Store& s) { return (long)strlen(s.GetNetWlan0ApName(1)); }, 64},
        {"S1 text", [](Store& s) { s.SetNetPPP0UserName(home); }, kUser, 9329,
         std::string("home-net\0", 9), true, false, true,
         [](Store& s) { return (long)strcmp(s.GetNetPPP0UserName(), "home-net"); }, 0},
        {"S1 address",
         [](Store& s) { s.SetNetEth0IPAddr(nullptr), s.SetIP(s.GetNetDNS(), 1, 2, 3, 4); }, kUser,
         8356, "\x01\x02\x03\x04", false, false, false,
         [](Store& s) { return (long)s.GetNetDNS()->Octet[3]; }, 4},
        {"S1 bit 7 of the cable record keeps bit 6",
         [](Store& s) {
             s.SetIsEnableAfc(1, true);
             s.SetTvChannelLock(1, true);
             s.SetTvChannelLock(1, false);
         },
         kUser, 10460 + 418, "\x40", true, false, true,
         [](Store& s) { return (long)s.GetIsEnableAfc(1) * 10 + s.GetTvChannelLock(1); }, 10},
        {"S2 per picture mode", [](Store& s) { s.SetAudioBalance(3, -9); }, kUser,
         784 + 40 + 168 * 3, Le32(-9), true, false, false,
         [](Store& s) { return (long)s.GetAudioBalance(3); }, -9},
        {"S2 curve table of record 0",
         [](Store& s) { s.SetVolumeCurveTable(static_cast<_PICTURE_MODE>(4), curve); }, kUser,
         892 + 24, Le32(7), true, false, false,
         [](Store& s) {
             return (long)(s.GetVolumeCurveTable(static_cast<_PICTURE_MODE>(6)) ==
                           s.GetVolumeCurveTable(static_cast<_PICTURE_MODE>(0)));
         },
         1},
        {"S3 stores only",
         [](Store& s) { s.SetTvSystemAutoMode(static_cast<tv_system_auto_mode>(4)); }, kUser, 64,
         Le32(4), false, false, false, [](Store& s) { return (long)s.GetTvSystemAutoMode(); }, 4},
        {"S3 in memory", [](Store& s) { s.SetFactory_TestPattern(12); }, kUser, 0, Le32(0), false,
         false, false, [](Store& s) { return (long)s.GetFactory_TestPattern(); }, 12},
        {"S4 factory flag", [](Store& s) { s.SetFactory_VcomAdj(321); }, kFactoryBlock, 84,
         Le32(321), false, true, false, [](Store& s) { return (long)s.GetFactory_VcomAdj(); }, 321},
        {"S4 negative panel selection stored as 0",
         [](Store& s) { s.SetFactory_PanelSelection(-5); }, kFactoryBlock, 36, Le32(0), false, true,
         false, [](Store& s) { return (long)s.GetFactory_PanelSelection(); }, 0},
        {"S6 hotel field", [](Store& s) { s.SetHotelMaxVolume(66); }, kHotelBlock, 4, Le32(66),
         true, false, true, [](Store& s) { return (long)s.GetHotelMaxVolume(); }, 66},
        {"S6 factory field", [](Store& s) { s.SetModelIndex(3); }, kFactoryBlock, 288, Le32(3),
         true, false, true, [](Store& s) { return (long)s.GetModelIndex(); }, 3},
        {"truth getter", [](Store& s) { s.UserRaw()[2328 + 4244] = 0x7f; }, kUser, 6572, "\x7f",
         false, false, false, [](Store& s) { return (long)s.GetIsNoSignalBlue(); }, 1},
        {"index out of range changes nothing",
         [](Store& s) {
             s.SetAudioBass(7, 5);
             s.SetAppLocationNumber(static_cast<_APP_number>(18), 5);
             s.SetSourceLabel(static_cast<_SourceOption>(33), home);
             s.WriteVgaModeTable(128, s.ReadVgaModeTable(0));
             s.SetNetWlan0Mode(static_cast<wireless_mode>(1), 4);
             s.SetCableType(2, static_cast<_tv_cable_type>(1));
             s.SetDviAspectRatio(static_cast<_aspect_ratio>(1), 6);
         },
         kUser, 0, Le32(0), false, false, false,
         [](Store& s) {
             return (long)s.GetAudioBass(9) + s.GetDviAspectRatio(6) +
                    (s.ReadVgaModeTable(500) == s.ReadVgaModeTable(0)) +
                    (s.GetSourceLabel(static_cast<_SourceOption>(40)) ==
                     s.GetSourceLabel(static_cast<_SourceOption>(0)));
         },
         6},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        sim::HostServices::Instance().Reset();
        Store store(3u);
        size_t armed = sim::HostServices::Instance().CallsTo("CommandManager::SetTimer").size();
        c.set(store);
        std::string block = c.block == kUser           ? store.User()
                            : c.block == kFactoryBlock ? store.Factory()
                                                       : store.Hotel();
        EXPECT_EQ(block.substr(c.offset, c.bytes.size()), c.bytes);
        EXPECT_EQ(store.Dirty(), c.dirty);
        EXPECT_EQ(store.FactoryDirty(), c.factoryDirty);
        size_t now = sim::HostServices::Instance().CallsTo("CommandManager::SetTimer").size();
        EXPECT_EQ(now > armed, c.timerMoved);
        EXPECT_EQ(c.get(store), c.got);
    }
}

TEST_F(SetupAccessors, LogicOfTheirOwn)
{
    Store store;
    // SetVideoSystem / SetVideoSDSystem.
    store.SetVideoSystem(_video_system_info{{1, 4}});
    EXPECT_EQ(store.GetVideoSDSystem(), 1);
    store.SetVideoSDSystem(static_cast<video_system>(9));
    EXPECT_EQ(store.GetTvSystem(), 9);
    // Hotel input start follows SetInputSelect in hotel mode only.
    store.SetHotelInputModeStart(static_cast<_SourceOption>(10));
    store.SetInputSelect(static_cast<_input_select>(1));
    EXPECT_EQ(store.GetHotelInputModeStart(), 10);
    store.SetHotelMode(static_cast<on_off>(1));
    store.SetInputSelect(static_cast<_input_select>(1));
    EXPECT_EQ(store.GetHotelInputModeStart(), 6);
    // SetUsbAutoStart with the stored value raises nothing.
    Store quiet;
    quiet.SetUsbAutoStart(static_cast<on_off>(0));
    EXPECT_FALSE(quiet.Dirty());
    // Favourite channels, bounded.
    _tv_channel ch;
    ch.Channel = 1;
    ch.Frequency = 2;
    ch.TvSystem = 3;
    ch.TvService = 4;
    EXPECT_EQ(store.SetFavoriteChIndex(1, static_cast<_FAVORITE_CH_GROUP>(3), 3, ch), 1);
    EXPECT_EQ(store.SetFavoriteChIndex(2, static_cast<_FAVORITE_CH_GROUP>(0), 0, ch), 0);
    EXPECT_EQ(store.GetFavoriteChIndex(1, static_cast<_FAVORITE_CH_GROUP>(3), 3).TvSystem, 3);
    EXPECT_EQ(store.GetFavoriteChIndex(1, static_cast<_FAVORITE_CH_GROUP>(4), 0).Channel, 0);
    EXPECT_EQ(Word(store.User(), 10460 + 160 + 64 * 3 + 16 * 3 + 8), 3);
    // Tuner record copy, not alias.
    _tv_setting record;
    memset(&record, 0, sizeof record);
    record.CableType = 5;
    store.SetTvSetting(1, &record);
    record.CableType = 6;
    EXPECT_EQ(store.GetCableType(1), 5);
    EXPECT_EQ(store.GetTvSetting(7), store.GetTvSetting(0));
    // Signature and bookmark are cut to their fields.
    std::string big(5000, 'b');
    store.SetSignature(&big[0], 40);
    store.SetBookmark(&big[0], 5000);
    void* p = nullptr;
    EXPECT_EQ(store.GetSignature(&p), 16u);
    EXPECT_EQ(store.GetBookmark(&p), 4096u);
    EXPECT_EQ(store.User()[14280 + 8 + 16], 0); // the bookmark length word after the signature
    // WriteAllVgaModeTable at most the table.
    std::vector<char> vga(4000, 'v');
    store.WriteAllVgaModeTable(reinterpret_cast<_StructScreenModeInfo_Setupdef*>(vga.data()), 4000);
    EXPECT_EQ(store.User()[18404 + 1791], 'v');
    EXPECT_EQ(store.User()[18404 + 1792], 0);
    // Texts with a size: cut and terminated.
    std::string name(700, 't');
    store.SetTVName(&name[0], 700);
    char out[1024];
    EXPECT_EQ(store.GetTVName(out, sizeof out), 511);
    EXPECT_EQ(store.User()[6747 + 511], 0);
    EXPECT_EQ(store.GetTVName(out, 4), 511);
    EXPECT_STREQ(out, "ttt");
    // Null arguments are ignored; GetFCDestName is bounded.
    store.SetNetWlan0ProfileName(nullptr, 0);
    store.SetSerialNo(nullptr);
    store.GetSerialNo(nullptr);
    store.SetTvRating(nullptr);
    EXPECT_STREQ(store.GetFCDestName(4), "US");
    EXPECT_STREQ(store.GetFCDestName(11), "-");
    // Passwords.
    store.SetRatingPasswd(1234);
    EXPECT_EQ(store.IsRatingPasswdCorrect(1234), 1);
    EXPECT_EQ(store.IstRatingPasswdExist(), 1);
    store.ResetRatingPasswd();
    EXPECT_EQ(store.IstRatingPasswdExist(), 0);
}

// The block after RestoreFactoryDefault, at the offsets the layout gives.
TEST_F(SetupAccessors, DefaultsByteByByte)
{
    sim::HostServices::Instance().modelName = "ELEVENCHARS";
    Store store;
    store.RestoreFactoryDefault();
    const std::string u = store.User();
    struct Row {
        const char* what;
        size_t offset;
        std::string bytes;
    };
    auto w = Le32;
    auto ip = [](int a, int b, int c, int d) {
        return std::string{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c),
                           static_cast<char>(d)};
    };
    const std::vector<Row> rows = {
        {"subtitle language", 12, w(1)},
        {"primary subtitle eng", 20, w(6647399)},
        {"tv system", 44, w(5)},
        {"SD system", 60, w(5)},
        {"auto mode", 64, w(2)},
        {"aspect source 0", 68, w(12)},
        {"aspect source 5", 68 + 20, w(6)},
        {"aspect source 24", 68 + 96, w(12)},
        {"aspect source 28", 68 + 112, w(12)},
        {"aspect index 29 keeps the image", 68 + 116, w(0)},
        {"HD aspect source 28", 200 + 112, w(12)},
        {"HD aspect index 29", 200 + 116, w(0)},
        {"DVI aspect 0", 332, w(15)},
        {"DVI aspect 5", 352, w(15)},
        {"game mode source 0", 356, w(15)},
        {"other mode source 0", 488, w(9)},
        {"IDTV sub", 620, w(9) + w(12) + w(12)},
        {"backlight", 648, w(100)},
        {"unread video word", 692, w(1)},
        {"motion enhancement", 748, w(1) + w(1) + w(1) + w(0) + w(1)},
        {"film mode advanced", 780, "\x07"},
        {"HDMI audio output", 788, w(1)},
        {"volume curve", 892, w(37) + w(115) + w(126) + w(135) + w(137) + w(0)},
        {"HP volume curve", 920, w(35) + w(100)},
        {"bass curve", 948, w(10) + w(24) + w(24)},
        {"treble curve", 960, w(14) + w(32) + w(32)},
        {"bass gain reduce", 972, std::string("\x01\0\0\0", 4) + w(1) + w(2) + w(2)},
        {"record 1 has no curves", 892 + 168, w(0)},
        {"equalizer record 0", 848, std::string("\0\0\0\0\0\0\0\x0c\xf4\0\x0a", 11)},
        {"equalizer record 6", 848 + 168 * 6, std::string("\0\0\0\0\0\0\0\x0c\xf4", 9)},
        {"TSXT", 2128, w(8) + w(20) + w(3) + w(50) + w(100) + w(1) + w(0) + w(1) + w(1) + w(30)},
        {"subwoofer", 2176, w(80) + "\x01\x01"},
        {"slide show", 2188, w(3)},
        {"zoom factor", 2212, w(256)},
        {"provider sort", 2324, w(4)},
        {"rating password", 2384, w(-1)},
        {"rating timeout", 2388, w(3000)},
        {"UUID", 6260, std::string("4546ee03-0524-8954-00e9-33228f8e8f41\0", 37)},
        {"friendly name", 6298, std::string("DOVEX_LCD\0", 10)},
        {"sort by channel, music, uart", 6575, "\x01\x01\x01"},
        {"power-off time", 6694, "\x1e\x08"},
        {"year", 6708, "\x70"},
        {"model name cut to six", 6747, std::string("ELEVEN\0", 7)},
        {"antenna", 8312, w(1)},
        {"DNS", 8356, ip(127, 0, 0, 1)},
        {"eth0 enable and DHCP", 8360, "\x01\x01"},
        {"eth0 address, mask, gateway", 8362,
         ip(127, 0, 0, 1) + ip(255, 255, 255, 0) + ip(127, 0, 0, 1)},
        {"wlan0 off, profile 0", 8374, std::string("\0\0", 2) + w(0)},
        {"profile 4 name", 8384 + 195, std::string("Connection4\0", 12)},
        {"profile modes", 8644, w(2) + w(2) + w(2) + w(2)},
        {"profile DHCP", 8660, "\x01\x01\x01\x01"},
        {"profile 3 DHCP server", 9280 + 12, ip(192, 168, 59, 254)},
        {"profile 3 range", 9296 + 12, ip(192, 168, 59, 1)},
        {"profile 3 range end", 9312 + 12, ip(192, 168, 59, 253)},
        {"active WEP keys", 9248, w(1) + w(1) + w(1) + w(1)},
        {"bridge, byte 1504", 9852, w(2) + "\x01"},
        {"soft AP name", 9868, std::string("mac_test01\0", 11)},
        {"soft AP key", 9940, std::string("8305\0", 5)},
        {"air tuner", 10040, w(3) + w(2) + w(0) + w(34) + w(33)},
        {"air lock bits", 10458, "\xc0"},
        {"cable tuner", 10460, w(1) + w(1)},
        {"subtitle record", 10880 + 12, w(3) + w(255)},
        {"3D source 0", 10968, w(0) + w(0) + w(16) + w(4)},
        {"3D source 32", 10968 + 24 * 32 + 8, w(16) + w(4)},
        {"IF AGC speed", 11788, w(8)},
        {"source", 11992, w(27)},
        {"lock bits", 13093, "\x02"},
        {"OSD timeout", 13112, w(300)},
        {"app locations", 14200, w(99) + w(99) + w(0) + w(99)},
        {"app location 14", 14256, w(1) + w(2) + w(3) + w(4)},
        {"resume mode", 14280, w(1)},
        {"VGA entry 0", 18404, std::string("\x80\0\x80\0\x80\x80\x80\x80\0\x64\x64\0\0\0", 14)},
        {"VGA entry 127", 18404 + 14 * 127, std::string("\x80\0\x80\0", 4)},
        {"words without image stay", 20196, std::string(80, '\0')},
    };
    for (const Row& r : rows)
        EXPECT_EQ(u.substr(r.offset, r.bytes.size()), r.bytes) << r.what;

    // Network defaults alone, over a block full of other bytes.
    Store net;
    memset(net.UserRaw() + 8352, 0xEE, 1688);
    net.RestoreNetDefault();
    std::string n = net.User();
    EXPECT_EQ(n.substr(8384 + 65 * 2, 12), std::string("Connection3\0", 12));
    EXPECT_EQ(n.substr(8712, 1), std::string(1, '\0'));
    EXPECT_EQ(n.substr(8352 + 1656, 4), std::string(4, '\xee')); // left unchanged
    EXPECT_FALSE(net.Dirty());

    // Factory image with its version texts.
    Store factory;
    factory.RestoreFactoryDefault_NewFactory(false);
    std::string f = factory.Factory();
    EXPECT_EQ(f.substr(92, 4), std::string("\x23\xb4\xff\x00", 4));  // 46,115 and 255
    EXPECT_EQ(f.substr(152, 4), std::string("\xec\xff\xb0\xff", 4)); // -20, -80
    EXPECT_EQ(f.substr(234, 3), std::string("02\0", 3));
    EXPECT_EQ(f.substr(242, 5), std::string("1.12\0", 5));
    EXPECT_TRUE(factory.FactoryDirty());
    EXPECT_TRUE(factory.IsLoadFromDefault());
}

TEST_F(SetupAccessors, AspectRatioRestoreAsksTheScalerForHdmiSources)
{
    sim::HostServices& host = sim::HostServices::Instance();
    Store store;
    store.SetSource(static_cast<_SourceOption>(18));
    host.hdmiVideoTiming = 0; // DVI
    store.RestoreAspectRatio(static_cast<_SourceOption>(18));
    EXPECT_EQ(store.GetAspectRatio(static_cast<_SourceOption>(18)), 6);
    EXPECT_EQ(host.CallsTo("drvif_HDMI_IsVideoTiming").size(), 1u);

    // The current source 0 keeps its own default in the all-sources pass.
    store.SetSource(static_cast<_SourceOption>(0));
    store.RestoreAspectRatioAllSource();
    EXPECT_EQ(store.GetAspectRatio(static_cast<_SourceOption>(0)), 12);
    EXPECT_EQ(Word(store.User(), 68 + 4 * 29), 0);
}

// Source 29 takes the default of 29 (6), stored through the setters at the
// current source's index; the scaler is never asked for it, and a current
// source of 29 itself ends without looping.
TEST_F(SetupAccessors, AspectRatioRestoreOfTwentyNine)
{
    struct Case {
        int current;
        bool dvi;
    };
    const Case cases[] = {{0, false}, {24, false}, {18, true}, {27, false}, {29, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("current source " + std::to_string(c.current));
        ResetPlatform();
        sim::HostServices& host = sim::HostServices::Instance();
        host.hdmiVideoTiming = c.dvi ? 0 : 1;
        Store store;
        store.SetSource(static_cast<_SourceOption>(c.current));
        for (int s = 0; s < 33; ++s) {
            SetupWrite<int32_t>(store.UserRaw(), 68 + 4 * s, 99);
            SetupWrite<int32_t>(store.UserRaw(), 200 + 4 * s, 99);
        }
        host.Reset();
        host.hdmiVideoTiming = c.dvi ? 0 : 1;
        store.RestoreAspectRatio(static_cast<_SourceOption>(29));
        const std::string user = store.User();
        for (int s = 0; s < 33; ++s) {
            const int32_t want = s == c.current ? 6 : 99;
            EXPECT_EQ(Word(user, 68 + 4 * s), want) << "aspect ratio of " << s;
            EXPECT_EQ(Word(user, 200 + 4 * s), want) << "HD aspect ratio of " << s;
        }
        EXPECT_TRUE(host.CallsTo("drvif_HDMI_IsVideoTiming").empty());
        EXPECT_TRUE(store.Dirty());
    }
}

} // namespace
