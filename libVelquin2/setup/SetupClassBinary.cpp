// Construction of the settings store, its block layout in memory, dirty
// tracking and the auto-save on the host's timer.
#include "SetupClassBinary.h"
#include "SetupBytes.h"
#include "SetupStoreIo.h"
#include "Threads.h"

#include <pthread.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>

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
// re-created under a store that may be copying, nor destroyed under a copy
// in progress. Stores are made and destroyed on any thread: the count of
// stores and copies, the mutex's making and ending and the shared timer id
// are changed under a lock that lives as long as the library.
pthread_mutex_t g_storesLock = PTHREAD_MUTEX_INITIALIZER;
int g_storeCount = 0; // stores alive and copies using the mutex

void TakeCopyMutex()
{
    if (g_storeCount++ == 0)
        osal_MutexCreate(&SetupClassBinary::m_isfcopy);
}

void LeaveCopyMutex()
{
    if (--g_storeCount == 0)
        osal_MutexDestroy(&SetupClassBinary::m_isfcopy);
}

void SetSharedTimerId(unsigned int timerId)
{
    __atomic_store_n(&SetupClassBinary::m_AutoSaveTimerID, timerId, __ATOMIC_RELAXED);
}
} // namespace

bool SetupCopyMutexExists()
{
    pthread_mutex_lock(&g_storesLock);
    const bool exists = g_storeCount > 0;
    pthread_mutex_unlock(&g_storesLock);
    return exists;
}

osal_mutex_t* SetupCopyMutexAcquire()
{
    pthread_mutex_lock(&g_storesLock);
    osal_mutex_t* mutex = nullptr;
    if (g_storeCount > 0) {
        TakeCopyMutex();
        mutex = &SetupClassBinary::m_isfcopy;
    }
    pthread_mutex_unlock(&g_storesLock);
    return mutex;
}

void SetupCopyMutexRelease()
{
    pthread_mutex_lock(&g_storesLock);
    LeaveCopyMutex();
    pthread_mutex_unlock(&g_storesLock);
}

