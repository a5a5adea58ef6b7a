// OS abstraction over POSIX threads: threads with an exit event, mutexes the
// owning thread may lock again, events and counting semaphores.
//
// The records are owned by the caller (embedded or allocated by it); the
// functions only set them up and tear them down. Every record starts with a
// tag that create sets and destroy clears. Time-outs are in milliseconds: a
// negative value waits without limit, 0 does not wait.
#pragma once

#include <pthread.h>
#include <stdint.h>
#include <time.h>

#include "Platform_Lib/HResult.h"

#define OSAL_TAG_THREAD 0x7ABC0000u
#define OSAL_TAG_MUTEX 0x7ABC0001u
#define OSAL_TAG_EVENT 0x7ABC0002u
#define OSAL_TAG_SEM 0x7ABC0003u

typedef struct osal_mutex_t {
    uint32_t tag;
    pthread_mutex_t mutex; // error-checking: the owner's second lock fails instead of blocking
    int lockCount;         // changes only while mutex is held
} osal_mutex_t;

typedef struct osal_event_t {
    uint32_t tag;
    int flag; // 1 = set
    pthread_mutex_t mutex;
    pthread_cond_t cond;
} osal_event_t;

typedef struct osal_sem_t {
    uint32_t tag;
    unsigned count;
    unsigned max;
    pthread_mutex_t mutex;
    pthread_cond_t cond;
} osal_sem_t;

typedef void (*osal_thread_func_t)(void*);

typedef struct osal_thread_t {
    uint32_t tag;
    osal_thread_func_t function;
    void* argument;
    pthread_t thread;
    osal_event_t exitEvent; // set when function has returned
} osal_thread_t;

#ifdef __cplusplus
extern "C" {
#endif

HRESULT osal_MutexCreate(osal_mutex_t* pThis);
HRESULT osal_MutexLock(osal_mutex_t* pThis);
HRESULT osal_MutexTryLock(osal_mutex_t* pThis);
HRESULT osal_MutexTimedLock(osal_mutex_t* pThis, long milliseconds);
HRESULT osal_MutexLock_BoostPriority(osal_mutex_t* pThis, int priority);
HRESULT osal_MutexUnlock(osal_mutex_t* pThis);
HRESULT osal_MutexDestroy(osal_mutex_t* pThis);

HRESULT osal_EventCreate(osal_event_t* pThis);
HRESULT osal_EventSet(osal_event_t* pThis);
HRESULT osal_EventReset(osal_event_t* pThis);
HRESULT osal_EventTest(osal_event_t* pThis);
HRESULT osal_EventWait(osal_event_t* pThis, long milliseconds);
HRESULT osal_EventDestroy(osal_event_t* pThis);

HRESULT osal_ThreadBegin(osal_thread_func_t function, void* argument, unsigned long stackSize,
                         unsigned long priority, osal_thread_t* pThis);
HRESULT osal_ThreadBeginEx(osal_thread_func_t function, void* argument, unsigned long stackSize,
                           int policy, int priority, osal_thread_t* pThis);
HRESULT osal_ThreadEnd(osal_thread_t* pThis, long milliseconds);
HRESULT osal_ThreadDetach(osal_thread_t* pThis);
HRESULT osal_ThreadCancel(osal_thread_t* pThis);
void osal_ThreadExit(void);
int osal_Sleep(unsigned milliseconds);

HRESULT osal_SemCreate(unsigned maxCount, unsigned initialCount, osal_sem_t* pThis);
HRESULT osal_SemGive(osal_sem_t* pThis);
HRESULT osal_SemWait(osal_sem_t* pThis, long milliseconds);
HRESULT osal_SemTryWait(osal_sem_t* pThis);
HRESULT osal_SemTest(osal_sem_t* pThis);
HRESULT osal_SemSetCount(osal_sem_t* pThis, unsigned count);
HRESULT osal_SemDestroy(osal_sem_t* pThis);

// Waits on cond (mutex held). The deadline is computed from milliseconds on
// the first call (while its seconds are 0) and kept by the caller across
// wake-ups, so repeated waits end at the same moment. 0 is not allowed.
int posix_cond_wait(pthread_cond_t* cond, pthread_mutex_t* mutex, long milliseconds,
                    struct timespec* deadline);
// Thread entry of osal_ThreadBegin: runs the function, then sets the exit event.
void* posix_start_address(void* thread);

#ifdef __cplusplus
}
#endif
