// Construction of the settings store and its block layout in memory.
#include "SetupClassBinary.h"
#include "Threads.h"

#include <stdlib.h>
#include <string.h>

unsigned int SetupClassBinary::m_AutoSaveTimerID = 0;
osal_mutex_t SetupClassBinary::m_isfcopy;
unsigned char SetupClassBinary::m_isSync = 0;
unsigned char SetupClassBinary::m_isForceSync = 0;
unsigned char SetupClassBinary::m_isBackup_Etc_to_Factory = 0;
unsigned char g_ProjectID = 0;

void SetProjectSwitchID(unsigned char id)
{
    g_ProjectID = id;
}

namespace
{
// The copy mutex is shared by every store (the host's and the keyboard's live
// at once): it is made by the first store and destroyed with the last, never
// re-created under a store that may be copying.
int g_storeCount = 0;
} // namespace

const char* _factory_init_[11] = {
    "-",      "FactoryInit_6", "FactoryInit_9", "Botswana", "US",   "Canada",
    "Mexico", "Philippine",    "Iran",          "EU",       "Asia",
};

SetupClassBinary::SetupClassBinary()
    : m_pLanguage(nullptr), m_pVideo(nullptr), m_pAudio(nullptr), m_pMedia(nullptr),
      m_pSystem(nullptr), m_pNetwork(nullptr), m_pTvSetting{nullptr, nullptr},
      m_bPasswordReVerifyStatus(false), m_pSubtitle(nullptr), m_pPictureTuning(nullptr),
      m_pHotel(nullptr), m_pFactory(nullptr), m_pFactorySignature(nullptr),
      m_pMisc(nullptr), m_p3dSetting{}, m_pResume(nullptr), m_pUserBlock(nullptr),
      m_pUserSignature(nullptr), m_bDirty(false), m_bFactoryDirty(false), m_bLoadFromDefault(false),
      m_factoryInitDone(0), m_factoryEepClear(0), m_factoryTestPattern(0),
      m_factoryNewTestPattern(0), m_pVgaModeTable(nullptr), m_pAutoSaveTimerHandler(nullptr)
{
    InitData();
    m_AutoSaveTimerID = 0;
}

SetupClassBinary::~SetupClassBinary()
{
    if (--g_storeCount == 0)
        osal_MutexDestroy(&m_isfcopy);
    free(m_pUserBlock);
    free(m_pFactory);
    free(m_pHotel);
}

void SetupClassBinary::InitData()
{
    if (g_storeCount++ == 0)
        osal_MutexCreate(&m_isfcopy);

    m_pFactory = static_cast<_factory_setup_block*>(malloc(kFactoryBlockSize));
    if (m_pFactory != nullptr) {
        memset(m_pFactory, 0, kFactoryBlockSize);
        m_pFactorySignature =
            reinterpret_cast<unsigned char*>(m_pFactory) + kFactorySignatureOffset;
    }
    m_bFactoryDirty = false;

    m_pHotel = static_cast<_hotel_setting*>(malloc(kHotelBlockSize));
    if (m_pHotel != nullptr)
        memset(m_pHotel, 0, kHotelBlockSize);

    m_pUserBlock = static_cast<_user_setup_block*>(malloc(kUserBlockSize));
    if (m_pUserBlock != nullptr) {
        memset(m_pUserBlock, 0, kUserBlockSize);
        _user_setup_block* u = m_pUserBlock;
        m_pLanguage = &u->Language;
        m_pVideo = &u->Video;
        m_pAudio = &u->Audio;
        m_pMedia = &u->Media;
        m_pSystem = &u->System;
        m_pNetwork = &u->Network;
        m_pTvSetting[0] = &u->TvSettingAir;
        m_pTvSetting[1] = &u->TvSettingCable;
        m_pSubtitle = &u->Subtitle;
        for (int i = 0; i < 33; ++i)
            m_p3dSetting[i] = &u->f3dSetting[i];
        m_pPictureTuning = &u->PictureTuning;
        m_pMisc = &u->Misc;
        m_pResume = &u->Resume;
        m_pVgaModeTable = u->VgaModeTable;
        m_pUserSignature = reinterpret_cast<unsigned char*>(u) + kUserSignatureOffset;
    }
    m_bPasswordReVerifyStatus = false;
    m_bDirty = false;
}
