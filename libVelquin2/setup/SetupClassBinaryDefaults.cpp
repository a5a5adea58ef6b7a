// Defaults of the settings store: the default images copied over their
// records, the steps that adjust them, and the network defaults.
#include "SetupBytes.h"
#include "SetupClassBinary.h"
#include "SetupStoreIo.h"
#include "SetupDefaultImages.h"

#include <stdio.h>
#include <string.h>

namespace
{
int kVolumeCurve[7] = {37, 115, 126, 135, 137, 0, 0};
int kHPVolumeCurve[7] = {35, 100, 125, 135, 141, 0, 0};
int kBassCurve[3] = {10, 24, 24};
int kTrebleCurve[3] = {14, 32, 32};
int kBassGainReduceCurve[3] = {1, 2, 2};
const int32_t kTsxtConfig[12] = {8, 20, 3, 50, 100, 1, 0, 1, 1, 30, 0, 0};
const signed char kEqualizerRows[40] = {
    0,  0,  0,  0,   0, 0,  12, -12, 0,  10, 10, 5,   15, 15, 12, -12, 0, -15, -15, 10,
    15, 15, 12, -12, 0, 15, 15, 5,   20, 20, 12, -12, 0,  0,  0,  0,   0, 0,   12,  -12,
};
const unsigned kAppLocations[18] = {99, 99, 0,  99, 99, 99, 99, 99, 99,
                                    99, 99, 99, 99, 99, 1,  2,  3,  4};
const int kSources = 33;
} // namespace

int SetupClassBinary::RestoreLanguageDefault()
{
    memcpy(m_pLanguage, g_SetupDefaultLanguageImage, sizeof g_SetupDefaultLanguageImage);
    return 0;
}

int SetupClassBinary::RestoreVideoDefault()
{
    memcpy(m_pVideo, g_SetupDefaultVideoImage, sizeof g_SetupDefaultVideoImage);
    return 0;
}

int SetupClassBinary::RestoreMiscDefault()
{
    memcpy(m_pMisc, g_SetupDefaultMiscImage, sizeof g_SetupDefaultMiscImage);
    return 0;
}

int SetupClassBinary::RestoreAudioDefault()
{
    memcpy(m_pAudio, g_SetupDefaultAudioImage, sizeof g_SetupDefaultAudioImage);
    RestoreVolumeTable();
    RestoreTsxtTable();
    RestoreHPVolumeTable();
    RestoreBassTable();
    RestoreTrebleTable();
    RestoreBassGainReduceTable();
    return 0;
}

int SetupClassBinary::RestoreVolumeTable()
{
    return SetVolumeCurveTable(static_cast<_PICTURE_MODE>(0), kVolumeCurve);
}

int SetupClassBinary::RestoreHPVolumeTable()
{
    return SetHPVolumeCurveTable(static_cast<_PICTURE_MODE>(0), kHPVolumeCurve);
}

int SetupClassBinary::RestoreBassTable()
{
    return SetBassCurveTable(static_cast<_PICTURE_MODE>(0), kBassCurve);
}

int SetupClassBinary::RestoreTrebleTable()
{
    return SetTrebleCurveTable(static_cast<_PICTURE_MODE>(0), kTrebleCurve);
}

int SetupClassBinary::RestoreBassGainReduceTable()
{
    SetBassGainReduceCurveTable(static_cast<_PICTURE_MODE>(0), kBassGainReduceCurve);
    return SetBassGainReduceOnoff(static_cast<_PICTURE_MODE>(0), true);
}

int SetupClassBinary::RestoreTsxtTable()
{
    _AUDIO_TSXT_CFG config;
    static_assert(sizeof config == sizeof kTsxtConfig, "TSXT configuration");
    memcpy(&config, kTsxtConfig, sizeof config);
    return SetTSXTConfig(config);
}

int SetupClassBinary::RestoreAppLocationDefault()
{
    for (int i = 0; i < 18; ++i)
        SetAppLocationNumber(static_cast<_APP_number>(i), kAppLocations[i]);
    return 0;
}

int SetupClassBinary::RestoreUserDefault()
{
    memcpy(m_pTvSetting[0], g_SetupDefaultAirTunerImage, sizeof g_SetupDefaultAirTunerImage);
    memcpy(m_pTvSetting[1], g_SetupDefaultCableTunerImage, sizeof g_SetupDefaultCableTunerImage);
    return 0;
}

int SetupClassBinary::RestoreHotelSettingDefault()
{
    ResetHotel(StoreDeadline());
    return 0;
}

void SetupClassBinary::ResetHotel(const StoreDeadline& deadline)
{
    memcpy(m_pHotel, g_SetupDefaultHotelImage, sizeof g_SetupDefaultHotelImage);
    if (SaveHotel(deadline) == HR_FALSE)
        RunShell("factory save");
}

