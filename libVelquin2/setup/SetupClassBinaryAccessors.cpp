// The accessors of the settings store with logic of their own; every other
// accessor is generated from the operation data (SetupClassBinaryAccessors.cpp
// under generated/).
#include "SetupBytes.h"
#include "SetupClassBinary.h"

#include <stdio.h>
#include <string.h>

namespace
{
const unsigned kSources = 33;
const unsigned kHotelModeOffset = 56;
const unsigned kHotelInputStartOffset = 32;
// The resume record: mode word, signature length and 16 bytes, bookmark
// length and 4,096 bytes.
const size_t kSignatureBytes = 8;
const size_t kBookmarkLength = 24;
const size_t kBookmarkBytes = 28;
} // namespace

_video_system_info SetupClassBinary::GetVideoSystem()
{
    _video_system_info info;
    memcpy(&info, m_pVideo, sizeof info); // TV system and standard, video + 0 and + 4
    return info;
}

int SetupClassBinary::SetVideoSystem(_video_system_info info)
{
    memcpy(m_pVideo, &info, sizeof info);
    if (info.Word[0] == 0 || info.Word[0] == 1)
        m_pVideo->VideoSDSystem = info.Word[0];
    SetDirty(0);
    return 0;
}

int SetupClassBinary::SetVideoSDSystem(video_system v)
{
    m_pVideo->VideoSDSystem = static_cast<int32_t>(v);
    if (m_pVideo->TvSystem == 0 || m_pVideo->TvSystem == 1)
        m_pVideo->TvSystem = static_cast<int32_t>(v);
    SetDirty(0);
    return 0;
}

int SetupClassBinary::SetInputSelect(_input_select v)
{
    m_pMisc->InputSelect = static_cast<int32_t>(v);
    unsigned char* hotel = HotelBytes();
    if (SetupRead<int32_t>(hotel, kHotelModeOffset) == 1) {
        int32_t start = SetupRead<int32_t>(hotel, kHotelInputStartOffset);
        if (start == 10 || start == 6)
            SetupWrite<int32_t>(hotel, kHotelInputStartOffset, v != 0 ? 6 : 10);
    }
    RaiseDirty();
    return 0;
}

int SetupClassBinary::SetUsbAutoStart(on_off v)
{
    if (m_pMisc->UsbAutoStart != static_cast<int32_t>(v))
        SetDirty(0);
    m_pMisc->UsbAutoStart = static_cast<int32_t>(v);
    return 0;
}

int SetupClassBinary::IsRatingPasswdCorrect(int password)
{
    return password == m_pSystem->RatingPasswd ? 1 : 0;
}

int SetupClassBinary::IstRatingPasswdExist()
{
    return m_pSystem->RatingPasswd != -1 ? 1 : 0;
}

_aspect_ratio SetupClassBinary::GetDviAspectRatio(int i)
{
    if (i < 0 || i > 5)
        return static_cast<_aspect_ratio>(4);
    return static_cast<_aspect_ratio>(m_pVideo->DviAspectRatio[i]);
}

int SetupClassBinary::SetDviAspectRatio(_aspect_ratio ratio, int i)
{
    if (i < 0 || i > 5)
        return 0;
    m_pVideo->DviAspectRatio[i] = static_cast<int32_t>(ratio);
    SetDirty(0);
    return 1;
}

bool SetupClassBinary::GetHdmiScreenMode(int i)
{
    if (i < 0 || i > 5)
        return false;
    return m_pVideo->HdmiScreenMode[i] != 0;
}

int SetupClassBinary::SetHdmiScreenMode(int i, bool on)
{
    if (i < 0 || i > 5)
        return 0;
    m_pVideo->HdmiScreenMode[i] = on ? 1 : 0;
    return 1;
}

int SetupClassBinary::GetSourceLockStatus(_SourceOption source, bool* out)
{
    unsigned s = static_cast<unsigned>(source);
    if (out == nullptr)
        return 0;
    *out = s < kSources && m_pMisc->SourceLockStatus[s] != 0;
    return 1;
}

