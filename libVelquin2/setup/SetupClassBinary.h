// The settings store over its three raw blocks: the user block (20,292 bytes,
// the settings file), the factory block (384) and the hotel block (60).
// Every setting lives at a fixed offset of one block (SetupTypes.h); the
// object only keeps pointers to the blocks and their records.
#pragma once

#include "../platform/HostServices.h"
#include "SetupClass.h"

struct osal_mutex_t; // Threads.h
class StoreDeadline; // SetupStoreIo.h

constexpr size_t kUserBlockSize = sizeof(_user_setup_block);       // 20,292
constexpr size_t kFactoryBlockSize = sizeof(_factory_setup_block); // 384
constexpr size_t kHotelBlockSize = sizeof(_hotel_setting);         // 60
constexpr size_t kUserSignatureOffset = SetupOffset::user_setup_block::UserSignature;
constexpr size_t kFactorySignatureOffset = SetupOffset::factory_setup_block::Signature;
static_assert(kUserBlockSize == 20292 && kFactoryBlockSize == 384 && kHotelBlockSize == 60,
              "settings block sizes");
static_assert(kUserSignatureOffset == 20276 && kFactorySignatureOffset == 368, "signature offsets");

// Names of the factory destinations (GetFCDestName).
extern const char* _factory_init_[11];

// Project switch of the host, kept for it; nothing in the library reads it.
extern unsigned char g_ProjectID;
void SetProjectSwitchID(unsigned char id);

// Paths of the store's files.
#define SETUPCLASS_FILE "/usr/local/etc/tavrune/CadmiraSetup.dat"
#define SETUPCLASS_FILE_BAK "/usr/local/etc/tavrune/CadmiraSetup.dat.bak"
#define SETUPCLASS_FILE_BAK_2 "/tmp/factory/backup/CadmiraSetup.dat.bak"
#define SETUPCLASS_FACTORY_FILE "/tmp/factory/CadmiraFactory.dat"
#define SETUPCLASS_HOTEL_FILE "/tmp/factory/CadmiraHotel.dat"
// Held by every save of a store file, across processes (flock).
#define SETUPCLASS_LOCK_FILE "/usr/local/etc/tavrune/CadmiraSetup.dat.lock"

// Copies src over dst (written beside it, synced and renamed into place):
// 0 when dst now equals src, -1 when it was left as it was.
int fcopy(const char* dst, const char* src);
// Whether a store exists (and with it the copy mutex m_isfcopy).
bool SetupCopyMutexExists();
// The copy mutex, kept in being until the matching release (a store may be
// destroyed on another thread meanwhile); null when no store exists.
osal_mutex_t* SetupCopyMutexAcquire();
void SetupCopyMutexRelease();

// Backup and repair of the settings directory (host tools run through the
// shell), and the storage self-test.
int QM047_exe_command(const char* command);
void QM047_force_printf(int code, char* text);
int QM047_DataLoss_Detect();
void QM047_Backup_Etc_to_Factory();
void QM047_Recover_Factory_to_Etc();
void QM047_DataLoss_Recover();
int create_bin_file(const char* path, unsigned int size);
int get_size_of_file(const char* path, unsigned int* size);
int compare_buf(char* buf, int length);
int read_bin_file(const char* path);
int remove_bin_file(const char* path);
int test_flow(const char* path);

class SetupClassBinary : public SetupClass
{
public:
    // Receives the host's ticks of the auto-save timer for one store.
    class AutoSaveTimerHandler : public TimerHandler
    {
    public:
        explicit AutoSaveTimerHandler(SetupClassBinary* store, unsigned int timerId)
            : m_pStore(store), m_timerId(timerId)
        {
        }
        int HandleTimer(_command_buffer* cmd) override;
        ~AutoSaveTimerHandler() override {}
        unsigned int TimerId() const { return m_timerId; }

    private:
        SetupClassBinary* m_pStore;
        unsigned int m_timerId;
    };

    // No auto-save timer: changes reach the files only through explicit saves.
    SetupClassBinary();
    // With a timer id other than 0 the store saves itself on the host's timer.
    explicit SetupClassBinary(unsigned int timerId);
    ~SetupClassBinary() override;

#include "SetupClassBinaryOps.inc"

    // Operations the store adds after the interface's.
    virtual int QM047_md5(char* unused, char* path);
    virtual int QM047_md5_channel(char* unused, char* path);
    virtual _aspect_ratio GetDefaultAspectRatio(_SourceOption source);

    // Not in the interface.
    int SetIP(_IPV4* ip, int a, int b, int c, int d);
    int SetIP(_IPV4* dst, _IPV4* src);