int SetupClassBinary::GetHotelDefaultSettings(_hotel_setting* out)
{
    if (out == nullptr)
        return 0;
    memcpy(out, g_SetupDefaultHotelImage, sizeof g_SetupDefaultHotelImage);
    return 1;
}

int SetupClassBinary::RestoreFactoryDefault_NewFactory(bool syncNow)
{
    ResetFactory(syncNow, StoreDeadline());
    return 0;
}

void SetupClassBinary::ResetFactory(bool syncNow, const StoreDeadline& deadline)
{
    m_bLoadFromDefault = true;
    unsigned char* factory = FactoryBytes();
    memcpy(factory, g_SetupDefaultFactoryImage, sizeof g_SetupDefaultFactoryImage);
    memcpy(factory + 234, "02", 2);
    char version[16];
    int n = snprintf(version, sizeof version, "%s.%s", "1", "12");
    memset(factory + 242, 0, 8);
    memcpy(factory + 242, version, static_cast<size_t>(n));
    if (syncNow) {
        if (SaveFactory(deadline) == HR_FALSE)
            RunShell("factory save");
    } else {
        RaiseFactoryDirty();
    }
}

_aspect_ratio SetupClassBinary::GetDefaultAspectRatio(_SourceOption source)
{
    int s = static_cast<int>(source);
    return static_cast<_aspect_ratio>(s == 0 || s == 24 || s == 28 ? 12 : 6);
}

int SetupClassBinary::RestoreAspectRatio(_SourceOption source)
{
    // 29 takes its own default (6) like any other value; the setters below
    // store it at the current source's index. Nothing here calls back into
    // this function, so no value needs a guard.
    const int s = static_cast<int>(source);
    _aspect_ratio ratio = GetDefaultAspectRatio(source);
    if (s >= 16 && s <= 21 && s == static_cast<int>(GetSource())) {
        // A DVI signal on an HDMI input: the scaler reports a stable input
        // and the HDMI receiver no video timing.
        if (Scaler_DispGetInfoPtr() != nullptr &&
            Scaler_DispGetInputInfoByDisp(static_cast<unsigned char>(Scaler_DispGetInputInfo(21)),
                                          41) == 2 &&
            drvif_HDMI_IsVideoTiming() == 0)
            ratio = static_cast<_aspect_ratio>(6);
    }
    SetAspectRatio(ratio, source);
    SetHDAspectRatio(ratio, source);
    return 0;
}

int SetupClassBinary::RestoreAspectRatioAllSource()
{
    // Index 29 stands for the current source, whose own default is restored
    // in its turn; restoring "29" would overwrite it with the default of 29.
    for (int s = 0; s < kSources; ++s)
        if (s != 29)
            RestoreAspectRatio(static_cast<_SourceOption>(s));
    return 0;
}

int SetupClassBinary::SetNetWlan0ProfileToDefault(int p)
{
    if (p < 0 || p >= 4)
        return 0;
    _network_setting* n = m_pNetwork;
    snprintf(n->NetWlan0ProfileName[p], 64, "Connection%d", p + 1);
    n->NetWlan0Mode[p] = 2;
    n->NetWlan0DHCPEnable[p] = 1;
    SetIP(&n->NetWlan0IPAddr[p], 127, 0, 0, 1);
    SetIP(&n->NetWlan0Mask[p], 255, 255, 255, 0);
    SetIP(&n->NetWlan0Gateway[p], 127, 0, 0, 1);
    SetIP(&n->NetWlan0DNS[p], 127, 0, 0, 1);
    n->NetWlan0ApName[p][0] = 0;
    n->NetWlan0Security[p] = 0;
    n->NetWlan0WepKey[p][0] = 0;
    n->NetWlan0ActiveWepKey[p] = 1;
    SetIP(&n->NetWlan0DhcpdHostIP[p], 192, 168, 59, 254);
    SetIP(&n->NetWlan0DhcpdStartIP[p], 192, 168, 59, 1);
    SetIP(&n->NetWlan0DhcpdEndIP[p], 192, 168, 59, 253);
    return 0;
}