_aspect_ratio SetupClassBinary::GetCurrentHDMIDVIAspectRatio(bool hdmi)
{
    int s = static_cast<int>(GetSource());
    if (hdmi)
        return GetAspectRatio(static_cast<_SourceOption>(s));
    return GetDviAspectRatio(s - 16); // sources 16 to 21 are the six DVI entries
}

_tv_setting* SetupClassBinary::GetTvSetting(int i)
{
    return m_pTvSetting[i == 1 ? 1 : 0];
}

int SetupClassBinary::SetTvSetting(int i, _tv_setting* record)
{
    if ((i != 0 && i != 1) || record == nullptr)
        return 0;
    memmove(m_pTvSetting[i], record, sizeof(_tv_setting));
    SetDirty(0);
    return 0;
}

_tv_channel SetupClassBinary::GetFavoriteChIndex(int record, _FAVORITE_CH_GROUP group, int entry)
{
    _tv_channel channel;
    memset(&channel, 0, sizeof channel);
    unsigned g = static_cast<unsigned>(group), e = static_cast<unsigned>(entry);
    if ((record == 0 || record == 1) && g <= 3 && e <= 3)
        memcpy(&channel, &m_pTvSetting[record]->FavoriteChIndex[g * 4 + e], sizeof channel);
    return channel;
}

int SetupClassBinary::SetFavoriteChIndex(int record, _FAVORITE_CH_GROUP group, int entry,
                                         _tv_channel channel)
{
    unsigned g = static_cast<unsigned>(group), e = static_cast<unsigned>(entry);
    if ((record != 0 && record != 1) || g > 3 || e > 3)
        return 0;
    memcpy(&m_pTvSetting[record]->FavoriteChIndex[g * 4 + e], &channel, sizeof channel);
    SetDirty(0);
    return 1;
}

int SetupClassBinary::SetCheckNumber(int value, int i)
{
    if (i < 0 || i >= 8)
        return 0;
    m_pSystem->CheckNumber[i] = value;
    m_isForceSync = 1;
    SetDirty(0);
    Sync();
    m_isForceSync = 0;
    return 0;
}

int SetupClassBinary::SetSourceLabel(_SourceOption source, char* text)
{
    unsigned s = static_cast<unsigned>(source);
    if (s >= kSources)
        return 0;
    if (text != nullptr)
        snprintf(m_pMisc->SourceLabel[s], sizeof m_pMisc->SourceLabel[s], "%s", text);
    SetDirty(0);
    return 0;
}

int SetupClassBinary::SetFactory_PanelSelection(int v)
{
    m_pFactory->Factory_PanelSelection = v < 0 ? 0 : v;
    RaiseFactoryDirty();
    return 0;
}

int SetupClassBinary::GetSerialNo(char* out)
{
    if (out == nullptr)
        return 0;
    for (int i = 0; i < 9; ++i)
        out[i] = static_cast<char>(m_pFactory->SerialNo[i] & 0xFF);
    return 0;
}

int SetupClassBinary::SetSerialNo(int* in)
{
    if (in == nullptr)
        return 0;
    memcpy(m_pFactory->SerialNo, in, sizeof m_pFactory->SerialNo);
    SetDirty(0);
    return 0;
}

int SetupClassBinary::GetEepromId(char* out)
{
    if (out != nullptr)
        memcpy(out, m_pSystem->EepromId, 8);
    return 0;
}

int SetupClassBinary::SetEepromId()
{
    snprintf(m_pSystem->EepromId, sizeof m_pSystem->EepromId, "%s%s", "BUFF0A", "12");
    return 0;
}

int SetupClassBinary::WriteAllVgaModeTable(_StructScreenModeInfo_Setupdef* table, int length)
{
    const int size = static_cast<int>(128 * sizeof(_StructScreenModeInfo_Setupdef)); // 1,792
    if (table == nullptr || length <= 0)
        return 0;
    memmove(m_pVgaModeTable, table, static_cast<size_t>(length < size ? length : size));
    SetDirty(0);
    return 0;
}