    // Host id of the auto-save timer, 0 for none; shared by every store.
    static unsigned int m_AutoSaveTimerID;
    // Held by every file copy, so that two copies never interleave.
    static osal_mutex_t m_isfcopy;
    static unsigned char m_isSync;      // saves of the user block in progress
    static unsigned char m_isForceSync; // a forced save is running
    static unsigned char m_isBackup_Etc_to_Factory;

protected:
    unsigned char* UserBytes() const
    {
        return reinterpret_cast<unsigned char*>(m_pUserBlock);
    }
    unsigned char* FactoryBytes() const
    {
        return reinterpret_cast<unsigned char*>(m_pFactory);
    }
    unsigned char* HotelBytes() const
    {
        return reinterpret_cast<unsigned char*>(m_pHotel);
    }
    // The Wi-Fi profile the accessors without an index use (0 to 3; 4 when
    // the stored word is out of range, which the accessors treat as such).
    unsigned CurrentProfile() const;
    // Index of a source in the per-source arrays: 29 stands for the current one.
    unsigned SourceIndex(_SourceOption source);
    // Runs a platform tool through the shell; its result is only logged.
    static void RunShell(const char* command);
    void StartAutoSave(unsigned int timerId);
    // Saves the factory block when it has changes its file lacks and the
    // hotel block when its last save failed; runs "factory save" when one
    // of them was written.
    void RetryFailedBlockSaves(const StoreDeadline& deadline);
    // The operations of the interface within the deadline of the call that
    // runs them: all the waits of one call share one bound.
    HRESULT SaveUser(const StoreDeadline& deadline);
    HRESULT SaveFactory(const StoreDeadline& deadline);
    HRESULT SaveHotel(const StoreDeadline& deadline);
    void LoadUser(bool forceDefaults, const StoreDeadline& deadline);
    void LoadHotel(const StoreDeadline& deadline);
    void ResetHotel(const StoreDeadline& deadline);
    void ResetFactory(bool syncNow, const StoreDeadline& deadline);

    // Bits of m_pendingSaves: a hotel save to retry, and the saves whose
    // failure was said already (a save retried at every tick says it once,
    // until it succeeds).
    static const unsigned char kPendingHotel = 2;
    static const unsigned char kReportedUser = 4;
    static const unsigned char kReportedFactory = 8;
    static const unsigned char kReportedHotel = 16;
    bool Pending(unsigned char bit) const
    {
        return (__atomic_load_n(&m_pendingSaves, __ATOMIC_RELAXED) & bit) != 0;
    }
    void SetPending(unsigned char bit, bool on)
    {
        if (on)
            __atomic_fetch_or(&m_pendingSaves, bit, __ATOMIC_RELAXED);
        else
            __atomic_fetch_and(&m_pendingSaves, static_cast<unsigned char>(~bit), __ATOMIC_RELAXED);
    }

    // The dirty flags: raised by setters on any thread without the store
    // lock, read and lowered by the saves under it; every access is atomic.
    void RaiseDirty()
    {
        __atomic_store_n(&m_bDirty, true, __ATOMIC_RELAXED);
    }
    bool TakeDirty()
    {
        return __atomic_exchange_n(&m_bDirty, false, __ATOMIC_RELAXED);
    }
    void RaiseFactoryDirty()
    {
        __atomic_store_n(&m_bFactoryDirty, true, __ATOMIC_RELAXED);
    }
    bool TakeFactoryDirty()
    {
        return __atomic_exchange_n(&m_bFactoryDirty, false, __ATOMIC_RELAXED);
    }
    bool FactoryDirtyNow() const
    {
        return __atomic_load_n(&m_bFactoryDirty, __ATOMIC_RELAXED);
    }

    // Allocates and zeroes the three blocks and points every record pointer
    // at its offset. A block whose allocation failed stays null, and so do
    // the pointers into it.
    void InitData();

    _language_setting* m_pLanguage;
    _video_setting* m_pVideo;
    _audio_setting* m_pAudio;
    _media_setting* m_pMedia;
    _system_setting* m_pSystem;
    _network_setting* m_pNetwork;
    _tv_setting* m_pTvSetting[2];   // 0 air, 1 cable
    bool m_bPasswordReVerifyStatus; // not persisted
    _subtitle_setting* m_pSubtitle;
    _picture_tuning_setting* m_pPictureTuning;
    _hotel_setting* m_pHotel;
    _factory_setup_block* m_pFactory;
    unsigned char* m_pFactorySignature;
    _misc_setting* m_pMisc;
    _THREE_D_SETTING* m_p3dSetting[33];
    _resume_info* m_pResume;
    _user_setup_block* m_pUserBlock;
    unsigned char* m_pUserSignature;
    bool m_bDirty;
    // The factory block has changes its file lacks: raised by the factory
    // setters and by a failed save, lowered by a save; the next tick or Sync
    // writes it.
    bool m_bFactoryDirty;
    bool m_bLoadFromDefault;
    // A hotel save that failed (kPendingHotel), retried by the next tick or
    // Sync, and which failures were said (kReported...); every access is
    // atomic. It sits in the padding after the three flags: the members
    // after it keep their offsets.
    unsigned char m_pendingSaves;
    // In memory only, cleared by Init.
    int32_t m_factoryInitDone;
    int32_t m_factoryEepClear;
    int32_t m_factoryTestPattern;
    int32_t m_factoryNewTestPattern;
    _StructScreenModeInfo_Setupdef* m_pVgaModeTable;
    AutoSaveTimerHandler* m_pAutoSaveTimerHandler;
};