int SetupClassBinary::RestoreNetDefault()
{
    _network_setting* n = m_pNetwork;
    n->NetDefaultRoute = 0;
    SetIP(&n->NetDNS, 127, 0, 0, 1);
    n->NetEth0Enable = 1;
    n->NetEth0DHCPEnable = 1;
    SetIP(&n->NetEth0IPAddr, 127, 0, 0, 1);
    SetIP(&n->NetEth0Mask, 255, 255, 255, 0);
    SetIP(&n->NetEth0Gateway, 127, 0, 0, 1);
    n->NetWlan0Enable = 0;
    n->NetWlan0Profile = 0;
    for (int p = 0; p < 4; ++p)
        SetNetWlan0ProfileToDefault(p);
    n->NetPPP0Enable = 0;
    n->NetPPP0UserName[0] = 0;
    n->NetPPP0Password[0] = 0;
    n->NetPPP0Interface = 0;
    n->EnableDHCPManualDNS = 0;
    n->BrgTargetIface = 2;
    n->reserved_1504 = 1;
    n->SoftwareAPMode = 0;
    n->WiFiFreq = 0;
    snprintf(n->SoftwareAPName, sizeof n->SoftwareAPName, "%s", "mac_test01");
    n->SoftwareAPSecurity = 0;
    snprintf(n->SoftwareAPWepKey, sizeof n->SoftwareAPWepKey, "%s", "8305");
    return 0;
}

int SetupClassBinary::RestoreFactoryDefault()
{
    memcpy(m_pLanguage, g_SetupDefaultLanguageImage, sizeof g_SetupDefaultLanguageImage);
    memcpy(m_pVideo, g_SetupDefaultVideoImage, sizeof g_SetupDefaultVideoImage);
    RestoreAudioDefault();
    memcpy(m_pMedia, g_SetupDefaultMediaImage, sizeof g_SetupDefaultMediaImage);
    memcpy(m_pSystem, g_SetupDefaultSystemImage, sizeof g_SetupDefaultSystemImage);
    memcpy(m_pPictureTuning, g_SetupDefaultPictureTuningImage,
           sizeof g_SetupDefaultPictureTuningImage);
    memcpy(m_pMisc, g_SetupDefaultMiscImage, sizeof g_SetupDefaultMiscImage);
    RestoreNetDefault();
    SetupWrite<int32_t>(m_pResume, 0, 1);
    memcpy(m_pSubtitle, g_SetupDefaultSubtitleImage, sizeof g_SetupDefaultSubtitleImage);

    for (int mode = 0; mode < 7; ++mode) {
        _audio_mode_setting* m = &m_pAudio->AudioMode[mode];
        m->AudioBass = 0;
        m->AudioTreble = 0;
        unsigned char* eq = reinterpret_cast<unsigned char*>(&m->EqualizerValue);
        eq[0] = 0;
        memcpy(eq + 1, kEqualizerRows, sizeof kEqualizerRows);
        m->reserved_164 = 0;
    }

    SetSource(static_cast<_SourceOption>(27));
    SetIsSortByChannel(true);
    SetRatingIsEnable(1);
    SetRatingRegion(static_cast<_rating_region>(0));
    SetRatingPasswd(-1);
    SetRatingTimeout(3000);
    SetRatingLevel(static_cast<_rating_level>(0));
    SetRatingBlockWhileDetecting(false);
    SetDvbRatingValue(0);
    _VCHIP_RATING_CONFIG rating;
    memcpy(&rating, g_SetupDefaultSystemImage + 80, sizeof rating);
    SetTvRating(&rating);

    RestoreUserDefault();
    SetOnOffMusic(true);
    SetFacUartMode(true);

    for (int s = 0; s < kSources; ++s) {
        _THREE_D_SETTING record;
        memcpy(&record, g_SetupDefaultThreeDRecordImage, sizeof record);
        Set3dSetting(static_cast<_SourceOption>(s), &record);
        // Index 29 stands for the current source: the pass writes the
        // current source's words there and leaves index 29 at its image.
        SetAspectRatio(static_cast<_aspect_ratio>(6), static_cast<_SourceOption>(s));
        SetHDAspectRatio(static_cast<_aspect_ratio>(6), static_cast<_SourceOption>(s));
    }

    SetEnableHdmiCec(true);
    SetEnableHdmiCecOneTouchPlay(true);
    SetEnableHdmiCecSystemStandby(true);
    SetEnableHdmiCecAutoOsdLanguage(true);
    SetEnableHdmiCecAutoPowerOnFromTv(true);
    SetEnableHdmiCecAudioOutputDevice(true);
    SetEnableHdmiArc(true);

    RestoreAppLocationDefault();

    // The model's name from the host; a null name keeps the image's text.
    _MODEL_SELECTION model;
    memset(&model, 0, sizeof model);
    GetModelInfobyIndex(GetModelIndex(), &model);
    if (model.modelName != nullptr)
        SetTVName(const_cast<char*>(model.modelName), 7);

    for (int i = 0; i < 6; ++i)
        SetDviAspectRatio(static_cast<_aspect_ratio>(15), i);
    RestoreAspectRatioAllSource();
    for (int i = 0; i < 128; ++i)
        memcpy(&m_pVgaModeTable[i], g_SetupDefaultVgaEntryImage,
               sizeof g_SetupDefaultVgaEntryImage);
    return 0;
}