unsigned int SetupClassBinary::GetSignature(void** out)
{
    unsigned char* resume = reinterpret_cast<unsigned char*>(m_pResume);
    if (out != nullptr)
        *out = resume + kSignatureBytes;
    uint32_t length = SetupRead<uint32_t>(resume, 4);
    return length < 16 ? length : 16; // a file may claim more than the field holds
}

int SetupClassBinary::SetSignature(void* data, unsigned int length)
{
    unsigned char* resume = reinterpret_cast<unsigned char*>(m_pResume);
    if (data == nullptr)
        return 0;
    if (length > 16)
        length = 16;
    memmove(resume + kSignatureBytes, data, length);
    SetupWrite<uint32_t>(resume, 4, length);
    SetDirty(0);
    return 0;
}

unsigned int SetupClassBinary::GetBookmark(void** out)
{
    unsigned char* resume = reinterpret_cast<unsigned char*>(m_pResume);
    if (out != nullptr)
        *out = resume + kBookmarkBytes;
    uint32_t length = SetupRead<uint32_t>(resume, kBookmarkLength);
    return length < 4096 ? length : 4096;
}

int SetupClassBinary::SetBookmark(void* data, unsigned int length)
{
    unsigned char* resume = reinterpret_cast<unsigned char*>(m_pResume);
    if (data == nullptr)
        return 0;
    if (length > 4096)
        length = 4096;
    memmove(resume + kBookmarkBytes, data, length);
    SetupWrite<uint32_t>(resume, kBookmarkLength, length);
    SetDirty(0);
    return 0;
}

int SetupClassBinary::SetNetWlan0Profile(int profile)
{
    if (profile < 0 || profile >= 4)
        return 0;
    m_pNetwork->NetWlan0Profile = profile;
    SetDirty(0);
    return 0;
}

int SetupClassBinary::SetNetWlan0ProfileCopy(int dst, int src)
{
    if (dst < 0 || dst >= 4 || src < 0 || src >= 4 || dst == src)
        return 0;
    _network_setting* n = m_pNetwork;
    memcpy(n->NetWlan0ProfileName[dst], n->NetWlan0ProfileName[src], 65);
    n->NetWlan0Mode[dst] = n->NetWlan0Mode[src];
    n->NetWlan0DHCPEnable[dst] = n->NetWlan0DHCPEnable[src];
    n->NetWlan0IPAddr[dst] = n->NetWlan0IPAddr[src];
    n->NetWlan0Mask[dst] = n->NetWlan0Mask[src];
    n->NetWlan0Gateway[dst] = n->NetWlan0Gateway[src];
    n->NetWlan0DNS[dst] = n->NetWlan0DNS[src];
    memcpy(n->NetWlan0ApName[dst], n->NetWlan0ApName[src], 65);
    n->NetWlan0Security[dst] = n->NetWlan0Security[src];
    memcpy(n->NetWlan0WepKey[dst], n->NetWlan0WepKey[src], 65);
    n->NetWlan0ActiveWepKey[dst] = n->NetWlan0ActiveWepKey[src];
    n->NetWlan0DhcpdHostIP[dst] = n->NetWlan0DhcpdHostIP[src];
    n->NetWlan0DhcpdStartIP[dst] = n->NetWlan0DhcpdStartIP[src];
    n->NetWlan0DhcpdEndIP[dst] = n->NetWlan0DhcpdEndIP[src];
    return 0;
}

char* SetupClassBinary::GetFCDestName(int i)
{
    if (i < 0 || i > 10)
        i = 0;
    return const_cast<char*>(_factory_init_[i]);
}

int SetupClassBinary::getEEPtoSqlite(unsigned int)
{
    return 0;
}

int SetupClassBinary::setSqlitetoEEP(unsigned int)
{
    return 0;
}

int SetupClassBinary::SqlitetoEEP_AutoSave()
{
    return 0;
}