namespace
{
const unsigned kIdlePeriodMs = 30000;
const unsigned kAfterChangeMs = 2000;

// A store without its blocks cannot keep a single setting; like the other
// fatal paths of the library, say so and end.
void* AllocateBlock(size_t size, const char* name)
{
    void* block = malloc(size);
    if (block == nullptr) {
        fprintf(stderr, "SetupClassBinary: cannot allocate the %s block (%u bytes)\n", name,
                static_cast<unsigned>(size));
        abort();
    }
    memset(block, 0, size);
    return block;
}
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
      m_pendingSaves(0), m_factoryInitDone(0), m_factoryEepClear(0), m_factoryTestPattern(0),
      m_factoryNewTestPattern(0), m_pVgaModeTable(nullptr), m_pAutoSaveTimerHandler(nullptr)
{
    InitData();
    SetSharedTimerId(0);
}

SetupClassBinary::SetupClassBinary(unsigned int timerId) : SetupClassBinary()
{
    StartAutoSave(timerId);
}

void SetupClassBinary::StartAutoSave(unsigned int timerId)
{
    SetSharedTimerId(timerId);
    if (timerId == 0)
        return;
    m_pAutoSaveTimerHandler = new (std::nothrow) AutoSaveTimerHandler(this, timerId);
    if (m_pAutoSaveTimerHandler == nullptr) {
        fprintf(stderr, "SetupClassBinary: cannot allocate the auto-save timer handler\n");
        abort();
    }
    CommandManager::GetInstance()->KillTimer(m_pAutoSaveTimerHandler, timerId);
    CommandManager::GetInstance()->SetTimer(m_pAutoSaveTimerHandler, timerId, kIdlePeriodMs);
}

SetupClassBinary::~SetupClassBinary()
{
    pthread_mutex_lock(&g_storesLock);
    LeaveCopyMutex();
    pthread_mutex_unlock(&g_storesLock);
    if (m_pAutoSaveTimerHandler != nullptr && m_pAutoSaveTimerHandler->TimerId() != 0)
        KillTimer(m_pAutoSaveTimerHandler, m_pAutoSaveTimerHandler->TimerId());
    free(m_pUserBlock);
    free(m_pFactory);
    free(m_pHotel);
    delete m_pAutoSaveTimerHandler;
}

void SetupClassBinary::InitData()
{
    pthread_mutex_lock(&g_storesLock);
    TakeCopyMutex();
    pthread_mutex_unlock(&g_storesLock);

    m_pFactory = static_cast<_factory_setup_block*>(AllocateBlock(kFactoryBlockSize, "factory"));
    m_pFactorySignature = reinterpret_cast<unsigned char*>(m_pFactory) + kFactorySignatureOffset;
    m_bFactoryDirty = false;

    m_pHotel = static_cast<_hotel_setting*>(AllocateBlock(kHotelBlockSize, "hotel"));

    m_pUserBlock = static_cast<_user_setup_block*>(AllocateBlock(kUserBlockSize, "user"));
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

    m_bPasswordReVerifyStatus = false;
    m_bDirty = false;
}

int SetupClassBinary::SetDirty(int)
{
    RaiseDirty();
    // The store's own timer: a store built without one (the keyboard's)
    // never moves the host store's auto-save.
    if (m_pAutoSaveTimerHandler != nullptr) {
        unsigned int id = m_pAutoSaveTimerHandler->TimerId();
        CommandManager::GetInstance()->KillTimer(m_pAutoSaveTimerHandler, id);
        CommandManager::GetInstance()->SetTimer(m_pAutoSaveTimerHandler, id, kAfterChangeMs);
    }
    return 0;
}

HRESULT SetupClassBinary::AutoSync()
{
    // What is pending is read and written under the store lock, as the
    // host's saves on its own thread do; the platform tool runs after it.
    // When another thread keeps the lock past the bound, each save below
    // fails as a save that waited in vain does, and stays pending.
    const StoreDeadline deadline;
    bool blockWritten = false, rearm = false;
    HRESULT result = HR_OK;
    {
        StoreIoLock io(deadline, nullptr);
        if (FactoryDirtyNow()) // SaveFactory lowers it, and a failure raises it again
            blockWritten = SaveFactory(deadline) == HR_FALSE;
        if (Pending(kPendingHotel))
            blockWritten = SaveHotel(deadline) == HR_FALSE || blockWritten;
        if (TakeDirty()) {
            if (GetInspectionSetting() == 0) {
                result = SaveUser(deadline);
                if (result == HR_FAIL)
                    RaiseDirty(); // the host's timer keeps ticking: the next tick retries
            }
        } else {
            rearm = true;
        }
    }
    if (blockWritten)
        RunShell("factory save");
    if (rearm && m_pAutoSaveTimerHandler != nullptr) {
        unsigned int id = m_pAutoSaveTimerHandler->TimerId();
        CommandManager::GetInstance()->KillTimer(m_pAutoSaveTimerHandler, id);
        CommandManager::GetInstance()->SetTimer(m_pAutoSaveTimerHandler, id, kIdlePeriodMs);
    }
    return result;
}

void SetupClassBinary::RetryFailedBlockSaves(const StoreDeadline& deadline)
{
    bool wrote = false;
    if (FactoryDirtyNow())
        wrote = SaveFactory(deadline) == HR_FALSE;
    if (Pending(kPendingHotel))
        wrote = SaveHotel(deadline) == HR_FALSE || wrote;
    if (wrote)
        RunShell("factory save");
}

int SetupClassBinary::AutoSaveTimerHandler::HandleTimer(_command_buffer* cmd)
{
    if (cmd == nullptr)
        return 0;
    // The timer id sits unaligned at byte 21 of the command record.
    uint32_t id = SetupRead<uint32_t>(cmd, 21);
    if (id == m_timerId && m_timerId != 0)
        m_pStore->AutoSync();
    return 0;
}

unsigned SetupClassBinary::CurrentProfile() const
{
    int32_t profile =
        SetupRead<int32_t>(UserBytes(), SetupOffset::network_setting::kBase +
                                            SetupOffset::network_setting::NetWlan0Profile);
    return profile >= 0 && profile < 4 ? static_cast<unsigned>(profile) : 4u;
}

unsigned SetupClassBinary::SourceIndex(_SourceOption source)
{
    int32_t s = static_cast<int32_t>(source);
    if (s == 29)
        s = static_cast<int32_t>(GetSource());
    return static_cast<unsigned>(s);
}

void SetupClassBinary::RunShell(const char* command)
{
    fflush(stdout); // the tool writes to the same log: keep the order
    int status = system(command);
    if (status != 0)
        printf("SetupClassBinary: \"%s\" returned %d\n", command, status);
}

int SetupClassBinary::SetIP(_IPV4* ip, int a, int b, int c, int d)
{
    if (ip == nullptr)
        return 0;
    ip->Octet[0] = static_cast<uint8_t>(a);
    ip->Octet[1] = static_cast<uint8_t>(b);
    ip->Octet[2] = static_cast<uint8_t>(c);
    ip->Octet[3] = static_cast<uint8_t>(d);
    return 0;
}

int SetupClassBinary::SetIP(_IPV4* dst, _IPV4* src)
{
    if (dst != nullptr && src != nullptr)
        memmove(dst, src, sizeof(_IPV4));
    return 0;
}
